// Stand-in bodies of the audio engine's operations that are not built yet,
// with their final signatures (declared in engine_services.h): ASIO, Live Input, the record engine and Record
// view, record templates and the FX patches. Each does the least that
// keeps its caller honest:
// devices do not open, nothing is armed or generated, every DSP step passes
// the block through unchanged, and the output services set the mix engine's
// idle request as a full output ring would, so it waits for its next event.
// The setting toggles keep their setting and move its menu check mark.
#include "engine/engine_services.h"
#include "shell/main_menu.h"
#include "shell/preferences.h"
#include "shell/view_windows.h"
#include "shell/worker_threads.h"

// Live Input.
void ToggleLiveInputMode() {}
void StartLiveInput() {}
void StopLiveInput() {}
bool LiveInputModeRunning() { return false; }
void ServiceLiveOutputRing() { MixEngineIdleRequest.store(1); }

// Record engine, Record view and record meters.
void StopSrpPlay() {}
void MoveMeterToTrack(int, int) {}
int RecordTrackInputSlot(int, int32_t*) { return -1; }
void RenameAllRecordFiles(int) {}
int RecordMeterWidth() { return 40; }
void UpdateRecordMetersTick() {}
void DrawRecordingProgressBars(int) {}
void DrawRecordViewTitle(int) {}
HWND RecordSetupPopupWindow() { return nullptr; }
void OpenRecordTemplateFile(const char*) {}
void SaveRecordTemplateFile(const char*) {}
LRESULT CALLBACK RecordViewWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
LRESULT CALLBACK RecordRemoteTransportWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

// The Record and Record-Remote views: plain hidden windows of their classes.
int CreateRecordView() { return CreatePlainViewWindow(&Views.record, "KELVARION_RECORD", "Record"); }
int CreateRecordRemoteView() {
  return CreatePlainViewWindow(&Views.recordRemote, "KELVARION_RECORDREMOTE", "Record Remote");
}

// Record templates and the input level reset are not built: nothing is armed or changed.
int ArmTrackFromTemplate(int) { return -1; }
void ResetRecordInputLevels() {}
