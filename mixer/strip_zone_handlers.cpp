// The strip zone handlers and the mixer drag machinery (see
// mixer/strip_zone_handlers.h).
#include "mixer/strip_zone_handlers.h"
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "editing/editing_services.h"
#include "editing/multitrack_view.h"
#include "engine/channel_meters.h"
#include "engine/engine_services.h"
#include "mixer/fader_taper.h"
#include "mixer/full_mixer_view.h"
#include "mixer/mixer_setter.h"
#include "mixer/popup_fader.h"
#include "mixer/strip_order_and_solo.h"
#include "plugins/plugin_services.h"
#include "session/session_services.h"
#include "session/tempo_map.h"
#include "shell/critical_sections.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/text_entry.h"
#include "shell/window_helpers.h"
#include "shell/worker_threads.h"

// Turns a mouse press on a mixer strip zone into drags, steps, menus, toggles and label entry.
// RunMixerZoneHandler stores the zone in CurrentZone, which the handlers read, and most changes go
// out through ApplyMixerControlChange, spread over the strips in MixerSameTypeList. A drag fills
// the shared Drag state and sets the zone's move function. MixerDragMode is then 1 for a one-axis
// drag or 2 for the XY pad, with MixerZoneMouseMove feeding it, while a knob rate drag leaves it
// 0, sets ThreadDragActive and is fed by PumpMixerDrag. EndMixerZoneDrag or a right press ends
// both kinds.
int32_t MixerDragMode = 0;
// Atomic because the drag it marks is started by resuming a worker thread. Its exchange in
// EndKnobRateDrag also decides which caller does the teardown.
std::atomic<int32_t> ThreadDragActive{0};

namespace {

void DefaultDragWait(DWORD ms) { Sleep(ms); }
int DefaultWaitForButtonUp(DWORD ms) { return WaitPumpingMessages(ms, WM_LBUTTONUP); }
UINT DefaultTrackPopupMenu(HMENU menu, int x, int y, HWND owner, UINT align) {
  // TPM_RETURNCMD makes the call return the chosen id, or 0 when the menu is dismissed, and
  // TPM_NONOTIFY keeps it from sending a command message as well. Left alignment needs no bit in
  // the mask because its flag is 0.
  UINT id = static_cast<UINT>(TrackPopupMenu(menu, (align & (TPM_CENTERALIGN | TPM_RIGHTALIGN)) | TPM_TOPALIGN | TPM_RETURNCMD |
                                                       TPM_NONOTIFY | TPM_RIGHTBUTTON,
                                             x, y, 0, owner, nullptr));
  FlushMouseMessages();
  return id;
}

}  // namespace

void (*MixerDragWait)(DWORD) = DefaultDragWait;
// A nonzero result means the button came up within the given milliseconds. The handlers take that
// as a click and zero as a press still held.
int (*MixerWaitForButtonUp)(DWORD) = DefaultWaitForButtonUp;
UINT (*MixerTrackPopupMenu)(HMENU, int, int, HWND, UINT) = DefaultTrackPopupMenu;

