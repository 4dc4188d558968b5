// The Zoom mixer view (see mixer/zoom_mixer_view.h).
#include "mixer/zoom_mixer_view.h"
#include <algorithm>
#include <cstdio>
#include "editing/editing_services.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "mixer/full_mixer_view.h"
#include "mixer/mixer_setter.h"
#include "mixer/mixer_view_frame.h"
#include "mixer/mixer_view_procedure.h"
#include "mixer/strip_order_and_solo.h"
#include "mixer/strip_zone_handlers.h"
#include "mixer/wide_mixer_view.h"
#include "session/edl_file.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/title_bars.h"
#include "shell/view_windows.h"
#include "shell/window_helpers.h"
#include "shell/worker_threads.h"

// Composes a run of neighbouring strips side by side into one tall memory image and shows a
// window-high section of it. Horizontal scrolling changes the first visible strip and composes
// again, while vertical scrolling only moves the offset into the finished image. The marker of the
// current strip is drawn on the window and never into the image, so copying the image back erases
// it. Layout has to precede Clamp and the build, because both depend on the client size and the
// visible strip count. Follow carries a changed current strip on to the solo state and the linked
// views.
ZoomMixerViewRecord ZoomMixer;

namespace {

constexpr int kMaxStrips = kMixerChannelCount;

MixerStripView& V() { return ZoomStripView; }
MixerViewState& S() { return ZoomMixerView; }
int StripWidth() { return MixerSkinWidth(MixerStripBackground(1, kMixerInput), 96); }
int ImageHeight() { return MixerSkinHeight(MixerStripBackground(1, kMixerInput), 4294); }
int Header() { return SkinMetrics.zoomMixerHeader > 0 ? SkinMetrics.zoomMixerHeader : 58; }
int FrameX() { return Shell.screen.sizeFrameX2; }
int FrameY() { return Shell.screen.sizeFrameY2; }
// Rows left for strips under the header, 0 when the client is shorter than the header.
int AreaHeight() { return std::max(0, int(ZoomMixer.client.bottom) - Header()); }
int VisibleFor(int width) { return MixerStripsForWidth(width, StripWidth()); }
bool Visible() { return Views.zoomMixer && IsWindowVisible(Views.zoomMixer); }

// Run after every change of offset, first strip or size. The last first strip is the one that
// still fills the view. With an image of 4294 rows and an area of 900 the offset may reach 3394,
// and an area taller than the image forces it to 0.
void Clamp() {
  MixerViewState& s = S();
  const int visible = std::max(1, std::min(s.visibleStrips, kMaxStrips));
  s.firstVisibleStrip = std::max(0, std::min(s.firstVisibleStrip, kMaxStrips - visible));
  s.verticalOffset = std::max(0, std::min(s.verticalOffset, std::max(0, ImageHeight() - AreaHeight())));
}

void Invalidate() {
  if (Views.zoomMixer) InvalidateRect(Views.zoomMixer, nullptr, FALSE);
}

void DrawMarker(HDC dc) {
  const int k = CurrentMixerStrip, f = S().firstVisibleStrip;
  // Reset before the early return, so that a marker which is not drawn leaves nothing for the
  // erase to restore.
  ZoomMixer.markerSlot = -1;
  if (!dc || k < f || k >= f + S().visibleStrips) return;
  HBRUSH marker = MixerHotChannelBrush();
  // Positions count from the first visible strip: with strips 96 wide, current strip 7 and first
  // strip 5, x is 192, and the two bars cover 192 to 194 and 286 to 288.
  const int x = (k - f) * StripWidth();
  RECT l = {x, Header(), x + 2, ZoomMixer.client.bottom};
  RECT r = {x + StripWidth() - 2, Header(), x + StripWidth(), ZoomMixer.client.bottom};
  FillRect(dc, &l, marker);
  FillRect(dc, &r, marker);
  ZoomMixer.markerSlot = k;
  // Kept for EraseZoomMixerCurrentChannelMarker, which restores exactly this strip even if the
  // current strip has changed since.
  ZoomMixer.markerRect = RECT{x, Header(), x + StripWidth(), ZoomMixer.client.bottom};
}

// Only repaints: the image holds the full strip height, so no strip has to be composed again.
void ScrollVertically(int delta) {
  S().verticalOffset += delta;
  Clamp();
  Invalidate();
}

void PageSection(bool next) {
  const int type = MixerChannelTypeOfChannel(MixerStripOrder[std::max(0, std::min(CurrentMixerStrip, kMixerChannelCount - 1))]);
  const int scroll = MixerSectionScroll(type, S().verticalOffset, AreaHeight(), ImageHeight(), next);
  // A negative result means there is no section to go to.
  if (scroll < 0) return;
  S().verticalOffset = scroll;
  Clamp();
  Invalidate();
}

// The name band's selection gesture at the view's edges: one strip on.
void BandEdgeStep(int direction) { ScrollZoomMixerTo(S().firstVisibleStrip + direction); }

void Follow() {
  // Each change of the current strip is passed on once; without this test every call would run the
  // solo follow and move the linked views again.
  if (CurrentMixerStrip == ZoomMixer.lastFollowedStrip) return;
  ZoomMixer.lastFollowedStrip = CurrentMixerStrip;
  if (MixerSolo.followsHotTrack) SoloFollowHotTrack(CurrentMixerStrip, 0);
  SyncViewsToZoomMixer();
}

// A press or a held move at an edge of the strip area: the current strip one on.
void EdgeStep(int direction) {
  StepZoomMixerCurrentStrip(direction > 0, 0);
  // Called directly so that the other views keep up while the button is still held.
  Follow();
}

void JumpGroup(bool next) {
  const int f = MixerTypeGroupJump(S().firstVisibleStrip, next);
  if (f < 0) return;
  ScrollZoomMixerTo(f);
  // Read back after the scroll, because ScrollZoomMixerTo may stop short of the group's start to
  // keep the view filled.
  SetCurrentMixerStrip(S().firstVisibleStrip);
  Invalidate();
}

void Hold(HWND w) {
  // The header is left out, so the drag area is the strip area alone.
  RECT area = {0, Header(), ZoomMixer.client.right, ZoomMixer.client.bottom};
  BeginMixerScrollDrag(w, ZoomMixer.scroll, area, true);
}

// A right click in the strip area released within 200 ms.
void RightClick(HWND, POINT p, WPARAM keys) {
  // Stored before RightClickZoomMixerZone is called, which gets no point as an argument.
  LastClickPoint = p;
  MixerStripPoint sp;
  const bool onStrip = MixerPointToStrip(kMixerViewZoom, p, &sp);
  // Ctrl on a strip takes that strip to the Full mixer and brings its window forward. Ctrl beside
  // the strips does nothing, and neither case reaches the transport.
  if (keys & MK_CONTROL) {
    if (!onStrip) return;
    SetCurrentMixerStrip(sp.slot);
    ScrollFullMixerTo(sp.slot);
    DrawFullMixerCurrentChannelMarker(sp.slot);
    if (Views.fullMixer) {
      ShowWindow(Views.fullMixer, SW_SHOWNA);
      ActivateView(Views.fullMixer);
    }
    return;
  }
  if (GetKeyState(VK_MENU) < 0 || (keys & MK_LBUTTON)) return;
  // A zone that handles the click itself keeps it from toggling the playback.
  if (RightClickZoomMixerZone()) return;
  if (CurrentEngineState.load() != kEngineLiveInput) ToggleMtPlay(0);
}

LRESULT KeyDown(WPARAM key) {
  const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  switch (key) {
    // Invalidated separately, because ScrollZoomMixerTo returns without a repaint when the view is
    // there already and the marker still has to move.
    case VK_HOME: ScrollZoomMixerTo(0); SetCurrentMixerStrip(0); Invalidate(); return 0;
    case VK_END:
      ScrollZoomMixerTo(kMixerChannelCount - 1);
      SetCurrentMixerStrip(kMixerChannelCount - 1);
      Invalidate();
      return 0;
    case VK_LEFT:
      // Ctrl+Shift jumps by group, Ctrl scrolls to the start and leaves the current strip as it
      // is, and a plain key steps the current strip, by a page with Shift.
      if (ctrl && shift) JumpGroup(false);
      else if (ctrl) ScrollZoomMixerTo(0);
      else StepZoomMixerCurrentStrip(0, shift);
      return 0;
    case VK_RIGHT:
      if (ctrl && shift) JumpGroup(true);
      else if (ctrl) ScrollZoomMixerTo(kMixerChannelCount - 1);
      else StepZoomMixerCurrentStrip(1, shift);
      return 0;
    // The Ctrl step of 20000 relies on Clamp to stop at the image's edge: from offset 300 it gives
    // -19700, which becomes 0.
    case VK_UP: ScrollVertically(ctrl ? -20000 : shift ? -200 : -30); return 0;
    case VK_DOWN: ScrollVertically(ctrl ? 20000 : shift ? 200 : 30); return 0;
    case VK_PRIOR: PageSection(false); return 0;
    case VK_NEXT: PageSection(true); return 0;
    default: return 0;
  }
}

void PaintBelowTitle(HDC dc) {
  TileMixerHeaderBand(dc, ZoomMixer.client.right, MixerViewTitleHeight(), Header());
  DrawZoomMixerChannelNames(dc);
  DrawSelectionHighlights(Views.zoomMixer);
  // Held to the strips the image has room for, as the visible count could otherwise ask for
  // columns outside it.
  const int width = std::min(S().visibleStrips, ZoomMixer.imageSlots) * StripWidth();
  ShowMixerStripImage(dc, V(), width, AreaHeight(), ZoomMixer.client);
  // Last, since the strip image would cover it.
  DrawMarker(dc);
}

bool TrackLimits(MINMAXINFO* mm) {
  // The window keeps room for one whole strip and 350 rows of it, and cannot grow taller than the
  // full image.
  mm->ptMinTrackSize.x = FrameX() + StripWidth();
  mm->ptMinTrackSize.y = Header() + FrameY() + 350;
  mm->ptMaxTrackSize.y = Header() + ImageHeight() + FrameY();
  return true;
}

}  // namespace

