// The layout of the Zoom and Wide mixer strips, as the rows of their zone and
// paint tables. One source for two readers: the program builds its
// ZoomZoneTable, WideZoneTable, ZoomPaintTable and WidePaintTable from it
// (mixer/strip_zone_layout.cpp), and make_skin.cpp draws the Zoom and Wide
// strip backgrounds from the same rows, so every plate, cap, groove and slot
// lies where its zone and paint records say. Plain C++ (the host generator
// includes it too).
//
// The Zoom strip is one column of sections, 96 pixels wide and 4294 high; the
// Wide strip puts runs of the Zoom column side by side as columns (WideBand),
// so a Wide record is its Zoom record moved into its column.
#pragma once
#include <cstdint>

namespace strip_layout {

// Field 23 of a zone row (MixerZoneHandlerCode).
enum Handler : int32_t {
  kNoHandler = 0, kFader, kTaperPoint, kSlider, kXYPad, kXYText, kKnob, kStep, kMenu, kMenu24, kKeyMenu,
  kAuxMenu, kDeviceMenu, kSwitch, kPreset, kSolo, kAssign, kExplodeSection, kZoomSection, kLabel, kMeter,
  kFxPreWindow, kFxPostWindow, kFxFResWindow,
};
// Field 20 of a paint row (MixerPainterCode).
enum Painter : int32_t {
  kPaintFader = 0, kPaintTaperMarks, kPaintSlider, kPaintXYPointer, kPaintText, kPaintXYText, kPaintLabel,
  kPaintNameArea, kPaintLamp, kPaintEqBar,
};
// Value-name tables (MixerValueNameTableId).
enum Names : int32_t {
  kNoNames = -1, kLevel = 0, kAttenuator, kPan, kEqFreq, kEqQ, kEqGain, kAttack, kRelease, kRatio, kKeySource,
  kInputSource, kRtnSource, kPhase, kMono,
};
// Global condition words (MixerGlobalCondition).
enum Global : int32_t { kNoGlobal = -1, kTransportRunning = 0, kTaperEdit = 1, kOwnPair = 2 };

constexpr int kZoneFields = 24, kPaintFields = 21;
struct ZoneRow { int32_t f[kZoneFields]; };
struct PaintRow { int32_t f[kPaintFields]; };
constexpr int kZoneCapacity = 320, kPaintCapacity = 270;

struct Rect { int l, t, r, b; };   // inclusive
struct Cond {
  int parameter = -1, minimum = -1, maximum = -1;
  int global = -1, globalMinimum = -1, globalMaximum = -1;
};
inline Cond Stopped() { Cond c; c.global = kTransportRunning; c.globalMinimum = c.globalMaximum = 0; return c; }
inline Cond While(int parameter, int lo, int hi) { Cond c; c.parameter = parameter; c.minimum = lo; c.maximum = hi; return c; }
inline Cond Global(int word, int lo, int hi) { Cond c; c.global = word; c.globalMinimum = lo; c.globalMaximum = hi; return c; }

// A run of the Zoom column placed as a Wide column: y in [zoomTop, zoomBottom)
// moves to column `column` at y - zoomTop + wideTop.
struct WideBand { int zoomTop, zoomBottom, column, wideTop; };
constexpr WideBand kWideInputBands[] = {
    {0, 240, 0, 0},       {1898, 2026, 0, 260},  {240, 704, 1, 24},     {704, 1168, 2, 24},
    {1168, 1505, 3, 24},  {1505, 1898, 4, 24},   {2026, 2548, 5, 24},   {2548, 3090, 6, 24},
    {3090, 3433, 7, 24},  {3433, 3700, 7, 374},  {3700, 4294, 8, 24},
};
constexpr WideBand kWideRtnBands[] = {
    {0, 2000, 0, 0},      {2700, 3096, 0, 24},   {2000, 2356, 1, 24},   {2356, 2700, 2, 24},
    {3096, 3433, 3, 24},  {3433, 3700, 3, 370},  {3700, 4294, 4, 24},
};
constexpr WideBand kWideOutputBands[] = {
    {0, 2930, 0, 0},      {2930, 3090, 0, 24},   {3433, 3700, 0, 220},  {3090, 3433, 1, 24},
    {3700, 4294, 2, 24},
};
constexpr int kWideColumnPitch[3] = {96, 95, 96};   // input, Rtn, output

// Sections of the Zoom column (bands with their names), per type.
struct Section { int top, bottom; const char* name; };
constexpr Section kInputSections[] = {{0, 240, "SOURCE"}, {240, 1168, "EQUALIZER"}, {1168, 1898, "DYNAMICS"},
                                      {1898, 2026, "FX"}, {2026, 3090, "AUX SENDS"}, {3090, 3433, "ASSIGN"},
                                      {3433, 3945, "PAN"}, {3945, 4293, "FADER"}};
constexpr Section kRtnSections[] = {{0, 2000, "RETURN"}, {2000, 2356, "AUX MASTER"}, {2356, 2700, "AUX FADER"},
                                    {2700, 3096, "SOURCE"},
                                    {3096, 3433, "ASSIGN"}, {3433, 3945, "PAN"}, {3945, 4293, "FADER"}};
constexpr Section kOutputSections[] = {{0, 3090, "OUTPUT"}, {3090, 3433, "ASSIGN"}, {3433, 3945, "PAN"},
                                       {3945, 4293, "FADER"}};

// The rows of one strip type in one layout (Zoom or Wide).
struct Builder {
  ZoneRow* zones;
  int zoneCount = 0, zoneCapacity;
  PaintRow* paints;
  int paintCount = 0, paintCapacity;
  int type;
  bool wide;

