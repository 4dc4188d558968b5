// The Full mixer view (see full_mixer_view.h).
#include "mixer/full_mixer_view.h"
#include "mixer/exploded_mixer_view.h"
#include "mixer/strip_zone_handlers.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "editing/editing_services.h"
#include "editing/mt_mixer_links.h"
#include "editing/mt_zoom_and_marks.h"
#include "engine/channel_meters.h"
#include "engine/engine_services.h"
#include "engine/engine_stop.h"
#include "mixer/mixer_meter_drawing.h"
#include "mixer/mixer_setter.h"
#include "mixer/mixer_view_frame.h"
#include "mixer/mixer_view_procedure.h"
#include "mixer/strip_order_and_solo.h"
#include "mixer/strip_painters.h"
#include "mixer/wide_mixer_view.h"
#include "mixer/zoom_mixer_view.h"
#include "resources/resource_ids.h"
#include "session/edl_file.h"
#include "shell/critical_sections.h"
#include "shell/fkey_layouts.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/title_bars.h"
#include "shell/view_windows.h"
#include "shell/window_helpers.h"
#include "shell/worker_threads.h"

// Draws the mixer as a row of strips in an off-screen image and copies the visible part to the
// window below a header. Creation lays the window out and then builds the image; scrolling and
// layout changes go through RefreshFullMixerStrips, which uses the shadow arrays, a record of the
// type and channel each image slot holds, to repaint only what differs. Drawing into the image
// happens under MixerPaintLock. The marker of the current strip is drawn on the window alone, so
// the image can restore what lies beneath it. Window messages go to a shared procedure that calls
// back through kFullProcedure.
FullMixerViewRecord FullMixer;

