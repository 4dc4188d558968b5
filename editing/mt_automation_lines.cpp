// DrawTrackAutomationLines (see editing/mt_automation_lines.h).
#include "editing/mt_automation_lines.h"
#include <windows.h>
#include "editing/multitrack_view.h"
#include "mixer/automation_entries.h"
#include "session/edl_tables.h"
#include "shell/critical_sections.h"
#include "shell/skin.h"

namespace {

// part / (whole / t), in integers: the row's share of the whole first. A row
// too low for lines (t 0 or less) gets no height; the share is at least 1.
int32_t Part(int64_t part, int64_t whole, int32_t t) {
  if (t <= 0) return 0;
  // Dividing the whole first truncates the share, so tall rows can come out slightly high: 5000 of
  // 10000 with t = 190 gives a share of 52 and a result of 96, not 95.
  const int64_t share = whole / t;
  return (int32_t)(part / (share > 0 ? share : 1));
}
// value x 100 / (F / t).
int32_t Scaled(int64_t value, int64_t full, int32_t t) { return Part(value * 100, full, t); }

// Lit pens of groups 0 to 6 sit at 0 to 6 and their dimmed ones at 7 to 13. kLineOther is itself
// 7, so it must be taken out before the indexing or it would pick the dimmed fader pen.
HPEN PenOf(int group, bool dimmed) {
  if (group == kLineOther) return dimmed ? SkinPens.grey160 : SkinPens.white1;
  return SkinPens.automation[group + (dimmed ? 7 : 0)];
}

// True for 45, 50, 55, 60, 65 and 70.
bool IsAuxLevel(int p) { return p >= 45 && p <= 70 && (p - 45) % 5 == 0; }

}  // namespace

// The first match wins, so tests for single numbers stand ahead of the ranges containing them: 7
// before 5 to 25, 33 before 26 to 37, 45 before 44 to 73. Moved below its range, a value parameter
// would get the fixed height.
AutomationLineShape AutomationLineShapeOf(int type, int d, int32_t v, int32_t t) {
  // Half the usable height: t = 40 gives a share of 250 and 5000 / 250 = 20 pixels.
  const AutomationLineShape sw = {kLineSwitches, Part(5000, 10000, t), 1, 1};
  if (type == kMixerOutput) {
    if (d == kOutFader) return {kLineFaders, Scaled(v, 40000, t), 1, 1};
    if (d != kAutomationPlugInType) return sw;
  } else if (type == kMixerRtn) {
    if (d == kRtnAuxMasterFader) return {kLineAux, Scaled(v, 40000, t), 1, 1};
    if (d == kRtnXYPan || d == kRtnXYPanIn) return {kLineXy, Scaled(60, 10000, t), 1, 1};
    if (d == kRtnXYSub || d == kRtnXYCenter) return {kLineXy, Scaled(v, 40000, t), 1, 1};
    if (d == kRtnMute) return sw;
    if (d == kRtnFader) return {kLineFaders, Scaled(v, 40000, t), 1, 1};
  } else {
    if (d == kInFader) return {kLineFaders, Scaled(v, 40000, t), 1, 1};
    if (d == kInMute) return sw;
    // The height follows the sign of v, so a negative value ends the line below the plot's top.
    // With t = 66 the share is 100, and v = 33 gives 33 pixels.
    if (d == 7 || d == 10 || d == 13 || d == 16 || d == 19) return {kLineEq, Part((int64_t)v * 100, 6600, t), 0, 0};
    if ((d >= 5 && d <= 25)) return {kLineEq, Scaled(75, 10000, t), 0, 0};
    if (d == 33 || d == 38 || d == 39) return {kLineDynamics, Scaled(v, 40000, t), 0, 0};
    if ((d >= 26 && d <= 37) || d == 40 || d == 41) return {kLineDynamics, Scaled(25, 10000, t), 0, 0};
    if (IsAuxLevel(d)) return {kLineAux, Scaled(v, 40000, t), 0, 0};
    if (d >= 44 && d <= 73) return {kLineAux, Scaled(40, 10000, t), 0, 0};
    if (d == kInXYPan || d == kInXYPanIn) return {kLineXy, Scaled(60, 10000, t), 1, 1};
    if (d == kInXYSub || d == kInXYCenter) return {kLineXy, Scaled(v, 40000, t), 1, 1};
  }
  // In the input branch 34 and 45 have already returned above, so here they matter only for the
  // returns.
  bool pan = d == 3 || d == 34 || d == 45 || d == 104;
  return {d == kAutomationPlugInType ? kLinePlugIn : kLineOther, Part(1500, 10000, t), 1, pan ? 1 : 0};
}

