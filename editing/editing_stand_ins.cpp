// Definitions of the editing subsystem's shared records, with stand-in
// bodies of its operations. The records are final and start in their reset
// state (identity track order, zoom 4096, no marks, locate points cleared);
// each function does the least that is safe until the editing views land:
// nothing is drawn or shown, lookups find no entry, placements and plays are
// refused (so no caller believes material was placed), queries answer "not
// used".
#include "editing/editing_services.h"
#include "engine/audio_block.h"
#include "shell/preferences.h"
#include <cstring>

int32_t MtTrackOrder[kMtRowCount];
MtViewGeometry MtView;
SamplePosition MtCursor = 0;
SamplePosition MtPendingCursor = 0;
int32_t MtCursorLineX = -1;
int32_t MtRememberedLineX = 0;
int32_t HotTrackRow = 0;
int32_t PreviousHotTrackRow = 0;
int32_t MtHighlightedRow = -1;
int32_t MtDirtyRows[kMtRowCount];
int32_t MtTrackTexture[kMtRowCount];
int32_t MtAmplitudeZoom[kMtRowCount];
int32_t MtWaveformMode = 0;
int32_t MtAutomationDisplay = 0;
int32_t MtPlayButtonStates[3];
MtMarkedAreaRecord MtMarkedArea;
LocatePointRecord LocatePointTable;
int32_t MtSelectMode = 0;
MtKeyEntryRecord MtKeyEntry = {0xFFFFFFFFu, 0xFFFFFFFFu, -1, -1};
TrackSelectRecord TrackSelectFlags;
int32_t TrackSecondaryFlags[kMtRowCount];
SelectGroupMask UsedSelectGroupsMask = 0;
SoundFileViewState SoundFileView;
ControlTrackTriggerRecord ControlTrackTriggerSettings = {0, 0, -1, -1, -1, 0, {}};
ControlTrackTriggerMapRecord ControlTrackTriggerMap;
int32_t ControlTrackConfirmPending = 0;

namespace {
void ResetEditingRecords() {
  for (int r = 0; r < kMtRowCount; r++) {
    MtTrackOrder[r] = r;
    MtAmplitudeZoom[r] = 0x800000;
  }
  MtView.samplesPerPixel = 4096;
  MtView.visibleRows = 1;
  ClearLocatePoint(-1);
  SoundFileView.rate = 44100;
  SoundFileView.bits = 16;
  SoundFileView.samplesPerPixel = 4096;
  SoundFileView.verticalScale = 0x800000;
  SoundFileView.drawnX = -1;
  std::memset(&ControlTrackTriggerMap, 0xFF, sizeof ControlTrackTriggerMap);
}
const bool kEditingRecordsReset = (ResetEditingRecords(), true);
}  // namespace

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

void ApplyAutoRecordSoftEdges(int, SamplePosition, int) {}
void UpgradeLegacyVariSpeedFactors() {}

// ---------------------------------------------------------------------------
// Locate points, marks, transport buttons, options

void ClearLocatePoint(int index) {
  if (index < -1 || index >= kLocatePointCount) return;
  int first = index < 0 ? 0 : index, last = index < 0 ? kLocatePointCount - 1 : index;
  for (int i = first; i <= last; i++) {
    LocatePointTable.position[i] = 0xFFFFFFFFu;
    std::memset(LocatePointTable.name[i], 0, kLocateNameBytes);
    if (i < 4) std::strcpy(LocatePointTable.name[i], "Temp");
  }
}
int GotoLocatePoint(int) { return -1; }
void SetZeroLocatePoint() {}
void ClearZeroLocatePoint() {}
void ToggleDisableAutomation() {}
int ToggleMtSelectMode() { return MtSelectMode; }
void SetEntryNamePosition(int) {}
void AskCustomSampleRate() {}
void SetWheelMode(int) {}
bool SnapToGridOn = false;
void ToggleSnapToGrid() { SnapToGridOn = !SnapToGridOn; }   // the real one also takes the grid size and redraws
void ToggleAutoSnapInSelectMode() {}
void ToggleAutoSnapWhenShifting() {}
void ToggleDblClkTransferToSf() {}
void ToggleEdgeVerticalScroll() {}
void ToggleMtSoftClipping() {}
void ToggleRecordMarkDisplay() {}
void ToggleRetakeAllDisabled() {}
void ToggleSoftEdgeDisplay() {}
void ToggleSoundFileFixedScroll() {}
void EditTimeGridSize() {}
void EditSmpteGridSize() {}
void EditSamplesGridSize() {}
void ChooseTempoGridNoteValue() {}
void EditAutoRecordSoftEdge() {}
void UpdateAutoRecordSoftEdgeMenu() {}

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
void OpenControlTrackComPort(int port) { Working.controlTrackComPortOpen = port; }
void CloseControlTrackComPort() {}
void RunComPortSetupMenu() {}
void UpdateComPortSetupMenuText() {}