namespace {

constexpr int kMaxStrips = kMixerChannelCount;

// V holds the drawing side (image, device contexts, meter places) and S the scroll position and
// strip count; window creation links S into V.
MixerStripView& V() { return FullStripView; }
MixerViewState& S() { return FullMixerView; }

// The fallback also keeps the width above zero, since strip counts are found by dividing by it.
int StripWidth() {
  const int w = Skin(kSkinModuleFirst).width;
  return w > 0 ? w : 38;
}
int ImageHeight() {
  const int h = Skin(kSkinModuleFirst).height;
  return h > 0 ? h : 600;
}
int Header() { return SkinMetrics.fullMixerHeader > 0 ? SkinMetrics.fullMixerHeader : 42; }
int FrameX() { return Shell.screen.sizeFrameX2; }
int FrameY() { return Shell.screen.sizeFrameY2; }
int ScreenWidth() { return Shell.screen.width > 0 ? Shell.screen.width : GetSystemMetrics(SM_CXSCREEN); }

int BackgroundOf(int type) { return kSkinModuleFirst + 3 * type; }   // Full, Zoom, Wide per type

int StripAreaHeight() { return std::max(0, int(FullMixer.client.bottom) - Header()); }

void ClampFirstAndScroll() {
  MixerViewState& s = S();
  // At least one strip counts as visible, so the first strip stays a valid index even in a very
  // narrow window. The last page ends at the last strip.
  int visible = std::max(1, std::min(s.visibleStrips, kMaxStrips));
  s.firstVisibleStrip = std::max(0, std::min(s.firstVisibleStrip, kMaxStrips - visible));
  // The image's bottom row may come up to the window's bottom but no higher: an image of 600 rows
  // in an area of 500 scrolls by at most 100.
  int maxScroll = std::max(0, ImageHeight() - StripAreaHeight());
  s.verticalOffset = std::max(0, std::min(s.verticalOffset, maxScroll));
}

bool Visible() { return Views.fullMixer && IsWindowVisible(Views.fullMixer); }

// The 24-bit strip image and the memory DC that holds it.
bool EnsureImage() {
  MixerStripView& v = V();
  if (v.stripImage) return true;
  // The image needs the window's DC, so nothing can be built before the window exists.
  if (!v.windowDc) return false;
  // Sized by the screen, not the window, so widening the window needs no new image. A 1920-pixel
  // screen and 38-pixel strips give 50 slots, if there are that many strips.
  FullMixer.imageSlots = std::max(1, std::min(kMaxStrips, ScreenWidth() / StripWidth()));
  return EnsureMixerStripImage(v, FullMixer.imageSlots * StripWidth(), ImageHeight());
}

// Copies the strip background of a type to image slot i.
void BlitBackground(int i, int type) {
  const SkinBitmap& bg = Skin(BackgroundOf(type));
  if (bg.handle) CopyDibRect(V().stripImage, i * StripWidth(), 0, StripWidth(), ImageHeight(), bg.handle, 0, 0);
}

// Here i counts image slots from the left and slot counts strips in display order. Callers hold
// MixerPaintLock and keep first + i within the strip order.
void ComposeSlot(int i) {
  const int slot = S().firstVisibleStrip + i;
  const int channel = MixerStripOrder[slot];
  const int type = MixerChannelTypeOfChannel(channel);
  BlitBackground(i, type);
  V().rebuilding = 1;
  PaintFullMixerStrip(slot);
  V().rebuilding = 0;
  // Meters come last, since the background and the strip are painted over their place.
  DrawMixerStripMeters(kMixerViewFull, slot);
  FullMixer.shadowType[i] = type;
  FullMixer.shadowChannel[i] = channel;
}

void ShowImage(HDC dc) {
  const MixerStripView& v = V();
  if (!v.memoryDc || !dc) return;
  // Whole strips only; the remainder to the right of them is filled with a plain brush below.
  const int width = std::min(S().visibleStrips, FullMixer.imageSlots) * StripWidth();
  // The image has no header, so window row Header() shows image row verticalOffset.
  LockedBitBlt(dc, 0, Header(), width, StripAreaHeight(), v.memoryDc, 0, S().verticalOffset, SRCCOPY);
  if (FullMixer.client.right > width) {
    RECT rest = {width, Header(), FullMixer.client.right, FullMixer.client.bottom};
    FillRect(dc, &rest, SkinBrushes.mixerClass ? SkinBrushes.mixerClass : (HBRUSH)GetStockObject(DKGRAY_BRUSH));
  }
}

void TileHeaderBand(HDC dc) {
  const int band = SkinIndex("Mixer_F_Client_Y");
  const SkinBitmap& b = Skin(band);
  RECT r = {0, MixerViewTitleHeight(), FullMixer.client.right, Header()};
  // A width of 0 must not reach the tiling loop, which advances by it and would not end.
  if (!b.handle || b.width <= 0) {
    FillRect(dc, &r, (HBRUSH)GetStockObject(DKGRAY_BRUSH));
    return;
  }
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, b.handle);
  for (int x = 0; x < FullMixer.client.right; x += b.width)
    BitBlt(dc, x, MixerViewTitleHeight(), b.width, Header() - MixerViewTitleHeight(), mem, 0, 0, SRCCOPY);
  // The skin's bitmap has to leave this DC before the DC is deleted, as a bitmap can be selected
  // into only one DC at a time.
  SelectObject(mem, old);
  DeleteDC(mem);
}

void DrawMarker(HDC dc) {
  const int k = CurrentMixerStrip, f = S().firstVisibleStrip;
  // Cleared first: if the current strip is scrolled out of view,
  // EraseFullMixerCurrentChannelMarker then has nothing to restore.
  FullMixer.markerSlot = -1;
  if (!dc || k < f || k >= f + S().visibleStrips) return;
  HBRUSH marker = MixerHotChannelBrush();
  // Two bars of 2 pixels mark the strip's edges. Strip 12 with first strip 10 and width 38 starts
  // at 76, so the bars cover 76 to 78 and 112 to 114.
  const int x = (k - f) * StripWidth();
  RECT l = {x, Header(), x + 2, FullMixer.client.bottom};
  RECT r = {x + StripWidth() - 2, Header(), x + StripWidth(), FullMixer.client.bottom};
  FillRect(dc, &l, marker);
  FillRect(dc, &r, marker);
  FullMixer.markerSlot = k;
  FullMixer.markerRect = RECT{x, Header(), x + StripWidth(), FullMixer.client.bottom};
}

int VisibleFor(int width) { return MixerStripsForWidth(width, StripWidth()); }

void Invalidate() {
  if (Views.fullMixer) InvalidateRect(Views.fullMixer, nullptr, FALSE);
}

}  // namespace

int FullMixerStripsForWidth(int width) { return VisibleFor(width); }

// ---------------------------------------------------------------------------
// Window life

