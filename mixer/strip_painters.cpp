// The ten strip control painters and the three paint passes (see
// strip_painters.h and strip_zone_tables.h).
#include "mixer/strip_painters.h"
#include <cstring>
#include <initializer_list>
#include "mixer/fader_taper.h"
#include "mixer/mixer_labels.h"
#include "mixer/mixer_value_names.h"
#include "shell/critical_sections.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/window_helpers.h"

// Draws the controls of a mixer strip into the view's strip image and copies each finished area to
// the window. A paint pass takes MixerPaintLock, BeginPass turns view and slot into a target, and
// the pass walks the paint table for the records of that channel's type whose conditions hold.
// RunMixerPainter then picks the painter, and Frame gives each one the same order: restore the
// background, draw, show. Values are read from MixerParams.live at the moment of drawing, so a
// caller changes the value first and asks for the paint afterwards. The painters take no lock
// themselves and rely on the pass that calls them.
CRITICAL_SECTION MixerPaintLock;

namespace {

// Runs during static initialization, because a critical section must be initialized before the
// first pass enters it.
struct PaintLockInit {
  PaintLockInit() {
    InitializeCriticalSection(&MixerPaintLock);
    RankLock(&MixerPaintLock, kRankMixerPaintLock, "MixerPaintLock");
  }
} const kPaintLockInit;

// Spans a whole pass, from the view lookup to the last copy, so two passes cannot mix their
// drawing in one strip image. The hold ends with the scope, also when BeginPass refuses the slot.
struct PaintLockHold {
  LockGuard paint{MixerPaintLock};
};

// Returns 0 for a channel or parameter outside the table, so a record that carries no valid
// parameter can still run its painter without reading past the array.
int32_t LiveValue(const MixerPaintTarget& t) {
  const int p = t.record.parameter;
  if (t.channel < 0 || t.channel >= kMixerChannelCount || p < 0 || p >= kMixerParamCount) return 0;
  return MixerParams.live[t.channel][p];
}

const SkinBitmap* Sprite(int index) {
  // A null result makes DrawSprite draw nothing, which leaves the restored background showing.
  if (index < 0 || index >= kControlSpriteCount) return nullptr;
  const SkinBitmap& b = Skin(kSkinControlSpriteFirst + index);
  return b.handle ? &b : nullptr;
}

// Step 2 of the frame: restores the area from the strip background.
void RestoreArea(const MixerPaintTarget& t, int offset) {
  const MixerStripView& v = *t.strip;
  if (v.rebuilding) return;
  const int bg = v.background[t.type];
  if (bg < 0) return;
  const MixerPaintRecord& r = t.record;
  // The area edges are inclusive, hence the + 1: columns 10 to 19 are 10 pixels. The offset is
  // added to the destination alone, because the background holds one strip while the strip image
  // holds them side by side.
  CopyDibRect(v.stripImage, r.areaLeft + offset, r.areaTop, r.areaRight - r.areaLeft + 1, r.areaBottom - r.areaTop + 1,
              Skin(bg).handle, r.areaLeft, r.areaTop);
}

// Steps 4 and 5: the area to the window, less the rows above the scroll.
void ShowArea(const MixerPaintTarget& t, int offset) {
  const MixerStripView& v = *t.strip;
  if (v.rebuildCounter > 0 || !v.windowDc || !v.memoryDc) return;
  const MixerPaintRecord& r = t.record;
  const int scroll = v.state ? v.state->verticalOffset : 0;
  int top = r.areaTop;
  // Rows above the scroll position would land on the header. With an area of rows 40 to 59, a
  // scroll of 50 and a header of 30, top becomes 50 and ten rows go to window y 30.
  if (top < scroll) top = scroll;
  if (top > r.areaBottom) return;
  LockedBitBlt(v.windowDc, r.areaLeft + offset, v.headerHeight + top - scroll, r.areaRight - r.areaLeft + 1,
               r.areaBottom - top + 1, v.memoryDc, r.areaLeft + offset, top, SRCCOPY);
}

// A limit of -1 means none. A larger sprite is cropped at its right and bottom, not scaled.
void DrawSprite(const MixerPaintTarget& t, int offset, int x, int y, int maxW = -1, int maxH = -1) {
  const SkinBitmap* s = Sprite(t.record.sprite);
  if (!s) return;
  int w = s->width, h = s->height;
  if (maxW >= 0 && w > maxW) w = maxW;
  if (maxH >= 0 && h > maxH) h = maxH;
  CopyDibRect(t.strip->stripImage, x + offset, y, w, h, s->handle, 0, 0);
}

void DrawTextIn(const MixerPaintTarget& t, int offset, RECT area, const char* text, UINT format, HFONT font = nullptr) {
  HDC dc = t.strip->memoryDc;
  if (!dc || !text) return;
  OffsetRect(&area, offset, 0);
  // GDI may batch its calls, so the flushes here and after the text keep it in order with code
  // that touches the bitmap's bits directly.
  GdiFlush();
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  DrawTextA(dc, text, -1, &area, format);
  if (old) SelectObject(dc, old);
  GdiFlush();
}

RECT AreaRect(const MixerPaintRecord& r) { return RECT{r.areaLeft, r.areaTop, r.areaRight + 1, r.areaBottom + 1}; }

const char* LabelOf(const MixerPaintTarget& t) {
  // For a label record the maximum field is an offset into the label table, not a value limit. The
  // text is copied to a per-thread buffer with a forced terminator, so the pointer is good until
  // the next call on the same thread.
  const int index = t.channel + t.record.maximum;
  if (index < 0 || index >= kMixerLabelCount) return "";
  static thread_local char label[kMixerLabelBytes];
  std::memcpy(label, MixerLabels[index], kMixerLabelBytes);
  label[kMixerLabelBytes - 1] = 0;
  return label;
}

// The frame every painter shares: choose the view, restore, draw, show.
template <typename Draw>
void Frame(const MixerPaintTarget& t, Draw draw) {
  if (!t.strip || !t.strip->stripImage) return;
  if (t.type < 0 || t.type >= kMixerTypeCount) return;
  const int offset = MixerStripOffset(*t.strip, t.slot);
  RestoreArea(t, offset);
  // A return inside a painter's lambda leaves just the lambda. ShowArea still runs, so a control
  // that draws nothing is erased from the window too.
  draw(offset);
  ShowArea(t, offset);
}

}  // namespace

