// The Full mixer's tables, the table lookups by view and type, and the hit
// test (see strip_zone_tables.h). The Zoom and Wide tables are built from
// their row lists in strip_zone_layout.cpp.
#include "mixer/strip_zone_tables.h"
#include "engine/engine_services.h"
#include "mixer/fader_taper.h"
#include "mixer/mixer_setter.h"
#include "mixer/strip_order_and_solo.h"
#include "shell/shell_state.h"

namespace {

// Means "none" in a record's optional fields; as a record's type it marks the end of the table.
constexpr int32_t N = -1;

// Fills the fields the Full mixer does not use with none: no parameter or global condition, no
// linked controls, no name table, and a reset that applies at any distance. A hit on these records
// therefore depends on the channel type and the rectangle alone.
constexpr MixerZoneRecord Zone(int type, int l, int t, int r, int b, int dl, int dt, int dr, int db, int parameter,
                               int minimum, int maximum, int reset, int handler) {
  return MixerZoneRecord{type, l, t, r, b, dl, dt, dr, db, parameter, minimum, maximum, reset, N,
                         N, N, N, N, N, N, {N, N}, N, handler};
}
// A zone whose draw rectangle is its hit rectangle.
constexpr MixerZoneRecord Same(int type, int l, int t, int r, int b, int parameter, int minimum, int maximum,
                               int reset, int handler) {
  return Zone(type, l, t, r, b, l, t, r, b, parameter, minimum, maximum, reset, handler);
}
// A section has no value range, so the maximum field carries the y in the Zoom strip instead; code
// that treats maximum as a limit must not be given these records.
constexpr MixerZoneRecord Section(int type, int l, int t, int r, int b, int zoomY, int handler) {
  return Same(type, l, t, r, b, N, 0, zoomY, N, handler);
}
constexpr MixerZoneRecord kZoneEnd = {N, 0, 0, 0, 0, 0, 0, 0, 0, N, 0, 0, N, N, N, N, N, N, N, N, {N, N}, N, 0};

constexpr int kIn = kMixerInput, kRtn = kMixerRtn, kOut = kMixerOutput;
constexpr int kSec = kZoneZoomToFullMixerSection;

// The first matching record wins, so order matters where rectangles touch: the two meter columns
// of an input share x 30, and a click there goes to the left one. The 34 records and the end
// record leave 15 zeroed elements, which would read as input records if the end record were
// missing.
const MixerZoneRecord kFullZones[kFullZoneCapacity] = {
    Section(kIn, 1, 2, 36, 23, 240, kSec),
    Section(kIn, 1, 31, 36, 52, 1168, kSec),
    Section(kIn, 1, 60, 36, 81, 1898, kSec),
    Section(kIn, 1, 89, 36, 110, 2026, kSec),
    Section(kIn, 1, 118, 36, 139, 3090, kSec),
    Section(kIn, 1, 147, 36, 168, 3433, kSec),
    Same(kIn, 5, 410, 33, 426, kInSolo, 0, 1, N, kZoneToggleSoloLikeSwitch),
    Same(kIn, 5, 434, 33, 450, kInMute, 0, 1, N, kZoneToggleSwitchZone),
    Same(kIn, 1, 180, 36, 397, kInLabel, 0, 0, N, kZoneEnterChannelLabel),
    Section(kIn, 1, 452, 36, 462, 4293, kSec),
    Zone(kIn, 3, 464, 23, 593, 12, 478, 14, 578, kInFader, 0, 400, 320, kZoneBeginFaderDrag),
    Same(kIn, 28, 475, 30, 592, kInMeterL, 0, 0, 0, kZoneShowMeterPeakMenu),
    Same(kIn, 30, 475, 32, 592, kInMeterR, 0, 0, 0, kZoneShowMeterPeakMenu),
    Same(kRtn, 1, 12, 36, 122, kRtnAuxMasterLabel, 0, 14, N, kZoneEnterChannelLabel),
    Section(kRtn, 1, 123, 36, 129, 2700, kSec),
    Zone(kRtn, 3, 130, 23, 259, 12, 144, 14, 244, kRtnAuxMasterFader, 0, 400, 320, kZoneBeginFaderDrag),
    Same(kRtn, 28, 141, 30, 258, 6, 0, 0, 0, kZoneShowMeterPeakMenu),
    Same(kRtn, 30, 141, 32, 258, 7, 0, 0, 0, kZoneShowMeterPeakMenu),
    Same(kRtn, 1, 286, 36, 397, kRtnLabel, 0, 0, N, kZoneEnterChannelLabel),
    Same(kRtn, 5, 410, 33, 426, kRtnSolo, 0, 1, N, kZoneToggleSoloLikeSwitch),
    Same(kRtn, 5, 434, 33, 450, kRtnMute, 0, 1, N, kZoneToggleSwitchZone),
    Section(kRtn, 1, 452, 36, 462, 4293, kSec),
    Zone(kRtn, 3, 464, 23, 593, 12, 478, 14, 578, kRtnFader, 0, 400, 320, kZoneBeginFaderDrag),
    Same(kRtn, 28, 475, 30, 592, 48, 0, 0, 0, kZoneShowMeterPeakMenu),
    Same(kRtn, 30, 475, 32, 592, 49, 0, 0, 0, kZoneShowMeterPeakMenu),
    Section(kOut, 1, 118, 36, 139, 3090, kSec),
    Section(kOut, 1, 147, 36, 168, 3433, kSec),
    Same(kOut, 1, 182, 36, 394, kOutLabel, 0, 0, N, kZoneEnterChannelLabel),
    Same(kOut, 5, 410, 33, 426, kOutSolo, 0, 1, N, kZoneToggleSoloLikeSwitch),
    Same(kOut, 5, 434, 33, 450, kOutMute, 0, 1, N, kZoneToggleSwitchZone),
    Section(kOut, 1, 452, 36, 462, 4293, kSec),
    Zone(kOut, 3, 464, 23, 593, 12, 478, 14, 578, kOutFader, 0, 400, 320, kZoneBeginFaderDrag),
    Same(kOut, 28, 475, 30, 592, 37, 0, 0, 0, kZoneShowMeterPeakMenu),
    Same(kOut, 30, 475, 32, 592, 38, 0, 0, 0, kZoneShowMeterPeakMenu),
    kZoneEnd,
};

constexpr int kExp = kZoneExplodeFullMixerSection;
// The sections lead to the same y values as in the single-click table, and the label and meter
// areas lead to sections as well. The fader columns (x 3 to 23) and the solo and mute switches
// have no record here, so a double click on them returns 0 from HitMixerZone.
const MixerZoneRecord kFullSectionZones[kFullZoneCapacity] = {
    Section(kIn, 1, 2, 36, 23, 240, kExp),      Section(kIn, 1, 31, 36, 52, 1168, kExp),
    Section(kIn, 1, 60, 36, 81, 1898, kExp),    Section(kIn, 1, 89, 36, 110, 2026, kExp),
    Section(kIn, 1, 118, 36, 139, 3090, kExp),  Section(kIn, 1, 147, 36, 168, 3433, kExp),
    Section(kIn, 1, 180, 36, 397, 4293, kExp),  Section(kIn, 1, 452, 36, 462, 4293, kExp),
    Section(kIn, 26, 459, 36, 599, 4293, kExp),
    Section(kRtn, 1, 12, 36, 122, 2700, kExp),  Section(kRtn, 26, 128, 36, 262, 2700, kExp),
    Section(kRtn, 1, 286, 36, 397, 4293, kExp), Section(kRtn, 1, 452, 36, 462, 4293, kExp),
    Section(kRtn, 26, 459, 36, 599, 4293, kExp),
    Section(kOut, 1, 118, 36, 139, 3090, kExp), Section(kOut, 1, 147, 36, 168, 3433, kExp),
    Section(kOut, 1, 182, 36, 394, 4293, kExp), Section(kOut, 1, 452, 36, 462, 4293, kExp),
    Section(kOut, 26, 459, 36, 599, 4293, kExp),
    kZoneEnd,
};

constexpr int kNone = kZoneNoHandler;
// With no handler to run, a hit leaves its record in CurrentZone and returns 1. Unlike the
// double-click table, one zone covers the whole fader and meter area, and some targets differ: an
// input's label area gives 3945 here, not 4293.
const MixerZoneRecord kFullCtrlZones[kFullZoneCapacity] = {
    Section(kIn, 1, 2, 36, 23, 240, kNone),      Section(kIn, 1, 31, 36, 52, 1168, kNone),
    Section(kIn, 1, 60, 36, 81, 1898, kNone),    Section(kIn, 1, 89, 36, 110, 2026, kNone),
    Section(kIn, 1, 118, 36, 139, 3090, kNone),  Section(kIn, 1, 147, 36, 168, 3433, kNone),
    Section(kIn, 1, 180, 36, 456, 3945, kNone),  Section(kIn, 1, 459, 36, 599, 4293, kNone),
    Section(kRtn, 1, 12, 36, 122, 2356, kNone),  Section(kRtn, 1, 128, 36, 262, 2700, kNone),
    Section(kRtn, 1, 288, 36, 396, 3945, kNone), Section(kRtn, 1, 407, 36, 456, 3793, kNone),
    Section(kRtn, 1, 459, 36, 599, 4293, kNone),
    Section(kOut, 1, 118, 36, 139, 3090, kNone), Section(kOut, 1, 147, 36, 168, 3433, kNone),
    Section(kOut, 1, 182, 36, 394, 3945, kNone), Section(kOut, 1, 459, 36, 599, 4293, kNone),
    kZoneEnd,
};

constexpr MixerPaintRecord Paint(int type, int l, int t, int r, int b, int pl, int pt, int pr, int pb, int parameter,
                                 int minimum, int maximum, int sprite, int condParameter, int condMin, int condMax,
                                 int global, int globalMin, int globalMax, int painter) {
  return MixerPaintRecord{type, l, t, r, b, pl, pt, pr, pb, parameter, minimum, maximum, sprite,
                          condParameter, condMin, condMax, global, globalMin, globalMax, N, painter};
}
constexpr int kLamp = kPaintSwitchSpriteControl, kName = kPaintChannelNameAreaControl, kFdr = kPaintFaderControl;
// A lamp whose placement is its area.
constexpr MixerPaintRecord Lamp(int type, int l, int t, int r, int b, int parameter, int minimum, int maximum,
                                int sprite, int condParameter = N, int condMin = N, int condMax = N) {
  return Paint(type, l, t, r, b, l, t, r, b, parameter, minimum, maximum, sprite, condParameter, condMin, condMax,
               N, N, N, kLamp);
}
// The label offset travels in the maximum field: 14 selects the Rtn strip's aux-master label, 0
// the strip's own label.
constexpr MixerPaintRecord NameArea(int type, int l, int t, int r, int b, int parameter, int offset) {
  return Paint(type, l, t, r, b, l, t, r, b, parameter, 0, offset, N, N, N, N, N, N, N, kName);
}
constexpr MixerPaintRecord kPaintEnd = {N, 0, 0, 0, 0, 0, 0, 0, 0, N, 0, 0, N, N, N, N, N, N, N, N, 0};

// Keep the records of one parameter next to each other: PaintMixerControl stops at the first other
// parameter after the run. Records sharing a place are split by condition so that one draws: an
// effect switch at 1 takes sprite 8 and at 2 sprite 9, and the output fader takes sprite 3 or 4 by
// the own-pair flag.
const MixerPaintRecord kFullPaints[kFullPaintCapacity] = {
    // The three live-input lamp positions are cleared, then the lamp of the
    // input's mono mode is drawn while its source is a device pair.
    Lamp(kIn, 17, 3, 20, 22, kInSource, -1, 1, 14),
    Lamp(kIn, 4, 3, 7, 22, kInSource, -1, 1, 14),
    Lamp(kIn, 30, 3, 33, 22, kInSource, -1, 1, 14),
    Lamp(kIn, 17, 3, 20, 22, kInSource, 0, 1, 14, kInMonoMode, 0, 2),
    Lamp(kIn, 17, 3, 20, 22, kInSource, 0, 1, 14, kInMonoMode, 5, 6),
    Lamp(kIn, 4, 3, 7, 22, kInSource, 0, 1, 14, kInMonoMode, 3, 3),
    Lamp(kIn, 30, 3, 33, 22, kInSource, 0, 1, 14, kInMonoMode, 4, 4),
    Lamp(kIn, 16, 31, 22, 52, kInEqInSw, 0, 1, 5),
    Lamp(kIn, 3, 60, 9, 81, kInGateOn, 0, 1, 6),
    Lamp(kIn, 28, 60, 34, 81, kInCompOn, 0, 1, 7),
    Lamp(kIn, 3, 89, 9, 110, kInFxPreSw, 0, 1, 8, kInFxPreSw, 0, 1),
    Lamp(kIn, 3, 89, 9, 110, kInFxPreSw, 0, 2, 9, kInFxPreSw, 2, 2),
    Lamp(kIn, 28, 89, 34, 110, kInFxPostSw, 0, 1, 10, kInFxPostSw, 0, 1),
    Lamp(kIn, 28, 89, 34, 110, kInFxPostSw, 0, 2, 11, kInFxPostSw, 2, 2),
    Lamp(kIn, 4, 119, 7, 138, 46, 0, 1, 14),
    Lamp(kIn, 9, 119, 12, 138, 51, 0, 1, 14),
    Lamp(kIn, 14, 119, 17, 138, 56, 0, 1, 14),
    Lamp(kIn, 20, 119, 23, 138, 61, 0, 1, 14),
    Lamp(kIn, 25, 119, 28, 138, 66, 0, 1, 14),
    Lamp(kIn, 30, 119, 33, 138, 71, 0, 1, 14),
    NameArea(kIn, 7, 192, 30, 390, kInLabel, 0),
    Lamp(kIn, 5, 410, 36, 433, kInSolo, 0, 1, 15),
    Lamp(kIn, 5, 434, 36, 456, kInMute, 0, 1, 16),
    Paint(kIn, 6, 470, 24, 591, 6, 470, 24, 569, kInFader, 0, 400, 0, N, N, N, N, N, N, kFdr),
    NameArea(kRtn, 7, 20, 30, 116, kRtnAuxMasterLabel, 14),
    Paint(kRtn, 6, 136, 24, 257, 6, 136, 24, 235, kRtnAuxMasterFader, 0, 400, 2, N, N, N, N, N, N, kFdr),
    NameArea(kRtn, 7, 294, 30, 390, kRtnLabel, 0),
    Lamp(kRtn, 5, 410, 36, 433, kRtnSolo, 0, 1, 15),
    Lamp(kRtn, 5, 434, 36, 456, kRtnMute, 0, 1, 16),
    Paint(kRtn, 6, 470, 24, 591, 6, 470, 24, 569, kRtnFader, 0, 400, 1, N, N, N, N, N, N, kFdr),
    Lamp(kOut, 3, 118, 9, 139, kOutFxPreSw, 0, 1, 8, kOutFxPreSw, 0, 1),
    Lamp(kOut, 3, 118, 9, 139, kOutFxPreSw, 0, 2, 9, kOutFxPreSw, 2, 2),
    Lamp(kOut, 28, 118, 34, 139, kOutFxPostSw, 0, 1, 10, kOutFxPostSw, 0, 1),
    Lamp(kOut, 28, 118, 34, 139, kOutFxPostSw, 0, 2, 11, kOutFxPostSw, 2, 2),
    Lamp(kOut, 16, 118, 22, 139, kOutFxFResSw, 0, 1, 12, kOutFxFResSw, 0, 1),
    Lamp(kOut, 16, 118, 22, 139, kOutFxFResSw, 0, 2, 13, kOutFxFResSw, 2, 2),
    NameArea(kOut, 7, 192, 30, 387, kOutLabel, 0),
    Lamp(kOut, 5, 410, 36, 433, kOutSolo, 0, 1, 15),
    Lamp(kOut, 5, 434, 36, 456, kOutMute, 0, 1, 16),
    Paint(kOut, 6, 470, 24, 591, 6, 470, 24, 569, kOutFader, 0, 400, 3, N, N, N, kGlobalOwnPairFlag, 1, 1, kFdr),
    Paint(kOut, 6, 470, 24, 591, 6, 470, 24, 569, kOutFader, 0, 400, 4, N, N, N, kGlobalOwnPairFlag, 0, 0, kFdr),
    kPaintEnd,
};

}  // namespace

