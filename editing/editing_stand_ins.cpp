// Stand-in bodies of the editing views' operations that are not built yet,
// with their final signatures (declared in editing_services.h). Each does
// the least that is safe: nothing is drawn or shown, lookups find no entry,
// placements and plays are refused (so no caller believes material was
// placed), queries answer "not used", and
// the marks are simply cleared. The time ruler gets its ground only, the
// ruler's pattern brush, so the view reads as designed.
#include "editing/editing_services.h"
#include "engine/audio_block.h"
#include "editing/multitrack_view.h"
#include "shell/critical_sections.h"
#include "shell/main_menu.h"
#include "shell/preferences.h"
#include "shell/skin.h"
#include "shell/view_windows.h"

// ---------------------------------------------------------------------------
// Windows

int CreateSoundFileWindow() { return 0; }
void DestroySoundFileWindow() {}
void DestroyControlTrackView() {}
void DestroySampleInfoWindow() {}
void CloseControlTrackCmdPopup() {}
void CloseSmpteEntryPopup() {}
void ShowControlTrackView() {}
void LayoutSoundFileWindow(const RECT*) {}
void LayoutControlTrackTitleZones() {}
void DrawSoundFileTitle(int) {}
void DrawControlTrackTitle(int) {}
void PaintSampleInfoWindow(HDC) {}
void ClickSampleInfoWindow() {}
int RunSmpteEntryPopup(HWND, int, int) { return 1; }
void DragSmpteEntryField() {}

LRESULT CALLBACK SoundFileWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
LRESULT CALLBACK ControlTrackViewWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
LRESULT CALLBACK ControlTrackCmdPopupWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
LRESULT CALLBACK SmpteEntryPopupWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

// ---------------------------------------------------------------------------
// MultiTrack drawing and rows

void DrawMtMarks(int) {}
void EraseMtMarks(int) {}
void RedrawMtMarks(int) {}
void ShowMtTrack(int, int) {}
void RestoreMtTrackOrderForView() {}
void SetMtTrackOrderFromMixerOrder() {}
void SetAllTrackTexturesToDefault() {}
void SetMtTrackLabel(int, const char*) {}
void StepMtHorizontalDragScroll() {}
void StepMtVerticalDragScroll() {}
void EndMtDragScroll() {}
void BeginMtDragDrop(int, int) {}
void ClickTrackSelect(int, int) {}
void ClearTrackSelection() {}
void ClearTrackSecondaryFlags() {}
void UpdateUsedSelectGroupsMask() {}

// ---------------------------------------------------------------------------
// MT entries


// ---------------------------------------------------------------------------
// Locate points, marks, transport buttons, options

int GotoLocatePoint(int) { return -1; }
void SetZeroLocatePoint() {}
void ClearZeroLocatePoint() {}
void ToggleDisableAutomation() {}
int ToggleMtSelectMode() { return MtSelectMode; }
void SetEntryNamePosition(int) {}
void AskCustomSampleRate() {}
void SetWheelMode(int) {}
void ToggleDblClkTransferToSf() {}
void ToggleEdgeVerticalScroll() {}
void ToggleMtSoftClipping() {}
void ToggleRecordMarkDisplay() {}
void ToggleRetakeAllDisabled() {}
void ToggleSoftEdgeDisplay() {}
void ToggleSoundFileFixedScroll() {}

// ---------------------------------------------------------------------------
// SoundFile view