int CreateFullMixerWindow() {
  // An existing window is only shown, without taking the focus; its layout and image stay as they
  // were.
  if (Views.fullMixer) {
    ShowWindow(Views.fullMixer, SW_SHOWNA);
    return 0;
  }
  MixerStripView& v = V();
  v.stripWidth = StripWidth();
  v.imageHeight = ImageHeight();
  v.headerHeight = Header();
  v.oneChannel = 0;
  v.state = &S();
  v.smallMeters = 1;
  for (int t = 0; t < kMixerTypeCount; t++) {
    v.background[t] = BackgroundOf(t);
    // The right and bottom edges of a RECT are exclusive, so each bar is 1 pixel wide and 117 rows
    // high.
    v.meterLeft[t] = RECT{28, 475, 29, 592};
    v.meterRight[t] = RECT{31, 475, 32, 592};
  }
  v.auxMeterLeft = RECT{28, 141, 29, 258};
  v.auxMeterRight = RECT{31, 141, 32, 258};
  v.gainReduction = RECT{};
  // No type or channel is -1, so every slot counts as outdated until it is composed.
  for (int i = 0; i < kMaxStrips; i++) FullMixer.shadowType[i] = FullMixer.shadowChannel[i] = -1;

  // Position and size from the start-up layout; the width snaps to whole strips.
  FKeyLayoutSet& layout = FKeyLayouts[0];
  int32_t* stored[4];
  // Pointers, not copies, because the snapped width is written back into the layout.
  for (int i = 0; i < 4; i++) stored[i] = &layout.value[kFkFullRect + i][0];
  // With 38-pixel strips and an 8-pixel frame, a stored 800 gives 21 strips and a width of 806,
  // which gives 21 again the next time.
  const int n = std::max(1, std::min(kMaxStrips, (*stored[2] > 0 ? *stored[2] : 20 * StripWidth()) / StripWidth()));
  const int width = n * StripWidth() + FrameX();
  *stored[2] = width;
  const int height = *stored[3] > 0 ? *stored[3] : std::min(ImageHeight() + Header() + FrameY(), 700);
  HINSTANCE instance = Shell.instance ? Shell.instance : GetModuleHandleA(nullptr);
  HWND w = CreateWindowExA(0, "KELVARION_FULLMIXER", "F Mixer", WS_POPUP | WS_CLIPSIBLINGS | WS_THICKFRAME, *stored[0],
                           *stored[1], width, height, Shell.mainWindow, nullptr, instance, nullptr);
  if (!w) {
    // Without a window the menu command is greyed, and the caller gets 2 instead of 0.
    if (Shell.mainMenu) EnableMenuItem(Shell.mainMenu, IDM_VIEW_FULL_MIXER, MF_BYCOMMAND | MF_GRAYED);
    return 2;
  }
  Views.fullMixer = w;
  v.window = w;
  v.windowDc = GetDC(w);
  S().firstVisibleStrip = 0;
  // The layout sets the visible strip count and the header that the build relies on, and the build
  // also needs windowDc from above.
  LayoutFullMixer(nullptr);
  BuildFullMixerStrips();
  return 0;
}

void DestroyFullMixerWindow() {
  MixerStripView& v = V();
  EnterLock(MixerPaintLock);
  // The image goes under the paint lock, so a drawing pass that holds the lock finishes first.
  HWND w = v.window;
  ReleaseMixerStripImage(v);
  // A window made again composes every strip of its new image.
  FullMixer.previousFirstVisible = -1;
  for (int i = 0; i < kMaxStrips; i++) FullMixer.shadowType[i] = FullMixer.shadowChannel[i] = -1;
  LeaveLock(MixerPaintLock);
  // Done after leaving the lock, because DestroyWindow sends messages to the window procedure
  // before it returns.
  if (w) DestroyWindow(w);
  if (Views.fullMixer == w) Views.fullMixer = nullptr;
}

void HideFullMixer() {
  // Window and image are kept, so CreateFullMixerWindow only has to show the window again.
  if (Views.fullMixer) ShowWindow(Views.fullMixer, SW_HIDE);
  if (Shell.mainMenu) CheckMenuItem(Shell.mainMenu, IDM_VIEW_FULL_MIXER, MF_BYCOMMAND | MF_UNCHECKED);
}

