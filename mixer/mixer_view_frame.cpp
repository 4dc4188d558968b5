// Shared parts of the Zoom, Exploded and Wide mixer views (see mixer/mixer_view_frame.h).
#include "mixer/mixer_view_frame.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "editing/editing_services.h"
#include "editing/mt_keys_and_mouse.h"
#include "editing/mt_zoom_and_marks.h"
#include "mixer/mixer_services.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "mixer/exploded_mixer_view.h"
#include "mixer/mixer_meter_drawing.h"
#include "mixer/strip_zone_handlers.h"
#include "shell/critical_sections.h"
#include "mixer/strip_zone_tables.h"
#include "mixer/strip_order_and_solo.h"
#include "mixer/zoom_mixer_view.h"
#include "shell/popups.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/title_bars.h"
#include "shell/window_helpers.h"
#include "shell/worker_threads.h"

// Holds what the mixer views share: strip images, titles, scrolling, menus, keys and strip
// selection. InitMixerStripView takes a view's geometry from the skin and the zone tables.
// EnsureMixerStripImage then gives it an off-screen bitmap, ComposeMixerStrip draws strips into
// that, and ShowMixerStripImage copies the visible rows to the window until ReleaseMixerStripImage
// frees it. MixerPaintLock is held while strips are composed, images released and highlights
// inverted. Scroll drags and band selections run as begin, step and end calls; a scroll drag keeps
// its state in the caller's MixerScrollDrag, a band selection in variables here.
int MixerStripBackground(int kind, int type) { return kSkinModuleFirst + 3 * type + kind; }

int MixerViewTitleHeight() { return SkinMetrics.viewTitleHeight > 0 ? SkinMetrics.viewTitleHeight : 18; }

// The index is tested before the lookup, so a negative one yields the fallback; so does an image
// with no width.
int MixerSkinWidth(int skin, int fallback) {
  return skin >= 0 && Skin(skin).width > 0 ? Skin(skin).width : fallback;
}
int MixerSkinHeight(int skin, int fallback) {
  return skin >= 0 && Skin(skin).height > 0 ? Skin(skin).height : fallback;
}

HBRUSH MixerHotChannelBrush() {
  if (SkinBrushes.hotChannel) return SkinBrushes.hotChannel;
  // Made once, on the first call that needs it, and shared from then on, so callers must not
  // delete the returned brush.
  static HBRUSH fallback = CreateSolidBrush(RGB(255, 0, 0));   // before the skin's brushes exist
  return fallback;
}

namespace {

// The left and right wells of a level meter whose zones (parameter p, then
// p + 1) stand in the table: the large meter image's two 6-pixel bars, a
// 1-pixel gap between them, from the left zone's left edge.
bool MeterWellsOf(const MixerZoneTableRef& t, int type, int parameter, RECT* left, RECT* right) {
  // The table ends at its capacity or at a record of type -1, whichever comes first.
  for (int i = 0; t.records && i < t.capacity && t.records[i].type != -1; i++) {
    const MixerZoneRecord& r = t.records[i];
    // The handler must match too, so that another zone with the same parameter is not taken for
    // the meter. With the left zone at 100, the bars span 100 to 105 and 107 to 112.
    if (r.type != type || r.parameter != parameter || r.handler != kZoneShowMeterPeakMenu) continue;
    *left = RECT{r.hitLeft, r.hitTop, r.hitLeft + 5, r.hitBottom};
    *right = RECT{r.hitLeft + 7, r.hitTop, r.hitLeft + 12, r.hitBottom};
    return true;
  }
  return false;
}

}  // namespace

// Fills in geometry, backgrounds and meter wells but leaves the window, the device contexts and
// the bitmap alone. The input strip's image sets the size for every channel type. The state
// pointer is kept, so the state must outlive the view.
void InitMixerStripView(MixerStripView& v, int kind, bool oneChannel, MixerViewState* state, int header) {
  v.stripWidth = MixerSkinWidth(MixerStripBackground(kind, kMixerInput), kind == 2 ? 864 : 96);
  v.imageHeight = MixerSkinHeight(MixerStripBackground(kind, kMixerInput), kind == 2 ? 640 : 4294);
  v.headerHeight = header;
  v.oneChannel = oneChannel ? 1 : 0;
  v.state = state;
  v.smallMeters = 0;
  // The meter wells lie where the view's zone table has the meter zones: the
  // channel's level meter in every strip, the aux bus's beside the Rtn
  // strip's aux master fader.
  const MixerZoneTableRef zones = MixerZoneTable(kind == 2 ? kWideZoneTable : kZoomZoneTable);
  static const int kLevelMeter[kMixerTypeCount] = {kInMeterL, 48, 37};
  for (int t = 0; t < kMixerTypeCount; t++) {
    v.background[t] = MixerStripBackground(kind, t);
    // Emptied first because MeterWellsOf leaves the rectangles as they are when it finds no zone.
    v.meterLeft[t] = v.meterRight[t] = RECT{};
    MeterWellsOf(zones, t, kLevelMeter[t], &v.meterLeft[t], &v.meterRight[t]);
  }
  v.auxMeterLeft = v.auxMeterRight = RECT{};
  MeterWellsOf(zones, kMixerRtn, 6, &v.auxMeterLeft, &v.auxMeterRight);
  v.gainReduction = MixerGainReductionWell(kind == 2);
}

