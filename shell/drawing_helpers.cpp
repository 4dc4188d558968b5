// Shared drawing helpers (see drawing_helpers.h). The copies go through
// LockedBitBlt; a MultiTrack or SoundFile context is drawn under its lock.
#include "shell/drawing_helpers.h"
#include <algorithm>
#include <cstring>
#include "shell/skin.h"
#include "shell/window_helpers.h"

// Draws the small shared pieces of the views: LED digits, button feedback, textured entry boxes,
// gradients, red markers and list-view plates. Most bitmap drawing ends in CopyFromBitmap, which
// selects the source into a temporary memory DC; the helpers that guard a kept context hold a
// DcLock around their drawing. Three pieces of state outlive a call: the default LED glyph cache,
// the large readout's plate record and the one held button. The plate and entry-paint records must
// be filled in before the draw that reads them, and PressButton comes before ReleasePressedButton.
int LedDefaultCache[kLedCacheSlots] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
LargeLedPlateRecord LargeLedPlate;
MtEntryPaintRecord MtEntryPaint;

// Takes no drawing lock for dc itself, so a caller drawing into a kept context holds a DcLock
// around the call.
void CopyFromBitmap(HDC dc, int x, int y, int w, int h, HBITMAP bitmap, int sx, int sy) {
  if (!dc || !bitmap || w <= 0 || h <= 0) return;
  HDC mem = CreateCompatibleDC(dc);
  if (!mem) return;
  HGDIOBJ old = SelectObject(mem, bitmap);
  LockedBitBlt(dc, x, y, w, h, mem, sx, sy, SRCCOPY);
  // The bitmap must leave the memory DC before that is deleted, as GDI lets a bitmap be selected
  // into only one DC at a time.
  SelectObject(mem, old);
  DeleteDC(mem);
}

void CopySkinArea(HDC dc, int index, int x, int y, int w, int h, int sx, int sy) {
  CopyFromBitmap(dc, x, y, w, h, Skin(index).handle, sx, sy);
}

namespace {

// The button waiting for ReleasePressedButton. There is one record, so a second press replaces the
// first without restoring it.
struct HeldButton {
  bool held = false;
  RECT rect = {};
  int dx = 0, dy = 0;
  HBITMAP normal = nullptr;
  HDC dc = nullptr;
} Held;

// Compares each character's glyph with the cache slot of its position and copies only the changed
// ones: with "12:04" cached, "12:05" copies just slot 4. The cache knows neither place nor
// background, so a caller that moves the text or paints over it must pass force.
void DrawLedSet(int first, HDC dest, HDC mem, const char* text, int x, int y, bool force, int* cache) {
  if (!dest || !mem || !text) return;
  // Glyph numbers are the same for both sizes, so readouts sharing this default cache can take
  // each other's digits for their own.
  if (!cache) cache = LedDefaultCache;
  if (force) std::fill(cache, cache + kLedCacheSlots, -1);
  HGDIOBJ original = nullptr;
  bool selected = false;
  for (int i = 0; text[i]; ++i) {
    int g = LedGlyphIndex(text[i]);
    if (g < 0) continue;
    const SkinBitmap& glyph = SkinBitmaps[first + g];
    // Characters past the last slot cannot be remembered and are copied on every call.
    if (i >= kLedCacheSlots || cache[i] != g) {
      if (i < kLedCacheSlots) cache[i] = g;
      if (glyph.handle) {
        HGDIOBJ prev = SelectObject(mem, glyph.handle);
        // Only the first selection yields the caller's own bitmap; later ones return the previous
        // glyph.
        if (!selected) { original = prev; selected = true; }
        LockedBitBlt(dest, x, y, glyph.width, glyph.height, mem, 0, 0, SRCCOPY);
      }
    }
    // Unchanged glyphs advance x too, or the ones after them would land too far left.
    x += glyph.width;
  }
  if (selected) SelectObject(mem, original);
}

}  // namespace

// The numbers are offsets from the first LED bitmap of either size, so they must keep the order of
// the skin's glyphs.
int LedGlyphIndex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  switch (c) {
    case ':': return 10;
    case '.': return 11;
    case '<': return 12;
    case '>': return 13;
    case '-': return 14;
    case '+': return 15;
    default: return -1;
  }
}