// An existing window is only shown again, without taking the focus. Returns 0 on success and 2
// when the window cannot be created.
int CreateZoomMixerWindow() {
  if (Views.zoomMixer) {
    ShowWindow(Views.zoomMixer, SW_SHOWNA);
    return 0;
  }
  MixerStripView& v = V();
  InitMixerStripView(v, 1, false, &S(), Header());
  const int n = VisibleFor(StripWidth() * 6);
  const int width = n * StripWidth() + FrameX();
  // On a screen 1080 high with an image of 4294 rows this gives 1000; on a very short screen the
  // lower limit wins.
  const int height = std::max(Header() + FrameY() + 350, std::min(ImageHeight(), GetSystemMetrics(SM_CYSCREEN) - 80));
  HINSTANCE instance = Shell.instance ? Shell.instance : GetModuleHandleA(nullptr);
  HWND w = CreateWindowExA(0, "KELVARION_ZOOMMIXER", "Z Mixer", WS_POPUP | WS_CLIPSIBLINGS | WS_THICKFRAME, 40, 60,
                           width, height, Shell.mainWindow, nullptr, instance, nullptr);
  if (!w) return 2;
  Views.zoomMixer = w;
  v.window = w;
  v.windowDc = GetDC(w);
  // Sized for the whole screen width, so that a wider window needs no new image: a screen of 1920
  // with strips of 96 gives 20 slots. It must be set before LayoutZoomMixer, which limits the
  // visible strips by it.
  ZoomMixer.imageSlots = std::max(1, std::min(kMaxStrips, GetSystemMetrics(SM_CXSCREEN) / StripWidth()));
  S().firstVisibleStrip = 0;
  LayoutZoomMixer(nullptr);
  BuildZoomMixerStrips();
  return 0;
}

