// Fader taper, conversions and aux-mix operations (see mixer/fader_taper.h).
#include "mixer/fader_taper.h"
#include <cstring>
#include "mixer/mixer_setter.h"
#include "mixer/strip_order_and_solo.h"
#include "editing/editing_services.h"
#include "shell/shell_state.h"
#include "shell/preferences.h"

// Converts control values to fader positions or controller values and back in truncating integer
// arithmetic, and rewrites one aux send across the inputs. Taper parameters are interpolated
// between the points of LiveFaderTaper, while others scale linearly over their range.
// SetChanFaderTaper loads the live curve from this table or from Working.customTaper; while
// CustomTaperEditing is set, MoveCustomTaperNode bends it in place and EndCustomTaperEditing
// stores it. The aux rewrites go through SetAuxOnInputs, which sets each parameter and queues it
// for the controller, and then redraw the strips once.
const FaderTaper FaderTaperPresets[4] = {
  {{0, 176, 272, 320, 344, 400}, {0, 40, 58, 80, 92, 100}},   // Standard Log
  {{0, 176, 272, 320, 344, 400}, {0, 30, 48, 80, 96, 100}},   // Expanded Log
  {{0, 176, 272, 320, 344, 400}, {0, 44, 62, 80, 90, 100}},   // Condensed Log
  {{0, 176, 272, 320, 344, 400}, {0, 44, 68, 80, 86, 100}},   // Linear
};
// A copy, so moving a node of the live curve leaves the preset table as it is.
FaderTaper LiveFaderTaper = FaderTaperPresets[0];
int32_t CustomTaperEditing = 0;

namespace {

// Indexed by preset, not in numeric order: Linear (3) is 40193 and Custom (4) is 40194.
constexpr UINT kTaperMenuIds[kFaderTaperPresets] = {40192, 40195, 40196, 40193, 40194};

// Both operands are taken as unsigned, so a negative numerator gives a large quotient. The divisor
// must not be zero; callers replace a zero span, range or rate with 1.
uint32_t UDiv(int32_t a, int32_t b) { return (uint32_t)a / (uint32_t)b; }

// The first point whose key is not below v (5 when none) and the point before it.
void Segment(const int32_t* keys, int32_t v, int* i, int* lo) {
  // Keys must ascend. A v past the last key stays on the last segment, so the caller extrapolates;
  // a v at or below the first key gives i and lo both 0, hence a zero span.
  int k = 0;
  while (k < 6 && keys[k] < v) k++;
  *i = k < 6 ? k : 5;
  *lo = *i > 0 ? *i - 1 : 0;
}

FaderTaper PresetTaper(int preset) {
  if (preset < 4) return FaderTaperPresets[preset];
  FaderTaper t;
  // Preset 4 is the user's curve, kept in Working as the same raw twelve int32.
  std::memcpy(&t, Working.customTaper, sizeof t);
  return t;
}

void SetAuxOnInputs(int aux, int offsetInAux, int fromParameter, int constant) {
  for (int c = 0; c < kInputTracks; c++) {
    // Each aux send is a block of kInAuxStride parameters. As the writers below use them, offset 0
    // is the pan, 1 the level, 2 engaged and 3 post (0 is pre).
    int p = kInAux1Pan + kInAuxStride * (aux - 1) + offsetInAux;
    // A parameter index of 0 or more copies each input's own live value; a negative one writes the
    // constant to every input.
    int v = fromParameter >= 0 ? MixerParams.live[c][fromParameter] : constant;
    SetMixerControl(0, c, p, v, MixerParamRange.minimum[kMixerInput][p], MixerParamRange.maximum[kMixerInput][p], 0);
    QueueControllerOut(0, c, p, v);
  }
}

bool ValidAux(int aux) { return aux >= 1 && aux <= 6; }

}  // namespace

int32_t ControllerRangeMaximum(int32_t m) { return m == -0x30000 ? 24 : m == -0x40000 ? 48 : m; }

bool IsTaperParameter(int type, int p) {
  // Stepping by the stride from 45 picks one parameter out of each aux block.
  if (type == kMixerInput) return p == kInFader || (p >= 45 && p <= 70 && (p - 45) % kInAuxStride == 0);
  if (type == kMixerRtn) return p == kRtnAuxMasterFader || p == kRtnFader;
  return p == kOutFader;
}