// A value read from a damaged file is drawn at the end of its travel, never past it.
static int32_t Held(const MixerPaintRecord& r, int32_t value) {
  return value < r.minimum ? r.minimum : value > r.maximum ? r.maximum : value;
}

int FaderKnobY(const MixerPaintTarget& t, int32_t value) {
  const MixerPaintRecord& r = t.record;
  value = Held(r, value);
  // The maximum goes straight to the top, whatever the taper conversion rounds to. Below it, a
  // placement of 20 to 120 and a converted position of 75 give y 45.
  if (value >= r.maximum) return r.placeTop;
  const int travel = r.placeBottom - r.placeTop;
  return r.placeBottom - ControlValueToPosition(t.type, r.parameter, r.minimum, r.maximum, travel, value);
}

int SliderKnobX(const MixerPaintRecord& r, int32_t value) {
  value = Held(r, value);
  if (value >= r.maximum) return r.placeRight;
  int range = r.maximum - r.minimum;
  if (range <= 0) range = 1;
  // Integer arithmetic in thousandths of a pixel. For values 0 to 127 over x 10 to 60 the scale is
  // 393, and value 64 gives 25 pixels, so x 35. Value 127 would round down to 59, which is why the
  // maximum is returned separately above.
  const int scale = (r.placeRight - r.placeLeft) * 1000 / range;
  return r.placeLeft + scale * value / 1000;
}

POINT XYPointerPosition(const MixerPaintRecord& r, int32_t value) {
  const int x = (value >> 16) & 0xFFFF, y = value & 0xFFFF;
  const int xMin = (r.minimum >> 16) & 0xFFFF, yMin = r.minimum & 0xFFFF;
  const int xMax = (r.maximum >> 16) & 0xFFFF, yMax = r.maximum & 0xFFFF;
  // An empty range counts as 1 so that the divisions below stay defined.
  const int xRange = xMax - xMin > 0 ? xMax - xMin : 1, yRange = yMax - yMin > 0 ? yMax - yMin : 1;
  const int xs = x < xMin ? xMin : x, ys = y < yMin ? yMin : y;
  const int xScale = (r.placeRight - r.placeLeft) * 1000 / xRange, yScale = (r.placeBottom - r.placeTop) * 1000 / yRange;
  POINT p;
  p.x = xs >= xMax ? r.placeRight : r.placeLeft + xs * xScale / 1000;
  // Screen y grows downward, so a larger y value moves the pointer up, and the maximum lands
  // exactly on placeTop.
  p.y = ys >= yMax ? r.placeTop : r.placeBottom - ys * yScale / 1000;
  return p;
}

