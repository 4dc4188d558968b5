// The Exploded mixer view (see mixer/exploded_mixer_view.h).
#include "mixer/exploded_mixer_view.h"
#include <algorithm>
#include <cstring>
#include "editing/editing_services.h"
#include "editing/multitrack_view.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "mixer/fader_taper.h"
#include "mixer/full_mixer_view.h"
#include "mixer/mixer_setter.h"
#include "mixer/mixer_view_frame.h"
#include "mixer/mixer_view_procedure.h"
#include "mixer/strip_order_and_solo.h"
#include "mixer/strip_zone_handlers.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/title_bars.h"
#include "shell/view_windows.h"
#include "shell/window_helpers.h"

// Shows one mixer channel as a single tall strip in a popup window of fixed width. The record here
// holds the client area, the height limit, the scroll drag and the view to return to, while the
// view state holds the shown slot and the vertical offset. Choosing another channel recomposes the
// strip image; scrolling only moves the offset, clamps it and shows another part of that image.
// Window messages go to the shared mixer procedure with a table of this view's callbacks. The
// window must be created first, since both ways of opening it return at once without one.
ExplodedMixerViewRecord ExplodedMixer;

namespace {

MixerStripView& V() { return ExplodedStripView; }
MixerViewState& S() { return ExplodedMixerView; }
int StripWidth() { return MixerSkinWidth(MixerStripBackground(1, kMixerInput), 96); }
int ImageHeight() { return MixerSkinHeight(MixerStripBackground(1, kMixerInput), 4294); }
int Header() { return SkinMetrics.zoomMixerHeader > 0 ? SkinMetrics.zoomMixerHeader : 58; }
int FrameX() { return Shell.screen.dlgFrameX2; }
int FrameY() { return Shell.screen.dlgFrameY2; }
// Height of the strip area below the header, held at 0 when the client is shorter than the header.
int AreaHeight() { return std::max(0, int(ExplodedMixer.client.bottom) - Header()); }
int MinHeight() { return Header() + FrameY() + 350; }
bool Visible() { return Views.explodedMixer && IsWindowVisible(Views.explodedMixer); }
// The slot is clamped before the lookup so that it cannot index outside the strip order.
int ShownChannel() { return MixerStripOrder[std::max(0, std::min(S().shownSlot, kMixerChannelCount - 1))]; }

void Clamp() {
  // The last offset puts the image's bottom at the area's bottom: an image of 4294 in an area of
  // 600 stops at 3694. An area taller than the image leaves only 0.
  S().verticalOffset = std::max(0, std::min(S().verticalOffset, std::max(0, ImageHeight() - AreaHeight())));
}

void Invalidate() {
  if (Views.explodedMixer) InvalidateRect(Views.explodedMixer, nullptr, FALSE);
}

int CaptionStripHeight() { return SkinMetrics.mainTitleHeight > 0 ? SkinMetrics.mainTitleHeight : 20; }

int OpenHeight() {
  RECT c = {0, 0, 0, 600};
  if (Shell.mainWindow) GetClientRect(Shell.mainWindow, &c);
  // Fills the main window below its caption strip less 4 pixels: a client of 600 and a strip of 20
  // give 576, unless the minimum is larger.
  return std::max(MinHeight(), int(c.bottom) - CaptionStripHeight() - 4);
}

void ScrollVertically(int delta) {
  S().verticalOffset += delta;
  Clamp();
  Invalidate();
}

void HotTrackFollow() {
  if (MixerSolo.followsHotTrack) SoloFollowHotTrack(CurrentMixerStrip, 0);
  // The row is checked before it indexes the track order, and rows that hold no mixer channel
  // leave the mixers where they are.
  if (HotTrackRow >= 0 && HotTrackRow < kMtRowCount && MtTrackOrder[HotTrackRow] < kMixerChannelCount)
    ScrollMixerToChannel(MtTrackOrder[HotTrackRow], 0);
}

// Keys move the HotTrack and their release follows it (key repeat does not
// scroll the mixers on every row); a wheel step follows at once.
bool MoveHotTrack(int delta) {
  const int row = std::max(0, std::min(HotTrackRow + delta, kMtRowCount - 1));
  return SetMtHotTrackRow(row, 1) != 0;
}

// The HotTrack one row on (a key, a wheel step); the follow-up follows it.
void StepHotTrack(bool down, bool) {
  // The flag is raised only when the row was really set, so FollowMovedHotTrack has nothing to do
  // after a refused move.
  if (MoveHotTrack(down ? 1 : -1)) ExplodedMixer.hotTrackMoved = 1;
}

void FollowMovedHotTrack() {
  if (!ExplodedMixer.hotTrackMoved) return;
  // Cleared before following, so one move is followed once.
  ExplodedMixer.hotTrackMoved = 0;
  HotTrackFollow();
}

void Hold(HWND w) {
  RECT area = {0, Header(), ExplodedMixer.client.right, ExplodedMixer.client.bottom};
  BeginMixerScrollDrag(w, ExplodedMixer.scroll, area, false);
}

// A right click in the strip area released within 200 ms.
void RightClick(HWND, POINT, WPARAM keys) {
  // With Alt or the left button held, the click does nothing here.
  if (GetKeyState(VK_MENU) < 0 || (keys & MK_LBUTTON)) return;
  if (keys & MK_CONTROL) {
    // Ctrl with the click toggles playback instead of hiding the view, except during live input.
    if (CurrentEngineState.load() != kEngineLiveInput) ToggleMtPlay(0);
    return;
  }
  HideExplodedMixer();
}

LRESULT KeyDown(WPARAM key) {
  const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  switch (key) {
    case VK_PRIOR: StepExplodedMixerSection(0); return 0;
    case VK_NEXT: StepExplodedMixerSection(1); return 0;
    case VK_LEFT:
    case VK_RIGHT: StepHotTrack(key == VK_RIGHT, false); return 0;
    // The Ctrl step of 20000 is meant to overshoot; Clamp then stops it at the top or bottom of
    // the image.
    case VK_UP: ScrollVertically(ctrl ? -20000 : shift ? -200 : -30); return 0;
    case VK_DOWN: ScrollVertically(ctrl ? 20000 : shift ? 200 : 30); return 0;
    default: return 0;
  }
}

void PaintBelowTitle(HDC dc) {
  TileMixerHeaderBand(dc, ExplodedMixer.client.right, MixerViewTitleHeight(), Header());
  DrawMixerChannelNames(dc, ShownChannel(), 0, StripWidth(), MixerViewTitleHeight(), Header());
  DrawSelectionHighlights(Views.explodedMixer);
  ShowMixerStripImage(dc, V(), StripWidth(), AreaHeight(), ExplodedMixer.client);
}

bool TrackLimits(MINMAXINFO* mm) {
  // Minimum and maximum share one width, so the user can change only the height.
  mm->ptMinTrackSize = POINT{FrameX() + StripWidth(), MinHeight()};
  mm->ptMaxTrackSize = POINT{FrameX() + StripWidth(), std::max(MinHeight(), int(ExplodedMixer.maxHeight))};
  return true;
}

// One strip wide, never taller than the height it opened with.
void FixWindowSize(WINDOWPOS* pos) {
  if (pos->flags & SWP_NOSIZE) return;
  pos->cx = FrameX() + StripWidth();
  // The inner maximum keeps the upper limit from falling below the lower one, for instance when
  // maxHeight is still 0.
  pos->cy = std::max(MinHeight(), std::min(pos->cy, std::max(MinHeight(), int(ExplodedMixer.maxHeight))));
}

}  // namespace

