// The mixer strips' constant tables and the machinery over them: the zone
// records (which rectangle of a strip does what when clicked) and the paint
// records (how each parameter's control is drawn), the tables of every view
// and channel type, the hit test that turns a click into a zone handler call,
// and the three paint passes that run the painters (mixer/strip_painters.h).
//
// Coordinates: every rectangle is inside one strip, x from the strip's left
// edge, y from the top of the strip image; inclusive on all four sides and
// compared unsigned, so a point left of or above a strip never hits.
//
// Threads: hit tests run on the user-interface thread. Paint passes run on
// the user-interface thread, the MIDI-control input thread and the
// drag-follower thread; each pass builds its own MixerPaintTarget on its
// stack and holds MixerPaintLock for the whole pass, because the passes of
// one view share its memory DC and strip image. Lock order: MixerMeterLock
// (when the caller holds it) before MixerPaintLock, then the drawing locks
// inside CopyDibRect and LockedBitBlt.
#pragma once
#include <windows.h>
#include <cstdint>
#include "mixer/mixer_params.h"
#include "mixer/mixer_services.h"
#include "shell/critical_sections.h"

// ---------------------------------------------------------------------------
// Views

enum MixerViewKind : int32_t {
  kMixerViewNone = -1,
  kMixerViewFull = 0,
  kMixerViewZoom = 1,
  kMixerViewExploded = 2,
  kMixerViewWide = 3,
  kMixerViewCount = 4,
};

// What the hit test and the painters need of a view. Each view owns one and
// fills it when its window and strip image are made (the Full mixer in
// mixer/full_mixer_view.cpp, the others in their view files).
struct MixerStripView {
  HWND window = nullptr;
  HDC windowDc = nullptr;        // the class's own DC
  HDC memoryDc = nullptr;        // holds stripImage; mixer font, transparent text
  HBITMAP stripImage = nullptr;  // 24-bit bottom-up DIB section
  HGDIOBJ memoryDcOldBitmap = nullptr;
  int32_t stripWidth = 0;        // pixels of one strip in the image
  int32_t imageHeight = 0;
  int32_t headerHeight = 0;      // client y where the strip area begins
  int32_t oneChannel = 0;        // Exploded and Wide: one strip, at x 0, the shown slot
  int32_t background[kMixerTypeCount] = {-1, -1, -1};   // skin index of the strip background by type
  int32_t rebuildCounter = 0;    // above 0: painters draw into the image only
  int32_t rebuilding = 0;        // a whole strip is composed: painters skip the background copy
  MixerViewState* state = nullptr;   // first visible strip, vertical scroll, shown slot
  int32_t refreshing = 0;        // strips are being refreshed: the meter drawing skips the view
  // Meters (drawn by mixer/mixer_meter_drawing.cpp): per channel type the
  // level meter's left and right wells in strip coordinates (inclusive; an
  // empty rectangle when the type has none), the Rtn strip's aux-master meter
  // wells, the gain-reduction well of the input strip, and whether the view
  // shows the small (Full) or the large scale.
  RECT meterLeft[kMixerTypeCount] = {}, meterRight[kMixerTypeCount] = {};
  RECT auxMeterLeft = {}, auxMeterRight = {};
  RECT gainReduction = {};
  int32_t smallMeters = 0;
};
extern MixerStripView FullStripView;
extern MixerStripView ZoomStripView;
extern MixerStripView ExplodedStripView;
extern MixerStripView WideStripView;
// The view record of a MixerViewKind; null for any other number.
MixerStripView* MixerStripViewOf(int view);
// x of a slot's strip in the view's client area and strip image
// ((slot - first visible) x strip width; 0 in the one-channel views).
int MixerStripOffset(const MixerStripView& v, int slot);
// The input strip's gain-reduction well (strip coordinates, inclusive) in the
// Zoom strip (below the compressor, clear of every control) or, moved with
// its section, in the Wide module.
RECT MixerGainReductionWell(bool wide);

// ---------------------------------------------------------------------------
// Records