void DestroyZoomMixerWindow() {
  HWND w = V().window;
  ReleaseMixerStripImage(V());
  if (w) DestroyWindow(w);
  if (Views.zoomMixer == w) Views.zoomMixer = nullptr;
}

void HideZoomMixer() {
  if (Views.zoomMixer) ShowWindow(Views.zoomMixer, SW_HIDE);
}

void LayoutZoomMixer(const RECT* sizing) {
  // During a resize the client is derived from the proposed rectangle and the frame, as the window
  // does not have that size yet.
  const RECT c = MixerViewClient(Views.zoomMixer, sizing, FrameX(), FrameY());
  ZoomMixer.client = c;
  PlaceMixerViewTitleBoxes(c, MixerViewTitleHeight(), &ZoomMixer.closeBox, &ZoomMixer.caption);
  S().visibleStrips = std::min(VisibleFor(c.right), std::max(1, ZoomMixer.imageSlots));
  V().headerHeight = Header();
}

void BuildZoomMixerStrips() {
  // Cleared before composing, so that a refresh requested while the strips are being composed
  // stays pending.
  ZoomMixerRefreshPending.store(false);
  if (!EnsureMixerStripImage(V(), ZoomMixer.imageSlots * StripWidth(), ImageHeight())) return;
  Clamp();
  // Near the end fewer strips may remain than fit in the view, and MixerStripOrder must not be
  // read past its end.
  const int count = std::min(S().visibleStrips, kMaxStrips - S().firstVisibleStrip);
  for (int i = 0; i < count && i < ZoomMixer.imageSlots; i++)
    ComposeMixerStrip(V(), kMixerViewZoom, 1, i * StripWidth(), S().firstVisibleStrip + i);
  Invalidate();
}

