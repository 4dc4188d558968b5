// Stand-in bodies of the audio engine's operations that are not built yet,
// with their final signatures (declared in engine_services.h): MIDI, sync
// and time-code devices, ASIO, Live Input, the record engine and Record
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

// MIDI, sync and time-code devices.
void OpenMidiDevices() {}
void CloseMidiDevices() {}
void InitSyncDevices() {}
void ReleaseSyncDevices() {}
void ShowSyncWaitIndicator() {}
void StopMtcTrigger() {}
void StopMtcChaseTrigger() {}
int StartMtcTrigger() { return 1; }
int StartMtcChaseTrigger() { return 1; }
bool SyncListeningArmed() { return false; }
void ClearSyncListening() { SyncWaiting = false; }
// No LTC generator yet: a generate-sync mode claims no SMPTE-out device.
bool LtcGenerationOn() { return false; }
void PrepareTimecodeGenerators(SamplePosition*) {}
int OpenMtcOut() { return 0; }
void CloseMtcOut() {}
bool MtcOutputOn() { return false; }
void SendMtcQuarterFrames(SamplePosition) {}
void ProcessSyncTrigger() {}
void CheckSyncAutoStop() {}
void BlinkSyncWaitIndicator(int) {}
void GenerateLtcBlock() {}
void SetSyncMode(int mode) { SyncMode = mode; }
void AskSyncTriggerAdvance() {}
void AskSyncDelayFrameCount() {}
void AskSyncLatencyAdjust() {}
void ToggleSyncAutoFormatDetect() {
  Working.syncAutoFormatDetect = !Working.syncAutoFormatDetect;
  CheckSyncOptionMarks();
}
void ToggleSyncAutoStopDetect() {
  Working.syncAutoStopDetect = !Working.syncAutoStopDetect;
  CheckSyncOptionMarks();
}
void ToggleSyncTriggerRecordSrp() {
  Working.syncTriggerRecordSrp = !Working.syncTriggerRecordSrp;
  CheckSyncOptionMarks();
}
void AskSmpteStartOffset() {}
void UpdateSyncSettingMenuText(int) {}
void ToggleMidiControlIn() {
  Working.midiControlInActive = !Working.midiControlInActive;
  CheckMidiControlMarks();
}
void ToggleMidiControlOut() {
  Working.midiControlOutActive = !Working.midiControlOutActive;
  CheckMidiControlMarks();
}
void ToggleMidiControlFilter(int out, int filter) {
  if (filter < 1 || filter > 3) return;
  int32_t* f = out ? Working.midiControlOutFilter : Working.midiControlInFilter;
  f[filter - 1] = !f[filter - 1];
  CheckMidiControlMarks();
}

// Live Input.
void ToggleLiveInputMode() {}
void StartLiveInput() {}
void StopLiveInput() {}
bool LiveInputModeRunning() { return false; }
void ServiceLiveOutputRing() { MixEngineIdleRequest.store(1); }

// Record engine, Record view and record meters.
void PressRecordButton() {}
void PressRecordMonitorButton() {}
void PressRecordReadyButton() {}
void StopRecording() {}
void StopRecordMonitor() {}
void StopSrpPlay() {}
void PressRecordStopButton() {}
void ReleaseRecordButtons() {}
void ReleaseRecordMonitorButton() {}
bool RecordButtonDown() { return false; }
bool TrackArmedForRecord(int) { return false; }
int IsMtTrackRecordArmed(int) { return 0; }
void MoveMeterToTrack(int, int) {}
int RecordTrackInputSlot(int, int32_t*) { return -1; }
void RenameAllRecordFiles(int) {}
int RecordMeterWidth() { return 40; }
int RecordMetersInUse() { return 0; }
void UpdateRecordMetersTick() {}
void FlushRecordRings(int) {}
void ProcessRecordInputTick() {}
bool RecordOutputsRunning() { return false; }
bool RecordingInSoundFileView() { return false; }
void DrawRecordButtonState(int) {}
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