// Field 23 of a zone record: the routine a click runs.
enum MixerZoneHandlerCode : int32_t {
  kZoneNoHandler = 0,              // an empty handler: a hit only makes the strip current
  kZoneBeginFaderDrag,
  kZoneBeginTaperPointDrag,
  kZoneBeginSliderDrag,
  kZoneBeginXYPanDrag,
  kZoneBeginXYPanClickOrDrag,
  kZoneBeginKnobDrag,
  kZoneStepControlValue,
  kZoneShowValueNameMenu,
  kZoneShowValueNameMenuWide,
  kZoneShowChannelChoiceMenu,
  kZoneShowAuxMixMenu,
  kZoneShowOutputDeviceMenu,
  kZoneToggleSwitchZone,
  kZoneApplyPresetZone,
  kZoneToggleSoloLikeSwitch,
  kZoneToggleOutputSwitch,
  kZoneExplodeFullMixerSection,
  kZoneZoomToFullMixerSection,
  kZoneEnterChannelLabel,
  kZoneShowMeterPeakMenu,
  kZoneShowFxPrePatchesWindow,
  kZoneShowFxPostPatchesWindow,
  kZoneShowFxFResPatchesWindow,
  kZoneHandlerCodeCount,
};

// Field 20 of a paint record: the painter that draws it.
enum MixerPainterCode : int32_t {
  kPaintFaderControl = 0,
  kPaintPercentMarkerControl,
  kPaintSliderKnobControl,
  kPaintXYPanPointerControl,
  kPaintValueTextControl,
  kPaintSliderValueTextControl,
  kPaintChannelLabelControl,
  kPaintChannelNameAreaControl,
  kPaintSwitchSpriteControl,
  kPaintEqBandControl,
  kMixerPainterCount,
};

// Field 17 of a zone record and 16 of a paint record: the global word tested.
enum MixerGlobalCondition : int32_t {
  kGlobalConditionNone = -1,
  kGlobalTransportRunning = 0,     // 0..0: the zone works only while the transport is stopped
  kGlobalTaperEditMode = 1,        // 1..1: the custom fader taper is being edited
  kGlobalOwnPairFlag = 2,          // the painted (or clicked) output strip feeds its own device pair
};
// The value of a global condition word for a channel (the own-pair flag is
// the output's ReservedOutputFlags entry, -1 for the other types).
int32_t MixerGlobalConditionValue(int word, int channel);

// 96 bytes, 24 signed 32-bit fields; a type of -1 ends a table.
struct MixerZoneRecord {
  int32_t type;                                      // 0 input, 1 Rtn, 2 output, -1 end
  int32_t hitLeft, hitTop, hitRight, hitBottom;      // a click inside selects the record
  int32_t drawLeft, drawTop, drawRight, drawBottom;  // handler geometry (travel, pad, split line, knob column)
  int32_t parameter;                                 // MixerParamNumber, -1 none
  int32_t minimum;                                   // aux number (aux menu), device list (device menu)
  int32_t maximum;                                   // Zoom section y (sections), mode (device menu), label offset (labels)
  int32_t resetValue;                                // right-click reset, bold menu default; -1 none
  int32_t resetWindow;                               // -1: the reset applies at any distance
  int32_t conditionParameter, conditionMinimum, conditionMaximum;   // -1 none
  int32_t globalCondition, globalMinimum, globalMaximum;            // MixerGlobalCondition, -1 none
  int32_t linked[2];                                 // repainted with the parameter, -1 none
  int32_t valueNames;                                // MixerValueNameTableId, -1 none
  int32_t handler;                                   // MixerZoneHandlerCode
};
static_assert(sizeof(MixerZoneRecord) == 96, "a zone record is 24 int32");

// 84 bytes, 21 signed 32-bit fields; a type of -1 ends a table.
struct MixerPaintRecord {
  int32_t type;
  int32_t areaLeft, areaTop, areaRight, areaBottom;  // restored from the background, copied to the window
  int32_t placeLeft, placeTop, placeRight, placeBottom;   // sprite path, pad, lamp rectangle, bar column
  int32_t parameter;
  int32_t minimum;                                   // switch painter: the value that shows no lamp (-1 never a lamp)
  int32_t maximum;                                   // label painters: the MixerLabels offset (0 or 14)
  int32_t sprite;                                    // ControlSpriteList index, -1 none
  int32_t conditionParameter, conditionMinimum, conditionMaximum;
  int32_t globalCondition, globalMinimum, globalMaximum;
  int32_t valueNames;
  int32_t painter;                                   // MixerPainterCode
};
static_assert(sizeof(MixerPaintRecord) == 84, "a paint record is 21 int32");