void RefreshZoomMixerStrips() { BuildZoomMixerStrips(); }

// Shows the image as it stands without composing it, and has the exploded mixer repainted as well.
void RedrawZoomMixerStripImage() {
  Clamp();
  Invalidate();
  if (Views.explodedMixer) InvalidateRect(Views.explodedMixer, nullptr, FALSE);
}

void ScrollZoomMixerTo(int slot) {
  const int visible = std::max(1, S().visibleStrips);
  const int first = std::max(0, std::min(slot, kMaxStrips - visible));
  // The comparison uses the clamped value, so scrolling further at either end costs no new build.
  if (first == S().firstVisibleStrip) return;
  S().firstVisibleStrip = first;
  BuildZoomMixerStrips();
}

void ScrollZoomMixerToRow(int channel, int top) {
  const int slot = GetMixerStripOfChannel(channel);
  const MixerViewState& s = S();
  if (!Visible() || slot < s.firstVisibleStrip || slot >= s.firstVisibleStrip + std::max(1, s.visibleStrips)) return;
  S().verticalOffset = top;
  Clamp();
  Invalidate();
}

void ScrollZoomMixerToSection(int sectionY) {
  if (!Visible()) return;
  // Puts the section's row at the lower edge: for sectionY 1500 and an area of 900 rows the offset
  // is 600.
  S().verticalOffset = std::max(0, std::min(sectionY - AreaHeight(), ImageHeight() - AreaHeight()));
  Clamp();
  Invalidate();
  DrawZoomMixerCurrentChannelMarker(CurrentMixerStrip);
}

void ScrollZoomMixerBy(int delta) { ScrollVertically(delta); }

