// The Full mixer ("F Mixer"): the whole console as a row of narrow strips
// in MixerStripOrder, composed into one strip image from the skin's strip
// backgrounds and the Full paint table, shown under a title bar and the
// channel band; clicks go to the Full zone tables, keys and the wheel scroll
// and step the current strip. User-interface thread, except
// RefreshFullMixerStrips (also DeferredWorkThread on message 1031).
#pragma once
#include <windows.h>
#include "mixer/mixer_view_frame.h"
#include "mixer/strip_zone_tables.h"

// The view's own state beyond MixerViewState (FullMixerView) and its strip
// record (FullStripView).
struct FullMixerViewRecord {
  RECT client = {}, stripArea = {}, closeBox = {}, caption = {};
  int32_t imageSlots = 0;            // strips the image holds
  int32_t previousFirstVisible = -1;
  int32_t rebuildFlag = 0;
  int32_t shadowType[kMixerChannelCount];
  int32_t shadowChannel[kMixerChannelCount];
  int32_t markerSlot = -1;
  RECT markerRect = {};
  int32_t holdFlag = 0;              // the left button is held in the band or an empty strip area
  int32_t singleClick = 0;           // the last left click was taken by a zone, an edge step or the header
  int32_t lastFollowedStrip = -1;
  int32_t sizing = 0;                // inside a user's move or size loop
  MixerRightPress right;
  MixerScrollDrag scroll;            // the right-button scroll drag (the drag-follower thread steps it)
};
extern FullMixerViewRecord FullMixer;

void HideFullMixer();
void RepaintOutdatedFullMixerControls(int all);
void RepaintFullMixerLabelAreas();
void ScrollFullMixerTo(int slot);
void StepFullMixerCurrentStrip(int right, int page);
void SyncViewsToFullMixer();
// The header band's short channel names ("I-01" .. "O-08") of the visible strips.
void DrawFullMixerChannelBand(HDC dc);
// The section zone of a single click: the channel becomes current and the
// Zoom and Exploded mixers scroll to the section; the press continues as a
// strip-area hold (ZoneNotHandled).
void ZoomToFullMixerSection(MixerZoneContext& zone);
// The Full mixer's follow-up after a key release, a left button up and a
// wheel step: solo follows the HotTrack, then the other views follow.
void FollowFullMixerCurrentStrip();
// The number of strips a sizing width gives (1..38).
int FullMixerStripsForWidth(int width);