int32_t TaperValueToPosition(const FaderTaper& t, int32_t travel, int32_t v) {
  if (v == 0) return 0;
  int i, lo;
  Segment(t.value, v, &i, &lo);
  int32_t start = t.position[lo] * travel / 100, end = t.position[i] * travel / 100;
  int32_t span = t.value[i] - t.value[lo];
  if (span == 0) span = 1;
  // Slope in thousandths of a position step. Standard Log, travel 200, value 300: the segment runs
  // 272 to 320 and 116 to 160, the slope is 44000 / 48 = 916, and 28 units above 272 add 25,
  // giving 141.
  int32_t slope = (int32_t)UDiv((end - start) * 1000, span);
  return start + (int32_t)UDiv(slope * (v - t.value[lo]), 1000);
}

int32_t TaperPositionToValue(const FaderTaper& t, int32_t travel, int32_t p) {
  if (p == 0) return 0;
  int32_t scaled[6];
  // Truncated as in TaperValueToPosition, so both directions agree on the breakpoints. Position
  // 141 of travel 200 then gives 272 + 25000 / 916 = 299, one below the 300 it came from.
  for (int k = 0; k < 6; k++) scaled[k] = travel * t.position[k] / 100;
  int i, lo;
  Segment(scaled, p, &i, &lo);
  int32_t pixels = scaled[i] - scaled[lo];
  int32_t span = t.value[i] - t.value[lo];
  if (span == 0) span = 1;
  int32_t rate = (int32_t)UDiv(pixels * 1000, span);
  // A travel of 0 scales all points to 0 and leaves no pixels in the segment.
  if (rate == 0) rate = 1;
  return t.value[lo] + (int32_t)UDiv((p - scaled[lo]) * 1000, rate);
}

int32_t ControlValueToPosition(int type, int parameter, int32_t minimum, int32_t maximum, int32_t travel,
                               int32_t v) {
  if (v == 0) return 0;
  if (IsTaperParameter(type, parameter)) return TaperValueToPosition(LiveFaderTaper, travel, v);
  int32_t range = maximum - minimum;
  if (range == 0) range = 1;
  // The value itself is scaled, not its distance from the minimum. Travel 100 over 0 to 320 gives
  // 312, so 160 lands on 49, and ControlPositionToValue turns 49 back into 157.
  int32_t scale = (int32_t)UDiv(travel * 1000, range);
  return (int32_t)UDiv(v * scale, 1000);
}

int32_t ControlPositionToValue(int type, int parameter, int32_t minimum, int32_t maximum, int32_t travel,
                               int32_t p) {
  if (p == 0) return 0;
  if (IsTaperParameter(type, parameter)) return TaperPositionToValue(LiveFaderTaper, travel, p);
  int32_t range = maximum - minimum;
  if (range == 0) range = 1;
  int32_t rate = travel * 1000 / range;
  if (rate == 0) rate = 1;
  return p * 1000 / rate;
}

int32_t ControllerValueToParameter(const ControllerMapping& m, int32_t c) {
  // Decoded before any arithmetic, because the coded maxima are negative and would spoil the span.
  int32_t maximum = ControllerRangeMaximum(m.maximum), cMaximum = ControllerRangeMaximum(m.controllerMaximum);
  if (c == 0) return 0;
  if (c == cMaximum) return maximum;
  int32_t span = cMaximum - m.controllerMinimum;
  // The controller's span takes the place of the pixel travel.
  if (IsTaperParameter(m.type, m.parameter)) return TaperPositionToValue(LiveFaderTaper, span, c);
  if (span == 0) span = 1;
  return c * ((maximum - m.minimum + 1) * 1000 / span) / 1000;
}

int32_t ParameterToControllerValue(const ControllerMapping& m, int32_t v) {
  int32_t maximum = ControllerRangeMaximum(m.maximum), cMaximum = ControllerRangeMaximum(m.controllerMaximum);
  if (v == 0) return 0;
  // The exact end is needed because of the + 1 below: for a parameter of 0 to 320 on a controller
  // of 0 to 127 the factor is 400, and 320 would give 128.
  if (v == maximum) return cMaximum;
  if (IsTaperParameter(m.type, m.parameter))
    return TaperValueToPosition(LiveFaderTaper, cMaximum - m.controllerMinimum, v);
  int32_t range = maximum - m.minimum;
  if (range == 0) range = 1;
  return v * ((cMaximum - m.controllerMinimum + 1) * 1000 / range) / 1000;
}