namespace {

// Item ids are this base plus an offset from the zone's minimum, so a dismissed menu's 0 falls
// below the range. ShowAuxMixMenu continues with literal ids from 12006 after its six items at the
// base, so the two must be changed together.
constexpr UINT kMenuValueBase = 12000;

bool ValidParameter(int p) { return p >= 0 && p < kMixerParamCount; }
bool ValidChannel(int c) { return c >= 0 && c < kMixerChannelCount; }

// The drag in progress.
struct DragState {
  int32_t lastX, lastY;
  int32_t position;          // pixels along the travel
  int32_t travel;            // travel length in pixels
  // For a fader lowEnd is where the maximum lies, as y grows downward; for a slider the maximum
  // lies at highEnd. The taper drag uses highEnd alone, as the bottom of its travel.
  int32_t lowEnd, highEnd;   // client y of the top and bottom (fader) or x of the left and right (slider) ends
  int32_t scale, yScale;     // pixels x 1000 per value unit
  int32_t xPos, yPos;        // XY pad: pixel positions of both halves
  int32_t xMin, xMax, yMin, yMax;
  int32_t padLeft, padTop, padRight, padBottom;
  int32_t startY;            // knob rate drag
  int32_t taperPoint;        // taper drag: the point moved
};
// One state serves all drags, so just one can run at a time. Each Begin function sets the fields
// its own move function reads; the others keep values from an earlier drag.
DragState Drag;

// The value of the zone's parameter on a channel, held to the zone's range.
int32_t LiveValue(const MixerZoneContext& z, int channel) {
  const MixerZoneRecord& r = z.record;
  if (!ValidChannel(channel) || !ValidParameter(r.parameter)) return r.minimum;
  // std::clamp requires that the minimum is not above the maximum, so a zone record with a
  // parameter must keep that order.
  return std::clamp(MixerParams.live[channel][r.parameter], r.minimum, r.maximum);
}
int32_t LiveValue(const MixerZoneContext& z) { return LiveValue(z, z.channel); }

MixerControlChange ChangeOf(const MixerZoneContext& z, int channel, int parameter, int32_t value, bool group,
                            bool drag = false) {
  MixerControlChange c;
  c.channel = channel;
  c.parameter = parameter;
  c.value = value;
  c.minimum = z.record.minimum;
  c.maximum = z.record.maximum;
  c.linked[0] = z.record.linked[0];
  c.linked[1] = z.record.linked[1];
  c.source = kChangeFromMouse;
  c.echo = 1;
  // Null when nothing is selected, or when the caller passes false because it visits the other
  // strips itself. Passing true and also looping would change those strips twice.
  c.group = group && MixerSameTypeList.count > 0 ? MixerSameTypeList.strips : nullptr;
  c.drag = drag ? 1 : 0;
  return c;
}

// A drag or step: the same difference on the other selected strips, with residue.
void ApplyRelative(const MixerZoneContext& z, int32_t value, bool drag) {
  ApplyMixerControlChange(ChangeOf(z, z.channel, z.record.parameter, std::clamp(value, z.record.minimum, z.record.maximum),
                                   true, drag));
}

// The other selected strips of the gesture, by channel.
template <typename F>
void ForEachOtherSelected(const MixerZoneContext& z, F f) {
  for (int i = 0; i < MixerSameTypeList.count && MixerSameTypeList.strips[i] != -1; i++) {
    int s = MixerSameTypeList.strips[i];
    if (s < 0 || s >= kMixerChannelCount) continue;
    // The list holds strip positions, not channels, so each goes through the order table. The
    // zone's own channel is skipped because the callers have already handled it.
    int channel = MixerStripOrder[s];
    if (channel != z.channel && ValidChannel(channel)) f(channel);
  }
}

// A menu, switch or reset (a drag's when `drag`): every selected strip gets
// the same value. With onlyWithPatch, a selected strip changes only when its
// own value is not 0.
void ApplyAbsolute(const MixerZoneContext& z, int parameter, int32_t value, bool onlyWithPatch = false,
                   bool drag = false) {
  // The limits come from the zone record, so a caller whose parameter has another range must pass
  // a copy of the zone with its own minimum and maximum.
  value = std::clamp(value, z.record.minimum, z.record.maximum);
  // The zone's own strip takes the value even with onlyWithPatch; that test applies to the other
  // strips.
  ApplyMixerControlChange(ChangeOf(z, z.channel, parameter, value, false, drag));
  ForEachOtherSelected(z, [&](int channel) {
    if (onlyWithPatch && MixerParams.live[channel][parameter] == 0) return;
    ApplyMixerControlChange(ChangeOf(z, channel, parameter, value, false, drag));
  });
}

MixerStripView* ViewOf(const MixerZoneContext& z) { return MixerStripViewOf(z.view); }
int32_t HeaderOf(const MixerStripView* v) { return v ? v->headerHeight : 0; }
int32_t ScrollOf(const MixerStripView* v) { return v && v->state ? v->state->verticalOffset : 0; }

// Client bottom of the view window minus nothing (client coordinates have no frame).
int32_t ClientBottom(const MixerStripView* v) {
  RECT r = {0, 0, 0, 0};
  if (v && v->window) GetClientRect(v->window, &r);
  return r.bottom;
}

// Puts the cursor on the knob and captures the mouse for a drag; false when
// the control is scrolled out of reach (the drag does not start). clip is the
// travel in client coordinates, right and bottom exclusive.
bool StartMouseDrag(const MixerZoneContext& z, POINT knob, RECT clip, int cursor, int32_t travelTop) {
  MixerStripView* v = ViewOf(z);
  if (!v || !v->window) return false;
  // Refuses when the top of the travel has scrolled to or past the view's upper edge. A travelTop
  // of 0 switches this test off, as the taper drag does.
  if (ScrollOf(v) >= travelTop && travelTop > 0) return false;
  int32_t bottom = ClientBottom(v);
  if (knob.y > bottom) return false;
  // Keeps the cursor inside the window when the travel runs on below its lower edge.
  if (clip.bottom > bottom) clip.bottom = bottom;
  // ShowCursor counts its calls, so this hide must be matched by the show below on the way
  // through.
  ShowCursor(FALSE);
  POINT screen = knob;
  ClientToScreen(v->window, &screen);
  // SetCursorPos and the clip work in screen coordinates, while the knob and travel are in client
  // coordinates, hence the conversions.
  SetCursorPos(screen.x, screen.y);
  SetCapture(v->window);
  if (cursor >= 0 && cursor < kCursorCount && Shell.cursors[cursor]) SetCursor(Shell.cursors[cursor]);
  ShowCursor(TRUE);
  POINT tl = {clip.left, clip.top}, br = {clip.right, clip.bottom};
  ClientToScreen(v->window, &tl);
  ClientToScreen(v->window, &br);
  RECT s = {tl.x, tl.y, br.x, br.y};
  ClipCursorDelayed(&s);
  // The cursor now sits on the knob, so the mouse message caused by moving it there shows no
  // difference and the move function returns at once.
  Drag.lastX = knob.x;
  Drag.lastY = knob.y;
  MixerDragActive = 1;
  return true;
}

void ReleaseMouseDrag() {
  ClipCursorDelayed(nullptr);
  // A right press has already released the capture before it gets here, so the test lets this run
  // a second time.
  if (GetCapture()) ReleaseCapture();
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  MixerDragActive = 0;
}

// ---- Faders

int32_t FaderTravel(const MixerZoneRecord& r) { return r.drawBottom - r.drawTop; }

void FaderDragMove(MixerZoneContext& z, POINT p) {
  if (p.y == Drag.lastY) return;
  const MixerZoneRecord& r = z.record;
  // Works with the distance since the last message, not the absolute place. With travel 100 and
  // position 40, moving from y 200 to 190 gives 50.
  Drag.position = std::clamp<int32_t>(Drag.position + (Drag.lastY - p.y), 0, Drag.travel);
  Drag.lastY = p.y;
  int32_t value = ControlPositionToValue(z.type, r.parameter, r.minimum, r.maximum, Drag.travel, Drag.position);
  value = std::clamp(value, r.minimum, r.maximum);
  // The ends give the exact limits, whatever the taper conversion rounds to near them.
  if (p.y <= Drag.lowEnd) value = r.maximum;
  if (p.y >= Drag.highEnd) value = r.minimum;
  // Several pixels can give the same value, so an unchanged one is dropped before it reaches the
  // setter.
  if (value != MixerParams.live[z.channel][r.parameter]) ApplyRelative(z, value, true);
}

// ---- Sliders

// The dynamics thresholds the overlay shows (gate floor only from its knob).
bool IsThresholdParameter(int type, int p, bool knob) {
  return type == kMixerInput && (p == kInGateThreshold || p == kInCompThreshold || (knob && p == kInGateFloor));
}


void SliderDragMove(MixerZoneContext& z, POINT p) {
  if (p.x == Drag.lastX) return;
  const MixerZoneRecord& r = z.record;
  Drag.position = std::clamp<int32_t>(Drag.position + (p.x - Drag.lastX), 0, Drag.travel);
  Drag.lastX = p.x;
  // Reverses the scale set in BeginSliderDrag. With travel 50 and values 0 to 127 the scale is
  // 393, so position 25 gives 63. A scale of 0, from a range over 1000 times the travel, would
  // divide by zero and yields the minimum instead.
  int32_t value = Drag.scale > 0 ? r.minimum + Drag.position * 1000 / Drag.scale : r.minimum;
  value = std::clamp(value, r.minimum, r.maximum);
  if (p.x >= Drag.highEnd) value = r.maximum;
  if (p.x <= Drag.lowEnd) value = r.minimum;
  if (value == MixerParams.live[z.channel][r.parameter]) return;
  ApplyRelative(z, value, true);
  if (ThresholdOverlayParameter == r.parameter) {
    // The old overlay is erased before the new one is drawn, and just when the overlay belongs to
    // the parameter being dragged.
    EraseSoundFileThresholdOverlay();
    DrawThresholdOverlay();
  }
}

// ---- XY pad

int32_t HighHalf(int32_t v) { return (v >> 16) & 0xFFFF; }
int32_t LowHalf(int32_t v) { return v & 0xFFFF; }
// The mask keeps a negative y from spilling its sign bits into x. Residues use this: x 1 and y -1
// pack to 0x0001FFFF, and ApplyXY reads the low half back as a signed 16-bit -1.
int32_t Pack(int32_t x, int32_t y) { return (x << 16) | (y & 0xFFFF); }

struct XYLimits { int32_t xMin, xMax, yMin, yMax; };
XYLimits LimitsOf(const MixerZoneRecord& r) {
  return {HighHalf(r.minimum), HighHalf(r.maximum), LowHalf(r.minimum), LowHalf(r.maximum)};
}
// The XY value of a channel, each half held to its limits.
void XYOf(const MixerZoneContext& z, int channel, int32_t* x, int32_t* y) {
  XYLimits l = LimitsOf(z.record);
  int32_t v = ValidChannel(channel) && ValidParameter(z.record.parameter) ? MixerParams.live[channel][z.record.parameter]
                                                                         : 0;
  *x = std::clamp(HighHalf(v), l.xMin, l.xMax);
  *y = std::clamp(LowHalf(v), l.yMin, l.yMax);
}

// Sets the XY value; the other selected strips move by each half's
// difference, each half with its own residue (relative), or take the value
// (absolute). Each strip runs the whole protocol, its automation entry too.
void ApplyXY(const MixerZoneContext& z, int32_t x, int32_t y, bool relative, bool drag) {
  XYLimits l = LimitsOf(z.record);
  int p = z.record.parameter;
  int32_t oldX, oldY;
  // Must be read before the change below, which replaces the live value that the difference is
  // taken from.
  XYOf(z, z.channel, &oldX, &oldY);
  x = std::clamp(x, l.xMin, l.xMax);
  y = std::clamp(y, l.yMin, l.yMax);
  // The group flag is off because a difference on the packed number could carry from y into x. The
  // loop below moves the other strips half by half.
  MixerControlChange c = ChangeOf(z, z.channel, p, Pack(x, y), false, drag);
  ApplyMixerControlChange(c);
  int32_t dx = x - oldX, dy = y - oldY;
  if (relative && dx == 0 && dy == 0) return;
  ForEachOtherSelected(z, [&](int channel) {
    int32_t ox, oy;
    XYOf(z, channel, &ox, &oy);
    int32_t tx = x, ty = y, rx = 0, ry = 0;
    if (relative) {
      // The residue is how far a strip would have gone past its limit. With x at 120, a limit of
      // 127 and dx 10, the target 130 is held to 127 with residue 3. If the next dx is -5, then
      // 127 + 3 - 5 gives 125, so the strip keeps its distance from the dragged one.
      int32_t residue = MixerParams.residue[channel][p];
      tx = ox + static_cast<int16_t>(HighHalf(residue)) + dx;
      ty = oy + static_cast<int16_t>(LowHalf(residue)) + dy;
      int32_t cx = std::clamp(tx, l.xMin, l.xMax), cy = std::clamp(ty, l.yMin, l.yMax);
      rx = tx - cx; ry = ty - cy;
      tx = cx; ty = cy;
    }
    ApplyMixerControlToStrip(c, channel, Pack(tx, ty), Pack(rx, ry));
  });
}

void XYPanDragMove(MixerZoneContext& z, POINT p) {
  if (p.x == Drag.lastX && p.y == Drag.lastY) return;
  Drag.xPos = std::clamp<int32_t>(Drag.xPos + (p.x - Drag.lastX), 0, Drag.padRight - Drag.padLeft);
  // The signs are reversed against x, because moving the mouse up raises y.
  Drag.yPos = std::clamp<int32_t>(Drag.yPos + (Drag.lastY - p.y), 0, Drag.padBottom - Drag.padTop);
  Drag.lastX = p.x;
  Drag.lastY = p.y;
  int32_t x = Drag.scale > 0 ? Drag.xMin + Drag.xPos * 1000 / Drag.scale : Drag.xMin;
  int32_t y = Drag.yScale > 0 ? Drag.yMin + Drag.yPos * 1000 / Drag.yScale : Drag.yMin;
  // At the pad's edges the exact limits replace the scaled values, which round down and could stop
  // short of the maximum.
  if (p.x <= Drag.padLeft) x = Drag.xMin;
  if (p.x >= Drag.padRight) x = Drag.xMax;
  if (p.y >= Drag.padBottom) y = Drag.yMin;
  if (p.y <= Drag.padTop) y = Drag.yMax;
  int32_t ox, oy;
  XYOf(z, z.channel, &ox, &oy);
  if (std::clamp(x, Drag.xMin, Drag.xMax) != ox || std::clamp(y, Drag.yMin, Drag.yMax) != oy) ApplyXY(z, x, y, true, true);
}

// ---- Knobs and sources

bool IsSourceParameter(int type, int p) {
  return (type == kMixerInput && p == kInSource) || (type == kMixerRtn && p == kRtnReturnInput);
}
bool IsRateDragParameter(int type, int p) {
  // Parameter numbers are counted per channel type, so the same number names different controls in
  // each case. Knobs not listed here get the popup fader from BeginKnobDrag instead.
  switch (type) {
    case kMixerInput: return p == 0 || p == 33 || p == 38 || p == 104 || p == 106;
    case kMixerRtn: return p == 0 || p == 3 || p == 5 || p == 8 || p == 45 || p == 47;
    case kMixerOutput: return p == 34 || p == 36;
  }
  return false;
}

// A pair a strip of this type can take: its input device is assigned and
// both sides are free or held by strips of its own kind (an armed record
// track holds its pair against both). The caller refreshes the usage tables.
bool PairUsable(int pair, int type) {
  // Pairs count from 1 and the device arrays from 0, so this range test has to come before the
  // lookup.
  if (pair < 1 || pair > 8) return false;
  if (Prefs.waveInId[pair - 1] == -1) return false;
  return InputPairFreeFor(pair, type == kMixerInput ? kPairInputChannel : kPairReturn);
}
// A source step from `from` by `direction`: the next usable pair, 0 when
// going down finds none, -1 (no change) when going up finds none.
int32_t StepSource(int type, int32_t from, int direction, int32_t maximum) {
  if (direction > 0) {
    for (int32_t k = from + 1; k <= maximum && k <= 8; k++)
      if (PairUsable(k, type)) return k;
    return -1;
  }
  for (int32_t k = from - 1; k >= 1; k--)
    if (PairUsable(k, type)) return k;
  // Going down from pair 3 with 1 and 2 unusable gives 0. From 0 there is nothing lower, and the
  // -1 ends the loop in ApplyKnobStep.
  return from > 0 ? 0 : -1;
}

void ApplyKnobStep(MixerZoneContext& z, int32_t steps, bool drag) {
  const MixerZoneRecord& r = z.record;
  int32_t old = LiveValue(z);
  if (IsSourceParameter(z.type, r.parameter)) {
    int32_t value = old;
    // PairUsable depends on these tables, so they are rebuilt before the search and again after
    // the change, which alters who holds which pair.
    RefreshBusUsageTables();
    for (int32_t i = 0; i < (steps < 0 ? -steps : steps); i++) {
      int32_t next = StepSource(z.type, value, steps > 0 ? 1 : -1, r.maximum);
      if (next < 0) break;
      value = next;
    }
    if (value == old) return;
    MixerControlChange c = ChangeOf(z, z.channel, r.parameter, value, false, drag);
    ApplyMixerControlChange(c);
    // Clearing the source spreads to the selected strips, but a chosen pair goes to this strip
    // alone.
    if (value == 0)
      ForEachOtherSelected(z, [&](int ch) { ApplyMixerControlChange(ChangeOf(z, ch, r.parameter, 0, false, drag)); });
    RefreshBusUsageTables();
    return;
  }
  int32_t value = std::clamp(old + steps, r.minimum, r.maximum);
  if (value != old) ApplyRelative(z, value, drag);
}

void KnobDragMove(MixerZoneContext& z, POINT p) {
  int32_t d = p.y - Drag.startY;
  // The speed follows the distance from the centre: 12 pixels give 4 steps a call, or 8 with
  // Shift, and less than 3 pixels give none.
  int32_t steps = (d < 0 ? -d : d) / 3;
  if (IsKeyDown(VK_SHIFT)) steps *= 2;
  if (steps == 0) return;
  // Small offsets wait 150 ms in all and larger ones 50, which makes one or two steps at a time
  // easier to control. The waits block the calling thread.
  if (steps <= 2) MixerDragWait(100);
  MixerDragWait(50);
  ApplyKnobStep(z, d < 0 ? steps : -steps, true);
}

// The popup fader beside the zone's draw rectangle.
POINT PopupPointOf(const MixerZoneContext& z) {
  MixerStripView* v = ViewOf(z);
  // Zone records are in strip coordinates. Adding the header and subtracting the scroll gives
  // client y, and stripOffset does the same for x; the drag code uses the same conversion.
  POINT p = {z.stripOffset + z.record.drawRight + 12, z.record.drawTop + HeaderOf(v) - ScrollOf(v)};
  if (v && v->window) ClientToScreen(v->window, &p);
  return p;
}

// ---- Menus

void AddMenuItem(HMENU menu, UINT id, const char* text, bool checked, bool bold, bool greyed, bool newColumn) {
  MENUITEMINFOA mi = {};
  mi.cbSize = sizeof mi;
  mi.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE | MIIM_FTYPE;
  mi.fType = newColumn ? MFT_MENUBARBREAK : 0;
  // The default state draws the item in bold, and the value menus use it to mark the reset value.
  mi.fState = (checked ? MFS_CHECKED : 0) | (bold ? MFS_DEFAULT : 0) | (greyed ? MFS_GRAYED : 0);
  mi.wID = id;
  mi.dwTypeData = const_cast<char*>(text);
  // Inserting by position at the current item count appends the item.
  InsertMenuItemA(menu, GetMenuItemCount(menu), TRUE, &mi);
}

UINT RunMenu(HMENU menu, const MixerZoneContext& z) {
  POINT c;
  GetCursorPos(&c);
  MixerStripView* v = ViewOf(z);
  UINT id = MixerTrackPopupMenu(menu, c.x, c.y, v && v->window ? v->window : Shell.mainWindow, TPM_LEFTALIGN);
  // The menu is destroyed here, so the caller must not use the handle afterwards; the id is all
  // that remains.
  DestroyMenu(menu);
  return id;
}

// A value-name menu over the zone's range (entryBytes 10 or 24).
void ValueMenu(bool wide) {
  MixerZoneContext& z = CurrentZone;
  const MixerZoneRecord& r = z.record;
  if (!ValidParameter(r.parameter) || r.maximum < r.minimum) return;
  int32_t current = LiveValue(z);
  HMENU menu = CreatePopupMenu();
  char text[64];
  for (int32_t v = r.minimum; v <= r.maximum; v++) {
    const char* name = MixerValueName(r.valueNames, v);
    std::snprintf(text, sizeof text, "%.*s", wide ? kMixerLongNameBytes : kMixerValueNameBytes, name);
    // The id holds the distance from the minimum, so a negative minimum works too: with -5, id
    // 12000 means -5 and 12005 means 0. A new column starts after every 32 items.
    AddMenuItem(menu, kMenuValueBase + static_cast<UINT>(v - r.minimum), text, v == current, v == r.resetValue, false,
                v > r.minimum && (v - r.minimum) % 32 == 0);
  }
  UINT id = RunMenu(menu, z);
  if (id < kMenuValueBase || id > kMenuValueBase + static_cast<UINT>(r.maximum - r.minimum)) return;
  int32_t value = r.minimum + static_cast<int32_t>(id - kMenuValueBase);
  if (value == current) return;
  ApplyAbsolute(z, r.parameter, value);
}

// Label offset of a label zone (0, or 14 for the aux masters) held to the table.
int LabelIndexOf(const MixerZoneContext& z) {
  int index = z.channel + (z.record.maximum == 14 ? 14 : 0);
  return index >= 0 && index < kMixerLabelCount ? index : -1;
}

int ChannelNumberInType(int channel) {
  int type = MixerChannelTypeOfChannel(channel);
  return type == kMixerInput ? channel + 1 : type == kMixerRtn ? channel - kFirstRtnTrack + 1
                                                                 : channel - kFirstOutputTrack + 1;
}

// The own-pair rule of an output's assign block: the assign parameter
// (4 + k) of pair k + 1 is set to value on output channel `channel`.
void SetOutputAssign(const MixerZoneContext& z, int channel, int parameter, int32_t value) {
  int n = channel - kFirstOutputTrack;
  if (n < 0 || n >= kOutputTracks) return;
  // Output n owns pair n + 1. For n = 2 that is the third assign parameter, and
  // ReservedOutputFlags[2] records that the output holds it as its own.
  int own = kOutDeviceAssign1 + n;
  MixerZoneContext c = z;
  // Assigns are plain 0 or 1, so a copy of the zone gets that range whatever the clicked record
  // carries.
  c.channel = channel;
  c.record.minimum = 0;
  c.record.maximum = 1;
  if (parameter == own) {
    if (value) {
      // The other assigns are cleared before the final write below, so the own assign written last
      // is the one that stands.
      ClearOutputAssigns(GetMixerStripOfChannel(channel));
      ReservedOutputFlags[n] = 1;
    } else {
      ReservedOutputFlags[n] = 0;
    }
  } else if (value && ReservedOutputFlags[n]) {
    // Own pair and other pairs exclude each other. Turning pair 1 on for an output that holds its
    // own pair 3 first sets pair 3 to 0 and drops the flag, then sets pair 1.
    ApplyMixerControlChange(ChangeOf(c, channel, own, 0, false));
    ReservedOutputFlags[n] = 0;
  }
  ApplyMixerControlChange(ChangeOf(c, channel, parameter, value, false));
}

// Solo of the zone's strip and of every other selected strip set to `value`;
// a strip whose solo already holds it is left alone, so that its count is
// not raised or lowered twice.
void SetSoloOfGesture(const MixerZoneContext& z, int parameter, int32_t value) {
  auto solo = [&](int channel) {
    if (MixerParams.live[channel][parameter] == value) return;
    // Raised around this single call and lowered again, so no other write runs with it set.
    SoloWriteThrough = 1;
    SetMixerControl(0, channel, parameter, value, 0, 1, 0);
    SoloWriteThrough = 0;
    int strip = GetMixerStripOfChannel(channel);
    // This path does not go through ApplyMixerControlChange, so the solo count, the repaint and
    // the controller output are done here, after the value is stored.
    if (value) SoloOnMixerStrip(strip);
    else SoloOffMixerStrip(strip);
    RepaintMixerControlInViews(channel, parameter);
    QueueControllerOut(0, channel, parameter, value);
  };
  solo(z.channel);
  ForEachOtherSelected(z, solo);
}

}  // namespace

