// The threshold overlay: while a dynamics threshold of the current input
// channel is dragged with the transport stopped, the MultiTrack lane of the
// channel's key signal and the SoundFile view show two horizontal lines at
// the threshold's amplitude above and below each waveform centre, drawn
// inverted so that drawing them again erases them.
//
// Threads: the user-interface thread and the drag-follower thread (knob
// drags), one at a time.
#pragma once
#include <cstdint>

#include "mixer/mixer_services.h"

// The geometry of one view's lane taken at the first overlay of a drag.
struct ThresholdOverlayLane {
  int32_t shown;           // the view shows a waveform
  int32_t centres;         // 1 mono, 2 stereo
  int32_t centre;          // y of the first centre line
  int32_t distance;        // from the first centre to the second
  int32_t top, bottom;     // the first lane's rows (the second is `distance` lower)
  int32_t left, right;
  int32_t origin;          // the view's vertical offset
  int32_t amplitudePerPixel;
  int32_t lineY[2];        // the lines drawn last, -1 none
};
struct ThresholdOverlayRecord {
  int32_t up;              // an overlay is drawn
  int32_t channel;         // the dragged input channel
  int32_t amplitude;       // 24-bit amplitude of the last drawing
  ThresholdOverlayLane multiTrack, soundFile;
};
extern ThresholdOverlayRecord ThresholdOverlay;

// The effective level index of the dragged parameter: its live value less
// the key channel's attenuator, plus the attenuator's maximum, at most the
// parameter's maximum.
int32_t ThresholdOverlayLevelIndex(int channel, int parameter);