  Builder(ZoneRow* z, int zc, PaintRow* p, int pc, int t, bool w)
      : zones(z), zoneCapacity(zc), paints(p), paintCapacity(pc), type(t), wide(w) {}

  const WideBand* Band(int y) const {
    const WideBand* b = type == 0 ? kWideInputBands : type == 1 ? kWideRtnBands : kWideOutputBands;
    const int n = type == 0 ? int(sizeof kWideInputBands / sizeof *b)
                  : type == 1 ? int(sizeof kWideRtnBands / sizeof *b) : int(sizeof kWideOutputBands / sizeof *b);
    for (int i = 0; i < n; i++)
      if (y >= b[i].zoomTop && y < b[i].zoomBottom) return &b[i];
    return &b[0];
  }
  // The shift of a Zoom rectangle whose top is y into the Wide strip.
  void Shift(int y, int* dx, int* dy) const {
    *dx = *dy = 0;
    if (!wide) return;
    const WideBand* b = Band(y);
    *dx = b->column * kWideColumnPitch[type];
    *dy = b->wideTop - b->zoomTop;
  }
  Rect Move(Rect r, int dx, int dy, int clipBottom) const {
    r.l += dx; r.r += dx; r.t += dy; r.b += dy;
    if (r.b > clipBottom) r.b = clipBottom;
    return r;
  }
  int ClipOf(int y) const {
    if (!wide) return 1 << 30;
    const WideBand* b = Band(y);
    return b->zoomBottom - 1 - b->zoomTop + b->wideTop;
  }

  // splitStep: the draw rectangle holds a step zone's split and Ctrl step.
  void Zone(Rect hit, Rect draw, int parameter, int minimum, int maximum, int reset, int handler,
            int names = kNoNames, Cond c = Cond(), int link0 = -1, int link1 = -1, int splitStep = 0) {
    if (zoneCount >= zoneCapacity - 1) return;
    int dx, dy;
    Shift(hit.t, &dx, &dy);
    const int clip = ClipOf(hit.t);
    hit = Move(hit, dx, dy, clip);
    if (splitStep == 1) { draw.l += dx; }                    // vertical split line at x, Ctrl step in top
    else if (splitStep == 2) { draw.t += dy; }               // horizontal split line at y, Ctrl step in right
    else draw = Move(draw, dx, dy, clip);
    int32_t* f = zones[zoneCount++].f;
    const int32_t v[kZoneFields] = {type, hit.l, hit.t, hit.r, hit.b, draw.l, draw.t, draw.r, draw.b, parameter,
                                    minimum, maximum, reset, -1, c.parameter, c.minimum, c.maximum, c.global,
                                    c.globalMinimum, c.globalMaximum, link0, link1, names, handler};
    for (int i = 0; i < kZoneFields; i++) f[i] = v[i];
    zones[zoneCount].f[0] = -1;
  }
  void Paint(Rect area, Rect place, int parameter, int minimum, int maximum, int sprite, int painter,
             int names = kNoNames, Cond c = Cond()) {
    if (paintCount >= paintCapacity - 1) return;
    int dx, dy;
    Shift(area.t, &dx, &dy);
    const int clip = ClipOf(area.t);
    area = Move(area, dx, dy, clip);
    place = Move(place, dx, dy, 1 << 30);
    int32_t* f = paints[paintCount++].f;
    const int32_t v[kPaintFields] = {type, area.l, area.t, area.r, area.b, place.l, place.t, place.r, place.b,
                                     parameter, minimum, maximum, sprite, c.parameter, c.minimum, c.maximum,
                                     c.global, c.globalMinimum, c.globalMaximum, names, painter};
    for (int i = 0; i < kPaintFields; i++) f[i] = v[i];
    paints[paintCount].f[0] = -1;
  }