void DrawAutomationEntryLines(HDC dc, const AutomationEntry* list, int32_t count, int type,
                              const AutomationLinePlot& plot) {
  if (!dc || !list) return;
  const uint32_t spp = plot.samplesPerPixel ? plot.samplesPerPixel : 1;
  HGDIOBJ oldPen = SelectObject(dc, PenOf(kLineOther, plot.dimmed));
  int32_t lastX = INT32_MIN, lastType = -1;
  for (int i = 0; i < count && list[i].kind != -1; i++) {
    const AutomationEntry& e = list[i];
    // Skipping these first also keeps the subtraction below from going under zero.
    if (e.position < plot.firstSample) continue;
    const int32_t x = plot.originX + (int32_t)((e.position - plot.firstSample) / spp);
    // Ending the walk here relies on the list being in rising position order.
    if (x >= plot.right) break;
    if (plot.filtered && !AutomationEntryMatchesFilter(e)) continue;
    // Compared with the last entry that passed the filter, so of several entries of one type on
    // one pixel the first shows its value. Types A, B, A at one x are all three drawn.
    const bool repeat = x == lastX && e.dataType == lastType;
    lastX = x;
    lastType = e.dataType;
    if (repeat) continue;
    AutomationLineShape s = AutomationLineShapeOf(type, e.dataType, e.value, plot.t);
    if (plot.otherSlopeWidth && (s.group == kLineOther || s.group == kLinePlugIn)) s.slopeWidth = 1;
    // At 100 samples per pixel a slope of 4800 slants over 48 pixels; a slope shorter than one
    // pixel gives an upright line.
    int32_t width = (int32_t)((uint32_t)(e.slope > 0 ? e.slope : 1) / spp);
    // One sample's width: 1 pixel at one sample per pixel, otherwise 0.
    if (!s.slopeWidth) width = (int32_t)(1 / spp);
    SelectObject(dc, PenOf(s.group, plot.dimmed));
    MoveToEx(dc, x, plot.base, nullptr);
    LineTo(dc, s.ramp ? x + width : x, plot.top - s.height);
  }
  // Gives the caller's pen back, so no skin pen stays selected in dc.
  SelectObject(dc, oldPen);
}

int DrawTrackAutomationLines(int row, int blit) {
  // With the automation mode off, the display setting alone still draws the lines, but dimmed.
  if (!AutomationMode && !MtAutomationDisplay) return 0;
  if (!MtSurfaces.window) return 0;
  const bool dimmed = !AutomationMode;
  const MtViewGeometry& g = MtView;
  const uint32_t spp = g.samplesPerPixel ? g.samplesPerPixel : 1;
  const int32_t right = g.timeArea.right > g.timeAreaX ? g.timeArea.right : g.body.right;
  // EdlLock is taken before BackBufferDcLock, and each row's TrackProcessLock inside both; they
  // are released in reverse.
  EnterLock(EdlLock);
  EnterLock(BackBufferDcLock);
  HDC dc = MtBackDc();
  for (int r = g.firstVisibleRow; r < g.firstVisibleRow + g.visibleRows && r < kMtRowCount; r++) {
    // -2 the dirty rows; a display row alone; -1 and every value above 37 all visible rows.
    if (row == -2 ? !MtDirtyRows[r] : row >= 0 && row <= 37 && r != row) continue;
    int channel = MtTrackOrder[r];
    if (channel < 0 || channel >= kMixerChannelCount) continue;   // the Control Track
    // rowY counts from the first visible row, while MtDirtyRows and MtTrackOrder take the display
    // row itself.
    const int32_t y = g.rowY[r - g.firstVisibleRow];
    // A row 64 high has t = 40, base at y + 58 and top at y + 48, so a full-height line ends at y
    // + 8. Even at height 0 a line spans the 10 pixels between base and top.
    const int32_t base = y + g.rowHeight - 6, top = y + g.rowHeight - 16, t = g.rowHeight - 24;
    if (t <= 0) continue;   // too low to hold the lines
    const int type = MixerChannelTypeOfChannel(channel);
    AutomationLinePlot plot = {};
    plot.originX = g.timeAreaX;
    plot.right = right;
    plot.base = base;
    plot.top = top;
    plot.t = t;
    plot.firstSample = g.leftSample;
    plot.samplesPerPixel = spp;
    plot.dimmed = dimmed;
    // The filter acts only on rows of its own channel type; the other rows show all their entries.
    plot.filtered = ViewFilterMode && AutomationTypeFilter.channelType == type;
    // Waits for the strip pass serving the plug-in requests sent meanwhile.
    EnterLockServingSentMessages(&TrackProcessLock);
    int32_t count;
    AutomationEntry* list = AutomationListOf(channel, &count);
    DrawAutomationEntryLines(dc, list, count, type, plot);
    LeaveLock(TrackProcessLock);
  }
  LeaveLock(BackBufferDcLock);
  LeaveLock(EdlLock);
  // Copied to the window only after the locks are released.
  if (blit) BlitMtRows(row > 37 ? -1 : row);
  return 0;
}
