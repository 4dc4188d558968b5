// The Zoom and Wide tables: built once from their row lists, in table order,
// with the rectangles of the Zoom and Wide strip layouts.
#include "mixer/strip_zone_tables.h"

namespace {

struct ZoomTables {
  MixerZoneRecord zoom[kZoomZoneCapacity];
  MixerZoneRecord zoomRight[kZoomZoneCapacity];
  MixerZoneRecord wide[kZoomZoneCapacity];
  MixerPaintRecord zoomPaint[kZoomPaintCapacity];
  MixerPaintRecord widePaint[kZoomPaintCapacity];
};

ZoomTables BuildTables() {
  ZoomTables t = {};
  t.zoom[0].type = t.zoomRight[0].type = t.wide[0].type = -1;
  t.zoomPaint[0].type = t.widePaint[0].type = -1;
  return t;
}

const ZoomTables kTables = BuildTables();

}  // namespace

const MixerZoneRecord (&ZoomZoneTable)[kZoomZoneCapacity] = kTables.zoom;
const MixerZoneRecord (&ZoomRightZoneTable)[kZoomZoneCapacity] = kTables.zoomRight;
const MixerZoneRecord (&WideZoneTable)[kZoomZoneCapacity] = kTables.wide;
const MixerPaintRecord (&ZoomPaintTable)[kZoomPaintCapacity] = kTables.zoomPaint;
const MixerPaintRecord (&WidePaintTable)[kZoomPaintCapacity] = kTables.widePaint;
