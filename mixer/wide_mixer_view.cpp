// The Wide mixer view (see mixer/wide_mixer_view.h).
#include "mixer/wide_mixer_view.h"
#include <algorithm>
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
#include "mixer/zoom_mixer_view.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/title_bars.h"
#include "shell/view_windows.h"
#include "shell/window_helpers.h"

// Shows one channel at a time as a composed strip image in a popup window, with slot numbers
// turned into channels through MixerStripOrder. Key, wheel and menu choices end in
// SelectWideMixerChannel, which stores the slot, rebuilds the image and then moves the linked
// views. BuildWideMixerStrip needs the client rectangle that LayoutWideMixer measures, so layout
// runs first after the window is created or moved. Painting copies the finished image below a
// header band. The window's messages go through RunMixerViewProcedure with a table that names this
// view's handlers.
WideMixerViewRecord WideMixer;

namespace {

MixerStripView& V() { return WideStripView; }
MixerViewState& S() { return WideMixerView; }
int BackgroundWidth(int type) { return MixerSkinWidth(MixerStripBackground(2, type), 864); }
int ImageWidth() { return BackgroundWidth(kMixerInput); }
int ImageHeight() { return MixerSkinHeight(MixerStripBackground(2, kMixerInput), 640); }
// A skin without a positive header metric gets 58 rows. Layout, painting and the window size all
// use this value, so they must keep agreeing on it.
int Header() { return SkinMetrics.zoomMixerHeader > 0 ? SkinMetrics.zoomMixerHeader : 58; }
int FrameX() { return Shell.screen.dlgFrameX2; }
int FrameY() { return Shell.screen.dlgFrameY2; }
// The stored slot is held to the valid range here, because ShownChannel indexes MixerStripOrder
// with the result.
int ShownSlot() { return std::max(0, std::min(S().shownSlot, kMixerChannelCount - 1)); }
int ShownChannel() { return MixerStripOrder[ShownSlot()]; }

void Invalidate() {
  if (Views.wideMixer) InvalidateRect(Views.wideMixer, nullptr, FALSE);
}

// Remembers the strip handled last, so that repeated calls for the same current strip do not run
// the solo follow again.
void Follow() {
  if (CurrentMixerStrip == WideMixer.lastFollowedStrip) return;
  WideMixer.lastFollowedStrip = CurrentMixerStrip;
  if (MixerSolo.followsHotTrack) SoloFollowHotTrack(CurrentMixerStrip, 0);
}

void JumpGroup(bool next) {
  // A negative result means there is no group to jump to, and the shown strip stays.
  const int s = MixerTypeGroupJump(S().shownSlot, next);
  if (s >= 0) SelectWideMixerChannel(s);
}

// A right click in the strip area released within 200 ms.
void RightClick(HWND, POINT, WPARAM keys) {
  // With Alt down or the left button held, the click does not touch the transport.
  if (GetKeyState(VK_MENU) < 0 || (keys & MK_LBUTTON)) return;
  if (CurrentEngineState.load() != kEngineLiveInput) ToggleMtPlay(0);
}

LRESULT KeyDown(WPARAM key) {
  const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  switch (key) {
    case VK_HOME: SelectWideMixerChannel(0); return 0;
    case VK_END: SelectWideMixerChannel(kMixerChannelCount - 1); return 0;
    case VK_LEFT:
      // Ctrl+Shift jumps by channel group, Ctrl alone goes to the first strip, and a plain key
      // moves by one strip.
      if (ctrl && shift) JumpGroup(false);
      else if (ctrl) SelectWideMixerChannel(0);
      else StepWideMixerChannel(0);
      return 0;
    case VK_RIGHT:
      if (ctrl && shift) JumpGroup(true);
      else if (ctrl) SelectWideMixerChannel(kMixerChannelCount - 1);
      else StepWideMixerChannel(1);
      return 0;
    default: return 0;
  }
}

void PaintBelowTitle(HDC dc) {
  TileMixerHeaderBand(dc, WideMixer.client.right, MixerViewTitleHeight(), Header());
  DrawWideMixerChannelName(dc);
  // The width follows the type of the shown channel, while the image is sized for an input strip,
  // so only the part that belongs to this strip is shown.
  const int width = BackgroundWidth(MixerChannelTypeOfChannel(ShownChannel()));
  ShowMixerStripImage(dc, V(), width, std::max(0, int(WideMixer.client.bottom) - Header()), WideMixer.client);
}

// The size is fixed once the window knows it.
bool TrackLimits(MINMAXINFO* mm) {
  // Before the size is known the limits are left as they came, otherwise the window would be held
  // to zero by zero.
  if (WideMixer.fixedSize.cx <= 0) return false;
  mm->ptMinTrackSize = mm->ptMaxTrackSize = POINT{WideMixer.fixedSize.cx, WideMixer.fixedSize.cy};
  return true;
}

void FixWindowSize(WINDOWPOS* pos) {
  // A change that keeps the size is left alone; any other gets the fixed size in place of the
  // requested one.
  if ((pos->flags & SWP_NOSIZE) || WideMixer.fixedSize.cx <= 0) return;
  pos->cx = WideMixer.fixedSize.cx;
  pos->cy = WideMixer.fixedSize.cy;
}

}  // namespace

