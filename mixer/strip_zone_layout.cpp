// The Zoom and Wide tables: built once from the strip layout's rows
// (resources/generators/mixer_strip_layout.h, which the skin generator draws
// the Zoom and Wide strip backgrounds from), in table order.
#include <windows.h>
#include <cstring>
#include "mixer/mixer_value_names.h"
#include "mixer/strip_zone_tables.h"
#include "resources/generators/mixer_strip_layout.h"

namespace sl = strip_layout;
// CopyTables copies the rows as raw bytes, so both structs need the same fields in the same order.
// The size check catches a field added on one side alone; two swapped fields of equal size would
// pass it, so edit both structs together.
static_assert(sizeof(sl::ZoneRow) == sizeof(MixerZoneRecord) && sizeof(sl::PaintRow) == sizeof(MixerPaintRecord),
              "the layout rows are the records");
static_assert(sl::kZoneCapacity == kZoomZoneCapacity && sl::kPaintCapacity == kZoomPaintCapacity, "");
// A row's handler number is copied unchanged and later read as a MixerZoneHandlerCode. A code
// inserted in one enum alone shifts those after it, and clicks would run another control's
// handler; here that stops the build instead.
static_assert(int(sl::kFader) == kZoneBeginFaderDrag && int(sl::kTaperPoint) == kZoneBeginTaperPointDrag &&
                  int(sl::kSlider) == kZoneBeginSliderDrag && int(sl::kXYPad) == kZoneBeginXYPanDrag &&
                  int(sl::kXYText) == kZoneBeginXYPanClickOrDrag && int(sl::kKnob) == kZoneBeginKnobDrag &&
                  int(sl::kStep) == kZoneStepControlValue && int(sl::kMenu) == kZoneShowValueNameMenu &&
                  int(sl::kMenu24) == kZoneShowValueNameMenuWide && int(sl::kKeyMenu) == kZoneShowChannelChoiceMenu &&
                  int(sl::kAuxMenu) == kZoneShowAuxMixMenu && int(sl::kDeviceMenu) == kZoneShowOutputDeviceMenu &&
                  int(sl::kSwitch) == kZoneToggleSwitchZone && int(sl::kPreset) == kZoneApplyPresetZone &&
                  int(sl::kSolo) == kZoneToggleSoloLikeSwitch && int(sl::kAssign) == kZoneToggleOutputSwitch &&
                  int(sl::kExplodeSection) == kZoneExplodeFullMixerSection &&
                  int(sl::kZoomSection) == kZoneZoomToFullMixerSection && int(sl::kLabel) == kZoneEnterChannelLabel &&
                  int(sl::kMeter) == kZoneShowMeterPeakMenu && int(sl::kFxPreWindow) == kZoneShowFxPrePatchesWindow &&
                  int(sl::kFxPostWindow) == kZoneShowFxPostPatchesWindow &&
                  int(sl::kFxFResWindow) == kZoneShowFxFResPatchesWindow,
              "handler codes agree");
static_assert(int(sl::kPaintFader) == kPaintFaderControl && int(sl::kPaintTaperMarks) == kPaintPercentMarkerControl &&
                  int(sl::kPaintSlider) == kPaintSliderKnobControl && int(sl::kPaintXYPointer) == kPaintXYPanPointerControl &&
                  int(sl::kPaintText) == kPaintValueTextControl && int(sl::kPaintXYText) == kPaintSliderValueTextControl &&
                  int(sl::kPaintLabel) == kPaintChannelLabelControl &&
                  int(sl::kPaintNameArea) == kPaintChannelNameAreaControl &&
                  int(sl::kPaintLamp) == kPaintSwitchSpriteControl && int(sl::kPaintEqBar) == kPaintEqBandControl,
              "painter codes agree");
static_assert(int(sl::kLevel) == kNamesLevel && int(sl::kPan) == kNamesPan && int(sl::kEqFreq) == kNamesEqFreq &&
                  int(sl::kEqQ) == kNamesEqQ && int(sl::kEqGain) == kNamesEqGain && int(sl::kMono) == kNamesMono &&
                  int(sl::kKeySource) == kNamesKeySource && int(sl::kRtnSource) == kNamesRtnSource,
              "value-name tables agree");
static_assert(int(sl::kTransportRunning) == kGlobalTransportRunning && int(sl::kTaperEdit) == kGlobalTaperEditMode &&
                  int(sl::kOwnPair) == kGlobalOwnPairFlag,
              "global words agree");

namespace {

struct Built {
  MixerZoneRecord zoom[kZoomZoneCapacity];
  MixerZoneRecord zoomRight[kZoomZoneCapacity];
  MixerZoneRecord wide[kZoomZoneCapacity];
  MixerPaintRecord zoomPaint[kZoomPaintCapacity];
  MixerPaintRecord widePaint[kZoomPaintCapacity];
};

// Each copy takes one record more than the count: the end record, whose type of -1 stops a scan.
// Without it a scan would run on into the zeroed rest of the array, where type 0 reads as an input
// record.
void CopyTables(const sl::Tables& t, MixerZoneRecord* zones, MixerPaintRecord* paints) {
  std::memcpy(zones, t.zones, sizeof(MixerZoneRecord) * (t.zoneCount + 1));
  std::memcpy(paints, t.paints, sizeof(MixerPaintRecord) * (t.paintCount + 1));
}

Built* Build() {
  // Static, because the returned pointer and the table references below are used for the life of
  // the program.
  static Built b;
  static sl::Tables t;
  std::memset(&b, 0, sizeof b);
  sl::BuildTables(&t, false);
  // Both layouts are built in the same t, so the Zoom rows must be copied out before the Wide
  // build reuses it.
  CopyTables(t, b.zoom, b.zoomPaint);
  sl::BuildTables(&t, true);
  CopyTables(t, b.wide, b.widePaint);
  b.zoomRight[0].type = -1;   // the Zoom mixer's right clicks hit no zone
  return &b;
}

// The local static runs Build at the first call only; later calls return the same tables.
const Built& Tables() {
  static const Built* b = Build();
  return *b;
}

}  // namespace

// Binding these references at start-up is what builds the tables. Static initialisers in other
// source files have no fixed order against this one and must not read the tables.
const MixerZoneRecord (&ZoomZoneTable)[kZoomZoneCapacity] = Tables().zoom;
const MixerZoneRecord (&ZoomRightZoneTable)[kZoomZoneCapacity] = Tables().zoomRight;
const MixerZoneRecord (&WideZoneTable)[kZoomZoneCapacity] = Tables().wide;
const MixerPaintRecord (&ZoomPaintTable)[kZoomPaintCapacity] = Tables().zoomPaint;
const MixerPaintRecord (&WidePaintTable)[kZoomPaintCapacity] = Tables().widePaint;

RECT MixerGainReductionWell(bool wide) {
  constexpr sl::Rect zoom = {84, 1736, 89, 1855};   // 6 x 120: the gain-reduction image's size
  // The builder gets no arrays because only its Shift is called, with the well's top y. All edges
  // move by the same dx and dy, so the size stays 6 x 120.
  const sl::Builder b(nullptr, 0, nullptr, 0, 0, wide);
  int dx = 0, dy = 0;
  b.Shift(zoom.t, &dx, &dy);
  return RECT{zoom.l + dx, zoom.t + dy, zoom.r + dx, zoom.b + dy};
}
