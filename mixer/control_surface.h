// The control surface: the user's mapping of surface messages to console and
// program actions (the input table) and of console and transport changes to
// surface feedback bytes (the output table), both loaded from a Midi-Control
// template (.mct); the surface state both sides share (bank, page,
// modifiers, latches, the pending surface states of the commands); and the
// helpers the matcher, the commands, the output executor and the template
// file have in common.
//
// Threads: the input table and the surface state are read and written by
// MidiControlInThread (the matcher and its actions) and the user-interface
// thread (RunRemoteCommand, the template file) as plain 32-bit words; the
// output table is read by DeferredWorkThread under ControllerOutLock, which
// the template file takes to replace it. The mixer and surface states the
// sides report go through QueueControllerOut from any thread.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>
#include "session/sample_position.h"

// ---------------------------------------------------------------------------
// Records of the two tables (112 bytes, 28 signed 32-bit fields each)

constexpr int kSurfaceInRecords = 400;    // the matcher walks at most these
constexpr int kSurfaceOutRecords = 750;   // the executor walks at most these
constexpr int kSurfaceRecordBytes = 112;
constexpr int kSurfaceInCodes = 12;       // message bytes, then modifier codes
constexpr int kSurfaceOutCodes = 13;      // template codes

// Codes of strip addresses and ranges.
constexpr int32_t kSurfaceCurrentStrip = -0x10000;
// (-0x30000 and -0x40000 in a maximum are 24 and 48: ControllerRangeMaximum.)
constexpr int32_t kSurfaceFirstRtnStrip = -0x50000;
constexpr int32_t kSurfaceFirstOutputStrip = -0x60000;
constexpr int32_t kSurfaceNextChannelKind = -0x70000;       // command 1148
constexpr int32_t kSurfacePreviousChannelKind = -0x80000;   // command 1148
constexpr int32_t kSurfacePreviousPage = -0x90000;          // action 8

// One input record.
//
// | offset | field                                          |
// |--------|------------------------------------------------|
// | 0      | byte count 1-12; 0 empty (skipped); -1 the end |
// | 4-48   | codes: per message byte, then modifier codes   |
// | 52     | selector channel 0-15                          |
// | 56     | selector value, -1 no selector test            |
// | 60     | strip address (or command code, action 13)     |
// | 64     | add bank / bank width / mixer link zone        |
// | 68     | channel type, or the view that must have focus |
// | 72     | parameter, pseudo-control or command           |
// | 76, 80 | minimum, maximum                               |
// | 84, 88 | controller minimum, controller maximum         |
// | 92     | echo                                           |
// | 96     | condition variable 0-11, -1 none               |
// | 100    | compare value                                  |
// | 104    | compare maximum, -9 "differs from the value"   |
// | 108    | action 0-13                                    |
struct MidiCtrlInRecord {
  int32_t byteCount;
  int32_t codes[kSurfaceInCodes];
  int32_t selectorChannel;
  int32_t selectorValue;
  int32_t stripAddress;
  int32_t addBank;
  int32_t channelType;
  int32_t parameter;
  int32_t minimum;
  int32_t maximum;
  int32_t controllerMinimum;
  int32_t controllerMaximum;
  int32_t echo;
  int32_t conditionVariable;
  int32_t compareValue;
  int32_t compareMaximum;
  int32_t action;
};
static_assert(sizeof(MidiCtrlInRecord) == kSurfaceRecordBytes, "an input record is 112 bytes");
static_assert(offsetof(MidiCtrlInRecord, selectorChannel) == 52, "");
static_assert(offsetof(MidiCtrlInRecord, action) == 108, "");

// One output record.
//
// | offset | field                                                 |
// |--------|-------------------------------------------------------|
// | 0      | template length 0-13; -1 the end                      |
// | 4-52   | template codes                                        |
// | 56     | selector value, -1 none (0xB0, 98, value sent first)  |
// | 60     | strip address, -1 any strip (action 9: high nibble)   |
// | 64     | add bank (action 4: start index into the time text)   |
// | 68     | channel type, -1 any                                  |
// | 72     | control number                                        |
// | 76, 80 | minimum (the "off" value), maximum                    |
// | 84, 88 | controller minimum / off byte / width; maximum / on byte / option |
// | 92     | send mode 0-4                                         |
// | 96-104 | condition variable, compare value, compare maximum    |
// | 108    | action 0-10                                           |
struct MidiCtrlOutRecord {
  int32_t templateLength;
  int32_t codes[kSurfaceOutCodes];
  int32_t selectorValue;
  int32_t stripAddress;
  int32_t addBank;
  int32_t channelType;
  int32_t control;
  int32_t minimum;
  int32_t maximum;
  int32_t controllerMinimum;
  int32_t controllerMaximum;
  int32_t sendMode;
  int32_t conditionVariable;
  int32_t compareValue;
  int32_t compareMaximum;
  int32_t action;
};
static_assert(sizeof(MidiCtrlOutRecord) == kSurfaceRecordBytes, "an output record is 112 bytes");
static_assert(offsetof(MidiCtrlOutRecord, selectorValue) == 56, "");
static_assert(offsetof(MidiCtrlOutRecord, action) == 108, "");

// The tables in use; each ends with its end record (byte count or template
// length -1) at the latest in its last slot.
extern MidiCtrlInRecord SurfaceInTable[kSurfaceInRecords];
extern MidiCtrlOutRecord SurfaceOutTable[kSurfaceOutRecords];
// Both tables a single end record (start-up, Clear).
void ClearSurfaceTables();
// The bank width the mapping asks for (field 64 of the first input record),
// kept within 1-38.
int SurfaceBankWidthOfTable();