// Works out the next current strip from strip k, with f the first visible one. Returns -1 at
// either end, where the first visible strip stays at f.
int StepMixerStrip(int k, int f, int visible, bool right, bool page, int* first) {
  const int last = kMixerChannelCount - 1;
  visible = std::max(1, visible);
  *first = f;
  if (right) {
    if (k >= last) return -1;
    if (!page) {
      // The view moves only when the current strip is at its right edge: with f 4 and 8 visible,
      // strip 11 steps to 12 and the view to 5.
      if (k >= f + visible - 1) *first = f + 1;
      return k + 1;
    }
    // A page moves strip and view together, so the strip keeps its column: strip 10 with f 5 and 8
    // visible goes to 18 with f 13. Where that would pass the end, the last strip is chosen and
    // the view is set flush with it.
    if (k + visible > last) {
      *first = kMixerChannelCount - visible;
      return last;
    }
    *first = f + visible;
    return k + visible;
  }
  if (k <= 0) return -1;
  if (!page) {
    if (f >= k) *first = f - 1;
    return k - 1;
  }
  // Paging back tests the view's position, not the strip's. With less than a full page to the
  // left, both go to 0.
  if (visible < f) {
    *first = f - visible;
    return k - visible;
  }
  *first = 0;
  return 0;
}

