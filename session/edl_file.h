// The EDL session file (.edl): a 256-byte header and tagged sections in one
// fixed order; undo states are the same file with header word 56 holding
// their EdlUndoKind. This header gives the writer, the two readers (open and
// undo restore), the layout constants and the little-endian helpers the
// other readers of the format (blend, library, mix templates) share.
//
// User-interface thread only; callers pause the RAM-preload thread around
// every call (the menu and undo paths do).
#pragma once
#include <windows.h>
#include <cstdint>
#include <cstring>
#include <vector>
#include "shell/little_endian.h"

struct ControlTrackEntry;

// Header layout (int32 words, byte offset = word * 4).
constexpr char kEdlMagic[] = "KELVARION - VIRTUAL - EDL FILE";
constexpr uint32_t kEdlHeaderBytes = 256;
constexpr uint32_t kEdlVersion = 11;
// The warning of every reader of a file with an EDL version whose file is
// not of its format or of a later version.
constexpr char kIncorrectFormatText[] = "Incorrect File Format!\nPossibly A Newer EDL Version.";
constexpr int kEdlWordVersion = 32, kEdlWordInputs = 33, kEdlWordReturns = 34, kEdlWordOutputs = 35,
              kEdlWordVideo = 36, kEdlWordControl = 37, kEdlWordOne = 38, kEdlWordChannels = 39,
              kEdlWordParams = 40, kEdlWordZeroLocate = 41, kEdlWordTextureValues = 42,
              kEdlWordLibraries = 43, kEdlWordMarkIn = 44, kEdlWordMarkOut = 45,
              kEdlWordCtReceiveChannel = 46, kEdlWordCtPlayNote = 47, kEdlWordCtStopNote = 48,
              kEdlWordCtTriggerActive = 49, kEdlWordCursor = 50, kEdlWordKeyStart = 51,
              kEdlWordKeyEnd = 52, kEdlWordKeyOffset = 53, kEdlWordKeyRow = 54,
              kEdlWordCtLayer = 55, kEdlWordUndoKind = 56, kEdlWordRecordTap = 57;
constexpr uint32_t kEdlTagBytes = 16;
constexpr uint32_t kEdlSessionFormatOffset = 256;   // "SESSION FORMAT " is 56 bytes
constexpr uint32_t kEdlSessionFormatBytes = 56;
constexpr uint32_t kEdlFileDataOffset = 312;         // "FILE DATA      " follows it
constexpr uint32_t kEdlEndOfListBytes = 32;          // tag and four int32 -1
constexpr uint32_t kEdlFxNameBytes = 128;
constexpr uint32_t kEdlPathBytes = 260;
constexpr uint32_t kEdlFxPatchRowBytes = 20;
constexpr uint32_t kEdlBuildMixFixedBytes = 296;     // tag to the base mono flag
constexpr uint32_t kEdlBuildMixRowBytes = 268;
constexpr uint32_t kEdlLibraryRowBytes = 268;
constexpr uint32_t kEdlTempoRowWords = 9;
constexpr int kEdlMixerGroups = 32, kEdlMixerGroupValues = 39;
constexpr uint32_t kEdlMixerLabelBytes = 1056, kEdlMixerTemplateBytes = 18240;
static_assert(kEdlSessionFormatOffset + kEdlSessionFormatBytes == kEdlFileDataOffset, "FILE DATA at 312");

// A section tag: the name padded with blanks to 15 characters and a NUL.
inline void EdlMakeTag(uint8_t* p, const char* name) {
  memset(p, ' ', 15);
  p[15] = 0;
  size_t n = strlen(name);
  memcpy(p, name, n < 15 ? n : 15);
}
inline bool EdlTagIs(const uint8_t* p, const char* name) {
  uint8_t t[kEdlTagBytes];
  EdlMakeTag(t, name);
  return memcmp(p, t, 15) == 0;
}

// What the views and plug-ins see of a load or an undo save in progress.
struct SessionLoadFlagsRecord {
  int32_t undoRestore;             // the undo-load counter (below): ResetMtView does nothing
  int32_t undoSave;                // an undo state is being written (SaveEdlUndoState runs)
  int32_t sessionOpening;          // a session is being opened: no cursor line is drawn
  int32_t wholeViewRedrawInhibit;  // sections are being read: RedrawMtView does nothing
};
extern SessionLoadFlagsRecord SessionLoadFlags;
// The undo-load counter: non-zero while an undo state is being loaded (the
// undo, redo, recall and recover operations set it to 1 around a load;
// RestoreEdlUndoState adds the kind while it runs). It is the load flags'
// undo-restore word.
inline int32_t& UndoLoadCounter = SessionLoadFlags.undoRestore;
// The folder of the last opened or saved session (trailing backslash), and
// the name part of the current session file.
extern char LastSessionFolder[MAX_PATH];
extern char SessionFileTitle[MAX_PATH];