void LayoutFullMixer(const RECT* sizing) {
  // With a null sizing the client area is not taken from a proposed rectangle. The first strip is
  // not corrected here for the new count; the next build or refresh does that.
  const RECT c = MixerViewClient(Views.fullMixer, sizing, FrameX(), FrameY());
  FullMixer.client = c;
  FullMixer.stripArea = RECT{0, Header(), c.right, c.bottom};
  PlaceMixerViewTitleBoxes(c, MixerViewTitleHeight(), &FullMixer.closeBox, &FullMixer.caption);
  S().visibleStrips = VisibleFor(c.right);
  V().headerHeight = Header();
  // Marks the image as out of step with the layout; RefreshFullMixerStrips clears it.
  FullMixer.rebuildFlag = 1;
}

void BuildFullMixerStrips() {
  if (!EnsureImage()) return;
  EnterLock(MixerPaintLock);
  ClampFirstAndScroll();
  // A negative previousFirstVisible means the image is new. Then the slots beyond the window's
  // right edge are composed too, up to the last strip; later builds cover only the visible ones.
  const bool first = FullMixer.previousFirstVisible < 0;
  const int count = first ? std::min(FullMixer.imageSlots, kMaxStrips - S().firstVisibleStrip)
                          : std::min(S().visibleStrips, FullMixer.imageSlots);
  V().rebuildCounter++;
  for (int i = 0; i < count; i++) ComposeSlot(i);
  V().rebuildCounter--;
  for (int i = count; i < kMaxStrips; i++) FullMixer.shadowType[i] = FullMixer.shadowChannel[i] = -1;
  FullMixer.previousFirstVisible = S().firstVisibleStrip;
  LeaveLock(MixerPaintLock);
  Invalidate();
}

void RefreshFullMixerStrips(int repaintAll, int invalidate) {
  // Cleared before the work, so a request that arrives during this pass is not lost.
  FullMixerRefreshPending.store(false);
  if (!EnsureImage()) return;
  FullMixer.rebuildFlag = 0;
  EnterLock(MixerPaintLock);
  ClampFirstAndScroll();
  const int count = std::min(S().visibleStrips, FullMixer.imageSlots);
  V().rebuildCounter++;
  for (int i = 0; i < count; i++) {
    const int slot = S().firstVisibleStrip + i;
    const int channel = MixerStripOrder[slot];
    const int type = MixerChannelTypeOfChannel(channel);
    // Another type needs another background, so the slot is composed anew. With the same type and
    // another channel, as after scrolling by one strip, the background stays and the controls are
    // repainted against the channel the slot held before.
    if (type != FullMixer.shadowType[i]) {
      ComposeSlot(i);
    } else if (repaintAll) {
      BlitBackground(i, type);
      ComposeSlot(i);
    } else if (channel != FullMixer.shadowChannel[i]) {
      RepaintChangedFullMixerControls(slot, FullMixer.shadowChannel[i]);
      DrawMixerStripMeters(kMixerViewFull, slot);
    }
    FullMixer.shadowType[i] = type;
    FullMixer.shadowChannel[i] = channel;
    // While the transport runs, the lock is given up for a moment after each strip so that other
    // threads waiting for it are not held up for the whole row. The shadow entries are already set
    // by then.
    if (MixerTransportRunning()) {
      LeaveLock(MixerPaintLock);
      Sleep(1);
      EnterLock(MixerPaintLock);
    }
  }
  V().rebuildCounter--;
  // The type is kept, as the slot's background is still in the image; the channel of -1 makes the
  // slot repaint when it comes into use again.
  for (int i = count; i < kMaxStrips; i++) FullMixer.shadowChannel[i] = -1;
  LeaveLock(MixerPaintLock);
  EnterLock(MixerMeterLock);
  // Stays raised until the window has been painted and previousFirstVisible updated; both changes
  // are made under the meter lock.
  V().refreshing = 1;
  LeaveLock(MixerMeterLock);
  // Compared before previousFirstVisible is updated below: after a scroll the meter places belong
  // to other channels.
  if (FullMixer.previousFirstVisible != S().firstVisibleStrip && MixerTransportRunning()) ResetAllMixerMeters();
  if (invalidate && Views.fullMixer) {
    InvalidateRect(Views.fullMixer, nullptr, FALSE);
    // Paints at once, while refreshing is still set.
    UpdateWindow(Views.fullMixer);
  }
  EnterLock(MixerMeterLock);
  FullMixer.previousFirstVisible = S().firstVisibleStrip;
  V().refreshing = 0;
  LeaveLock(MixerMeterLock);
}

