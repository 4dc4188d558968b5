// Automation writers, chase, playback, refresh and the load clean-up (see
// mixer/automation_entries.h).
#include "mixer/automation_entries.h"
#include <cstring>
#include "editing/editing_services.h"
#include "editing/multitrack_view.h"
#include "engine/engine_state.h"
#include "engine/mixer_control_to_engine.h"
#include "engine/run_setup.h"
#include "mixer/mixer_setter.h"
#include "mixer/strip_order_and_solo.h"
#include "plugins/fx_dispatch.h"
#include "plugins/fx_patches.h"
#include "plugins/plugin_services.h"
#include "resources/resource_ids.h"
#include "session/edl_tables.h"
#include "session/session_format.h"
#include "session/time_displays.h"
#include "shell/critical_sections.h"
#include "shell/main_window.h"
#include "shell/popups.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/worker_threads.h"

// Keeps one list of automation entries per mixer channel, ordered by position, and turns it into
// mixer and plug-in values. The writers take both list locks, insert or overwrite entries at a
// position or over the marked area, then redraw the row. A chase applies what lies at or before a
// position and leaves cursors at the first later entry. The play functions and the display update
// then walk on from those cursors, so a channel plays nothing until a chase has set its cursor.
// RefreshMixerFromAutomation rebuilds the displayed mixer from the static mix plus the entries up
// to a position.
int32_t ActiveAutomationList[kMixerChannelCount];

// The user-interface thread waits for the engine's strip pass while still
// serving the host requests a plug-in in that pass sends it.
AutomationListLocks::AutomationListLocks() {
  // TrackProcessLock comes first and AutomationDisplayLock second, the same nesting
  // ChaseTrackAutomation uses. Taking them the other way round on one thread could deadlock
  // against a thread that follows this order.
  EnterLockServingSentMessages(&TrackProcessLock);
  EnterLock(AutomationDisplayLock);
}
AutomationListLocks::~AutomationListLocks() {
  LeaveLock(AutomationDisplayLock);
  LeaveLock(TrackProcessLock);
}
// In order: channel, data type, plug-in parameter, position and list index of the last write.
// Channel -1 means there is no write to resume from, so the next search starts at the head of the
// list.
LastAutomationWriteRecord LastAutomationWrite = {-1, -1, -1, 0, 0};
HotTrackAutomationInfoRecord HotTrackAutomationInfo = {-1, -1, -1, -1, -1, -1, -1};
AutomationTypeFilterRecord AutomationTypeFilter = {-1, -1, -1, -1, -1, -1, -1};

// The channel type of the filter is not tested here, so callers compare it first. For plug-in
// entries each -1 field is a wildcard: with plugIn 4 and both parameter and instance -1, every
// entry of plug-in 4 matches.
bool AutomationEntryMatchesFilter(const AutomationEntry& e) {
  if (AutomationTypeFilter.dataType == -1) return true;
  if (e.dataType != AutomationTypeFilter.dataType) return false;
  if (e.dataType != kAutomationPlugInType) return true;
  return (AutomationTypeFilter.plugInParameter == -1 || AutomationTypeFilter.plugInParameter == e.parameterIndex) &&
         (AutomationTypeFilter.plugIn == -1 || AutomationTypeFilter.plugIn == e.plugIn) &&
         (AutomationTypeFilter.instance == -1 || AutomationTypeFilter.instance == e.instance);
}

// Callers read EdlTables.automation after this call, not before, because growing a table may move
// it.
bool MakeAutomationListRoom(int channel, int extra) {
  AssertLockHeld(TrackProcessLock);
  AssertLockHeld(AutomationDisplayLock);
  int32_t count = EdlTables.automationCount[channel];
  return GrowEdlTable(kTableAutomation, count + extra, 0, channel) == 0 && EdlTables.automation[channel];
}

