// The one window procedure of the mixer views (see mixer/mixer_view_procedure.h).
#include "mixer/mixer_view_procedure.h"
#include <algorithm>
#include "mixer/exploded_mixer_view.h"
#include "mixer/strip_order_and_solo.h"
#include "mixer/strip_zone_handlers.h"
#include "shell/critical_sections.h"
#include "shell/popups.h"
#include "shell/shell_state.h"
#include "shell/title_bars.h"
#include "shell/view_windows.h"
#include "shell/window_helpers.h"
#include "shell/worker_threads.h"

int MixerStripsForWidth(int width, int stripWidth) {
  return std::max(1, std::min(kMixerChannelCount, width / std::max(1, stripWidth)));
}

namespace {

void Invalidate(HWND w) { InvalidateRect(w, nullptr, FALSE); }

void Paint(const MixerViewProcedure& r, HWND w) {
  PAINTSTRUCT ps;
  HDC paintDc = BeginPaint(w, &ps);
  HDC dc = r.strips->windowDc ? r.strips->windowDc : paintDc;
  EnterLock(MixerPaintLock);
  DrawChildTitleBar(w, dc, true, false);
  r.paint(dc);
  LeaveLock(MixerPaintLock);
  EndPaint(w, &ps);
  r.drawTitle(0);
}

MixerRightButton RightButtonOf(const MixerViewProcedure& r) {
  return MixerRightButton{r.view,      r.right,     r.scroll,      r.lockToggled ? r.closeBox : nullptr,
                          r.header(),  r.hold,      r.endScroll,   r.lockToggled,
                          r.rightClick};
}

// A user's sizing of a view sized in whole strips: the width snaps to whole
// strips on the side being dragged.
LRESULT Sizing(const MixerViewProcedure& r, RECT* s, WPARAM edge) {
  const int frameX = Shell.screen.sizeFrameX2;
  const int width = MixerStripsForWidth(int(s->right - s->left) - frameX, r.stripWidth()) * r.stripWidth() + frameX;
  if (edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT) s->right = s->left + width;
  else if (edge != WMSZ_TOP && edge != WMSZ_BOTTOM) s->left = s->right - width;
  const int before = r.strips->state->visibleStrips;
  r.layout(s);
  r.clamp();
  if (r.rebuildFlag && r.strips->state->visibleStrips == before && (edge == WMSZ_TOP || edge == WMSZ_BOTTOM))
    *r.rebuildFlag = 0;
  return TRUE;
}

void Sized(const MixerViewProcedure& r) {
  const int before = r.strips->state->visibleStrips;
  r.layout(nullptr);
  if (r.clamp) r.clamp();
  // A size set by the program (a layout recall, a move by another window)
  // composes newly shown strips at once; a user's sizing of the Full mixer
  // does so when it ends.
  const bool userSizing = r.userSizing && *r.userSizing;
  if (r.composeShown && !userSizing && r.strips->state->visibleStrips > before && r.strips->stripImage)
    r.composeShown();
}

LRESULT EndSizeLoop(const MixerViewProcedure& r, HWND w) {
  if (r.userSizing) *r.userSizing = 0;
  r.layout(nullptr);
  if (!r.rebuildFlag || *r.rebuildFlag) {
    ValidateRect(w, nullptr);
    if (!PostDeferredWorkMessage(r.deferredRefresh, 0, 1)) r.composeShown();
  }
  return 0;
}

void LeftPress(const MixerViewProcedure& r, HWND w, LPARAM lp) {
  if (r.hidesExplodedItOpened && Views.explodedMixer && IsWindowVisible(Views.explodedMixer) &&
      ExplodedMixer.returnView == w)
    HideExplodedMixer();
  ActivateView(w);
  const POINT p = MixerPointOf(lp);
  LastClickPoint = p;
  if (r.singleClick) *r.singleClick = 0;
  if (MixerPointIn(*r.closeBox, p)) {
    r.hide();
    return;
  }
  if (r.captionMoves && MixerPointIn(*r.caption, p)) {
    BeginCaptionDrag(w);
    return;
  }
  const MixerViewState& s = *r.strips->state;
  const bool nameBand = p.y >= MixerViewTitleHeight();
  if (p.y < r.header()) {
    if (!r.holdFlag) {
      if (nameBand) SelectionStepOnShownStrip(w, s.shownSlot);
      return;
    }
    if (r.singleClick) *r.singleClick = 1;
    *r.holdFlag = 1;
    if (nameBand) BeginMixerBandSelection(*r.strips, p, r.bandEdgeStep);
    return;
  }
  if (!r.holdFlag) {
    r.clickZone();
    return;
  }
  if (r.clickZone()) {
    if (r.singleClick) *r.singleClick = 1;
    Invalidate(w);
    return;
  }
  // Not taken: the edge bands step a strip; the press holds the strip area.
  // A press in an edge band counts as taken for the Full mixer's double
  // click even where there is no strip to step to.
  if (r.singleClick && (p.x >= r.client->right - kMixerEdgeBand || p.x < kMixerEdgeBand)) *r.singleClick = 1;
  if (const int d = MixerEdgeStepDirection(p.x, r.client->right, s.firstVisibleStrip, s.visibleStrips)) {
    r.edgeStep(d);
    Sleep(50);
  }
  RECT area = {0, r.header(), r.client->right, r.client->bottom};
  ClipCursorToClientRect(w, &area);
  *r.holdFlag = 1;
  Invalidate(w);
}

void MouseMove(const MixerViewProcedure& r, HWND w, WPARAM wp, LPARAM lp) {
  const POINT p = MixerPointOf(lp);
  if (MixerDragMode != 0 && CurrentZone.view == r.view) {
    MixerZoneMouseMove(p);
    return;
  }
  if (!r.holdFlag || !(wp & MK_LBUTTON)) return;
  if (StepMixerBandSelection(*r.strips, p, r.bandEdgeStep)) return;
  const MixerViewState& s = *r.strips->state;
  if (*r.holdFlag && p.y >= r.header())
    MixerHeldEdgeStep(w, p, r.client->right, s.firstVisibleStrip, s.visibleStrips, r.edgeStep);
}

void LeftRelease(const MixerViewProcedure& r) {
  // A strip-area hold or a name-band press kept the cursor in its area.
  if (!r.holdFlag || *r.holdFlag) ClipCursor(nullptr);
  if (r.holdFlag) {
    *r.holdFlag = 0;
    EndMixerBandSelection();
  }
  EndMixerZoneDrag(r.view);
  if (r.endsThresholdOverlay) EndThresholdOverlay();
  if (r.followsLeftRelease) r.follow();
}

}  // namespace