// ---------------------------------------------------------------------------
// Tables

enum MixerZoneTableId : int32_t {
  kFullZoneTable = 0,          // Full mixer, left button
  kFullSectionZoneTable,       // Full mixer, double click
  kFullCtrlZoneTable,          // Full mixer, Ctrl + right click
  kZoomZoneTable,              // Zoom and Exploded mixers, left button
  kZoomRightZoneTable,         // Zoom mixer, right click (empty)
  kWideZoneTable,              // Wide mixer, left button
  kMixerZoneTableCount,
};
enum MixerPaintTableId : int32_t {
  kFullPaintTable = 0,
  kZoomPaintTable,             // Zoom and Exploded mixers
  kWidePaintTable,
  kMixerPaintTableCount,
};

struct MixerZoneTableRef {
  const MixerZoneRecord* records;
  int32_t capacity;            // a scan stops here or at the end record
};
struct MixerPaintTableRef {
  const MixerPaintRecord* records;
  int32_t capacity;
};
MixerZoneTableRef MixerZoneTable(int table);     // {null, 0} for another number
MixerPaintTableRef MixerPaintTable(int table);
// The tables of a view: its left-button zone table, and its paint table.
int MixerLeftZoneTableOfView(int view);          // -1 for another number
int MixerPaintTableOfView(int view);
// The records of one channel type in a table: count of records, and the index
// of the first (-1 none). Context help and the tests walk them.
int CountMixerZoneRecords(int table, int type, int* first = nullptr);
int CountMixerPaintRecords(int table, int type, int* first = nullptr);

// ---------------------------------------------------------------------------
// Hit test

// Where a window point lies in a view's strips.
struct MixerStripPoint {
  int32_t slot;                // strip position
  int32_t channel;             // MixerStripOrder[slot]
  int32_t type;                // MixerChannelType
  int32_t x, y;                // StripCoordinates
  int32_t stripOffset;         // client x of the strip's left edge
};
// Converts a client point; false above the strip area (the header), left of
// it, or right of the last strip.
bool MixerPointToStrip(int view, POINT client, MixerStripPoint* out);
// The first record of the table for the channel's type whose hit rectangle
// holds (x, y) and whose condition holds for the channel; null none.
const MixerZoneRecord* FindMixerZoneRecord(int table, int channel, int x, int y);
// True when the record's parameter or global condition holds for the channel.
bool MixerZoneConditionHolds(const MixerZoneRecord& r, int channel);
bool MixerPaintConditionsHold(const MixerPaintRecord& r, int channel, int ownPair);

// The gestures of a hit test.
enum MixerZoneGesture : int32_t {
  kGestureLeftClick = 0,
  kGestureDoubleClick,
  kGestureRightClick,
};

struct MixerZoneContext;
// A drag's move callback: the handler stores it in the zone; each mouse
// move of the view (and the drag-follower's pump) calls it with the point.
typedef void (*MixerZoneMoveCallback)(MixerZoneContext& zone, POINT client);

// CurrentZone: the record hit by the last click, copied, with the view, the
// slot, channel and type and the point. Handlers read their arguments from
// it; a drag keeps it (and its move callback) until the drag ends. The
// table itself is never written.
struct MixerZoneContext {
  MixerZoneRecord record;
  int32_t view;                // MixerViewKind
  int32_t gesture;             // MixerZoneGesture
  int32_t slot, channel, type;
  POINT client;                // the click in client coordinates
  int32_t stripX, stripY;      // the click in strip coordinates
  int32_t stripOffset;         // client x of the clicked strip
  MixerZoneMoveCallback move;  // null unless a drag runs
};
// Written by the hit test on the user-interface thread; not while a mixer drag
// or knob rate drag holds it (MixerZoneDragBusy). The drag-follower thread
// reads it during a knob rate drag.
extern MixerZoneContext CurrentZone;
// Cleared before a left-click handler runs; a handler that sets it gives the
// click back to the view.
extern int32_t ZoneNotHandled;
// Set by the zone handlers while a drag keeps CurrentZone (a mouse drag or a
// knob rate drag); the hit test leaves CurrentZone alone meanwhile.
bool MixerZoneDragBusy();