// ---------------------------------------------------------------------------
// Surface state (the bank offset and width are ControllerSurface's)

struct SurfaceStateRecord {
  int32_t wholeBankStep;         // bank moves step a whole bank
  int32_t page, previousPage;
  int32_t modifier[3];           // surface modifiers 1-3: one-shot Shift, Ctrl, Alt
  int32_t latchA, latchB;        // commands 1105 and 1104
  // Of the current match.
  int32_t clearAfter;            // -8: the modifiers are cleared after the action
  int32_t skipOnce;              // -10: the next command runs only its end step
  int32_t capturedLow, capturedHigh;   // -1 none
  int32_t actionRan;             // the matched bytes are consumed
  int32_t currentType;           // channel type of the last toggle
  MidiCtrlInRecord current;      // a copy of the matched record
  // Pending states that a later command or the end step completes.
  int32_t entryEdgePending;      // an entry-edge adjustment runs
  int32_t selectModeFromSurface; // select mode entered for a move
  int32_t automationSourceRow;   // MultiTrack row + 1 of an automation move, 0 none
  int32_t trackStepRunning;      // a track step waits on the interface thread
  int32_t lastShuttle;           // -1 none
};
extern SurfaceStateRecord SurfaceState;

// Condition variable index (0-11) -> its value now. forOutput: the current
// strip is counted from the bank offset.
int32_t SurfaceConditionValue(int index, bool forOutput);
// The record's condition (variable, compare value, compare maximum) holds;
// a variable of -1 always holds.
bool SurfaceConditionHolds(int32_t variable, int32_t compareValue, int32_t compareMaximum, bool forOutput);
// The strip of a special address (current strip, first Rtn, first output),
// or -1 when the address is none of them.
int SurfaceSpecialStrip(int32_t address);

// The three surface modifiers off, each reported (pseudo-controls 1115-1117 with 0).
void ClearSurfaceModifiers();
// Sets surface modifier n (0-2) and reports it.
void SetSurfaceModifier(int n, int on);

// The record's selector test: no selector, or the last controller-98 value
// of its selector channel equals the selector value.
bool SurfaceSelectorPasses(const MidiCtrlInRecord& r);
// The record's view test (field 68: 100 MultiTrack, 101 Full, 102 Zoom, 103
// Wide mixer, 104 any of the three mixers, 105 Control Track; other values
// test nothing).
bool SurfaceViewPasses(const MidiCtrlInRecord& r);
// The captured value of the current match: low, or low + 128 x high; -1 none.
int32_t SurfaceCapturedValue();

// ---------------------------------------------------------------------------
// The interface-thread side of the surface (RunRemoteCommand)

// Surface work posted to the main window (message 1044) beside the remote
// commands: what the surface asks of the MultiTrack and the mixer views,
// which only the user-interface thread drives. The low 16 bits of wParam
// are the command; kSurfaceEndStepAfter in wParam runs the end step after it.
enum SurfaceUiCommand : int {
  kSurfaceUiTakeBackMenuShift = 1189,    // lParam the posts left: the Shift of a menu's Shift+Enter, if unused, is taken back
  kSurfaceUiJogLocate = 1190,            // lParam the target: locate, a mark being set follows
  kSurfaceUiSelectStrip = 1191,          // lParam the strip at the bank offset: mixers and MultiTrack follow
  kSurfaceUiSelectAddressedStrip = 1192, // the same, the bank kept
  kSurfaceUiEndStep = 1193,              // the end step alone
  kSurfaceUiLocate = 1194,               // lParam the target
  kSurfaceUiZoomIn = 1195,
  kSurfaceUiZoomOut = 1196,
  kSurfaceUiMixerLink = 1197,            // lParam the surface page's mixer link zone 1-5
  kSurfaceUiRecordReady = 1198,          // the Record view's Record Ready button
  kSurfaceUiTypeKey = 1199,              // lParam a virtual key | kSurfaceKeyShift, Ctrl, Alt: typed with them
};
constexpr WPARAM kSurfaceEndStepAfter = 0x10000;
constexpr WPARAM kSurfaceShiftHeld = 0x20000;   // the command runs as with Shift held (once, for it alone)
constexpr LPARAM kSurfaceKeyShift = 0x10000, kSurfaceKeyCtrl = 0x20000, kSurfaceKeyAlt = 0x40000;
// False when the post could not be made (no main window, a full queue).
bool PostSurfaceCommand(int command, LPARAM argument, bool endStepAfter = false, WPARAM flags = 0);
bool SurfaceRecordViewOpen();   // the Record view is shown
// The end step of a surface command: the modifiers cleared, a pending
// entry-edge adjustment ended, surface select mode left, a pending
// automation move forgotten. User-interface thread.
void RunSurfaceEndStep();
// The locate of the surface commands: cursor and display cursor, the cursor
// line, the time readout, the mixer and the Control Track list follow.
// User-interface thread.
void SurfaceLocate(SamplePosition target);
// Jog and shuttle steps: the position the next step starts from (a target
// still waiting on the interface thread, else the cursor), and the post of
// a new target, which then waits; MidiControlInThread. Forget is the
// interface thread's, once the target has been located to.
int64_t SurfaceStepBase();
void PostSurfaceJogLocate(int64_t target, bool shift = false);
void ForgetPendingJogTarget(SamplePosition reached);