  // ---- Controls ----

  static int ResetOf(int names, int maximum) {
    if (names == kLevel || (names == kNoNames && maximum == 400)) return 320;
    if (names == kAttenuator) return 320;
    if (names == kPan) return 160;
    if (names == kEqGain) return 30;
    return -1;
  }
  // A value field with a menu on its left part and the knob on its right.
  void ValueMenu(int p, int y, int lo, int hi, int names, int menu = kMenu, Cond c = Cond(), int link0 = -1,
                 int menuMin = -99, int menuMax = -99) {
    const int reset = ResetOf(names, hi);
    if (menu == kDeviceMenu) {
      Zone({46, y, 87, y + 20}, {78, y, 87, y + 20}, p, lo, hi, reset, kKnob, names, c, link0);
      Zone({9, y, 45, y + 20}, {9, y, 45, y + 20}, p, menuMin, menuMax, 0, kDeviceMenu, names, c, link0);
      Paint({16, y, 77, y + 20}, {16, y, 77, y + 20}, p, lo, hi, -1, kPaintText, names);
      return;
    }
    Zone({56, y, 87, y + 20}, {78, y, 87, y + 20}, p, lo, hi, reset, kKnob, names, c, link0);
    Zone({25, y, 55, y + 20}, {25, y, 55, y + 20}, p, menuMin == -99 ? lo : menuMin, menuMax == -99 ? hi : menuMax,
         reset, menu, names, c, link0);
    Paint({25, y, 78, y + 20}, {25, y, 78, y + 20}, p, lo, hi, -1, kPaintText, names);
  }
  // A value field with only the knob (beside a slider or fader); the text on its left.
  void KnobZone(int p, int y, int lo, int hi, int names, int kl = 54, int kd = 77, int kr = 87) {
    Zone({kl, y, kr, y + 20}, {kd, y, kr, y + 20}, p, lo, hi, ResetOf(names, hi), kKnob, names);
  }
  void KnobText(int p, int y, int lo, int hi, int names, int tl = 25, int tr = 75) {
    Paint({tl, y + 1, tr, y + 21}, {tl, y + 1, tr, y + 21}, p, lo, hi, -1, kPaintText, names);
  }
  // A switch cap and its lamp (sprite size w x h).
  void SwitchZone(int p, int x, int y, int w = 24, int h = 16, int lo = 0, int hi = 1, int handler = kSwitch,
                  Cond c = Cond(), int link0 = -1, int link1 = -1) {
    Zone({x, y, x + w - 1, y + h - 1}, {x, y, x + w - 1, y + h - 1}, p, lo, hi, -1, handler, kNoNames, c, link0, link1);
  }
  void Lamp(int p, int x, int y, int sprite, int w = 24, int h = 16, Cond c = Cond()) {
    Paint({x, y, x + w - 1, y + h - 1}, {x, y, x + w - 1, y + h - 1}, p, 0, 1, sprite, kPaintLamp, kNoNames, c);
  }
  // The menu of the names of a switch's states, right of the switch.
  void Menu24(int p, int y, int lo, int hi, int names, int link0 = -1) {
    Zone({34, y, 87, y + 15}, {34, y, 87, y + 15}, p, lo, hi, 0, kMenu24, names, Cond(), link0);
  }
  void FxZones(int p, int y, int window) {
    SwitchZone(p, 8, y, 40, 16, 1, 2, kSwitch, While(p, 1, 2));
    Zone({4, y, 91, y + 15}, {4, y, 91, y + 15}, p, 0, 1, -1, window);
  }
  void FxLamps(int p, int y, int on, int bypass) {
    Lamp(p, 8, y, on, 40, 16, While(p, 0, 1));
    Lamp(p, 8, y, bypass, 40, 16, While(p, 2, 2));
  }
  // EQ gain: its field, and its bar in the EQ display's column at x.
  void EqGain(int p, int y, int x) {
    ValueMenu(p, y, 0, 60, kEqGain);
    Zone({x, 966, x + 13, 1057}, {x + 5, 967, x + 7, 1057}, p, 0, 60, 30, kFader);
  }
  void EqGainPaint(int p, int x) { Paint({x - 1, 965, x + 14, 1057}, {x, 966, x + 13, 1056}, p, 0, 60, -1, kPaintEqBar); }
  // A horizontal slider whose groove row starts at sy (sprite 17 x 27).
  void SliderZone(int p, int sy, int lo, int hi, int names, int link0 = -1, int link1 = -1) {
    Zone({4, sy, 91, sy + 28}, {16, sy + 13, 80, sy + 15}, p, lo, hi, ResetOf(names, hi), kSlider, names, Cond(), link0,
         link1);
  }
  void SliderPaint(int p, int sy, int lo, int hi, int sprite, Cond c = Cond()) {
    Paint({10, sy + 3, 90, sy + 29}, {10, sy + 3, 74, sy + 29}, p, lo, hi, sprite, kPaintSlider, kNoNames, c);
  }
  void StepX(int p, int y, int lo, int hi, int names) {   // split at x 48, step 1 with Ctrl too
    Zone({4, y, 91, y + 16}, {48, 1, 0, 0}, p, lo, hi, ResetOf(names, hi), kStep, names, Cond(), -1, -1, 1);
  }
  void AuxBlock(int a, int b, bool zones) {
    const int pan = 44 + 5 * (a - 1), level = pan + 1;
    if (zones) {
      Zone({4, b + 18, 91, b + 36}, {16, b + 27, 80, b + 29}, pan, 0, 320, 160, kSlider, kPan);
      StepX(pan, b, 0, 320, kPan);
      Zone({4, b + 144, 48, b + 160}, {4, b + 144, 48, b + 160}, -1, a, -1, -1, kAuxMenu);
      Zone({61, b + 74, 89, b + 160}, {74, b + 84, 76, b + 148}, level, 0, 400, 320, kFader, kLevel);
      KnobZone(level, b + 44, 0, 400, kLevel, 56, 78, 87);
      Zone({51, b + 73, 58, b + 161}, {0, b + 98, 4, 0}, level, 0, 400, 320, kStep, kLevel, Cond(), -1, -1, 2);
      for (int k = 0; k < 3; k++) SwitchZone(level + 1 + k, 6, b + 84 + 20 * k);
    } else {
      Paint({11, b + 21, 88, b + 37}, {11, b + 21, 75, b + 37}, pan, 0, 320, 27, kPaintSlider);
      Paint({64, b + 78, 90, b + 158}, {64, b + 78, 90, b + 142}, level, 0, 400, 28, kPaintFader);
      Paint({25, b + 44, 76, b + 64}, {25, b + 44, 76, b + 64}, level, 0, 400, -1, kPaintText, kLevel);
      for (int k = 0; k < 3; k++) Lamp(level + 1 + k, 6, b + 84 + 20 * k, 39 + k);
    }
  }
  static void AssignCell(int k, int top, int* x, int* y) {
    const int pair = k / 2;
    *x = 8 + (pair % 2) * 42 + (k % 2) * 19;
    *y = top + (pair / 2) * 22;
  }
  void AssignZones(int first, int top, int handler, int link0 = -1, int link1 = -1) {
    for (int k = 0; k < 24; k++) {
      int x, y;
      AssignCell(k, top, &x, &y);
      SwitchZone(first + k, x, y, 18, 14, 0, 1, handler, Stopped(), link0, link1);
    }
    Zone({4, top + 136, 91, top + 152}, {4, top + 136, 91, top + 152}, first, 0, 2, 1, kDeviceMenu, kNoNames,
         Stopped(), link0, link1);
  }
  void AssignLamps(int first, int top) {
    for (int k = 0; k < 24; k++) {
      int x, y;
      AssignCell(k, top, &x, &y);
      Lamp(first + k, x, y, k % 2 ? 43 : 42, 18, 14);
    }
  }
  static void NodeCell(int k, int* x, int* y) {
    static const int xs[8] = {12, 42, 73, 12, 73, 12, 42, 73}, ys[8] = {3499, 3499, 3499, 3531, 3531, 3563, 3563, 3563};
    *x = xs[k];
    *y = ys[k];
  }
  void XYZones(int nodes, int pad) {
    for (int k = 0; k < 8; k++) {
      int x, y;
      NodeCell(k, &x, &y);
      SwitchZone(nodes + k, x, y, 13, 13);
    }
    Zone({12, 3499, 85, 3575}, {18, 3505, 79, 3569}, pad, 0, 0x1400140, 0xA000A0, kXYPad, kPan);
    Zone({10, 3452, 86, 3482}, {10, 3452, 86, 3482}, pad, 0, 0x1400140, 0xA000A0, kXYText, kPan);
    KnobZone(pad + 1, 3590, 0, 400, kLevel);
    KnobZone(pad + 2, 3620, 0, 400, kLevel);
    SwitchZone(pad + 3, 8, 3652, 24, 16, 0, 1, kSwitch, Stopped());
  }
  void XYPaints(int nodes, int pad) {
    for (int k = 0; k < 8; k++) {
      int x, y;
      NodeCell(k, &x, &y);
      Lamp(nodes + k, x, y, 30, 13, 13);
    }
    Paint({12, 3499, 85, 3575}, {12, 3499, 73, 3563}, pad, 0, 0x1400140, 29, kPaintXYPointer);
    Paint({17, 3452, 76, 3481}, {17, 3452, 76, 3481}, pad, 0, 0x1400140, -1, kPaintXYText, kPan);
    KnobText(pad + 1, 3590, 0, 400, kLevel);
    KnobText(pad + 2, 3620, 0, 400, kLevel);
    Lamp(pad + 3, 8, 3652, 44);
  }
  void SoloMuteZones(int solo, int mute) {
    Zone({5, 3728, 48, 3750}, {5, 3728, 48, 3750}, solo, 0, 1, -1, kSolo);
    SwitchZone(mute, 5, 3762, 44, 23);
  }
  void SoloMuteLamps(int solo, int mute) {
    Paint({5, 3728, 58, 3758}, {5, 3728, 58, 3758}, solo, 0, 1, 45, kPaintLamp);
    Paint({5, 3762, 58, 3792}, {5, 3762, 58, 3792}, mute, 0, 1, 46, kPaintLamp);
  }
  void PanZones(int p, int link0 = -1, int link1 = -1) {
    Zone({4, 3825, 91, 3853}, {16, 3838, 80, 3840}, p, 0, 320, 160, kSlider, kPan, Cond(), link0, link1);
    KnobZone(p, 3798, 0, 320, kPan, 47, 70, 79);
    StepX(p, 3856, 0, 320, kPan);
  }
  void PanText(int p) { Paint({17, 3798, 70, 3818}, {17, 3798, 70, 3818}, p, 0, 320, -1, kPaintText, kPan); }
  void LabelZone(int p, int y, int offset) {
    Zone({13, y, 83, y + 33}, {13, y, 83, y + 33}, p, 0, offset, -1, kLabel);
  }
  void LabelPaint(int p, int y, int offset) {
    Paint({13, y, 83, y + 33}, {13, y, 83, y + 33}, p, 0, offset, -1, kPaintLabel);
  }
  // The channel fader: knob field at ky, travel from ft (the grab point's
  // path from ft + 19 to fb - 20), the step column beside it.
  void FaderZones(int p, int ky, int ft, int fb) {
    const int top = ft + 19, bottom = fb - 20;
    Zone({5, ft, 33, fb}, {18, top, 20, bottom}, p, 0, 400, 320, kFader, kLevel);
    KnobZone(p, ky, 0, 400, kLevel, 48, 71, 80);
    Zone({36, ft, 50, fb}, {0, top + (bottom - top) * 54 / 256, 4, 0}, p, 0, 400, 320, kStep, kLevel, Cond(), -1, -1, 2);
  }
  void FaderPaint(int p, int ft, int fb, int sprite, Cond c = Cond()) {
    const int place = ft + 4;
    Paint({8, place, 34, fb - 1}, {8, place, 34, fb - 35}, p, 0, 400, sprite, kPaintFader, kNoNames, c);
  }
  void FaderText(int p, int ky) { Paint({18, ky, 69, ky + 20}, {18, ky, 69, ky + 20}, p, 0, 400, -1, kPaintText, kLevel); }
  void Meters(int left, int top, int bottom) {
    Zone({58, top, 64, bottom}, {58, top, 64, bottom}, left, 0, 0, 0, kMeter);
    Zone({64, top, 70, bottom}, {64, top, 70, bottom}, left + 1, 0, 0, 0, kMeter);
  }
};

// ---- The three strip types ----------------------------------------------------

constexpr int kAuxBase = 2886, kAuxPitch = 169;
// The level meter wells of every strip's channel fader (x 58-63 left, 65-70
// right) and of the Rtn strip's aux master (the aux bus), bottom row last:
// the large meter image's 254 segments end on the bottom row.
constexpr int kMeterTop = 4001, kMeterBottom = 4270;
constexpr int kRtnAuxMeterTop = 2421, kRtnAuxMeterBottom = 2691;   // aux 1 block at 2886, aux a at 2886 - (a - 1) x 169
constexpr int kInputAssignTop = 3110, kRtnAssignTop = 3116, kOutputAssignTop = 3110;
// Rows of the input EQ bands (parameters 5-7 first): Q, frequency, gain on a 30-pixel pitch.
constexpr int kEqFirstRow = 257;
inline int EqBandX(int band) { return 73 - 15 * band; }   // band 0 = parameters 5-7

inline void BuildInput(Builder& z, Builder& p) {
  const bool wide = z.wide;
  // Source.
  z.ValueMenu(0, 78, 0, 8, kInputSource, kDeviceMenu, Stopped(), -1, 1, 3);
  z.ValueMenu(1, 108, 0, 320, kAttenuator);
  z.SwitchZone(2, 8, 140);
  z.Menu24(2, 140, 0, 3, kPhase);
  z.SwitchZone(3, 8, 170);
  z.SwitchZone(4, 8, 200, 24, 16, 0, 1, kSwitch, Cond(), 0);
  z.Menu24(4, 200, 0, 6, kMono, 0);
  p.Paint({16, 78, 77, 98}, {16, 78, 77, 98}, 0, 0, 8, -1, kPaintText, kInputSource);
  p.Paint({25, 108, 78, 128}, {25, 108, 78, 128}, 1, 0, 320, -1, kPaintText, kAttenuator);
  for (int k = 0; k < 3; k++) p.Lamp(2 + k, 8, 140 + 30 * k, 31);
  // EQ bands.
  for (int band = 0; band < 5; band++) {
    const int q = 5 + 3 * band, y = kEqFirstRow + 90 * band;
    z.ValueMenu(q, y, 0, 29, kEqQ);
    z.ValueMenu(q + 1, y + 30, 1, 243, kEqFreq);
    z.EqGain(q + 2, y + 60, EqBandX(band));
    p.Paint({25, y, 78, y + 20}, {25, y, 78, y + 20}, q, 0, 29, -1, kPaintText, kEqQ);
    p.Paint({25, y + 30, 78, y + 50}, {25, y + 30, 78, y + 50}, q + 1, 1, 243, -1, kPaintText, kEqFreq);
    p.Paint({25, y + 60, 78, y + 80}, {25, y + 60, 78, y + 80}, q + 2, 0, 60, -1, kPaintText, kEqGain);
    p.EqGainPaint(q + 2, EqBandX(band));
  }
  z.ValueMenu(20, 707, 1, 243, kEqFreq);
  z.SwitchZone(22, 8, 739);
  z.ValueMenu(21, 767, 1, 243, kEqFreq);
  z.SwitchZone(23, 8, 799);
  z.SwitchZone(24, 8, 829, 24, 16, 0, 1, kPreset);
  z.SwitchZone(25, 40, 829);
  p.Paint({25, 707, 78, 727}, {25, 707, 78, 727}, 20, 1, 243, -1, kPaintText, kEqFreq);
  p.Lamp(22, 8, 739, 32);
  p.Paint({25, 767, 78, 787}, {25, 767, 78, 787}, 21, 1, 243, -1, kPaintText, kEqFreq);
  p.Lamp(23, 8, 799, 32);
  p.Lamp(24, 8, 829, 33);
  p.Lamp(25, 40, 829, 34);
  // Dynamics.
  if (wide) z.ValueMenu(26, 1186, 0, 24, kKeySource, kMenu);
  else z.ValueMenu(26, 1186, 0, 24, kKeySource, kKeyMenu, Stopped());
  z.ValueMenu(27, 1216, 0, 243, kEqFreq);
  z.ValueMenu(28, 1246, 0, 243, kEqFreq);
  z.SwitchZone(29, 8, 1278);
  z.ValueMenu(30, 1306, 0, 120, kAttack);
  z.ValueMenu(31, 1336, 0, 73, kRelease);
  z.ValueMenu(32, 1366, 0, 320, kAttenuator);
  z.SliderZone(33, 1454, 0, 320, kAttenuator);
  z.KnobZone(33, 1426, 0, 320, kAttenuator);
  z.SwitchZone(34, 8, 1490);
  z.SwitchZone(109, 40, 1490);
  z.ValueMenu(35, 1520, 0, 120, kAttack);
  z.ValueMenu(36, 1550, 0, 73, kRelease);
  z.ValueMenu(37, 1580, 0, 20, kRatio);
  z.SliderZone(38, 1638, 0, 320, kAttenuator);
  z.KnobZone(38, 1610, 0, 320, kAttenuator);
  z.ValueMenu(39, 1676, 0, 400, kLevel);
  z.SwitchZone(41, 8, 1708);
  const int ytext[] = {1186, 1216, 1246};
  const int names[] = {kKeySource, kEqFreq, kEqFreq};
  const int his[] = {24, 243, 243};
  for (int k = 0; k < 3; k++)
    p.Paint({25, ytext[k], 78, ytext[k] + 20}, {25, ytext[k], 78, ytext[k] + 20}, 26 + k, 0, his[k], -1, kPaintText, names[k]);
  p.Lamp(29, 8, 1278, 35);
  p.Paint({25, 1306, 78, 1326}, {25, 1306, 78, 1326}, 30, 0, 120, -1, kPaintText, kAttack);
  p.Paint({25, 1336, 78, 1356}, {25, 1336, 78, 1356}, 31, 0, 73, -1, kPaintText, kRelease);
  p.Paint({25, 1366, 78, 1386}, {25, 1366, 78, 1386}, 32, 0, 320, -1, kPaintText, kAttenuator);
  p.SliderPaint(33, 1454, 0, 320, 23);
  p.KnobText(33, 1426, 0, 320, kAttenuator);
  p.Lamp(34, 8, 1490, 37);
  p.Lamp(109, 40, 1490, 36);
  p.Paint({25, 1520, 78, 1540}, {25, 1520, 78, 1540}, 35, 0, 120, -1, kPaintText, kAttack);
  p.Paint({25, 1550, 78, 1570}, {25, 1550, 78, 1570}, 36, 0, 73, -1, kPaintText, kRelease);
  p.Paint({25, 1580, 78, 1600}, {25, 1580, 78, 1600}, 37, 0, 20, -1, kPaintText, kRatio);
  p.SliderPaint(38, 1638, 0, 320, 23);
  p.KnobText(38, 1610, 0, 320, kAttenuator);
  p.Paint({25, 1676, 78, 1696}, {25, 1676, 78, 1696}, 39, 0, 400, -1, kPaintText, kLevel);
  p.Lamp(41, 8, 1708, 38);
  // FX patches.
  z.FxZones(42, 1922, kFxPreWindow);
  z.FxZones(43, 1952, kFxPostWindow);
  p.FxLamps(42, 1922, 50, 51);
  p.FxLamps(43, 1952, 50, 51);
  // Aux sends, aux 6 at the top.
  for (int a = 6; a >= 1; a--) {
    z.AuxBlock(a, kAuxBase - (a - 1) * kAuxPitch, true);
    p.AuxBlock(a, kAuxBase - (a - 1) * kAuxPitch, false);
  }
  z.Zone({1, 2027, 94, 3089}, {1, 2027, 94, 3089}, -1, -1, -1, -1, kAuxMenu);
  // Output assigns.
  z.AssignZones(74, kInputAssignTop, kSwitch);
  p.AssignLamps(74, kInputAssignTop);
  // XY pan.
  z.XYZones(110, 98);
  p.XYPaints(110, 98);
  // Solo, mute, pan, label, taper, fader, meters.
  z.SoloMuteZones(102, 103);
  p.SoloMuteLamps(102, 103);
  z.PanZones(104);
  p.SliderPaint(104, 3825, 0, 320, 22);
  p.PanText(104);
  z.LabelZone(105, 3897, 0);
  p.LabelPaint(105, 3897, 0);
  if (!wide) {
    z.Zone({42, 3976, 52, 4271}, {46, 3995, 48, 4251}, 118, 0, 400, -1, kTaperPoint, kNoNames, Global(kTaperEdit, 1, 1));
    p.Paint({42, 3990, 54, 4258}, {42, 3990, 54, 4245}, 118, 0, 400, 29, kPaintTaperMarks, kNoNames, Global(kTaperEdit, 1, 1));
  }
  z.FaderZones(106, 3949, 3976, 4271);
  p.FaderPaint(106, 3976, 4271, 17);
  p.FaderText(106, 3949);
  z.Meters(107, kMeterTop, kMeterBottom);
}

inline void BuildRtn(Builder& z, Builder& p) {
  // Aux master: out device, pan and label; its fader and meters (the aux
  // bus's) in a section of their own, tall enough for the large meter.
  z.ValueMenu(0, 2200, 0, 8, kRtnSource, kDeviceMenu, Stopped(), -1, 0, 3);
  z.SliderZone(3, 2257, 0, 320, kPan);
  z.KnobZone(3, 2230, 0, 320, kPan);
  z.StepX(3, 2288, 0, 320, kPan);
  z.LabelZone(4, 2310, 14);
  z.FaderZones(5, 2378, 2404, 2692);
  z.Meters(6, kRtnAuxMeterTop, kRtnAuxMeterBottom);
  p.Paint({16, 2200, 77, 2220}, {16, 2200, 77, 2220}, 0, 0, 8, -1, kPaintText, kRtnSource);
  p.SliderPaint(3, 2257, 0, 320, 26);
  p.KnobText(3, 2230, 0, 320, kPan);
  p.LabelPaint(4, 2310, 14);
  p.FaderPaint(5, 2404, 2692, 19);
  p.FaderText(5, 2378);
  // Return input: source, attenuator, phase, swap, mono, FX.
  z.ValueMenu(8, 2720, 0, 8, kRtnSource, kDeviceMenu, Stopped(), -1, 1, 3);
  z.ValueMenu(9, 2750, 0, 320, kAttenuator);
  z.SwitchZone(10, 8, 2782);
  z.Menu24(10, 2782, 0, 3, kPhase);
  z.SwitchZone(11, 8, 2812);
  z.SwitchZone(12, 8, 2842);
  z.Menu24(12, 2842, 0, 6, kMono);
  z.FxZones(13, 2872, kFxPreWindow);
  z.FxZones(14, 2902, kFxPostWindow);
  p.Paint({16, 2720, 77, 2740}, {16, 2720, 77, 2740}, 8, 0, 8, -1, kPaintText, kRtnSource);
  p.Paint({25, 2750, 78, 2770}, {25, 2750, 78, 2770}, 9, 0, 320, -1, kPaintText, kAttenuator);
  for (int k = 0; k < 3; k++) p.Lamp(10 + k, 8, 2782 + 30 * k, 47);
  p.FxLamps(13, 2872, 50, 51);
  p.FxLamps(14, 2902, 50, 51);
  p.AssignLamps(15, kRtnAssignTop);
  z.AssignZones(15, kRtnAssignTop, kSwitch);
  z.XYZones(50, 39);
  p.XYPaints(50, 39);
  z.SoloMuteZones(43, 44);
  p.SoloMuteLamps(43, 44);
  z.PanZones(45);
  p.SliderPaint(45, 3825, 0, 320, 23);
  p.PanText(45);
  z.LabelZone(46, 3897, 0);
  p.LabelPaint(46, 3897, 0);
  z.FaderZones(47, 3949, 3976, 4271);
  p.FaderPaint(47, 3976, 4271, 18);
  p.FaderText(47, 3949);
  z.Meters(48, kMeterTop, kMeterBottom);
}

inline void BuildOutput(Builder& z, Builder& p) {
  z.SwitchZone(0, 8, 2952);
  z.Menu24(0, 2952, 0, 6, kMono);
  z.FxZones(1, 2982, kFxPreWindow);
  z.FxZones(2, 3012, kFxPostWindow);
  z.FxZones(3, 3042, kFxFResWindow);
  p.Lamp(0, 8, 2952, 48);
  p.FxLamps(1, 2982, 50, 51);
  p.FxLamps(2, 3012, 50, 51);
  p.FxLamps(3, 3042, 52, 53);
  z.AssignZones(4, kOutputAssignTop, kAssign, 36, 34);
  p.AssignLamps(4, kOutputAssignTop);
  for (int k = 0; k < 6; k++) z.SwitchZone(28 + k, 8 + 28 * (k % 3), 3460 + 30 * (k / 3), 24, 16, 0, 1, kSwitch, Stopped());
  for (int k = 0; k < 6; k++) p.Lamp(28 + k, 8 + 28 * (k % 3), 3460 + 30 * (k / 3), 49);
  z.SoloMuteZones(39, 40);
  p.SoloMuteLamps(39, 40);
  z.PanZones(34);
  p.PanText(34);
  p.SliderPaint(34, 3825, 0, 320, 24, Global(kOwnPair, 1, 1));
  p.SliderPaint(34, 3825, 0, 320, 25, Global(kOwnPair, 0, 0));
  z.LabelZone(35, 3897, 0);
  p.LabelPaint(35, 3897, 0);
  z.FaderZones(36, 3949, 3976, 4271);
  p.FaderText(36, 3949);
  p.FaderPaint(36, 3976, 4271, 20, Global(kOwnPair, 1, 1));
  p.FaderPaint(36, 3976, 4271, 21, Global(kOwnPair, 0, 0));
  z.Meters(37, kMeterTop, kMeterBottom);
}

// The Zoom (wide false) or Wide tables: every type in table order.
struct Tables {
  ZoneRow zones[kZoneCapacity];
  PaintRow paints[kPaintCapacity];
  int zoneCount, paintCount;
};
inline void BuildTables(Tables* t, bool wide) {
  t->zones[0].f[0] = t->paints[0].f[0] = -1;
  int zoneCount = 0, paintCount = 0;
  for (int type = 0; type < 3; type++) {
    Builder z(t->zones + zoneCount, kZoneCapacity - zoneCount, t->paints + paintCount, kPaintCapacity - paintCount,
              type, wide);
    Builder p = z;
    PaintRow scratchPaint[kPaintCapacity];
    ZoneRow scratchZone[kZoneCapacity];
    // Zones go to the table through z, paints through p; each drops the other kind.
    z.paints = scratchPaint;
    z.paintCapacity = kPaintCapacity;
    p.zones = scratchZone;
    p.zoneCapacity = kZoneCapacity;
    if (type == 0) BuildInput(z, p);
    else if (type == 1) BuildRtn(z, p);
    else BuildOutput(z, p);
    zoneCount += z.zoneCount;
    paintCount += p.paintCount;
  }
  t->zoneCount = zoneCount;
  t->paintCount = paintCount;
}

}  // namespace strip_layout
