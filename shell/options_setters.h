// The Options menu commands that set one option each and show it in the
// menu (a check mark or a value in the item's text): the popup position, the
// monitor configuration, the mixer's hot channel colour, the solo mode, the
// solo bus output device and level, the record loop-back latency and the
// maximum screen resolution override with the rebuild of the views it
// causes. The values live in Prefs or its working copies (Working), which
// the preferences file saves and loads. User-interface thread only.
#pragma once
#include <windows.h>
#include <cstdint>

enum OptionsMenuId : UINT {
  kMenuPopupPositionFirst = 40243,   // + 0-9
  kMenuMonitorFirst = 40258,         // + 0-2
  kMenuHotChannelColor = 40320,
  kMenuLoopbackLatency = 40322,
  kMenuSoloModeFirst = 40334,        // + 0-2
  kMenuSoloBusDevice = 40337,
  kMenuSoloBusLevel = 40338,
  kMenuResolutionOverride = 40346,
};
// The smallest screen the program runs on; the override takes no less.
constexpr int kMinimumScreenWidth = 1024, kMinimumScreenHeight = 768;

void SetPopupPosition(int position);                // 0-9
void SetMonitorConfiguration(int configuration);    // 0-2
void ChooseHotChannelColor();
// The hot channel brush, the menu text and the current-channel markers of the
// Full and Zoom mixers in the colour of the preference (after a choice, or
// after another preferences file brought its own).
void ShowHotChannelColor();
void SetSoloMode(int mode);                         // 0 in place, 1 bus pre, 2 bus post
void ChooseSoloBusDevice();
void ChooseSoloBusLevel();
void SetLoopbackLatency();
void ToggleResolutionOverride();
void ApplyScreenResolution();

void UpdateHotChannelColorMenuText();
void UpdateLoopbackLatencyMenuText();
void UpdateSoloBusDeviceMenuText();
void UpdateSoloBusLevelMenuText();
void UpdateResolutionMenuText();

// form 0: the menu text; 1: "r, g, b"; other forms write nothing.
void FormatHotChannelColor(int32_t colour, char* out, size_t size, int form);
// The first three runs of digits, each modulo 256, as red, green and blue.
int32_t ParseColorTriple(const char* text);
// The override's size when acceptable for this machine: at least the
// program's minimum and at most what the monitors give.
bool ResolutionAcceptable(int width, int height);