int EqBarTop(const MixerPaintRecord& r, int32_t value) {
  int range = r.maximum - r.minimum;
  if (range <= 0) range = 1;
  // The travel is counted in thirds and multiplied by 3 again, so the bar moves in steps of its
  // own height of three rows. With placement 20 to 80 and range 0 to 60, the scale is 333, value
  // 30 gives step 9, and the top is 80 - 27 = 53.
  const int step = ((r.placeBottom - r.placeTop) / 3) * 1000 / range * Held(r, value) / 1000;
  return r.placeBottom - 3 * step;
}

int NameAreaTextOffset(int position, int areaTop, int areaBottom, int textHeight) {
  const int h = areaBottom - areaTop + 1;
  // Text that nearly fills the area starts at the top whatever the setting. In a 100-row area a
  // 40-row text gets offset 27 when centred and 57 at the bottom.
  if (textHeight >= h - 3) return 0;
  if (position == 1) return (h - textHeight) / 2 - 3;
  if (position == 2) return areaBottom + 1 - textHeight - 3 - areaTop;
  return 0;
}

void PaintFaderControl(const MixerPaintTarget& t) {
  Frame(t, [&](int offset) { DrawSprite(t, offset, t.record.placeLeft, FaderKnobY(t, LiveValue(t))); });
}

void PaintPercentMarkerControl(const MixerPaintTarget& t) {
  if (t.view != kMixerViewExploded) return;
  Frame(t, [&](int offset) {
    const MixerPaintRecord& r = t.record;
    // These are the same points that BeginTaperPointDrag lets the mouse move, so both lists must
    // change together. A position is a percentage of the travel: 75 over 20 to 120 puts the marker
    // at y 45.
    for (int point : {1, 2, 4}) {
      const int y = r.placeBottom - (r.placeBottom - r.placeTop) * LiveFaderTaper.position[point] / 100;
      DrawSprite(t, offset, r.placeLeft, y);
    }
  });
}

void PaintSliderKnobControl(const MixerPaintTarget& t) {
  Frame(t, [&](int offset) { DrawSprite(t, offset, SliderKnobX(t.record, LiveValue(t)), t.record.placeTop); });
}

void PaintXYPanPointerControl(const MixerPaintTarget& t) {
  Frame(t, [&](int offset) {
    const POINT p = XYPointerPosition(t.record, LiveValue(t));
    DrawSprite(t, offset, p.x, p.y);
  });
}