// The views' calls into the drag machinery of the zone handlers: the left
// button went up in a view (ends a mouse drag or a knob rate drag); a right
// press in a view's strip area (during a drag: ends it with the zone's reset
// and returns true; else false).
void EndMixerZoneDrag(int view);
bool RightPressDuringMixerDrag(int view);

// Calls the handler named by zone.record.handler (the zone handlers'
// dispatch, with the strip zone handlers).
void RunMixerZoneHandler(MixerZoneContext& zone);

// The hit test of every view: the point, converted; the first holding record
// of the table; for left clicks and double clicks the selected strips of
// the same type are collected; CurrentZone is filled; ZoneNotHandled is
// cleared (left clicks) and the handler runs. The Full and Zoom views make the
// clicked slot the current strip. Result: left click, 1 unless the handler
// set ZoneNotHandled; double and right click, 1 when a record was hit; 0 when
// none was.
int HitMixerZone(int view, int table, int gesture, POINT client);
// The views' entry points over LastClickPoint (double clicks use the point of
// the click that began them, which the view keeps).
int ClickFullMixerZone();
int DoubleClickFullMixerZone();
int CtrlRightClickFullMixerZone();
int ClickZoomMixerZone();
int RightClickZoomMixerZone();
int ClickExplodedMixerZone();
int ClickWideMixerZone();
// The point a view's double click converts (set by the view at the first click).
extern POINT MixerDoubleClickPoint[kMixerViewCount];

// ---------------------------------------------------------------------------
// Paint passes

// PaintTarget: what a painter draws; each pass builds its own.
struct MixerPaintTarget {
  int32_t view;                // MixerViewKind
  int32_t slot, channel, type;
  int32_t ownPair;             // ReservedOutputFlags of an output channel, -1 for the other types
  MixerPaintRecord record;     // the record being drawn
  MixerStripView* strip;       // the view's record
};
// Held around every paint pass and by the meter drawing; recursive.
extern CRITICAL_SECTION MixerPaintLock;

// 1: every record of the slot's channel type whose conditions hold.
void PaintMixerStrip(int view, int slot);
// 2: as 1, but only name areas, output pan and fader, and records whose
// parameter's live value differs between the new and the previous channel
// (-1: every record).
void RepaintChangedMixerControls(int view, int slot, int previousChannel);
// 3: the records of one parameter; the walk ends at the first record of
// another parameter after the parameter's run.
void PaintMixerControl(int view, int slot, int parameter);
// The one-channel views paint only the slot they show; these are the views'
// names for the passes (PaintFullMixerControl and its twins are declared in
// mixer_services.h).
void PaintFullMixerStrip(int slot);
void RepaintChangedFullMixerControls(int slot, int previousChannel);

// ---------------------------------------------------------------------------
// The constant tables (definitions in strip_zone_tables.cpp).

constexpr int kFullZoneCapacity = 50;
constexpr int kZoomZoneCapacity = 320;
constexpr int kFullPaintCapacity = 50;
constexpr int kZoomPaintCapacity = 270;
extern const MixerZoneRecord (&FullZoneTable)[kFullZoneCapacity];
extern const MixerZoneRecord (&FullSectionZoneTable)[kFullZoneCapacity];
extern const MixerZoneRecord (&FullCtrlZoneTable)[kFullZoneCapacity];
extern const MixerZoneRecord (&ZoomZoneTable)[kZoomZoneCapacity];
extern const MixerZoneRecord (&ZoomRightZoneTable)[kZoomZoneCapacity];
extern const MixerZoneRecord (&WideZoneTable)[kZoomZoneCapacity];
extern const MixerPaintRecord (&FullPaintTable)[kFullPaintCapacity];
extern const MixerPaintRecord (&ZoomPaintTable)[kZoomPaintCapacity];
extern const MixerPaintRecord (&WidePaintTable)[kZoomPaintCapacity];

// The 54 sprites by ControlSpriteList index: skin index kSkinControlSpriteFirst + n.
constexpr int kControlSpriteCount = 54;
