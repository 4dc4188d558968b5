// Stand-ins for the calls listed in mtview_stand_ins.h, until their Parts land.
#include "editing/mtview_stand_ins.h"
#include "editing/multitrack_view.h"
#include "shell/critical_sections.h"
#include "shell/skin.h"

int32_t ReturnToStartFlag = 0;
int32_t MtSelectedEntriesDragMoving = 0;

void RedrawTrackSelectMarks() {}
void RedrawTrackSecondaryMarks() {}
void DrawSoftEdgeLines(int, int) {}
int DrawTrackAutomationLines(int, int) { return 0; }
void DrawControlTrackRow(int) {}
void SnapPositionToGrid(SamplePosition*, int) {}
void ReturnSoundFileCursorToMultiTrack() {}
int IsMtTrackRecordArmed(int) { return 0; }

// The time ruler (its own Part): until it lands the ruler strip gets its
// ground only, the ruler's pattern brush, so the view reads as designed.
void DrawMtTimeRuler(int blit) {
  if (!MtSurfaces.bufferDc[0]) return;
  RECT r = MtView.ruler;
  if (r.right <= r.left || r.bottom <= r.top) return;
  {
    EnterCriticalSection(&BackBufferDcLock);
    FillRect(MtBackDc(), &r, SkinBrushes.timeRuler ? SkinBrushes.timeRuler : static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
    LeaveCriticalSection(&BackBufferDcLock);
  }
  if (blit) BlitMtRect(&r, 0, 0);
}
