// The tempo map and the TempoCursor: positions in measure > beat > tick
// terms, their conversion to and from sample offsets (counted from the Zero
// Locate Point), the ruler grid of tempo mode, map maintenance and the tempo
// commands of the "&TimeLine" menu.
// The map and the current cursor belong to the user-interface thread; the
// display thread reads them while it formats a tempo readout, under
// TimeReadoutLock. Conversions on a caller's own cursor copy touch nothing else.
#pragma once
#include <cstdint>
#include <windows.h>
#include "session/time_base.h"

constexpr int kTempoMapSlots = 500;        // slot 499 is kept for the end record
constexpr int kTempoMapMaxEntries = 499;   // entries in slots 0-498
constexpr uint32_t kTempoMaxMeasure = 99998;
constexpr int32_t kTempoMin = 20000, kTempoMax = 350000;   // milli-BPM
constexpr int32_t kTicksX10Min = 480, kTicksX10Max = 9600; // 48-960 ticks per quarter

// Nine parallel int32 arrays; slot i of each belongs to entry i. The first
// slot whose start is -1 is the end record.
struct TempoMapArrays {
  int32_t start[kTempoMapSlots];          // sample offset from the Zero Locate Point; -1 ends the map
  int32_t measureOffset[kTempoMapSlots];  // actual - displayed measure number (cumulative)
  int32_t measure[kTempoMapSlots];        // position: measure (0-based, not renumbered)
  int32_t beat[kTempoMapSlots];           //   beat within the measure (0-based)
  int32_t tick[kTempoMapSlots];           //   tick within the beat
  int32_t tempo[kTempoMapSlots];          // milli-BPM, 20,000-350,000
  int32_t numerator[kTempoMapSlots];      // 1-16
  int32_t denominator[kTempoMapSlots];    // 2, 4, 8, 16
  int32_t renumber[kTempoMapSlots];       // -1, or displayed measure - 1 that the entry starts
};
static_assert(sizeof(TempoMapArrays) == 9 * 500 * 4, "nine arrays of 500 int32");
extern TempoMapArrays TempoMap;

struct TempoCursor {
  uint32_t tempo;               // milli-BPM of the active entry
  uint32_t numerator;
  uint32_t denominator;
  uint32_t ticksPerQuarterX10;  // one value for the whole map
  double samplesPerQuarter;     // session rate * 60 / (tempo * 0.001)
  double samplesPerBeat;        // samples per quarter * 4 / denominator
  double ticksPerBeat;          // ticks per quarter * 4 / denominator
  uint32_t activeEntry;         // index into the map
  int32_t pendingRenumber;      // values for the next map edit
  uint32_t pendingMeasure, pendingBeat;
  double pendingTick;
  int32_t nextEntryStart;       // start of the entry after the active one; -1 none
  uint32_t activeEntryStart;    // start of the active entry (range test)
  uint32_t baseStart;           // start of the active entry (conversion base)
  int32_t measureOffset;        // of the active entry
  uint32_t baseMeasure, baseBeat;  // position of the active entry
  double baseTick;
  uint32_t gridUnit;            // ruler grid: 1 measures, 2 beats, 3 ticks
  uint32_t labelInterval;       // grid steps between ruler labels (a power of two)
  uint32_t stepMeasures, stepBeats;  // grid step, or a second position triple
  double stepTicks;
  double stepInTicks;           // total ticks of the step triple
  uint32_t measure, beat;       // the cursor's position (0-based)
  double tick;                  // fraction of a beat in ticks
  double positionInTicks;       // total ticks of the position triple
};
static_assert(sizeof(TempoCursor) % 8 == 0, "TempoCursor keeps its doubles aligned");

extern TempoCursor CurrentTempoCursor;
extern bool TempoMapRebuild;    // set while a command recomputes the map: no plug-in tempo notices

