// The drawing helpers on the default skin: LED digits with their glyph cache,
// textured MT-entry boxes, the gradient fill and red markers, the title bars;
// and a preview render of the skin written to test-root/skin_preview.bmp for
// a person to look at.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>
#include "shell/drawing_helpers.h"
#include "shell/skin.h"
#include "shell/title_bars.h"
#include "tests/support/test_paths.h"
#include "tests/support/view_test_setup.h"

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);

// A 24-bit DIB section selected into its own memory DC.
struct Surface {
  HDC dc = nullptr;
  HBITMAP bm = nullptr;
  HGDIOBJ old = nullptr;
  uint8_t* bits = nullptr;
  int w, h;
  Surface(int width, int height, COLORREF fill = kMagenta) : w(width), h(height) {
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* p = nullptr;
    dc = CreateCompatibleDC(nullptr);
    bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint8_t*>(p);
    old = SelectObject(dc, bm);
    Fill(fill);
  }
  ~Surface() { SelectObject(dc, old); DeleteObject(bm); DeleteDC(dc); }
  void Fill(COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    RECT r = {0, 0, w, h};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  COLORREF At(int x, int y) { GdiFlush(); return GetPixel(dc, x, y); }
  void Blit(int index, int x, int y, int sx = 0, int sy = 0, int cw = -1, int ch = -1) {
    const SkinBitmap& b = SkinBitmaps[index];
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ o = SelectObject(mem, b.handle);
    BitBlt(dc, x, y, cw < 0 ? b.width : cw, ch < 0 ? b.height : ch, mem, sx, sy, SRCCOPY);
    SelectObject(mem, o);
    DeleteDC(mem);
  }
  bool Save(const std::string& path) {
    GdiFlush();
    int stride = (w * 3 + 3) & ~3;
    BITMAPFILEHEADER fh = {};
    BITMAPINFOHEADER ih = {};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof ih;
    fh.bfSize = fh.bfOffBits + stride * h;
    ih.biSize = sizeof ih; ih.biWidth = w; ih.biHeight = h; ih.biPlanes = 1; ih.biBitCount = 24;
    std::string out(reinterpret_cast<char*>(&fh), sizeof fh);
    out.append(reinterpret_cast<char*>(&ih), sizeof ih);
    out.append(reinterpret_cast<char*>(bits), size_t(stride) * h);
    return WriteWholeFile(path, out);
  }
};

// Columns of x in [x0, x1) on row y that are not magenta.
int Drawn(Surface& s, int x0, int x1, int y) {
  int n = 0;
  for (int x = x0; x < x1; ++x) n += s.At(x, y) != kMagenta;
  return n;
}

class DrawingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(LoadTestSkin(), kStartupOk);
  }
  static void TearDownTestSuite() { DeletePensAndBrushes(); FreeSkinBitmaps(); }
};

TEST_F(DrawingTest, LedDigitsAdvanceByGlyphWidthsAndSkipOtherCharacters) {
  EXPECT_EQ(LedGlyphIndex('7'), 7);
  EXPECT_EQ(LedGlyphIndex(':'), 10);
  EXPECT_EQ(LedGlyphIndex('+'), 15);
  EXPECT_EQ(LedGlyphIndex('a'), -1);
  EXPECT_EQ(LedGlyphIndex(' '), -1);
  int digit = SkinBitmaps[kSkinLedSmallFirst].width, colon = SkinBitmaps[kSkinLedSmallFirst + 10].width;
  EXPECT_EQ(LedTextWidth("01:23", false), 4 * digit + colon);
  Surface a(200, 30), b(200, 30);
  HDC mem = CreateCompatibleDC(a.dc);
  int cacheA[kLedCacheSlots], cacheB[kLedCacheSlots];
  DrawLedDigits(a.dc, mem, "12", 0, 0, true, cacheA);
  DrawLedDigits(b.dc, mem, "1a 2", 0, 0, true, cacheB);   // the letter and blank draw nothing
  for (int x = 0; x < 60; ++x) ASSERT_EQ(a.At(x, 8), b.At(x, 8)) << x;
  EXPECT_EQ(Drawn(a, 0, 200, 8), 2 * digit);
  EXPECT_EQ(cacheB[1], -1);   // the letter's slot is kept
  DeleteDC(mem);
}

