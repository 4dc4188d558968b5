// The session-format commands: the session's sample rate, bit depth and
// dither type (the Sample Rate, Resolution and Dither menus, the session
// readers, Record Setup) and the custom-rate item's text. The values live in
// one place (session/session_format.h); every change writes the copies the
// Build Mix and the plug-in host block keep, redraws the MultiTrack title
// and moves the menu checks. While the engine streams, the rate is refused
// (the run's devices and streams were opened at it, and its positions are in
// use); bits and dither change for the session and reach the engine at the
// next run start, the run keeping its own copies. User-interface thread.
#include "session/session_format.h"
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include "editing/editing_services.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/rate_helpers.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "resources/resource_ids.h"
#include "session/edl_file_sections.h"
#include "session/tempo_map.h"
#include "session/time_displays.h"
#include "shell/main_menu.h"
#include "shell/popups.h"
#include "shell/shell_state.h"
#include "shell/text_entry.h"

namespace {

void StoreRate(uint32_t rate) {
  SessionSampleRate = rate;
  BuildMixSettings.rate = static_cast<int32_t>(rate);
  if (EngineAtRest()) MtPlay.engineRate = rate;
  if (FxHost) FxHost->sampleRate = static_cast<int32_t>(rate);
}
void StoreBits(int32_t bits) {
  Working.sessionBits = bits;
  BuildMixSettings.bits = bits;
  if (EngineAtRest()) MtPlay.engineBits = bits;
  if (FxHost) FxHost->bitResolution = bits;
}
void StoreDither(int32_t dither) {
  Working.ditherType = dither;
  BuildMixSettings.ditherType = dither;
  if (EngineAtRest()) MtPlay.engineDither = dither;
}

}  // namespace

void TakeSessionFormat(uint32_t rate, int32_t bits, int32_t dither) {
  StoreRate(rate);
  StoreBits(bits);
  StoreDither(dither);
  CheckSessionFormatMenuItems();
  for (int i = 0; i < 3; ++i) UpdateDefaultSlopeMenuText(i);
  ShowCustomSampleRateMenuText();
}

void SetSessionSampleRate(uint32_t rate, int redraw, int renameRecordFiles) {
  const uint32_t old = SessionSampleRate;
  if (rate == old || rate == 0 || !EngineAtRest()) return;
  // Positions first: a rate that would carry them past the end of the
  // timeline is refused (with its message) before anything changes.
  if (RescaleSessionToRate(-1, old, rate) != 0) return;
  StoreRate(rate);
  CheckSessionFormatMenuItems();
  DrawMultiTrackTitle(1);
  if (TimeModeState.mode == kTimeModeTempo) {
    ComputeTempoDerivedValues(&CurrentTempoCursor);
    RecomputeTempoMapStarts(&CurrentTempoCursor);
    RecomputeTempoMeasureOffsets();
  }
  if (redraw) {
    RedrawMtEntries(-1, 0);
    RefreshTimeDisplaysNow();
  }
  NotifyFxSampleRateChanged(static_cast<int>(rate));
  if (renameRecordFiles) RenameAllRecordFiles(0);
  for (int i = 0; i < 3; ++i) UpdateDefaultSlopeMenuText(i);
  ShowCustomSampleRateMenuText();
  SessionModified = true;
}

void SetSessionBits(int bits, int renameRecordFiles) {
  if (bits == Working.sessionBits) return;
  StoreBits(bits);
  CheckSessionFormatMenuItems();
  DrawMultiTrackTitle(1);
  NotifyFxBitResolutionChanged(bits);
  if (renameRecordFiles) RenameAllRecordFiles(0);
  SessionModified = true;
}

void SetDitherType(int type) {
  if (type == Working.ditherType) return;
  StoreDither(type);
  CheckSessionFormatMenuItems();
  DrawMultiTrackTitle(1);
  SessionModified = true;
}

void ShowCustomSampleRateMenuText() {
  if (!Shell.mainMenu) return;
  char text[32];
  std::snprintf(text, sizeof text, "Custom = %u", static_cast<unsigned>(SessionSampleRate));
  MENUITEMINFOA info = {};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STRING;
  info.dwTypeData = text;
  SetMenuItemInfoA(Shell.mainMenu, IDM_RATE_CUSTOM, FALSE, &info);
}

void AskCustomSampleRate() {
  std::snprintf(PopupTitle, sizeof PopupTitle, "%s", "Set Custom SampleRate...");
  std::snprintf(PopupPrompt, sizeof PopupPrompt, "%s", "(3000 - 400000)");
  std::snprintf(PopupEditText, kPopupEditTextSize, "%u", static_cast<unsigned>(SessionSampleRate));
  RECT r = TextEntryRectAtCursor();
  if (PromptTextEntry(&r, Shell.mainWindow, 6, true) != kTextEntryOk || !PopupEditText[0]) return;
  unsigned long value = std::strtoul(PopupEditText, nullptr, 10);
  if (value < 3000) value = 3000;
  if (value > 400000) value = 400000;
  SetSessionSampleRate(static_cast<uint32_t>(value), 1, 1);
}
