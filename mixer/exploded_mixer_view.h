// The Exploded mixer ("E Mixer"): one channel's Zoom strip at full detail,
// scrolled vertically in a window as high as the main window's client
// area, with the section keys and the custom fader-taper editor (the taper
// marks and their zone exist while the Custom taper is being edited).
// User-interface thread.
#pragma once
#include <windows.h>
#include "mixer/mixer_view_frame.h"
#include "mixer/strip_zone_tables.h"

struct ExplodedMixerViewRecord {
  RECT client = {}, closeBox = {}, caption = {};
  HWND returnView = nullptr;     // focused again when the window hides
  int32_t maxHeight = 0;         // the height set when it opened
  int32_t hotTrackMoved = 0;      // a key moved the HotTrack: the release follows it
  MixerRightPress right;
  MixerScrollDrag scroll;
};
extern ExplodedMixerViewRecord ExplodedMixer;

void HideExplodedMixer();
void RepaintExplodedMixerLabelArea();
// Scrolls so that image y `sectionY` sits at the bottom of the strip area.
void ScrollExplodedMixerToSection(int sectionY);
// When the view is visible and shows the channel: the strip image row `top`
// at the top of the strip area (held to the image), redrawn.
void ScrollExplodedMixerToRow(int channel, int top);
void StepExplodedMixerSection(int next);
