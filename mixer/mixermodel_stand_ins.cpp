// Stand-ins for the mixer operations the parameter model calls before their
// own code exists: the one value setter and the per-view control repaints.
// The setter does what the model relies on (live, staticMix when no
// automation governs, shown, residue); the repaints do nothing.
#include "mixer/mixer_services.h"

void SetMixerControl(int, int channel, int parameter, int value, int, int, int residue) {
  if (channel < 0 || channel >= kMixerChannelCount || parameter < 0 || parameter >= kMixerParamCount) return;
  MixerParams.residue[channel][parameter] = residue;
  MixerParams.live[channel][parameter] = value;
  if (!AutomationWriteEnabled && MixerParams.automated[channel][parameter] == -1)
    MixerParams.staticMix[channel][parameter] = value;
  MixerParams.shown[channel][parameter] = value;
}

void PaintFullMixerControl(int, int) {}
void PaintZoomMixerControl(int, int) {}
void PaintExplodedMixerControl(int, int) {}
void PaintWideMixerControl(int, int) {}
void RedrawMixerLabelAreas() {}