namespace {


// For walks that read a list without changing its entries. List changes in this code hold both
// locks, so a reader holding either one sees a steady list. RefreshMixerFromAutomation calls
// ChaseTrackAutomation while holding it, so the lock has to be enterable twice by the same thread.
struct WalkLock {
  WalkLock() { EnterLockServingSentMessages(&TrackProcessLock); }
  ~WalkLock() { LeaveLock(TrackProcessLock); }
};

void ResetLastWrite() { LastAutomationWrite = {-1, -1, -1, 0, 0}; }

void FillEntry(AutomationEntry* e, SamplePosition position, int live, int slope, int dataType, int value, int minimum,
               int maximum) {
  // Filling with 0xFF leaves -1 in each integer field not set below. An ordinary mixer entry
  // therefore carries -1 as parameter, plug-in and instance, and PlugInEntry overwrites those
  // three afterwards.
  std::memset(e, 0xFF, sizeof *e);
  e->kind = kAutomationEntryKind;
  e->position = position;
  e->live = live;
  e->slope = slope;
  e->reserved4 = 0;
  e->dataType = dataType;
  e->value = value;
  e->minimum = minimum;
  e->maximum = maximum;
}

// Room for `extra` more entries and the end record; false when the list
// cannot grow.

// Opens a gap of one record at index i (end record included) and counts it.
AutomationEntry* InsertAt(int channel, int i) {
  // The caller must have made room first. With 5 entries and i = 2, four records move up by one:
  // entries 2, 3 and 4 and the end record. The returned slot still holds the old record until the
  // caller assigns the new one.
  AutomationEntry* list = EdlTables.automation[channel];
  int32_t count = EdlTables.automationCount[channel];
  std::memmove(&list[i + 1], &list[i], (size_t)(count + 1 - i) * sizeof *list);
  EdlTables.automationCount[channel] = count + 1;
  return &list[i];
}

// While the transport runs: the engine and display cursors of the channel
// after an insert at index i.
void AdjustCursorsAfterInsert(int channel, int i) {
  // The count read here already includes the new entry. An insert before the cursor only shifts
  // its index: next index 4 and an insert at 2 give 5. An insert at or after it moves the cursor
  // to the entry behind the new one, so the value just written is not played back at once.
  AutomationEntry* list = EdlTables.automation[channel];
  int32_t count = EdlTables.automationCount[channel];
  AutomationCursorRecord* sets[2] = {&EngineAutomationCursor, &DisplayAutomationCursor};
  for (AutomationCursorRecord* s : sets) {
    // A cursor without a next position has no index to keep in step.
    if (s->nextPosition[channel] == kNoPosition) continue;
    if (i < s->nextIndex[channel]) {
      s->nextIndex[channel]++;
    } else if (i + 1 < count) {
      s->nextPosition[channel] = list[i + 1].position;
      s->nextIndex[channel] = i + 1;
    } else {
      s->nextPosition[channel] = kNoPosition;
      s->nextIndex[channel] = 0;
    }
  }
}

// Two entries have the same key when they drive the same control. Plug-in entries share a single
// data type, so they also have to agree on parameter, plug-in and instance.
bool SameKey(const AutomationEntry& a, const AutomationEntry& b) {
  if (a.dataType != b.dataType) return false;
  if (a.dataType != kAutomationPlugInType) return true;
  return a.parameterIndex == b.parameterIndex && a.plugIn == b.plugIn && a.instance == b.instance;
}

// Data types 0 to 7 of a return channel are walked by a cursor of their own,
// RtnSwitchAutomationCursor. PlayFromCursor uses this test to split one list between the two
// walks.
bool IsRtnSwitchType(int channel, int dataType) {
  return MixerChannelTypeOfChannel(channel) == kMixerRtn && dataType >= 0 && dataType <= 7;
}

// An entry for the engine: automated and the hand-off with its own slope.
// Plug-in entries belong to the plug-in dispatch.
void ApplyEntryToEngine(int channel, const AutomationEntry& e) {
  // The callers branch off plug-in entries beforehand; this check keeps an out-of-range data type
  // from indexing past the MixerParams tables.
  if (e.dataType < 0 || e.dataType >= kMixerParamCount) return;
  MixerParams.automated[channel][e.dataType] = e.value;
  ApplyMixerControlToEngine(0, channel, e.dataType, e.value, e.minimum, e.maximum, e.slope);
}

void SetCursor(AutomationCursorRecord& s, int channel, SamplePosition position, int index) {
  s.nextPosition[channel] = position;
  s.nextIndex[channel] = index;
}

// The walk of one cursor: applies every due entry at the cursor position.
int PlayFromCursor(int channel, SamplePosition* nextPosition, int32_t* nextIndex, bool switches) {
  // Due is judged against the stored cursor position, not the transport, so the caller decides
  // when that position is reached. Entries at 100, 100 and 250 with the cursor at 100: both
  // entries at 100 are applied, then the cursor becomes 250 with index 2. The result is the data
  // type applied last, or -1 when nothing was.
  if (*nextPosition == kNoPosition) return -1;
  AutomationEntry* list = EdlTables.automation[channel];
  int32_t count = EdlTables.automationCount[channel];
  SamplePosition at = *nextPosition;
  int i = *nextIndex;
  int lastType = -1;
  for (; list && i < count && list[i].kind != -1; i++) {
    const AutomationEntry& e = list[i];
    // Entries belonging to the other walk are stepped over, neither applied nor allowed to become
    // the next position.
    if (IsRtnSwitchType(channel, e.dataType) != switches) continue;
    if (e.position > at) {
      *nextPosition = e.position;
      *nextIndex = i;
      return lastType;
    }
    if (e.dataType == kAutomationPlugInType) PlayFxAutomationValue(e.plugIn, e.instance, channel, e.parameterIndex, e.value);
    else ApplyEntryToEngine(channel, e);
    lastType = e.dataType;
  }
  *nextPosition = kNoPosition;
  *nextIndex = 0;
  return lastType;
}

// An FX switch with a value whose patch has no plug-in in its first slot:
// shown as 0 (no patch).
bool EmptyFxSwitch(int channel, int dataType, int value) {
  // Value 0 already means no patch, so the slot lookup is needed only for other values. The result
  // affects what is displayed; ApplyEntryToEngine still hands over the stored value.
  if (value == 0) return false;
  const int type = MixerChannelTypeOfChannel(channel);
  const bool pre = (type == kMixerInput && dataType == kInFxPreSw) || (type == kMixerRtn && dataType == kRtnFxPreSw) ||
                   (type == kMixerOutput && dataType == kOutFxPreSw);
  const bool post = (type == kMixerInput && dataType == kInFxPostSw) ||
                    (type == kMixerRtn && dataType == kRtnFxPostSw) || (type == kMixerOutput && dataType == kOutFxPostSw);
  if (pre) return FxPrePatchSlots.plugIn[channel * kFxSlotsPerPatch] == -1;
  if (post) return FxPostPatchSlots.plugIn[channel * kFxSlotsPerPatch] == -1;
  // The FRes patch table starts at the first output track, unlike the pre and post tables, which
  // are indexed by the plain channel number.
  if (type == kMixerOutput && dataType == kOutFxFResSw)
    return FxFResPatchSlots.plugIn[(channel - kFirstOutputTrack) * kFxSlotsPerPatch] == -1;
  return false;
}

}  // namespace

// The count is 0 whenever the returned pointer is null, so callers may test the count alone.
AutomationEntry* AutomationListOf(int channel, int32_t* count) {
  if (channel < 0 || channel >= kMixerChannelCount) {
    *count = 0;
    return nullptr;
  }
  *count = EdlTables.automation[channel] ? EdlTables.automationCount[channel] : 0;
  return EdlTables.automation[channel];
}

