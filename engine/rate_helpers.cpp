// Integer rate scaling and the rescaling of a session to a new sample rate
// (see rate_helpers.h). The Scale* helpers are pure; the rescaling runs on the
// user-interface thread with the engine idle.
#include "engine/rate_helpers.h"
#include <windows.h>
#include <cassert>
#include <cstring>
#include "shell/critical_sections.h"
#include "shell/popups.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"

// Quotient of p / d rounded up when the remainder is at least d / 2. A
// remainder of 0 never rounds up (with d = 1 the integer half is 0).
static uint64_t DivideRounded(uint64_t p, uint32_t d) {
  // The integer half makes odd divisors round up a little early: 4 / 3 gives q = 1, r = 1, and
  // since 3 / 2 is 1 the result is 2. The caller must rule out d = 0.
  uint64_t q = p / d, r = p % d;
  if (r != 0 && r >= d / 2) q++;
  return q;
}

// A product of two 32-bit values always fits 64 bits, so only the quotient can outgrow 32. From
// 44100 to 48000, 5 frames give 240000 / 44100 = 5 remainder 19500, below 22050, so 5; 10 frames
// leave 39000 and become 11.
uint64_t ScaleRoundedWide(uint32_t a, uint32_t b, uint32_t c) {
  if (b == 0 || b == c) return a;
  return DivideRounded((uint64_t)a * c, b);
}

// Equals ScaleRoundedWide with b and c exchanged, so here c is the divisor that needs the zero
// test, and b = 0 gives 0.
uint64_t ScaleRoundedInverseWide(uint32_t a, uint32_t b, uint32_t c) {
  if (c == 0 || b == c) return a;
  return DivideRounded((uint64_t)a * b, c);
}

// Keeps the low 32 bits only: a quotient past 0xFFFFFFFF wraps silently. Where that can happen,
// take the Wide form and compare before storing.
uint32_t ScaleRounded(uint32_t a, uint32_t b, uint32_t c) { return (uint32_t)ScaleRoundedWide(a, b, c); }

uint32_t ScaleRoundedInverse(uint32_t a, uint32_t b, uint32_t c) { return (uint32_t)ScaleRoundedInverseWide(a, b, c); }

// Any remainder counts, not just half: 10 x 3 / 4 is 7 remainder 2, so 8. The cut to 32 bits
// applies here too.
uint32_t ScaleRoundedUp(uint32_t a, uint32_t b, uint32_t c) {
  if (c == 0 || b == c) return a;
  uint64_t p = (uint64_t)a * b;
  uint64_t q = p / c;
  if (p % c != 0) q++;
  return (uint32_t)q;
}

// ---- Rescaling ------------------------------------------------------------

static uint64_t Larger(uint64_t a, uint64_t b) { return a > b ? a : b; }