// Returns 0 when the window exists already or was made, and 2 when Windows refuses it. The window
// starts hidden, as WS_VISIBLE is not among its styles.
int CreateExplodedMixerWindow() {
  if (Views.explodedMixer) return 0;
  MixerStripView& v = V();
  InitMixerStripView(v, 1, true, &S(), Header());
  // Set before CreateWindowExA, which sends sizing messages to the window procedure before it
  // returns, and those limits read this height.
  ExplodedMixer.maxHeight = OpenHeight();
  HINSTANCE instance = Shell.instance ? Shell.instance : GetModuleHandleA(nullptr);
  HWND w = CreateWindowExA(0, "KELVARION_EPLDMIXER", "E Mixer", WS_POPUP | WS_CLIPSIBLINGS | WS_DLGFRAME, 0,
                           CaptionStripHeight(), FrameX() + StripWidth(), ExplodedMixer.maxHeight, Shell.mainWindow,
                           nullptr, instance, nullptr);
  if (!w) return 2;
  Views.explodedMixer = w;
  v.window = w;
  // Kept for drawing outside WM_PAINT: the title and the scroll drag both use it.
  v.windowDc = GetDC(w);
  S().shownSlot = 0;
  // Layout comes before composing, because the clamp in BuildExplodedMixerStrip needs the client
  // height set here.
  LayoutExplodedMixer(nullptr);
  BuildExplodedMixerStrip();
  return 0;
}

