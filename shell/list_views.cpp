// The list views' shared answers (see list_views.h).
#include "shell/list_views.h"
#include "shell/shell_state.h"
#include "shell/title_bars.h"

void PaintListViewFrame(HWND view, HDC kept, void (*draw)(HDC dc, int arg), int arg) {
  PAINTSTRUCT ps;
  // The BeginPaint and EndPaint pair draws nothing and just validates the update region, without
  // which WM_PAINT would keep coming. The drawing then uses a DC that isn't clipped to that
  // region, so the title bar is painted whole.
  BeginPaint(view, &ps);
  EndPaint(view, &ps);
  HDC dc = kept ? kept : GetDC(view);
  DrawChildTitleBar(view, dc, true, false);
  if (draw) draw(dc, arg);
  // A kept DC stays with the view; one taken here with GetDC must go back.
  if (dc != kept) ReleaseDC(view, dc);
}

void FocusListView(HWND view, HWND list) {
  Shell.focusedView = view;
  if (list) SetFocus(list);
}

bool ListViewKeepsCursor() { return Shell.messageBoxUp || PunchOutPending; }

LRESULT ListViewMinimumSize(LPARAM minMaxInfo, int width, int height) {
  MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(minMaxInfo);
  info->ptMinTrackSize.x = width;
  info->ptMinTrackSize.y = height;
  return 0;
}

LRESULT ListViewColours(WPARAM listDc, COLORREF colour, HBRUSH brush) {
  SetBkColor(reinterpret_cast<HDC>(listDc), colour);
  return reinterpret_cast<LRESULT>(brush ? brush : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}
