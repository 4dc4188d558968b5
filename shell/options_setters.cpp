// The Options setters and their menu marks (see options_setters.h).
#include "shell/options_setters.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "editing/editing_services.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "mixer/mixer_services.h"
#include "mixer/mixer_value_names.h"
#include "plugins/plugin_services.h"
#include "session/session_services.h"
#include "shell/fkey_layouts.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/text_entry.h"
#include "shell/window_helpers.h"

namespace {

// Changes one option at a time: a setter or chooser checks the new value, stores it in Prefs or
// Working, then brings the menu into line by moving a check mark or rewriting the item's text.
// Choosers get their value from a shared text prompt or a shared popup menu, and cancelling either
// leaves the option as it was. Menu updates are skipped while Shell.mainMenu is null. The
// resolution override reaches furthest: it closes the session first, then reloads the plug-ins and
// recreates the mixer, track and sound file windows.
void Check(UINT id, bool on) {
  if (Shell.mainMenu) CheckMenuItem(Shell.mainMenu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

void SetItemText(UINT id, const char* text) {
  if (!Shell.mainMenu) return;
  const UINT state = GetMenuState(Shell.mainMenu, id, MF_BYCOMMAND);
  // GetMenuState returns -1 for an id the menu does not have; used as flags, that would set every
  // bit.
  if (state == (UINT)-1) return;
  // ModifyMenuA replaces the item's flags along with its text, so the check mark and greyed state
  // read above are passed back in to survive the change.
  ModifyMenuA(Shell.mainMenu, id, MF_BYCOMMAND | MF_STRING | (state & (MF_CHECKED | MF_GRAYED)), id, text);
}

// Asks for a text in the prompt at the cursor; true with the text in
// PopupEditText when OK was pressed on a non-empty text.
bool AskText(const char* title, const char* prompt, const char* start, int maxLength, bool digitsOnly) {
  std::snprintf(PopupTitle, sizeof PopupTitle, "%s", title);
  std::snprintf(PopupPrompt, sizeof PopupPrompt, "%s", prompt);
  // The start text goes in through the same buffer the answer comes back in, so a caller must take
  // its answer out before asking again.
  std::snprintf(PopupEditText, kPopupEditTextSize, "%s", start);
  RECT r = TextEntryRectAtCursor();
  return PromptTextEntry(&r, Shell.mainWindow, maxLength, digitsOnly) == kTextEntryOk && PopupEditText[0];
}

// Clamps a stored level to a valid index of MixerLevelNames: -5 gives 0, and a value at or past
// the count gives the last entry.
int LevelIndex(int32_t v) { return v < 0 ? 0 : v >= kMixerLevelIndexCount ? kMixerLevelIndexCount - 1 : v; }

void SystemScreenSize(int* width, int* height) {
  *width = GetSystemMetrics(SM_CXSCREEN);
  *height = GetSystemMetrics(SM_CYSCREEN);
  // The virtual screen spans all monitors: two of 1920 x 1080 side by side give 3840 x 1080. The
  // primary screen's size stays as the fallback when these metrics are 0.
  const int vw = GetSystemMetrics(SM_CXVIRTUALSCREEN), vh = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  if (vw > 0 && vh > 0) {
    *width = vw;
    *height = vh;
  }
}

// Tracks a popup menu of the setters at the cursor and destroys it; the
// command chosen, or 0.
int TrackOptionMenu(HMENU menu) {
  POINT at;
  GetCursorPos(&at);
  Shell.popupMenuActive = 1;
  // TPM_RETURNCMD hands the chosen id back here instead of sending WM_COMMAND, so the setters'
  // temporary ids do not reach the main menu's dispatch. A dismissed menu gives 0.
  const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, Shell.mainWindow, nullptr);
  Shell.popupMenuActive = 0;
  DestroyMenu(menu);
  UpdateAllViews();
  FlushMouseMessages();
  return chosen;
}

}  // namespace

int PopupPositionOption() { return Working.popupPosition; }
// Stores the value only; unlike SetPopupPosition it neither checks the range nor moves the check
// mark.
void SetPopupPositionOption(int value) { Working.popupPosition = value; }
int MonitorConfigurationOption() { return Prefs.monitorConfiguration; }
void SetMonitorConfigurationOption(int value) { Prefs.monitorConfiguration = value; }

void SetPopupPosition(int position) {
  if (position < 0 || position > 9 || position == Working.popupPosition) return;
  // Clears all ten marks, not just the old one, so exactly one is left whatever was checked
  // before; position 3 then marks id 40246.
  for (int i = 0; i < 10; i++) Check(kMenuPopupPositionFirst + i, false);
  Working.popupPosition = position;
  Check(kMenuPopupPositionFirst + position, true);
}

void SetMonitorConfiguration(int configuration) {
  // An unchanged or out-of-range value returns before the marks or the preference are touched.
  if (configuration < 0 || configuration > 2 || configuration == Prefs.monitorConfiguration) return;
  for (int i = 0; i < 3; i++) Check(kMenuMonitorFirst + i, false);
  Prefs.monitorConfiguration = configuration;
  Check(kMenuMonitorFirst + configuration, true);
}

void SetSoloMode(int mode) {
  if (mode < 0 || mode > 2 || mode == Working.soloMode) return;
  // The old mark is cleared only for a mode from 0 to 2; a stored 3 would give id 40337, which is
  // the solo bus device item.
  if (Working.soloMode >= 0 && Working.soloMode <= 2) Check(kMenuSoloModeFirst + Working.soloMode, false);
  Working.soloMode = mode;
  Check(kMenuSoloModeFirst + mode, true);
}

void FormatHotChannelColor(int32_t colour, char* out, size_t size, int form) {
  // Red is in the low byte, as in a COLORREF: 0x00FF8000 gives red 0, green 128, blue 255.
  const unsigned r = colour & 0xff, g = (colour >> 8) & 0xff, b = (colour >> 16) & 0xff;
  if (form == 0) std::snprintf(out, size, "Mixer Hot Channel Color\t[R: %u, G: %u, B: %u]", r, g, b);
  else if (form == 1) std::snprintf(out, size, "%u, %u, %u", r, g, b);
}

int32_t ParseColorTriple(const char* text) {
  unsigned values[3] = {0, 0, 0};
  int n = 0;
  for (const char* p = text; *p && n < 3;) {
    // Anything but a digit separates numbers, so "10, 20, 30" and "10 20 30" read alike; colours
    // without a number stay 0.
    if (*p < '0' || *p > '9') {
      p++;
      continue;
    }
    unsigned v = 0;
    // Reducing at each digit keeps a long run from overflowing and gives the same result as one
    // reduction at the end: 300 goes 3, 30, 44.
    for (; *p >= '0' && *p <= '9'; p++) v = (v * 10 + (unsigned)(*p - '0')) % 256;
    values[n++] = v;
  }
  return (int32_t)(values[0] | values[1] << 8 | values[2] << 16);
}

void UpdateHotChannelColorMenuText() {
  char text[64];
  FormatHotChannelColor(Working.hotChannelColor, text, sizeof text, 0);
  SetItemText(kMenuHotChannelColor, text);
}

void ChooseHotChannelColor() {
  char start[16];
  FormatHotChannelColor(Working.hotChannelColor, start, sizeof start, 1);
  // The limit of 13 is the length of "255, 255, 255", the longest start text form 1 can write.
  if (!AskText("Set Mixer Hot Channel Color...", "(0-255 Red), (0-255 Grn), (0-255 Blu)", start, 13, false)) return;
  Working.hotChannelColor = ParseColorTriple(PopupEditText);
  ShowHotChannelColor();
}

void ShowHotChannelColor() {
  SkinColours.hotChannel = (COLORREF)Working.hotChannelColor;
  // The old brush is deleted only once the new one exists, so a failed creation leaves the old
  // brush in place.
  if (HBRUSH brush = CreateSolidBrush(SkinColours.hotChannel)) {
    if (SkinBrushes.hotChannel) DeleteObject(SkinBrushes.hotChannel);
    SkinBrushes.hotChannel = brush;
  }
  UpdateHotChannelColorMenuText();
  EraseFullMixerCurrentChannelMarker();
  DrawFullMixerCurrentChannelMarker(CurrentMixerStrip);
  EraseZoomMixerCurrentChannelMarker();
  DrawZoomMixerCurrentChannelMarker(CurrentMixerStrip);
}

void UpdateSoloBusDeviceMenuText() {
  // An out-of-range device shows the name of slot 0; the stored value itself is not changed.
  const int slot = Working.soloBusDevice >= 0 && Working.soloBusDevice < 8 ? Working.soloBusDevice : 0;
  char name[33];
  // Copies a fixed 32 bytes and adds the terminator, so a name that fills the whole field still
  // ends.
  std::memcpy(name, Prefs.waveOutName[slot], 32);
  name[32] = 0;
  char text[64];
  std::snprintf(text, sizeof text, "Solo Bus Out Device\t{%s}", name);
  SetItemText(kMenuSoloBusDevice, text);
}

void ChooseSoloBusDevice() {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  for (int k = 0; k < 8; k++) {
    const bool assigned = Prefs.waveOutId[k] >= 0;
    char name[33];
    std::memcpy(name, Prefs.waveOutName[k], 32);
    name[32] = 0;
    char text[80];
    // Each device stands for a pair of outputs: k = 2 reads "[05-06]  (Dev 03)".
    std::snprintf(text, sizeof text, "[%02u-%02u]  (Dev %02u) - %s", (unsigned)(2 * k + 1), (unsigned)(2 * k + 2),
                  (unsigned)(k + 1), assigned ? name : "- - -");
    // Slots without a device are greyed so they cannot be picked. Ids start at 10000, which keeps
    // slot 0 apart from the 0 of a dismissed menu.
    AppendMenuA(menu, MF_STRING | (assigned ? 0 : MF_GRAYED) | (k == Working.soloBusDevice ? MF_CHECKED : 0),
                10000 + k, text);
  }
  const int chosen = TrackOptionMenu(menu);
  if (chosen < 10000 || chosen > 10007) return;
  if (EngineRuns()) return;   // the run's routing is fixed while it plays
  Working.soloBusDevice = chosen - 10000;
  UpdateSoloBusDeviceMenuText();
}

void UpdateSoloBusLevelMenuText() {
  char text[64];
  std::snprintf(text, sizeof text, "Solo Bus Level\t{%s db}", MixerLevelNames[LevelIndex(Working.soloBusLevel)]);
  SetItemText(kMenuSoloBusLevel, text);
}

void ChooseSoloBusLevel() {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  // Offers every second level index from 0 to 400, so MixerLevelNames needs at least 401 entries;
  // an odd stored level gets no check mark.
  for (int i = 0; i <= 200; i++) {
    const int index = 2 * i;
    char text[24];
    std::snprintf(text, sizeof text, "%s db", MixerLevelNames[index]);
    // Starts a new column after every 32 items, which spreads the 201 entries over seven columns.
    UINT flags = MF_STRING | (i > 0 && i % 32 == 0 ? MF_MENUBARBREAK : 0) |
                 (index == Working.soloBusLevel ? MF_CHECKED : 0);
    AppendMenuA(menu, flags, 10000 + index, text);
  }
  // TRUE makes 160 a position, not an id: the default is the entry for index 320, id 10320.
  SetMenuDefaultItem(menu, 160, TRUE);
  const int chosen = TrackOptionMenu(menu);
  if (chosen < 10000 || chosen > 10400) return;
  if (chosen - 10000 == Working.soloBusLevel) return;
  Working.soloBusLevel = chosen - 10000;
  UpdateSoloBusLevelMenuText();
}

void UpdateLoopbackLatencyMenuText() {
  char text[64];
  std::snprintf(text, sizeof text, "Record LoopBack Latency Adjust\t{%u Samples}", (unsigned)Prefs.loopbackLatency);
  SetItemText(kMenuLoopbackLatency, text);
}

void SetLoopbackLatency() {
  char start[16];
  std::snprintf(start, sizeof start, "%u", (unsigned)Prefs.loopbackLatency);
  if (!AskText("Set Record LoopBack Latency...", "(0 - 999999 Samples)", start, 6, true)) return;
  unsigned long value = 0;
  // Stops once the value reaches 1000000, so it cannot overflow; 1234567 ends the loop and is
  // stored as 999999.
  for (const char* p = PopupEditText; *p >= '0' && *p <= '9' && value < 1000000; p++)
    value = value * 10 + (unsigned long)(*p - '0');
  Prefs.loopbackLatency = (int32_t)(value >= 1000000 ? 999999 : value);
  UpdateLoopbackLatencyMenuText();
}

bool ResolutionAcceptable(int width, int height) {
  int w, h;
  // Measures the real screen, not Shell.screen, which may still hold an earlier override.
  SystemScreenSize(&w, &h);
  return width >= kMinimumScreenWidth && height >= kMinimumScreenHeight && width <= w && height <= h;
}

void UpdateResolutionMenuText() {
  char text[80];
  std::snprintf(text, sizeof text, "Max Screen Resolution Override\t{%u x %u}", (unsigned)Shell.screen.width,
                (unsigned)Shell.screen.height);
  SetItemText(kMenuResolutionOverride, text);
}

void ToggleResolutionOverride() {
  // A nonzero result ends the toggle before any preference or window is touched.
  if (CloseSession(0, 1, 0) != 0) return;
  if (Prefs.resolutionOverride) {
    Prefs.resolutionOverride = 0;
    Check(kMenuResolutionOverride, false);
  } else {
    char start[16];
    std::snprintf(start, sizeof start, "%u", (unsigned)Shell.screen.width);
    if (!AskText("Set Horizontal Resolution...", "", start, 4, true)) return;
    // Converted now because the vertical prompt reuses PopupEditText.
    const int width = std::atoi(PopupEditText);
    std::snprintf(start, sizeof start, "%u", (unsigned)Shell.screen.height);
    if (!AskText("Set Vertical Resolution...", "", start, 4, true)) return;
    const int height = std::atoi(PopupEditText);
    if (!ResolutionAcceptable(width, height)) {
      int w, h;
      SystemScreenSize(&w, &h);
      char text[160];
      std::snprintf(text, sizeof text, "The Screen Resolution Must Be From %u x %u Up To %u x %u!",
                    (unsigned)kMinimumScreenWidth, (unsigned)kMinimumScreenHeight, (unsigned)w, (unsigned)h);
      ShowWarning(text);
      return;
    }
    // The flag and both sizes are stored only after the size has passed, so a refused size leaves
    // the earlier preferences intact.
    Prefs.resolutionOverride = 1;
    Prefs.overrideWidth = width;
    Prefs.overrideHeight = height;
    Check(kMenuResolutionOverride, true);
  }
  ApplyScreenResolution();
}

void ApplyScreenResolution() {
  // Shell.screen gets its new size before any window is recreated, so creation code that reads it
  // sees the new values.
  if (Prefs.resolutionOverride) {
    Shell.screen.width = Prefs.overrideWidth;
    Shell.screen.height = Prefs.overrideHeight;
  } else {
    SystemScreenSize(&Shell.screen.width, &Shell.screen.height);
  }
  if (Shell.mainAlt)
    SetWindowPos(Shell.mainAlt, nullptr, 0, 0, Shell.screen.width, Shell.screen.height,
                 SWP_NOACTIVATE | SWP_NOZORDER);
  UnloadFxPlugIns();
  LoadFxPlugIns();
  // All four mixer windows are gone before the first is created again.
  DestroyFullMixerWindow();
  DestroyZoomMixerWindow();
  DestroyExplodedMixerWindow();
  DestroyWideMixerWindow();
  CreateFullMixerWindow();
  CreateZoomMixerWindow();
  CreateExplodedMixerWindow();
  CreateWideMixerWindow();
  DestroyMultiTrackWindow();
  CreateMultiTrackWindow();
  DestroySoundFileWindow();
  CreateSoundFileWindow();
  // Each set from the file named on the command line, else the default file.
  for (int alt = 0; alt < 2; alt++)
    LoadFKeyFile(Shell.fkyPath[alt][0] ? Shell.fkyPath[alt] : nullptr, Shell.fkyPath[alt][0] == 0, alt);
  // Layout 0 is recalled only after both key sets have been loaded again.
  RecallFKeyLayout(0, true);
  UpdateResolutionMenuText();
}