// ---------------------------------------------------------------------------
// Drags

void BeginFaderDrag() {
  MixerZoneContext& z = CurrentZone;
  const MixerZoneRecord& r = z.record;
  if (!ValidParameter(r.parameter)) return;
  MixerStripView* v = ViewOf(z);
  int32_t header = HeaderOf(v), scroll = ScrollOf(v);
  Drag.travel = FaderTravel(r);
  if (Drag.travel <= 0) return;
  Drag.position = std::clamp(ControlValueToPosition(z.type, r.parameter, r.minimum, r.maximum, Drag.travel, LiveValue(z)),
                        0, Drag.travel);
  // With a draw range of 20 to 120, header 30, scroll 10 and position 75, the knob lands at client
  // y 65 and the travel starts at 40.
  POINT knob = {z.stripOffset + (r.drawLeft + r.drawRight) / 2, r.drawBottom - Drag.position + header - scroll};
  Drag.lowEnd = r.drawTop + header - scroll;
  Drag.highEnd = r.drawBottom + header - scroll + 1;
  RECT clip = {z.stripOffset + r.drawLeft, Drag.lowEnd, z.stripOffset + r.drawRight, Drag.highEnd};
  // Nothing is marked as a drag until the mouse has been captured, so a refused start leaves move
  // and MixerDragMode as they were.
  if (!StartMouseDrag(z, knob, clip, kCursorHand, r.drawTop)) return;
  z.move = FaderDragMove;
  MixerDragMode = 1;
}