TEST_F(DrawingTest, WarmLedCacheRedrawsOnlyChangedGlyphs) {
  Surface s(200, 30);
  HDC mem = CreateCompatibleDC(s.dc);
  int cache[kLedCacheSlots];
  DrawLedDigits(s.dc, mem, "01:23", 5, 5, true, cache);
  s.Fill(kMagenta);
  DrawLedDigits(s.dc, mem, "01:24", 5, 5, false, cache);
  int digit = SkinBitmaps[kSkinLedSmallFirst].width, colon = SkinBitmaps[kSkinLedSmallFirst + 10].width;
  int last = 5 + 3 * digit + colon;
  EXPECT_EQ(Drawn(s, 0, last, 12), 0);            // unchanged positions left alone
  EXPECT_EQ(Drawn(s, last, last + digit, 12), digit);
  s.Fill(kMagenta);
  DrawLedDigits(s.dc, mem, "01:24", 5, 5, true, cache);   // force draws all
  EXPECT_EQ(Drawn(s, 5, last + digit, 12), 4 * digit + colon);
  // The bitmap that was in the memory DC is back.
  HGDIOBJ inMem = GetCurrentObject(mem, OBJ_BITMAP);
  HBITMAP stock = static_cast<HBITMAP>(GetCurrentObject(CreateCompatibleDC(nullptr), OBJ_BITMAP));
  EXPECT_EQ(inMem, stock);
  DeleteDC(mem);
}

TEST_F(DrawingTest, TexturedEntryUsesTextureZeroAboveTwentyAndNarrowBoxesHaveNoHighlight) {
  Surface a(120, 40), b(120, 40);
  RECT r = {4, 4, 100, 34};
  DrawTexturedEntryRect(a.dc, &r, 0, false);
  DrawTexturedEntryRect(b.dc, &r, 25, false);
  for (int x = 0; x < 120; x += 3) ASSERT_EQ(a.At(x, 20), b.At(x, 20)) << x;
  // Tiled to the exact rectangle.
  EXPECT_EQ(a.At(3, 20), kMagenta);
  EXPECT_EQ(a.At(100, 20), kMagenta);
  EXPECT_NE(a.At(60, 20), kMagenta);
  EXPECT_EQ(a.At(99, 20), RGB(0, 0, 0));   // dark right edge
  // Selected and automation sets are other pictures.
  Surface sel(120, 40);
  MtEntryPaint.selected = true;
  DrawTexturedEntryRect(sel.dc, &r, 0, false);
  MtEntryPaint.selected = false;
  EXPECT_NE(sel.At(30, 20), a.At(30, 20));
  // A one-pixel box shows only its dark edge; two pixels get the highlight on the left.
  Surface n(20, 40);
  RECT one = {5, 4, 6, 34}, two = {10, 4, 12, 34};
  DrawTexturedEntryRect(n.dc, &one, 3, false);
  DrawTexturedEntryRect(n.dc, &two, 3, false);
  EXPECT_EQ(n.At(5, 10), RGB(0, 0, 0));
  const SkinBitmap& tex = SkinBitmaps[TextureBitmapIndex(3)];
  const uint8_t* first = tex.bits + size_t(tex.stride) * (tex.height - 1);
  EXPECT_EQ(n.At(10, 10), RGB(std::min(255, first[2] + 128), std::min(255, first[1] + 128), std::min(255, first[0] + 128)));
}

// Each of the 20 textures the track menu offers (0 Teal Leather ... 19 Purple
// Wood) draws a picture of its own.
TEST_F(DrawingTest, EveryOfferedTextureDrawsItsOwnPicture) {
  std::vector<std::vector<COLORREF>> drawn;
  for (int texture = 0; texture < 20; texture++) {
    Surface s(60, 40);
    RECT r = {0, 0, 60, 40};
    DrawTexturedEntryRect(s.dc, &r, texture, false);
    std::vector<COLORREF> pixels;
    for (int y = 4; y < 36; y += 4)
      for (int x = 4; x < 56; x += 4) pixels.push_back(s.At(x, y));
    for (int earlier = 0; earlier < texture; earlier++)
      EXPECT_NE(pixels, drawn[earlier]) << "textures " << earlier << " and " << texture;
    drawn.push_back(pixels);
  }
}