// Returns 0 when the window exists already or was made, and 2 when it could not be created.
int CreateWideMixerWindow() {
  if (Views.wideMixer) return 0;
  MixerStripView& v = V();
  InitMixerStripView(v, 2, true, &S(), Header());
  // Set before CreateWindowExA, because the size messages sent during creation already reach
  // TrackLimits and FixWindowSize.
  WideMixer.fixedSize = SIZE{FrameX() + ImageWidth(), FrameY() + Header() + ImageHeight()};
  HINSTANCE instance = Shell.instance ? Shell.instance : GetModuleHandleA(nullptr);
  HWND w = CreateWindowExA(0, "KELVARION_WIDEMIXER", "W Mixer", WS_POPUP | WS_CLIPSIBLINGS | WS_DLGFRAME, 80, 80,
                           WideMixer.fixedSize.cx, WideMixer.fixedSize.cy, Shell.mainWindow, nullptr, instance,
                           nullptr);
  if (!w) return 2;
  Views.wideMixer = w;
  v.window = w;
  v.windowDc = GetDC(w);
  S().shownSlot = 0;
  S().verticalOffset = 0;
  // The layout comes first because the build derives the visible height from the client rectangle
  // it stores.
  LayoutWideMixer(nullptr);
  BuildWideMixerStrip();
  return 0;
}

void DestroyWideMixerWindow() {
  // The handle is kept in a local so that it can still be compared with Views.wideMixer after the
  // window is gone.
  HWND w = V().window;
  ReleaseMixerStripImage(V());
  if (w) DestroyWindow(w);
  if (Views.wideMixer == w) Views.wideMixer = nullptr;
}

void LayoutWideMixer(const RECT*) {
  const RECT c = MixerViewClient(Views.wideMixer, nullptr, 0, 0);
  WideMixer.client = c;
  PlaceMixerViewTitleBoxes(c, MixerViewTitleHeight(), &WideMixer.closeBox, &WideMixer.caption);
  S().visibleStrips = 1;
  V().headerHeight = Header();
}

void BuildWideMixerStrip() {
  if (S().shownSlot < 0) return;
  if (!EnsureMixerStripImage(V(), ImageWidth(), ImageHeight())) return;
  const int area = std::max(0, int(WideMixer.client.bottom) - Header());
  // Holds the offset to the rows that exist: with an image of 640 rows and an area of 500 it lies
  // between 0 and 140. An area taller than the image gives 0.
  S().verticalOffset = std::max(0, std::min(S().verticalOffset, ImageHeight() - area));
  const int type = MixerChannelTypeOfChannel(ShownChannel());
  V().stripWidth = BackgroundWidth(type);
  // The whole image is cleared first, since a strip narrower than the input strip would leave
  // columns of the one composed before.
  if (V().memoryDc) {
    RECT all = {0, 0, ImageWidth(), ImageHeight()};
    FillRect(V().memoryDc, &all, SkinBrushes.mixerClass ? SkinBrushes.mixerClass : (HBRUSH)GetStockObject(DKGRAY_BRUSH));
  }
  ComposeMixerStrip(V(), kMixerViewWide, 2, 0, ShownSlot());
  Invalidate();
}

void HideWideMixer() {
  if (Views.wideMixer) ShowWindow(Views.wideMixer, SW_HIDE);
  HWND back = WideMixer.returnView;
  // Cleared before the activation, so that the stored view is used for one return only. IsWindow
  // guards against a view destroyed in the meantime.
  WideMixer.returnView = nullptr;
  if (back && IsWindow(back) && back != Views.wideMixer) ActivateView(back);
  UpdateAllViews();
}

void SelectWideMixerChannel(int slot) {
  // The test for the shown slot also ends the round trip when SyncViewsToZoomMixer asks for the
  // strip that is shown already.
  if (slot < 0 || slot >= kMixerChannelCount || slot == S().shownSlot) return;
  S().shownSlot = slot;
  BuildWideMixerStrip();
  SetCurrentMixerStrip(slot);
  const int channel = MixerStripOrder[slot];
  if (channel >= 0 && channel < kMixerChannelCount) ShowMtTrack(channel, 0);
  if (Prefs.navLink4) {   // the Wide link option
    if (!FullMixerView.locked) {
      // Scrolls the Full mixer only as far as needed. With strips 4 to 11 visible (f 4, visible
      // 8), slot 13 scrolls to 13 - 8 + 1 = 6, which shows 6 to 13.
      const int f = FullMixerView.firstVisibleStrip, visible = std::max(1, FullMixerView.visibleStrips);
      if (slot < f) ScrollFullMixerTo(slot);
      else if (slot >= f + visible) ScrollFullMixerTo(slot - visible + 1);
    }
    if (!ZoomMixerView.locked) ShowZoomMixerStrip(slot);
  }
  DrawWideMixerTitle(0);
}