// A type that is neither input nor return is treated as an output. Each assign range ending at +
// 23 spans 24 consecutive numbers. WriteAutomationEntry puts these parameters into the static mix
// instead of a list.
bool IsNeverRecordedParameter(int type, int p) {
  if (type == kMixerInput)
    return p == kInSource || p == kInKeySource || p == kInKeyListen || (p >= kInOutAssign1 && p <= kInOutAssign1 + 23) ||
           p == kInXYPanIn || p == kInSolo;
  if (type == kMixerRtn)
    return p == kRtnAuxMasterOut || p == kRtnReturnInput || (p >= kRtnOutAssign1 && p <= kRtnOutAssign1 + 23) ||
           p == kRtnXYPanIn || p == kRtnSolo;
  return (p >= kOutDeviceAssign1 && p <= kOutXYDest1 + 5) || p == kOutSolo;
}

void ReportAutomationEntryLimit() {
  // Posting returns at once, so a thread other than the user-interface thread is not held up by a
  // warning box; the main window's thread receives the message instead. Without a main window
  // there is no report.
  if (!OnUiThread()) {
    if (Shell.mainWindow) PostMessageA(Shell.mainWindow, kMsgAutomationLimit, 0, 0);
    return;
  }
  ShowWarning("Max Automation Entry Limit Reached!");
}

namespace {

// The walk of a writer at the cursor: an entry of the same key at the
// position is overwritten in place and keeps its own slope, otherwise the
// entry goes in after the entries at or before its position. While the
// transport runs a write of the key of the last write starts its search at
// that write's index, and one before that write's position is dropped.
// Returns 0 written (index in *at), 1 dropped, 2 the list cannot grow.
// The caller holds the list locks.
int WriteAtPosition(int channel, const AutomationEntry& e, bool running, int* at) {
  AssertLockHeld(TrackProcessLock);
  AssertLockHeld(AutomationDisplayLock);
  if (!MakeAutomationListRoom(channel, 1)) return 2;
  AutomationEntry* list = EdlTables.automation[channel];
  int32_t count = EdlTables.automationCount[channel];
  int i = 0;
  const int32_t lastKey = e.dataType == kAutomationPlugInType ? e.parameterIndex : -1;
  if (running && LastAutomationWrite.channel == channel && LastAutomationWrite.dataType == e.dataType &&
      LastAutomationWrite.plugInParameter == lastKey) {
    if (e.position < LastAutomationWrite.position) return 1;   // thinned: an older position during play
    // Resuming here saves a walk from the head on each write of a moving control. If the last
    // write was index 10 at position 5000, a write at 5200 steps over index 10 and goes in at 11
    // when the next entry lies later.
    i = LastAutomationWrite.index;
    if (i > count) i = count;
  }
  for (; i < count && list[i].kind != -1 && list[i].position <= e.position; i++) {
    if (list[i].position == e.position && SameKey(list[i], e)) {
      // Only the slope of the old entry survives; value, live flag, minimum and maximum come from
      // the new one. No index moves, so this path needs no cursor adjustment.
      int keep = list[i].slope;
      list[i] = e;
      list[i].slope = keep;
      *at = i;
      LastAutomationWrite = {channel, e.dataType, lastKey, e.position, i};
      return 0;
    }
  }
  *InsertAt(channel, i) = e;
  if (running) AdjustCursorsAfterInsert(channel, i);
  *at = i;
  LastAutomationWrite = {channel, e.dataType, lastKey, e.position, i};
  return 0;
}

// The marked-range write: the entry's value at mark in and the value that
// held before it (`previous` when no earlier entry of the key) at mark out;
// an entry of the key at mark out keeps its value, those between the marks
// stay. False when the list cannot grow. The caller holds the list locks.
bool WriteOverRange(int channel, AutomationEntry e, int32_t previous) {
  AssertLockHeld(TrackProcessLock);
  AssertLockHeld(AutomationDisplayLock);
  const SamplePosition in = MtMarkedArea.markIn, out = MtMarkedArea.markOut;
  // Room for both possible inserts is obtained before the first one, so a failure cannot leave the
  // mark-in value written without the entry that ends it at mark out.
  if (!MakeAutomationListRoom(channel, 2)) return false;
  AutomationEntry* list = EdlTables.automation[channel];
  int i = 0;
  bool atIn = false;
  for (; i < EdlTables.automationCount[channel] && list[i].kind != -1 && list[i].position <= in; i++) {
    if (!SameKey(list[i], e)) continue;
    if (list[i].position == in) {
      atIn = true;
      break;
    }
    // Ends up as the value in force just before mark in. Marks 1000 and 2000, entries 40 at 500
    // and 55 at 1500, writing 70: the list becomes 40 at 500, 70 at 1000, 55 at 1500 and 40 at
    // 2000.
    previous = list[i].value;
  }
  // Must be read before the assignment below overwrites the entry: its old value is what returns
  // at mark out.
  if (atIn) previous = list[i].value;
  e.position = in;
  e.live = 0;
  *(atIn ? &list[i] : InsertAt(channel, i)) = e;
  int j = i + 1;
  bool atOut = false;
  // The count is read from the table on each pass because the insert at mark in may have raised
  // it.
  for (; j < EdlTables.automationCount[channel] && list[j].kind != -1 && list[j].position <= out; j++) {
    if (!SameKey(list[j], e)) continue;
    if (list[j].position == out) {
      atOut = true;
      break;
    }
  }
  // An entry already at mark out is replaced as a whole. Its value is carried over here, but
  // slope, live flag and range become those of the written entry.
  if (atOut) previous = list[j].value;
  e.position = out;
  e.value = previous;
  *(atOut ? &list[j] : InsertAt(channel, j)) = e;
  return true;
}

// Both marks belong to the area. Equal marks mean an empty area that holds no position, not even
// that of the marks.
bool MarkedAreaHolds(SamplePosition position) {
  return MtMarkedArea.markIn != MtMarkedArea.markOut && MtMarkedArea.markIn <= position &&
         position <= MtMarkedArea.markOut;
}

// The row of a written channel: its automation line while the transport
// runs, else the entries (redrawKind for RedrawMtEntries).
void RedrawWrittenRow(int channel, bool running, int redrawKind) {
  // Nothing is drawn while redraws are suspended or held; whoever suspends them has to redraw the
  // row later.
  if (MtRedrawSuspendCount || AutomationRedrawHold) return;
  int row = FindMtRowOfTrack(channel);
  if (running) DrawTrackAutomationLines(row, 0);
  else RedrawMtEntries(row, redrawKind);
}

// Position 0 is provisional: the callers or WriteOverRange set the real one before the entry goes
// into a list.
AutomationEntry PlugInEntry(int plugIn, int instance, int parameter, int live, int value, int minimum, int maximum) {
  AutomationEntry e;
  FillEntry(&e, 0, live, 1, kAutomationPlugInType, value, minimum, maximum);
  e.parameterIndex = parameter;
  e.plugIn = plugIn;
  e.instance = instance;
  return e;
}

}  // namespace