const MixerZoneRecord (&FullZoneTable)[kFullZoneCapacity] = kFullZones;
const MixerZoneRecord (&FullSectionZoneTable)[kFullZoneCapacity] = kFullSectionZones;
const MixerZoneRecord (&FullCtrlZoneTable)[kFullZoneCapacity] = kFullCtrlZones;
const MixerPaintRecord (&FullPaintTable)[kFullPaintCapacity] = kFullPaints;

MixerZoneContext CurrentZone;
// Only a left click clears this, so after a double or right click it may still hold an earlier
// answer.
int32_t ZoneNotHandled = 0;
POINT MixerDoubleClickPoint[kMixerViewCount];

// An unknown number, including the -1 of MixerLeftZoneTableOfView, gives a null table of capacity
// 0. The scans in this file test the pointer first and treat it as an empty table.
MixerZoneTableRef MixerZoneTable(int table) {
  switch (table) {
    case kFullZoneTable: return {FullZoneTable, kFullZoneCapacity};
    case kFullSectionZoneTable: return {FullSectionZoneTable, kFullZoneCapacity};
    case kFullCtrlZoneTable: return {FullCtrlZoneTable, kFullZoneCapacity};
    case kZoomZoneTable: return {ZoomZoneTable, kZoomZoneCapacity};
    case kZoomRightZoneTable: return {ZoomRightZoneTable, kZoomZoneCapacity};
    case kWideZoneTable: return {WideZoneTable, kZoomZoneCapacity};
    default: return {nullptr, 0};
  }
}

