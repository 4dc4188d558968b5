// Host tool run at build time: draws every bitmap of the default skin library
// (KelvarionGraphics.dll) as a 24-bit BMP file and writes the resource script
// KelvarionGraphics.rc that names them, into the folder given as argv[1].
// Names and sizes come from skin_table.h; the pictures are drawn here, one
// painter per element, so a change to one element is a change to one painter.
//
// The look: a dark studio console. Brushed charcoal panels, recessed value
// plates, caps that are dim when off and lit in their colour when on, green
// seven-segment LEDs, meters in green, yellow and red segments.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "mixer_strip_layout.h"
#include "skin_table.h"

namespace {

// The top byte stays 0 because Rgb masks its parts, so two colours can be compared or hashed as
// plain integers. WriteBmp takes the three channels apart again in the order the file format
// wants.
typedef uint32_t Colour;   // 0xRRGGBB
// The masks wrap out-of-range values instead of limiting them: 256 would come out as 0, not 255.
// Computed channels therefore go through Clamp first, as Mix, Shade and Scale do. Being constexpr,
// it also lets the palette below be compile-time constants.
constexpr Colour Rgb(int r, int g, int b) { return (Colour(r & 255) << 16) | (Colour(g & 255) << 8) | Colour(b & 255); }
int R(Colour c) { return (c >> 16) & 255; }
int G(Colour c) { return (c >> 8) & 255; }
int B(Colour c) { return c & 255; }
int Clamp(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
// Blends each channel linearly: t = 0 gives a and t = 1 gives b. The added 0.5 rounds to the
// nearest integer, so a channel going from 10 to 20 at t = 0.25 is 12.5 + 0.5 = 13. Clamp keeps a
// t outside 0 to 1 from wrapping in Rgb.
Colour Mix(Colour a, Colour b, double t) {
  return Rgb(Clamp(int(R(a) + (R(b) - R(a)) * t + 0.5)), Clamp(int(G(a) + (G(b) - G(a)) * t + 0.5)),
             Clamp(int(B(a) + (B(b) - B(a)) * t + 0.5)));
}
// Adds the same amount to the three channels and saturates, so a strong shift also changes the hue
// once a channel reaches 0 or 255. Shade(kPanel, 34) turns (46, 49, 56) into (80, 83, 90), the
// light edge used on recessed plates.
Colour Shade(Colour c, int d) { return Rgb(Clamp(R(c) + d), Clamp(G(c) + d), Clamp(B(c) + d)); }
// Multiplies the channels, which keeps their proportions and so the hue; this is why dimmed lamps
// and meters use it and not Shade. The product is truncated, not rounded: kGreen (64, 232, 96) at
// 0.18 becomes (11, 41, 17).
Colour Scale(Colour c, double f) { return Rgb(Clamp(int(R(c) * f)), Clamp(int(G(c) * f)), Clamp(int(B(c) * f))); }

// Palette of the console.
constexpr Colour kPanel = Rgb(46, 49, 56), kPanelDark = Rgb(32, 34, 39), kWell = Rgb(14, 15, 17);
constexpr Colour kEdgeLight = Rgb(92, 97, 108), kEdgeDark = Rgb(12, 13, 15);
constexpr Colour kLabel = Rgb(196, 198, 186), kLabelDim = Rgb(120, 124, 130);
constexpr Colour kAmber = Rgb(255, 176, 40), kGreen = Rgb(64, 232, 96), kYellow = Rgb(240, 216, 56);
constexpr Colour kRed = Rgb(232, 48, 40), kBlue = Rgb(72, 140, 236), kAqua = Rgb(48, 208, 208);
constexpr Colour kLtRed = Rgb(244, 128, 120), kCap = Rgb(66, 70, 80);

// Noise as a pure function of position and seed, with unsigned arithmetic that wraps by
// definition. There is no running state, so a pixel gets the same value whatever order the
// painters draw in, and repeated builds give identical pictures. Changing a constant or a seed
// changes the texture of the bitmaps that use it.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// A picture in memory, row by row from the top. The painters share it by reference and simply
// overwrite what lies beneath, so within a painter the order is ground first, then plates and
// caps, then text. Width and height must not be negative, since their product sizes the pixel
// vector.
struct Canvas {
  int w, h;
  std::vector<Colour> px;
  Canvas(int width, int height, Colour c = 0) : w(width), h(height), px(size_t(width) * height, c) {}
  // Pixels outside the canvas are dropped silently, and the drawing methods below all end here.
  // Several painters depend on it: FxWindowHeader lets a plate run past the right edge, and
  // TableStrip lets meter rows start above the top of a small canvas.
  void Set(int x, int y, Colour c) { if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * w + x] = c; }
  // Outside the canvas this answers black and not an error, so a blend at the border, as in Disc,
  // stays harmless.
  Colour Get(int x, int y) const { return (x >= 0 && y >= 0 && x < w && y < h) ? px[size_t(y) * w + x] : 0; }
  // Rectangles are left, top, right, bottom with right and bottom exclusive.
  void Fill(int l, int t, int r, int b, Colour c) { for (int y = t; y < b; ++y) for (int x = l; x < r; ++x) Set(x, y, c); }
  // The fraction is divided by the row count less one, so the last row gets exactly the bottom
  // colour: five rows use 0, 0.25, 0.5, 0.75 and 1. A one-row rectangle would divide by zero and
  // takes the top colour instead.
  void VGrad(int l, int t, int r, int b, Colour top, Colour bottom) {
    for (int y = t; y < b; ++y) {
      Colour c = Mix(top, bottom, b - t > 1 ? double(y - t) / (b - t - 1) : 0);
      for (int x = l; x < r; ++x) Set(x, y, c);
    }
  }
  // The same gradient turned on its side: the fraction runs over the columns, the last column is
  // exactly the right colour, and a single column takes the left one.
  void HGrad(int l, int t, int r, int b, Colour left, Colour right) {
    for (int x = l; x < r; ++x) {
      Colour c = Mix(left, right, r - l > 1 ? double(x - l) / (r - l - 1) : 0);
      for (int y = t; y < b; ++y) Set(x, y, c);
    }
  }
  // The end coordinate is exclusive here and in VLine, as for rectangles. A line from l to r on
  // row b - 1 therefore closes a rectangle l, t, r, b exactly.
  void HLine(int l, int r, int y, Colour c) { for (int x = l; x < r; ++x) Set(x, y, c); }
  void VLine(int x, int t, int b, Colour c) { for (int y = t; y < b; ++y) Set(x, y, c); }
  // One-pixel bevel: light top and left, dark bottom and right (raised), or the reverse.
  void Bevel(int l, int t, int r, int b, Colour light, Colour dark) {
    // The dark edges are drawn last, so they own the two shared corners, top right and bottom
    // left. Passing the same colour twice gives a plain one-pixel outline, which Padlock and
    // SysButton use.
    HLine(l, r, t, light); VLine(l, t, b, light); HLine(l, r, b - 1, dark); VLine(r - 1, t, b, dark);
  }
  // Bresenham's line with one error term for all directions; dy is kept negative so that both step
  // tests compare against the same e. From (0, 0) to (3, 1) e starts at 2 and the pixels are (0,
  // 0), (1, 0), (2, 1), (3, 1).
  void Line(int x0, int y0, int x1, int y1, Colour c) {
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, e = dx + dy;
    for (;;) {
      Set(x0, y0, c);
      // The test comes after the pixel is set, so the end point is drawn too, and a line whose
      // ends coincide still gives one pixel.
      if (x0 == x1 && y0 == y1) break;
      // The doubled error is taken once, before either step, because the x step changes e and the
      // y test must still see the old value. When both tests pass, the line moves diagonally.
      int e2 = 2 * e;
      if (e2 >= dy) { e += dy; x0 += sx; }
      if (e2 <= dx) { e += dx; y0 += sy; }
    }
  }
  void Disc(double cx, double cy, double rad, Colour c) {
    // The box reaches one pixel beyond the radius on each side, so the half-covered rim is not cut
    // off.
    for (int y = int(cy - rad - 1); y <= int(cy + rad + 1); ++y)
      for (int x = int(cx - rad - 1); x <= int(cx + rad + 1); ++x) {
        double d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
        // Pixels more than half a pixel inside the radius are solid; those within half a pixel on
        // either side are blended with what is already there. At a distance equal to the radius
        // the mix is one half. The ground must therefore be painted before the disc, or the rim
        // blends with the wrong colour.
        if (d <= rad - 0.5) Set(x, y, c);
        else if (d < rad + 0.5) Set(x, y, Mix(Get(x, y), c, rad + 0.5 - d));
      }
  }
  // Brushed metal: horizontal streaks of small brightness changes.
  void Brushed(int l, int t, int r, int b, Colour base, uint32_t seed, int amount = 5) {
    // Two noises are added. The streak is shared by seven neighbouring columns (x / 7) and lies
    // between -amount and +amount before it is halved; the grain is -1, 0 or 1 per pixel and uses
    // seed + 1 to be independent of it. With the default amount of 5 a pixel differs from the base
    // by at most 3. A negative amount would break the modulus.
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) {
        int streak = int(Hash(x / 7, y, seed) % (2 * amount + 1)) - amount;
        int grain = int(Hash(x, y, seed + 1) % 3) - 1;
        Set(x, y, Shade(base, streak / 2 + grain));
      }
  }
  // An opaque copy: no colour counts as transparent, so the source's background replaces the
  // target too. Parts that fall outside the target are clipped by Set.
  void Copy(const Canvas& from, int dx, int dy) {
    for (int y = 0; y < from.h; ++y) for (int x = 0; x < from.w; ++x) Set(dx + x, dy + y, from.Get(x, y));
  }
};

