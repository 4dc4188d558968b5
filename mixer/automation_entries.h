// Automation entries: the writers that record a mixer change (at the cursor,
// or over the marked area while stopped), the chase at a start, locate or
// render, the re-chase of one channel, the engine-thread playback at the
// exact frame of each entry, the display step of the meter thread, the
// refresh of the mixer at the MultiTrack cursor, and the clean-up after a
// load (sort, duplicates, never-recorded parameters).
//
// Locking: every change of a list takes TrackProcessLock and then
// AutomationDisplayLock and holds both until its entries and (while the
// transport runs) the cursors are settled; every other walk holds
// TrackProcessLock, except the display step, which holds
// AutomationDisplayLock. A message is never shown with a lock held.
#pragma once
#include <cstdint>
#include "mixer/mixer_services.h"
#include "session/session_records.h"

// The locks of a list change, taken in their order for a scope.
struct AutomationListLocks {
  AutomationListLocks();
  ~AutomationListLocks();
  AutomationListLocks(const AutomationListLocks&) = delete;
  AutomationListLocks& operator=(const AutomationListLocks&) = delete;
};

constexpr int32_t kAutomationEntryKind = 5;
constexpr int32_t kAutomationPlugInType = 119;

// The channels with automation, in channel order, -1 after the last when
// fewer than 38 (built by a chase).
extern int32_t ActiveAutomationList[kMixerChannelCount];
struct LastAutomationWriteRecord {
  int32_t channel, dataType, plugInParameter;
  SamplePosition position;
  int32_t index;
};
extern LastAutomationWriteRecord LastAutomationWrite;

// The data-type filter of the view filter mode: the data type (-1 none
// chosen), the channel type it applies to, and for data type 119 the plug-in
// parameter, plug-in number and instance (-1 any) with the range of the
// chosen plug-in parameter.
struct AutomationTypeFilterRecord {
  int32_t dataType, channelType, plugInParameter, plugIn, instance, minimum, maximum;
};
extern AutomationTypeFilterRecord AutomationTypeFilter;
bool AutomationEntryMatchesFilter(const AutomationEntry& e);

// The last entry the last refresh applied on the HotTrack's channel (all -1 none).
struct HotTrackAutomationInfoRecord {
  int32_t dataType, channel, plugInParameter, plugIn, instance, minimum, maximum;
};
extern HotTrackAutomationInfoRecord HotTrackAutomationInfo;

// Sorts one list by position (stable) and keeps one entry per position and
// key, the later winning in the earlier's place; with dropNeverRecorded also
// removes entries of parameters that are never recorded (output solos stay).
// The caller holds the list locks.
void SortAutomationEntries(int channel, bool dropNeverRecorded);
// Grows the channel's list so that extra more entries (and the end record)
// fit; false when it cannot grow. The caller holds the list locks: the
// growth may move the list the engine walks.
bool MakeAutomationListRoom(int channel, int extra);
// While the transport runs, after a change that put entries anywhere in the
// channel's list (an insert of many, a sort): each of the channel's two
// cursors that is not -1 names the first entry at or after the position its
// walk has reached, or -1 when there is none. The caller holds the list locks.
void ReseekAutomationCursors(int channel);

// A change of this parameter is never recorded: it goes to staticMix only.
bool IsNeverRecordedParameter(int type, int parameter);

// 0 written; 1 not (offset mode, never-recorded, a number holding no value,
// thinned, or the list is full).
int WriteAutomationEntry(int layer, int channel, SamplePosition position, int live, int dataType, int value,
                         int minimum, int maximum);
int WriteAutomationOverMarkedRange(int layer, int channel, int slope, int dataType, int value, int minimum,
                                   int maximum);

// "Max Automation Entry Limit Reached!": shown on the user-interface thread,
// posted to it from any other thread. Called with no lock held.
void ReportAutomationEntryLimit();

// The list of a channel and its count (null when none is allocated).
AutomationEntry* AutomationListOf(int channel, int32_t* count);

// Slope prompt of marked entries: the slope in frames, -1 when cancelled.
int PromptAutomationSlopeMs(int current);