void BeginTaperPointDrag() {
  MixerZoneContext& z = CurrentZone;
  const MixerZoneRecord& r = z.record;
  if (z.view != kMixerViewExploded || !CustomTaperEditing) return;
  MixerStripView* v = ViewOf(z);
  int32_t header = HeaderOf(v), scroll = ScrollOf(v), travel = r.drawBottom - r.drawTop;
  if (travel <= 0) return;
  static const int kMovable[3] = {1, 2, 4};
  int best = -1, bestDistance = 0;
  int32_t clickY = z.client.y;
  for (int point : kMovable) {
    int32_t y = r.drawBottom + header - travel * LiveFaderTaper.position[point] / 100 - scroll;
    int32_t d = std::abs(y - clickY);
    // Picks the movable point nearest to the click; at equal distance the earlier one in the list
    // stays.
    if (best < 0 || d < bestDistance) { best = point; bestDistance = d; }
  }
  auto yOf = [&](int point) { return r.drawBottom + header - travel * LiveFaderTaper.position[point] / 100 - scroll; };
  POINT knob = {z.stripOffset + (r.drawLeft + r.drawRight) / 2, yOf(best)};
  // The cursor is held one pixel wide and ten pixels clear of both neighbouring points, so the
  // points keep their order. Neighbours too close for that would turn the rectangle over, and the
  // next line then leaves it one row high.
  RECT clip = {knob.x, yOf(best + 1) + 10, knob.x + 1, yOf(best - 1) - 10 + 1};
  if (clip.bottom <= clip.top) clip.bottom = clip.top + 1;
  Drag.taperPoint = best;
  Drag.highEnd = r.drawBottom + header - scroll;
  Drag.travel = travel;
  if (!StartMouseDrag(z, knob, clip, kCursorHand, 0)) return;
  z.move = [](MixerZoneContext& zone, POINT p) {
    // The height above the bottom as a percentage of the travel: with the bottom at 300, travel
    // 200 and the mouse at 150 the result is 75.
    const int32_t percent = std::clamp<int32_t>((Drag.highEnd - p.y) * 100 / Drag.travel, 0, 100);
    const int32_t before = LiveFaderTaper.position[Drag.taperPoint];
    MoveCustomTaperNode(Drag.taperPoint, percent);
    // Compares the stored position rather than the requested one, so a move that had no effect
    // causes no repaint and does not mark the session as modified.
    if (LiveFaderTaper.position[Drag.taperPoint] == before) return;
    PaintExplodedMixerControl(zone.slot, kInTerminator);
    RefreshMixerFromAutomation(MtCursor, 1);
    SessionModified = true;
  };
  MixerDragMode = 1;
}