// Adds up the same advances as DrawLedSet: characters without a glyph take no width, and null text
// gives 0.
int LedTextWidth(const char* text, bool large) {
  int first = large ? kSkinLedLargeFirst : kSkinLedSmallFirst, w = 0;
  for (; text && *text; ++text) {
    int g = LedGlyphIndex(*text);
    if (g >= 0) w += SkinBitmaps[first + g].width;
  }
  return w;
}

void DrawLedDigits(HDC dest, HDC mem, const char* text, int x, int y, bool force, int* cache) {
  DrawLedSet(kSkinLedSmallFirst, dest, mem, text, x, y, force, cache);
}

void DrawLargeLedDigits(HDC dest, HDC mem, const char* text, int x, int y, bool force, int* cache) {
  if (LargeLedPlate.dirty) {
    LargeLedPlate.dirty = false;
    CopyFromBitmap(dest, LargeLedPlate.x, LargeLedPlate.y, LargeLedPlate.width, LargeLedPlate.height,
                   LargeLedPlate.bitmap, LargeLedPlate.srcX, LargeLedPlate.srcY);
    // The fresh plate has wiped the old digits, so the cache no longer tells what is on the
    // screen.
    force = true;
  }
  DrawLedSet(kSkinLedLargeFirst, dest, mem, text, x, y, force, cache);
}

void RedrawRectFromBitmap(const RECT* r, HBITMAP bitmap, HDC dc, int dx, int dy) {
  if (!dc || !r) return;
  DcLock lock(dc);
  // Right and bottom are inclusive, hence the + 1: left 10 and right 30 copy 21 columns.
  CopyFromBitmap(dc, r->left + dx, r->top + dy, r->right - r->left + 1, r->bottom - r->top + 1, bitmap, r->left, r->top);
}

void (*ShownDrawingHook)() = nullptr;

void WaitShowingDrawing(DWORD ms) {
  GdiFlush();
  MsgWaitForMultipleObjects(0, nullptr, FALSE, ms, 0);   // no wake mask: only the time ends it
  if (ShownDrawingHook) ShownDrawingHook();
}

void FlashButton(const RECT* r, HBITMAP bitmap, HDC dc, int dx, int dy) {
  if (!dc || !r) return;
  int w = r->right - r->left - 1, h = r->bottom - r->top - 1;   // the face: the rectangle less its border
  DcLock lock(dc);
  CopyFromBitmap(dc, r->left + 2 + dx, r->top + 2 + dy, w, h, bitmap, r->left + 1, r->top + 1);
  // The lock is given up for the wait, so other threads can draw into this context during the 60
  // ms.
  lock.Release();
  WaitShowingDrawing(60);
  DcLock again(dc);
  CopyFromBitmap(dc, r->left + 1 + dx, r->top + 1 + dy, w, h, bitmap, r->left + 1, r->top + 1);
  // The strip the moved face left uncovered comes back from the bitmap too.
  CopyFromBitmap(dc, r->left + dx, r->top + dy, r->right - r->left + 1, 1, bitmap, r->left, r->top);
  CopyFromBitmap(dc, r->left + dx, r->top + dy, 1, r->bottom - r->top + 1, bitmap, r->left, r->top);
  // The moved face reached one pixel further right and down, over these two border lines, so they
  // are restored as well.
  CopyFromBitmap(dc, r->left + dx, r->bottom + dy, r->right - r->left + 1, 1, bitmap, r->left, r->bottom);
  CopyFromBitmap(dc, r->right + dx, r->top + dy, 1, r->bottom - r->top + 1, bitmap, r->right, r->top);
}