int WriteAutomationEntry(int layer, int channel, SamplePosition position, int live, int dataType, int value,
                         int minimum, int maximum) {
  // The result is 0 only when an entry went into the list. A refused write, a dropped one and a
  // value sent to the static mix instead all give 1.
  if (OffsetMode) return 1;
  if (channel < 0 || channel >= kMixerChannelCount || dataType < 0 || dataType >= kMixerParamCount) return 1;
  int type = MixerChannelTypeOfChannel(channel);
  // Numbers that hold no value (label and meter zones, the unused number,
  // the terminator and what follows it) get no entry.
  if (!IsMixerParamRecorded(type, dataType) && !IsNeverRecordedParameter(type, dataType)) return 1;
  // A minimum or maximum of -1 asks for the default range of this channel type and parameter.
  if (minimum == -1) minimum = MixerParamRange.minimum[type][dataType];
  if (maximum == -1) maximum = MixerParamRange.maximum[type][dataType];
  if (IsNeverRecordedParameter(type, dataType)) {
    MixerParams.staticMix[channel][dataType] = value;
    SessionModified = true;
    return 1;
  }
  int slope = DefaultAutomationSlope(type, dataType);
  if (IsKeyDown(VK_SHIFT)) slope = 1;
  (void)layer;   // every track plays its layer 0
  bool running = MixerTransportRunning();
  if (!running) {
    // With the transport stopped and the position inside the marked area, one control move covers
    // the whole area instead of adding a single entry at the position.
    if (MarkedAreaHolds(position))
      return WriteAutomationOverMarkedRange(-1, channel, slope, dataType, value, minimum, maximum);
    if (type == kMixerInput) {
      MtEntryInfo info;
      FindMtEntryAt(0, channel, position, &info);
      // A write exactly at the start of a MultiTrack entry gets slope 1 in place of the
      // parameter's default slope.
      if (info.atStart) slope = 1;
    }
  }
  AutomationEntry e;
  FillEntry(&e, position, live, slope, dataType, value, minimum, maximum);
  int result, at;
  {
    AutomationListLocks locks;
    result = WriteAtPosition(channel, e, running, &at);
    // No longer equal to the live value, so the next RefreshMixerFromAutomation sends this control
    // to the controller output even if its number has not changed.
    if (result == 0 && !running) MixerParams.shown[channel][dataType] = -1;
  }
  // Reported only after the block above has released the list locks, so a warning box does not
  // stay open while the engine waits for them.
  if (result == 2) {
    ReportAutomationEntryLimit();
    return 1;
  }
  if (result) return 1;
  RedrawWrittenRow(channel, running, 1);
  SessionModified = true;
  return 0;
}

int WriteAutomationOverMarkedRange(int, int channel, int slope, int dataType, int value, int minimum,
                                   int maximum) {
  if (MtMarkedArea.markIn == MtMarkedArea.markOut) return 1;
  if (channel < 0 || channel >= kMixerChannelCount || dataType < 0 || dataType >= kMixerParamCount) return 1;
  AutomationEntry e;
  FillEntry(&e, 0, 0, slope, dataType, value, minimum, maximum);
  bool written;
  {
    AutomationListLocks locks;
    // The static mix value is the fallback for mark out when the channel has no earlier entry of
    // this key.
    written = WriteOverRange(channel, e, MixerParams.staticMix[channel][dataType]);
    if (written) MixerParams.shown[channel][dataType] = -1;
  }
  if (!written) {
    ReportAutomationEntryLimit();
    return 1;
  }
  RedrawMtEntries(FindMtRowOfTrack(channel), 0);
  SessionModified = true;
  return 0;
}

int WritePlugInAutomationEntry(int plugIn, int instance, int channel, int parameter, int value, int minimum,
                               int maximum) {
  // The result does not tell success from refusal: both give 0, and IDOK comes back only when the
  // list cannot grow.
  if (!AutomationWriteEnabled || OffsetMode) return 0;
  if (channel < 0 || channel >= kMixerChannelCount || plugIn < 0 || plugIn >= kFxMaxPlugIns) return 0;
  const bool running = MixerTransportRunning();
  const SamplePosition position = MtCursor;
  const int kind = plugIn < FxPlugInList.count ? FxPlugInList.kind[plugIn] : kFxNative;
  // The range form is limited to parameter 0 of DirectX and VST plug-ins.
  // WritePlugInAutomationOverMarkedRange falls back on the instance's manual bypass state at mark
  // out, a value that would not fit other parameters.
  if (!running && MarkedAreaHolds(position) && (kind == kFxDirectX || kind == kFxVst) && parameter == 0)
    return WritePlugInAutomationOverMarkedRange(plugIn, instance, channel, parameter, value, minimum, maximum);
  AutomationEntry e = PlugInEntry(plugIn, instance, parameter, running ? 1 : 0, value, minimum, maximum);
  e.position = position;
  int result, at;
  {
    AutomationListLocks locks;
    result = WriteAtPosition(channel, e, running, &at);
  }
  if (result == 2) {
    ReportAutomationEntryLimit();
    return IDOK;
  }
  if (result) return 0;
  RedrawWrittenRow(channel, running, 0);
  SessionModified = true;
  return 0;
}

