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
// 1 after the "Incorrect Format!" warning (count unchanged).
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
// A cue record with its reserved words as the table keeps them.
void InitControlTrackEntry(ControlTrackEntry* e, const char* name, int code, SamplePosition position);

// The list box of the Control Track view (null while there is none).
HWND ControlTrackListBox();
// The list selection the executor and the cursor moves keep (-1 none).
extern int32_t ControlTrackListSelection;

// The executor: the next cue it looks at and when it falls due (-1 never).
struct ControlTrackExecutorRecord {
  int32_t next;
  SamplePosition due;
};
extern ControlTrackExecutorRecord ControlTrackExecutor;

// Where the executor's MIDI bytes go besides the Midi-Control output: the
// serial port when one is open (any thread; one write).
void WriteControlTrackComPort(const uint8_t* bytes, uint32_t count);

// The Control Track view's parts the cues use: the command entry popup over
// a cue (0 accepted, 1 cancelled; title: 0 enter, 1 change), and the header
// note shown while the trigger-note menu is open.
int RunControlTrackCmdPopup(ControlTrackEntry* e, int change);
bool ControlTrackNoteMenuOpen();
void ShowControlTrackHeaderNote(int note);
// A selection change in the list: the cue at index located (mark: Alt held).
void LocateToControlTrackEntry(int index, int mark);
void ApplyComSettings();
// Tab and Shift+Tab on the Control Track row: the cursor to the next (previous) cue position.
void LocateToAdjacentControlTrackEntry(int previous);