void StepWideMixerChannel(int right) {
  // Stops at both ends instead of wrapping round.
  const int s = S().shownSlot + (right ? 1 : -1);
  if (s >= 0 && s < kMixerChannelCount) SelectWideMixerChannel(s);
}

void ShowWideMixerChannelMenu(int right) {
  if (!Views.wideMixer) return;
  POINT c;
  GetCursorPos(&c);
  const int slot = ShowMixerChannelMenu(Views.wideMixer, c.x, c.y, S().shownSlot, right == 0);
  // A negative slot means nothing was chosen.
  if (slot >= 0 && slot != S().shownSlot) SelectWideMixerChannel(slot);
}

void DrawWideMixerChannelName(HDC dc) {
  const int channel = ShownChannel();
  DrawMixerChannelNames(dc, channel, 0, BackgroundWidth(MixerChannelTypeOfChannel(channel)), MixerViewTitleHeight(), Header());
  DrawSelectionHighlights(Views.wideMixer);
}

void DrawWideMixerTitle(int) { DrawMixerViewTitle(Views.wideMixer, V().windowDc, "W Mixer", WideMixer.closeBox.left); }

void RecallWideMixerLayout(const RECT& r, bool shown, int verticalOffset, bool restoreOffsets) {
  HWND w = Views.wideMixer;
  if (!w) return;
  // The window is as tall as its module, so that its faders and meters show,
  // and moved up where it would leave the screen; only a screen too short for
  // it cuts the module (the layout's offset then chooses the rows shown).
  const int full = FrameY() + Header() + ImageHeight();
  const int screen = Shell.screen.height > 0 ? Shell.screen.height : GetSystemMetrics(SM_CYSCREEN);
  // At least 120 rows of the module stay, even on a very short screen. With a frame of 6, a header
  // of 58 and an image of 640 the full height is 704; a screen of 600 cuts it to 600.
  const int height = std::max(FrameY() + Header() + 120, std::min(full, screen));
  // With a height of 704 on a screen of 1080, a stored top of 500 becomes 376, so the bottom edge
  // meets the screen's.
  const int top = std::max(0, std::min(int(r.top), screen - height));   // moved up to stay on the screen
  WideMixer.fixedSize = SIZE{FrameX() + ImageWidth(), height};
  MoveWindow(w, r.left, top, WideMixer.fixedSize.cx, height, FALSE);
  LayoutWideMixer(nullptr);
  // Stored without a check, because BuildWideMixerStrip holds it to the image right after.
  if (restoreOffsets) S().verticalOffset = verticalOffset;
  BuildWideMixerStrip();
  ShowMixerViewWindow(w, shown);
}

namespace {

// The Wide mixer: one channel as a wide module in a window of a fixed size,
// without vertical scrolling (its right-button hold opens the channel menu).
// It gives the focus back to the view focused before it when it hides.
const MixerViewProcedure kWideProcedure = {
    kMixerViewWide, &WideStripView, &WideMixer.client, &WideMixer.closeBox, &WideMixer.caption, &WideMixer.right,
    /*scroll*/ nullptr, /*holdFlag*/ nullptr, /*singleClick*/ nullptr, /*userSizing*/ nullptr,
    /*rebuildFlag*/ nullptr, &WideMixer.returnView,
    /*captionMoves*/ true, /*hidesExplodedItOpened*/ false, /*endsThresholdOverlay*/ true,
    /*tabKey*/ true, /*numpadKeys*/ false, /*deferredRefresh*/ 0,
    Header, HideWideMixer, LayoutWideMixer, /*clamp*/ nullptr, PaintBelowTitle, DrawWideMixerTitle, TrackLimits,
    FixWindowSize, /*stripWidth*/ nullptr, /*composeShown*/ nullptr, ClickWideMixerZone, /*edgeStep*/ nullptr,
    /*bandEdgeStep*/ nullptr, /*doubleClick*/ nullptr, [](bool right, bool) { StepWideMixerChannel(right); },
    Follow, /*followsLeftRelease*/ true, /*scrollTo*/ nullptr, KeyDown,
    [](HWND) { ShowWideMixerChannelMenu(1); }, /*endScroll*/ nullptr, [] { DrawWideMixerTitle(1); }, RightClick};

}  // namespace

LRESULT CALLBACK WideMixerWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return RunMixerViewProcedure(kWideProcedure, w, m, wp, lp);
}