// Tempo map commands of the "&TimeLine" menu.
enum TempoMenuId : int {
  kMenuSetTempo = 40188, kMenuSetTimeSignature = 40189, kMenuSetTickResolution = 40190,
  kMenuSetTempoToMarkedMeasures = 40191, kMenuSetTempoAtPosition = 40233,
  kMenuSetTempoToMarkedMeasuresAtPosition = 40234, kMenuSetTimeSignatureAtPosition = 40235,
  kMenuSetMeasureCountAtPosition = 40236, kMenuClearTempoMapEntry = 40237, kMenuClearTempoMap = 40238,
};

// Number of entries before the end record (1-499; a map without an end
// record within 499 slots counts 499).
int TempoMapEntryCount();

// Cursor arithmetic.
void ComputeTempoDerivedValues(TempoCursor* cursor);   // out-of-range values are limited first
void LoadTempoEntry(int index, TempoCursor* cursor, int refresh, int samplesPerPixel);
int SelectTempoEntryForPosition(uint32_t offset, TempoCursor* cursor, int refresh, int samplesPerPixel);
int SelectTempoEntryForCursor(TempoCursor* cursor, int refresh, int samplesPerPixel);
int SelectTempoEntryForTypedPosition(TempoCursor* cursor, int refresh, int samplesPerPixel);
void SetTempoCursorFromOffset(uint32_t offset, TempoCursor* cursor);
// Sample offset of the cursor's position from its base start (saturates at 0xFFFFFFFF).
uint32_t TempoCursorToSamples(TempoCursor* cursor);
void AdvanceTempoCursor(TempoCursor* cursor);   // relative -> absolute (adds the base triple)
void RetreatTempoCursor(TempoCursor* cursor);   // absolute -> relative
void AddToTempoCursor(TempoCursor* cursor, int32_t measures, int32_t beats, double ticks);
void TempoDistanceBetweenOffsets(uint32_t a, uint32_t b, TempoCursor* cursor);
uint32_t SplitTempoCursorTicks(TempoCursor* cursor, int step);   // -> total beats
void TempoCursorToTicks(TempoCursor* cursor, int step);
void ComputeTempoRulerGrid(TempoCursor* cursor, int samplesPerPixel);

// Map maintenance.
void ResetTempoMap();   // from the preferred tempo defaults
void RecomputeTempoMapStarts(TempoCursor* cursor);
void RecomputeTempoMeasureOffsets();
int CheckTempoMapEditPosition(int beatBoundary);   // 0 ok, 1 refused after a message
void StoreTempoMapEntryAtCursor();
// Checks a map just read from a file: values limited to their ranges, an end
// record within slot 499, starts ascending. Returns 1 when something was mended.
int RepairTempoMap();

// Commands (user-interface thread).
void AskTempo(int mapEdit);
void SetTempoFromMarkedMeasures(int mapEdit);
void AskTimeSignature(int mapEdit);
void ChooseTicksPerQuarter();
void SetTicksPerQuarter(uint32_t ticks);   // the choice of ChooseTicksPerQuarter: 48-960
void SetTempoMapTempo();
void SetTempoMapToMarkedMeasures();
void SetTempoMapTimeSignature();
void SetTempoMapMeasureCount();
void ClearTempoMap(int noConfirm);
void ClearTempoMapEntry();
int LocateNextTempoEntry();   // 0 outside tempo mode, else 1
int LocatePrevTempoEntry();
// Runs a tempo map command of the menu; 0 when id is not one.
int HandleTempoMenuCommand(int id);

// The popups that the tempo and goto commands run; tests replace them.
struct TimePopupTable {
  int (*message)(const char* text, int okCancel);   // WARNING box; 1 OK, 2 Cancel
  int (*textEntry)(const RECT* rect, HWND owner, int maxLength, bool numericOnly);
  int (*smpteEntry)(HWND owner, int x, int y);      // 0 confirmed
  uint32_t (*ticksMenu)();                          // ticks chosen from the popup menu, 0 none
};
extern TimePopupTable TimePopups;
// Popup rectangle at the mouse (360 x 80, kept on the screen).
void TextEntryRectAtMouse(RECT* rect);