void ShowZoomMixerStrip(int slot) {
  const int f = S().firstVisibleStrip, visible = std::max(1, S().visibleStrips);
  // With strips 10 to 15 visible, slot 18 scrolls to 18 - 6 + 1 = 13. A strip that is visible
  // already needs only a repaint.
  if (slot < f) ScrollZoomMixerTo(slot);
  else if (slot >= f + visible) ScrollZoomMixerTo(slot - visible + 1);
  else Invalidate();
}

void StepZoomMixerCurrentStrip(int right, int page) {
  int first = S().firstVisibleStrip;
  // The call may also move the first strip, which goes in and comes back through `first`. A
  // negative result leaves everything as it was.
  const int k = StepMixerStrip(CurrentMixerStrip, first, S().visibleStrips, right != 0, page != 0, &first);
  if (k < 0) return;
  ScrollZoomMixerTo(first);
  SetCurrentMixerStrip(std::max(0, std::min(k, kMixerChannelCount - 1)));
  Invalidate();
}

// The link options: navLink3 links the Full and Zoom mixers, navLink2 makes
// the MultiTrack follow the Zoom mixer.
void EndZoomMixerScroll() {
  // The steps of the drag copy the image without its marker, so the marker is drawn again when the
  // drag ends.
  if (EndMixerScrollDrag(Views.zoomMixer, ZoomMixer.scroll)) DrawZoomMixerCurrentChannelMarker(CurrentMixerStrip);
}

void DetectZoomMixerHorizontalDrag() { DecideMixerScrollDirection(Views.zoomMixer, ZoomMixer.scroll); }

void TrackZoomMixerVerticalScroll() {
  const int delta = MixerScrollStep(ZoomMixer.scroll);
  // Without a window DC there is nothing to draw on, because this path paints directly instead of
  // waiting for a paint message.
  if (delta == 0 || !V().windowDc) return;
  EnterLock(MixerPaintLock);
  const int before = S().verticalOffset;
  S().verticalOffset += delta;
  Clamp();
  // At the edge of the image Clamp takes the step back, and the copy is left out.
  if (S().verticalOffset != before)
    ShowMixerStripImage(V().windowDc, V(), std::min(S().visibleStrips, ZoomMixer.imageSlots) * StripWidth(),
                        AreaHeight(), ZoomMixer.client);
  LeaveLock(MixerPaintLock);
}

// Passes the current strip to the Full mixer, the MultiTrack and the Wide mixer, each under its
// own link option. A locked Zoom mixer passes nothing on, and a locked Full or Wide mixer is left
// where it is.
void SyncViewsToZoomMixer() {
  if (S().locked) return;
  const int k = std::max(0, std::min(CurrentMixerStrip, kMixerChannelCount - 1));
  if (Prefs.navLink3 && !FullMixerView.locked) {
    const int f = FullMixerView.firstVisibleStrip, visible = std::max(1, FullMixerView.visibleStrips);
    if (k < f) ScrollFullMixerTo(k);
    else if (k >= f + visible) ScrollFullMixerTo(k - visible + 1);
  }
  if (Prefs.navLink2) ShowMtTrack(MixerStripOrder[k], 0);
  if (Prefs.navLink4 && !WideMixerView.locked && Views.wideMixer && IsWindowVisible(Views.wideMixer))
    SelectWideMixerChannel(k);
}

void DrawZoomMixerChannelNames(HDC dc) {
  const int count = std::min(S().visibleStrips, kMaxStrips - S().firstVisibleStrip);
  for (int i = 0; i < count; i++)
    DrawMixerChannelNames(dc, MixerStripOrder[S().firstVisibleStrip + i], i * StripWidth(), (i + 1) * StripWidth(),
                          MixerViewTitleHeight(), Header());
}

void DrawZoomMixerTitle(int) {
  char text[MAX_PATH + 32];
  // The session's title is added when there is one; snprintf cuts a text too long for the buffer.
  if (SessionFileTitle[0]) std::snprintf(text, sizeof text, "Z Mixer [%s]", SessionFileTitle);
  else std::snprintf(text, sizeof text, "Z Mixer");
  DrawMixerViewTitle(Views.zoomMixer, V().windowDc, text, ZoomMixer.closeBox.left);
}