// The MT entries of one track: computes every new start, end and SoftEdge and,
// with apply, stores them. Returns the largest new value. An entry that
// started where the previous one ended still does so after the rescale.
static uint64_t RescaleMtEntryList(int32_t* list, int32_t count, uint32_t oldRate, uint32_t newRate,
                                   RegionSourceLookup lookup, RegionRamRelease release, bool apply) {
  uint64_t largest = 0;
  bool havePrevious = false;
  uint32_t previousOldEnd = 0;
  uint64_t previousNewEnd = 0;
  for (int32_t i = 0; list && i < count; i++) {
    int32_t* e = list + (size_t)i * kMtEntryWords;
    // A first word of -1 ends the list even when count is larger.
    if (e[0] == -1) break;
    // The old values are taken into locals before anything is stored, because the apply pass
    // overwrites the entry and the next entry is still compared with this one's old end.
    uint32_t oldStart = (uint32_t)e[kMtEntryStartWord], oldEnd = (uint32_t)e[kMtEntryEnd];
    int32_t region = e[kMtEntryRegion];
    uint64_t length = oldEnd >= oldStart ? oldEnd - oldStart : 0;
    // With a known source the length is worked out afresh from the Region's frames and file rate,
    // not from the old timeline length, so rounding does not build up over repeated rate changes.
    uint32_t frames = 0, fileRate = 0;
    if (lookup && lookup(region, &frames, &fileRate) == 0 && fileRate != 0) {
      uint64_t effectiveRate = fileRate;
      int32_t variSpeed = e[kMtEntryVariSpeed];
      // Vari-speed acts as a change of the file's rate. At twice kRatioUnity a 44100 file counts
      // as 88200, so 88200 frames take 48000 at a new rate of 48000 instead of 96000.
      if (variSpeed != -1 && variSpeed > 0) effectiveRate = ScaleRoundedInverseWide(fileRate, (uint32_t)variSpeed, kRatioUnity);
      // The scaling takes a 32-bit divisor; an effective rate of 0 or one too wide for it leaves
      // the length as it was.
      if (effectiveRate != 0 && effectiveRate <= 0xFFFFFFFFu) length = ScaleRoundedWide(frames, (uint32_t)effectiveRate, newRate);
    }
    // Start and length are rounded separately, so scaling an adjoining start by itself could open
    // a gap. From 44100 to 48000 an entry at 5 to 10 with 5 source frames becomes 5 to 10, while
    // the next start, 10, would scale to 11. Only the entry directly before is compared.
    uint64_t start = havePrevious && oldStart == previousOldEnd ? previousNewEnd : ScaleRoundedWide(oldStart, oldRate, newRate);
    uint64_t end = start + length;
    int32_t fadeIn = e[kMtEntrySoftEdgeIn], fadeOut = e[kMtEntrySoftEdgeOut];
    // Zero and negative fades are carried through the casts bit for bit, so they are stored back
    // unchanged.
    uint64_t newIn = fadeIn > 0 ? ScaleRoundedWide((uint32_t)fadeIn, oldRate, newRate) : (uint64_t)(uint32_t)fadeIn;
    uint64_t newOut = fadeOut > 0 ? ScaleRoundedWide((uint32_t)fadeOut, oldRate, newRate) : (uint64_t)(uint32_t)fadeOut;
    // The offset position lies inside the entry: it keeps its place in the audio.
    int32_t offset = e[kMtEntryOffsetWord];
    uint64_t newOffset = (uint64_t)(uint32_t)offset;
    if (offset >= 0) {
      newOffset = ScaleRoundedWide((uint32_t)offset, oldRate, newRate);
      // Rounding can push the offset past the new end. Held to the length it can never exceed the
      // entry's end, which is why it is not counted in the largest value.
      if (newOffset > length) newOffset = length;
    }
    largest = Larger(largest, end);
    // A negative fade reads as a huge unsigned number here; counting it would make the whole
    // rescale be refused.
    if (fadeIn > 0) largest = Larger(largest, newIn);
    if (fadeOut > 0) largest = Larger(largest, newOut);
    if (apply) {
      e[kMtEntryStartWord] = (int32_t)(uint32_t)start;
      e[kMtEntryEnd] = (int32_t)(uint32_t)end;
      e[kMtEntrySoftEdgeIn] = (int32_t)(uint32_t)newIn;
      e[kMtEntrySoftEdgeOut] = (int32_t)(uint32_t)newOut;
      e[kMtEntryOffsetWord] = (int32_t)(uint32_t)newOffset;
      // Called after the new fades are stored, and once per entry, so a Region used by several
      // entries can be released repeatedly. Under RescaleSessionToRate this callback runs with
      // EdlLock held.
      if ((fadeIn != 0 || fadeOut != 0) && release) release(region);
    }
    havePrevious = true;
    previousOldEnd = oldEnd;
    previousNewEnd = end;
  }
  return largest;
}

static uint64_t ScaleAutomationList(int32_t* list, int32_t count, uint32_t oldRate, uint32_t newRate, bool apply) {
  uint64_t largest = 0;
  for (int32_t i = 0; list && i < count; i++) {
    int32_t* e = list + (size_t)i * kAutomationEntryWords;
    if (e[0] == -1) break;
    uint64_t position = ScaleRoundedWide((uint32_t)e[kAutomationEntryPosition], oldRate, newRate);
    largest = Larger(largest, position);
    if (apply) e[kAutomationEntryPosition] = (int32_t)(uint32_t)position;
  }
  return largest;
}

static uint64_t ScaleLocatePointArray(uint32_t* points, uint32_t oldRate, uint32_t newRate, bool apply) {
  uint64_t largest = 0;
  for (int i = 0; points && i < kLocatePointCount; i++) {
    // Scaling the marker would turn an unset point into a position. The slots are fixed, so set
    // points may follow an unset one and the loop goes on.
    if (points[i] == kNoPosition) continue;
    uint64_t position = ScaleRoundedWide(points[i], oldRate, newRate);
    largest = Larger(largest, position);
    if (apply) points[i] = (uint32_t)position;
  }
  return largest;
}

static uint64_t ScaleCueList(uint8_t* cues, int32_t count, uint32_t oldRate, uint32_t newRate, bool apply) {
  uint64_t largest = 0;
  for (int32_t i = 0; cues && i < count; i++) {
    uint8_t* cue = cues + (size_t)i * kControlTrackEntryBytes;
    int32_t kind;
    uint32_t position;
    // The cue is a raw byte record, so its fields are copied out and back with memcpy instead of
    // being read through a cast pointer.
    memcpy(&kind, cue, 4);
    if (kind == -1) break;
    memcpy(&position, cue + kControlTrackEntryPositionOffset, 4);
    uint64_t scaled = ScaleRoundedWide(position, oldRate, newRate);
    largest = Larger(largest, scaled);
    if (apply) {
      uint32_t stored = (uint32_t)scaled;
      memcpy(cue + kControlTrackEntryPositionOffset, &stored, 4);
    }
  }
  return largest;
}