void BeginSliderDrag() {
  MixerZoneContext& z = CurrentZone;
  const MixerZoneRecord& r = z.record;
  // An empty range is refused here because the scale below divides by it.
  if (!ValidParameter(r.parameter) || r.maximum <= r.minimum) return;
  MixerStripView* v = ViewOf(z);
  int32_t header = HeaderOf(v), scroll = ScrollOf(v);
  Drag.travel = r.drawRight - r.drawLeft;
  if (Drag.travel <= 0) return;
  Drag.scale = Drag.travel * 1000 / (r.maximum - r.minimum);
  Drag.position = std::clamp(Drag.scale * (LiveValue(z) - r.minimum) / 1000, 0, Drag.travel);
  POINT knob = {z.stripOffset + r.drawLeft + Drag.position, (r.drawTop + r.drawBottom) / 2 + header - scroll};
  Drag.lowEnd = z.stripOffset + r.drawLeft;
  Drag.highEnd = z.stripOffset + r.drawRight;
  // The clip excludes its right edge, so the + 1 lets the cursor reach highEnd, where the move
  // function gives the exact maximum.
  RECT clip = {Drag.lowEnd, r.drawTop + header - scroll, Drag.highEnd + 1, r.drawBottom + header - scroll};
  if (!StartMouseDrag(z, knob, clip, kCursorHand, r.drawTop)) return;
  // The overlay appears only once the drag has really started, so a refused start leaves none
  // behind.
  if (IsThresholdParameter(z.type, r.parameter, false)) {
    ThresholdOverlayParameter = r.parameter;
    DrawThresholdOverlay();
  }
  z.move = SliderDragMove;
  MixerDragMode = 1;
}

void BeginXYPanDrag() {
  MixerZoneContext& z = CurrentZone;
  const MixerZoneRecord& r = z.record;
  if (!ValidParameter(r.parameter)) return;
  XYLimits l = LimitsOf(r);
  // Both halves need a real range, as each is a divisor below.
  if (l.xMax <= l.xMin || l.yMax <= l.yMin) return;
  MixerStripView* v = ViewOf(z);
  int32_t header = HeaderOf(v), scroll = ScrollOf(v);
  int32_t x, y;
  XYOf(z, z.channel, &x, &y);
  Drag.xMin = l.xMin; Drag.xMax = l.xMax; Drag.yMin = l.yMin; Drag.yMax = l.yMax;
  Drag.scale = (r.drawRight - r.drawLeft) * 1000 / (l.xMax - l.xMin);
  Drag.yScale = (r.drawBottom - r.drawTop) * 1000 / (l.yMax - l.yMin);
  Drag.xPos = Drag.scale * (x - l.xMin) / 1000;
  Drag.yPos = Drag.yScale * (y - l.yMin) / 1000;
  Drag.padLeft = z.stripOffset + r.drawLeft;
  Drag.padRight = z.stripOffset + r.drawRight;
  Drag.padTop = r.drawTop + header - scroll;
  Drag.padBottom = r.drawBottom + header - scroll;
  // The y position counts up from the lower edge of the pad, the x position from the left edge.
  POINT knob = {Drag.padLeft + Drag.xPos, Drag.padBottom - Drag.yPos};
  RECT clip = {Drag.padLeft, Drag.padTop, Drag.padRight + 1, Drag.padBottom + 1};
  if (!StartMouseDrag(z, knob, clip, kCursorHand, r.drawTop)) return;
  z.move = XYPanDragMove;
  // Mode 2 makes a right press reset the pad by halves instead of through ResetZoneToDefault.
  MixerDragMode = 2;
}

void BeginXYPanClickOrDrag() {
  MixerZoneContext& z = CurrentZone;
  const MixerZoneRecord& r = z.record;
  if (!ValidParameter(r.parameter)) return;
  bool xHalf = z.stripX < (r.drawLeft + r.drawRight) / 2;
  // A press held for 200 ms opens the popup fader; a shorter one is a click and makes one step.
  // The codes 2 for x and 3 for y are those ResetXYPanToDefault tests.
  if (!MixerWaitForButtonUp(200)) {
    POINT p = PopupPointOf(z);
    ShowPopupFaderForPairHalf(p.x, p.y, xHalf ? 2 : 3);
    return;
  }
  bool lower = z.stripY > (r.hitTop + r.hitBottom) / 2;
  int32_t x, y;
  XYOf(z, z.channel, &x, &y);
  // The left side of the zone steps x and the right side y. The lower half raises x but lowers y,
  // and the upper half does the reverse.
  if (xHalf) x += lower ? 1 : -1;
  else y += lower ? -1 : 1;
  ApplyXY(z, x, y, true, false);
}

void BeginKnobDrag() {
  MixerZoneContext& z = CurrentZone;
  const MixerZoneRecord& r = z.record;
  if (!ValidParameter(r.parameter)) return;
  // The overlay is drawn before the wait, so it is visible while the button is held; the click
  // path below erases it again.
  if (IsThresholdParameter(z.type, r.parameter, true)) {
    ThresholdOverlayParameter = r.parameter;
    DrawThresholdOverlay();
  }
  if (MixerWaitForButtonUp(200)) {
    // A click above the middle raises the value by one, a click below lowers it.
    bool up = z.stripY < (r.drawTop + r.drawBottom) / 2;
    ApplyKnobStep(z, up ? 1 : -1, false);
    EraseSoundFileThresholdOverlay();
    return;
  }
  MixerStripView* v = ViewOf(z);
  if (!v || !v->window) return;
  if (!IsRateDragParameter(z.type, r.parameter)) {
    POINT p = PopupPointOf(z);
    ShowPopupFaderForValue(p.x, p.y);
    return;
  }
  int32_t header = HeaderOf(v), scroll = ScrollOf(v);
  POINT centre = {z.stripOffset + (r.drawLeft + r.drawRight) / 2, (r.drawTop + r.drawBottom) / 2 + header - scroll};
  POINT screen = centre;
  ClientToScreen(v->window, &screen);
  SetCursorPos(screen.x, screen.y);
  POINT top = {centre.x, r.drawTop + header - scroll}, bottom = {centre.x + 1, r.drawBottom + header - scroll + 1};
  ClientToScreen(v->window, &top);
  ClientToScreen(v->window, &bottom);
  RECT clip = {top.x, top.y, bottom.x, bottom.y};
  ClipCursorDelayed(&clip);
  if (Shell.cursors[kCursorPlusMinus]) SetCursor(Shell.cursors[kCursorPlusMinus]);
  // The cursor was just placed on the centre, so the drag begins at distance 0 and changes nothing
  // until the mouse moves.
  Drag.startY = centre.y;
  z.move = KnobDragMove;
  MixerDragActive = 1;
  // The start point and move function are set before the flag is stored and the thread resumed,
  // because PumpMixerDrag tests the flag first and then uses them.
  ThreadDragActive.store(1);
  ResumeWorkerThread(kDragFollowThread);
}

void PumpMixerDrag() {
  if (!ThreadDragActive.load()) return;
  MixerZoneContext& z = CurrentZone;
  MixerStripView* v = ViewOf(z);
  if (!v || !v->window || !z.move) return;
  POINT p;
  if (!GetCursorPos(&p)) return;
  ScreenToClient(v->window, &p);
  // On the centre line nothing happens. Anywhere else the move function runs on each call even if
  // the mouse rests, which is what makes the value keep changing.
  if (p.y == Drag.startY) return;
  z.client = p;
  z.move(z, p);
}

void EndKnobRateDrag() {
  // The exchange lets the first caller do the teardown and makes later calls return at once, so
  // this can be called when no rate drag is running.
  if (!ThreadDragActive.exchange(0)) return;
  ClipCursorDelayed(nullptr);
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  MixerDragActive = 0;
  RequestWorkerThreadSuspend(kDragFollowThread);
  CurrentZone.move = nullptr;
}

