// The six-point fader taper (four presets and Custom), the value/position
// and value/controller conversions with their integer rules, and the Aux
// popup's mix operations that rewrite one aux send on every input.
//
// Threads: the conversions are pure and run on any thread; the taper and the
// aux-mix operations change state on the user-interface thread.
#pragma once
#include <cstdint>

// Six level indexes (breakpoints), then six positions in percent.
struct FaderTaper {
  int32_t value[6];
  int32_t position[6];
};
static_assert(sizeof(FaderTaper) == 48, "twelve int32");
constexpr int kFaderTaperPresets = 5;   // Standard Log, Expanded Log, Condensed Log, Linear, Custom
extern const FaderTaper FaderTaperPresets[4];
extern FaderTaper LiveFaderTaper;
extern int32_t CustomTaperEditing;

// The parameters that move through the taper: input aux levels and fader,
// Rtn aux-master fader and fader, output fader.
bool IsTaperParameter(int type, int parameter);

// The conversions over a travel (pixels, or a controller span).
int32_t TaperValueToPosition(const FaderTaper& t, int32_t travel, int32_t value);
int32_t TaperPositionToValue(const FaderTaper& t, int32_t travel, int32_t position);
// Value <-> position of a control with its type, parameter and range.
int32_t ControlValueToPosition(int type, int parameter, int32_t minimum, int32_t maximum, int32_t travel,
                               int32_t value);
int32_t ControlPositionToValue(int type, int parameter, int32_t minimum, int32_t maximum, int32_t travel,
                               int32_t position);
// A controller mapping: parameter range and controller range (-0x30000 is
// 24 and -0x40000 48 in a maximum).
struct ControllerMapping {
  int32_t type, parameter;
  int32_t minimum, maximum;
  int32_t controllerMinimum, controllerMaximum;
};
// A maximum with its codes: -0x30000 is 24, -0x40000 48, others themselves.
int32_t ControllerRangeMaximum(int32_t maximum);
int32_t ControllerValueToParameter(const ControllerMapping& m, int32_t controllerValue);
int32_t ParameterToControllerValue(const ControllerMapping& m, int32_t value);

// Custom taper editing in the Exploded mixer ("Custom" turns it on): a drag
// of one of the three inner nodes (1 at -36 dB, 2 at -12 dB, 4 at +6 dB)
// moves its position, kept between its neighbours; closing the Exploded
// mixer ends the editing, stores the live taper as the Custom preset (kept
// with the preferences) and resends the controller bank.
void MoveCustomTaperNode(int node, int32_t position);
void EndCustomTaperEditing();

// Aux-mix operations (aux 1-6; source 0 the main mix).
void DuplicateMixToAux(int source, int target);
void EngageAuxMix(int aux);
void DisengageAuxMix(int aux);
void SetAuxMixPre(int aux);
void SetAuxMixPost(int aux);
void ClearAuxMix(int aux);
void SoloAuxMixOutDevice(int aux);