int WritePlugInAutomationOverMarkedRange(int plugIn, int instance, int channel, int parameter, int value,
                                         int minimum, int maximum) {
  if (MtMarkedArea.markIn == MtMarkedArea.markOut) return 1;
  if (channel < 0 || channel >= kMixerChannelCount) return 1;
  AutomationEntry e = PlugInEntry(plugIn, instance, parameter, 0, value, minimum, maximum);
  bool written;
  {
    AutomationListLocks locks;
    written = WriteOverRange(channel, e, FxInstanceManualBypass(plugIn, instance));
    if (written) MixerParams.shown[channel][kAutomationPlugInType] = -1;
  }
  if (!written) {
    ReportAutomationEntryLimit();
    return IDOK;
  }
  RedrawMtEntries(FindMtRowOfTrack(channel), 0);
  SessionModified = true;
  return 0;
}

// Adds at the end without looking at position or key, and leaves cursors and display alone. The
// walks rely on ascending positions, so entries must be appended in order or the list sorted
// afterwards, as SortAllAutomationLists does.
int AppendAutomationEntry(int layer, int channel, SamplePosition position, int live, int dataType, int value,
                          int minimum, int maximum, int slope) {
  if (channel < 0 || channel >= kMixerChannelCount) return 1;
  (void)layer;
  {
    AutomationListLocks locks;
    // The jump leaves the block and so runs the destructor of the locks; the warning at the label
    // is shown with neither lock held.
    if (!MakeAutomationListRoom(channel, 1)) goto full;
    int32_t count = EdlTables.automationCount[channel];
    AutomationEntry* e = &EdlTables.automation[channel][count];
    FillEntry(e, position, live, slope, dataType, value, minimum, maximum);
    // The new entry took the place of the old end record, so another one is written behind it.
    // Walks recognise it by kind -1.
    std::memset(e + 1, 0xFF, sizeof *e);   // the end record
    EdlTables.automationCount[channel] = count + 1;
  }
  return 0;
full:
  ReportAutomationEntryLimit();
  return 1;
}

namespace {

// Chase of every channel: `automated` and the engine from the entries at or
// before the position, the cursors at the first entry after it.
void ChaseAll(SamplePosition position, bool render) {
  // The engine copy starts again from the static mix with the offsets on top, and automated goes
  // to -1 for no automation. Clearing both first keeps values from an earlier position from
  // surviving a chase backwards.
  std::memcpy(MixerParams.engineCopy, MixerParams.staticMix, sizeof MixerParams.engineCopy);
  ApplyOffsetToEngineCopy(-1);
  std::memset(MixerParams.automated, 0xFF, sizeof MixerParams.automated);
  if (render) NotifyFxChannelAutomationReset(-1);   // each instance takes back its manual state
  WalkLock lock;
  int listed = 0;
  for (int c = 0; c < kMixerChannelCount; c++) {
    SetCursor(EngineAutomationCursor, c, kNoPosition, 0);
    SetCursor(DisplayAutomationCursor, c, kNoPosition, 0);
    bool rtn = MixerChannelTypeOfChannel(c) == kMixerRtn;
    // Only meaningful for return channels; for others it lies outside the switch cursor arrays, so
    // each use below is reached for a return channel only.
    int r = c - kFirstRtnTrack;
    if (rtn) RtnSwitchAutomationCursor.nextPosition[r] = kNoPosition, RtnSwitchAutomationCursor.nextIndex[r] = 0;
    int32_t count;
    AutomationEntry* list = AutomationListOf(c, &count);
    // The cursors were cleared just above, so a skipped channel stays silent: PlayFromCursor
    // returns as soon as it finds no next position.
    if (!count || DisableAutomation) continue;
    ActiveAutomationList[listed++] = c;
    bool cursorSet = false, switchSet = false;
    for (int i = 0; i < count && list[i].kind != -1; i++) {
      const AutomationEntry& e = list[i];
      // Entries are applied in list order, so the last one of each key at or before the position
      // wins.
      if (e.position <= position) {
        if (e.dataType != kAutomationPlugInType) ApplyEntryToEngine(c, e);
        else if (render) SetFxAutomationValue(e.plugIn, e.instance, c, e.parameterIndex, e.value);
        else PlayFxAutomationValue(e.plugIn, e.instance, c, e.parameterIndex, e.value);
        continue;
      }
      bool isSwitch = IsRtnSwitchType(c, e.dataType);
      if (isSwitch && !switchSet) {
        RtnSwitchAutomationCursor.nextPosition[r] = e.position;
        RtnSwitchAutomationCursor.nextIndex[r] = i;
        switchSet = true;
      }
      if (!isSwitch && !cursorSet) {
        SetCursor(EngineAutomationCursor, c, e.position, i);
        SetCursor(DisplayAutomationCursor, c, e.position, i);
        cursorSet = true;
      }
      // Input and output channels can stop at the first later entry. A return channel needs both
      // cursors; with no switch entry after the position the walk runs to the end of the list.
      if (cursorSet && (switchSet || !rtn)) break;
    }
  }
  // The list ends at -1 unless each channel is in it, in which case the array bound ends it.
  if (listed < kMixerChannelCount) ActiveAutomationList[listed] = -1;
  ResetLastWrite();
}

}  // namespace