bool EnsureMixerStripImage(MixerStripView& v, int width, int height) {
  // An existing image is kept whatever size is asked for. To change the size, release it first and
  // then set the window and its device context again, since the release clears both.
  if (v.stripImage) return true;
  if (!v.windowDc || width <= 0 || height <= 0) return false;
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP image = CreateDIBSection(v.windowDc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  // Nothing is stored in the view until both the bitmap and the memory context exist, so a failure
  // leaves stripImage null and a later call tries again.
  if (!image || !bits) {
    if (image) DeleteObject(image);
    return false;
  }
  if (!v.memoryDc) v.memoryDc = CreateCompatibleDC(v.windowDc);
  if (!v.memoryDc) {
    DeleteObject(image);
    return false;
  }
  v.stripImage = image;
  // The context's first bitmap is remembered because it has to be selected back before the strip
  // image can be deleted.
  v.memoryDcOldBitmap = SelectObject(v.memoryDc, image);
  // These settings stay in the memory context and are what later drawing starts from.
  SetBkMode(v.memoryDc, TRANSPARENT);
  SetTextColor(v.memoryDc, RGB(226, 226, 210));
  if (Shell.boldFont) SelectObject(v.memoryDc, Shell.boldFont);
  return true;
}

void ReleaseMixerStripImage(MixerStripView& v) {
  EnterLock(MixerPaintLock);
  if (v.memoryDc) {
    // The order matters: GDI does not delete a bitmap that is still selected into a context, so it
    // is swapped out first, then the context goes, then the bitmap.
    if (v.memoryDcOldBitmap) SelectObject(v.memoryDc, v.memoryDcOldBitmap);
    DeleteDC(v.memoryDc);
  }
  if (v.stripImage) DeleteObject(v.stripImage);
  if (v.window && v.windowDc) ReleaseDC(v.window, v.windowDc);
  // With the fields cleared, a second call finds nothing to free.
  v.memoryDc = nullptr;
  v.memoryDcOldBitmap = nullptr;
  v.stripImage = nullptr;
  v.windowDc = nullptr;
  v.window = nullptr;
  LeaveLock(MixerPaintLock);
}

void ComposeMixerStrip(MixerStripView& v, int view, int kind, int x, int slot) {
  if (!v.stripImage || slot < 0 || slot >= kMixerChannelCount) return;
  const int channel = MixerStripOrder[slot];
  if (channel < 0 || channel >= kMixerChannelCount) return;
  const int type = MixerChannelTypeOfChannel(channel);
  const SkinBitmap& bg = Skin(MixerStripBackground(kind, type));
  EnterLock(MixerPaintLock);
  // The background overwrites the strip's whole area, so the controls and then the meters have to
  // be painted again over it.
  if (bg.handle) CopyDibRect(v.stripImage, x, 0, bg.width, bg.height, bg.handle, 0, 0);
  v.rebuildCounter++;
  // The mark is up only while the controls are painted and is down again before the meters are
  // drawn.
  v.rebuilding = 1;
  PaintMixerStrip(view, slot);
  v.rebuilding = 0;
  v.rebuildCounter--;
  DrawMixerStripMeters(view, slot);
  LeaveLock(MixerPaintLock);
}

void ShowMixerStripImage(HDC dc, const MixerStripView& v, int width, int areaHeight, const RECT& client) {
  if (!dc) return;
  HBRUSH fill = SkinBrushes.mixerClass ? SkinBrushes.mixerClass : (HBRUSH)GetStockObject(DKGRAY_BRUSH);
  if (v.memoryDc && areaHeight > 0) {
    const int scroll = v.state ? v.state->verticalOffset : 0;
    // Limits the copy to the rows the image still has below the scroll position. With an image of
    // 4294, scroll 4000 and an area of 600, 294 rows are copied and the other 306 filled.
    const int rows = std::max(0, std::min(areaHeight, v.imageHeight - scroll));
    LockedBitBlt(dc, 0, v.headerHeight, width, rows, v.memoryDc, 0, scroll, SRCCOPY);
    if (rows < areaHeight) {
      RECT rest = {0, v.headerHeight + rows, width, v.headerHeight + areaHeight};
      FillRect(dc, &rest, fill);
    }
  } else {
    // With no image to copy, a width of 0 makes the fill below cover the whole area under the
    // header.
    width = 0;
  }
  if (client.right > width) {
    RECT rest = {width, v.headerHeight, client.right, client.bottom};
    FillRect(dc, &rest, fill);
  }
}

void TileMixerHeaderBand(HDC dc, int width, int top, int bottom) {
  const SkinBitmap& b = Skin(SkinIndex("Mixer_Z_Client_Y"));
  RECT r = {0, top, width, bottom};
  // A width of 0 must not reach the loop below, which advances by it and would not end.
  if (!b.handle || b.width <= 0) {
    FillRect(dc, &r, (HBRUSH)GetStockObject(DKGRAY_BRUSH));
    return;
  }
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, b.handle);
  for (int x = 0; x < width; x += b.width) BitBlt(dc, x, top, b.width, bottom - top, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
}

void DrawMixerChannelNames(HDC dc, int channel, int left, int right, int top, int bottom) {
  if (channel < 0 || channel >= kMixerChannelCount) return;
  SetBkMode(dc, TRANSPARENT);
  COLORREF old = SetTextColor(dc, RGB(230, 230, 214));
  HGDIOBJ oldFont = Shell.boldFont ? SelectObject(dc, Shell.boldFont) : nullptr;
  RECT name = {left, top + 2, right, bottom};
  DrawTextA(dc, MixerChannelLongNames[channel], -1, &name, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
  if (Shell.smallFont) SelectObject(dc, Shell.smallFont);
  char label[kMixerLabelBytes + 1];
  // The label is cut to 23 characters before it is drawn.
  std::snprintf(label, sizeof label, "%.23s", MixerLabels[channel]);
  RECT l = {left + 2, top + 20, right - 2, bottom};
  DrawTextA(dc, label, -1, &l,
            (std::strlen(label) < 16 ? DT_CENTER : DT_LEFT) | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  if (oldFont) SelectObject(dc, oldFont);
  SetTextColor(dc, old);
}

// Returns the scroll position that puts the next or previous section edge at the bottom of the
// visible area, or -1 when there is none to go to. For an input strip at scroll 0 with 600 rows
// visible, the bottom is 600, the next edge 1168 and the result 568.
int MixerSectionScroll(int type, int scroll, int visibleHeight, int imageHeight, bool next) {
  static const int kNextInput[] = {1168, 1898, 2026, 3090, 3433, 3945};
  static const int kNextRtn[] = {2356, 2700, 3096, 3433, 3945};
  static const int kNextOutput[] = {3090, 3433, 3945};
  // These run downwards and the lists for the next edge upwards, because the first hit in the
  // search is taken as the nearest.
  static const int kPrevInput[] = {4293, 3945, 3433, 3090, 2026, 1898, 1168, 240};
  static const int kPrevRtn[] = {4293, 3945, 3433, 3096, 2700};
  static const int kPrevOutput[] = {4293, 3945, 3433};
  const int d = scroll + visibleHeight;
  int position;
  if (next) {
    if (d >= imageHeight) return -1;
    const int* list = type == kMixerInput ? kNextInput : type == kMixerRtn ? kNextRtn : kNextOutput;
    const int n = type == kMixerInput ? 6 : type == kMixerRtn ? 5 : 3;
    position = 4293;
    for (int i = 0; i < n; i++)
      if (d < list[i]) { position = list[i]; break; }
    // Kept between 0 and the last full page, so the view does not run past the image.
    return std::max(0, std::min(position - visibleHeight, imageHeight - visibleHeight));
  }
  if (d <= 0) return -1;
  const int* list = type == kMixerInput ? kPrevInput : type == kMixerRtn ? kPrevRtn : kPrevOutput;
  const int n = type == kMixerInput ? 8 : type == kMixerRtn ? 5 : 3;
  // Used when no listed edge lies above the bottom row: the top for inputs, and for Rtn and output
  // strips a fixed row.
  position = type == kMixerInput ? 0 : type == kMixerRtn ? 2356 : 3090;
  for (int i = 0; i < n; i++)
    if (d > list[i]) { position = list[i]; break; }
  return std::max(0, position - visibleHeight);
}

// Lets the user pick a strip and returns its slot, or -1 when nothing was chosen.
int ShowMixerChannelMenu(HWND owner, int x, int y, int checkedSlot, bool alignRight) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return -1;
  char text[80];
  for (int slot = 0; slot < kMixerChannelCount; slot++) {
    const int channel = MixerStripOrder[slot];
    // A slot without a valid channel gets no item. The others keep their own numbers, because the
    // item id is built from the slot and not from the menu position.
    if (channel < 0 || channel >= kMixerChannelCount) continue;
    const int type = MixerChannelTypeOfChannel(channel);
    const int number = type == kMixerInput ? channel + 1
                       : type == kMixerRtn ? channel - kFirstRtnTrack + 1
                                           : channel - kFirstOutputTrack + 1;
    int n = std::snprintf(text, sizeof text, type == kMixerInput ? "[Input %.02u]" : type == kMixerRtn ? "[Rtn %.02u]"
                                                                                                      : "[Output %.02u]",
                          static_cast<unsigned>(number));
    if (MixerLabels[channel][0]) std::snprintf(text + n, sizeof text - n, " - %.23s", MixerLabels[channel]);
    // Starts a new column, with a dividing bar, at every 32nd slot.
    UINT flags = MF_STRING | (slot == checkedSlot ? MF_CHECKED : 0) | (slot > 0 && slot % 32 == 0 ? MF_MENUBARBREAK : 0);
    AppendMenuA(menu, flags, 10000 + slot, text);
  }
  // Both flags cover the time the menu is open; HandleMixerRightButton ignores presses while
  // ModalPopupActive is set.
  ModalPopupActive.store(true);
  Shell.popupMenuActive = 1;
  UINT id = MixerTrackPopupMenu(menu, x, y, owner, alignRight ? TPM_RIGHTALIGN : TPM_LEFTALIGN);
  Shell.popupMenuActive = 0;
  ModalPopupActive.store(false);
  DestroyMenu(menu);
  // The ids begin at 10000, so a result of 0 cannot be mistaken for slot 0.
  return id >= 10000 && id < 10000 + kMixerChannelCount ? static_cast<int>(id - 10000) : -1;
}

int MixerTypeGroupJump(int from, bool next) {
  if (next) {
    if (from >= kFirstOutputTrack) return -1;
    return from < kFirstRtnTrack ? kFirstRtnTrack : kFirstOutputTrack;
  }
  if (from <= 0) return -1;
  // Going back first reaches the start of the current group, and from there the group before: the
  // third Rtn goes to the first Rtn, the first Rtn to channel 0.
  return from > kFirstOutputTrack ? kFirstOutputTrack : from > kFirstRtnTrack ? kFirstRtnTrack : 0;
}

// An armed record slot turns Return and Space from playback into recording keys. True means that
// the key is used up.
bool RunMixerTransportKey(WPARAM key) {
  if (key == VK_RETURN) {
    if (ArmedRecordSlotCount > 0) HandleRecordKey(1);
    else ToggleMtPreloadPlay(1);
    return true;
  }
  if (key == VK_SPACE) {
    if (ArmedRecordSlotCount > 0) HandleRecordReadyKey(1);
    else ToggleMtPlay(1);
    return true;
  }
  return false;
}

void DrawMixerViewTitle(HWND window, HDC dc, const char* text, int right) {
  if (!window || !dc || !IsWindowVisible(window)) return;
  EnterLock(MixerPaintLock);
  DrawChildTitleBar(window, dc, true, false);
  const int title = MixerViewTitleHeight();
  RECT r = {SkinMetrics.titleTextLeft, 0, right, title};
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = Shell.boldFont ? SelectObject(dc, Shell.boldFont) : nullptr;
  COLORREF old =
      SetTextColor(dc, Shell.focusedView == window ? SkinColours.titleText : SkinColours.secondaryTitleText);
  DrawViewTitleText(dc, text, r);
  SetTextColor(dc, old);
  if (oldFont) SelectObject(dc, oldFont);
  LeaveLock(MixerPaintLock);
}

void ShowMixerViewWindow(HWND window, bool shown) {
  if (!window) return;
  if (shown) {
    // Shown without being activated, so the keyboard focus stays where it is; the update then
    // paints the window at once.
    ShowWindow(window, SW_SHOWNA);
    UpdateWindow(window);
  } else {
    ShowWindow(window, SW_HIDE);
  }
}

// Starts a scroll that is vertical from the outset, or one whose direction
// DecideMixerScrollDirection settles from the first movement. An undecided drag takes no mouse
// capture yet.
void BeginMixerScrollDrag(HWND window, MixerScrollDrag& drag, const RECT& stripArea, bool decideDirection) {
  ClipCursorToClientRect(window, &stripArea);
  const int cursor = decideDirection ? kCursorHVScroll : kCursorVScroll;
  if (Shell.cursors[cursor]) SetCursor(Shell.cursors[cursor]);
  GetCursorPos(&drag.start);
  drag.vertical = decideDirection ? 0 : 1;
  drag.undecided = decideDirection ? 1 : 0;
  // Raised after the start point and the direction flags, so a thread that sees the drag active
  // finds them filled in.
  drag.active = 1;
  if (!decideDirection) SetCapture(window);
  ResumeWorkerThread(kDragFollowThread);
}

void DecideMixerScrollDirection(HWND window, MixerScrollDrag& drag) {
  if (!drag.active.load() || !drag.undecided.load()) return;
  POINT c;
  if (!GetCursorPos(&c)) return;
  const int dx = c.x - drag.start.x, dy = c.y - drag.start.y;
  // Vertical is tested first and wins when both distances reach 5 pixels. Below that the drag
  // stays undecided.
  if (dy >= 5 || dy <= -5) {
    // Moves the start by the 5 pixels used up in deciding, so the scroll begins without a jump:
    // after 7 pixels MixerScrollStep reports 2.
    drag.start.y += dy > 0 ? 5 : -5;
    drag.undecided = 0;
    drag.vertical = 1;
    // Posted because mouse capture can be taken only on the thread that owns the window.
    PostMessageA(window, kMixerScrollVerticalMessage, 0, 0);
  } else if (dx >= 5 || dx <= -5) {
    // A sideways move ends the drag here but leaves undecided set; ChooseMixerScrollChannel takes
    // that as its permission to open the menu.
    drag.active = 0;
    drag.vertical = 0;
    RequestWorkerThreadSuspend(kDragFollowThread);
    ClipCursor(nullptr);
    SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)));
    PostMessageA(window, kMixerScrollChannelMenuMessage, dx > 0 ? 1 : 0, 0);
  }
}

