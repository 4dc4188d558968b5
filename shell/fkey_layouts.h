// F-key window layouts: the two FKeyLayoutSet records (main and Alt) kept in
// .fky files, their built-in defaults, capture of the arrangement on screen
// into a slot (slot 0 start-up, 1-12 F1-F12), recall of a slot onto the view
// windows, and the F-key handler the keyboard hook calls. User-interface
// thread only.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>

constexpr int kFKeySlotCount = 13;           // slot 0 start-up, 1-12 F1-F12
constexpr int kFKeyArrayCount = 125;
constexpr int32_t kFKeyVersion = 10;
constexpr uint32_t kFKeyLayoutSetBytes = 6568;   // in memory
constexpr uint32_t kFKeyFileBytes = 6536;        // in a file: all but the end marker
constexpr int32_t kFKeyShown = 5;
constexpr int32_t kFKeyMaximised = 0x1000000;
extern const char kFKeyMagic[32];            // "KELVARION F-KEY STRUCT" + nine blanks + NUL
extern const char kFKeyEndMarker[32];

// .fky layout, little-endian:
//   0     char[32]        magic
//   32    int32           version (10)
//   36    int32[125][13]  array k, slot s at 36 + 52*k + 4*s
//   6536  char[32]        end marker (memory only)
struct FKeyLayoutSet {
  char magic[32];
  int32_t version;
  int32_t value[kFKeyArrayCount][kFKeySlotCount];
  char endMarker[32];
};
static_assert(sizeof(FKeyLayoutSet) == kFKeyLayoutSetBytes, "");
static_assert(offsetof(FKeyLayoutSet, value) == 36, "");
static_assert(offsetof(FKeyLayoutSet, endMarker) == kFKeyFileBytes, "");

// Arrays of a set. A shown flag is 5 or 0; a rectangle is x, y, width, height
// in four consecutive arrays.
enum FKeyArray : int {
  kFkFocusedView = 0, kFkMainState = 1, kFkMainRect = 2,
  kFkFullShown = 6, kFkFullVOffset = 7, kFkFullFirstStrip = 8, kFkFullRect = 9,
  kFkZoomShown = 13, kFkZoomVOffset = 14, kFkZoomFirstStrip = 15, kFkZoomRect = 16,
  kFkMtShown = 20, kFkMtRect = 21, kFkMtRowHeight = 25,
  kFkRegionsShown = 26, kFkRegionsRect = 27,
  kFkFxChoicesShown = 31, kFkFxChoicesRect = 32,
  kFkFxPreShown = 36, kFkFxPreRect = 37,
  kFkFxPostShown = 41, kFkFxPostRect = 42,
  kFkFxFResShown = 46, kFkFxFResRect = 47,
  kFkRecordShown = 51, kFkRecordFirstMeter = 52, kFkRecordRect = 53,
  kFkRemoteShown = 57, kFkRemoteRect = 58,
  kFkWideShown = 62, kFkWideVOffset = 63, kFkWideRect = 64,
  kFkSoundFileShown = 68, kFkSoundFileRect = 69,
  kFkLibraryShown = 73, kFkLibraryX = 79, kFkLibraryY = 85, kFkLibraryWidth = 91, kFkLibraryHeight = 97,
  kFkGalleryShown = 103, kFkGalleryRect = 104,
  kFkControlTrackShown = 108, kFkControlTrackRect = 109,
  kFkReserved = 113,
  kFkExplodedShown = 118, kFkExplodedVOffset = 119, kFkExplodedSecond = 120, kFkExplodedRect = 121,
};

extern FKeyLayoutSet FKeyLayouts[2];         // 0 main set, 1 Alt set
extern char FKeyFolder[MAX_PATH];            // where the .fky dialogs start; empty: not chosen yet
extern bool FKeyLayoutFreshlyDefaulted[2];   // set by SetDefaultStartupLayout, cleared by a recall
extern bool FKeyRecallInProgress;

// The default file of a set: "Kelvarion.fky" or "KelvarionAlt.fky" in the program folder.
void FKeyDefaultFilePath(int altSet, char* path, size_t size);

// 0 when a file was read into the set; 1 otherwise (cancel, missing, bad or
// outdated file), the set then as it was. path null and !useDefault: the open dialog.
int LoadFKeyFile(const char* path, bool useDefault, int altSet);
// Checks the bytes of a .fky file and makes the set they hold (magic, version,
// size; values clamped to their ranges). 0 good; otherwise the warning text.
const char* ParseFKeyFile(const void* bytes, size_t size, FKeyLayoutSet* out);
// Brings every value of a set into its range (the window rectangles, view
// numbers, flags and per-view values).
void ClampFKeyLayoutSet(FKeyLayoutSet* set);
// 0 written; 1 cancelled or failed; 2 the default question was answered Cancel.
int SaveFKeyFile(bool asDefault, int altSet);
// Writes the set (captured beforehand) to the path. 0 written, else a warning was shown.
int WriteFKeyFile(const char* path, int altSet);
void ClearDefaultFKeyFiles();

void SetDefaultStartupLayout(int altSet);
void CopyStartupLayoutToFKeys(int altSet);
void CaptureStartupLayout(int altSet);
void StoreFKeyLayout(int slot);              // 1-12; 0 does nothing
void RecallFKeyLayout(int slot, bool restoreMixerOffsets);   // 0-12; other slots do nothing

int GetFocusedViewNumber();
void FocusViewByNumber(int viewNumber);
void HandleFKey(int virtualKey);             // VK_F1-VK_F12

// Start-up: the main window's rectangle and the focused view of slot 0 of the main set.
void GetFKeyMainWindowRect(RECT* rect);
int FKeyStartupFocusedView();