void PressButton(const RECT* r, HBITMAP normal, HBITMAP pressed, HDC dc, HWND window, bool keepPressed, int dx, int dy) {
  if (!dc || !r || !pressed) return;
  BITMAP info = {};
  GetObjectA(pressed, sizeof info, &info);
  // Never reads beyond the pressed image when the rectangle is larger than it.
  int w = std::min<int>(r->right - r->left + 1, info.bmWidth), h = std::min<int>(r->bottom - r->top + 1, info.bmHeight);
  {
    DcLock lock(dc);
    CopyFromBitmap(dc, r->left + dx, r->top + dy, w, h, pressed, 0, 0);
  }
  if (keepPressed) return;
  // The rectangle is copied, but the bitmap and DC are kept as handles and must stay valid until
  // the release.
  Held.held = true;
  Held.rect = *r;
  Held.dx = dx;
  Held.dy = dy;
  Held.normal = normal;
  Held.dc = dc;
  if (window) SetCapture(window);
}

int ReleasePressedButton() {
  if (!Held.held) return 0;
  RedrawRectFromBitmap(&Held.rect, Held.normal, Held.dc, Held.dx, Held.dy);
  ReleaseCapture();
  Held = HeldButton();
  return 1;
}

int TextureBitmapIndex(int texture) {
  // Automation takes precedence over selection: a selected entry still uses set 2 while automation
  // is shown.
  const int set = MtEntryPaint.automationShown ? 2 : MtEntryPaint.selected ? 1 : 0;
  return SkinEntryTextureIndex(texture, set);
}

// Right and bottom are exclusive here, unlike in the button helpers. The texture is tiled first
// and the bevel drawn over it.
void DrawTexturedEntryRect(HDC dc, const RECT* r, int texture, bool openLeft) {
  if (!dc || !r || r->right <= r->left || r->bottom <= r->top) return;
  const SkinBitmap& tex = SkinBitmaps[TextureBitmapIndex(texture)];
  DcLock lock(dc);
  // The size tests also keep the tiling loops advancing.
  if (tex.handle && tex.width > 0 && tex.height > 0) {
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, tex.handle);
    for (int y = r->top; y < r->bottom; y += tex.height)
      for (int x = r->left; x < r->right; x += tex.width)
        LockedBitBlt(dc, x, y, std::min(tex.width, int(r->right - x)), std::min(tex.height, int(r->bottom - y)), mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
  }
  HGDIOBJ oldPen = SelectObject(dc, SkinPens.black1 ? SkinPens.black1 : GetStockObject(BLACK_PEN));
  MoveToEx(dc, r->left + 1, r->bottom - 1, nullptr);
  LineTo(dc, r->right - 1, r->bottom - 1);
  // LineTo leaves out its end point, so aiming at top - 1 makes the line include the top row.
  LineTo(dc, r->right - 1, r->top - 1);
  if (r->right - r->left >= 2) {
    int red = 128, green = 128, blue = 128;
    if (tex.bits && tex.height > 0) {   // the texture's first (top-left) pixel; rows are bottom-up
      const uint8_t* p = tex.bits + size_t(tex.stride) * (tex.height - 1);
      // Pixels are stored blue, green, red. Each is lightened by 128 and capped: 60 gives 188, 200
      // gives 255.
      blue = std::min(255, p[0] + 128); green = std::min(255, p[1] + 128); red = std::min(255, p[2] + 128);
    }
    HPEN highlight = CreatePen(PS_SOLID, 1, RGB(red, green, blue));
    SelectObject(dc, highlight);
    if (openLeft) {
      MoveToEx(dc, r->left, r->top, nullptr);
      LineTo(dc, r->right - 1, r->top);
    } else {
      MoveToEx(dc, r->left, r->bottom - 1, nullptr);
      LineTo(dc, r->left, r->top);
      LineTo(dc, r->right - 1, r->top);
    }
    // A pen still selected into a DC cannot be deleted, so the black one goes back in first.
    SelectObject(dc, SkinPens.black1 ? SkinPens.black1 : GetStockObject(BLACK_PEN));
    DeleteObject(highlight);
  }
  if (MtEntryPaint.variedOrReversed && r->right - r->left >= 6 && SkinPens.cursorRed) {
    SelectObject(dc, SkinPens.cursorRed);
    MoveToEx(dc, r->left + 2, r->top + 1, nullptr);
    LineTo(dc, r->left + 2, r->top + 7);
  }
  SelectObject(dc, oldPen);
}

