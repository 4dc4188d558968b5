// The Control Track row of the MultiTrack: one stroke per cue, taller for
// stops, shorter for MIDI cues, drawn into the MultiTrack's back buffer.
#include "editing/control_track.h"
#include <windows.h>
#include "editing/editing_services.h"
#include "editing/multitrack_view.h"
#include "session/edl_tables.h"
#include "shell/critical_sections.h"
#include "shell/skin.h"

void DrawControlTrackRow(int blit) {
  const MtViewGeometry& g = MtView;
  const int row = FindMtRowOfTrack(kControlTrack);
  if (row < g.firstVisibleRow || row >= g.firstVisibleRow + g.visibleRows || row >= kMtRowCount) return;
  if (!MtSurfaces.bufferDc[0] || !EdlTables.cues) return;
  const int64_t spp = g.samplesPerPixel ? g.samplesPerPixel : 1;
  const int bottom = g.rowY[row - g.firstVisibleRow] + g.rowHeight;
  const int scale = g.rowHeight - 24 > 0 ? 10000 / (g.rowHeight - 24) : 0;
  struct Stroke { int k, h; };
  const Stroke strokes[3] = {{1, scale ? 7500 / scale : 0}, {300, scale ? 5000 / scale : 0},
                             {600, scale ? 3000 / scale : 0}};
  // The row is drawn with the back-buffer locks held (the caller's, or ours here).
  EnterLock(EdlLock);
  EnterLock(BackBufferDcLock);
  HDC dc = MtBackDc();
  HGDIOBJ old = nullptr;
  int lastX = -1, lastCode = -1, lastGroup = -1;
  for (int i = 0; i < EdlTables.cueCount; ++i) {
    const ControlTrackEntry& e = EdlTables.cues[i];
    if (e.position < g.leftSample) continue;
    const int group = IsStopGroup(e.command) ? 0 : IsCueGroup(e.command) ? 1 : IsMidiGroup(e.command) ? 2 : -1;
    if (group < 0) continue;   // codes of 1000 and more are not drawn
    const int64_t x = g.timeAreaX + (static_cast<int64_t>(e.position) - g.leftSample) / spp;
    if (x >= g.body.right) break;
    if (x == lastX && e.command == lastCode) continue;
    lastX = static_cast<int>(x);
    lastCode = e.command;
    if (group != lastGroup) {
      HGDIOBJ previous = SelectObject(dc, SkinPens.controlTrack[group]);
      if (!old) old = previous;
      lastGroup = group;
    }
    MoveToEx(dc, static_cast<int>(x), bottom - 6, nullptr);
    LineTo(dc, static_cast<int>(x + strokes[group].k / spp), bottom - 16 - strokes[group].h);
  }
  if (old) SelectObject(dc, old);
  LeaveLock(BackBufferDcLock);
  LeaveLock(EdlLock);
  if (blit) BlitMtRows(row);
}