bool MixerZoneDragBusy() { return MixerDragMode != 0 || ThreadDragActive.load() != 0; }

void MixerZoneMouseMove(POINT client) {
  if (MixerDragMode == 0 || !CurrentZone.move) return;
  CurrentZone.client = client;
  CurrentZone.move(CurrentZone, client);
}

void EndMixerZoneDrag(int) {
  if (MixerDragMode != 0) {
    // Cleared before the capture is released, because ReleaseCapture sends a message to the
    // window, and code run from it should find no drag in progress.
    MixerDragMode = 0;
    CurrentZone.move = nullptr;
    ReleaseMouseDrag();
  }
  EndKnobRateDrag();
}

bool RightPressDuringMixerDrag(int) {
  // Kept before the state is cleared, since it chooses the kind of reset below.
  int mode = MixerDragMode;
  if (mode == 0 && !ThreadDragActive.load()) return false;
  if (mode != 0) {
    MixerDragMode = 0;
    CurrentZone.move = nullptr;
    if (GetCapture()) ReleaseCapture();
  }
  EndKnobRateDrag();
  // A half of 0 resets both x and y.
  if (mode == 2) ResetXYPanToDefault(0);
  else ResetZoneToDefault();
  ReleaseMouseDrag();
  // True tells the caller that the press belonged to a drag; with no drag running the answer is
  // false and nothing is changed.
  return true;
}

void ResetZoneToDefault() {
  MixerZoneContext& z = CurrentZone;
  const MixerZoneRecord& r = z.record;
  ClipCursorDelayed(nullptr);
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  if (r.resetValue == -1 || !ValidParameter(r.parameter) || !ValidChannel(z.channel)) return;
  int32_t value = LiveValue(z);
  // With a reset window, only values near the default go back to it: for default 64 and window 10,
  // a value of 70 is reset and 80 stays. A window of -1 resets from anywhere.
  if (r.resetWindow != -1 && std::abs(value - r.resetValue) > r.resetWindow) return;
  ApplyAbsolute(z, r.parameter, r.resetValue, false, true);
  if (IsSourceParameter(z.type, r.parameter)) RefreshBusUsageTables();
}

void ResetXYPanToDefault(int half) {
  MixerZoneContext& z = CurrentZone;
  const MixerZoneRecord& r = z.record;
  ClipCursorDelayed(nullptr);
  if (r.resetValue == -1 || !ValidParameter(r.parameter)) return;
  int32_t x, y;
  XYOf(z, z.channel, &x, &y);
  // Half 2 resets x alone, 3 resets y alone, and other values reset both. The half left out keeps
  // its current value.
  if (half != 3) x = HighHalf(r.resetValue);
  if (half != 2) y = LowHalf(r.resetValue);
  ApplyXY(z, x, y, false, true);
}

void ApplyXYPanPairValue(int32_t x, int32_t y) {
  const MixerZoneContext& z = CurrentZone;
  if (!ValidParameter(z.record.parameter) || !ValidChannel(z.channel)) return;
  // Relative, so the other selected strips move by the same differences instead of taking this
  // pair.
  ApplyXY(z, x, y, true, true);
}

// ---------------------------------------------------------------------------
// Clicks

void StepControlValue() {
  MixerZoneContext& z = CurrentZone;
  const MixerZoneRecord& r = z.record;
  if (!ValidParameter(r.parameter)) return;
  bool ctrl = IsKeyDown(VK_CONTROL) != 0;
  int32_t step;
  // Step zones do not use their draw fields as a rectangle. With drawLeft set, it is the dividing
  // x and drawTop the Ctrl step: for 30 and 10, a Ctrl click at x 12 gives -10 and a plain one -1.
  if (r.drawLeft != 0) {
    int32_t big = r.drawTop != 0 ? r.drawTop : 1;
    step = (ctrl ? big : 1) * (z.stripX < r.drawLeft ? -1 : 1);
  } else {
    // Here drawTop is the dividing y and drawRight the Ctrl step, with a click above the line
    // raising the value.
    int32_t big = r.drawRight != 0 ? r.drawRight : 1;
    step = (ctrl ? big : 1) * (z.stripY < r.drawTop ? 1 : -1);
  }
  int32_t value = std::clamp(LiveValue(z) + step, r.minimum, r.maximum);
  if (value != LiveValue(z)) ApplyRelative(z, value, false);
}

void ShowValueNameMenu() { ValueMenu(false); }
void ShowValueNameMenuWide() {
  ValueMenu(true);
  const MixerZoneContext& z = CurrentZone;
  if (z.type == kMixerInput && z.record.parameter == kInMonoMode) RefreshBusUsageTables();
}

void ShowChannelChoiceMenu() {
  MixerZoneContext& z = CurrentZone;
  const MixerZoneRecord& r = z.record;
  if (!ValidParameter(r.parameter) || r.maximum < r.minimum) return;
  int32_t current = LiveValue(z);
  HMENU menu = CreatePopupMenu();
  AddMenuItem(menu, kMenuValueBase, MixerValueName(r.valueNames, 0), current == r.minimum, r.resetValue == r.minimum,
              false, false);
  char text[80];
  int items = 1;
  for (int32_t ch = r.minimum; ch < r.maximum && ch < kMixerChannelCount; ch++, items++) {
    int type = MixerChannelTypeOfChannel(ch);
    const char* kind = type == kMixerInput ? "Chn" : type == kMixerRtn ? "Rtn" : "Out";
    int n = std::snprintf(text, sizeof text, "[%s %.02u]", kind, static_cast<unsigned>(ChannelNumberInType(ch)));
    if (MixerLabels[ch][0]) std::snprintf(text + n, sizeof text - n, " - %.23s", MixerLabels[ch]);
    // Value r.minimum is the entry for no channel, so channels are stored one higher: channel 4
    // becomes value 5.
    int32_t value = ch - r.minimum + 1 + r.minimum;
    // The count includes the first entry, so a new column begins at each 30th item.
    AddMenuItem(menu, kMenuValueBase + static_cast<UINT>(value - r.minimum), text, value == current,
                value == r.resetValue, false, items % 30 == 0);
  }
  UINT id = RunMenu(menu, z);
  if (id < kMenuValueBase) return;
  int32_t value = static_cast<int32_t>(id - kMenuValueBase) + r.minimum;
  if (value > r.maximum || value == current) return;
  ApplyAbsolute(z, r.parameter, value);
}

void ShowAuxMixMenu() {
  MixerZoneContext& z = CurrentZone;
  int aux = z.record.minimum;
  // An aux outside 1 to 6 means that no single mix was clicked. The commands are then greyed and
  // the result is ignored below.
  bool area = aux < 1 || aux > 6;
  HMENU menu = CreatePopupMenu();
  AddMenuItem(menu, 19810, "Solo Aux Mix Out-Device", false, false, area, false);
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  char text[64];
  for (int n = 1; n <= 6; n++) {
    const char* label = MixerLabels[kMixerAuxMasterLabel1 + n - 1];
    std::snprintf(text, sizeof text, "[Aux Send %u] - %.23s", n, label[0] ? label : "No Label");
    AddMenuItem(menu, kMenuValueBase + n - 1, text, false, false, false, false);
  }
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AddMenuItem(menu, 12006, "Duplicate Main Mix", false, false, area, false);
  for (int n = 1; n <= 6; n++) {
    std::snprintf(text, sizeof text, "Duplicate Aux-%u Mix", n);
    // Id 12006 plus n names the source mix, with 0 for the main mix. A mix cannot be duplicated
    // onto itself, so its own entry is greyed.
    AddMenuItem(menu, 12006 + n, text, false, false, area || n == aux, false);
  }
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AddMenuItem(menu, 19802, "Engage Aux Mix", false, false, area, false);
  AddMenuItem(menu, 19804, "Disengage Aux Mix", false, false, area, false);
  AddMenuItem(menu, 19806, "Set Aux Mix To Pre Fader", false, false, area, false);
  AddMenuItem(menu, 19808, "Set Aux Mix To Pst Fader", false, false, area, false);
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AddMenuItem(menu, 19800, "Clear Aux Mix", false, false, area, false);
  UINT id = RunMenu(menu, z);
  if (area) return;
  switch (id) {
    case 19810: SoloAuxMixOutDevice(aux); break;
    case 19802: EngageAuxMix(aux); break;
    case 19804: DisengageAuxMix(aux); break;
    case 19806: SetAuxMixPre(aux); break;
    case 19808: SetAuxMixPost(aux); break;
    case 19800: ClearAuxMix(aux); break;
    default:
      // Id 12009 gives source 3. The label items, 12000 to 12005, fall below this range and do
      // nothing.
      if (id >= 12006 && id <= 12012 && static_cast<int>(id - 12006) != aux) DuplicateMixToAux(id - 12006, aux);
  }
}

