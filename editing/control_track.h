// The Control Track's cues inside the editing subsystem: the command table,
// the parameter texts, the edits of the cue table and the executor's state.
// The operations other subsystems call are declared in editing_services.h.
//
// Threads: edits on the user-interface thread; the executor on
// TransportClockThread and the note triggers on MidiControlInThread. Every
// growth or reordering of the cue table holds the cue-table lock (a cue may
// be added while the engine plays), which the executor takes while it walks
// the table; nothing else is taken inside it.
#pragma once
#include <windows.h>
#include <cstdint>
#include "session/sample_position.h"

struct ControlTrackEntry;

// The cue-table lock (see above), held for the guard's life.
struct CueTableGuard {
  CueTableGuard();
  ~CueTableGuard();
  CueTableGuard(const CueTableGuard&) = delete;
  CueTableGuard& operator=(const CueTableGuard&) = delete;
};

// One row of the command table: code, menu text ('|' first: a separator
// before it), default name, default parameter bytes and the help text.
struct ControlTrackCommandInfo {
  int32_t code;
  const char* menuText;
  const char* defaultName;
  uint8_t defaultCount;
  uint8_t defaultBytes[8];
  const char* helpText;
};
constexpr int kControlTrackCommandCount = 17;
extern const ControlTrackCommandInfo kControlTrackCommands[kControlTrackCommandCount];
const ControlTrackCommandInfo* FindControlTrackCommand(int code);   // null for an unknown code

// Command groups by code: stop 0-19, cue location 20-99, MIDI 100-999.
inline bool IsStopGroup(int code) { return code >= 0 && code < 20; }
inline bool IsCueGroup(int code) { return code >= 20 && code < 100; }
inline bool IsMidiGroup(int code) { return code >= 100 && code < 1000; }

constexpr int kControlTrackParameterBytes = 64;   // a cue's parameter field
constexpr int kMaxParsedParameterNumbers = 512;

// The list and popup text of a cue's parameters (out holds at least 2048 bytes).
void FormatControlTrackParameters(int code, int count, const uint8_t* bytes, char* out, int outBytes);
// Parses the popup's text into bytes (the field's 64) and count; 0 done,
// 1 after the "Incorrect Format!" warning, or the kParameterLimitText one
// for a string longer than the field (bytes and count unchanged).
extern const char kParameterLimitText[];
int ParseControlTrackParameters(const char* text, int code, uint8_t* bytes, int32_t* count);

// The note's four-character name ("C5  " for 60); "" outside 0-127.
const char* ControlTrackNoteName(int note);

// Cue table edits; each returns 0 when something changed, 1 otherwise.
int DeleteControlTrackEntriesInRange(int filter, SamplePosition begin, SamplePosition end);
int MoveOrCopyControlTrackEntries(int filter, SamplePosition begin, SamplePosition end, SamplePosition distance,
                                  int earlier, int copy);
// Inserts e after the cues at its position; 0, or 1 after "Max Control Entry Limit Reached!".
int InsertControlTrackEntry(const ControlTrackEntry& e, int* index);
void DeleteControlTrackEntry(int index);
// What follows a change of the cue table: the list refilled, the trigger
// map, the title and the MultiTrack row redrawn, the cues at the cursor (or,
// after an addition, at its position) selected, the session modified.
void RefreshControlTrackAfterChange();
void RefreshControlTrackAfterAddition(int index, SamplePosition position);
// A cue record with its reserved words as the table keeps them.
void InitControlTrackEntry(ControlTrackEntry* e, const char* name, int code, SamplePosition position);

// The executor: the next cue it looks at and when it falls due (-1 never).
struct ControlTrackExecutorRecord {
  int32_t next;
  SamplePosition due;
  SamplePosition played;   // the position of its last tick
};
extern ControlTrackExecutorRecord ControlTrackExecutor;

// Where the executor's MIDI bytes go besides the Midi-Control output: the
// serial port when one is open (any thread; queued for the port's writer).
void WriteControlTrackComPort(const uint8_t* bytes, uint32_t count);
void ApplyComSettings();

// ---------------------------------------------------------------------------
// The Control Track view (user-interface thread, except where noted)