void ChaseAutomationToPosition(SamplePosition position) {
  // The refresh has to come first. It resets the automated values and the plug-in channels, which
  // would undo the chase if it ran afterwards. It also works at the MultiTrack cursor, while the
  // chase may go to another position.
  if (!OffsetMode) RefreshMixerFromAutomation(MtCursor, 0);
  ChaseAll(position, false);
}

void ChaseAutomationForRender(SamplePosition position) { ChaseAll(position, true); }

void ChaseTrackAutomation(int channel, SamplePosition position) {
  if (channel < 0 || channel >= kMixerChannelCount) return;
  int type = MixerChannelTypeOfChannel(channel);
  int32_t values[kMixerParamCount], slopes[kMixerParamCount];
  WalkLock lock;
  NotifyFxChannelAutomationReset(channel);
  for (int p = 0; p < kMixerParamCount; p++) {
    slopes[p] = 1;
    int32_t v = OffsetMixerValue(channel, p, MixerParams.staticMix[channel][p], MixerParamRange.minimum[type][p],
                                 MixerParamRange.maximum[type][p]);
    // -1 marks a parameter that needs no update. If the static value with its offset is 90 and the
    // engine copy also holds 90, nothing is sent unless an entry below sets the parameter.
    values[p] = v != MixerParams.engineCopy[channel][p] ? v : -1;
  }
  SetCursor(EngineAutomationCursor, channel, kNoPosition, 0);
  SetCursor(DisplayAutomationCursor, channel, kNoPosition, 0);
  int32_t count;
  AutomationEntry* list = AutomationListOf(channel, &count);
  if (count && !DisableAutomation) {
    {
      // UpdateAutomationDisplayDuringPlay reads the active list under this lock alone, so the lock
      // held for the walk would not keep it out. The channel is added only if absent, for instance
      // when it received its first entry after the last full chase.
      EnterLock(AutomationDisplayLock);
      int n = 0;
      while (n < kMixerChannelCount && ActiveAutomationList[n] != -1 && ActiveAutomationList[n] != channel) n++;
      if (n < kMixerChannelCount && ActiveAutomationList[n] == -1) {
        ActiveAutomationList[n] = channel;
        if (n + 1 < kMixerChannelCount) ActiveAutomationList[n + 1] = -1;
      }
      LeaveLock(AutomationDisplayLock);
    }
    for (int i = 0; i < count && list[i].kind != -1; i++) {
      const AutomationEntry& e = list[i];
      if (e.position > position) {
        SetCursor(EngineAutomationCursor, channel, e.position, i);
        SetCursor(DisplayAutomationCursor, channel, e.position, i);
        break;
      }
      if (e.dataType == kAutomationPlugInType) {
        SetFxAutomationValue(e.plugIn, e.instance, channel, e.parameterIndex, e.value);
        continue;
      }
      if (e.dataType < 0 || e.dataType >= kMixerParamCount) continue;
      // Mixer values are only collected here, so the engine gets the final value of each parameter
      // rather than every step on the way. Plug-in values above are passed on one by one.
      values[e.dataType] = e.value;
      slopes[e.dataType] = e.slope;
    }
  }
  bool live = CurrentEngineState.load() == kEngineLiveInput;
  for (int p = 0; p < kMixerParamCount; p++) {
    if (values[p] == -1) continue;
    MixerParams.live[channel][p] = MixerParams.shown[channel][p] = MixerParams.automated[channel][p] = values[p];
    // The stored slope is used only in the live input state; otherwise the value goes over with
    // slope 1.
    ApplyMixerControlToEngine(0, channel, p, values[p], MixerParamRange.minimum[type][p],
                              MixerParamRange.maximum[type][p], live ? slopes[p] : 1);
    RepaintMixerControlInViews(channel, p);
    QueueControllerOut(0, channel, p, values[p]);
  }
  ResetLastWrite();
  RedrawFxInstanceAutomation(channel);
}

// Takes no lock although it reads the list and moves the cursor, so the caller must hold
// TrackProcessLock. The switch entries of a return channel are left to
// PlayReturnStripSwitchAutomation.
int PlayAutomationForTrack(int channel) {
  if (channel < 0 || channel >= kMixerChannelCount) return -1;
  return PlayFromCursor(channel, &EngineAutomationCursor.nextPosition[channel],
                        &EngineAutomationCursor.nextIndex[channel], false);
}

int PlayReturnStripSwitchAutomation(int rtnChannel) {
  int r = rtnChannel - kFirstRtnTrack;
  if (r < 0 || r >= kRtnTracks) return -1;
  return PlayFromCursor(rtnChannel, &RtnSwitchAutomationCursor.nextPosition[r],
                        &RtnSwitchAutomationCursor.nextIndex[r], true);
}

void UpdateAutomationDisplayDuringPlay() {
  if (OffsetMode) return;
  // The display lock alone is enough to keep the lists steady, because the writers hold it too,
  // and this walk does not have to wait for the engine's strip pass.
  EnterLock(AutomationDisplayLock);
  SamplePosition now = TransportPosition.load();
  for (int n = 0; n < kMixerChannelCount && ActiveAutomationList[n] != -1; n++) {
    int c = ActiveAutomationList[n];
    if (c < 0 || c >= kMixerChannelCount) break;
    SamplePosition& next = DisplayAutomationCursor.nextPosition[c];
    int32_t& index = DisplayAutomationCursor.nextIndex[c];
    // The usual case between entries: a single comparison per channel, without touching its list.
    if (next == kNoPosition || next > now) continue;
    AutomationEntry* list = EdlTables.automation[c];
    int32_t count = EdlTables.automationCount[c];
    int i = index;
    for (; list && i < count && list[i].kind != -1; i++) {
      const AutomationEntry& e = list[i];
      if (e.position > now) break;
      if (e.dataType == kAutomationPlugInType) {
        DrawFxAutomationValue(e.plugIn, e.instance, c, e.parameterIndex, e.value);
        continue;
      }
      if (e.dataType < 0 || e.dataType >= kMixerParamCount) continue;
      int v = EmptyFxSwitch(c, e.dataType, e.value) ? 0 : e.value;
      MixerParams.live[c][e.dataType] = MixerParams.shown[c][e.dataType] = v;
      // Posted rather than drawn here, so the repaint runs on the main window's thread and not
      // under the display lock.
      if (Shell.mainWindow)
        PostMessageA(Shell.mainWindow, kMsgRedrawMixerControl, (WPARAM)GetMixerStripOfChannel(c), e.dataType);
      QueueControllerOut(0, c, e.dataType, e.value);
    }
    if (list && i < count && list[i].kind != -1) {
      next = list[i].position;
      index = i;
    } else {
      next = kNoPosition;
      index = 0;
    }
  }
  LeaveLock(AutomationDisplayLock);
}

