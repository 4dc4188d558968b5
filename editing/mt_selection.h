// Select Mode and the MT entry selection, the mouse drag that moves or
// copies the selected entries in time and across tracks, the key move of the
// selection to the MT cursor, the conflict check that decides whether a move
// fits, adjusts itself or overwrites, and the slide of the audio inside one
// entry. The MultiTrack view's mouse and key messages reach these through
// the Handle* calls at the end. User-interface thread.
#pragma once
#include <windows.h>
#include <cstdint>
#include "editing/editing_services.h"

struct MtSelectionAnchorRecord {
  int32_t row;                   // anchor row of range selections
  SamplePosition rangeStart;     // range-start position
  SamplePosition lastSelected;   // last selected position
  int32_t lastGroup;             // last select group chosen, -1 none
};
extern MtSelectionAnchorRecord MtSelectionAnchor;

enum MtDragConstraint : int { kDragFree = 0, kDragTimeOnly = 1, kDragTrackOnly = 2, kDragBoth = 3 };

struct MtEntryDragStateRecord {
  int32_t active;
  int32_t mode;                  // MtDragConstraint
  int32_t startRow;
  SamplePosition originalStart;
  SamplePosition newStart;
  uint32_t hiddenPart;           // samples of the entry left of the visible time area
  RECT outline;                  // drawn outline (client coordinates)
  int32_t outlineDrawn;
  int32_t pointerOffset;         // pointer x minus the outline's left edge
  int32_t pressX, pressY;        // where the drag began (constraint lines)
  int32_t copy;
  int32_t overwrite;
  uint32_t amount;
  int32_t earlier;
  int32_t rowDelta;
  int32_t region;
  uint32_t length;
  int32_t snapTurnedOn;          // the drag turned snap on (switched off again after it)
  int32_t altReference;          // Alt at the press: the readouts show times relative to
  SamplePosition reference;      // the pointer's position then
};
extern MtEntryDragStateRecord MtEntryDragState;

struct MtSlideStateRecord {
  int32_t active;
  SamplePosition startPosition;
  int32_t region;
  int32_t row;
  int32_t index;
};
extern MtSlideStateRecord MtSlideState;

// The pointer in the MultiTrack's client area, as the last mouse message gave it.
extern POINT MtPointer;

int ToggleMtSelectMode();
void ClearMtEntrySelection(int redraw);
void SelectAllMtEntries(int redraw);
void SelectMtEntryAt(int row, SamplePosition position);
void DeselectMtEntryAt(int row, SamplePosition position);
void SelectMtEntryAtPointer(int single, int fromPointer);
void DeselectMtEntryAtPointer(int fromPointer);
// from -3 (one row): from the start of the butt-spliced chain holding the
// last entry at or before `to`; to -2: only the chain from the first entry
// at or after `from`.
void SelectMtEntriesInRange(int fromRow, int toRow, int64_t from, int64_t to);
void RedrawSelectedMtEntries();

void DragMtEntries();
void DropMtEntries();
// While an entry drag runs and the view moves under it (an edge page, a
// one-row edge scroll): the outline is taken off the window before the
// rows are drawn again, and then placed for the pointer where it now is.
void HideMtEntryDragOutline();
void ShowMtEntryDragOutlineAtPointer();
int CheckMoveConflicts();
int MoveSelectedMtEntries();
// align 0: the key entry's start to the cursor; 1: its start plus alignOffset.
void MoveSelectedEntriesToCursorByKey(int copy, int overwrite, int align, uint32_t alignOffset = 0);
void BeginSlideMtEntry();
void FinishSlideMtEntry();

// The view's messages. Each returns 1 when it took the message.
int HandleMtEntryLeftButtonDown(POINT client, WPARAM keys, int focusedBefore);
int HandleMtEntryMouseMove(POINT client, WPARAM keys);
int HandleMtEntryLeftButtonUp(POINT client, WPARAM keys);
int HandleMtEntryRightButtonDown(POINT client, WPARAM keys);
int HandleMtEntryRightButtonUp(POINT client, WPARAM keys);
int HandleMtSelectionKey(WPARAM key);
// Select Mode's Alt keys (WM_SYSKEYDOWN): Alt+Backspace moves the selected
// entries so that the key entry's offset position lands on the cursor;
// Alt+Shift+Left/Right steps the cursor a pixel first. Other Alt keys, and
// these outside Select Mode or without an offset position, are the view's.
int HandleMtSelectionSysKey(WPARAM key);
// WM_MOUSEMOVE, WM_LBUTTONUP, WM_RBUTTONDOWN and WM_RBUTTONUP to the handlers above.
int HandleMtEntryMouseMessage(UINT message, POINT client, WPARAM keys);