void RepaintOutdatedFullMixerControls(int all) {
  if (!V().stripImage) return;
  const int count = std::min(S().visibleStrips, FullMixer.imageSlots);
  for (int i = 0; i < count; i++) {
    const int slot = S().firstVisibleStrip + i;
    if (all) {
      // Taken for each strip, not for the loop, so other drawing can come in between.
      EnterLock(MixerPaintLock);
      ComposeSlot(i);
      LeaveLock(MixerPaintLock);
      continue;
    }
    const int channel = MixerStripOrder[slot];
    // Only parameters whose shown value differs from the live one are painted, which keeps a pass
    // over unchanged strips cheap.
    for (int p = 0; p < kMixerParamCount; p++)
      if (MixerParams.shown[channel][p] != MixerParams.live[channel][p]) PaintFullMixerControl(slot, p);
  }
  if (all) Invalidate();
}

void RepaintFullMixerLabelAreas() { RepaintMixerLabelAreas(kMixerViewFull); }

// The label areas of every mixer view and their name bands.
void RedrawMixerLabelAreas() {
  RepaintFullMixerLabelAreas();
  RepaintExplodedMixerLabelArea();
  if (Views.zoomMixer && IsWindowVisible(Views.zoomMixer)) RepaintMixerLabelAreas(kMixerViewZoom);
  if (Views.wideMixer && IsWindowVisible(Views.wideMixer)) RepaintMixerLabelAreas(kMixerViewWide);
  RedrawMixerViewHeaders();
}

void ScrollFullMixerTo(int slot) {
  const int visible = std::max(1, S().visibleStrips);
  // A slot too near the end gives the last full page, which is why the End key can pass the last
  // strip.
  S().firstVisibleStrip = std::max(0, std::min(slot, kMaxStrips - visible));
  RefreshFullMixerStrips(0, 1);
}

void StepFullMixerCurrentStrip(int right, int page) {
  int k = CurrentMixerStrip;
  const int f = S().firstVisibleStrip, visible = std::max(1, S().visibleStrips);
  if (right) {
    if (k >= kMixerChannelCount - 1) return;
    if (!page) {
      // The view moves only when the current strip is at the right edge or past it. With first
      // strip 10 and 20 visible, stepping from 29 scrolls to 11, and strip 30 takes the last
      // place.
      if (k >= f + visible - 1) ScrollFullMixerTo(f + 1);
      k++;
    } else if (k + visible > kMixerChannelCount - 1) {
      ScrollFullMixerTo(kMixerChannelCount - visible);
      k = kMixerChannelCount - 1;
    } else {
      ScrollFullMixerTo(f + visible);
      k += visible;
    }
  } else {
    if (k == 0) return;
    if (!page) {
      if (f >= k) ScrollFullMixerTo(f - 1);
      k--;
    } else if (visible < f) {
      // A page moves view and strip by the same amount, so the strip keeps its place: 20 visible,
      // first 25, current 30 become first 5, current 10.
      ScrollFullMixerTo(f - visible);
      k -= visible;
    } else {
      // With no more than a page hidden on the left, the current strip goes to 0 too, not just a
      // page back.
      ScrollFullMixerTo(0);
      k = 0;
    }
  }
  // The current strip may lie outside the view, so a page back can take k below 0.
  SetCurrentMixerStrip(std::max(0, std::min(k, kMixerChannelCount - 1)));
  Invalidate();
}

void SyncViewsToFullMixer() {
  if (S().locked) return;
  const int k = std::max(0, std::min(CurrentMixerStrip, kMixerChannelCount - 1));
  // The Zoom and Wide mixers are given the strip's place in the order, the multitrack and the
  // Exploded mixer the channel.
  const int channel = MixerStripOrder[k];
  if (Prefs.navLink3 && !ZoomMixerView.locked) ShowZoomMixerStrip(k);
  if (Prefs.navLinkFullMixerToMt) ShowMtTrack(channel, 0);
  if (Prefs.navLink4) {
    if (WideMixerView.locked) return;
    if (Views.wideMixer && IsWindowVisible(Views.wideMixer)) SelectWideMixerChannel(k);
  }
  if (Views.explodedMixer && IsWindowVisible(Views.explodedMixer)) ShowExplodedMixerForChannel(channel, 0);
}

