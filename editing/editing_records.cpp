// Definitions of the editing subsystem's shared records: the MultiTrack
// view's geometry, track order, cursor and HotTrack state, marks, locate
// points and selection, the SoundFile view's state and times, and the
// Control Track's trigger records. They start in their reset state
// (identity track order, zoom 4096, no marks, locate points cleared).
#include "editing/editing_services.h"
#include <cstring>

int32_t MtTrackOrder[kMtRowCount];
MtViewGeometry MtView;
SamplePosition MtCursor = 0;
SamplePosition MtPendingCursor = 0;
SamplePosition MtPreviousCursor = 0;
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
int32_t MtSelectedEntriesDragMoving = 0;
MtMarkedAreaRecord MtMarkedArea;
LocatePointRecord LocatePointTable;
int32_t MtSelectMode = 0;
MtKeyEntryRecord MtKeyEntry = {kNoPosition, kNoPosition, -1, -1};
TrackSelectRecord TrackSelectFlags;
int32_t TrackSecondaryFlags[kMtRowCount];
SelectGroupMask UsedSelectGroupsMask = 0;
SmpteTime SmpteEntryFields = {0, 0, 0, 0, 0, 0};
SoundFileViewState SoundFileView;
SoundFileTimesRecord SoundFileTimes = {false, 44100, 44100, 0, 0, 0, 0, 0, 0, 0, 0, 4096, 0, 0, 800, -1, false};
std::atomic<bool> SoundFileRedrawPending{false};
ControlTrackTriggerRecord ControlTrackTriggerSettings = {0, 0, -1, -1, -1, 0, {}};
ControlTrackTriggerMapRecord ControlTrackTriggerMap;
std::atomic<int32_t> ControlTrackConfirmPending{kConfirmNone};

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

void ClearLocatePoint(int index) {
  if (index < -1 || index >= kLocatePointCount) return;
  int first = index < 0 ? 0 : index, last = index < 0 ? kLocatePointCount - 1 : index;
  for (int i = first; i <= last; i++) {
    LocatePointTable.position[i] = kNoPosition;
    std::memset(LocatePointTable.name[i], 0, kLocateNameBytes);
    if (i < 4) std::strcpy(LocatePointTable.name[i], "Temp");
  }
}