MixerPaintTableRef MixerPaintTable(int table) {
  switch (table) {
    case kFullPaintTable: return {FullPaintTable, kFullPaintCapacity};
    case kZoomPaintTable: return {ZoomPaintTable, kZoomPaintCapacity};
    case kWidePaintTable: return {WidePaintTable, kZoomPaintCapacity};
    default: return {nullptr, 0};
  }
}

int MixerLeftZoneTableOfView(int view) {
  switch (view) {
    case kMixerViewFull: return kFullZoneTable;
    case kMixerViewZoom:
    case kMixerViewExploded: return kZoomZoneTable;
    case kMixerViewWide: return kWideZoneTable;
    default: return -1;
  }
}

int MixerPaintTableOfView(int view) {
  switch (view) {
    case kMixerViewFull: return kFullPaintTable;
    case kMixerViewZoom:
    case kMixerViewExploded: return kZoomPaintTable;
    case kMixerViewWide: return kWidePaintTable;
    default: return -1;
  }
}

namespace {
// A template because the two record types share only the type field that the scan reads. In the
// Full zone table, type 1 (Rtn) gives a count of 12 and a first index of 13, after the 13 input
// records. First and count describe a whole run only while a table keeps each type's records
// together, as the Full tables do.
template <typename Record>
int CountRecords(const Record* records, int capacity, int type, int* first) {
  int count = 0;
  // Set before the scan, so the caller gets -1 for an unknown table as well as for a type without
  // records.
  if (first) *first = -1;
  for (int i = 0; records && i < capacity && records[i].type != -1; i++) {
    if (records[i].type != type) continue;
    if (first && *first < 0) *first = i;
    count++;
  }
  return count;
}
// Both ends count, so a range such as 3..3 tests for a single value.
bool InRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }
// The channel and parameter are checked before they index the live values; a bad index makes the
// condition fail instead of reading outside the array.
bool ParameterInRange(int channel, int parameter, int32_t lo, int32_t hi) {
  if (channel < 0 || channel >= kMixerChannelCount || parameter < 0 || parameter >= kMixerParamCount) return false;
  return InRange(MixerParams.live[channel][parameter], lo, hi);
}
}  // namespace