void RefreshMixerFromAutomation(SamplePosition position, int redraw) {
  if (DisableAutomation || OffsetMode) return;
  std::memcpy(MixerParams.live, MixerParams.staticMix, sizeof MixerParams.live);
  std::memset(MixerParams.automated, 0xFF, sizeof MixerParams.automated);
  NotifyFxChannelAutomationReset(-1);
  HotTrackAutomationInfo = {-1, -1, -1, -1, -1, -1, -1};
  bool liveInput = CurrentEngineState.load() == kEngineLiveInput;
  {
    WalkLock lock;
    for (int c = 0; c < kMixerChannelCount; c++) {
      int32_t count;
      AutomationEntry* list = AutomationListOf(c, &count);
      if (!count) continue;
      // In the live input state the engine has to follow as well, so each channel with entries
      // goes through the full track chase. That chase repaints and sends controllers itself, hence
      // the return below before the strip redraw.
      if (liveInput) {
        ChaseTrackAutomation(c, position);
        continue;
      }
      bool hotRow = FindMtRowOfTrack(c) == HotTrackRow;
      bool filtered = ViewFilterMode && AutomationTypeFilter.channelType == MixerChannelTypeOfChannel(c);
      for (int i = 0; i < count && list[i].kind != -1 && list[i].position <= position; i++) {
        const AutomationEntry& e = list[i];
        // With the view filter on, channels of the filter's type follow only matching entries, so
        // their other controls show the static mix. Channels of other types follow all their
        // entries.
        if (filtered && !AutomationEntryMatchesFilter(e)) continue;
        if (e.dataType == kAutomationPlugInType) {
          SetFxAutomationValue(e.plugIn, e.instance, c, e.parameterIndex, e.value);
          // Overwritten by each later entry, so the record ends up describing the last one at or
          // before the position on the HotTrack row. It stays at -1 when there is none.
          if (hotRow) HotTrackAutomationInfo = {e.dataType, c, e.parameterIndex, e.plugIn, e.instance, e.minimum, e.maximum};
          continue;
        }
        if (e.dataType < 0 || e.dataType >= kMixerParamCount) continue;
        int v = EmptyFxSwitch(c, e.dataType, e.value) ? 0 : e.value;
        MixerParams.live[c][e.dataType] = MixerParams.automated[c][e.dataType] = v;
        if (hotRow) HotTrackAutomationInfo = {e.dataType, c, -1, -1, -1, e.minimum, e.maximum};
      }
    }
  }
  if (liveInput) return;
  RedrawMixerStripViews(redraw);
  for (int c = 0; c < kMixerChannelCount; c++)
    for (int p = 0; p < kMixerParamCount; p++)
      if (MixerParams.live[c][p] != MixerParams.shown[c][p]) {
        MixerParams.shown[c][p] = MixerParams.live[c][p];
        QueueControllerOut(0, c, p, MixerParams.live[c][p]);
      }
  RedrawFxChannelAutomation(-1);
}

void SortAutomationEntries(int channel, bool dropNeverRecorded) {
  AssertLockHeld(TrackProcessLock);
  AssertLockHeld(AutomationDisplayLock);
  int32_t count;
  AutomationEntry* list = AutomationListOf(channel, &count);
  if (!count) return;
  // Stable by position (an insertion sort keeps the order of equal positions).
  for (int i = 1; i < count; i++) {
    // An entry already in order costs one comparison, so a list that is nearly sorted is handled
    // in close to one pass.
    if (list[i].position >= list[i - 1].position) continue;
    AutomationEntry moving = list[i];
    int j = i;
    while (j > 0 && list[j - 1].position > moving.position) {
      list[j] = list[j - 1];
      j--;
    }
    list[j] = moving;
  }
  int type = MixerChannelTypeOfChannel(channel);
  int kept = 0, runStart = 0;
  for (int i = 0; i < count; i++) {
    const AutomationEntry e = list[i];
    // Output solo is the exception: it counts as never recorded, yet its entries are kept in the
    // list.
    if (dropNeverRecorded && e.dataType >= 0 && e.dataType < kMixerParamCount && e.dataType != kAutomationPlugInType &&
        IsNeverRecordedParameter(type, e.dataType) && !(type == kMixerOutput && e.dataType == kOutSolo))
      continue;
    // runStart marks the first kept entry at the current position, so duplicates are looked for
    // within one position only. Entries A = 1, B = 2, A = 3 at position 100 become A = 3, B = 2,
    // with kept = 2.
    if (kept == 0 || list[kept - 1].position != e.position) runStart = kept;
    int k = runStart;
    while (k < kept && !SameKey(list[k], e)) k++;
    // The later entry of a key at one position replaces the earlier in its
    // place, so that the run keeps one entry per key whatever their number.
    if (k < kept) list[k] = e;
    else list[kept++] = e;
  }
  // One end record is enough, as the walks stop at it or at the count. Indexes may have changed by
  // now, so cursors in use need ReseekAutomationCursors.
  if (kept < count) std::memset(&list[kept], 0xFF, sizeof *list);
  EdlTables.automationCount[channel] = kept;
}