// While the window is being sized, its real client area is still the old one, so the size is
// worked out from the proposed window rectangle less the frame. With neither a rectangle nor a
// window the result is empty.
RECT MixerViewClient(HWND window, const RECT* sizing, int frameX, int frameY) {
  RECT c = {};
  if (sizing) {
    c.right = std::max(0, int(sizing->right - sizing->left) - frameX);
    c.bottom = std::max(0, int(sizing->bottom - sizing->top) - frameY);
  } else if (window) {
    GetClientRect(window, &c);
  }
  return c;
}

void PlaceMixerViewTitleBoxes(const RECT& client, int titleHeight, RECT* closeBox, RECT* caption) {
  const int close = SkinMetrics.closeWidth > 0 ? SkinMetrics.closeWidth : 20;
  *closeBox = RECT{client.right - close, 0, client.right, titleHeight};
  *caption = RECT{0, 0, client.right - close, titleHeight};
}

void TakeMixerVerticalScroll(HWND window) {
  if (Shell.cursors[kCursorVScroll]) SetCursor(Shell.cursors[kCursorVScroll]);
  SetCapture(window);
}

int ChooseMixerScrollChannel(HWND window, MixerScrollDrag& drag, WPARAM wp, int firstVisibleStrip) {
  // Reads and clears the flag in one step, so a second message for the same drag opens no second
  // menu.
  if (!drag.undecided.exchange(0)) return -1;
  POINT c;
  GetCursorPos(&c);
  const int slot = ShowMixerChannelMenu(window, c.x, c.y, CurrentMixerStrip, wp == 0);
  // A choice that is already both the first visible and the current strip changes nothing and
  // counts as none.
  if (slot < 0 || (slot == firstVisibleStrip && slot == CurrentMixerStrip)) return -1;
  return slot;
}