int CountMixerZoneRecords(int table, int type, int* first) {
  const MixerZoneTableRef t = MixerZoneTable(table);
  return CountRecords(t.records, t.capacity, type, first);
}
int CountMixerPaintRecords(int table, int type, int* first) {
  const MixerPaintTableRef t = MixerPaintTable(table);
  return CountRecords(t.records, t.capacity, type, first);
}

// An unknown word, or the own-pair flag asked for a channel that is not an output, gives -1. That
// lies outside the 0..0 and 1..1 ranges the tables test, so such a record does not hold.
int32_t MixerGlobalConditionValue(int word, int channel) {
  switch (word) {
    // Reduced to 0 or 1 because the records compare it with exact ranges.
    case kGlobalTransportRunning: return MixerTransportRunning() ? 1 : 0;
    case kGlobalTaperEditMode: return CustomTaperEditing;
    case kGlobalOwnPairFlag:
      if (channel >= kFirstOutputTrack && channel < kMixerChannelCount)
        return ReservedOutputFlags[channel - kFirstOutputTrack];
      return -1;
    default: return -1;
  }
}

// A parameter condition decides alone: when a zone record has one, its global condition is not
// looked at. Paint records differ, as MixerPaintConditionsHold wants both to hold.
bool MixerZoneConditionHolds(const MixerZoneRecord& r, int channel) {
  if (r.conditionParameter != -1) return ParameterInRange(channel, r.conditionParameter, r.conditionMinimum, r.conditionMaximum);
  if (r.globalCondition != -1) return InRange(MixerGlobalConditionValue(r.globalCondition, channel), r.globalMinimum, r.globalMaximum);
  return true;
}