void SetChanFaderTaper(int preset, int refresh) {
  if (preset < 0 || preset >= kFaderTaperPresets) return;
  // While the custom curve is edited, a preset only replaces the curve being shaped; the stored
  // choice and the menu check stay.
  if (CustomTaperEditing) {
    LiveFaderTaper = PresetTaper(preset);
    return;
  }
  HMENU menu = Shell.mainMenu;
  if (menu && Working.faderTaper >= 0 && Working.faderTaper < kFaderTaperPresets)
    CheckMenuItem(menu, kTaperMenuIds[Working.faderTaper], MF_BYCOMMAND | MF_UNCHECKED);
  Working.faderTaper = preset;
  LiveFaderTaper = PresetTaper(preset);
  if (menu) CheckMenuItem(menu, kTaperMenuIds[preset], MF_BYCOMMAND | MF_CHECKED);
  if (refresh) {
    // The same parameter value maps to another controller value under the new curve, so the bank
    // is sent again.
    RefreshMixerFromAutomation(MtCursor, 1);
    SendMixerBankToController(-1, -1);
  }
}

void MoveCustomTaperNode(int node, int32_t position) {
  if (!CustomTaperEditing || (node != 1 && node != 2 && node != 4)) return;
  const int32_t lo = LiveFaderTaper.position[node - 1], hi = LiveFaderTaper.position[node + 1];
  // Meeting a neighbour is allowed, crossing it is not, which keeps the positions ascending as
  // Segment needs. Node 2 of Standard Log lies between 40 and 80, so 90 becomes 80.
  LiveFaderTaper.position[node] = position < lo ? lo : position > hi ? hi : position;
}

void EndCustomTaperEditing() {
  if (!CustomTaperEditing) return;
  std::memcpy(Working.customTaper, &LiveFaderTaper, sizeof Working.customTaper);
  CustomTaperEditing = 0;
  SendMixerBankToController(-1, -1);
}

void DuplicateMixToAux(int source, int target) {
  if (!ValidAux(target) || source < 0 || source > 6 || source == target) return;
  if (source == 0) {
    // The main mix has no aux block to copy, so its pan and fader fill the first two places and
    // the send is engaged and set to pre.
    SetAuxOnInputs(target, 0, kInPan, 0);
    SetAuxOnInputs(target, 1, kInFader, 0);
    SetAuxOnInputs(target, 2, -1, 1);
    SetAuxOnInputs(target, 3, -1, 0);
    SetAuxOnInputs(target, 4, -1, 1);
  } else {
    for (int k = 0; k < kInAuxStride; k++) SetAuxOnInputs(target, k, kInAux1Pan + kInAuxStride * (source - 1) + k, 0);
  }
  RedrawMixerStripViews(1);
}

void EngageAuxMix(int aux) {
  if (!ValidAux(aux)) return;
  SetAuxOnInputs(aux, 2, -1, 1);
  RedrawMixerStripViews(1);
}

void DisengageAuxMix(int aux) {
  if (!ValidAux(aux)) return;
  SetAuxOnInputs(aux, 2, -1, 0);
  RedrawMixerStripViews(1);
}

void SetAuxMixPre(int aux) {
  if (!ValidAux(aux)) return;
  SetAuxOnInputs(aux, 3, -1, 0);
  RedrawMixerStripViews(1);
}

void SetAuxMixPost(int aux) {
  if (!ValidAux(aux)) return;
  SetAuxOnInputs(aux, 3, -1, 1);
  RedrawMixerStripViews(1);
}

void ClearAuxMix(int aux) {
  if (!ValidAux(aux)) return;
  SetAuxOnInputs(aux, 0, -1, 160);
  SetAuxOnInputs(aux, 1, -1, 0);
  SetAuxOnInputs(aux, 2, -1, 0);
  SetAuxOnInputs(aux, 3, -1, 0);
  SetAuxOnInputs(aux, 4, -1, 1);
  RedrawMixerStripViews(1);
}

void SoloAuxMixOutDevice(int aux) {
  if (!ValidAux(aux)) return;
  // The aux master's out device counts from 1; a value outside 1 to 8 names no output channel to
  // solo.
  int d = MixerParams.live[kFirstRtnTrack + aux - 1][kRtnAuxMasterOut];
  if (d < 1 || d > 8) return;
  int channel = kFirstOutputTrack + d - 1;
  if (MixerParams.live[channel][kOutSolo]) return;   // soloed already: counted once
  SoloWriteThrough = 1;
  SetMixerControl(0, channel, kOutSolo, 1, 0, 1, 0);
  SoloWriteThrough = 0;
  SoloOnMixerStrip(GetMixerStripOfChannel(channel));
  RepaintMixerControlInViews(channel, kOutSolo);
  QueueControllerOut(0, channel, kOutSolo, 1);
}
