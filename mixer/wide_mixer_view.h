// The Wide mixer ("W Mixer"): one channel laid out as a wide console module
// over the Wide zone and paint tables, a fixed-size window without vertical
// scrolling that changes channel with the keys, the wheel and its channel
// menu. User-interface thread.
#pragma once
#include <windows.h>
#include "mixer/strip_zone_tables.h"

struct WideMixerViewRecord {
  RECT client = {}, closeBox = {}, caption = {};
  HWND returnView = nullptr;
  SIZE fixedSize = {};
  int32_t lastFollowedStrip = -1;
  DWORD rightPressTime = 0;
  int32_t rightPressed = 0;
};
extern WideMixerViewRecord WideMixer;

void HideWideMixer();
void BuildWideMixerStrip();
// Shows strip position `slot`: it becomes the shown and the current strip,
// the MultiTrack shows its track.
void SelectWideMixerChannel(int slot);
void StepWideMixerChannel(int right);
void ShowWideMixerChannelMenu();
void DrawWideMixerChannelName(HDC dc);

