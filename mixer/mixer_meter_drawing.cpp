// Meter drawing in the mixer views (see mixer_meter_drawing.h).
#include "mixer/mixer_meter_drawing.h"
#include <algorithm>
#include "engine/channel_meters.h"
#include "mixer/strip_zone_tables.h"
#include "shell/preferences.h"
#include "shell/skin.h"
#include "shell/window_helpers.h"

namespace {

// A meter image: clip-light rows, the bottom segment row and the segment count.
struct MeterScale {
  int image, monoImage;
  int clipTop, clipBottom;
  // One image row per segment: the scale occupies rows segmentBottom - segments + 1 to
  // segmentBottom, inclusive like the clip rows.
  int segmentBottom, segments;
};
MeterScale ScaleOf(const MixerStripView& v) {
  if (v.smallMeters)
    return {SkinIndex("Mixer_F_Meter"), SkinIndex("Mixer_F_Meter_Mono"), 0, 9, 117, kSmallMeterThresholds - 2};
  return {SkinIndex("Mixer_Z_Meter"), SkinIndex("Mixer_Z_Meter_Mono"), 15, 24, 283, kLargeMeterThresholds - 3};
}

// Zone edges are inclusive, so left == right is still one column wide, but a zone of a single row
// counts as empty.
bool Empty(const RECT& r) { return r.right < r.left || r.bottom <= r.top || (r.right == 0 && r.bottom == 0); }

// The slot of the view that shows the channel, or -1.
int ShownSlot(const MixerStripView& v, int channel) {
  if (!v.window || !v.stripImage || !v.state || v.refreshing || !IsWindowVisible(v.window)) return -1;
  const int slot = GetMixerStripOfChannel(channel);
  if (slot < 0) return -1;
  if (v.oneChannel) return slot == v.state->shownSlot ? slot : -1;
  // Half-open range: with first strip 8 and 8 visible strips, slots 8 to 15 are shown.
  const int f = v.state->firstVisibleStrip;
  return slot >= f && slot < f + v.state->visibleStrips ? slot : -1;
}

// Copies strip rows top..bottom (inclusive) of columns left..right from the
// source bitmap rows mapped bottom-aligned onto the well.
void CopyRows(const MixerStripView& v, int offset, int left, int right, int top, int bottom, HBITMAP source, int srcX,
              int srcY) {
  // Callers rely on an inverted range copying nothing, for example the unlit part of a full bar.
  // The offset moves only the destination; source columns are passed without it.
  if (bottom < top || right < left || !source) return;
  CopyDibRect(v.stripImage, left + offset, top, right - left + 1, bottom - top + 1, source, srcX, srcY);
}

// One bar of a well: lit up to the segment, the peak line, the clip light.
void DrawBar(const MixerStripView& v, int type, int offset, const RECT& well, int image, int srcX, int segment,
             int peak, int clip, const MeterScale& s) {
  const SkinBitmap& lit = Skin(image);
  const int bg = v.background[type];
  if (!lit.handle || bg < 0) return;
  // Aligns the bottom segment row with the well's bottom: with segmentBottom 283 and a well ending
  // at strip row 300, shift is 17.
  const int shift = well.bottom - s.segmentBottom;   // strip y = image row + shift
  const int segTop = s.segmentBottom - s.segments + 1;
  // Keeps the copied rows inside the scale; a larger segment would reach into the image rows above
  // it.
  segment = std::max(0, std::min(segment, s.segments));
  // Unlit segments, then lit.
  CopyRows(v, offset, well.left, well.right, std::max<int>(well.top, segTop + shift), s.segmentBottom - segment + shift,
           Skin(bg).handle, well.left, std::max<int>(well.top, segTop + shift));
  // A well shorter than the scale shows its lower segments; nothing is drawn above it.
  if (segment > 0) {
    // Segment 10 with segmentBottom 283 lights image rows 274 to 283; the unlit copy above ended
    // at 273, so the two meet without overlap.
    const int top = std::max<int>(well.top, s.segmentBottom - segment + 1 + shift);
    CopyRows(v, offset, well.left, well.right, top, s.segmentBottom + shift, lit.handle, srcX, top - shift);
  }
  if (peak > 0 && Working.meterPeakHold != 1) {
    // The line covers the peak's own row and the one below it. Peak 1 falls on the bottom row,
    // where the std::min cuts the line to a single row.
    const int row = s.segmentBottom - std::min(peak, s.segments) + 1;
    if (row + shift >= well.top)
      CopyRows(v, offset, well.left, well.right, row + shift, std::min(row + 1, s.segmentBottom) + shift, lit.handle,
               srcX, row);
  }
  // When the well cuts off the top of the light, the source row moves by the same amount, so the
  // remaining rows stay aligned. The background needs no shift because it is read at strip
  // coordinates.
  const int clipTop = std::max<int>(well.top, s.clipTop + shift);
  if (clip) CopyRows(v, offset, well.left, well.right, clipTop, s.clipBottom + shift, lit.handle, srcX, clipTop - shift);
  else CopyRows(v, offset, well.left, well.right, clipTop, s.clipBottom + shift, Skin(bg).handle, well.left, clipTop);
}

void ShowWell(const MixerStripView& v, int offset, RECT r) {
  if (v.rebuildCounter > 0 || !v.windowDc || !v.memoryDc) return;
  const int scroll = v.state->verticalOffset;
  // Rows scrolled above the header are left out: with scroll 50, a well of rows 40 to 160 is
  // copied from row 50, directly under the header.
  int top = std::max<int>(r.top, scroll);
  if (top > r.bottom) return;
  LockedBitBlt(v.windowDc, r.left + offset, v.headerHeight + top - scroll, r.right - r.left + 1, r.bottom - top + 1,
               v.memoryDc, r.left + offset, top, SRCCOPY);
}

// The caller holds MixerPaintLock. The strip image is updated first and the window once at the
// end, so the steps between are not copied to the window.
void DrawRowInView(MixerStripView& v, int row, int slot) {
  const ChannelMeterRow& m = ChannelMeters[row];
  const bool aux = row >= kMeterAuxRow;
  const int channel = MixerStripOrder[slot];
  const int type = MixerChannelTypeOfChannel(channel);
  const RECT left = aux ? v.auxMeterLeft : v.meterLeft[type], right = aux ? v.auxMeterRight : v.meterRight[type];
  if (Empty(left) || Empty(right)) return;
  const MeterScale s = ScaleOf(v);
  const int which = v.smallMeters ? 0 : 1;
  const int seg[2] = {v.smallMeters ? m.shownSmall[0] : m.shownLarge[0], v.smallMeters ? m.shownSmall[1] : m.shownLarge[1]};
  const int peak[2] = {m.peakLine[which][0], m.peakLine[which][1]};
  const int offset = MixerStripOffset(v, slot);
  const SkinBitmap& lit = Skin(s.image);
  const RECT both = {left.left, std::min(left.top, right.top), right.right, std::max(left.bottom, right.bottom)};
  // Identical sides are drawn as one bar from the mono image, across both wells and the gap
  // between them.
  if (seg[0] == seg[1] && peak[0] == peak[1] && m.shownClip[0] == m.shownClip[1]) {
    DrawBar(v, type, offset, both, s.monoImage, 0, seg[0], peak[0], m.shownClip[0], s);
  } else {
    // Segment, peak and clip of 0 lay the background over the whole area, which removes a mono bar
    // left in the gap by an earlier draw.
    DrawBar(v, type, offset, both, s.image, 0, 0, 0, 0, s);   // the gap between the bars
    DrawBar(v, type, offset, left, s.image, 0, seg[0], peak[0], m.shownClip[0], s);
    // The right bar reads the image's rightmost columns: an image 20 wide and a well 8 wide give
    // source column 12.
    DrawBar(v, type, offset, right, s.image, lit.width - (right.right - right.left + 1), seg[1], peak[1],
            m.shownClip[1], s);
  }
  ShowWell(v, offset, both);
}

bool MetersActiveIn(const MixerStripView& v) {
  return v.smallMeters ? Working.fullMixerMeters != 0 : Working.explodedMixerMeters != 0;
}

}  // namespace