void PaintValueTextControl(const MixerPaintTarget& t) {
  Frame(t, [&](int offset) {
    DrawTextIn(t, offset, AreaRect(t.record), MixerValueName(t.record.valueNames, LiveValue(t)),
               DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  });
}

void PaintSliderValueTextControl(const MixerPaintTarget& t) {
  Frame(t, [&](int offset) {
    const int32_t v = LiveValue(t);
    RECT a = AreaRect(t.record), upper = a, lower = a;
    // The two halves share the middle row as an edge; the upper one names the high 16 bits of the
    // value and the lower one the low 16 bits.
    upper.bottom = lower.top = (a.top + a.bottom) / 2;
    const UINT f = DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX;
    DrawTextIn(t, offset, upper, MixerValueName(kNamesPan, (v >> 16) & 0xFFFF), f);
    DrawTextIn(t, offset, lower, MixerValueName(kNamesPan, v & 0xFFFF), f);
  });
}

void PaintChannelLabelControl(const MixerPaintTarget& t) {
  Frame(t, [&](int offset) {
    RECT a = AreaRect(t.record);
    a.top += 1;
    DrawTextIn(t, offset, a, LabelOf(t), DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
  });
}

void PaintChannelNameAreaControl(const MixerPaintTarget& t) {
  Frame(t, [&](int offset) {
    const char* label = LabelOf(t);
    if (!label[0]) return;
    // One character a line, upper-cased, at most 24 characters.
    char text[2 * kMixerLabelBytes + 1];
    int n = 0;
    // Each character takes two bytes, and LabelOf ends the label within kMixerLabelBytes, so the
    // buffer has room for the longest label and its terminator.
    for (int i = 0; label[i] && i < 24; i++) {
      char c = label[i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      text[n++] = c;
      text[n++] = '\n';
    }
    text[n] = 0;
    const MixerPaintRecord& r = t.record;
    RECT a = AreaRect(r), measure = a;
    const UINT f = DT_WORDBREAK | DT_CENTER | DT_NOPREFIX;
    HDC dc = t.strip->memoryDc;
    int height = 0;
    if (dc) {
      HGDIOBJ old = Shell.smallFont ? SelectObject(dc, Shell.smallFont) : nullptr;
      // DT_CALCRECT measures without drawing. Font and flags must match those of the real drawing
      // below, or the centre and bottom offsets would be computed for another height.
      height = DrawTextA(dc, text, -1, &measure, f | DT_CALCRECT);
      if (old) SelectObject(dc, old);
    }
    a.top += NameAreaTextOffset(Prefs.fullMixerLabelPosition, r.areaTop, r.areaBottom, height);
    DrawTextIn(t, offset, a, text, f, Shell.smallFont);
  });
}

void PaintSwitchSpriteControl(const MixerPaintTarget& t) {
  Frame(t, [&](int offset) {
    const MixerPaintRecord& r = t.record;
    // The off state is the bare background, so no sprite is drawn at the minimum. A record minimum
    // of -1 marks a record that never gets one.
    if (r.minimum == -1 || LiveValue(t) == r.minimum) return;
    DrawSprite(t, offset, r.placeLeft, r.placeTop, r.placeRight - r.placeLeft + 1, r.placeBottom - r.placeTop + 1);
  });
}

void PaintEqBandControl(const MixerPaintTarget& t) {
  Frame(t, [&](int offset) {
    HDC dc = t.strip->memoryDc;
    if (!dc) return;
    const MixerPaintRecord& r = t.record;
    const int top = EqBarTop(r, LiveValue(t));
    // FillRect leaves out the right and bottom edges, so the + 1 includes placeRight and top + 3
    // gives three rows.
    RECT bar = {r.placeLeft + offset, top, r.placeRight + 1 + offset, top + 3};
    // Created on first use and kept for the life of the process, so repaints do not allocate GDI
    // objects.
    static HBRUSH brush = CreateSolidBrush(RGB(0x14, 0x14, 0x14));
    GdiFlush();
    FillRect(dc, &bar, brush);
    GdiFlush();
  });
}

void RunMixerPainter(const MixerPaintTarget& t) {
  switch (t.record.painter) {
    case kPaintFaderControl: PaintFaderControl(t); break;
    case kPaintPercentMarkerControl: PaintPercentMarkerControl(t); break;
    case kPaintSliderKnobControl: PaintSliderKnobControl(t); break;
    case kPaintXYPanPointerControl: PaintXYPanPointerControl(t); break;
    case kPaintValueTextControl: PaintValueTextControl(t); break;
    case kPaintSliderValueTextControl: PaintSliderValueTextControl(t); break;
    case kPaintChannelLabelControl: PaintChannelLabelControl(t); break;
    case kPaintChannelNameAreaControl: PaintChannelNameAreaControl(t); break;
    case kPaintSwitchSpriteControl: PaintSwitchSpriteControl(t); break;
    case kPaintEqBandControl: PaintEqBandControl(t); break;
    default: break;
  }
}

// ---------------------------------------------------------------------------
// Paint passes

namespace {

// Sets up the pass's target; false when the view shows no such slot.
bool BeginPass(int view, int slot, MixerPaintTarget& t, MixerPaintTableRef& table) {
  MixerStripView* v = MixerStripViewOf(view);
  if (!v || !v->stripImage || !v->state || slot < 0 || slot >= kMixerChannelCount) return false;
  // A one-channel view has room for the slot it currently shows; requests for other slots are
  // refused rather than drawn over it.
  if (v->oneChannel) {
    if (slot != v->state->shownSlot) return false;
  } else {
    const int x = MixerStripOffset(*v, slot);
    BITMAP b = {};
    // The strip must fit whole in the image. With strips 60 wide in a 600-pixel image, offset 540
    // passes and 600 does not.
    if (x < 0 || !GetObjectA(v->stripImage, sizeof b, &b) || x + v->stripWidth > b.bmWidth) return false;
  }
  // Slots are positions on screen. The order table gives the channel, so a moved strip is painted
  // with the values of the channel it now holds.
  const int channel = MixerStripOrder[slot];
  if (channel < 0 || channel >= kMixerChannelCount) return false;
  table = MixerPaintTable(MixerPaintTableOfView(view));
  if (!table.records) return false;
  t.view = view;
  t.slot = slot;
  t.channel = channel;
  t.type = MixerChannelTypeOfChannel(channel);
  t.ownPair = t.type == kMixerOutput ? ReservedOutputFlags[channel - kFirstOutputTrack] : -1;
  t.strip = v;
  return true;
}

bool ValueDiffers(int parameter, int channel, int previous) {
  // When there is nothing valid to compare with, the answer is true, so the control is repainted
  // instead of being left stale.
  if (previous < 0 || previous >= kMixerChannelCount || parameter < 0 || parameter >= kMixerParamCount) return true;
  return MixerParams.live[channel][parameter] != MixerParams.live[previous][parameter];
}

}  // namespace

// Passes 1 and 2: every holding record of the slot's type that `wanted` takes.
template <typename Wanted>
void PaintHoldingRecords(int view, int slot, Wanted wanted) {
  PaintLockHold hold;
  MixerPaintTarget t;
  MixerPaintTableRef table;
  if (!BeginPass(view, slot, t, table)) return;
  // Type -1 ends the table early; capacity bounds the walk if that end mark is absent.
  for (int i = 0; i < table.capacity && table.records[i].type != -1; i++) {
    const MixerPaintRecord& r = table.records[i];
    if (r.type != t.type || !MixerPaintConditionsHold(r, t.channel, t.ownPair) || !wanted(r, t)) continue;
    // Painters read the record from the target, so it must be copied in before each call.
    t.record = r;
    RunMixerPainter(t);
  }
}

void PaintMixerStrip(int view, int slot) {
  PaintHoldingRecords(view, slot, [](const MixerPaintRecord&, const MixerPaintTarget&) { return true; });
}

void RepaintChangedMixerControls(int view, int slot, int previousChannel) {
  PaintHoldingRecords(view, slot, [previousChannel](const MixerPaintRecord& r, const MixerPaintTarget& t) {
    // Name areas always; output pan and fader, whose look follows the own-pair flag.
    return r.painter == kPaintChannelNameAreaControl ||
           (t.type == kMixerOutput && (r.parameter == kOutPan || r.parameter == kOutFader)) ||
           ValueDiffers(r.parameter, t.channel, previousChannel);
  });
}

void PaintMixerControl(int view, int slot, int parameter) {
  PaintLockHold hold;
  MixerPaintTarget t;
  MixerPaintTableRef table;
  if (!BeginPass(view, slot, t, table)) return;
  bool met = false;
  for (int i = 0; i < table.capacity && table.records[i].type != -1; i++) {
    const MixerPaintRecord& r = table.records[i];
    if (r.type != t.type) continue;
    if (r.parameter != parameter) {
      // Stops at the first record of this type with another parameter after a match. The table
      // must therefore keep the records of one parameter together within a type; records of other
      // types in between do no harm.
      if (met) break;
      continue;
    }
    met = true;
    if (!MixerPaintConditionsHold(r, t.channel, t.ownPair)) continue;
    t.record = r;
    RunMixerPainter(t);
  }
}

void PaintFullMixerStrip(int slot) { PaintMixerStrip(kMixerViewFull, slot); }
void RepaintChangedFullMixerControls(int slot, int previous) { RepaintChangedMixerControls(kMixerViewFull, slot, previous); }
void PaintFullMixerControl(int slot, int parameter) { PaintMixerControl(kMixerViewFull, slot, parameter); }
void PaintZoomMixerControl(int slot, int parameter) { PaintMixerControl(kMixerViewZoom, slot, parameter); }
void PaintExplodedMixerControl(int slot, int parameter) { PaintMixerControl(kMixerViewExploded, slot, parameter); }
void PaintWideMixerControl(int slot, int parameter) { PaintMixerControl(kMixerViewWide, slot, parameter); }
