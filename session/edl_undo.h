// EDL undo: the ring of undo states written before every change (whole EDL
// files, .u01-.u99, the redo top .uxx), the undo index file .u00 that keeps
// the ring's bookkeeping and one description per slot, undo, redo, the two
// recover commands and the reset of the ring. User-interface thread only;
// the RAM-preload thread is paused around every save and load.
#pragma once
#include <windows.h>
#include <cstdint>

constexpr int kEdlUndoMaxLevels = 99;
constexpr int kEdlUndoDescriptionChars = 96;
constexpr int kEdlUndoRedoTopSlot = -1;   // slot argument naming the .uxx file
constexpr int kEdlUndoIndexSlot = 0;      // slot argument naming the .u00 file

// Kinds of undo state (header word 56 of the state file): which parts of the
// session a restore reloads besides the always-restored timeline and mix.
enum EdlUndoKind : int {
  kUndoWholeSession = 0,      // restored as an ordinary session open
  kUndoEntryProperties = 1,   // entry properties, automation and cues
  kUndoFxPatches = 2,         // FX patches and mixer snapshots
  kUndoKind3 = 3,
  kUndoTimeline = 4,          // Zero Locate Point, tempo map
  kUndoFilesRegions = 5,      // files, Regions and entries
  kUndoEntryPositions = 6,    // MT entry positions and lists
  kUndoEverything = 7,
};

// UndoIndexFile (".u00"), L x 96 + 160 bytes, little-endian:
//   0  char[32]  magic "KELVARION - EDL UNDO STATE     " (31 characters, NUL)
//  32  int32     level count L
//  36  int32     current slot c
//  40  int32     oldest slot o
//  44  int32     newest slot n
//  48  int32     redo-top flag
//  52  12 bytes  0
//  64  (L + 1) x 96 descriptions, slot 0 first (empty)
struct UndoIndexHeader {
  char magic[32];
  int32_t levelCount;
  int32_t current;
  int32_t oldest;
  int32_t newest;
  int32_t redoTopSaved;
  uint8_t zero[12];
};
static_assert(sizeof(UndoIndexHeader) == 64, "UndoIndexFile header is 64 bytes");
static_assert(offsetof(UndoIndexHeader, levelCount) == 32, "");
static_assert(offsetof(UndoIndexHeader, redoTopSaved) == 48, "");
extern const char kUndoIndexMagic[32];
constexpr uint32_t UndoIndexFileBytes(int levels) { return uint32_t(levels) * 96 + 160; }
constexpr uint32_t kUndoIndexMaxBytes = UndoIndexFileBytes(kEdlUndoMaxLevels);   // 9664
static_assert(kUndoIndexMaxBytes == 9664, "the largest index file fits the small work buffer");

// An index image as read from or written to a .u00 file, checked.
struct UndoIndexImage {
  int levelCount;       // L, 1-99
  int current, oldest, newest;   // each 1..L
  int redoTopSaved;     // 0 or 1
  char descriptions[kEdlUndoMaxLevels + 1][kEdlUndoDescriptionChars];   // terminated
};

// The ring (one per program).
struct EdlUndoRing {
  int levelCount;       // L, 1-99; 0 until the first reset takes it from the settings
  int current;          // c: the slot the next state goes to
  int oldest;           // o
  int newest;           // n: one past the newest saved state
  int redoTopSaved;     // the state before the last undo is in .uxx
  char descriptions[kEdlUndoMaxLevels + 1][kEdlUndoDescriptionChars];
  int busy;             // undo, redo or recover is running
  int force;            // set around the session snapshot: written whatever the option and suppression
};
extern EdlUndoRing EdlUndo;
extern char EdlUndoLabel[128];   // the UndoStepLabel, copied in before SaveEdlUndoState

// Writes an undo state of the session before a change: 0, or non-zero when
// it did nothing because the undo-suppress count was set.
int SaveEdlUndoState(int asRedoTop, int undoKind);
// Whether undo, redo and recover refuse now: one of them is running, the
// engine runs or a modal popup is up.
bool UndoRefused();
void UndoEdl(int noConfirm);
void RedoEdl(int noConfirm);
void RecoverLastEdlUndo();
void RecoverEdlUndo();
// The ring back to empty (c = o = n = 1), slot 1 "_Starting Session"; closes the history window.
void ResetEdlUndoHistory();
// Writes the ring to the .u00 beside the given state or session file; silent on failure.
void WriteUndoIndexFile(const char* statePath);
// Adopts the .u00 of a named session (nothing during undo loads).
void ReadUndoIndexFile(const char* sessionPath);

// Saves the present session as the redo top, whatever the option and the
// suppress count; true when it was written.
bool SaveEdlRedoTop();
// SaveEdlUndoState whatever the option and the suppress count (the session
// snapshot, the blend); true when the state was written.
bool SaveEdlUndoStateForced(int asRedoTop, int undoKind);
// Loads a state picked in the history window as the whole session and takes
// its name (".edl"); ringAdopted: the ring already points at it, write the index.
void RecallEdlUndoState(const char* statePath, bool ringAdopted);

// Undo is possible while c != o, redo while c != n.
bool EdlUndoPossible();
bool EdlRedoPossible();
void UpdateEdlUndoMenuItems();      // greys or enables menu items 40125 and 40126
int EdlUndoLevelCount();           // L (takes it from the settings the first time)

// out (MAX_PATH) := the name of a file of the ring for the current session:
// slot 1-99 a state, kEdlUndoRedoTopSlot the redo top, kEdlUndoIndexSlot the
// index. createFolder makes the undo sub-folder when the undo path asks for one.
// false when the name does not fit.
bool BuildEdlUndoFileName(char* out, int slot, bool createFolder);
// out (MAX_PATH) := the folder the recover and history dialogs start in.
void EdlUndoFolder(char* out);
// path with its extension (from the last ".") replaced by ext; false when it does not fit.
bool ReplaceExtension(char* out, const char* path, const char* ext);
// Checks an index image of size bytes; levelCount > 0 demands that level count.
// True and *out filled when acceptable.
bool ParseUndoIndexImage(const uint8_t* bytes, uint32_t size, int levelCount, UndoIndexImage* out);
// Reads a .u00 (at most 9664 bytes) and checks it as above.
bool ReadUndoIndexImage(const char* path, int levelCount, UndoIndexImage* out);