void DestroyExplodedMixerWindow() {
  HWND w = V().window;
  ReleaseMixerStripImage(V());
  if (w) DestroyWindow(w);
  // Cleared only if it still names the window just destroyed.
  if (Views.explodedMixer == w) Views.explodedMixer = nullptr;
}

// Refreshes the client rectangle, title boxes and header height. Callers pass null when no sizing
// rectangle is at hand.
void LayoutExplodedMixer(const RECT* sizing) {
  const RECT c = MixerViewClient(Views.explodedMixer, sizing, FrameX(), FrameY());
  ExplodedMixer.client = c;
  PlaceMixerViewTitleBoxes(c, MixerViewTitleHeight(), &ExplodedMixer.closeBox, &ExplodedMixer.caption);
  S().visibleStrips = 1;
  V().headerHeight = Header();
}

void BuildExplodedMixerStrip() {
  // Without an image there is nothing to compose, and the window is left as it was.
  if (!EnsureMixerStripImage(V(), StripWidth(), ImageHeight())) return;
  Clamp();
  ComposeMixerStrip(V(), kMixerViewExploded, 1, 0, S().shownSlot);
  if (Views.explodedMixer) {
    InvalidateRect(Views.explodedMixer, nullptr, FALSE);
    // Paints at once instead of waiting for the message queue.
    UpdateWindow(Views.explodedMixer);
  }
}

void SelectExplodedMixerChannel(int channel) {
  const int slot = GetMixerStripOfChannel(channel);
  // A channel without a strip leaves the present one shown.
  if (slot < 0) return;
  S().shownSlot = slot;
  BuildExplodedMixerStrip();
}

int ExplodedMixerHeight() { return ExplodedMixer.maxHeight; }

void SetExplodedMixerHeight(int height) { ExplodedMixer.maxHeight = std::max(MinHeight(), height); }

void HideExplodedMixer() {
  if (Views.explodedMixer) ShowWindow(Views.explodedMixer, SW_HIDE);
  // Taper editing lasts only while this view is open, so hiding ends it and recomposes the strip
  // without the editing state.
  if (CustomTaperEditing) {
    EndCustomTaperEditing();   // the edited taper becomes the Custom preset
    BuildExplodedMixerStrip();
  }
  HWND back = ExplodedMixer.returnView;
  // Forgotten before the other view is activated, so a second hide does not move the focus again.
  ExplodedMixer.returnView = nullptr;
  if (back && IsWindow(back) && back != Views.explodedMixer) ActivateView(back);
}

