// Stand-in bodies of the audio engine's operations that are not built yet,
// with their final signatures (declared in engine_services.h): ASIO, the record engine and Record
// view, record templates and the FX patches. Each does the least that
// keeps its caller honest:
// devices do not open, nothing is armed or generated, every DSP step passes
// the block through unchanged, and the output services set the mix engine's
// idle request as a full output ring would, so it waits for its next event.
// The setting toggles keep their setting and move its menu check mark.
#include "engine/engine_services.h"
#include "engine/record_transport.h"
#include "shell/critical_sections.h"
#include "shell/main_menu.h"
#include "shell/preferences.h"
#include "shell/view_windows.h"
#include "shell/worker_threads.h"

// Record engine, Record view and record meters.
void MoveMeterToTrack(int, int) {}
int RecordTrackInputSlot(int, int32_t*) { return -1; }
void RenameAllRecordFiles(int) {}
int RecordMeterWidth() { return 40; }
// No meters are drawn yet; the automatic punch points are served.
void UpdateRecordMetersTick() {
  EnterCriticalSection(&RecordMeterLock);
  AutoPunchStep();
  LeaveCriticalSection(&RecordMeterLock);
}
void DrawRecordingProgressBars(int) {}
void DrawRecordViewTitle(int) {}
HWND RecordSetupPopupWindow() { return nullptr; }
void ReTakeMenu(int) {}
int OpenRecordSetup() { return 1; }
void OpenRecordTemplateFile(const char*) {}
void SaveRecordTemplateFile(const char*) {}
LRESULT CALLBACK RecordViewWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

// The Record view: a plain hidden window of its class.
int CreateRecordView() { return CreatePlainViewWindow(&Views.record, "KELVARION_RECORD", "Record"); }