bool MixerPaintConditionsHold(const MixerPaintRecord& r, int channel, int ownPair) {
  if (r.conditionParameter != -1 && !ParameterInRange(channel, r.conditionParameter, r.conditionMinimum, r.conditionMaximum))
    return false;
  if (r.globalCondition != -1) {
    // The own-pair flag comes from the caller, not from ReservedOutputFlags, so the caller decides
    // which state is painted; the other words are read at the time of the call.
    const int32_t v = r.globalCondition == kGlobalOwnPairFlag ? ownPair : MixerGlobalConditionValue(r.globalCondition, channel);
    if (!InRange(v, r.globalMinimum, r.globalMaximum)) return false;
  }
  return true;
}

// Scans in table order and returns a pointer into the constant table, so the caller must copy the
// record before changing anything in it. A bad channel is refused before its type is looked up.
const MixerZoneRecord* FindMixerZoneRecord(int table, int channel, int x, int y) {
  if (channel < 0 || channel >= kMixerChannelCount) return nullptr;
  const int type = MixerChannelTypeOfChannel(channel);
  const MixerZoneTableRef t = MixerZoneTable(table);
  for (int i = 0; t.records && i < t.capacity && t.records[i].type != -1; i++) {
    const MixerZoneRecord& r = t.records[i];
    if (r.type != type) continue;
    // One unsigned comparison tests both edges. With hitLeft 5 and hitRight 33, x 33 gives 28,
    // which is not above 28, and hits; x 2 gives -3, which becomes a huge unsigned number and
    // misses.
    if ((uint32_t)(x - r.hitLeft) > (uint32_t)(r.hitRight - r.hitLeft)) continue;
    if ((uint32_t)(y - r.hitTop) > (uint32_t)(r.hitBottom - r.hitTop)) continue;
    // A failed condition moves on to the next record, so several records can share a rectangle and
    // take turns by the channel's state.
    if (!MixerZoneConditionHolds(r, channel)) continue;
    return &r;
  }
  return nullptr;
}