void FollowFullMixerCurrentStrip() {
  // Makes repeated calls for the same strip cheap. The strip is recorded before the others are
  // told, so a call that comes back here returns at once.
  if (CurrentMixerStrip == FullMixer.lastFollowedStrip) return;
  FullMixer.lastFollowedStrip = CurrentMixerStrip;
  if (MixerSolo.followsHotTrack) SoloFollowHotTrack(CurrentMixerStrip, 0);
  SyncViewsToFullMixer();
}

void DrawFullMixerCurrentChannelMarker(int) {
  if (!V().windowDc || !Visible()) return;
  // Uses the rectangle of the previous marker, so it has to run before DrawMarker records a new
  // one.
  EraseFullMixerCurrentChannelMarker();
  EnterLock(MixerPaintLock);
  TileHeaderBand(V().windowDc);
  DrawFullMixerChannelBand(V().windowDc);
  DrawMarker(V().windowDc);
  LeaveLock(MixerPaintLock);
}

void EraseFullMixerCurrentChannelMarker() {
  if (FullMixer.markerSlot < 0 || !V().windowDc || !V().memoryDc) return;
  const RECT& r = FullMixer.markerRect;
  EnterLock(MixerPaintLock);
  // The image holds no marker, so copying the strip from it removes the bars. With a header of 42
  // and an offset of 100, window row 42 comes from image row 100.
  LockedBitBlt(V().windowDc, r.left, r.top, r.right - r.left, r.bottom - r.top, V().memoryDc, r.left,
               r.top - Header() + S().verticalOffset, SRCCOPY);
  LeaveLock(MixerPaintLock);
  FullMixer.markerSlot = -1;
}

void SetFullMixerStripAlignment(int alignment) {
  if (alignment < 0 || alignment > 2) return;
  Prefs.fullMixerLabelPosition = alignment;
  if (Shell.mainMenu)
    for (int i = 0; i < 3; i++)
      CheckMenuItem(Shell.mainMenu, IDM_FULL_MIXER_LABEL_TOP + i, MF_BYCOMMAND | (i == alignment ? MF_CHECKED : MF_UNCHECKED));
  // A full repaint is needed: types and channels are unchanged, so a plain refresh would find
  // nothing to do.
  RefreshFullMixerStrips(1, 1);
}

void DrawFullMixerTitle(int) {
  HWND w = Views.fullMixer;
  if (!w || !IsWindowVisible(w) || !V().windowDc) return;
  HDC dc = V().windowDc;
  EnterLock(MixerPaintLock);
  DrawChildTitleBar(w, dc, true, false);
  // A session title too long for the buffer is cut by snprintf.
  char text[MAX_PATH + 32];
  if (SessionFileTitle[0]) std::snprintf(text, sizeof text, "F Mixer  [ %s ]", SessionFileTitle);
  else std::snprintf(text, sizeof text, "F Mixer");
  RECT r = {SkinMetrics.titleTextLeft, 0, FullMixer.closeBox.left, MixerViewTitleHeight()};
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = Shell.boldFont ? SelectObject(dc, Shell.boldFont) : nullptr;
  COLORREF old = SetTextColor(dc, Shell.focusedView == w ? SkinColours.titleText : SkinColours.secondaryTitleText);
  DrawViewTitleText(dc, text, r);
  SetTextColor(dc, old);
  if (oldFont) SelectObject(dc, oldFont);
  LeaveLock(MixerPaintLock);
}