// Paints bands from the top, each darker by one step. With top 0 and height 130 a band is 3 rows;
// after 43 bands top is 129, and the last fill takes the rest.
void PaintGradientRect(HDC dc, const RECT* r, int height, int red, int green, int blue) {
  if (!dc || !r) return;
  int band = height / 64 + 1;
  // One step serves all three colours: a largest value of 255 gives 3, while below 64 it is 0 and
  // the fill stays flat.
  int step = std::max(std::max(red, green), std::max(blue, 0)) / 64;
  int top = r->top;
  auto fill = [&](int from, int to) {
    HBRUSH brush = CreateSolidBrush(RGB(red, green, blue));
    RECT b = {r->left, from, r->right, to};
    FillRect(dc, &b, brush);
    DeleteObject(brush);
  };
  for (int i = 0; i < 64; ++i) {
    fill(top, top + band);
    top += band;
    // The strict comparison keeps a colour from falling to zero or below.
    if (red > step) red -= step;
    if (green > step) green -= step;
    if (blue > step) blue -= step;
    if (top + band > height) {   // the last, shorter band takes the rest
      fill(top, r->bottom);
      break;
    }
  }
}

namespace {
void RedPolyline(HDC dc, const POINT* points, int n) {
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, points[0].x, points[0].y, nullptr);
  for (int i = 1; i < n; ++i) LineTo(dc, points[i].x, points[i].y);
  SelectObject(dc, old);
  DeleteObject(pen);
}
}  // namespace

void DrawRedFrame(HDC dc, const RECT* r, int dx, int dy) {
  if (!dc || !r) return;
  int x = r->left + dx, y = r->top + dy;
  // The fifth point runs back up the left side to close the frame.
  POINT p[5] = {{x, y + 1}, {r->right + dx, y + 1}, {r->right + dx, r->bottom + dy}, {x + 1, r->bottom + dy}, {x + 1, y}};
  DcLock lock(dc);
  RedPolyline(dc, p, 5);
}

void DrawRedCross(HDC dc, const RECT* r, int dx, int dy) {
  if (!dc || !r) return;
  DcLock lock(dc);
  POINT a[2] = {{r->left + dx, r->top + dy}, {r->right + dx, r->bottom + dy}};
  POINT b[2] = {{r->left + dx, r->bottom + dy}, {r->right + dx, r->top + dy}};
  RedPolyline(dc, a, 2);
  RedPolyline(dc, b, 2);
}

void TilePlateBitmap(HDC dc, int skinIndex, const RECT* r) {
  if (!dc || !r || r->bottom <= r->top) return;
  const SkinBitmap& b = SkinBitmaps[skinIndex];
  DcLock lock(dc);
  // A zero width would keep the loop from advancing, so it falls to the plain fill.
  if (b.handle && b.width > 0) {
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, b.handle);
    for (int x = r->left; x < r->right; x += b.width)
      BitBlt(dc, x, r->top, b.width, r->bottom - r->top, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
  } else {
    FillRect(dc, r, static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
  }
}

void DrawPlateButton(HDC dc, const RECT* r, const char* caption) {
  if (!dc || !r || r->right <= r->left) return;
  DcLock lock(dc);
  RECT face = *r;
  FillRect(dc, &face, static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
  DrawEdge(dc, &face, EDGE_RAISED, BF_RECT);
  // DT_NOPREFIX draws an ampersand in the caption as it is instead of underlining the next letter.
  DrawTextA(dc, caption, -1, &face, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
}

void FlashPlateButton(HDC dc, const RECT* r) {
  if (!dc || !r || r->right <= r->left) return;
  InvertRect(dc, r);
  GdiFlush();
  Sleep(60);
  // Inverting a second time gives back the original pixels, so no source bitmap is needed.
  InvertRect(dc, r);
  GdiFlush();
}

// Measures with the font now selected into dc, so select the button font first. A caption 34
// pixels wide gives 50.
int PlateButtonWidth(HDC dc, const char* caption) {
  constexpr int kPadding = 16;   // caption to button edges, both sides together
  if (!dc) return 40;
  SIZE size = {0, 0};
  GetTextExtentPoint32A(dc, caption, static_cast<int>(strlen(caption)), &size);
  return size.cx + kPadding;
}