LRESULT RunMixerViewProcedure(const MixerViewProcedure& r, HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_PAINT: Paint(r, w); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETFOCUS:
      if (r.previousFocus && Shell.focusedView != w) *r.previousFocus = Shell.focusedView;
      Shell.focusedView = w;
      RestoreTopMostPopups();
      return 0;
    case WM_GETMINMAXINFO:
      if (r.trackLimits && r.trackLimits(reinterpret_cast<MINMAXINFO*>(lp))) return 0;
      break;
    case WM_WINDOWPOSCHANGING:
      if (r.fixWindowSize) r.fixWindowSize(reinterpret_cast<WINDOWPOS*>(lp));
      break;
    case WM_SIZING:
      if (!r.stripWidth) break;
      return Sizing(r, reinterpret_cast<RECT*>(lp), wp);
    case WM_SIZE: Sized(r); return 0;
    case WM_ENTERSIZEMOVE:
      if (!r.userSizing) break;
      *r.userSizing = 1;
      return 0;
    case WM_EXITSIZEMOVE:
      if (!r.deferredRefresh) break;
      return EndSizeLoop(r, w);
    case WM_LBUTTONDOWN:
      if (!ModalPopupActive.load()) LeftPress(r, w, lp);
      return 0;
    case WM_MOUSEMOVE: MouseMove(r, w, wp, lp); return 0;
    case WM_LBUTTONUP: LeftRelease(r); return 0;
    case WM_LBUTTONDBLCLK:
      if (!r.doubleClick) break;
      // The second press of a double click: where the first click was taken
      // (a switch, a fader) it is a press of its own, so a double-clicked
      // mute toggles twice.
      if (*r.singleClick) return RunMixerViewProcedure(r, w, WM_LBUTTONDOWN, wp, lp);
      r.doubleClick();
      return 0;
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP:
      if (r.holdFlag) *r.holdFlag = 0;   // the right button's release ends a left-button hold
      [[fallthrough]];
    case WM_RBUTTONDOWN:
    case WM_TIMER:
      if (HandleMixerRightButton(w, RightButtonOf(r), m, wp, lp)) return 0;
      break;
    case kMixerScrollVerticalMessage:
      if (!r.scrollTo) break;
      TakeMixerVerticalScroll(w);
      return 0;
    case kMixerScrollChannelMenuMessage: {
      if (!r.scrollTo) break;
      const int slot = ChooseMixerScrollChannel(w, *r.scroll, wp, r.strips->state->firstVisibleStrip);
      if (slot < 0) return 0;
      r.scrollTo(slot);
      SetCurrentMixerStrip(slot);
      Invalidate(w);
      r.follow();
      return 0;
    }
    case WM_MOUSEWHEEL:
      if (MixerZoneDragBusy() || (r.scroll && r.scroll->active.load())) return 0;
      r.stepCurrent(GET_WHEEL_DELTA_WPARAM(wp) < 0, (GET_KEYSTATE_WPARAM(wp) & MK_SHIFT) != 0);
      r.follow();
      return 0;
    case WM_KEYDOWN:
      if (RunMixerViewKey(wp, r.tabKey, r.numpadKeys)) return 0;
      if (RunMixerTransportKey(wp)) return 0;
      return r.keyDown(wp);
    case WM_SYSKEYDOWN:
      if (r.numpadKeys && RunMixerViewSysKey(wp)) return 0;
      break;
    case WM_KEYUP: r.follow(); return 0;
    case WM_SETCURSOR:
      if (SetMixerViewCursor(lp, r.scroll)) return TRUE;
      break;
    case WM_CLOSE: r.hide(); return 0;
    default: break;
  }
  return DefWindowProcA(w, m, wp, lp);
}