// Writes the session. path null asks with a save dialog ("Save Session File
// As..." when saveAs is set, else "Save Session File Copy As..."); saveAs
// makes the written file the session; undoKindPlusOne is 0 for an ordinary
// save, k + 1 for an undo state of EdlUndoKind k; x, y place the dialog
// (-1, -1 at the cursor). 0 saved, 1 cancelled or failed (after its message).
int SaveSessionFile(const char* path, int saveAs, int undoKindPlusOne, int x, int y);
// "&Save And Update Session" (Ctrl+S): to the session path, or as "Save
// Session &As..." when the session has no name; refused while the engine runs.
int SaveAndUpdateSession();
// The save commands of the menu and keys: 0 "&Save And Update Session",
// 1 "Save Session &As...", 2 "Save Session Copy As...".
int SaveSessionCommand(int mode);
// Opens a session (path null: an open dialog). remember makes it the
// session (path, folder, recent list); clear for undo states and recovered
// files. A file that fails its checks is refused before anything changes.
// 0 opened, 1 cancelled or failed.
int OpenSessionFile(const char* path, int remember);
// Restores an undo state: only what its EdlUndoKind covers. 0 or 1.
int RestoreEdlUndoState(const char* path);
// Set after a restore that emptied the session; cleared by the next open or save.
extern int EdlRestoreFailed;

// The mix template (.mxt) carries some sections of the session file in the
// same layout; both files read and write them through the same code.
// WriteMixTemplateBody writes head (the template's header and own sections)
// and then FX PARAM DATA, FX PATCH DATA, RECORD TEMPLATE, RT TRACK OFFSET,
// MT MIXER GROUPS and MX SIGNAL FLOW; targetPath is handed to the plug-ins.
// 0 written, 1 a write failed.
int WriteMixTemplateBody(HANDLE file, const void* head, uint32_t headBytes, const char* targetPath);
// Walks those sections from pos in an image of size bytes: FX PARAM DATA and
// FX PATCH DATA must be there, each later one is read while the image goes
// on (MX SIGNAL FLOW with signalFlowPairs pairs). With apply false it only
// checks; with apply it stores them (plug-in data to the plug-ins, patch
// rows with their references). 0 read, 1 a wrong tag, count or size.
int WalkMixTemplateSharedSections(const uint8_t* data, uint32_t size, uint32_t pos, int32_t signalFlowPairs,
                                  bool apply, const char* path);
// Reads a whole session-format file into image: null, or the message to show
// ("Trouble Opening File!..." or "Trouble Reading File!").
const char* ReadEdlFileImage(const char* path, std::vector<uint8_t>* image);
// A blend's walk of a session file's image from pos (just after its
// automation sections) over the sections a blend passes by to the cue
// sections, whose cues (without their end records) go to cues; the session
// is not touched. 0, or 1 for a file whose sections do not check out.
int WalkBlendSectionsToCues(const uint8_t* data, uint32_t size, uint32_t pos, std::vector<ControlTrackEntry>* cues);

// Plug-in and MIDI-module data calls the file code makes; tests replace them.
struct EdlPlugInCallTable {
  int (*writeFxData)(int32_t plugIn, void* buffer, int instance, const char* path);
  int (*readFxData)(int32_t plugIn, const void* data, int byteCount, int instance);
  int (*saveModuleData)(void* buffer, uint32_t room, const char* path);
  int (*loadModuleData)(const void* data, int byteCount, const char* path);
};
extern EdlPlugInCallTable EdlPlugInCalls;

// The reading a Library needs of another session file: the sound files,
// Regions and Region-group names, with every section up to REG GRP NAMES
// checked as the opener checks them (nothing of the current session is
// touched). The records go into Library n's tables (grown to fit; handles
// and RAM copies of the file's run are dropped), the 31 names into
// groupNames. 0 read; else kLibraryEdlOpen, kLibraryEdlRead (also a file
// that ends before REG GRP NAMES), kLibraryEdlFormat or kLibraryEdlAlloc.
enum LibraryEdlResult : int {
  kLibraryEdlRead = 1, kLibraryEdlFormat = 2, kLibraryEdlAlloc = 3, kLibraryEdlOpen = 4,
};
int ReadLibraryEdlFile(const char* path, int library, char (*groupNames)[48]);
