// The Zoom mixer ("Z Mixer"): a row of the tall Zoom strips in
// MixerStripOrder, scrolled by strips and vertically through the strip
// image, over the Zoom zone and paint tables. User-interface thread.
#pragma once
#include <windows.h>
#include "mixer/mixer_view_frame.h"
#include "mixer/strip_zone_tables.h"

struct ZoomMixerViewRecord {
  RECT client = {}, closeBox = {}, caption = {};
  int32_t imageSlots = 0;        // strips the image holds
  int32_t markerSlot = -1;
  RECT markerRect = {};
  int32_t lastFollowedStrip = -1;
  int32_t holdFlag = 0;          // the left button is held in an empty part of the strip area
  MixerRightPress right;
  MixerScrollDrag scroll;
};
extern ZoomMixerViewRecord ZoomMixer;

void HideZoomMixer();
// Composes the visible strips (creation, a resize, a scroll).
void BuildZoomMixerStrips();
void ScrollZoomMixerTo(int slot);
// When the view is visible and shows the channel's strip: the strip image
// row `top` at the top of the strip area (held to the image), redrawn.
void ScrollZoomMixerToRow(int channel, int top);
// When the view is visible: image y `sectionY` at the bottom of the strip
// area (held to the image), redrawn with the current-strip marker.
void ScrollZoomMixerToSection(int sectionY);
// The strip image moved by delta pixels (down for a positive delta), held to the image.
void ScrollZoomMixerBy(int delta);
// Scrolls just enough to show a strip position.
void ShowZoomMixerStrip(int slot);
void StepZoomMixerCurrentStrip(int right, int page);
void SyncViewsToZoomMixer();
void DrawZoomMixerChannelNames(HDC dc);