void DrawFullMixerChannelBand(HDC dc) {
  // Names are drawn without a background, so the header band has to be tiled first or old names
  // show through.
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = Shell.smallFont ? SelectObject(dc, Shell.smallFont) : nullptr;
  COLORREF old = SetTextColor(dc, RGB(230, 230, 214));
  // Limited to the strips left in the order, so a wide window does not read past its end.
  const int count = std::min(S().visibleStrips, kMaxStrips - S().firstVisibleStrip);
  for (int i = 0; i < count; i++) {
    const int channel = MixerStripOrder[S().firstVisibleStrip + i];
    if (channel < 0 || channel >= kMixerChannelCount) continue;
    RECT r = {i * StripWidth(), MixerViewTitleHeight(), (i + 1) * StripWidth(), Header()};
    if (channel == MixerStripOrder[std::max(0, std::min(CurrentMixerStrip, kMixerChannelCount - 1))])
      SetTextColor(dc, RGB(255, 210, 60));
    DrawTextA(dc, MixerChannelShortNames[channel], -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SetTextColor(dc, RGB(230, 230, 214));
  }
  SetTextColor(dc, old);
  if (oldFont) SelectObject(dc, oldFont);
  DrawSelectionHighlights(Views.fullMixer);   // the band drawn afresh: the selection again over it
}

void ZoomToFullMixerSection(MixerZoneContext& zone) {
  SetCurrentMixerStrip(zone.slot);
  ScrollMixerToChannel(zone.channel, 0);
  // The section band's record holds the section's y in the Zoom strip; the
  // Exploded mixer shows the channel already (ScrollMixerToChannel).
  const int sectionY = zone.record.maximum;
  ScrollZoomMixerToSection(sectionY);
  if (Views.explodedMixer && IsWindowVisible(Views.explodedMixer)) ScrollExplodedMixerToSection(sectionY);
  ZoneNotHandled = 1;
}

// ---------------------------------------------------------------------------
// Right-button scroll drag and the channel menu

void EndFullMixerScroll() {
  // Scrolling copies the image over the marker bars without redrawing them, so the marker is put
  // back when the drag ends.
  if (EndMixerScrollDrag(Views.fullMixer, FullMixer.scroll)) DrawFullMixerCurrentChannelMarker(CurrentMixerStrip);
}

void DetectFullMixerHorizontalDrag() { DecideMixerScrollDirection(Views.fullMixer, FullMixer.scroll); }

void TrackFullMixerVerticalScroll() {
  const int delta = MixerScrollStep(FullMixer.scroll);
  if (delta == 0) return;
  EnterLock(MixerPaintLock);
  const int before = S().verticalOffset;
  S().verticalOffset += delta;
  ClampFirstAndScroll();
  // At either end the clamp undoes the step and nothing is copied.
  if (S().verticalOffset != before) ShowImage(V().windowDc);
  LeaveLock(MixerPaintLock);
}

// ---------------------------------------------------------------------------
// Window procedure

namespace {

void PaintBelowTitle(HDC dc) {
  // The order matters: the band lies under the names, and the image would cover the marker.
  TileHeaderBand(dc);
  DrawFullMixerChannelBand(dc);
  ShowImage(dc);
  DrawMarker(dc);
}

void ScrollVertically(int delta) {
  S().verticalOffset += delta;
  ClampFirstAndScroll();
  Invalidate();
}

// A press or a held move at an edge of the strip area, or the channel band's
// selection gesture at its edges: the current strip one on.
void EdgeStep(int direction) {
  StepFullMixerCurrentStrip(direction > 0, 0);
  FollowFullMixerCurrentStrip();
}

void JumpGroup(bool next) {
  const int f = MixerTypeGroupJump(S().firstVisibleStrip, next);
  if (f < 0) return;
  ScrollFullMixerTo(f);
  // Read back after the scroll, because near the end the view stops at the last full page and its
  // first strip may lie before f.
  SetCurrentMixerStrip(S().firstVisibleStrip);
  Invalidate();
}

void Hold(HWND w) { BeginMixerScrollDrag(w, FullMixer.scroll, FullMixer.stripArea, true); }

// A right click in the strip area released within 200 ms.
void RightClick(HWND, POINT p, WPARAM keys) {
  // Stored first, as CtrlRightClickFullMixerZone takes no point of its own.
  LastClickPoint = p;
  MixerStripPoint sp;
  const bool onStrip = MixerPointToStrip(kMixerViewFull, p, &sp);
  // Alt has no flag among a mouse message's keys, so it is asked for separately. Alt or a held
  // left button only selects the strip, Shift also makes the other views follow, and a plain click
  // toggles playback except during live input.
  if (GetKeyState(VK_MENU) < 0 || (keys & MK_LBUTTON)) {
    if (onStrip) SetCurrentMixerStrip(sp.slot);
  } else if (keys & MK_CONTROL) {
    CtrlRightClickFullMixerZone();
  } else if (keys & MK_SHIFT) {
    if (onStrip) SetCurrentMixerStrip(sp.slot);
    FollowFullMixerCurrentStrip();
  } else if (CurrentEngineState.load() != kEngineLiveInput) {
    ToggleMtPlay(0);
  }
  Invalidate();
}

LRESULT KeyDown(WPARAM key) {
  const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  switch (key) {
    case VK_HOME:
      ScrollFullMixerTo(0);
      SetCurrentMixerStrip(0);
      Invalidate();
      return 0;
    case VK_END:
      ScrollFullMixerTo(kMixerChannelCount - 1);
      SetCurrentMixerStrip(kMixerChannelCount - 1);
      Invalidate();
      return 0;
    case VK_LEFT:
      // Ctrl and Shift together are tested first, otherwise Ctrl alone would catch them. Ctrl acts
      // as Home, and Shift turns the step into a page.
      if (ctrl && shift) JumpGroup(false);
      else if (ctrl) return KeyDown(VK_HOME);
      else StepFullMixerCurrentStrip(0, shift);
      return 0;
    case VK_RIGHT:
      if (ctrl && shift) JumpGroup(true);
      else if (ctrl) return KeyDown(VK_END);
      else StepFullMixerCurrentStrip(1, shift);
      return 0;
    // The clamp cuts 5000 rows to what is left, so Ctrl goes to the end of an image shorter than
    // that.
    case VK_UP: ScrollVertically(ctrl ? -5000 : shift ? -80 : -20); return 0;
    case VK_DOWN: ScrollVertically(ctrl ? 5000 : shift ? 80 : 20); return 0;
    case VK_ADD:
    case VK_SUBTRACT:
      // The numeric plus and minus keys zoom the multitrack, so that view is activated first if it
      // exists.
      if (Views.multiTrack) ActivateView(Views.multiTrack);
      if (key == VK_ADD) ctrl ? ZoomMtInFull() : ZoomMtIn();
      else ctrl ? ZoomMtOutFull() : ZoomMtOut();
      return 0;
    default: break;
  }
  return 0;
}

bool TrackLimits(MINMAXINFO* mm) {
  mm->ptMinTrackSize.x = FrameX() + 2 * StripWidth();
  mm->ptMinTrackSize.y = Header() + FrameY() + 200;
  // No taller than the whole image, so no empty area appears below the strips. A header of 42, an
  // image of 600 and a frame of 8 give 650, and the minimum is 250.
  mm->ptMaxTrackSize.y = Header() + ImageHeight() + FrameY();
  return true;
}

// The Full mixer: the whole console as a row of narrow strips, sized in
// whole strips; a refresh of its image waits for a user's size loop to end
// and runs only when the layout changed. Its double click explodes a
// section, and its strips have no threshold control.
const MixerViewProcedure kFullProcedure = {
    kMixerViewFull, &FullStripView, &FullMixer.client, &FullMixer.closeBox, &FullMixer.caption,
    &FullMixer.right, &FullMixer.scroll, &FullMixer.holdFlag, &FullMixer.singleClick, &FullMixer.sizing,
    &FullMixer.rebuildFlag, /*previousFocus*/ nullptr,
    /*captionMoves*/ true, /*hidesExplodedItOpened*/ true, /*endsThresholdOverlay*/ false,
    /*tabKey*/ true, /*numpadKeys*/ true, kDeferredRefreshFullMixer,
    Header, HideFullMixer, LayoutFullMixer, ClampFirstAndScroll, PaintBelowTitle, DrawFullMixerTitle, TrackLimits,
    /*fixWindowSize*/ nullptr, StripWidth, [] { RefreshFullMixerStrips(0, 1); }, ClickFullMixerZone, EdgeStep,
    EdgeStep, DoubleClickFullMixerZone, [](bool right, bool page) { StepFullMixerCurrentStrip(right, page); },
    FollowFullMixerCurrentStrip, /*followsLeftRelease*/ true, ScrollFullMixerTo, KeyDown, Hold,
    EndFullMixerScroll, [] { DrawFullMixerTitle(1); }, RightClick};

}  // namespace

LRESULT CALLBACK FullMixerWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // The message handling is shared with the other mixer views; what is particular to this window
  // comes from the table above.
  return RunMixerViewProcedure(kFullProcedure, w, m, wp, lp);
}