// The stored timeline positions of the Regions (-1 none).
static uint64_t ScaleRegionPositions(uint8_t* regions, int32_t slots, uint32_t oldRate, uint32_t newRate, bool apply) {
  uint64_t largest = 0;
  for (int32_t i = 0; regions && i < slots; i++) {
    uint8_t* r = regions + (size_t)i * kRegionRecordBytes;
    int32_t state, position;
    memcpy(&state, r, 4);
    if (state == -1) break;
    // Only state -1 ends the table; other slots that hold no Region are stepped over, since
    // Regions may follow them.
    if (state != 2) continue;
    memcpy(&position, r + kRegionTimelineOffset, 4);
    if (position == -1) continue;
    uint64_t scaled = ScaleRoundedWide((uint32_t)position, oldRate, newRate);
    largest = Larger(largest, scaled);
    if (apply) {
      uint32_t stored = (uint32_t)scaled;
      memcpy(r + kRegionTimelineOffset, &stored, 4);
    }
  }
  return largest;
}

static void ScaleLoosePositions(uint32_t* const* positions, uint32_t oldRate, uint32_t newRate) {
  for (int i = 0; i < kLoosePositionSlots; i++) {
    // Each slot must point to a different variable: one listed twice would be scaled twice.
    if (!positions[i]) continue;
    uint64_t scaled = ScaleRoundedWide(*positions[i], oldRate, newRate);
    *positions[i] = (uint32_t)(scaled > kTimelineEnd ? kTimelineEnd : scaled);
  }
}

// One pass over everything RescaleSessionLists touches; the largest new value.
static uint64_t RescalePass(SessionPositionLists* lists, int track, int channel, uint32_t oldRate, uint32_t newRate, bool apply) {
  uint64_t largest = 0;
  for (int t = 0; t < kInputTracks; t++) {
    if (track != -1 && track != t) continue;
    largest = Larger(largest, RescaleMtEntryList(lists->mtEntries[t], lists->mtEntryCounts[t], oldRate, newRate,
                                                 lists->regionSource, lists->releaseRegionRam, apply));
  }
  for (int c = 0; c < kMixerChannelCount; c++) {
    if (channel != -1 && channel != c) continue;
    largest = Larger(largest, ScaleAutomationList(lists->automation[c], lists->automationCounts[c], oldRate, newRate, apply));
  }
  // From here on track and channel play no part. A call for a single track still moves these
  // shared lists, so calling once per track would scale them again each time.
  largest = Larger(largest, ScaleLocatePointArray(lists->locatePoints, oldRate, newRate, apply));
  largest = Larger(largest, ScaleCueList(lists->cues, lists->cueCount, oldRate, newRate, apply));
  largest = Larger(largest, ScaleRegionPositions(lists->regions, lists->regionSlots, oldRate, newRate, apply));
  // The loose positions stay out of the largest value and are therefore touched only when storing.
  if (apply) ScaleLoosePositions(lists->loosePositions, oldRate, newRate);
  return largest;
}

int CheckSessionListsRescale(const SessionPositionLists* lists, int track, int channel, uint32_t oldRate, uint32_t newRate) {
  if (oldRate == newRate || oldRate == 0 || newRate == 0) return 0;
  // The pass without apply only reads.
  return RescalePass(const_cast<SessionPositionLists*>(lists), track, channel, oldRate, newRate, false) > kTimelineEnd ? 1 : 0;
}

int RescaleSessionLists(SessionPositionLists* lists, int track, int channel, uint32_t oldRate, uint32_t newRate) {
  // Equal rates are more than a shortcut: the pass recomputes entry lengths from their sources and
  // could move ends even then. A new rate of 0 would collapse positions to 0.
  if (oldRate == newRate || oldRate == 0 || newRate == 0) return 0;
  // The first pass only measures, the second stores the same results. This makes the change all or
  // nothing, and it guarantees that the stored values are within the timeline when they are cut to
  // 32 bits. The source lookup must answer alike in both passes.
  if (RescalePass(lists, track, channel, oldRate, newRate, false) > kTimelineEnd) return 1;
  RescalePass(lists, track, channel, oldRate, newRate, true);
  return 0;
}

