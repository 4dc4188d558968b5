// The Wide mixer ("W Mixer"): one channel laid out as a wide console module
// over the Wide zone and paint tables, a fixed-size window without vertical
// scrolling that changes channel with the keys, the wheel and its channel
// menu. User-interface thread.
#pragma once
#include <windows.h>
#include "mixer/mixer_view_frame.h"
#include "mixer/strip_zone_tables.h"

struct WideMixerViewRecord {
  RECT client = {}, closeBox = {}, caption = {};
  HWND returnView = nullptr;
  SIZE fixedSize = {};
  int32_t lastFollowedStrip = -1;
  MixerRightPress right;
};
extern WideMixerViewRecord WideMixer;

void HideWideMixer();
void BuildWideMixerStrip();
// Shows strip position `slot`: it becomes the shown and the current strip,
// the MultiTrack shows its track.
void SelectWideMixerChannel(int slot);
void StepWideMixerChannel(int right);
// The channel menu at the cursor (right: the menu opens right of it); a
// choice other than the shown strip is selected.
void ShowWideMixerChannelMenu(int right);
void DrawWideMixerChannelName(HDC dc);