TEST_F(DrawingTest, GradientStepsDownAndRedMarkersDraw) {
  Surface s(40, 200);
  RECT r = {0, 0, 40, 200};
  PaintGradientRect(s.dc, &r, 200, 240, 240, 240);
  EXPECT_EQ(s.At(10, 0), RGB(240, 240, 240));
  EXPECT_EQ(s.At(10, 4), RGB(237, 237, 237));   // band 4, step 3
  EXPECT_NE(s.At(10, 199), kMagenta);           // filled to the bottom
  Surface m(40, 40);
  RECT f = {5, 5, 30, 30};
  DrawRedFrame(m.dc, &f, 0, 0);
  EXPECT_EQ(m.At(15, 6), RGB(255, 0, 0));
  DrawRedCross(m.dc, &f, 0, 0);
  EXPECT_EQ(m.At(17, 17), RGB(255, 0, 0));
}

TEST_F(DrawingTest, ViewTitleBarTilesToTheExactWidth) {
  HWND w = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 333, 60, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  Surface s(400, 40);
  DrawChildTitleBar(w, s.dc, true, true);
  EXPECT_NE(s.At(332, 5), kMagenta);
  EXPECT_EQ(s.At(333, 5), kMagenta);
  EXPECT_EQ(s.At(100, 18), kMagenta);   // 18 rows high
  DestroyWindow(w);
}