// The distance in pixels since the start point, positive downwards. It is 0 while the drag is
// inactive, still undecided or the cursor cannot be read.
int MixerScrollStep(const MixerScrollDrag& drag) {
  if (!drag.active.load() || !drag.vertical.load()) return 0;
  POINT c;
  if (!GetCursorPos(&c)) return 0;
  return c.y - drag.start.y;
}

bool EndMixerScrollDrag(HWND window, MixerScrollDrag& drag) {
  // The exchange lets one caller do the clean-up; a later call gets false and touches neither
  // cursor nor capture.
  const bool was = drag.active.exchange(0) != 0;
  drag.vertical = 0;
  if (!was) return false;
  ClipCursor(nullptr);
  // Capture is released only if this window holds it, so another window's capture survives.
  if (window && GetCapture() == window) ReleaseCapture();
  SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)));
  RequestWorkerThreadSuspend(kDragFollowThread);
  return true;
}

// Sorts a right press into click, hold, lock toggle or clearing the selection. True means handled;
// with false the caller goes on with the message.
bool HandleMixerRightButton(HWND window, const MixerRightButton& b, UINT message, WPARAM wp, LPARAM lp) {
  MixerRightPress& press = *b.press;
  const int title = MixerViewTitleHeight();
  switch (message) {
    case WM_RBUTTONDOWN: {
      if (ModalPopupActive.load()) return true;
      ActivateView(window);
      const POINT p = MixerPointOf(lp);
      if (p.y >= b.header && RightPressDuringMixerDrag(b.view)) return true;
      press.pressed = 1;
      press.time = GetTickCount();
      // The hold timer starts only below the header, so a press on the title or the name band
      // stays a plain click.
      if (p.y >= b.header) SetTimer(window, kMixerRightHoldTimer, 200, nullptr);
      return true;
    }
    case WM_TIMER:
      if (wp != kMixerRightHoldTimer) return false;
      // Windows timers repeat, so it is stopped at its first tick.
      KillTimer(window, kMixerRightHoldTimer);
      // The button's state is asked for as well, since the release may have gone to another
      // window.
      if (press.pressed && GetKeyState(VK_RBUTTON) < 0 && !MixerZoneDragBusy() && b.hold) {
        press.pressed = 0;   // the hold takes the press: its release is no click
        b.hold(window);
      }
      return true;
    case WM_NCRBUTTONUP:
      if (b.scroll && b.scroll->active.load() && b.endScroll) b.endScroll();
      return false;
    case WM_RBUTTONUP: {
      KillTimer(window, kMixerRightHoldTimer);
      const bool pressed = press.pressed != 0;
      press.pressed = 0;
      // A running scroll drag claims the release, so letting go after a scroll does not also act
      // as a click.
      if (b.scroll && b.scroll->active.load()) {
        if (b.endScroll) b.endScroll();
        return true;
      }
      // No press is left when the hold took it or when it began elsewhere.
      if (!pressed) return true;
      const POINT p = MixerPointOf(lp);
      if (b.closeBox && MixerPointIn(*b.closeBox, p)) {
        if (MixerStripView* v = MixerStripViewOf(b.view); v && v->state) v->state->locked = !v->state->locked;
        if (b.lockToggled) b.lockToggled();
        return true;
      }
      if (p.y < b.header) {
        // The band between title and header is the strip names: a right click there clears the
        // selection, while one on the title does nothing.
        if (p.y >= title) ClearMixerStripSelection();
        return true;
      }
      // The unsigned subtraction stays right when the tick count wraps around.
      if (GetTickCount() - press.time > 200) return true;
      if (b.click) b.click(window, p, wp);
      return true;
    }
    default: return false;
  }
}