int OpenRegionInSoundFileView(int, int, int) { return 1; }
int OpenLibraryItemInSoundFileView(int, int) { return 1; }
int PlaySelectedRegion() { return 1; }
int PlayLibraryItem(int) { return 1; }
int StartSoundFilePlayback(int) { return 1; }
void StopSoundFilePlayback() {}
void SetupSoundFileDeviceBuffers(int, int) {}
void FeedSoundFilePlayback() {}
int ReadSoundFileFramesToPlayRing(int) { return 0; }
void PointSoundFileFeeder(const WaveFileInfo*, uint32_t) {}
const AudioFrame* SoundFilePlayRingFrames() { return nullptr; }
void ServiceSoundFilePlaybackDevice() {}
void ServiceInputMonitorOutput() {}
void MonitorInputToOutput() {}
void DrawSoundFileMeters() {}
void ResetSoundFileMeterDisplay() {}
void DrawSoundFileWaveform(int) {}
void DrawSoundFileRuler(int) {}
void DrawSoundFileMarks(int) {}
void DrawSoundFilePlayCursor(int) {}
void EraseSoundFilePlayCursor(int) {}
void RedrawSoundFileWaveform(int) {}
void RedrawSoundFileWaveformFull() {}
void ResetSoundFileZoom() {}
void ZoomSoundFileToFit() {}
void FollowSoundFileCursor() {}
void ShowSoundFileCursor() {}
void ShowSoundFileCursorLevels() {}
void SetSoundFileCursorFromMouse() {}
void SoundFileCursorToEnd() {}
void RefreshSampleInfo() {}

// ---------------------------------------------------------------------------
// Control Track

void AddControlTrackEntry(int, int) {}
void BuildControlTrackTriggerMap() {}
void FillControlTrackList(int) {}
void SortControlTrackEntries() {}
void SelectControlTrackEntriesAtPosition(SamplePosition, int) {}
void ResetControlTrackPlayCursor(SamplePosition) {}
void ExecuteDueControlTrackEntries(SamplePosition) {}
int HandleControlTrackMidiNoteOn(int, int, int) { return 0; }
int HandleControlTrackMidiNoteOff(int, int, int) { return 0; }
// Keeps the open port where a preferences save finds it, as the real one will.
void OpenControlTrackComPort(int port) {
  Working.controlTrackComPortOpen = port;
  CheckOptionsMarks();
}
void CloseControlTrackComPort() {}
void RunComPortSetupMenu() {}
void UpdateComPortSetupMenuText() {}

// ---------------------------------------------------------------------------
// MultiTrack overlays, grid, marks and entries

void RedrawTrackSelectMarks() {}
void RedrawTrackSecondaryMarks() {}
void DrawSoftEdgeLines(int, int) {}
void DrawControlTrackRow(int) {}
void ReturnSoundFileCursorToMultiTrack() {}
bool MtMouseDragActive() { return false; }
void DrawMtSyncIndicator(bool) {}
int AddMtEntriesToGrid(int, int, SamplePosition, int, int, int, SelectGroupMask, int, int) { return 1; }
void ClearMtMarks(int, int) { MtMarkedArea.markIn = MtMarkedArea.markOut; }
void ClearMarkedControlEntries() {}

void DrawMtTimeRuler(int blit) {
  if (!MtSurfaces.bufferDc[0]) return;
  RECT r = MtView.ruler;
  if (r.right <= r.left || r.bottom <= r.top) return;
  {
    EnterCriticalSection(&BackBufferDcLock);
    FillRect(MtBackDc(), &r, SkinBrushes.timeRuler ? SkinBrushes.timeRuler : static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
    LeaveCriticalSection(&BackBufferDcLock);
  }
  if (blit) BlitMtRect(&r, 0, 0);
}

// ---------------------------------------------------------------------------
// SoundFile view from the lists and the browser

void PlaySoundFileFromBrowser(int) {}
void PlaySoundFileFromList() {}
void OpenSoundFileInView(int, int, int) {}
bool SoundFileMonitorOutputOn() { return false; }

// The SoundFile and Control Track views: plain hidden windows of their classes.
int CreateSoundFileView() { return CreatePlainViewWindow(&Views.soundFile, "KELVARION_SOUNDFILE", "SoundFile"); }
int CreateControlTrackView() {
  return CreatePlainViewWindow(&Views.controlTrack, "KELVARION_CTRLTRACK", "Control Track");
}