// The skin as one picture: main bar, view bar, Full strips with knobs, lamps
// and lit meters, a piece of the Zoom strip, MultiTrack rows with entries and
// LED readouts, the progress plate, Record column and SoundFile meters.
TEST_F(DrawingTest, PreviewRender) {
  Surface s(1100, 760, RGB(20, 20, 20));
  RECT all = {0, 0, s.w, s.h};
  FillRect(s.dc, &all, SkinBrushes.mainBackground);
  HWND main = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, s.w, s.h, nullptr, nullptr, nullptr, nullptr);
  HWND saved = Shell.mainWindow;
  Shell.mainWindow = main;
  DrawMainTitleBar(s.dc);
  s.Blit(SkinIndex("JOQ_TitleBar_Main_Live_Input_Mode"), 0, 0);
  Shell.mainWindow = saved;
  DestroyWindow(main);
  HDC mem = CreateCompatibleDC(s.dc);
  // Full strips.
  const char* types[] = {"Mixer_F_Module_Input", "Mixer_F_Module_Input", "Mixer_F_Module_Input", "Mixer_F_Module_Rtn",
                         "Mixer_F_Module_Output", "Mixer_F_Module_Output"};
  for (int i = 0; i < 6; ++i) {
    int x = 10 + i * 38, y = 40;
    s.Blit(SkinIndex(types[i]), x, y);
    s.Blit(kSkinControlSpriteFirst + (i < 3 ? 0 : i == 3 ? 1 : 3), x + 6, y + 470 + 20 * i);   // fader knobs
    int level = 30 + 15 * i;
    s.Blit(SkinIndex("Mixer_F_Meter"), x + 28, y + 475 + 117 - level, 0, 117 - level, 5, level + 1);
    if (i == 1) s.Blit(SkinIndex("Mixer_F_Sw_Solo"), x + 5, y + 410);
    if (i == 2) s.Blit(SkinIndex("Mixer_F_Sw_Mute"), x + 5, y + 434);
    if (i < 3) s.Blit(SkinIndex("Mixer_F_Sw_Eq"), x + 16, y + 31);
    if (i == 0) s.Blit(SkinIndex("Mixer_F_Sw_Aux_On"), x + 17, y + 3);
  }
  // The foot of a Zoom strip: XY pad, solo, pan, label, fader and meters.
  int zx = 250, zy = 40;
  s.Blit(SkinIndex("Mixer_Z_Module_Input"), zx, zy, 0, 3440, 96, 854);
  s.Blit(SkinIndex("Mixer_Z_XYPan_Pointer"), zx + 40, zy + 3520 - 3440);
  s.Blit(SkinIndex("Mixer_Z_Sw_Solo"), zx + 5, zy + 3728 - 3440);
  s.Blit(SkinIndex("Mixer_Z_Horz_Knob_Yellow"), zx + 42, zy + 3828 - 3440);
  s.Blit(SkinIndex("Mixer_Z_Chan_Fader_Knob_Yellow"), zx + 8, zy + 4040 - 3440);
  s.Blit(SkinIndex("Mixer_Z_Meter"), zx + 58, zy + 4001 - 3440 + 100, 0, 100, 13, 184);
  // MultiTrack.
  int mx = 360, my = 40;
  HWND mt = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 720, 300, nullptr, nullptr, nullptr, nullptr);
  SetViewportOrgEx(s.dc, mx - 24, my, nullptr);
  DrawChildTitleBar(mt, s.dc, true, false);
  SetViewportOrgEx(s.dc, 0, 0, nullptr);
  DestroyWindow(mt);
  s.Blit(SkinIndex("Audio_MT_Btn_Bar_Y"), mx, my + 18);
  s.Blit(SkinIndex("Audio_MT_Sw_Wv"), mx + 491, my + 18 + 36);
  s.Blit(SkinIndex("Audio_MT_Sw_Play"), mx + 167, my + 18 + 47);
  DrawLargeLedDigits(s.dc, mem, "01:23:45.67", mx + 10, my + 18 + 7, true, nullptr);
  int cache[kLedCacheSlots];
  DrawLedDigits(s.dc, mem, "-12.5", mx + 172, my + 18 + 11, true, cache);
  const char* headers[] = {"Audio_MT_In_Track", "Audio_MT_In_Track", "Audio_MT_In_Track", "Audio_MT_Rtn_Track",
                           "Audio_MT_Out_Track", "Audio_MT_Control_Track"};
  for (int row = 0; row < 6; ++row) {
    int y = my + 88 + row * 30;
    s.Blit(SkinIndex(headers[row]), mx - 24, y);
    RECT band = {mx + 152, y + 1, mx + 720 - 24, y + 30};
    FillRect(s.dc, &band, SkinBrushes.mtRow[row % 3]);
    for (int e = 0; e < 3; ++e) {
      RECT r = {mx + 160 + e * 170 + row * 11, y + 3, mx + 160 + e * 170 + row * 11 + 150, y + 28};
      MtEntryPaint.selected = (row == 1 && e == 1);
      MtEntryPaint.automationShown = (row == 2);
      DrawTexturedEntryRect(s.dc, &r, 1 + (row * 3 + e) % 20, false);
    }
  }
  MtEntryPaint = MtEntryPaintRecord();
  s.Blit(SkinIndex("Audio_MT_Mstr_Track"), mx - 24, my + 88 + 180);
  RECT ruler = {mx + 152, my + 88 + 181, mx + 720 - 24, my + 88 + 220};
  FillRect(s.dc, &ruler, SkinBrushes.timeRuler);
  // Textures side by side, all three sets.
  for (int n = 1; n <= 20; ++n)
    for (int set = 0; set < 3; ++set) s.Blit(SkinTextureIndex(n, set), mx - 24 + (n - 1) * 34, my + 320 + set * 26, 0, 0, 32, 24);
  // Progress plate at 60 %.
  int px = 360, py = 440;
  s.Blit(kSkinProgressPlate, px, py);
  DrawLedDigits(s.dc, mem, "60", px + 110, py + 37, true, cache);
  s.Blit(kSkinProgressBar, px + 10, py + 69, 0, 0, 154, -1);
  // Record column with lit bars, SoundFile meter panel, sample info and remote.
  int rx = 660, ry = 440;
  s.Blit(SkinIndex("Audio_Record_Meter"), rx, ry, 0, 0, 60, 380 - 80);
  s.Blit(SkinIndex("Mixer_Z_Meter"), rx + 30, ry + 180, 0, 180 - 89, 13, 300 - 180);
  s.Blit(SkinIndex("Audio_SF_Btn_Bar_X"), rx + 70, ry, 0, 0, 37, 300);
  s.Blit(SkinIndex("Mixer_Z_Meter_Mono"), rx + 82, ry + 120, 0, 120, 13, 164);
  s.Blit(SkinIndex("Audio_Record_Remote"), px, py + 100);
  s.Blit(SkinIndex("Audio_Record_Remote_Sw_Rec"), px + 163, py + 141);
  s.Blit(SkinIndex("Audio_SF_SampleInfo_BkPlate"), px - 20, py + 200);
  DeleteDC(mem);
  std::string path = TestBinFolder() + "..\\test-root\\skin_preview.bmp";
  ASSERT_TRUE(s.Save(path));
}

}  // namespace