bool SetMixerViewCursor(LPARAM lp, const MixerScrollDrag* scroll) {
  if (PunchOutPending) return true;   // the wait cursor stays until the take is placed
  if (LOWORD(lp) != HTCLIENT) return false;
  if (MixerZoneDragBusy()) return true;
  auto set = [](int cursor) {
    // A cursor that is not loaded reports false, so the next case in order gets its turn.
    if (!Shell.cursors[cursor]) return false;
    SetCursor(Shell.cursors[cursor]);
    return true;
  };
  if (scroll && scroll->active.load() && scroll->vertical.load() && set(kCursorVScroll)) return true;
  if (CurrentEngineState.load() == kEngineLiveInput && set(kCursorLiveMode)) return true;
  if (MixerSelection.count > 0 && set(kCursorSelectedChan)) return true;
  return false;
}

int MixerEdgeStepDirection(int x, int clientRight, int first, int visible) {
  // A step right needs a strip beyond the view: with 38 strips and 8 visible, first 29 may still
  // step and first 30 may not.
  if (x >= clientRight - kMixerEdgeBand && first + std::max(1, visible) <= kMixerChannelCount - 1) return 1;
  if (x < kMixerEdgeBand && first > 0) return -1;
  return 0;
}

bool MixerHeldEdgeStep(HWND window, POINT p, int clientRight, int first, int visible, void (*step)(int direction)) {
  const int direction = MixerEdgeStepDirection(p.x, clientRight, first, visible);
  if (!direction) return false;
  step(direction);
  // The pointer goes back to the inner edge of the band, which still counts as inside, so holding
  // the button keeps stepping. The pause below holds this to about 20 strips a second.
  POINT back = {direction > 0 ? clientRight - (kMixerEdgeBand - 1) : kMixerEdgeBand - 1, p.y};
  ClientToScreen(window, &back);
  SetCursorPos(back.x, back.y);
  Sleep(50);
  return true;
}