void ShowOutputDeviceMenu() {
  MixerZoneContext& z = CurrentZone;
  const MixerZoneRecord& r = z.record;
  if (!ValidParameter(r.parameter)) return;
  // The record's limits act as mode marks here. A minimum of 1 lists input devices. A maximum of 3
  // means one parameter holds the pair number, 0 for none; otherwise each pair has its own
  // parameter, from r.parameter upward.
  bool inputs = r.minimum == 1, valueMode = r.maximum == 3;
  bool running = MixerTransportRunning();
  int32_t current = MixerParams.live[z.channel][r.parameter];
  current = std::clamp(current, 0, 8);
  HMENU menu = CreatePopupMenu();
  char text[96];
  if (valueMode && r.valueNames != -1) {
    std::snprintf(text, sizeof text, "[- - -]\t%.10s", MixerValueName(r.valueNames, 0));
    AddMenuItem(menu, kMenuValueBase, text, current == 0, true, running, false);
  }
  // PairUsable reads these tables while the items are built, so they must be current first.
  if (inputs) RefreshBusUsageTables();
  for (int p = 1; p <= 8; p++) {
    int32_t device = inputs ? Prefs.waveInId[p - 1] : Prefs.waveOutId[p - 1];
    const char* name = inputs ? Prefs.waveInName[p - 1] : Prefs.waveOutName[p - 1];
    if (device == -1) std::snprintf(text, sizeof text, "[%u-%u]\t(Dev %02u) - - - -", 2 * p - 1, 2 * p, p);
    else std::snprintf(text, sizeof text, "[%u-%u]\t(Dev %02u) - %.32s", 2 * p - 1, 2 * p, p, name);
    bool checked = valueMode ? current == p
                             : ValidParameter(r.parameter + p - 1) &&
                                   MixerParams.live[z.channel][r.parameter + p - 1] == r.resetValue;
    // With the transport running all device items are greyed, so no choice can be made.
    bool greyed = running;
    if (inputs) greyed = greyed || device == -1 || !PairUsable(p, z.type);
    else if (z.type == kMixerRtn && r.parameter == kRtnAuxMasterOut) greyed = greyed || device == -1;
    AddMenuItem(menu, kMenuValueBase + p, text, checked, false, greyed, false);
  }
  UINT id = RunMenu(menu, z);
  if (id < kMenuValueBase || id > kMenuValueBase + 8) return;
  int p = static_cast<int>(id - kMenuValueBase);
  if (valueMode) {
    if (p == current) return;
    MixerZoneContext c = z;
    // The record's own limits are mode marks, and clamping to them would turn pair 8 into 3, so
    // the copy carries the real range.
    c.record.minimum = 0;
    c.record.maximum = 8;
    ApplyAbsolute(c, r.parameter, p);
  } else {
    if (p < 1) return;
    int parameter = r.parameter + p - 1;
    // This mode switches a pair to the reset value and never back, so choosing a checked entry
    // changes nothing.
    if (!ValidParameter(parameter) || MixerParams.live[z.channel][parameter] == r.resetValue) return;
    // Output assigns go through SetOutputAssign so that the own-pair rule holds on each selected
    // strip.
    if (z.type == kMixerOutput && r.parameter == kOutDeviceAssign1) {
      SetOutputAssign(z, z.channel, parameter, r.resetValue);
      ForEachOtherSelected(z, [&](int ch) { SetOutputAssign(z, ch, parameter, r.resetValue); });
    } else {
      MixerZoneContext c = z;
      c.record.minimum = 0;
      c.record.maximum = 1;
      ApplyAbsolute(c, parameter, r.resetValue);
    }
  }
  RefreshBusUsageTables();
}

void ToggleSwitchZone() {
  MixerZoneContext& z = CurrentZone;
  const MixerZoneRecord& r = z.record;
  int p = r.parameter;
  if (!ValidParameter(p)) return;
  if (z.type == kMixerInput && p >= 82 && p <= 97) return;
  if (z.type == kMixerRtn && p >= 23 && p <= 38) return;
  int32_t old = MixerParams.live[z.channel][p];
  // Any value other than the minimum goes to the minimum. The result is worked out once from the
  // clicked strip, so the selection ends up equal rather than each strip flipping its own state.
  int32_t value = old == r.minimum ? r.maximum : r.minimum;
  bool fx = (z.type == kMixerInput && (p == kInFxPreSw || p == kInFxPostSw)) ||
            (z.type == kMixerRtn && (p == kRtnFxPreSw || p == kRtnFxPostSw)) ||
            (z.type == kMixerOutput && (p == kOutFxPreSw || p == kOutFxPostSw));
  // For the effect switches, a selected strip whose own value is 0 is left alone.
  ApplyAbsolute(z, p, value, fx);
  // Solo follows key listen on every strip the switch moved.
  if (z.type == kMixerInput && p == kInKeyListen && !MixerSolo.followsHotTrack)
    SetSoloOfGesture(z, kInSolo, value == r.minimum ? 0 : 1);
  if (z.type == kMixerInput && p == kInMonoMode) RefreshBusUsageTables();
}

void ApplyPresetZone() {
  MixerZoneContext& z = CurrentZone;
  const MixerZoneRecord& r = z.record;
  if (z.type != kMixerInput || !ValidParameter(r.parameter)) return;
  static const int kEqGains[5] = {19, 16, 13, 10, 7};
  // The button is set to its maximum and painted first, then returned to its minimum after the
  // wait below, so it is seen pressed for about 100 ms.
  SetMixerControl(0, z.channel, r.parameter, r.maximum, r.minimum, r.maximum, 0);
  RepaintMixerControlInViews(z.channel, r.parameter);
  for (int p : kEqGains) {
    // Each gain needs its own range, and the button's linked parameters must not come along, so
    // the change runs on an adjusted copy. The value 30 is the middle of 0 to 60.
    MixerZoneContext g = z;
    g.record.parameter = p;
    g.record.minimum = 0;
    g.record.maximum = 60;
    g.record.linked[0] = g.record.linked[1] = -1;
    ApplyAbsolute(g, p, 30);
  }
  SessionModified = true;
  MixerDragWait(100);
  SetMixerControl(0, z.channel, r.parameter, r.minimum, r.minimum, r.maximum, 0);
  RepaintMixerControlInViews(z.channel, r.parameter);
  ForEachOtherSelected(z, [&](int ch) { SetMixerControl(0, ch, r.parameter, r.minimum, r.minimum, r.maximum, 0); });
}

void ToggleSoloLikeSwitch() {
  MixerZoneContext& z = CurrentZone;
  const MixerZoneRecord& r = z.record;
  // While solo follows the HotTrack, solo is not set by hand and the click has no effect.
  if (MixerSolo.followsHotTrack || !ValidParameter(r.parameter)) return;
  SetSoloOfGesture(z, r.parameter, MixerParams.live[z.channel][r.parameter] == r.minimum ? r.maximum : r.minimum);
}