void ShowExplodedMixerAtCursor() {
  if (!Views.explodedMixer) return;
  if (!CustomTaperEditing) CustomTaperEditing = 1;
  // The input fader section with the taper marks at the bottom of the view.
  int first = 0;
  while (first < kMixerChannelCount && MixerChannelTypeOfChannel(MixerStripOrder[first]) != kMixerInput) first++;
  // Slot 0 serves when no input strip is found.
  S().shownSlot = first < kMixerChannelCount ? first : 0;
  ScrollExplodedMixerToSection(4293);
  RECT wr;
  GetWindowRect(Views.explodedMixer, &wr);
  const int w = wr.right - wr.left, h = wr.bottom - wr.top;
  POINT c;
  GetCursorPos(&c);
  // Left of the cursor with a gap of 10, or right of it if that would leave the screen: with a
  // width of 104, a cursor at 300 gives 186 and one at 50 gives 60.
  int x = c.x - w - 10 >= 0 ? c.x - w - 10 : c.x + 10;
  int y = c.y - h / 2;
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // The outer maximum wins, so a window larger than the screen keeps its left and top edges
  // visible.
  x = std::max(0, std::min(x, sw - w));
  y = std::max(0, std::min(y, sh - h));
  // Noted before this view is activated, while it still names the view the user came from.
  ExplodedMixer.returnView = Shell.focusedView;
  SetWindowPos(Views.explodedMixer, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
  BuildExplodedMixerStrip();
  ActivateView(Views.explodedMixer);
}

void RepaintExplodedMixerLabelArea() {
  if (!Visible()) return;
  RepaintMixerLabelAreas(kMixerViewExploded);
  if (Views.explodedMixer) InvalidateRect(Views.explodedMixer, nullptr, FALSE);
}

void ScrollExplodedMixerToSection(int sectionY) {
  // Puts sectionY at the bottom edge of the area: section 1000 in an area of 600 scrolls to 400.
  S().verticalOffset = std::max(0, std::min(sectionY - AreaHeight(), ImageHeight() - AreaHeight()));
  Clamp();
  Invalidate();
}

// Opened by the MultiTrack's mixer links: hiding it gives the focus back to the MultiTrack.
void LatchExplodedMixerToMultiTrack() { ExplodedMixer.returnView = Views.multiTrack; }

void ScrollExplodedMixerToRow(int channel, int top) {
  if (!Views.explodedMixer || !IsWindowVisible(Views.explodedMixer) || ShownChannel() != channel) return;
  // Here the given row goes to the top edge, unlike ScrollExplodedMixerToSection, which aligns at
  // the bottom.
  S().verticalOffset = top;
  Clamp();
  Invalidate();
}

void StepExplodedMixerSection(int next) {
  const int type = MixerChannelTypeOfChannel(ShownChannel());
  const int scroll = MixerSectionScroll(type, S().verticalOffset, AreaHeight(), ImageHeight(), next != 0);
  // A negative result means there is no section to step to, so the offset stays.
  if (scroll < 0) return;
  S().verticalOffset = scroll;
  Clamp();
  Invalidate();
}

void DrawExplodedMixerTitle(int) { DrawMixerViewTitle(Views.explodedMixer, V().windowDc, "E Mixer", ExplodedMixer.closeBox.left); }

void ExplodeFullMixerSection(MixerZoneContext& zone) {
  if (zone.view != kMixerViewFull || !Views.explodedMixer) return;
  RECT main = {0, 0, 0, 600};
  if (Shell.mainWindow) GetClientRect(Shell.mainWindow, &main);
  const int height = std::max(MinHeight(), int(main.bottom) - CaptionStripHeight() - 4);
  // Updated before SetWindowPos, because FixWindowSize limits the new height by it.
  ExplodedMixer.maxHeight = height;
  S().shownSlot = zone.slot;
  RECT wr;
  GetWindowRect(Views.explodedMixer, &wr);
  const int width = wr.right - wr.left;
  POINT click = zone.client;
  if (Views.fullMixer) ClientToScreen(Views.fullMixer, &click);
  int x = click.x - width / 2;
  if (Views.fullMixer) {
    RECT fr;
    GetWindowRect(Views.fullMixer, &fr);
    if (fr.right - fr.left >= width) {
      // Centred on the click but kept inside the Full mixer: with edges 100 and 900, a width of
      // 104 and a click at 880, x falls from 828 to 796.
      x = std::max(int(fr.left), std::min(x, int(fr.right) - width));
    } else {
      // A Full mixer narrower than this view: beside it, on the side with
      // room, rather than over the strips it was opened from.
      x = fr.left - width >= 0 ? int(fr.left) - width : int(fr.right);
    }
  }
  POINT top = {0, CaptionStripHeight()};
  if (Shell.mainWindow) ClientToScreen(Shell.mainWindow, &top);
  RECT placed = {x, top.y, x + width, top.y + height};
  KeepRectOnScreen(&placed);
  ExplodedMixer.returnView = Views.fullMixer;
  SetWindowPos(Views.explodedMixer, nullptr, placed.left, placed.top, width, placed.bottom - placed.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  // The window has its new size now, so the area height used for the offset below is current.
  LayoutExplodedMixer(nullptr);
  // The clicked zone's maximum serves as the section's bottom edge, as in
  // ScrollExplodedMixerToSection.
  S().verticalOffset = std::max(0, std::min(zone.record.maximum - AreaHeight(), ImageHeight() - AreaHeight()));
  BuildExplodedMixerStrip();
  // Shown only after the strip is composed, so the previous channel does not flash up; activation
  // is left to ActivateView.
  ShowWindow(Views.explodedMixer, SW_SHOWNA);
  ActivateView(Views.explodedMixer);
}

void EndExplodedMixerScroll() { EndMixerScrollDrag(Views.explodedMixer, ExplodedMixer.scroll); }

void TrackExplodedMixerVerticalScroll() {
  const int delta = MixerScrollStep(ExplodedMixer.scroll);
  if (delta == 0 || !V().windowDc) return;
  // The offset changes and the image is drawn under one lock, so painting that takes the same lock
  // sees both in step.
  EnterLock(MixerPaintLock);
  const int before = S().verticalOffset;
  S().verticalOffset += delta;
  Clamp();
  // Draws straight to the kept device context, and not at all when the clamp has held the offset
  // at an end.
  if (S().verticalOffset != before) ShowMixerStripImage(V().windowDc, V(), StripWidth(), AreaHeight(), ExplodedMixer.client);
  LeaveLock(MixerPaintLock);
}

namespace {

// The Exploded mixer: one channel's tall strip, one strip wide, that stays
// where it opened (no caption move) and has no lock. Its arrow keys and
// wheel move the HotTrack, whose channel it follows; it keeps no Tab key.
const MixerViewProcedure kExplodedProcedure = {
    kMixerViewExploded, &ExplodedStripView, &ExplodedMixer.client, &ExplodedMixer.closeBox,
    &ExplodedMixer.caption, &ExplodedMixer.right, &ExplodedMixer.scroll, /*holdFlag*/ nullptr,
    /*singleClick*/ nullptr, /*userSizing*/ nullptr, /*rebuildFlag*/ nullptr, /*previousFocus*/ nullptr,
    /*captionMoves*/ false, /*hidesExplodedItOpened*/ false, /*endsThresholdOverlay*/ true,
    /*tabKey*/ false, /*numpadKeys*/ true, /*deferredRefresh*/ 0,
    Header, HideExplodedMixer, LayoutExplodedMixer, Clamp, PaintBelowTitle, DrawExplodedMixerTitle, TrackLimits,
    FixWindowSize, /*stripWidth*/ nullptr, /*composeShown*/ nullptr, ClickExplodedMixerZone,
    /*edgeStep*/ nullptr, /*bandEdgeStep*/ nullptr, /*doubleClick*/ nullptr, StepHotTrack, FollowMovedHotTrack,
    /*followsLeftRelease*/ false, /*scrollTo*/ nullptr, KeyDown, Hold, EndExplodedMixerScroll,
    /*lockToggled*/ nullptr, RightClick};

}  // namespace

LRESULT CALLBACK ExplodedMixerWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return RunMixerViewProcedure(kExplodedProcedure, w, m, wp, lp);
}