void EndThresholdOverlay() {
  if (ThresholdOverlayParameter == -1) return;
  // Erased while the parameter is still set, because -1 already stands for no overlay.
  EraseThresholdOverlay();
  ThresholdOverlayParameter = -1;
}

int MixerControlRow(int channelType, int parameter) {
  if (channelType < 0 || channelType >= kMixerTypeCount || parameter < 0) return -1;
  const MixerZoneTableRef t = MixerZoneTable(kZoomZoneTable);
  for (int i = 0; t.records && i < t.capacity && t.records[i].type != -1; i++)
    if (t.records[i].type == channelType && t.records[i].parameter == parameter) return t.records[i].hitTop;
  return -1;
}

void ScrollMixersToParameter(int dataType, int channelType, int channel) {
  if (channel < 0) return;
  const int row = MixerControlRow(channelType, dataType);
  if (row < 0) return;
  // Leaves 100 rows above the control for context: row 1168 scrolls to 1068, and a row up to 100
  // to the top.
  const int top = row > 100 ? row - 100 : 0;
  ScrollZoomMixerToRow(channel, top);
  ScrollExplodedMixerToRow(channel, top);
}

namespace {

// The header rectangle of a strip in a view, when the view is on screen and
// shows it: over the strip in the Full and Zoom mixers' channel bands, over
// the shown strip in the Exploded and Wide mixers.
bool StripHeaderRect(const MixerStripView& v, int strip, RECT* r) {
  if (!v.window || !v.windowDc || !v.state || !IsWindowVisible(v.window) || v.stripWidth <= 0) return false;
  const int title = MixerViewTitleHeight();
  // A header no taller than the title has no band to highlight.
  if (v.headerHeight <= title) return false;
  int column = 0;
  if (v.oneChannel) {
    if (v.state->shownSlot != strip) return false;
  } else {
    // The column counts from the first visible strip: strip 6 with first 4 and a width of 96 gives
    // column 2, from 192 to 288.
    column = strip - v.state->firstVisibleStrip;
    if (column < 0 || column >= std::max(1, v.state->visibleStrips)) return false;
  }
  *r = RECT{column * v.stripWidth, title, (column + 1) * v.stripWidth, v.headerHeight};
  return true;
}

}  // namespace

// Inverting twice restores the pixels, so a call toggles the highlight. It has to match one change
// of the selection.
void InvertStripHighlight(int strip) {
  if (strip < 0 || strip >= kMixerChannelCount) return;
  EnterLock(MixerPaintLock);
  for (MixerStripView* v : {&FullStripView, &ZoomStripView, &ExplodedStripView, &WideStripView}) {
    RECT r;
    if (StripHeaderRect(*v, strip, &r)) InvertRect(v->windowDc, &r);
  }
  LeaveLock(MixerPaintLock);
}

// Puts the highlights back on a freshly painted header. Run twice on the same pixels, it would
// take them off again.
void DrawSelectionHighlights(HWND window) {
  EnterLock(MixerPaintLock);
  for (MixerStripView* v : {&FullStripView, &ZoomStripView, &ExplodedStripView, &WideStripView}) {
    if (v->window != window) continue;
    for (int strip = 0; strip < kMixerChannelCount; strip++) {
      const int c = MixerStripOrder[strip];
      RECT r;
      if (c >= 0 && c < kMixerChannelCount && MixerSelection.selected[c] && StripHeaderRect(*v, strip, &r))
        InvertRect(v->windowDc, &r);
    }
  }
  LeaveLock(MixerPaintLock);
}

void RepaintMixerLabelAreas(int view) {
  MixerStripView* v = MixerStripViewOf(view);
  if (!v || !v->state || !v->stripImage) return;
  const int first = v->oneChannel ? v->state->shownSlot : v->state->firstVisibleStrip;
  const int count = v->oneChannel ? 1 : std::max(1, v->state->visibleStrips);
  // The start is raised to 0 but the end still counts from the unclamped first strip, so a
  // negative first shortens the range.
  for (int slot = std::max(0, first); slot < first + count && slot < kMixerChannelCount; slot++) {
    const int type = MixerChannelTypeOfChannel(MixerStripOrder[slot]);
    if (type == kMixerInput) PaintMixerControl(view, slot, kInLabel);
    else if (type == kMixerRtn) {
      PaintMixerControl(view, slot, kRtnAuxMasterLabel);
      PaintMixerControl(view, slot, kRtnLabel);
    } else {
      PaintMixerControl(view, slot, kOutLabel);
    }
  }
}

void RedrawMixerViewHeaders() {
  for (MixerStripView* v : {&FullStripView, &ZoomStripView, &ExplodedStripView, &WideStripView}) {
    if (!v->window || !IsWindowVisible(v->window) || v->headerHeight <= 0) continue;
    RECT client;
    GetClientRect(v->window, &client);
    RECT header = {0, 0, client.right, v->headerHeight};
    // Leaves the painting to the next paint message, without erasing the background first.
    InvalidateRect(v->window, &header, FALSE);
  }
}

