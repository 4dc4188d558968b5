// The session's positions as the rate rescaling sees them (see
// rate_helpers.h): the MT entry lists, the automation lists, the locate
// points, the Control Track cues, the Regions' stored timeline positions and
// the single positions of the session and its views (Zero Locate Point,
// marked area, MultiTrack cursor), straight from their owners' tables; and
// the track a MultiTrack row shows. User-interface thread.
#include <cstddef>
#include <cstring>
#include "editing/editing_services.h"
#include "engine/ram_preload.h"
#include "engine/rate_helpers.h"
#include "session/edl_tables.h"
#include "session/time_displays.h"

// The word and byte places the rescaling uses, checked against the records.
static_assert(sizeof(MtEntry) == kMtEntryWords * 4, "");
static_assert(offsetof(MtEntry, region) == kMtEntryRegion * 4, "");
static_assert(offsetof(MtEntry, start) == kMtEntryStartWord * 4, "");
static_assert(offsetof(MtEntry, end) == kMtEntryEnd * 4, "");
static_assert(offsetof(MtEntry, softEdgeIn) == kMtEntrySoftEdgeIn * 4, "");
static_assert(offsetof(MtEntry, softEdgeOut) == kMtEntrySoftEdgeOut * 4, "");
static_assert(offsetof(MtEntry, variSpeed) == kMtEntryVariSpeed * 4, "");
static_assert(offsetof(MtEntry, offset) == kMtEntryOffsetWord * 4, "");
static_assert(sizeof(AutomationEntry) == kAutomationEntryWords * 4, "");
static_assert(offsetof(AutomationEntry, position) == kAutomationEntryPosition * 4, "");
static_assert(sizeof(ControlTrackEntry) == kControlTrackEntryBytes, "");
static_assert(offsetof(ControlTrackEntry, position) == kControlTrackEntryPositionOffset, "");
static_assert(sizeof(RegionRecord) == kRegionRecordBytes, "");
static_assert(offsetof(RegionRecord, timelinePosition) == kRegionTimelineOffset, "");
static_assert(kInputTracks == kInputTracks && kMixerChannelCount == kMixerChannelCount, "");

// The Region's frames and its file's rate; 1 when it has no (valid) file.
static int SessionRegionSource(int32_t r, uint32_t* frames, uint32_t* fileRate) {
  const EdlTableSet& t = EdlTables;
  if (!t.regions || r < 0 || r >= t.regionCapacity || t.regions[r].state != 2) return 1;
  const RegionRecord& region = t.regions[r];
  int32_t f = region.soundFile;
  if (!t.soundFiles || f < 0 || f >= t.soundFileCapacity || t.soundFiles[f].state != 1) return 1;
  if (t.soundFiles[f].sampleRate == 0) return 1;
  *frames = region.end > region.start ? region.end - region.start : 0;
  *fileRate = t.soundFiles[f].sampleRate;
  return 0;
}

static void ReleaseRegionRam(int32_t region) { FreeRegionRam(region); }

void GetSessionPositionLists(SessionPositionLists* lists) {
  memset(lists, 0, sizeof *lists);
  EdlTableSet& t = EdlTables;
  for (int i = 0; i < kInputTracks; i++) {
    lists->mtEntries[i] = reinterpret_cast<int32_t*>(t.mt[i]);
    lists->mtEntryCounts[i] = t.mt[i] ? (t.mtCount[i] < t.mtCapacity[i] ? t.mtCount[i] : t.mtCapacity[i]) : 0;
  }
  for (int c = 0; c < kMixerChannelCount; c++) {
    lists->automation[c] = reinterpret_cast<int32_t*>(t.automation[c]);
    lists->automationCounts[c] =
        t.automation[c] ? (t.automationCount[c] < t.automationCapacity[c] ? t.automationCount[c] : t.automationCapacity[c]) : 0;
  }
  lists->locatePoints = LocatePointTable.position;
  lists->cues = reinterpret_cast<uint8_t*>(t.cues);
  lists->cueCount = t.cues ? (t.cueCount < t.cueCapacity ? t.cueCount : t.cueCapacity) : 0;
  lists->regions = reinterpret_cast<uint8_t*>(t.regions);
  lists->regionSlots = t.regions ? t.regionCapacity : 0;
  uint32_t* loose[] = {&ZeroLocatePoint, &MtMarkedArea.markIn, &MtMarkedArea.markOut, &MtCursor, &MtPendingCursor};
  static_assert(sizeof loose / sizeof loose[0] <= kLoosePositionSlots, "");
  for (size_t i = 0; i < sizeof loose / sizeof loose[0]; i++) lists->loosePositions[i] = loose[i];
  lists->regionSource = SessionRegionSource;
  lists->releaseRegionRam = ReleaseRegionRam;
}

int TrackOfMtRow(int row) { return row >= 0 && row < kMtRowCount ? MtTrackOrder[row] : -1; }