void DrawMixerMeterRow(int row) {
  if (row < 0 || row >= kMeterRows) return;
  // Aux rows map to the Rtn channels in order, so the third aux row is shown in the third Rtn
  // strip.
  const int channel = row >= kMeterAuxRow ? kFirstRtnTrack + (row - kMeterAuxRow) : row;
  EnterLock(MixerPaintLock);
  for (int view = 0; view < kMixerViewCount; view++) {
    MixerStripView& v = *MixerStripViewOf(view);
    if (!MetersActiveIn(v)) continue;
    const int slot = ShownSlot(v, channel);
    if (slot >= 0) DrawRowInView(v, row, slot);
  }
  LeaveLock(MixerPaintLock);
}

void DrawMixerGainReductionRow(int row) {
  if (row < 0 || row >= kInputTracks) return;
  const SkinBitmap& lit = Skin(SkinIndex("Mixer_Z_Meter_Dyn_GR"));
  EnterLock(MixerPaintLock);
  for (int view = kMixerViewZoom; view < kMixerViewCount; view++) {
    MixerStripView& v = *MixerStripViewOf(view);
    const int slot = ShownSlot(v, row);
    const RECT& r = v.gainReduction;
    if (slot < 0 || Empty(r) || !lit.handle || !MetersActiveIn(v)) continue;
    const int offset = MixerStripOffset(v, slot), bg = v.background[kMixerInput];
    const int height = r.bottom - r.top + 1;
    // The bar grows downward from the zone's top and is limited by both zone and image: height 40,
    // image 36 and lastBar 50 give 36 lit rows and 4 of background.
    const int bar = std::max(0, std::min<int>(GainReductionMeters[row].lastBar, std::min(height, lit.height)));
    if (bar > 0) CopyRows(v, offset, r.left, r.right, r.top, r.top + bar - 1, lit.handle, 0, 0);
    if (bg >= 0) CopyRows(v, offset, r.left, r.right, r.top + bar, r.bottom, Skin(bg).handle, r.left, r.top + bar);
    ShowWell(v, offset, r);
  }
  LeaveLock(MixerPaintLock);
}

void DrawMixerStripMeters(int view, int slot) {
  MixerStripView* v = MixerStripViewOf(view);
  // Unlike the row draws, this does not ask whether the strip is visible, so a strip's image can
  // be filled while it is scrolled out of view.
  if (!v || !v->stripImage || slot < 0 || slot >= kMixerChannelCount || !MetersActiveIn(*v)) return;
  const int channel = MixerStripOrder[slot];
  EnterLock(MixerPaintLock);
  DrawRowInView(*v, channel, slot);
  // A Rtn strip carries two meters, its own channel's row and its aux bus's row; this reverses the
  // mapping in DrawMixerMeterRow.
  if (MixerChannelTypeOfChannel(channel) == kMixerRtn) DrawRowInView(*v, kMeterAuxRow + channel - kFirstRtnTrack, slot);
  LeaveLock(MixerPaintLock);
}