// Serves the two views that show a single strip: the gesture acts on that strip alone, with the
// cursor held in its name band.
void SelectionStepOnShownStrip(HWND window, int slot) {
  if (slot < 0 || slot >= kMixerChannelCount) return;
  RECT client;
  GetClientRect(window, &client);
  const int title = MixerViewTitleHeight();
  for (MixerStripView* v : {&ExplodedStripView, &WideStripView})
    if (v->window == window) {
      RECT band = {0, title, client.right, v->headerHeight};
      ClipCursorToClientRect(window, &band);
    }
  if (slot != CurrentMixerStrip) SetCurrentMixerStrip(slot);
  BeginStripSelectionGesture(-1);
  SelectStripsByDrag(0);
  RedrawMixerViewHeaders();
}

namespace {
int32_t BandSelectionActive = 0;
// Remembers where the last selection without Alt began; -1 until there has been one.
int32_t BandSelectionAnchor = -1;

// The strip under the mouse becomes the current one and takes its step; at
// the band's edges the view steps a strip first (edgeStep with -1 or +1).
void BandSelectionStep(const MixerStripView& v, POINT p, void (*edgeStep)(int direction)) {
  RECT client;
  GetClientRect(v.window, &client);
  const int first = v.state->firstVisibleStrip, visible = std::max(1, v.state->visibleStrips);
  if (const int direction = MixerEdgeStepDirection(p.x, client.right, first, visible)) edgeStep(direction);
  const int column = std::max(0, std::min(visible - 1, int(p.x) / std::max(1, int(v.stripWidth))));
  // Reads the first visible strip again because the edge step above may have moved the view; the
  // value read before it would be a strip off.
  const int slot = std::max(0, std::min(kMixerChannelCount - 1, v.state->firstVisibleStrip + column));
  if (slot != CurrentMixerStrip) SetCurrentMixerStrip(slot);
  SelectStripsByDrag(1);
}
}  // namespace

void BeginMixerBandSelection(const MixerStripView& v, POINT p, void (*edgeStep)(int direction)) {
  if (!v.window || !v.state) return;
  RECT client;
  GetClientRect(v.window, &client);
  const int title = MixerViewTitleHeight();
  RECT band = {0, title, client.right, v.headerHeight};
  ClipCursorToClientRect(v.window, &band);
  const bool alt = IsKeyDown(VK_MENU) != 0;
  // With Alt the gesture starts from the anchor of an earlier one, so it can extend that
  // selection.
  BeginStripSelectionGesture(alt ? BandSelectionAnchor : -1);
  BandSelectionActive = 1;
  // The first step runs at once, so a click without any movement already acts on the strip under
  // the mouse.
  BandSelectionStep(v, p, edgeStep);
  // Alt leaves the anchor in place, so repeated Alt gestures all extend from the same strip.
  if (!alt) BandSelectionAnchor = CurrentMixerStrip;
}

bool StepMixerBandSelection(const MixerStripView& v, POINT p, void (*edgeStep)(int direction)) {
  // False tells the caller that no band selection is running and the movement is free for other
  // uses.
  if (!BandSelectionActive) return false;
  BandSelectionStep(v, p, edgeStep);
  return true;
}

void EndMixerBandSelection() {
  // Without this test the call would also lift a cursor clip set by some other gesture.
  if (!BandSelectionActive) return;
  BandSelectionActive = 0;
  ClipCursor(nullptr);
}

bool RunMixerViewKey(WPARAM key, bool tab, bool numpad) {
  const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  switch (key) {
    case VK_TAB:
      // The caller decides whether Tab belongs to the view; otherwise the key is passed on.
      if (!tab) return false;
      if (ctrl) LocateToAdjacentAutomationEntry();
      else LocateMtCursorToEntryEdge(shift);
      return true;
    case 'A':
      // Ctrl+A is used up without any action, so it does not toggle automation writing.
      if (ctrl) return true;
      if (shift) ToggleDisableAutomation();
      else ToggleAutomationWrite();
      return true;
    case 'L': ToggleLiveInputMode(); return true;
    case 'O': ToggleApplyOffsetToAutomation(ctrl); return true;
    default: break;
  }
  return numpad && RunMtNumpadZoomKey(key, ctrl);
}

bool RunMixerViewSysKey(WPARAM key) {
  if (key < VK_NUMPAD0 || key > VK_NUMPAD9) return false;
  // Keys 1 to 9 give points 0 to 8, and 0 gives point 9, as the last in the row.
  GotoLocatePoint(key == VK_NUMPAD0 ? 9 : static_cast<int>(key - VK_NUMPAD1));
  return true;
}