void ReseekAutomationCursors(int channel) {
  AssertLockHeld(TrackProcessLock);
  AssertLockHeld(AutomationDisplayLock);
  if (channel < 0 || channel >= kMixerChannelCount) return;
  int32_t count;
  const AutomationEntry* list = AutomationListOf(channel, &count);
  // The engine's walk has applied what lies before the channel's processed
  // position; the display's what lies before the transport position.
  const SamplePosition reached[2] = {EngineRunPositions.channelProcessed[channel].load(), TransportPosition.load()};
  AutomationCursorRecord* sets[2] = {&EngineAutomationCursor, &DisplayAutomationCursor};
  for (int s = 0; s < 2; s++) {
    if (sets[s]->nextPosition[channel] == kNoPosition) continue;
    int i = 0;
    while (list && i < count && list[i].kind != -1 && list[i].position < reached[s]) i++;
    if (list && i < count && list[i].kind != -1) SetCursor(*sets[s], channel, list[i].position, i);
    else SetCursor(*sets[s], channel, kNoPosition, 0);
  }
}

void SortAllAutomationLists() {
  AutomationListLocks locks;
  for (int c = 0; c < kMixerChannelCount; c++) SortAutomationEntries(c, true);
}

void RemapPlugInAutomationSlots() {
  {
    AutomationListLocks locks;
    for (int c = 0; c < kMixerChannelCount; c++) {
      int32_t count;
      AutomationEntry* list = AutomationListOf(c, &count);
      for (int i = 0; i < count && list[i].kind != -1; i++) {
        AutomationEntry& e = list[i];
        if (e.dataType != kAutomationPlugInType || e.plugIn < 0 || e.plugIn >= kFxMaxPlugIns) continue;
        int32_t mapped = FxPlugInRemap[e.plugIn];
        // With slot 3 mapped to 5, an entry of plug-in 3 becomes one of plug-in 5. If the map has
        // no plug-in for the slot, the entry keeps its number.
        if (!IsMissingFxPlugIn(mapped)) e.plugIn = mapped;
      }
    }
  }
  // The map speaks for the entries the last load read: a later blend (which
  // reads no plug-in data) must not move the remapped entries a second time.
  for (int i = 0; i < kFxMaxPlugIns; i++)
    if (!IsMissingFxPlugIn(FxPlugInRemap[i])) FxPlugInRemap[i] = i;
}

void ChaseAllTracksAtPlayPosition() {
  // Each channel is chased to its own processed position, since channels need not have reached the
  // same sample.
  for (int c = 0; c < kMixerChannelCount; c++) {
    int32_t count;
    AutomationListOf(c, &count);
    if (!count) continue;
    // ChaseTrackAutomation takes TrackProcessLock for its walk.
    ChaseTrackAutomation(c, EngineRunPositions.channelProcessed[c].load());
  }
}

void ToggleDisableAutomation() {
  const bool on = !DisableAutomation;
  if (Shell.mainMenu)
    CheckMenuItem(Shell.mainMenu, IDM_AUTOMATION_DISABLE, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
  const bool running = MixerTransportRunning();
  if (on) {
    // Must run before the flag is set, because RefreshMixerFromAutomation does nothing while
    // automation is disabled. For the same reason the other branch clears the flag first. Position
    // 0 shows the static mix with the entries at the start applied.
    if (!running) RefreshMixerFromAutomation(0, 0);
    DisableAutomation = 1;
  } else {
    DisableAutomation = 0;
    if (!running) RefreshMixerFromAutomation(MtCursor, 0);
  }
  // The Automation Mode switch: the red cross while automation is disabled.
  RedrawMtButtonBarRect({540, 36, 587, 66});
  if (running) {
    Sleep(100);   // the engine finishes the blocks it cut at the old cursors
    // With automation now disabled this clears the cursors and sends the static values; with it
    // enabled it brings back the entries' values and sets the cursors again.
    ChaseAllTracksAtPlayPosition();
  }
}

void LocateToAdjacentAutomationEntry() {
  if (MixerTransportRunning() || (!AutomationMode && !MtAutomationDisplay)) return;
  if (HotTrackRow < 0 || HotTrackRow >= kMtRowCount) return;
  const int channel = MtTrackOrder[HotTrackRow];
  if (channel < 0 || channel >= kMixerChannelCount) return;
  const bool previous = IsKeyDown(VK_SHIFT) != 0;
  const bool filtered = AutomationTypeFilter.dataType != -1 &&
                        AutomationTypeFilter.channelType == MixerChannelTypeOfChannel(channel);
  bool found = false;
  SamplePosition target = MtCursor;
  {
    WalkLock lock;
    int32_t count;
    AutomationEntry* list = AutomationListOf(channel, &count);
    if (!count) return;
    for (int i = 0; i < count && list[i].kind != -1; i++) {
      const AutomationEntry& e = list[i];
      if (filtered && !AutomationEntryMatchesFilter(e)) continue;
      // Forward stops at the first entry past the cursor, while backward keeps overwriting the
      // target until the end of the list. With entries at 100, 300 and 700 and the cursor at 500,
      // forward gives 700 and Shift gives 300.
      if (!previous && e.position > MtCursor) {
        target = e.position;
        found = true;
        break;
      }
      if (previous && e.position < MtCursor) {
        target = e.position;
        found = true;
      }
    }
  }
  // Without an earlier entry nothing happens. Forward without a later one goes on with the
  // unchanged cursor position, so the time display and the mixer are still refreshed.
  if (previous && !found) return;
  MtCursor = target;
  MtPendingCursor = target;
  UpdateMtCursorPosition();
  ShowCurrentTime(MtCursor, SessionSampleRate, 0, 0, 0);
  RefreshMixerFromAutomation(MtCursor, 0);
  SelectControlTrackEntriesAtPosition(MtCursor, 0);
}