// The position comes from CurrentMixerStrip and not from the argument. The old marker is erased
// first, since DrawMarker overwrites the rectangle needed for that.
void DrawZoomMixerCurrentChannelMarker(int) {
  if (!V().windowDc || !Visible()) return;
  EraseZoomMixerCurrentChannelMarker();
  EnterLock(MixerPaintLock);
  DrawMarker(V().windowDc);
  LeaveLock(MixerPaintLock);
}

void EraseZoomMixerCurrentChannelMarker() {
  if (ZoomMixer.markerSlot < 0 || !V().windowDc || !V().memoryDc) return;
  const RECT& r = ZoomMixer.markerRect;
  EnterLock(MixerPaintLock);
  // Window columns and image columns are the same, but rows differ: the marker starts right under
  // the header, so with an offset of 300 its first row comes from image row 300.
  LockedBitBlt(V().windowDc, r.left, r.top, r.right - r.left, r.bottom - r.top, V().memoryDc, r.left,
               r.top - Header() + S().verticalOffset, SRCCOPY);
  LeaveLock(MixerPaintLock);
  ZoomMixer.markerSlot = -1;
}

void RecallZoomMixerLayout(const RECT& r, bool shown, int verticalOffset, int firstStrip, bool restoreOffsets) {
  HWND w = Views.zoomMixer;
  if (!w) return;
  // The stored width is turned into a whole number of strips plus the frame, so no strip is cut at
  // the right edge.
  const int width = VisibleFor(int(r.right - r.left) - FrameX()) * StripWidth() + FrameX();
  MoveWindow(w, r.left, r.top, width, r.bottom - r.top, FALSE);
  LayoutZoomMixer(nullptr);
  if (restoreOffsets) {
    S().verticalOffset = verticalOffset;
    S().firstVisibleStrip = firstStrip;
  }
  // The stored offsets may come from a larger window or another skin, so they are held to the
  // layout measured just before.
  Clamp();
  BuildZoomMixerStrips();
  ShowMixerViewWindow(w, shown);
}

namespace {

// The Zoom mixer: a row of the tall strips, sized in whole strips and
// scrolled by strips and through the strip image; its build composes the
// visible strips at once after any resize.
const MixerViewProcedure kZoomProcedure = {
    kMixerViewZoom, &ZoomStripView, &ZoomMixer.client, &ZoomMixer.closeBox, &ZoomMixer.caption,
    &ZoomMixer.right, &ZoomMixer.scroll, &ZoomMixer.holdFlag,
    /*singleClick*/ nullptr, /*userSizing*/ nullptr, /*rebuildFlag*/ nullptr, /*previousFocus*/ nullptr,
    /*captionMoves*/ true, /*hidesExplodedItOpened*/ false, /*endsThresholdOverlay*/ true,
    /*tabKey*/ true, /*numpadKeys*/ false, kDeferredRefreshZoomMixer,
    Header, HideZoomMixer, LayoutZoomMixer, Clamp, PaintBelowTitle, DrawZoomMixerTitle, TrackLimits,
    /*fixWindowSize*/ nullptr, StripWidth, BuildZoomMixerStrips, ClickZoomMixerZone, EdgeStep, BandEdgeStep,
    /*doubleClick*/ nullptr, [](bool right, bool page) { StepZoomMixerCurrentStrip(right, page); }, Follow,
    /*followsLeftRelease*/ true, ScrollZoomMixerTo, KeyDown, Hold, EndZoomMixerScroll,
    [] { DrawZoomMixerTitle(1); }, RightClick};

}  // namespace

LRESULT CALLBACK ZoomMixerWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return RunMixerViewProcedure(kZoomProcedure, w, m, wp, lp);
}