// Until a view fills its record, state is null and stripWidth is 0, and MixerPointToStrip rejects
// every point for it.
MixerStripView FullStripView;
MixerStripView ZoomStripView;
MixerStripView ExplodedStripView;
MixerStripView WideStripView;

MixerStripView* MixerStripViewOf(int view) {
  switch (view) {
    case kMixerViewFull: return &FullStripView;
    case kMixerViewZoom: return &ZoomStripView;
    case kMixerViewExploded: return &ExplodedStripView;
    case kMixerViewWide: return &WideStripView;
    default: return nullptr;
  }
}

// Slots left of the first visible one give a negative x. With first visible strip 4 and a width of
// 40, slot 6 lies at 80 and slot 3 at -40.
int MixerStripOffset(const MixerStripView& v, int slot) {
  if (v.oneChannel || !v.state) return 0;
  return (slot - v.state->firstVisibleStrip) * v.stripWidth;
}

bool MixerPointToStrip(int view, POINT client, MixerStripPoint* out) {
  const MixerStripView* v = MixerStripViewOf(view);
  // The width test also protects the division below.
  if (!v || !v->state || v->stripWidth <= 0) return false;
  // A negative x must be refused here: integer division rounds toward zero, so -5 / 40 would be 0
  // and land on the first visible strip.
  if (client.x < 0 || client.y < v->headerHeight) return false;
  // Filled locally and copied out at the end, so *out stays untouched whenever the result is
  // false.
  MixerStripPoint p = {};
  if (v->oneChannel) {
    p.slot = v->state->shownSlot;
    p.x = client.x;
    p.stripOffset = 0;
  } else {
    // With a width of 40 and first visible strip 4, client x 95 gives index 2: slot 6, x 15 inside
    // the strip, strip offset 80.
    const int index = client.x / v->stripWidth;
    // A visibleStrips of 0 sets no limit here; the slot check below still applies.
    if (v->state->visibleStrips > 0 && index >= v->state->visibleStrips) return false;
    p.slot = v->state->firstVisibleStrip + index;
    p.x = client.x % v->stripWidth;
    p.stripOffset = index * v->stripWidth;
  }
  if (p.slot < 0 || p.slot >= kMixerChannelCount) return false;
  // Scrolling moves the strip image up under the header, so the offset is added: client y 50 with
  // a header of 30 and an offset of 200 is strip y 220.
  p.y = client.y - v->headerHeight + v->state->verticalOffset;
  p.channel = MixerStripOrder[p.slot];
  if (p.channel < 0 || p.channel >= kMixerChannelCount) return false;
  p.type = MixerChannelTypeOfChannel(p.channel);
  *out = p;
  return true;
}