void ToggleOutputSwitch() {
  MixerZoneContext& z = CurrentZone;
  int p = z.record.parameter;
  if (z.type != kMixerOutput || p < kOutDeviceAssign1 || p > 11) return;
  int32_t value = MixerParams.live[z.channel][p] == z.record.minimum ? z.record.maximum : z.record.minimum;
  SetOutputAssign(z, z.channel, p, value);
  ForEachOtherSelected(z, [&](int ch) {
    // Unlike the other switches, each selected strip flips its own assign, so strips that differed
    // before still differ after.
    int32_t v = MixerParams.live[ch][p] == z.record.minimum ? z.record.maximum : z.record.minimum;
    SetOutputAssign(z, ch, p, v);
  });
  SessionModified = true;
}

void EnterChannelLabel() {
  MixerZoneContext& z = CurrentZone;
  bool shift = IsKeyDown(VK_SHIFT) != 0, ctrl = IsKeyDown(VK_CONTROL) != 0;
  // A plain click is handed back through ZoneNotHandled. So is one made while the transport runs
  // with armed record slots, as a new label can rename record files.
  if ((!shift && !ctrl) || (MixerTransportRunning() && ArmedRecordSlotCount > 0)) {
    ZoneNotHandled = 1;
    return;
  }
  // The loop steps through strips on this copy, so CurrentZone keeps describing the zone that was
  // clicked.
  MixerZoneContext entry = z;
  for (;;) {
    int index = LabelIndexOf(entry);
    if (index < 0) return;
    bool auxMaster = entry.record.maximum == 14;
    int number = ChannelNumberInType(entry.channel);
    if (auxMaster) std::snprintf(PopupTitle, sizeof PopupTitle, "Enter Aux Master %u Label...", number);
    else if (entry.type == kMixerInput) std::snprintf(PopupTitle, sizeof PopupTitle, "Enter Input Chan %u Label...", number);
    else if (entry.type == kMixerRtn) std::snprintf(PopupTitle, sizeof PopupTitle, "Enter Rtn Chan %u Label...", number);
    else std::snprintf(PopupTitle, sizeof PopupTitle, "Enter Out Chan %u Label...", number);
    PopupPrompt[0] = 0;
    std::snprintf(PopupEditText, sizeof PopupEditText, "%.23s", MixerLabels[index]);
    POINT c;
    GetCursorPos(&c);
    RECT rect = {c.x + 10, c.y + 10, c.x + 410, c.y + 90};
    int x = rect.left, y = rect.top;
    ClampRectToMonitorHalf(&rect, &x, &y, 400, 80);
    MixerStripView* v = ViewOf(entry);
    if (TimePopups.textEntry(&rect, v && v->window ? v->window : Shell.mainWindow, kMixerLabelBytes - 1, false) !=
        kTextEntryOk)
      return;
    // Cleared in full first, so no bytes of a longer old label remain behind the new terminator.
    std::memset(MixerLabels[index], 0, kMixerLabelBytes);
    std::snprintf(MixerLabels[index], kMixerLabelBytes, "%s", PopupEditText);
    if (entry.channel < kMtRowCount) DrawMtTrackLabel(entry.channel, 1);
    if (TrackArmedForRecord(entry.channel)) RenameAllRecordFiles(0);
    RedrawMixerLabelAreas();
    RedrawFxPatchWindowHeaders();
    DrawFullMixerTitle(0);
    DrawZoomMixerTitle(0);
    DrawExplodedMixerTitle(0);
    DrawWideMixerTitle(0);
    SessionModified = true;
    // Ctrl goes on to the next strip after each entry, until the user cancels or the strips end;
    // in the Exploded view it stops after one.
    if (!ctrl || entry.view == kMixerViewExploded) return;
    int next = entry.slot + 1;
    if (next >= kMixerChannelCount) return;
    int channel = MixerStripOrder[next];
    int type = MixerChannelTypeOfChannel(channel);
    // The aux master labels sit at an offset that belongs to this channel type, so the run ends
    // where the type changes.
    if (auxMaster && type != entry.type) return;
    SetCurrentMixerStrip(next);
    if (channel < kMtRowCount) ShowMtTrack(channel, 0);
    entry.slot = next;
    entry.channel = channel;
    if (type != entry.type) {
      static const int kLabelParam[3] = {kInLabel, kRtnLabel, kOutLabel};
      entry.type = type;
      // The array is indexed by channel type, so its order must match the type values. The label
      // offset goes back to 0 for the new type.
      entry.record.parameter = kLabelParam[type];
      entry.record.maximum = 0;
    }
  }
}

void ShowMeterPeakMenu() {
  MixerZoneContext& z = CurrentZone;
  HMENU menu = CreatePopupMenu();
  AddMenuItem(menu, 10000, "Clear Current Meter Peaks", false, false, false, false);
  AddMenuItem(menu, 10001, "Clear All Meter Peaks", false, false, false, false);
  UINT id = RunMenu(menu, z);
  if (id != 10000 && id != 10001) return;
  // Taken after the menu has closed, so the lock is not held while the user is choosing.
  EnterLock(MixerMeterLock);
  if (id == 10000) {
    // These two return parameters show the aux meters, which have rows of their own from
    // kMeterAuxRow on; other zones use the row of their channel.
    bool aux = z.type == kMixerRtn && (z.record.parameter == 6 || z.record.parameter == 7);
    int row = aux ? kMeterAuxRow + (z.channel - kFirstRtnTrack) : z.channel;
    if (row >= 0 && row < kMeterRows) ClearChannelMeterClips(row);
  } else {
    for (int row = 0; row < kMeterRows; row++) ClearChannelMeterClips(row);
  }
  LeaveLock(MixerMeterLock);
}

// ---------------------------------------------------------------------------
// The dispatch

void RunMixerZoneHandler(MixerZoneContext& zone) {
  // The handlers read CurrentZone, not the argument, so the zone must be stored first. Changes a
  // handler makes, such as setting move, therefore land in CurrentZone and not in a caller's
  // separate copy.
  if (&zone != &CurrentZone) CurrentZone = zone;
  switch (zone.record.handler) {
    case kZoneBeginFaderDrag: BeginFaderDrag(); break;
    case kZoneBeginTaperPointDrag: BeginTaperPointDrag(); break;
    case kZoneBeginSliderDrag: BeginSliderDrag(); break;
    case kZoneBeginXYPanDrag: BeginXYPanDrag(); break;
    case kZoneBeginXYPanClickOrDrag: BeginXYPanClickOrDrag(); break;
    case kZoneBeginKnobDrag: BeginKnobDrag(); break;
    case kZoneStepControlValue: StepControlValue(); break;
    case kZoneShowValueNameMenu: ShowValueNameMenu(); break;
    case kZoneShowValueNameMenuWide: ShowValueNameMenuWide(); break;
    case kZoneShowChannelChoiceMenu: ShowChannelChoiceMenu(); break;
    case kZoneShowAuxMixMenu: ShowAuxMixMenu(); break;
    case kZoneShowOutputDeviceMenu: ShowOutputDeviceMenu(); break;
    case kZoneToggleSwitchZone: ToggleSwitchZone(); break;
    case kZoneApplyPresetZone: ApplyPresetZone(); break;
    case kZoneToggleSoloLikeSwitch: ToggleSoloLikeSwitch(); break;
    case kZoneToggleOutputSwitch: ToggleOutputSwitch(); break;
    case kZoneExplodeFullMixerSection: ExplodeFullMixerSection(zone); break;
    case kZoneZoomToFullMixerSection: ZoomToFullMixerSection(zone); break;
    case kZoneEnterChannelLabel: EnterChannelLabel(); break;
    case kZoneShowMeterPeakMenu: ShowMeterPeakMenu(); break;
    case kZoneShowFxPrePatchesWindow: ShowFxPrePatchesWindow(); break;
    case kZoneShowFxPostPatchesWindow: ShowFxPostPatchesWindow(); break;
    case kZoneShowFxFResPatchesWindow: ShowFxFResPatchesWindow(); break;
    default: break;
  }
}
