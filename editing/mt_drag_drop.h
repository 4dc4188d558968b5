// Drag and drop into the MultiTrack: a Region of the Regions view, the
// marked area of the SoundFile view, the marked part of an MT entry or the
// item of a Library (a whole file, or a Region of a library session) is
// dragged over the rows (a drop rectangle follows the pointer) and dropped
// as an entry on the HotTrack at the MT cursor (with Shift inserted),
// creating its Region first when the source is not one. Also the Region cut
// from the marked part of an MT entry without a drop. User-interface thread.
#pragma once
#include <windows.h>
#include <cstdint>

enum MtDropSource : int { kDropRegion = -2, kDropSoundFileMarks = -3, kDropMtEntryMarks = -4, kDropLibraryItem = -5 };

struct MtDropStateRecord {
  int32_t active;
  int32_t source;          // MtDropSource, or the Region index for -2
  uint32_t length;         // timeline samples
  char path[MAX_PATH];     // -3, -4 and -5: the sound file of the Region to create
  char name[128];          // -5: its name (empty: the file's)
  uint32_t startFrame, endFrame;
  RECT drawn;              // the drop rectangle drawn, left = right none
};
extern MtDropStateRecord MtDropState;

void DragOverMt();
// Takes the drop rectangle off the window (before the view moves under it).
void EraseMtDropRect();
void DropOnMt();
int AddRegionFromMarkedMtArea();
// The view's messages while a drop runs (1 when taken).
// A move with the left button held pages the view in the edge zones; while
// drag scrolling runs the feedback waits.
int HandleMtDropMouseMove(POINT client, WPARAM keys);
int HandleMtDropButton(POINT client, WPARAM keys);
