// The MT entry operations every MultiTrack edit is built from: lookups,
// add and insert, pushes and ripples of following entries, growth checks,
// deletes in three modes, range clears, splits, SoftEdge limits and the
// Region-use queries; and the edit frame the commands wrap them in.
//
// The lists are EdlTables.mt[track] (one per input track, sorted by start,
// ended by an all -1 record, mtCount excluding it). A track whose storage
// could not be allocated has a null list; every walker here treats it as
// empty. The operations declared in editing/editing_services.h are defined
// here too.
//
// User-interface thread only. Records of a list are moved under EdlLock
// (re-entrant); no confirmation is ever asked while it is held, so the
// engine and disk threads never wait on the user.
#pragma once
#include "editing/editing_services.h"
#include <cstdint>

// MtDeleteMode
enum MtDeleteModeCode : int { kMtRemove = 0, kMtDeletePullChain = 1, kMtDeletePullAll = 2 };
// MtSplitMode
enum MtSplitModeCode : int {
  kMtSplitKeep = 0, kMtSplitRemoveLeft = 1, kMtSplitDeleteLeft = 2, kMtSplitDeleteRight = 3, kMtSplitRemoveRight = 4,
};

constexpr int32_t kMtEntryKind = 3;
constexpr int32_t kVariSpeedUnity = 100000000;   // ratio 1.0

// The input track shown in a display row, or -1 (row out of range, or a Rtn,
// output or Control Track row).
int MtInputTrackOfRow(int row);
// The track's list and its entry count; null (count 0) for a track that is
// not an input track or has no storage. The end record is list[count].
MtEntry* MtTrackList(int track, int* count);
// Entry length at the session rate: the Region's frames through the file's
// rate and the vari-speed ratio (-1 or 0: none).
uint32_t MtEntryLengthOf(uint32_t regionFrames, uint32_t fileRate, int32_t variSpeed);
// Whether an entry there would pass the end of the timeline (after the
// warning); positions in 64 bits, so that a sum past 32 bits is caught too.
bool BeyondTimeline(uint64_t position, uint64_t length);
// The Region's length at the session rate without vari-speed; 0 when unreadable.
// fileMissing: the Region's sound file could not be opened (its rate is then
// only a default).
uint32_t RegionSessionLength(int region, bool* fileMissing = nullptr);

// Shifts entries from fromIndex later (or earlier, floor 0) by amount; unless
// all, stops at the first gap; the track's automation in the span follows.
void PushMtEntries(int layer, int track, int fromIndex, uint32_t amount, int earlier, int all);
// Shifts the butt-spliced chain behind the anchor (-1: the chain from the
// first entry); anchorMoved: the anchor's end was already moved by amount.
void RippleButtSplicedEntries(int layer, int track, int anchorIndex, uint32_t amount, int earlier, int anchorMoved);
// 0 when the entry may grow by growth; 1 on a conflict, with index and growth
// replaced by the entry in the way and the overlap (after the warning unless quiet).
int CheckFollowingEntryConflict(int layer, int track, int* index, uint32_t* growth, int quiet);

// The Regions an add places: the one given, or (region -1) those selected in
// the Regions view, into regions (kSelectionLimit slots); their count, 0 none.
int RegionsToAdd(int region, int32_t* regions);

// Removes one entry (MtDeleteModeCode); 0, or 1 refused or not confirmed.
int DeleteMtEntry(int layer, int row, int index, int mode, int withAutomation);
// The view's delete at a position (the selection in Select Mode); 0 or 1.
int DeleteMtEntryAtPosition(int layer, int row, SamplePosition position, int mode);
void DeleteSelectedMtEntries(int mode);

// Keeps the entry's SoftEdges (and those of its neighbours in the list)
// within the Region's file and the neighbouring entries.
void ClampEntrySoftEdges(MtEntry* entry, int hasPrevious, int keepIn);
int IsRegionUsedTwice(int region);

// The edit frame of a MultiTrack command. Begin: 1 (nothing done) while the
// engine streams; else pauses the RAM preload, writes the undo state under
// label, raises the undo-suppress count and MtRedrawSuspendCount and sets
// MtNoPromptFlag when noPrompt. End lowers both, clears MtNoPromptFlag,
// redraws the rows marked in MtDirtyRows, sets the session-modified flag and
// resumes the preload.
int BeginMtEditFrame(const char* label, int undoKind, int noPrompt);
void EndMtEditFrame();
// Copies the label into the undo-label buffer and writes the undo state.
void SaveMtUndoState(const char* label, int undoKind);
// The row's entries changed: redrawn now, or marked for the frame's redraw
// while MtRedrawSuspendCount is raised.
void RedrawEditedMtRow(int row);

// Sees every row redraw the edit operations ask the view for (-1 all rows);
// null in the program.
extern void (*MtEditRedrawObserver)(int row);