struct ControlTrackViewRecord {
  HWND window = nullptr;
  HWND list = nullptr;               // control 1016
  HDC dc = nullptr;                  // the view's own DC: program font, transparent text
  RECT title = {}, close = {};       // the title bar's zones
  WNDPROC listProc = nullptr;        // the list box's own procedure
  HBRUSH bypassBrush = nullptr;      // the list's ground while Output Bypass is on
  bool suppressDoubleClick = false;  // a double click on the bar is a second click
  bool refillHeld = false;           // list refills wait while several cues are deleted
};
extern ControlTrackViewRecord ControlTrackView;

// The cues on the MultiTrack's Control Track row. A drag of the marked
// cues: a press with Shift held (shift) in the marked area of the row
// begins it (1 taken, 0 not), each mouse move makes the marks follow, a
// right press makes it a copy, the release moves or copies the cues as far
// as the marks went.
bool ControlEntriesDragActive();
int BeginControlEntriesDrag(POINT client, bool shift);
void SetControlEntriesDragCopy();
int EndControlEntriesDrag();
// A slip of the Control Track row: its cues in [from, to] moved; 0 when any moved.
int SlipControlTrackCues(SamplePosition from, SamplePosition to, uint32_t amount, int earlier);
// Entries moved (copied) with the Control Track selected for track
// operations: its cues in [from, to] go with them.
void MoveControlTrackCuesWithEntries(SamplePosition from, SamplePosition to, uint32_t amount, int earlier, int copy);

// The list box of the Control Track view (null while there is none).
HWND ControlTrackListBox();
// The list selection the executor and the cursor moves keep (-1 none).
extern int32_t ControlTrackListSelection;

void HideControlTrackView();
void LayoutControlTrackView();       // the list box to the client's size
void FormatControlTrackTitle(char* text, size_t size);   // "Control Track - <count>"
// The single selected line, or -1 after "No Currently Selected Item(s)!" or
// "Multiple Items Are Currently Selected!".
int GetSingleControlTrackSelection();
// Up to 5000 selected lines into lines (room for 5000); the count, or -1
// after "No Currently Selected Item(s)!".
int GetControlTrackSelection(int* lines);
// Line i alone selected, remembered and scrolled to the top (any thread).
void SelectControlTrackEntry(int index);
void ChangeControlTrackEntry();               // the single selected cue, through the popup
// The header note shown while the trigger-note menu is open (any thread),
// and the header as the bar draws it.
void ShowControlTrackHeaderNote(int note);
void RestoreControlTrackHeader();
// A selection change in the list: the cue at index located (mark: Alt held).
void LocateToControlTrackEntry(int index, int mark);
// Tab and Shift+Tab on the Control Track row: the cursor to the next (previous) cue position.
void LocateToAdjacentControlTrackEntry(int previous);

// The button bar's buttons, relative to the bar's origin (0, title height).
constexpr RECT kControlTrackAddButton = {2, 9, 96, 28};
constexpr RECT kControlTrackCustomButton = {99, 9, 193, 28};
constexpr RECT kControlTrackShowRowButton = {198, 9, 217, 31};
constexpr RECT kControlTrackOptionsButton = {218, 8, 256, 32};

// The button bar's menus.
void ShowAddCommandMenu();
void ShowCustomCommandMenu();
void ShowControlTrackOptionsMenu();
// The custom command list (the custom-control file).
void AddSelectionToCustomList();
void RemoveCustomCommand(int index);
void AddCustomCommandEntry(int index);

// The command entry popup over a cue (0 accepted, 1 cancelled; title: 0
// enter, 1 change): the cue's fields in and, when accepted, out.
int RunControlTrackCmdPopup(ControlTrackEntry* e, int change);
int ShowControlTrackCmdPopup(int x, int y);   // 0 accepted, 1 cancelled or already open
// The trigger-note menu at the mouse: 0-127 a note, 128 "Last Midi Input",
// 129 "None", -1 nothing chosen. Notes that trigger a cue and the two global
// notes are greyed; current is checked.
int ShowTriggerNoteMenu(HWND owner, int current);
bool ControlTrackNoteMenuOpen();   // any thread
