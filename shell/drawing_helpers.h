// Small drawing helpers every view shares: copying part of a skin bitmap, the
// button flash and the held-down button, the LED digit strings of the time
// readouts, the textured MT-entry box, the gradient fill, and the red frame
// and cross markers. User-interface thread, and the display threads for the
// LED digits and entry boxes; the helpers that draw into a MultiTrack or
// SoundFile context take that context's drawing lock themselves.
#pragma once
#include <windows.h>
#include "shell/critical_sections.h"

// The drawing lock that belongs to a device context: MtDrawLock for the
// MultiTrack and SoundFile window DCs, BackBufferDcLock for their back-buffer
// DCs, null for every other context.
CRITICAL_SECTION* DrawLockOfDc(HDC dc);

// LED glyph index of a character: 0-9 digits, 10 colon, 11 point, 12 "<",
// 13 ">", 14 minus, 15 plus; -1 for any other character (drawn as nothing).
int LedGlyphIndex(char c);
constexpr int kLedCacheSlots = 16;
extern int LedDefaultCache[kLedCacheSlots];   // the shared glyph cache (null cache argument)

// Draws text with the normal LED glyphs from x to the right; only positions
// whose glyph differs from the cache are copied (all with force). The glyph
// bitmaps are selected into mem, whose bitmap is restored afterwards.
void DrawLedDigits(HDC dest, HDC mem, const char* text, int x, int y, bool force, int* cache);
// The same with the large glyphs; when LargeLedPlate.dirty is set it first
// repaints the readout's background plate and forces every glyph.
void DrawLargeLedDigits(HDC dest, HDC mem, const char* text, int x, int y, bool force, int* cache);
struct LargeLedPlateRecord {
  bool dirty = false;           // set by the readout's owner when the plate must be redrawn
  HBITMAP bitmap = nullptr;     // source of the plate
  int srcX = 0, srcY = 0, x = 0, y = 0, width = 0, height = 0;
};
extern LargeLedPlateRecord LargeLedPlate;
// Width in pixels that a text takes in the normal (large) LED glyphs.
int LedTextWidth(const char* text, bool large);

// Copies w x h of bitmap from (sx, sy) to (x, y) of dc through a memory DC,
// with the screen blit lock held; nothing when dc or bitmap is null or the
// area is empty.
void CopyFromBitmap(HDC dc, int x, int y, int w, int h, HBITMAP bitmap, int sx, int sy);
// The same from the skin bitmap at index (nothing while it is not loaded).
void CopySkinArea(HDC dc, int index, int x, int y, int w, int h, int sx, int sy);

// Copies the bitmap's area under rect (right and bottom edges included) to
// rect moved by (dx, dy); nothing when dc is null.
void RedrawRectFromBitmap(const RECT* rect, HBITMAP bitmap, HDC dc, int dx, int dy);
// Waits ms milliseconds taking no message, while what was drawn so far goes
// out to the screen (Wine puts a window's drawing on the screen only while
// its thread waits for messages; a plain Sleep would hide it).
void WaitShowingDrawing(DWORD ms);
// Test seam: called on the waiting thread as WaitShowingDrawing's wait ends,
// while what was drawn before the wait is on the screen (null in the program).
extern void (*ShownDrawingHook)();
// Click feedback: the face (rect less a 1-pixel border) drawn 1 pixel right
// and down, 60 ms, drawn in place again.
void FlashButton(const RECT* rect, HBITMAP bitmap, HDC dc, int dx, int dy);
// Draws the pressed image over rect; unless keepPressed, remembers the button
// and captures the mouse for window until ReleasePressedButton.
void PressButton(const RECT* rect, HBITMAP normal, HBITMAP pressed, HDC dc, HWND window, bool keepPressed, int dx, int dy);
int ReleasePressedButton();   // 1 when a button was held and is now restored, 0 when none

// State the MultiTrack entry painter sets before DrawTexturedEntryRect.
struct MtEntryPaintRecord {
  bool selected = false;           // the entry being drawn is selected
  bool automationShown = false;    // the MultiTrack shows automation
  bool variedOrReversed = false;   // the entry has a vari-speed factor or is reversed
};
extern MtEntryPaintRecord MtEntryPaint;
// Fills rect with the texture (index 0-20, larger gives 0) and draws its bevel.
void DrawTexturedEntryRect(HDC dc, const RECT* rect, int texture, bool openLeft);
// Skin bitmap of a texture index for the current selection and mode.
int TextureBitmapIndex(int texture);

void PaintGradientRect(HDC dc, const RECT* rect, int height, int red, int green, int blue);
void DrawRedFrame(HDC dc, const RECT* rect, int dx, int dy);
void DrawRedCross(HDC dc, const RECT* rect, int dx, int dy);

// Holds the drawing lock of a view's kept device context (none for other DCs)
// for the life of the object.
struct DcLock {
  CRITICAL_SECTION* cs;
  explicit DcLock(HDC dc) : cs(dc ? DrawLockOfDc(dc) : nullptr) { if (cs) EnterLock(*cs); }
  ~DcLock() { Release(); }
  void Release() { if (cs) LeaveLock(*cs); cs = nullptr; }
  DcLock(const DcLock&) = delete;
  DcLock& operator=(const DcLock&) = delete;
};

// The button plates of the list views (Regions, Library, File view,
// Automation Gallery): the plate's skin bitmap tiled from x 0 across rect's
// width at rect's top (a dark fill while the skin lacks it); a plate button
// drawn raised with its caption in the DC's font and text colour; and its
// click feedback, inverted for 60 ms.
void TilePlateBitmap(HDC dc, int skinIndex, const RECT* rect);
void DrawPlateButton(HDC dc, const RECT* rect, const char* caption);
void FlashPlateButton(HDC dc, const RECT* rect);
// The width a plate button needs for its caption in the DC's font.
int PlateButtonWidth(HDC dc, const char* caption);