// Converts the point, finds the record, fills CurrentZone and runs the handler, in that order,
// since handlers take their arguments from CurrentZone.
int HitMixerZone(int view, int table, int gesture, POINT client) {
  MixerStripPoint p;
  if (!MixerPointToStrip(view, client, &p)) return 0;
  const MixerStripView* v = MixerStripViewOf(view);
  // Done before the record lookup, so a click on a part of the strip without a zone still makes
  // the strip current, even though the result is then 0.
  if (!v->oneChannel && (view == kMixerViewFull || view == kMixerViewZoom)) SetCurrentMixerStrip(p.slot);
  const MixerZoneRecord* r = FindMixerZoneRecord(table, p.channel, p.x, p.y);
  if (!r) return 0;
  // A running drag owns CurrentZone: a second gesture does not replace it.
  if (MixerZoneDragBusy()) return 1;
  // Collected before the handler runs, because handlers such as the XY drag move the other
  // selected strips too. A right click leaves the collected selection as it was.
  if (gesture != kGestureRightClick) CollectSelectedStripsOfSameType(p.channel);
  MixerZoneContext& z = CurrentZone;
  // A copy, so that a drag can keep using the record while the table stays constant.
  z.record = *r;
  z.view = view;
  z.gesture = gesture;
  z.slot = p.slot;
  z.channel = p.channel;
  z.type = p.type;
  z.client = client;
  z.stripX = p.x;
  z.stripY = p.y;
  z.stripOffset = p.stripOffset;
  // Drops the callback of an earlier drag; a handler that starts a drag sets its own.
  z.move = nullptr;
  // Must come right before the handler, so that the result below reflects this click alone.
  if (gesture == kGestureLeftClick) ZoneNotHandled = 0;
  RunMixerZoneHandler(z);
  if (gesture == kGestureLeftClick) return ZoneNotHandled ? 0 : 1;
  return 1;
}

// The point is stored before the hit test, so it is kept for a following double click whether or
// not this click hits a zone.
int ClickFullMixerZone() {
  MixerDoubleClickPoint[kMixerViewFull] = LastClickPoint;
  return HitMixerZone(kMixerViewFull, kFullZoneTable, kGestureLeftClick, LastClickPoint);
}
// Uses the point of the first click, so a pointer that moved slightly between the clicks still
// selects the zone where the gesture began.
int DoubleClickFullMixerZone() {
  return HitMixerZone(kMixerViewFull, kFullSectionZoneTable, kGestureDoubleClick, MixerDoubleClickPoint[kMixerViewFull]);
}
int CtrlRightClickFullMixerZone() {
  return HitMixerZone(kMixerViewFull, kFullCtrlZoneTable, kGestureRightClick, LastClickPoint);
}
int ClickZoomMixerZone() {
  MixerDoubleClickPoint[kMixerViewZoom] = LastClickPoint;
  return HitMixerZone(kMixerViewZoom, kZoomZoneTable, kGestureLeftClick, LastClickPoint);
}
// This table starts with its end record, so the result is 0; the call still matters because
// HitMixerZone makes the strip under the pointer current.
int RightClickZoomMixerZone() {
  return HitMixerZone(kMixerViewZoom, kZoomRightZoneTable, kGestureRightClick, LastClickPoint);
}
// Shares the Zoom table, since both views show the same strip, but HitMixerZone does not change
// the current strip for this view.
int ClickExplodedMixerZone() {
  MixerDoubleClickPoint[kMixerViewExploded] = LastClickPoint;
  return HitMixerZone(kMixerViewExploded, kZoomZoneTable, kGestureLeftClick, LastClickPoint);
}
int ClickWideMixerZone() {
  MixerDoubleClickPoint[kMixerViewWide] = LastClickPoint;
  return HitMixerZone(kMixerViewWide, kWideZoneTable, kGestureLeftClick, LastClickPoint);
}