// A 5 x 7 capital font for the labels printed on the panels.
struct Glyph { char c; const char* rows[7]; };
// Each row string holds exactly five characters, and a '#' is ink; Text reads columns 0 to 4
// without checking the length, so a shorter row would be read past its end. There are no
// lower-case letters and no entry for the space.
const Glyph kFont[] = {
  {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
  {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
  {'C', {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}},
  {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
  {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
  {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
  {'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},
  {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
  {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
  {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
  {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
  {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
  {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
  {'N', {"#   #", "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"}},
  {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
  {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
  {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
  {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
  {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
  {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
  {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
  {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
  {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "}},
  {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
  {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
  {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
  {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
  {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
  {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
  {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
  {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
  {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
  {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
  {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
  {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
  {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
  {'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
  {'+', {"     ", "  #  ", "  #  ", "#####", "  #  ", "  #  ", "     "}},
  {'/', {"    #", "    #", "   # ", "  #  ", " #   ", "#    ", "#    "}},
  {'<', {"   # ", "  #  ", " #   ", "#    ", " #   ", "  #  ", "   # "}},
  {'>', {" #   ", "  #  ", "   # ", "    #", "   # ", "  #  ", " #   "}},
  {'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "}},
  {':', {"     ", " ##  ", " ##  ", "     ", " ##  ", " ##  ", "     "}},
  {'=', {"     ", "     ", "#####", "     ", "#####", "     ", "     "}},
  {'_', {"     ", "     ", "     ", "     ", "     ", "     ", "#####"}},
};

// A linear search, which is cheap enough for short labels. A null result means the character has
// no picture; Text then leaves its cell blank, and this is also how spaces work.
const Glyph* FindGlyph(char c) {
  for (const Glyph& g : kFont) if (g.c == c) return &g;
  return nullptr;
}
// A character cell is five columns plus one gap, and the gap after the last character is not
// counted: "SOLO" is 4 * 6 - 1 = 23 wide. The empty string is handled apart, since the formula
// would give -1.
int TextWidth(const char* s, int scale = 1) { int n = int(std::strlen(s)); return n ? (n * 6 - 1) * scale : 0; }
void Text(Canvas& cv, int x, int y, const char* s, Colour c, int scale = 1) {
  // The pen moves on in the loop header, so a character without a glyph still takes its cell and
  // the result agrees with TextWidth.
  for (; *s; ++s, x += 6 * scale) {
    const Glyph* g = FindGlyph(*s);
    if (!g) continue;
    // Each font pixel becomes a block of scale by scale pixels. Only ink is painted, so the ground
    // shows through the rest of the cell.
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col)
        if (g->rows[row][col] == '#') cv.Fill(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale, c);
  }
}
// Halves the space left over, rounding by integer division. For "SOLO" between 5 and 34 the text
// starts at 5 + (29 - 23) / 2 = 8. Text wider than the rectangle is not cut but hangs over on both
// sides, so callers that mind must measure first, as Cap does.
void TextCentred(Canvas& cv, int l, int t, int r, int b, const char* s, Colour c, int scale = 1) {
  Text(cv, l + (r - l - TextWidth(s, scale)) / 2, t + (b - t - 7 * scale) / 2, s, c, scale);
}
// Text with a one-pixel dark shadow, for labels printed on panels.
void Engraved(Canvas& cv, int l, int t, int r, int b, const char* s, Colour c) {
  // The shadow goes one pixel right and down and is drawn first, so that the label covers it where
  // the two overlap.
  int x = l + (r - l - TextWidth(s)) / 2, y = t + (b - t - 7) / 2;
  Text(cv, x + 1, y + 1, s, kEdgeDark);
  Text(cv, x, y, s, c);
}

// ---- Reusable elements -------------------------------------------------------

// A recessed plate: value fields, name areas, LED windows.
void Plate(Canvas& cv, int l, int t, int r, int b, Colour fill = kWell) {
  // Dark edges at top and left with light ones at bottom and right make the plate look sunk, the
  // reverse of Cap. The whole rectangle is overwritten, so a plate must be drawn before whatever
  // lies in it.
  cv.Fill(l, t, r, b, fill);
  cv.Bevel(l, t, r, b, kEdgeDark, Shade(kPanel, 34));
}
// A raised cap; lit caps glow in their colour with a bright rim.
void Cap(Canvas& cv, int l, int t, int r, int b, const char* label, bool lit, Colour colour) {
  // Below two pixels either way there is no room for a bevel, and the call draws nothing. This
  // also covers empty or reversed rectangles, which the layout records could otherwise pass on.
  if (r - l < 2 || b - t < 2) return;
  if (lit) {
    cv.VGrad(l, t, r, b, Mix(colour, Rgb(255, 255, 255), 0.35), Scale(colour, 0.75));
    cv.Bevel(l, t, r, b, Mix(colour, Rgb(255, 255, 255), 0.7), Scale(colour, 0.4));
  } else {
    cv.VGrad(l, t, r, b, Shade(kCap, 14), Shade(kCap, -10));
    cv.Bevel(l, t, r, b, Shade(kCap, 42), kEdgeDark);
    // An unlit cap carries a faint line of its lit colour two rows below the top edge. It is inset
    // by three on each side, so it needs the width of 8 tested here to leave two pixels visible.
    if (r - l >= 8 && b - t >= 6) cv.HLine(l + 3, r - 3, t + 2, Mix(Shade(kCap, 10), Scale(colour, 0.5), 0.5));  // colour hint
  }
  // A label that does not fit is left out whole rather than cut: it needs a pixel free on each
  // side and a cap at least 8 high. A cap 24 wide has room for 22, so "SOLO" at 23 would vanish.
  // Null and empty labels are both allowed. The text sits one row below centre, and lit caps use
  // dark ink because their face is bright.
  if (label && *label && TextWidth(label) <= r - l - 2 && b - t >= 8)
    TextCentred(cv, l, t + 1, r, b + 1, label, lit ? Rgb(20, 20, 20) : kLabelDim);
}
// A narrow lamp slot (the Full strip's indicator LEDs).
void Lamp(Canvas& cv, int l, int t, int r, int b, bool lit, Colour colour) {
  if (lit) {
    cv.VGrad(l, t, r, b, Mix(colour, Rgb(255, 255, 255), 0.45), colour);
    cv.Bevel(l, t, r, b, Mix(colour, Rgb(255, 255, 255), 0.7), Scale(colour, 0.55));
  } else {
    // The unlit lamp keeps 22 percent of its own colour, so its meaning can still be read from the
    // hue when it is off.
    cv.Fill(l, t, r, b, Scale(colour, 0.22));
    cv.Bevel(l, t, r, b, kEdgeDark, Scale(colour, 0.32));
  }
}
// Vertical fader slot with scale ticks on both sides.
void FaderSlot(Canvas& cv, int cx0, int cx1, int t, int b, int tickL, int tickR) {
  cv.Fill(cx0, t, cx1, b, Rgb(4, 4, 5));
  cv.VLine(cx0 - 1, t, b, kEdgeDark);
  cv.VLine(cx1, t, b, Shade(kPanel, 30));
  // Eleven ticks divide the slot from its first row to its last. For a slot from 144 to 245 they
  // fall on 144, 154 and so on to 244. Ticks 0, 5 and 10 are long, and tick 2, at row 164 here, is
  // amber. tickL is the exclusive right end of the left ticks, while tickR is where the right ones
  // begin.
  for (int i = 0; i <= 10; ++i) {
    int y = t + (b - 1 - t) * i / 10;
    int len = (i % 5 == 0) ? 4 : 2;
    cv.HLine(tickL - len, tickL, y, i == 2 ? kAmber : kLabelDim);
    cv.HLine(tickR, tickR + len, y, i == 2 ? kAmber : kLabelDim);
  }
}
// Horizontal slider groove with a centre mark.
void SliderGroove(Canvas& cv, int l, int r, int y) {
  cv.Fill(l, y, r, y + 3, Rgb(4, 4, 5));
  cv.HLine(l, r, y - 1, kEdgeDark);
  cv.HLine(l, r, y + 3, Shade(kPanel, 30));
  // Nine ticks spread over the groove's full length, starting two rows under it. The two ends and
  // the middle are four rows tall, the others two, and the middle one is amber.
  for (int i = 0; i <= 8; ++i) {
    int x = l + (r - 1 - l) * i / 8;
    cv.VLine(x, y + 5, y + (i % 4 == 0 ? 9 : 7), i == 4 ? kAmber : kLabelDim);
  }
}
// Segment colour of a meter row counted from the bottom (fraction of full scale).
Colour MeterColour(double f) { return f > 0.9 ? kRed : f > 0.72 ? kYellow : kGreen; }
// A meter face: segments 1 pixel each from the bottom row, a dark line every
// other row, clip light on top. lit: the lit image, else the unlit face.
void MeterBars(Canvas& cv, int l, int r, int clipTop, int clipBottom, int segTop, int bottom, bool lit) {
  // Unlike the rectangles elsewhere, segTop and bottom are both inclusive, and bottom must be
  // greater than segTop because their difference is the divisor. With rows 30 to 283 the fraction
  // passes 0.9 at row 55 and 0.72 at row 100, so rows 30 to 55 are red, 56 to 100 yellow and the
  // rest green.
  for (int y = segTop; y <= bottom; ++y) {
    double f = double(bottom - y) / (bottom - segTop);
    Colour c = MeterColour(f);
    // The unlit face is dimmed evenly. Only the lit one gets the dark gaps, on each third row
    // counted from the bottom: bottom - 2, bottom - 5 and so on. Counting from the bottom keeps
    // the pattern in place when the top of the scale moves.
    if (!lit) c = Scale(c, 0.18);
    else if ((bottom - y) % 3 == 2) c = Scale(c, 0.55);
    cv.HLine(l, r, y, c);
  }
  // The clip light has inclusive rows as well, and its lit top row is a little brighter. It is
  // drawn apart from the scale, so the gap between clipBottom and segTop keeps whatever ground the
  // caller painted.
  for (int y = clipTop; y <= clipBottom; ++y) cv.HLine(l, r, y, lit ? Shade(kRed, y == clipTop ? 20 : 0) : Rgb(52, 14, 12));
}
// Section header band across a strip.
void SectionBand(Canvas& cv, int l, int r, int t, const char* name, Colour accent) {
  // The band covers fifteen rows, t to t + 14. The accent line replaces the first row of the
  // gradient, and the dark line closes the band just below it.
  cv.VGrad(l, t, r, t + 14, Shade(kPanelDark, 8), kPanelDark);
  cv.HLine(l, r, t, accent);
  cv.HLine(l, r, t + 14, kEdgeDark);
  Engraved(cv, l, t + 1, r, t + 14, name, kLabel);
}
void StripBody(Canvas& cv, uint32_t seed) {
  // Covers the whole canvas, so it has to come before anything else on a strip. The last two
  // columns form the shaded right edge, which is why the strip painters end their bands and
  // accents at cv.w - 2.
  cv.Brushed(0, 0, cv.w, cv.h, kPanel, seed);
  cv.VLine(0, 0, cv.h, kEdgeLight);
  cv.VLine(cv.w - 1, 0, cv.h, kEdgeDark);
  cv.VLine(cv.w - 2, 0, cv.h, Shade(kPanel, -14));
}

// ---- Sprites ---------------------------------------------------------------

void FaderKnob(Canvas& cv, Colour colour) {
  Colour body = Mix(colour, Rgb(40, 40, 40), 0.35);
  cv.VGrad(0, 0, cv.w, cv.h, Mix(body, Rgb(255, 255, 255), 0.35), Scale(body, 0.6));
  cv.Bevel(0, 0, cv.w, cv.h, Mix(body, Rgb(255, 255, 255), 0.6), Rgb(10, 10, 10));
  // The grip lines come before the reading line, so that the bright two-row mark across the middle
  // stays unbroken where they meet.
  for (int y = 3; y < cv.h - 3; y += 3) cv.HLine(2, cv.w - 2, y, Scale(body, 0.55));
  int mid = cv.h / 2;
  cv.Fill(1, mid - 1, cv.w - 1, mid + 1, Rgb(250, 250, 245));   // the reading line
}
// The fader cap turned by a quarter: gradient and grips run across the width, and the reading line
// is one column at the middle.
void HorzKnob(Canvas& cv, Colour colour) {
  Colour body = Mix(colour, Rgb(40, 40, 40), 0.35);
  cv.HGrad(0, 0, cv.w, cv.h, Mix(body, Rgb(255, 255, 255), 0.35), Scale(body, 0.6));
  cv.Bevel(0, 0, cv.w, cv.h, Mix(body, Rgb(255, 255, 255), 0.6), Rgb(10, 10, 10));
  for (int x = 3; x < cv.w - 3; x += 3) cv.VLine(x, 2, cv.h - 2, Scale(body, 0.55));
  int mid = cv.w / 2;
  cv.Fill(mid, 1, mid + 1, cv.h - 1, Rgb(250, 250, 245));
}
void XYPointer(Canvas& cv, bool cancel) {
  cv.Fill(0, 0, cv.w, cv.h, Rgb(8, 10, 12));
  // The centre lies between pixel indexes when the width is even, so the discs stay symmetric:
  // width 15 gives 7.0 and width 16 gives 7.5. The one value serves both axes, so the sprite has
  // to be square. The ground is filled first because Disc blends its rim with it.
  double c = (cv.w - 1) / 2.0;
  if (cancel) {
    cv.Disc(c, c, c, Rgb(90, 20, 18));
    cv.Line(3, 3, cv.w - 4, cv.h - 4, Rgb(255, 220, 210));
    cv.Line(cv.w - 4, 3, 3, cv.h - 4, Rgb(255, 220, 210));
  } else {
    cv.Disc(c, c, c, Scale(kAqua, 0.5));
    cv.Disc(c, c, c - 2, kAqua);
    cv.Disc(c - 1, c - 1, 2, Rgb(230, 255, 255));
  }
}

// Seven-segment LED glyphs: 0-9, colon, point, <, >, minus, plus.
void LedGlyph(Canvas& cv, int index) {
  Colour back = Rgb(6, 12, 7), on = Rgb(70, 246, 110), off = Rgb(18, 42, 24);
  cv.Fill(0, 0, cv.w, cv.h, back);
  // The sizes follow from the canvas, so one painter serves the large and the small digits. From
  // 24 rows up the segments are 3 thick, below that 2. Two columns stay free on the left, which
  // separates digits placed side by side.
  int w = cv.w, h = cv.h, t = h >= 24 ? 3 : 2;     // segment thickness
  int l = 2, r = w - 3, top = 2, mid = h / 2, bot = h - 3;
  auto hseg = [&](int y, bool lit) { cv.Fill(l + 1, y - t / 2, r, y - t / 2 + t, lit ? on : off); };
  auto vseg = [&](int x, int y0, int y1, bool lit) { cv.Fill(x - t / 2, y0 + 1, x - t / 2 + t, y1, lit ? on : off); };
  // One string per digit, listing the segments that light: a top, b and c upper and lower right, d
  // bottom, e and f lower and upper left, g middle. Digit 1 is "bc", digit 8 has all seven.
  static const char* kSegs[10] = {"abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "abcdfg"};
  // Draws all seven segments each time, the unlit ones in a dark green, so an idle segment remains
  // faintly visible as on a real display. An empty string gives a digit that is wholly dark.
  auto seven = [&](const char* segs) {
    auto has = [&](char s) { return std::strchr(segs, s) != nullptr; };
    // The odd term for segment d makes its last row bot - 1 for either thickness. With t = 3 the
    // centre is bot - 2 and the rows are bot - 3 to bot - 1; with t = 2 the centre is bot - 1 and
    // the rows are bot - 2 and bot - 1.
    hseg(top + t / 2, has('a')); hseg(mid, has('g')); hseg(bot - t / 2 + (t % 2 ? 0 : 1) - 1, has('d'));
    vseg(r, top, mid, has('b')); vseg(r, mid, bot, has('c'));
    vseg(l + t / 2, top, mid, has('f')); vseg(l + t / 2, mid, bot, has('e'));
  };
  if (index <= 9) { seven(kSegs[index]); return; }
  int cx = w / 2;
  switch (index) {
    case 10: cv.Fill(cx - t / 2, mid - h / 5 - t / 2, cx - t / 2 + t, mid - h / 5 - t / 2 + t, on);
             cv.Fill(cx - t / 2, mid + h / 5 - t / 2, cx - t / 2 + t, mid + h / 5 - t / 2 + t, on); break;
    // The point keeps the dark digit behind it and lights a square dot at the bottom centre,
    // painted after the segments because it lies over the lowest one.
    case 11: seven(""); cv.Fill(cx - t / 2, bot - t, cx - t / 2 + t, bot, on); break;
    case 12: for (int i = 0; i < w - 5; ++i) { cv.Fill(r - i, mid - i * (h / 3) / (w - 5) - 1, r - i + 1, mid - i * (h / 3) / (w - 5) + 1, on);
                                              cv.Fill(r - i, mid + i * (h / 3) / (w - 5) - 1, r - i + 1, mid + i * (h / 3) / (w - 5) + 1, on); } break;
    case 13: for (int i = 0; i < w - 5; ++i) { cv.Fill(l + i, mid - i * (h / 3) / (w - 5) - 1, l + i + 1, mid - i * (h / 3) / (w - 5) + 1, on);
                                              cv.Fill(l + i, mid + i * (h / 3) / (w - 5) - 1, l + i + 1, mid + i * (h / 3) / (w - 5) + 1, on); } break;
    case 14: seven("g"); break;
    case 15: seven("g"); cv.Fill(cx - t / 2, mid - h / 4, cx - t / 2 + t, mid + h / 4, on); break;
  }
}

// MT entry textures: twenty hues, four weaves, so neighbouring entries differ.
Colour Hue(int n, double sat, double val) {
  // Steps the hue by 137.5 degrees per entry, so neighbouring numbers land far apart: 0, 137.5,
  // 275, then 52.5. The rest is the usual HSV to RGB conversion: c is the spread between strongest
  // and weakest channel, x the middle channel's share, and m lifts all three to the wanted
  // brightness.
  double hdeg = std::fmod(n * 137.5, 360.0), c = val * sat, x = c * (1 - std::fabs(std::fmod(hdeg / 60.0, 2) - 1)), m = val - c;
  double r = 0, g = 0, b = 0;
  if (hdeg < 60) { r = c; g = x; } else if (hdeg < 120) { r = x; g = c; } else if (hdeg < 180) { g = c; b = x; }
  else if (hdeg < 240) { g = x; b = c; } else if (hdeg < 300) { r = x; b = c; } else { r = c; b = x; }
  return Rgb(int((r + m) * 255), int((g + m) * 255), int((b + m) * 255));
}
void EntryTexture(Canvas& cv, int n, int variant) {   // variant 0 plain, 1 selected, 2 automation
  // Muted console colours: a clip reads as a coloured strip of tape on the
  // dark rows; selected clips light up, automation dims them behind a grid.
  Colour base = Hue(n, 0.42, 0.56);
  if (variant == 1) base = Mix(Hue(n, 0.55, 0.80), Rgb(255, 236, 190), 0.12);
  if (variant == 2) base = Mix(Hue(n, 0.22, 0.36), Rgb(34, 36, 40), 0.35);
  // The weave repeats each four entries while the hue moves on, so entries next to each other
  // differ in pattern as well as in colour.
  int weave = n % 4;
  for (int y = 0; y < cv.h; ++y)
    for (int x = 0; x < cv.w; ++x) {
      int d = 0;
      switch (weave) {
        case 0: d = ((y / 2) % 2) ? 3 : -2; break;                         // fine ribbing
        case 1: d = ((x + y) % 8 < 2) ? 7 : 0; break;                      // diagonal twill
        case 2: d = ((x % 8 == 2) && (y % 6 == 2)) ? 14 : ((x % 8 == 3) && (y % 6 == 3)) ? -8 : 0; break;   // pinholes
        case 3: d = (y % 6 == 0) ? -9 : (y % 6 == 1) ? 4 : 0; break;       // pinstripes
      }
      // The seed depends on the entry and not on the variant, so the plain, selected and
      // automation images share their grain and weave and differ only in colour and overlay. The
      // noise adds -3 to 3 and holds for three columns.
      d += int(Hash(x / 3, y, 700 + n) % 7) - 3;                           // brushed grain along the clip
      Colour c = Shade(base, d);
      if (variant == 1 && (x + y) % 12 == 0) c = Shade(c, 10);            // a lit sheen
      if (variant == 2 && (x % 12 == 0 || y % 8 == 0)) c = Shade(c, 22);  // automation grid
      cv.Set(x, y, c);
    }
}

// ---- Mixer strips ----------------------------------------------------------

enum ChannelType { kInput, kRtn, kOutput };

// Draws the narrow strip from fixed coordinates. The upper part depends on the channel type; the
// solo and mute caps, fader and meter at the bottom are common. In each group the band is painted
// before its lamps and letters, since it fills the whole rows it covers.
void FullStrip(Canvas& cv, ChannelType type) {
  StripBody(cv, 11 + type);
  Colour accent = type == kInput ? kAmber : type == kRtn ? kBlue : kRed;
  cv.Fill(1, 0, cv.w - 2, 2, accent);
  // Takes its bottom row as inclusive and adds the one that Fill and Bevel need, while Lamp takes
  // an exclusive bottom. band(2, 23) with lamps from 3 to 23 therefore leaves the band's edge rows
  // 2 and 23 free.
  auto band = [&](int t, int b) { cv.Fill(1, t, 37, b + 1, kPanelDark); cv.Bevel(1, t, 37, b + 1, kEdgeDark, Shade(kPanel, 20)); };
  auto nameArea = [&](int l, int t, int r, int b) { Plate(cv, l, t, r + 1, b + 1, Rgb(16, 20, 30)); };
  if (type == kInput) {
    band(2, 23); Lamp(cv, 4, 3, 8, 23, false, kGreen); Lamp(cv, 17, 3, 21, 23, false, kGreen); Lamp(cv, 30, 3, 34, 23, false, kGreen);
    band(31, 52); Lamp(cv, 16, 31, 23, 53, false, kAqua);
    Text(cv, 3, 38, "E", kLabelDim); Text(cv, 28, 38, "Q", kLabelDim);
    band(60, 81); Lamp(cv, 3, 60, 10, 82, false, kYellow); Lamp(cv, 28, 60, 35, 82, false, kAmber);
    Text(cv, 14, 64, "G", kLabelDim); Text(cv, 19, 71, "C", kLabelDim);
    band(89, 110); Lamp(cv, 3, 89, 10, 111, false, kGreen); Lamp(cv, 28, 89, 35, 111, false, kGreen);
    Text(cv, 13, 96, "FX", kLabelDim);
    band(118, 139);
    // Six lamps, four wide and five apart, in two groups of three: the step from 14 to 20 is one
    // larger and forms the gap between the groups.
    for (int x : {4, 9, 14, 20, 25, 30}) Lamp(cv, x, 119, x + 4, 139, false, kBlue);
    band(147, 168); Text(cv, 10, 154, "OUT", kLabelDim);
    nameArea(7, 192, 30, 390);
  } else if (type == kRtn) {
    nameArea(7, 20, 30, 116);
    FaderSlot(cv, 12, 15, 144, 245, 9, 18);
    Plate(cv, 28, 141, 33, 259, Rgb(4, 6, 5));
    MeterBars(cv, 28, 33, 141, 150, 155, 258, false);
    band(123, 129);
    band(262, 282); Text(cv, 7, 268, "AUX", kLabelDim);
    nameArea(7, 294, 30, 390);
  } else {
    band(2, 110); Engraved(cv, 1, 30, 37, 50, "OUT", kLabel); Engraved(cv, 1, 55, 37, 75, "BUS", kLabelDim);
    band(118, 139); Lamp(cv, 3, 118, 10, 140, false, kGreen); Lamp(cv, 28, 118, 35, 140, false, kGreen); Lamp(cv, 16, 118, 23, 140, false, kRed);
    band(147, 168); Text(cv, 10, 154, "DEV", kLabelDim);
    nameArea(7, 192, 30, 387);
  }
  Cap(cv, 5, 410, 34, 427, "SOLO", false, kYellow);
  Cap(cv, 5, 434, 34, 451, "MUTE", false, kRed);
  band(452, 462);
  FaderSlot(cv, 12, 15, 478, 579, 9, 18);
  Plate(cv, 27, 474, 34, 594, Rgb(4, 6, 5));
  // These rows match the lit image from MeterImage shifted down by 475: its clip rows 0 to 9 land
  // on 475 to 484, and its segments 15 to 117 on 490 to 592. Moving one without the other would
  // make lit and unlit segments disagree.
  MeterBars(cv, 28, 33, 475, 484, 490, 592, false);
}

// The Zoom and Wide strips are drawn from the rows of their zone and paint
// tables (mixer_strip_layout.h), so each control's plate, cap, groove or slot
// lies where the program's records put it.
const strip_layout::Tables& LayoutTables(bool wide) {
  // Both tables are built together on the first call and kept for the life of the program, so the
  // later strips read the same records without building them again. The returned reference stays
  // valid because the tables are static.
  static strip_layout::Tables zoom, wideTables;
  static bool built = false;
  if (!built) {
    strip_layout::BuildTables(&zoom, false);
    strip_layout::BuildTables(&wideTables, true);
    built = true;
  }
  return wide ? wideTables : zoom;
}

// The printed name of a switch cap.
const char* CapName(ChannelType type, int p) {
  // Assign switches come in pairs, and the parity of the offset picks the name: on an input strip
  // p = 74 gives "1" and p = 75 gives "2", through to 97. The other two types use the same rule
  // with their own first number.
  static const char* const kAssign[] = {"1", "2"};
  if (type == kInput) {
    if (p >= 74 && p <= 97) return kAssign[(p - 74) % 2];
    if (p >= 110 && p <= 117) return "";
    switch (p) {
      case 2: return "PHS"; case 3: return "SWP"; case 4: return "MON"; case 22: return "HC"; case 23: return "LC";
      case 24: return "RST"; case 25: return "EQ"; case 29: return "KEY"; case 34: return "GATE"; case 109: return "REV";
      case 41: return "COMP"; case 42: return "PRE"; case 43: return "POST"; case 101: return "XY"; case 103: return "MUTE";
      default: break;
    }
    // The range 44 to 73 is six groups of five. The first two places of a group have no name, and
    // the others are IN, FDR and FX: p = 46, 47 and 48 in the first group, 51, 52 and 53 in the
    // next.
    if (p >= 44 && p < 74) { static const char* const k[] = {"IN", "FDR", "FX"}; int m = (p - 44) % 5; return m >= 2 ? k[m - 2] : ""; }
  } else if (type == kRtn) {
    if (p >= 15 && p <= 38) return kAssign[(p - 15) % 2];
    switch (p) {
      case 10: return "PHS"; case 11: return "SWP"; case 12: return "MON"; case 13: return "PRE"; case 14: return "POST";
      case 42: return "XY"; case 44: return "MUTE"; default: break;
    }
  } else {
    if (p >= 4 && p <= 27) return kAssign[(p - 4) % 2];
    static const char* const kDest[] = {"FRT", "MID", "REAR", "CC", "SUB", "CTR"};
    if (p >= 28 && p <= 33) return kDest[p - 28];
    switch (p) {
      case 0: return "MON"; case 1: return "PRE"; case 2: return "POST"; case 3: return "FRES"; case 40: return "MUTE";
      default: break;
    }
  }
  // An unlisted number gives an empty string and not null, so CapColour can compare it and Cap
  // draws a blank cap.
  return "";
}

// Chooses by the printed text and not by number, so the same function has one colour on the three
// channel types. A new name falls to aqua until it is added here. The name must not be null, as
// strcmp reads it.
Colour CapColour(const char* name) {
  if (!std::strcmp(name, "MUTE")) return kRed;
  if (!std::strcmp(name, "PRE") || !std::strcmp(name, "POST") || !std::strcmp(name, "FRES")) return kBlue;
  if (!std::strcmp(name, "1") || !std::strcmp(name, "2")) return kGreen;
  return kAqua;
}

void TableStrip(Canvas& cv, ChannelType type, bool wide) {
  using namespace strip_layout;
  // The seeds 21 to 23 and 31 to 33 give each of the six strips its own grain.
  StripBody(cv, (wide ? 31 : 21) + type);
  const Colour accent = type == kInput ? kAmber : type == kRtn ? kBlue : kRed;
  // Sections (Zoom) or columns (Wide).
  const Section* sections = type == kInput ? kInputSections : type == kRtn ? kRtnSections : kOutputSections;
  // The counts bound a loop that indexes the section array directly, so they have to follow the
  // arrays in the layout header when a section is added or removed there.
  const int sectionCount = type == kInput ? 8 : type == kRtn ? 6 : 4;
  if (!wide) {
    for (int i = 0; i < sectionCount; ++i) {
      cv.HLine(1, cv.w - 2, sections[i].top, kEdgeDark);
      SectionBand(cv, 1, cv.w - 2, sections[i].top + 1, sections[i].name, accent);
    }
  } else {
    // The channel type is used as an index, so the order of the ChannelType enum must match this
    // array. The pitch has to be positive, or the loop below would not end.
    const int pitch = kWideColumnPitch[type];
    // Each column gets a dark and a light divider line and a nameless header band that stops one
    // pixel before the next divider. The limit of cv.w - 4 avoids starting a column in the last
    // few pixels, where the strip's own edge is.
    for (int c = 0; c * pitch < cv.w - 4; ++c) {
      cv.VLine(c * pitch, 0, cv.h, kEdgeDark);
      cv.VLine(c * pitch + 1, 0, cv.h, Shade(kPanel, 20));
      SectionBand(cv, c * pitch + 2, std::min(cv.w - 2, (c + 1) * pitch - 1), 2, "", accent);
    }
  }
  const Tables& t = LayoutTables(wide);
  // Plates first: value texts, labels, XY readouts, EQ columns.
  for (int i = 0; i < t.paintCount; ++i) {
    // Fields used from a paint record: 0 is the channel type, 1 to 4 the rectangle, 20 the kind.
    // The stored right and bottom are inclusive, hence the + 1 to suit the canvas methods.
    const int32_t* f = t.paints[i].f;
    if (f[0] != type) continue;
    const int l = f[1], tp = f[2], r = f[3] + 1, b = f[4] + 1;
    switch (f[20]) {
      case kPaintText: case kPaintXYText: Plate(cv, l, tp, r, b); break;
      case kPaintLabel: Plate(cv, l, tp, r, b, Rgb(16, 20, 30)); break;
      case kPaintEqBar:
        cv.Fill(l + 1, tp + 1, r - 1, b - 1, Rgb(14, 20, 16));
        cv.HLine(l + 1, r - 1, (tp + b) / 2, Rgb(40, 80, 50));
        break;
      default: break;
    }
  }
  // Then each zone's control.
  for (int i = 0; i < t.zoneCount; ++i) {
    // A zone record holds two rectangles, both with inclusive ends: fields 1 to 4 are the zone's
    // outline, and 5 to 8 a second one that the cases below read as the control's travel, face or
    // split point. Field 9 is the number that CapName looks up, and field 23 the kind of control.
    const int32_t* f = t.zones[i].f;
    if (f[0] != type) continue;
    const int l = f[1], tp = f[2], r = f[3] + 1, b = f[4] + 1;
    const int dl = f[5], dt = f[6], dr = f[7] + 1, db = f[8] + 1;
    const int p = f[9];
    switch (f[23]) {
      case kKnob: {
        cv.VGrad(dl, dt, dr, db, Shade(kCap, 16), Shade(kCap, -12));
        cv.Bevel(dl, dt, dr, db, Shade(kCap, 40), kEdgeDark);
        const int cx = (dl + dr) / 2;
        // Three rows of 1, 3 and 5 pixels build each arrowhead. The upper one widens downward from
        // its tip at dt + 3, the lower one widens upward from db - 4, so they point away from each
        // other.
        for (int k = 0; k < 3; ++k) { cv.HLine(cx - k, cx + k + 1, dt + 3 + k, kLabel); cv.HLine(cx - k, cx + k + 1, db - 4 - k, kLabel); }
        cv.HLine(dl + 1, dr - 1, (dt + db) / 2, kEdgeDark);
        break;
      }
      case kMenu: case kMenu24: case kKeyMenu: Text(cv, l + 2, tp + (b - tp - 7) / 2, ">", kAmber); break;
      case kDeviceMenu:
        // The same control takes two forms by height: above 18 rows there is room for a labelled
        // cap, otherwise it becomes a flat field with an arrow.
        if (b - tp > 18) { Cap(cv, l, tp, r, b, "DEV", false, kAmber); break; }
        Plate(cv, l, tp, r, b, Rgb(22, 24, 28));
        Text(cv, l + 2, tp + (b - tp - 7) / 2, ">", kAmber);
        break;
      case kFader:
        // Only a travel of up to four columns is drawn as a slot; for a wider one nothing is
        // painted here. The ticks stand three or four columns clear of the slot on each side.
        if (dr - dl <= 4) FaderSlot(cv, dl, dr, dt, db, dl - 4, dr + 3);
        break;
      case kSlider: SliderGroove(cv, dl, dr, dt); break;
      case kStep:
        // The second rectangle's left edge doubles as the orientation flag. A positive dl is the
        // column where minus and plus meet; zero or less means the two are stacked, with plus on
        // top and dt as the row between them.
        if (dl > 0) {   // split at x: "-" left, "+" right
          Cap(cv, l, tp, dl, b, "-", false, kAqua);
          Cap(cv, dl, tp, r, b, "+", false, kAqua);
        } else {
          Cap(cv, l, tp, r, dt, "+", false, kAqua);
          Cap(cv, l, dt, r, b, "-", false, kAqua);
        }
        break;
      case kSwitch: case kAssign: case kPreset: {
        const char* name = f[23] == kPreset ? "RST" : CapName(type, p);
        // Up to 14 columns is too narrow for the names, so such a switch is drawn as an amber lamp
        // with no text.
        if (r - l <= 14) Lamp(cv, l, tp, r, b, false, kAmber);
        else Cap(cv, l, tp, r, b, name, false, CapColour(name));
        break;
      }
      case kSolo: Cap(cv, l, tp, r, b, "SOLO", false, kYellow); break;
      case kXYPad:
        Plate(cv, l, tp, r, b, Rgb(8, 12, 16));
        for (int k = 1; k < 8; ++k) {
          cv.VLine(l + (r - l) * k / 8, tp + 1, b - 1, Rgb(20, 30, 36));
          cv.HLine(l + 1, r - 1, tp + (b - tp) * k / 8, Rgb(20, 30, 36));
        }
        cv.VLine((l + r) / 2, tp + 1, b - 1, Rgb(40, 70, 80));
        cv.HLine(l + 1, r - 1, (tp + b) / 2, Rgb(40, 70, 80));
        break;
      case kAuxMenu:
        // Only records with -1 in field 9 and a number from 1 up in field 10 get a cap, so 3 gives
        // "AUX 3"; the other records of this kind draw nothing. snprintf limits the text to the
        // buffer.
        if (p == -1 && f[10] >= 1) {
          char name[16];
          std::snprintf(name, sizeof name, "AUX %d", f[10]);
          Cap(cv, l, tp, r, b, name, false, kAmber);
        }
        break;
      case kFxPreWindow: case kFxPostWindow: case kFxFResWindow:
        Engraved(cv, 50, tp, r, b, f[23] == kFxPreWindow ? "PATCH" : f[23] == kFxPostWindow ? "PATCH" : "F-RES", kLabelDim);
        break;
      case kTaperPoint:
        for (int y = dt; y < db; y += 8) cv.HLine(l, r, y, Rgb(60, 64, 72));
        break;
      case kMeter:
        if (p == 107 || (type == kRtn && (p == 6 || p == 48)) || (type == kOutput && p == 37)) {
          // The large meter's rows bottom-aligned on the well (clip light 268-259
          // rows above the bottom, segments from 253 above it), cut at the well's top.
          Canvas well(13, b - tp, Rgb(4, 6, 5));
          // The meter is drawn on its own canvas so that rows above the well are clipped instead
          // of painting over the strip. In a well of 200 rows wb is 199, so the clip light falls
          // on rows -69 to -60 and disappears. The scale still runs from wb - 253, so the colours
          // keep their height above the bottom in a short well.
          const int wb = b - tp - 1;
          MeterBars(well, 0, 6, wb - 268, wb - 259, wb - 253, wb, false);
          MeterBars(well, 7, 13, wb - 268, wb - 259, wb - 253, wb, false);
          // The frame lies one pixel outside the 13-column well on each side, and it must come
          // before the copy because Plate fills its whole rectangle.
          Plate(cv, l - 1, tp - 1, l + 14, b + 1, Rgb(4, 6, 5));
          cv.Copy(well, l, tp);
        }
        break;
      default: break;
    }
  }
  // The EQ display frame around the five band columns (input).
  if (type == kInput) {
    // The frame is placed relative to the first input fader with number 7, and the search ends
    // there, so it is painted once. It covers the EQ bars already drawn by the first pass.
    for (int i = 0; i < t.zoneCount; ++i) {
      const int32_t* f = t.zones[i].f;
      if (f[0] == kInput && f[9] == 7 && f[23] == kFader) { Plate(cv, f[1] - 64, f[2] - 6, f[3] + 3, f[4] + 6, Rgb(8, 12, 10)); break; }
    }
    // Paints the EQ bars a second time, since the frame above has just covered them. Here f[3] and
    // f[4] serve directly as exclusive ends, which leaves the same one-pixel margin as the first
    // pass.
    for (int i = 0; i < t.paintCount; ++i) {
      const int32_t* f = t.paints[i].f;
      if (f[0] == kInput && f[20] == kPaintEqBar) {
        cv.Fill(f[1] + 1, f[2] + 1, f[3], f[4], Rgb(14, 20, 16));
        cv.HLine(f[1] + 1, f[3], (f[2] + f[4]) / 2, Rgb(40, 80, 50));
      }
    }
  }
}

void ZoomStrip(Canvas& cv, ChannelType type) { TableStrip(cv, type, false); }
void WideStrip(Canvas& cv, ChannelType type) { TableStrip(cv, type, true); }

// The lit counterpart of the strips' meters. Stereo uses two bars with one dark column between
// them, mono a single bar over the full width. The tall version's rows agree with the wells in
// TableStrip: with bottom row 283, the clip light at 283 - 268 = 15 and the segments from 283 -
// 253 = 30.
void MeterImage(Canvas& cv, bool full, bool mono) {
  cv.Fill(0, 0, cv.w, cv.h, Rgb(4, 6, 5));
  if (full) {
    if (mono) MeterBars(cv, 0, 5, 0, 9, 15, 117, true);
    else { MeterBars(cv, 0, 2, 0, 9, 15, 117, true); MeterBars(cv, 3, 5, 0, 9, 15, 117, true); }
  } else {
    if (mono) MeterBars(cv, 0, 13, 15, 24, 30, 283, true);
    else { MeterBars(cv, 0, 6, 15, 24, 30, 283, true); MeterBars(cv, 7, 13, 15, 24, 30, 283, true); }
  }
}

// ---- Title bars, backgrounds, buttons ------------------------------------------

void TitleBarBand(Canvas& cv, int l, int r) {
  cv.VGrad(l, 0, r, cv.h, Rgb(70, 74, 86), Rgb(30, 32, 38));
  cv.HLine(l, r, 0, Rgb(110, 116, 130));
  cv.HLine(l, r, cv.h - 1, Rgb(8, 8, 10));
}
void SysButton(Canvas& cv, int l, int t, int r, int b, int kind) {
  Cap(cv, l, t, r, b, "", false, kind == 2 ? kRed : kBlue);
  int cx = (l + r) / 2, cy = (t + b) / 2;
  Colour c = kLabel;
  if (kind == 0) cv.Fill(cx - 5, cy + 3, cx + 6, cy + 5, c);
  if (kind == 1) { cv.Bevel(cx - 5, cy - 5, cx + 6, cy + 5, c, c); cv.HLine(cx - 5, cx + 6, cy - 4, c); }
  // Each step paints runs two pixels wide on both diagonals, which gives the cross an even,
  // heavier stroke than single pixels would.
  if (kind == 2) for (int i = -4; i <= 4; ++i) { cv.Fill(cx + i, cy + i, cx + i + 2, cy + i + 1, Rgb(255, 150, 140)); cv.Fill(cx + i, cy - i, cx + i + 2, cy - i + 1, Rgb(255, 150, 140)); }
}
// The point cx, cy is near the top of the body, not the middle of the picture: the shackle reaches
// 7 rows above it and the body 5 below. At cy = 21 the lock fills rows 14 to 26. The shackle is an
// outline drawn with Bevel in one colour.
void Padlock(Canvas& cv, int cx, int cy, Colour c) {
  cv.Fill(cx - 5, cy - 1, cx + 6, cy + 6, c);
  cv.Bevel(cx - 3, cy - 7, cx + 4, cy, c, c);
  cv.Fill(cx, cy + 1, cx + 1, cy + 4, Rgb(20, 20, 20));
}
void Background(Canvas& cv, Colour base, uint32_t seed, int amount) {
  cv.Brushed(0, 0, cv.w, cv.h, base, seed, amount);
}
// A button bar header: panel with a row of unlit caps.
void ButtonBar(Canvas& cv, const std::vector<const char*>& caps, uint32_t seed) {
  cv.Brushed(0, 0, cv.w, cv.h, kPanel, seed);
  cv.HLine(0, cv.w, 0, kEdgeLight); cv.HLine(0, cv.w, cv.h - 1, kEdgeDark);
  int x = 6;
  for (const char* c : caps) {
    int w = TextWidth(c) + 14;
    // The row ends at the first cap that would reach the right margin, and later ones are left out
    // even if they are narrower. A cap is its text plus 14: "AUDIO" is 29 + 14 = 43, so it spans 6
    // to 49 and the next starts at 53.
    if (x + w > cv.w - 4) break;
    Cap(cv, x, 5, x + w, cv.h - 5, c, false, kAmber);
    x += w + 4;
  }
}
void Tile(Canvas& cv, uint32_t seed) {
  cv.Brushed(0, 0, cv.w, cv.h, kPanel, seed);
  cv.HLine(0, cv.w, 0, kEdgeLight); cv.HLine(0, cv.w, cv.h - 1, kEdgeDark);
}
void LedWindow(Canvas& cv, int l, int t, int r, int b) { Plate(cv, l, t, r, b, Rgb(6, 12, 7)); }

void TrackHeader(Canvas& cv, Colour tint, const char* tag, bool withArm) {
  // A channel's scribble strip: brushed panel, a coloured kind stripe on the
  // left, recessed number and label windows, the arm cap (or the kind tag)
  // and the narrow zero-locate key at the right edge.
  cv.Brushed(0, 0, cv.w, cv.h, Mix(kPanel, tint, 0.07), 170 + uint32_t(tint % 97), 4);
  // The kind stripe takes the five left columns, and the dark line beside it separates it from the
  // panel. The header's windows and keys are painted afterwards at fixed places, so the three
  // parts do not depend on the canvas width.
  cv.VGrad(0, 0, 5, cv.h, Mix(tint, Rgb(255, 255, 255), 0.2), Scale(tint, 0.65));
  cv.VLine(5, 0, cv.h, kEdgeDark);
  cv.HLine(0, cv.w, 0, Shade(Mix(kPanel, tint, 0.1), 34));
  cv.HLine(0, cv.w, cv.h - 1, kEdgeDark);
  cv.VLine(cv.w - 1, 0, cv.h, kEdgeDark);
  Plate(cv, 8, 8, 37, 25, Rgb(8, 9, 11));
  Plate(cv, 47, 5, 132, 28, Rgb(14, 17, 24));
  cv.HLine(49, 130, 6, Rgb(24, 28, 38));                                   // glass reflection on the label window
  if (withArm) Cap(cv, 140, 3, 162, 27, "R", false, kRed);                 // record arm; its lit image is cut to this cap
  else Engraved(cv, 136, 3, 162, 27, tag, Mix(tint, kLabel, 0.35));
  Cap(cv, 163, 2, 174, 29, "", false, kAmber);                              // cursor-to-zero key
  cv.VLine(168, 10, 21, Scale(kAmber, 0.55));
}

void MtButtonBar(Canvas& cv) {
  // The MultiTrack's transport and time panel. The rectangles are the view's
  // click zones and readout boxes, relative to the bar's top-left corner.
  cv.Brushed(0, 0, cv.w, cv.h, kPanel, 51);
  cv.HLine(0, cv.w, 0, kEdgeLight); cv.HLine(0, cv.w, cv.h - 1, kEdgeDark);
  LedWindow(cv, 8, 4, 216, 33);        // current time, large LEDs in (12, 6)-(212, 31)
  LedWindow(cv, 266, 4, 434, 27);      // marked / relative time, small LEDs in (270, 7)-(430, 24)
  LedWindow(cv, 4, 46, 130, 67);       // grid size readout (6, 47)-(127, 63)
  cv.HLine(10, 214, 5, Rgb(18, 30, 20)); cv.HLine(268, 432, 5, Rgb(18, 30, 20));   // glass reflections
  // Transport: stop, play, play marked area, loop marked area, return to start.
  Cap(cv, 136, 47, 166, 67, "", false, kLabel);
  Cap(cv, 167, 47, 198, 67, "", false, kGreen);
  Cap(cv, 198, 47, 229, 67, "", false, kGreen);
  Cap(cv, 229, 47, 260, 67, "", false, kGreen);
  Cap(cv, 266, 47, 298, 67, "", false, kAmber);
  cv.Fill(146, 52, 157, 62, kLabel);
  // The play triangle is built from upright lines that shrink by a row at each end: twelve rows in
  // the first column, two in the sixth. The symbols come after the caps, which are given empty
  // labels for this reason.
  for (int i = 0; i < 6; ++i) cv.VLine(178 + i, 51 + i, 63 - i, kGreen);
  for (int i = 0; i < 5; ++i) cv.VLine(209 + i, 52 + i, 62 - i, kGreen);
  cv.VLine(206, 52, 62, kGreen); cv.VLine(216, 52, 62, kGreen);
  cv.Bevel(238, 52, 251, 62, kGreen, kGreen); cv.Fill(249, 50, 253, 54, kGreen);
  for (int i = 0; i < 5; ++i) cv.VLine(281 - i, 52 + i, 62 - i, kAmber);
  cv.VLine(275, 52, 62, kAmber);
  // Locate points 1-4 and their menu.
  const char* locate[4] = {"1", "2", "3", "4"};
  // Caps 24 wide at a pitch of 27, from 301 to 406. The menu cap that follows starts at 409, where
  // a fifth one would be.
  for (int i = 0; i < 4; ++i) Cap(cv, 301 + 27 * i, 46, 325 + 27 * i, 67, locate[i], false, kBlue);
  Cap(cv, 409, 46, 437, 67, "LOC", false, kBlue);
  // Load readouts: two digits each.
  Engraved(cv, 442, 6, 470, 26, "CPU", kLabelDim); LedWindow(cv, 472, 5, 498, 27);
  Engraved(cv, 504, 6, 532, 26, "DSK", kLabelDim); LedWindow(cv, 534, 5, 560, 27);
  // Latched modes.
  Cap(cv, 442, 36, 490, 67, "SEL", false, kYellow);
  Cap(cv, 491, 36, 539, 67, "WAVE", false, kAqua);
  Cap(cv, 540, 36, 588, 67, "AUTO", false, kRed);
  Cap(cv, 589, 36, 637, 68, "OFST", false, kBlue);
  Engraved(cv, 598, 4, 646, 21, "SOLO", kLabelDim);
  Cap(cv, 649, 4, 672, 21, "", false, kYellow);
  Engraved(cv, 640, 54, 680, 68, "SYNC", kLabelDim);
  Cap(cv, 649, 36, 672, 53, "", false, kGreen);
}

void SfButtonBar(Canvas& cv) {
  cv.Brushed(0, 0, cv.w, cv.h, kPanel, 61);
  cv.HLine(0, cv.w, 0, kEdgeLight); cv.HLine(0, cv.w, cv.h - 1, kEdgeDark);
  struct B { int l, t, r, b; const char* s; Colour c; };
  const B bs[] = {{5, 10, 85, 31, "FULL", kAqua}, {87, 10, 133, 31, "IN", kAqua}, {135, 10, 181, 31, "OUT", kAqua},
                  {183, 10, 263, 31, "FIT", kAqua}, {266, 4, 289, 37, "", kYellow}, {291, 10, 337, 31, "V+", kGreen},
                  {339, 10, 385, 31, "V=", kGreen}, {387, 10, 434, 31, "V-", kGreen}, {446, 10, 525, 31, "BEGIN", kAmber},
                  {528, 10, 608, 31, "END", kAmber}, {701, 6, 728, 29, "R", kRed}};
  // The caps are drawn from the table alone, so rectangle, label and colour are changed in one
  // row. The blank yellow entry is the ground for the padlock, which is painted next and would be
  // covered if it came first.
  for (const B& b : bs) Cap(cv, b.l, b.t, b.r, b.b, b.s, false, b.c);
  Padlock(cv, 277, 21, kLabelDim);
  Plate(cv, 642, 10, 686, 30, Rgb(8, 10, 12));
}

void RecordColumn(Canvas& cv) {
  cv.Brushed(0, 0, cv.w, cv.h, kPanel, 71);
  cv.VLine(0, 0, cv.h, kEdgeLight); cv.VLine(cv.w - 1, 0, cv.h, kEdgeDark);
  Plate(cv, 12, 12, 56, 29, Rgb(8, 10, 12));
  Engraved(cv, 12, 40, 56, 54, "INPUT", kLabelDim);
  Plate(cv, 12, 58, 56, 74, Rgb(8, 10, 12));
  Plate(cv, 8, 104, 22, 373, Rgb(16, 20, 30));
  Plate(cv, 29, 103, 44, 374, Rgb(4, 6, 5));
  MeterBars(cv, 30, 36, 104, 113, 119, 372, false);
  MeterBars(cv, 37, 43, 104, 113, 119, 372, false);
  cv.VLine(36, 104, 373, Rgb(4, 6, 5));
  // Nine scale marks over the same rows as the segments, 119 to 372. The middle one falls on 119 +
  // 253 * 4 / 8 = 245 in integer arithmetic.
  for (int i = 0; i <= 8; ++i) cv.HLine(45, 50, 119 + (372 - 119) * i / 8, kLabelDim);
}

void RecordRemote(Canvas& cv) {
  cv.Brushed(0, 0, cv.w, cv.h, kPanel, 81);
  cv.Bevel(0, 0, cv.w, cv.h, kEdgeLight, kEdgeDark);
  Plate(cv, 10, 8, 50, 29, Rgb(8, 10, 12));
  Cap(cv, 53, 8, 102, 29, "SETUP", false, kAmber);
  Cap(cv, 105, 11, 201, 26, "RETAKE", false, kAmber);
  Cap(cv, 15, 41, 84, 80, "STOP", false, kLabel);
  Cap(cv, 89, 41, 158, 80, "SRP", false, kAmber);
  Cap(cv, 163, 41, 232, 80, "REC", false, kRed);
  Cap(cv, 237, 41, 306, 80, "REC/RDY", false, Rgb(255, 120, 40));
}

void ProgressPlate(Canvas& cv) {
  cv.Brushed(0, 0, cv.w, cv.h, kPanel, 91);
  cv.Bevel(0, 0, cv.w, cv.h, kEdgeLight, kEdgeDark);
  Plate(cv, 10, 1, 268, 21, Rgb(20, 22, 26));
  LedWindow(cv, 106, 33, 150, 58);
  Text(cv, 154, 42, "%", kLabelDim);
  Plate(cv, 8, 67, 269, 81, Rgb(6, 8, 8));
}
void ProgressBarImage(Canvas& cv) {
  // The colour depends on the column's place in the full width and brightens to the right. Each
  // sixth column is darkened to divide the bar into blocks, and lighter top rows with darker
  // bottom rows make it look round.
  for (int x = 0; x < cv.w; ++x) {
    Colour c = Mix(Rgb(30, 150, 60), Rgb(90, 240, 120), double(x) / cv.w);
    for (int y = 0; y < cv.h; ++y) cv.Set(x, y, (x % 6 == 5) ? Scale(c, 0.55) : Shade(c, y < 3 ? 30 : y > 7 ? -30 : 0));
  }
}

void AboutPicture(Canvas& cv) {
  cv.VGrad(0, 0, cv.w, cv.h, Rgb(40, 44, 54), Rgb(14, 15, 18));
  cv.Bevel(0, 0, cv.w, cv.h, kEdgeLight, kEdgeDark);
  // Three faders and a meter: the emblem of the console.
  for (int i = 0; i < 3; ++i) {
    int x = 26 + i * 30;
    cv.Fill(x, 24, x + 3, 120, Rgb(4, 4, 5));
    int ky = 40 + i * 24;
    // FaderKnob fills the whole canvas it is given, so each knob is drawn on a small one and
    // copied over. It is 19 wide and placed at x - 8, which puts its middle column on x + 1, the
    // centre of the three-column slot.
    Canvas knob(19, 14);
    FaderKnob(knob, i == 0 ? kYellow : i == 1 ? kAqua : kLtRed);
    cv.Copy(knob, x - 8, ky);
  }
  MeterBars(cv, 120, 126, 24, 31, 36, 120, true);
  MeterBars(cv, 128, 134, 24, 31, 56, 120, true);
  // The two bars were drawn lit over their full scale; blanking the top rows leaves a level
  // reading. What remains starts at rows 60 and 80, at fractions of about 0.71 and 0.63, so only
  // green segments show under the lit clip lights.
  cv.Fill(120, 36, 126, 60, Rgb(4, 6, 5));
  cv.Fill(128, 36, 134, 80, Rgb(4, 6, 5));
  Text(cv, 80 - TextWidth("OSTREVAN", 2) / 2, 134, "OSTREVAN", kAmber, 2);
}

// ---- The painter of each named bitmap -------------------------------------------

bool StartsWith(const std::string& s, const char* p) { return s.compare(0, std::strlen(p), p) == 0; }
// The length test has to come first, because s.size() - n is unsigned and would wrap for a string
// shorter than the suffix.
bool EndsWith(const std::string& s, const char* p) { size_t n = std::strlen(p); return s.size() >= n && s.compare(s.size() - n, n, p) == 0; }

// The underscore belongs to the suffix, so a name ending in "_LtRed" does not also match "_Red"
// and the tests may stand in any order. Names without a colour get aqua.
Colour KnobColour(const std::string& n) {
  if (EndsWith(n, "_Yellow")) return kYellow;
  if (EndsWith(n, "_Blue")) return kBlue;
  if (EndsWith(n, "_LtRed")) return kLtRed;
  if (EndsWith(n, "_Red")) return kRed;
  return kAqua;
}

// Label and colour of a lit switch sprite.
void SwitchSprite(Canvas& cv, const std::string& n) {
  struct S { const char* suffix; const char* label; Colour c; };
  const S table[] = {
    {"Phs_Swap_Mono", "PHS", kYellow}, {"Eq_Cut", "CUT", kRed}, {"Eq_Reset", "RST", kAmber}, {"Eq_In", "EQ", kGreen},
    {"KeyListen_On", "KEY", kYellow}, {"Gate_Rvrs", "REV", kAmber}, {"Gate_On", "GATE", kGreen}, {"Comp_On", "COMP", kGreen},
    {"Aux_In", "IN", kGreen}, {"Pst_Fdr", "FDR", kYellow}, {"Pst_Fx", "FX", kBlue}, {"Asgn_Odd", "", kGreen},
    {"Asgn_Even", "", kGreen}, {"XYPan_In", "XY", kAqua}, {"XYPan_Asgn", "XY", kAqua}, {"Solo", "SOLO", kYellow},
    {"Mute", "MUTE", kRed}, {"FinalRes_On", "FRES", kGreen}, {"FinalRes_Bypass", "BYP", kAmber}, {"Fx_On", "FX", kGreen},
    {"Fx_Bypass", "BYP", kAmber},
  };
  // The first matching row wins. If a suffix is added that is itself the tail of a longer one, it
  // must stand below the longer one, or it would take its names.
  for (const S& s : table)
    if (EndsWith(n, s.suffix)) { Cap(cv, 0, 0, cv.w, cv.h, s.label, true, s.c); return; }
  Cap(cv, 0, 0, cv.w, cv.h, "", true, kGreen);
}

void FullLampSprite(Canvas& cv, const std::string& n) {
  Colour c = kGreen;
  if (EndsWith(n, "_Eq")) c = kAqua;
  else if (EndsWith(n, "Dyn_Gate")) c = kYellow;
  else if (EndsWith(n, "Dyn_Comp")) c = kAmber;
  else if (EndsWith(n, "_Bypass")) c = kAmber;
  else if (EndsWith(n, "Aux_On")) c = kBlue;
  // Solo and mute are labelled caps on the narrow strip, unlike the other indicators, so they
  // return before the lamp is drawn.
  if (EndsWith(n, "_Solo")) { Cap(cv, 0, 0, cv.w, cv.h, "SOLO", true, kYellow); return; }
  if (EndsWith(n, "_Mute")) { Cap(cv, 0, 0, cv.w, cv.h, "MUTE", true, kRed); return; }
  Lamp(cv, 0, 0, cv.w, cv.h, true, c);
}

// The FX Choices and patch windows' header strips: their buttons and name
// boxes at the rectangles the windows click and write in (relative to the
// strip's top-left corner; right and bottom edges inside); a patch window's
// filler carries its name box on to the window's right edge.
void FxWindowHeader(Canvas& cv, const std::string& n) {
  const bool choices = StartsWith(n, "Audio_FXChoices");
  // The seed comes from the length of the name, which is the same in each run; two names of equal
  // length share their grain.
  Tile(cv, uint32_t(n.size()) * 7);
  if (EndsWith(n, "_Client_Y")) {
    if (!choices) {
      // Rows 25 to 41 with the same edge colours as the plate in the left part of the header, but
      // with no sides. Placed next to it, the two look like one long field, so the rows of both
      // must change together.
      cv.Fill(0, 25, cv.w, 42, kWell);
      cv.HLine(0, cv.w, 25, kEdgeDark);
      cv.HLine(0, cv.w, 41, Shade(kPanel, 34));
    }
    return;
  }
  if (choices) {
    Cap(cv, 2, 3, 47, 21, "GROUP", false, kAmber);
    Plate(cv, 6, 25, 128, 42);
    return;
  }
  Cap(cv, 2, 3, 38, 21, "ADD", false, kGreen);
  Cap(cv, 41, 3, 77, 21, "REM", false, kAmber);
  Cap(cv, 80, 3, 116, 21, "CLR", false, kRed);
  Cap(cv, 132, 3, 168, 21, "FX", false, kAqua);
  // The right bevel would fall on column cv.w + 1, outside the canvas, and is dropped by Set, so
  // the field has no closing edge on this side.
  Plate(cv, 6, 25, cv.w + 2, 42);   // open at the right: the filler goes on
}

void GenericHeader(Canvas& cv, const std::string& n) {
  // These prefixes must be tested before the "_Client_Y" rule below, since the fillers of the FX
  // windows end that way too and need their name box carried on.
  if (StartsWith(n, "Audio_FXChoices") || StartsWith(n, "Audio_FXPrePatches") || StartsWith(n, "Audio_FXPstPatches") ||
      StartsWith(n, "Audio_FXFResPatches")) {
    FxWindowHeader(cv, n);
    return;
  }
  if (EndsWith(n, "_Client_Y") || EndsWith(n, "_Client_X")) { Tile(cv, uint32_t(n.size()) * 7); return; }
  // Holds pointers to string literals only, which live as long as the program. If no prefix
  // matches, the list stays empty and ButtonBar draws just the panel with its edges.
  std::vector<const char*> caps;
  // The plates of the Regions, Library, File and Automation Gallery views
  // are a plain ground: each view draws its buttons and texts over it.
  if (StartsWith(n, "Audio_Reg_") || StartsWith(n, "Audio_Library_") || StartsWith(n, "Audio_AutoGallery_") ||
      StartsWith(n, "Audio_FileV_"))
    caps = {};
  else if (StartsWith(n, "Audio_AS_")) caps = {"AUDIO", "DEVICES", "APPLY"};
  else if (StartsWith(n, "Audio_MS_")) caps = {"MIDI", "DEVICES", "APPLY"};
  else if (StartsWith(n, "Audio_PS_")) caps = {"PATHS", "BROWSE", "APPLY"};
  else if (StartsWith(n, "Audio_BMS_")) caps = {"BUILD MIX", "FORMAT", "START"};
  else if (StartsWith(n, "Audio_DirX_")) caps = {"PRESETS", "SAVE", "BYPASS"};
  else if (StartsWith(n, "Audio_CtrlTrack_")) caps = {"CONTROL", "ADD", "EDIT"};
  ButtonBar(cv, caps, uint32_t(n.size()) * 13);
}

// Chooses the painter by name; the first match draws and returns, so a special name has to stand
// before a wider rule that would also accept it. The canvas arrives with its final size and filled
// with the panel colour, and a name that matches nothing ends in GenericHeader.
void Paint(Canvas& cv, const std::string& n) {
  // Only the endings "Input" and "Rtn" are recognised; any other module name is drawn as an output
  // strip. The Zoom and Wide rows below work the same way.
  if (StartsWith(n, "Mixer_F_Module_")) { FullStrip(cv, EndsWith(n, "Input") ? kInput : EndsWith(n, "Rtn") ? kRtn : kOutput); return; }
  if (StartsWith(n, "Mixer_Z_Module_")) { ZoomStrip(cv, EndsWith(n, "Input") ? kInput : EndsWith(n, "Rtn") ? kRtn : kOutput); return; }
  if (StartsWith(n, "Mixer_W_Module_")) { WideStrip(cv, EndsWith(n, "Input") ? kInput : EndsWith(n, "Rtn") ? kRtn : kOutput); return; }
  if (n.find("Fader_Knob") != std::string::npos || n == "Mixer_Z_Vert_Knob_Aqua") { FaderKnob(cv, KnobColour(n)); return; }
  if (n.find("Horz_Knob") != std::string::npos) { HorzKnob(cv, KnobColour(n)); return; }
  if (n == "Mixer_Z_XYPan_Pointer") { XYPointer(cv, false); return; }
  if (n == "Mixer_Z_XYPan_Node_Cancel") { XYPointer(cv, true); return; }
  if (StartsWith(n, "Mixer_F_Sw_")) { FullLampSprite(cv, n); return; }
  if (StartsWith(n, "Mixer_Z_Sw_")) { SwitchSprite(cv, n); return; }
  if (n == "Mixer_F_Meter") { MeterImage(cv, true, false); return; }
  if (n == "Mixer_F_Meter_Mono") { MeterImage(cv, true, true); return; }
  if (n == "Mixer_Z_Meter") { MeterImage(cv, false, false); return; }
  if (n == "Mixer_Z_Meter_Mono") { MeterImage(cv, false, true); return; }
  if (n == "Mixer_Z_Meter_Dyn_GR") {
    // The colour runs from amber at the top to red at the bottom, and the gaps are counted from
    // the top, the opposite of the level meters.
    for (int y = 0; y < cv.h; ++y) cv.HLine(0, cv.w, y, (y % 3 == 2) ? Rgb(120, 60, 10) : Mix(kAmber, kRed, double(y) / cv.h));
    return;
  }
  if (n == "Mixer_F_Client_Y" || n == "Mixer_Z_Client_Y") {
    cv.VGrad(0, 0, cv.w, cv.h, Rgb(36, 38, 44), Rgb(24, 25, 29));
    cv.HLine(0, cv.w, 0, kEdgeLight); cv.HLine(0, cv.w, cv.h - 1, kEdgeDark);
    return;
  }
  // The number after the last underscore selects the glyph; atoi ignores leading zeros, so "07"
  // gives 7. A number above 15 has no case in LedGlyph and leaves an empty dark cell.
  if (StartsWith(n, "LED_Green_")) { LedGlyph(cv, std::atoi(n.c_str() + n.rfind('_') + 1)); return; }
  if (StartsWith(n, "MTEntry_Texture_")) {
    int variant = n.find("_Sel_") != std::string::npos ? 1 : n.find("_Auto_") != std::string::npos ? 2 : 0;
    // The entry number is read from the last two characters, so these names need a two-digit
    // ending such as "05". The number fixes hue and weave, while the middle part of the name picks
    // the variant.
    EntryTexture(cv, std::atoi(n.c_str() + n.size() - 2), variant);
    return;
  }
  if (n == "JOQ_Main_Bkgrnd") { Background(cv, Rgb(30, 32, 36), 101, 4); return; }
  if (n == "JOQ_Bkgrnd_01") { Background(cv, kPanel, 102, 5); return; }
  if (n == "JOQ_Bkgrnd_02") {   // time ruler and SoundFile waveform ground
    cv.VGrad(0, 0, cv.w, cv.h, Rgb(38, 40, 46), Rgb(24, 26, 30));
    // Reads back the gradient and lightens each second column by 2, which gives a fine upright
    // texture without losing the shading.
    for (int x = 0; x < cv.w; x += 2) for (int y = 0; y < cv.h; ++y) cv.Set(x, y, Shade(cv.Get(x, y), 2));
    return;
  }
  if (n == "JOQ_Bkgrnd_03") { Background(cv, Rgb(40, 43, 50), 103, 5); return; }
  if (n == "JOQ_BkPlate_01") { cv.Brushed(0, 0, cv.w, cv.h, kPanel, 104); cv.Bevel(0, 0, cv.w, cv.h, kEdgeLight, kEdgeDark); Plate(cv, 8, 8, cv.w - 8, cv.h - 8, Rgb(20, 22, 26)); return; }
  if (n == "JOQ_Btn_01") { Cap(cv, 0, 0, cv.w, cv.h, "", false, kAmber); return; }
  if (n == "JOQ_TitleBar_Main_Beg") {
    TitleBarBand(cv, 0, cv.w);
    Text(cv, 9, 7, "OSTREVAN", kEdgeDark); Text(cv, 8, 6, "OSTREVAN", kAmber);
    cv.Fill(62, 8, 64, 13, Scale(kAmber, 0.6));
    return;
  }
  if (n == "JOQ_TitleBar_Main_Tile") { TitleBarBand(cv, 0, cv.w); return; }
  if (n == "JOQ_TitleBar_Main_Sys") {
    TitleBarBand(cv, 0, cv.w);
    cv.VLine(2, 3, cv.h - 3, kEdgeDark); cv.VLine(3, 3, cv.h - 3, Rgb(100, 106, 120));
    SysButton(cv, 99, 1, 130, 18, 0); SysButton(cv, 131, 1, 162, 18, 1); SysButton(cv, 163, 1, 194, 18, 2);
    return;
  }
  if (n == "JOQ_TitleBar_Main_Net_On" || n == "JOQ_TitleBar_Main_Net_Off") {
    cv.Fill(0, 0, cv.w, cv.h, Rgb(30, 32, 38));
    Lamp(cv, 4, 4, cv.w - 4, cv.h - 4, n == "JOQ_TitleBar_Main_Net_On", kGreen);
    return;
  }
  if (n == "JOQ_TitleBar_Main_Net_Mode_View") {
    cv.VGrad(0, 0, cv.w, cv.h, Rgb(120, 80, 10), Rgb(70, 44, 6));
    cv.Bevel(0, 0, cv.w, cv.h, Rgb(220, 160, 60), Rgb(30, 20, 4));
    return;
  }
  if (n == "JOQ_TitleBar_Main_Live_Input_Mode") {
    TitleBarBand(cv, 0, cv.w);
    cv.VGrad(4, 2, cv.w - 4, cv.h - 2, Rgb(200, 40, 30), Rgb(120, 16, 12));
    cv.Bevel(4, 2, cv.w - 4, cv.h - 2, Rgb(255, 140, 120), Rgb(50, 8, 6));
    TextCentred(cv, 4, 2, cv.w - 4, cv.h - 2, "LIVE INPUT", Rgb(255, 236, 220));
    return;
  }
  if (n == "JOQ_TitleBar_Beg") { TitleBarBand(cv, 0, cv.w); for (int y = 5; y < cv.h - 4; y += 3) cv.HLine(4, 14, y, Rgb(110, 116, 130)); return; }
  if (n == "JOQ_TitleBar_Tile") { TitleBarBand(cv, 0, cv.w); return; }
  if (n == "JOQ_TitleBar_Close") {
    TitleBarBand(cv, 0, cv.w);
    Cap(cv, 2, 2, cv.w - 2, cv.h - 2, "", false, kRed);
    // The cross is centred on fixed pixels near (10, 9) and is not derived from the canvas, so a
    // change to the button's size in the table needs a change here too.
    for (int i = -3; i <= 3; ++i) { cv.Set(10 + i, 9 + i, Rgb(255, 150, 140)); cv.Set(10 + i, 9 - i, Rgb(255, 150, 140)); cv.Set(11 + i, 9 + i, Rgb(255, 150, 140)); cv.Set(11 + i, 9 - i, Rgb(255, 150, 140)); }
    return;
  }
  // Cap prints its label in the dim colour, and the second call prints it again in green over the
  // same pixels. Cap centres its text one row lower, which is why the rectangle here runs from 3
  // to cv.h - 1; with other numbers the dim text would show beside the green.
  if (n == "JOQ_TitleBar_Ok") { TitleBarBand(cv, 0, cv.w); Cap(cv, 2, 2, cv.w - 2, cv.h - 2, "OK", false, kGreen); TextCentred(cv, 2, 3, cv.w - 2, cv.h - 1, "OK", kGreen); return; }
  if (n == "JOQ_TitleBar_Lock") { TitleBarBand(cv, 0, cv.w); Cap(cv, 2, 2, cv.w - 2, cv.h - 2, "", true, kAmber); Padlock(cv, 10, 10, Rgb(40, 24, 4)); return; }
  if (n == "Audio_MT_Client_X") { cv.Brushed(0, 0, cv.w, cv.h, kPanelDark, 111); cv.VLine(cv.w - 1, 0, cv.h, kEdgeDark); cv.VLine(0, 0, cv.h, kEdgeLight); return; }
  if (n == "Audio_MT_Btn_Bar_X") {
    // The track locator key and the eight mixer link keys at their click rows.
    cv.Brushed(0, 0, cv.w, cv.h, kPanelDark, 112); cv.VLine(cv.w - 1, 0, cv.h, kEdgeDark); cv.VLine(0, 0, cv.h, kEdgeLight);
    Cap(cv, 1, 2, 31, 39, "TRK", false, kAmber);
    // Nine edges bound eight keys. Key i covers rows[i] + 1 up to but not including rows[i + 1],
    // so one row of panel shows between keys: the first spans 41 to 59, the next starts at 61. The
    // heights differ because the click rows do.
    const int rows[9] = {40, 60, 79, 101, 120, 139, 159, 178, 196};
    const char* links[8] = {"IN", "EQ", "DYN", "FX", "AUX", "OUT", "LBL", "FDR"};
    for (int i = 0; i < 8; ++i) Cap(cv, 1, rows[i] + 1, 31, rows[i + 1], links[i], false, kAqua);
    return;
  }
  if (n == "Audio_MT_Client_Y") { Tile(cv, 113); return; }
  if (n == "Audio_MT_Btn_Bar_Y") { MtButtonBar(cv); return; }
  if (n == "Audio_MT_In_Track") { TrackHeader(cv, kAmber, "", true); return; }
  if (n == "Audio_MT_Rtn_Track") { TrackHeader(cv, kBlue, "RTN", false); return; }
  if (n == "Audio_MT_Out_Track") { TrackHeader(cv, kRed, "OUT", false); return; }
  if (n == "Audio_MT_Video_Track") { TrackHeader(cv, Rgb(170, 90, 220), "VID", false); return; }
  if (n == "Audio_MT_Control_Track") { TrackHeader(cv, kGreen, "CTL", false); return; }
  if (n == "Audio_MT_Mstr_Track") {
    cv.VGrad(0, 0, cv.w, cv.h, Rgb(50, 54, 62), Rgb(28, 30, 35));
    cv.HLine(0, cv.w, 0, kEdgeLight); cv.HLine(0, cv.w, cv.h - 1, kEdgeDark);
    Cap(cv, 5, 4, 49, 27, "+", false, kAqua); Cap(cv, 55, 4, 99, 27, "-", false, kAqua);
    Cap(cv, 106, 2, 124, 30, "I", false, kAmber); Cap(cv, 127, 2, 147, 30, "R", false, kBlue); Cap(cv, 150, 2, 173, 30, "O", false, kRed);
    return;
  }
  // Pressed images of the MultiTrack switches.
  if (n == "Audio_MT_Sw_Zoom_In") { Cap(cv, 0, 0, cv.w, cv.h, "+", true, kAqua); return; }
  if (n == "Audio_MT_Sw_Zoom_Out") { Cap(cv, 0, 0, cv.w, cv.h, "-", true, kAqua); return; }
  if (n == "Audio_MT_Sw_Record") { Cap(cv, 0, 0, 22, cv.h, "R", true, kRed); return; }   // shown cut to 22 x 24
  if (n == "Audio_MT_Sw_Sel") { Cap(cv, 0, 0, cv.w, cv.h, "SEL", true, kYellow); return; }
  if (n == "Audio_MT_Sw_Wv") { Cap(cv, 0, 0, cv.w, cv.h, "WAVE", true, kAqua); return; }
  if (n == "Audio_MT_Sw_Aut") { Cap(cv, 0, 0, cv.w, cv.h, "AUTO", true, kRed); return; }
  if (n == "Audio_MT_Sw_Ofst") { Cap(cv, 0, 0, cv.w, cv.h, "OFST", true, kBlue); return; }
  if (n == "Audio_MT_Sw_Solo_Mode") { Cap(cv, 0, 0, cv.w, cv.h, "S", true, kYellow); return; }
  if (n == "Audio_MT_Sw_Sync_Wait") { Cap(cv, 0, 0, cv.w, cv.h, "W", true, kAmber); return; }
  if (n == "Audio_MT_Sw_Sync_Lock") { Cap(cv, 0, 0, cv.w, cv.h, "L", true, kGreen); return; }
  if (n == "Audio_MT_Sw_Stop") { Cap(cv, 0, 0, cv.w, cv.h, "", true, kLabel); cv.Fill(10, 5, 21, 15, Rgb(30, 30, 30)); return; }
  // The three play keys share the cap and the triangle, and a mark is added for two of them: a bar
  // on each side for the marked area, a line underneath for the loop.
  if (n == "Audio_MT_Sw_Play" || n == "Audio_MT_Sw_Play_Mark" || n == "Audio_MT_Sw_Play_Loop") {
    Cap(cv, 0, 0, cv.w, cv.h, "", true, kGreen);
    for (int i = 0; i < 6; ++i) cv.VLine(12 + i, 4 + i, 16 - i, Rgb(10, 40, 16));
    if (n == "Audio_MT_Sw_Play_Mark") { cv.VLine(8, 4, 16, Rgb(10, 40, 16)); cv.VLine(20, 4, 16, Rgb(10, 40, 16)); }
    if (n == "Audio_MT_Sw_Play_Loop") cv.HLine(6, 25, 17, Rgb(10, 40, 16));
    return;
  }
  if (n == "Audio_MT_Sw_Auto_Rewind") { Cap(cv, 0, 0, cv.w, cv.h, "", true, kAmber); for (int i = 0; i < 5; ++i) cv.VLine(15 - i, 5 + i, 15 - i, Rgb(50, 30, 4)); cv.VLine(9, 5, 15, Rgb(50, 30, 4)); return; }
  if (n == "Audio_Progress_BkPlate_01") { ProgressPlate(cv); return; }
  if (n == "Audio_Progress_Bar_01") { ProgressBarImage(cv); return; }
  if (n == "Audio_Record_Meter") { RecordColumn(cv); return; }
  if (n == "Audio_Record_Remote") { RecordRemote(cv); return; }
  if (n == "Audio_Record_Remote_Sw_Stop") { Cap(cv, 0, 0, cv.w, cv.h, "STOP", true, kLabel); return; }
  if (n == "Audio_Record_Remote_Sw_SRP") { Cap(cv, 0, 0, cv.w, cv.h, "SRP", true, kAmber); return; }
  if (n == "Audio_Record_Remote_Sw_Rec") { Cap(cv, 0, 0, cv.w, cv.h, "REC", true, kRed); return; }
  if (n == "Audio_Record_Remote_Sw_RecRdy") { Cap(cv, 0, 0, cv.w, cv.h, "REC/RDY", true, Rgb(255, 120, 40)); return; }
  if (n == "Audio_SF_Client_X") { cv.Brushed(0, 0, cv.w, cv.h, kPanelDark, 121); cv.VLine(cv.w - 1, 0, cv.h, kEdgeDark); return; }
  if (n == "Audio_SF_Btn_Bar_X") {
    cv.Brushed(0, 0, cv.w, cv.h, kPanelDark, 122); cv.VLine(cv.w - 1, 0, cv.h, kEdgeDark); cv.HLine(0, cv.w, 0, kEdgeLight);
    Plate(cv, 11, 14, 26, 285, Rgb(4, 6, 5));
    // The unlit bars use the same rows as the tall lit image in MeterImage, shifted only sideways:
    // clip light 15 to 24, segments 30 to 283. The lit picture can then lie exactly over them.
    MeterBars(cv, 12, 18, 15, 24, 30, 283, false); MeterBars(cv, 19, 25, 15, 24, 30, 283, false);
    cv.VLine(18, 15, 284, Rgb(4, 6, 5));
    Text(cv, 6, 289, "L R", kLabelDim);
    return;
  }
  if (n == "Audio_SF_Client_Y") { Tile(cv, 123); return; }
  if (n == "Audio_SF_Btn_Bar_Y") { SfButtonBar(cv); return; }
  if (n == "Audio_SF_Sw_Record") { Cap(cv, 0, 0, cv.w, cv.h, "R", true, kRed); return; }
  if (n == "Audio_SF_Sw_Lock") { Cap(cv, 0, 0, cv.w, cv.h, "", true, kYellow); Padlock(cv, 11, 17, Rgb(50, 40, 4)); return; }
  if (n == "Audio_SF_SampleInfo_BkPlate") {
    cv.Brushed(0, 0, cv.w, cv.h, kPanel, 124); cv.Bevel(0, 0, cv.w, cv.h, kEdgeLight, kEdgeDark);
    Text(cv, 8, 15, "L", kLabelDim); Text(cv, 184, 15, "R", kLabelDim);
    LedWindow(cv, 27, 10, 169, 30); LedWindow(cv, 203, 10, 345, 30);
    return;
  }
  // The title strip of the DirectX property windows and the VST editor
  // frames at its zones (the bypass button, the title, counter and strip
  // name wells, the options and close buttons), and the bypass pressed.
  if (n == "Audio_DirX_PropPage_Bypass") { Cap(cv, 0, 0, cv.w, cv.h, "B", true, kAmber); return; }
  if (n == "Audio_DirX_PropPage_Btn_Bar_Y") {
    cv.Brushed(0, 0, cv.w, cv.h, kPanel, 151);
    cv.HLine(0, cv.w, 0, kEdgeLight); cv.HLine(0, cv.w, cv.h - 1, kEdgeDark);
    Cap(cv, 4, 6, 21, 34, "B", false, kAmber);
    Plate(cv, 28, 12, 237, 31);
    Plate(cv, 241, 11, 276, 31);
    Plate(cv, 284, 12, 327, 31);
    Cap(cv, 342, 8, 375, 35, "OPT", false, kAmber);
    Cap(cv, 376, 4, 399, 17, "X", false, kRed);
    return;
  }
  // Record Setup: the button strip and its two row plates, their buttons and
  // fields at the window's zones (the strip's page, Cancel and OK buttons;
  // the settings row's rate, bits and third field; a file row's label, file
  // and mode fields).
  if (n == "Audio_BMS_Btn_Bar_Y") {
    cv.Brushed(0, 0, cv.w, cv.h, kPanel, 141);
    cv.HLine(0, cv.w, 0, kEdgeLight); cv.HLine(0, cv.w, cv.h - 1, kEdgeDark);
    Cap(cv, 1, 1, 30, 28, "<", false, kAmber);
    Cap(cv, 33, 1, 62, 28, ">", false, kAmber);
    Cap(cv, 385, 1, 453, 28, "CANCEL", false, kAmber);
    Cap(cv, 456, 1, 491, 28, "OK", false, kAmber);
    return;
  }
  if (n == "Audio_BMS_BkPlate_01" || n == "Audio_BMS_BkPlate_02") {
    // The last character of the name is used as the seed, so the two plates get different grain;
    // the same character decides below which fields are drawn.
    cv.Brushed(0, 0, cv.w, cv.h, kPanel, n.back()); cv.Bevel(0, 0, cv.w, cv.h, kEdgeLight, kEdgeDark);
    const Colour well = Rgb(20, 22, 26);
    if (n.back() == '1') {
      Engraved(cv, 4, 10, 60, 28, "RATE", kLabelDim);
      Engraved(cv, 164, 10, 226, 28, "BITS", kLabelDim);
      for (int l : {63, 230, 400}) Plate(cv, l - 1, 9, l + 87, 29, well);
    } else {
      Plate(cv, 1, 9, 61, 29, well);
      Plate(cv, 71, 9, 427, 29, well);
      Plate(cv, 441, 9, 487, 29, well);
    }
    return;
  }
  if (n == "Audio_UserInput_Smpte") {
    cv.Brushed(0, 0, cv.w, cv.h, kPanel, 131); cv.Bevel(0, 0, cv.w, cv.h, kEdgeLight, kEdgeDark);
    LedWindow(cv, 10, 30, 250, 62);
    Engraved(cv, 10, 66, 250, 80, "HH  MM  SS  FF  SF", kLabelDim);
    return;
  }
  if (n == "Audio_UserInput_Smpte_Sw_DefKey") { Cap(cv, 0, 0, cv.w, cv.h, "DEF", true, kAmber); return; }
  // One picture serves the whole family of lock sprites. The padlock is centred across the width,
  // but its height is fixed for these sprites.
  if (StartsWith(n, "Audio_UserInput_Smpte_Lock_")) { Cap(cv, 0, 0, cv.w, cv.h, "", true, kYellow); Padlock(cv, cv.w / 2, 11, Rgb(50, 40, 4)); return; }
  if (n == "Audio_UserInput_CtrlTrack") {
    // The command entry form: a well under each field the popup writes into,
    // its label above it.
    cv.Brushed(0, 0, cv.w, cv.h, kPanel, 132); cv.Bevel(0, 0, cv.w, cv.h, kEdgeLight, kEdgeDark);
    struct Field { int l, t, r, b; const char* label; };
    const Field fields[] = {{15, 13, 387, 33, nullptr}, {16, 61, 388, 81, "PARAMETER DATA"}, {17, 110, 214, 130, "COMMAND"},
                            {244, 110, 386, 130, "POSITION"}, {17, 163, 118, 183, "TRIGGER"}, {128, 163, 229, 183, "NOTE ON/OFF"}};
    // The wells are one pixel larger than the fields on each side, so text written to the field's
    // rectangle does not touch the bevel. The label's box is its text width plus 4, which makes
    // the centring in Engraved start it two pixels right of the field's edge, whatever its length.
    // The first field has a null label and gets none.
    for (const Field& f : fields) {
      Plate(cv, f.l - 1, f.t - 1, f.r + 1, f.b + 1, Rgb(20, 22, 26));
      if (f.label) Engraved(cv, f.l, f.t - 14, f.l + TextWidth(f.label) + 4, f.t - 2, f.label, kLabelDim);
    }
    return;
  }
  if (n == "Audio_CtrlTrack_Btn_Bar_Y") {
    // The four buttons the view's clicks are tested against.
    cv.Brushed(0, 0, cv.w, cv.h, kPanel, uint32_t(n.size()) * 13);
    cv.HLine(0, cv.w, 0, kEdgeLight); cv.HLine(0, cv.w, cv.h - 1, kEdgeDark);
    Cap(cv, 2, 9, 96, 28, "ADD CMD", false, kAmber);
    Cap(cv, 99, 9, 193, 28, "CUSTOM", false, kAmber);
    Cap(cv, 198, 9, 217, 29, "T", false, kAmber);
    Cap(cv, 218, 8, 256, 29, "OPT", false, kAmber);
    return;
  }
  if (n == "Mixer_Popup_Fader") {
    cv.Brushed(0, 0, cv.w, cv.h, kPanel, 133); cv.Bevel(0, 0, cv.w, cv.h, kEdgeLight, kEdgeDark);
    FaderSlot(cv, 19, 22, 10, cv.h - 10, 15, 26);
    return;
  }
  if (n == "Mixer_Popup_Fader_Knob") { FaderKnob(cv, kAqua); return; }
  GenericHeader(cv, n);
}

// ---- Output ------------------------------------------------------------------

void Put16(std::vector<uint8_t>& v, uint32_t x) { v.push_back(x & 255); v.push_back((x >> 8) & 255); }
// Low half first, and Put16 puts the low byte first, so the value is little-endian on any host, as
// BMP requires.
void Put32(std::vector<uint8_t>& v, uint32_t x) { Put16(v, x & 0xFFFF); Put16(v, x >> 16); }

// BMP file: 14-byte file header, 40-byte BITMAPINFOHEADER, 24-bit rows bottom-up,
// each padded to 4 bytes.
bool WriteBmp(const std::string& path, const Canvas& cv) {
  // Adding 3 and clearing the two low bits rounds the row up to a multiple of 4: a width of 19
  // gives 57 bytes and a stride of 60.
  uint32_t stride = (uint32_t(cv.w) * 3 + 3) & ~3u, image = stride * uint32_t(cv.h);
  std::vector<uint8_t> v;
  v.reserve(54 + image);
  // The pixel data begins at byte 54, right after the two headers, and the file size is that plus
  // the image. Together with the next two lines this must stay exactly 54 bytes long, or the
  // offset is wrong.
  v.push_back('B'); v.push_back('M'); Put32(v, 54 + image); Put32(v, 0); Put32(v, 54);
  // A positive height tells readers that the rows are stored bottom-up, in agreement with the loop
  // below. The last two values are one plane and 24 bits per pixel.
  Put32(v, 40); Put32(v, uint32_t(cv.w)); Put32(v, uint32_t(cv.h)); Put16(v, 1); Put16(v, 24);
  // Zero means no compression, and 2835 pixels per metre is about 72 per inch. The last two zeros
  // say that there is no palette.
  Put32(v, 0); Put32(v, image); Put32(v, 2835); Put32(v, 2835); Put32(v, 0); Put32(v, 0);
  for (int y = cv.h - 1; y >= 0; --y) {
    // The bytes go out as blue, green, red, the order of 24-bit BMP pixels.
    for (int x = 0; x < cv.w; ++x) { Colour c = cv.Get(x, y); v.push_back(uint8_t(B(c))); v.push_back(uint8_t(G(c))); v.push_back(uint8_t(R(c))); }
    for (uint32_t p = uint32_t(cv.w) * 3; p < stride; ++p) v.push_back(0);
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(v.data(), 1, v.size(), f) == v.size();
  // fclose stands on the left of the && so that it runs after a failed write too. Its own result
  // counts as well, since buffered data may reach the disk only at this point.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) { std::fprintf(stderr, "usage: make_skin OUTPUT_FOLDER\n"); return 2; }
  std::string dir = argv[1];
  std::string rc = "// Generated by make_skin: the bitmaps of KelvarionGraphics.dll.\n";
  // Each table entry gives one file and one line of the script. The first failure ends the run
  // with code 1; the script is written last, so it does not appear for a set that was cut short in
  // this run.
  for (const SkinBitmapSpec& s : kSkinBitmapTable) {
    // Starts as plain panel colour, so any part a painter leaves alone still matches the rest of
    // the console.
    Canvas cv(s.width, s.height, kPanel);
    Paint(cv, s.name);
    if (!WriteBmp(dir + "/" + s.name + ".bmp", cv)) { std::fprintf(stderr, "make_skin: cannot write %s\n", s.name); return 1; }
    // The entry's name serves as both the resource name and the file name, as in JOQ_Btn_01 BITMAP
    // "JOQ_Btn_01.bmp". The path has no folder because the script is written next to the pictures.
    rc += std::string(s.name) + " BITMAP \"" + s.name + ".bmp\"\n";
  }
  // The About picture is not taken from the table: it has its own size constants and its painter
  // is called directly, so its file and its script line are added by hand here.
  Canvas about(kAboutBitmapWidth, kAboutBitmapHeight);
  AboutPicture(about);
  if (!WriteBmp(dir + "/About.bmp", about)) return 1;
  rc += "About BITMAP \"About.bmp\"\n";
  FILE* f = std::fopen((dir + "/KelvarionGraphics.rc").c_str(), "wb");
  // The tests run from left to right, so fwrite is not reached with a null file, and the close is
  // checked too, because a full disk may show only then. Binary mode keeps the line ends as
  // written on any host.
  if (!f || std::fwrite(rc.data(), 1, rc.size(), f) != rc.size() || std::fclose(f) != 0) return 1;
  return 0;
}
