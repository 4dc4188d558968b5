// Integer rate scaling and the rescaling of a session to a new sample rate.
//
// The three Scale* helpers are pure and may be called from any thread. The
// rescaling functions change the session's position lists (MT entries,
// automation, locate points, Control Track cues) and run on the
// user-interface thread with the engine idle.
//
// The rescaling works on a SessionPositionLists view of the session tables,
// so that it can be run (and tested) over any set of lists; the entry points
// named after the session commands (RescaleSessionToRate and the automation
// helpers taking a row) fill that view from the session's own tables.
#pragma once
#include "editing/editing_services.h"   // kLocatePointCount
#include "mixer/mixer_services.h"       // kMixerChannelCount
#include <cstdint>
#include "engine/audio_block.h"
#include "session/track_layout.h"

// a x c / b with a 64-bit product, plus 1 when the remainder is at least b / 2
// (integer half); a when b is 0 or b equals c. A count at rate b to rate c.
uint32_t ScaleRounded(uint32_t a, uint32_t b, uint32_t c);
// a x b / c rounded the same way; a when c is 0 or b equals c.
uint32_t ScaleRoundedInverse(uint32_t a, uint32_t b, uint32_t c);
// a x b / c rounded up (the smallest q with q x c >= a x b); a when c is 0 or
// b equals c.
uint32_t ScaleRoundedUp(uint32_t a, uint32_t b, uint32_t c);
// The same as ScaleRounded and ScaleRoundedInverse without the cut to 32 bits,
// for callers that must refuse a result that does not fit.
uint64_t ScaleRoundedWide(uint32_t a, uint32_t b, uint32_t c);
uint64_t ScaleRoundedInverseWide(uint32_t a, uint32_t b, uint32_t c);

// Words of the session records the rescaling reads and writes (the records
// are arrays of int32; the Control Track cue is a 248-byte record).
constexpr int kMtEntryWords = 21;
constexpr int kMtEntryRegion = 1, kMtEntryStartWord = 2, kMtEntryEnd = 3;
constexpr int kMtEntrySoftEdgeIn = 9, kMtEntrySoftEdgeOut = 10, kMtEntryVariSpeed = 11;
constexpr int kMtEntryOffsetWord = 12;                  // offset position relative to the start; -1 none
constexpr int kRegionRecordBytes = 204;
constexpr int kRegionTimelineOffset = 156;              // the Region's stored timeline position; -1 none
constexpr int kLoosePositionSlots = 8;
constexpr int kAutomationEntryWords = 16;
constexpr int kAutomationEntryPosition = 1;
constexpr int kControlTrackEntryBytes = 248;
constexpr int kControlTrackEntryPositionOffset = 136;   // after kind, name[128], command

// What the rescaling needs of an entry's Region: 0 with the Region's length in
// frames of its sound file and that file's rate; 1 when the Region has no
// sound file (or is not a valid Region).
typedef int (*RegionSourceLookup)(int32_t region, uint32_t* frames, uint32_t* fileRate);
// Drops the Region's RAM copies (their window depends on the SoftEdges).
typedef void (*RegionRamRelease)(int32_t region);

// A view of the session's position-carrying lists; pointers may be null when
// a list is empty or absent.
struct SessionPositionLists {
  int32_t* mtEntries[kInputTracks];        // kMtEntryWords int32 per entry
  int32_t mtEntryCounts[kInputTracks];
  int32_t* automation[kMixerChannelCount];     // kAutomationEntryWords int32 per entry
  int32_t automationCounts[kMixerChannelCount];
  uint32_t* locatePoints;                      // kLocatePointCount, kNoPosition = not set
  uint8_t* cues;                               // kControlTrackEntryBytes per cue
  int32_t cueCount;
  uint8_t* regions;                            // kRegionRecordBytes per Region slot (state 2 = a Region, -1 ends)
  int32_t regionSlots;
  // Single positions of the session and its views (Zero Locate Point, marked
  // area, cursor); null = unused. They follow the rate but never refuse it:
  // one that would pass the end of the timeline stops there.
  uint32_t* loosePositions[kLoosePositionSlots];
  RegionSourceLookup regionSource;
  RegionRamRelease releaseRegionRam;           // may be null
};

// Rescales the lists from oldRate to newRate: the MT entries of one input
// track (0-23) or of all (-1) with their SoftEdges and offset positions, the
// automation of one channel (0-37) or of all (-1), then the locate points,
// the cues, the Regions' stored timeline positions and the loose positions
// (a track or channel number out of range rescales none of that kind). Every new position is computed
// first: when one would pass the end of the timeline nothing is changed and 1
// is returned; otherwise 0. Nothing happens (0) when the rates are equal or
// either is 0.
int RescaleSessionLists(SessionPositionLists* lists, int track, int channel, uint32_t oldRate, uint32_t newRate);
// 1 when RescaleSessionLists would refuse, else 0; changes nothing.
int CheckSessionListsRescale(const SessionPositionLists* lists, int track, int channel, uint32_t oldRate, uint32_t newRate);

// The same over the session tables: row -1 for all tracks, else the track
// shown in that MultiTrack row. Shows the wait cursor while it runs. A change
// that would carry positions past the end of the timeline is refused with a
// "WARNING!" message and leaves the session untouched; result 1 then, else 0.
int RescaleSessionToRate(int row, uint32_t oldRate, uint32_t newRate);
// 1 when RescaleSessionToRate (row, old, new) would be refused; shows nothing.
// SetSessionSampleRate asks this before it changes the session's rate.
int CheckSessionRescaleToRate(int row, uint32_t oldRate, uint32_t newRate);

int FindLastAutomationIndexInRange(int row, uint32_t start, uint32_t end);
void ScaleAutomationAfterPosition(int row, uint32_t start, int lastIndex, uint32_t b, uint32_t c);

// List forms of the automation helpers, over one channel's list.
int FindLastAutomationIndexInList(const int32_t* list, int32_t count, uint32_t start, uint32_t end);
void ScaleAutomationListAfterPosition(int32_t* list, int32_t count, uint32_t start, int lastIndex, uint32_t b, uint32_t c);

// Session access used above (the session tables, engine/session_positions.cpp).
void GetSessionPositionLists(SessionPositionLists* lists);   // fills every field
int TrackOfMtRow(int row);                                   // -1 for no such row