// The MT track and the automation channel of a row (-1 for all rows); a
// number out of range names none.
static void RowTargets(int row, int* track, int* channel) {
  if (row == -1) {
    *track = -1;
    *channel = -1;
    return;
  }
  // The out-of-range values stand for no match, because -1 would select everything. Track 30, for
  // example, is past the input tracks but is a mixer channel, so only its automation is rescaled.
  int t = TrackOfMtRow(row);
  *track = t >= 0 && t < kInputTracks ? t : kInputTracks;
  *channel = t >= 0 && t < kMixerChannelCount ? t : kMixerChannelCount;
}

int CheckSessionRescaleToRate(int row, uint32_t oldRate, uint32_t newRate) {
  SessionPositionLists lists;
  GetSessionPositionLists(&lists);
  int track, channel;
  RowTargets(row, &track, &channel);
  return CheckSessionListsRescale(&lists, track, channel, oldRate, newRate);
}

int RescaleSessionToRate(int row, uint32_t oldRate, uint32_t newRate) {
  if (oldRate == newRate) return 0;
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  SessionPositionLists lists;
  GetSessionPositionLists(&lists);
  int track, channel;
  RowTargets(row, &track, &channel);
  // The preload and the engine walk the lists under EdlLock.
  EnterLock(EdlLock);
  // Measuring and storing happen under one hold of the lock, so a thread that takes it never meets
  // half-scaled lists.
  int result = RescaleSessionLists(&lists, track, channel, oldRate, newRate);
  // Lock and cursor are given back before the warning, so the message is never shown while EdlLock
  // is held.
  LeaveLock(EdlLock);
  SetCursor(previous);
  if (result != 0)
    ShowWarning("Sample Rate Change Not Allowed!\n"
                "Session Positions Would Pass The End Of The Timeline At The New Rate.");
  return result;
}

// ---- Automation helpers of the vari-speed commands ------------------------

int FindLastAutomationIndexInList(const int32_t* list, int32_t count, uint32_t start, uint32_t end) {
  int last = -1;
  for (int32_t i = 0; list && i < count; i++) {
    const int32_t* e = list + (size_t)i * kAutomationEntryWords;
    if (e[0] == -1) break;
    uint32_t position = (uint32_t)e[kAutomationEntryPosition];
    // Both ends are inclusive, and the scan runs on to the end of the list, so it does not rely on
    // sorted positions. With 100, 500 and 900, the range 200 to 900 gives index 2.
    if (position >= start && position <= end) last = i;
  }
  return last;
}

void ScaleAutomationListAfterPosition(int32_t* list, int32_t count, uint32_t start, int lastIndex, uint32_t b, uint32_t c) {
  // A lastIndex of -1, the search's answer for no match, changes nothing. The loop below does not
  // look for the -1 end mark, so lastIndex must lie before it.
  if (b == c || !list || count <= 0 || lastIndex < 0 || lastIndex >= count) return;
  for (int i = 0; i <= lastIndex; i++) {
    int32_t* e = list + (size_t)i * kAutomationEntryWords;
    uint32_t position = (uint32_t)e[kAutomationEntryPosition];
    if (position < start) continue;
    // Only the distance from start is scaled, by b / c, so an entry exactly at start stays put.
    // With start 1000, b = 2 and c = 1, position 1500 moves to 2000. Results past kTimelineEnd are
    // held there.
    uint64_t moved = start + ScaleRoundedInverseWide(position - start, b, c);
    e[kAutomationEntryPosition] = (int32_t)(uint32_t)(moved > kTimelineEnd ? kTimelineEnd : moved);
  }
}

static int ChannelOfRow(int row) {
  int t = TrackOfMtRow(row);
  // Here -1 means no channel and makes the callers give up, unlike in RowTargets, where it means
  // all.
  return t >= 0 && t < kMixerChannelCount ? t : -1;
}

int FindLastAutomationIndexInRange(int row, uint32_t start, uint32_t end) {
  int channel = ChannelOfRow(row);
  if (channel < 0) return -1;
  SessionPositionLists lists;
  GetSessionPositionLists(&lists);
  return FindLastAutomationIndexInList(lists.automation[channel], lists.automationCounts[channel], start, end);
}

// lastIndex is an index as FindLastAutomationIndexInRange returns it for the same row; the list
// must not be edited between the two calls, or the index may name another entry.
void ScaleAutomationAfterPosition(int row, uint32_t start, int lastIndex, uint32_t b, uint32_t c) {
  int channel = ChannelOfRow(row);
  if (channel < 0) return;
  SessionPositionLists lists;
  GetSessionPositionLists(&lists);
  ScaleAutomationListAfterPosition(lists.automation[channel], lists.automationCounts[channel], start, lastIndex, b, c);
}
