// The skin: every named bitmap of the skin library (KelvarionGraphics.dll in
// the program folder, or a Shades file that replaces any subset of it), its
// size, the metrics derived from the sizes, and the fixed interface colours,
// pens and brushes all views draw with. User-interface thread only; the
// display threads read the bitmaps and metrics while they are stable (a skin
// change happens only from the menu, with the views re-laid out after it).
#pragma once
#include <windows.h>
#include <cstdint>
#include "resources/generators/skin_table.h"
#include "shell/shell_state.h"

// One loaded skin bitmap. DIB bitmaps are 24-bit bottom-up DIB sections whose
// pixels (bits, stride bytes a row) the views may read and copy directly.
struct SkinBitmap {
  HBITMAP handle = nullptr;
  int width = 0, height = 0;
  int bitsPerPixel = 0;     // of the bitmap in the skin library
  bool isDib = false;
  uint8_t* bits = nullptr;  // DIB sections only, owned by the section
  int stride = 0;
};

// Bitmaps in the order of kSkinBitmapTable; SkinIndex names an entry.
extern SkinBitmap SkinBitmaps[kSkinBitmapCount];

constexpr bool SkinNameEquals(const char* a, const char* b) {
  while (*a && *a == *b) { ++a; ++b; }
  return *a == *b;
}
// Index of a named bitmap in the table, -1 when the name is not a skin bitmap.
constexpr int SkinIndex(const char* name) {
  for (int i = 0; i < kSkinBitmapCount; ++i)
    if (SkinNameEquals(kSkinBitmapTable[i].name, name)) return i;
  return -1;
}
inline SkinBitmap& Skin(int index) { return SkinBitmaps[index]; }

// First entries of the runs the views index into.
constexpr int kSkinModuleFirst = SkinIndex("Mixer_F_Module_Input");         // 9 strip backgrounds
constexpr int kSkinControlSpriteFirst = SkinIndex("Mixer_F_Chan_Fader_Knob_Yellow");  // ControlSpriteList[0]
constexpr int kSkinLedSmallFirst = SkinIndex("LED_Green_S_0");              // 16 glyphs
constexpr int kSkinLedLargeFirst = SkinIndex("LED_Green_M_0");              // 16 glyphs
constexpr int kSkinTextureFirst = SkinIndex("MTEntry_Texture_01");          // plain, Sel, Auto per texture
constexpr int kSkinMainBkgrnd = SkinIndex("JOQ_Main_Bkgrnd");
constexpr int kSkinBkgrnd02 = SkinIndex("JOQ_Bkgrnd_02");
constexpr int kSkinBkgrnd03 = SkinIndex("JOQ_Bkgrnd_03");
constexpr int kSkinMainBeg = SkinIndex("JOQ_TitleBar_Main_Beg");
constexpr int kSkinMainTile = SkinIndex("JOQ_TitleBar_Main_Tile");
constexpr int kSkinMainSys = SkinIndex("JOQ_TitleBar_Main_Sys");
constexpr int kSkinMainNetModeView = SkinIndex("JOQ_TitleBar_Main_Net_Mode_View");
constexpr int kSkinMainLiveInput = SkinIndex("JOQ_TitleBar_Main_Live_Input_Mode");
constexpr int kSkinTitleBeg = SkinIndex("JOQ_TitleBar_Beg");
constexpr int kSkinTitleTile = SkinIndex("JOQ_TitleBar_Tile");
constexpr int kSkinTitleClose = SkinIndex("JOQ_TitleBar_Close");
constexpr int kSkinTitleOk = SkinIndex("JOQ_TitleBar_Ok");
constexpr int kSkinTitleLock = SkinIndex("JOQ_TitleBar_Lock");
constexpr int kSkinProgressPlate = SkinIndex("Audio_Progress_BkPlate_01");
constexpr int kSkinProgressBar = SkinIndex("Audio_Progress_Bar_01");
static_assert(kSkinModuleFirst == 0 && kSkinControlSpriteFirst == 9 && kSkinLedSmallFirst >= 0 &&
              kSkinLedLargeFirst == kSkinLedSmallFirst + 16 && kSkinTextureFirst == kSkinLedLargeFirst + 16 &&
              kSkinProgressBar >= 0 && kSkinTitleLock >= 0, "skin table order");
// Texture n (1-20) of a set: set 0 plain, 1 selected, 2 automation.
constexpr int SkinTextureIndex(int n, int set) { return kSkinTextureFirst + (n - 1) * 3 + set; }
// The picture of a track's entry texture index (0-20, any other counts as 0):
// index 0 is the first picture and each index its own; 20, which the menu
// does not offer, shares the last.
constexpr int SkinEntryTextureIndex(int texture, int set) {
  return SkinTextureIndex(texture < 0 || texture > 20 ? 1 : texture < 20 ? texture + 1 : 20, set);
}

// Metrics derived from the bitmap sizes when the skin is loaded.
struct SkinMetricsRecord {
  int mainTitleHeight = 0;       // height of JOQ_TitleBar_Main_Beg
  int viewTitleHeight = 0;       // height of JOQ_TitleBar_Beg; 0 while no skin is loaded
  int closeWidth = 0, okWidth = 0;   // JOQ_TitleBar_Close and _Ok widths
  int titleTextLeft = 0;         // left margin of title text (JOQ_TitleBar_Beg width / 2)
  int minMainTrackHeight = 0;    // 2 x sizing frame + menu + main title bar
  RECT bufferChangeRegion = {};  // main bar region of the plug-in buffer-change indicator
  // List-view header heights: view title bar + the view's _Btn_Bar_Y height.
  int regionsHeader = 0, libraryHeader = 0, fxChoicesHeader = 0, fxPreHeader = 0, fxPostHeader = 0,
      fxFResHeader = 0, automationGalleryHeader = 0, controlTrackHeader = 0, fileViewHeader = 0;
  // Mixer views: header = title + band bitmap; minimum heights with their margins.
  int fullMixerHeader = 0, zoomMixerHeader = 0;
  int fullMixerMinHeight = 0, zoomMixerMinHeight = 0;   // margins 200 and 350
  int multiTrackRowsTop = 0, multiTrackMinWidth = 0;
  int recordViewHeight = 0;      // title + Audio_Record_Meter + frame
  int soundFileMinWidth = 0, soundFileMinHeight = 0;    // margin 200
  int largestMtRowHeight = 0;    // screen height - 200
};
extern SkinMetricsRecord SkinMetrics;

// Interface colours set by CreatePensAndColours.
struct SkinColoursRecord {
  COLORREF titleText, recordReadoutText, secondaryTitleText, recordDisplayText, messageBoxText, panelText;
  COLORREF controlTrackText, controlTrackTextDark, mtEntryFace, mtEntryFaceDark;
  COLORREF regionsBack, libraryBack, undoHistoryBack, automationGalleryBack, controlTrackBack, fileViewBack,
      fxChoicesBack, fxPreBack, fxPostBack, fxFResBack;
  COLORREF fxRowNative, fxRowDirectX, fxRowVst, fxRowDisabled;
  COLORREF hotChannel;
};
extern SkinColoursRecord SkinColours;

struct SkinPensRecord {
  HPEN black2, black1, white1, white2, grey160, grey128;
  HPEN cursorRed, cursorGreen, cursorWhite;     // DrawMtCursorLine, by the view's two mode flags
  HPEN entryOutline, entryOutlineGrey;          // MT entry outlines
  HPEN waveformBlack, waveformRed;
  HPEN automation[14];
  HPEN controlTrack[3];                         // stop, cue, MIDI strokes
  HPEN soundFileCursor;
  HPEN soundFile[3];                            // lane line, centre line, cursor red
  HPEN guideXor;                                // drawn with R2_XORPEN over the SoundFile view
};
extern SkinPensRecord SkinPens;

struct SkinBrushesRecord {
  HBRUSH mainClass, automationGalleryClass, mixerClass, recordingProgress, hotChannel;
  HBRUSH mtRow[5], mtRowBackground, white, soundFileClass;
  HBRUSH regionsBack, libraryBack, undoHistoryBack, automationGalleryBack, controlTrackBack, fileViewBack,
      fxChoicesBack, fxPreBack, fxPostBack, fxFResBack;
  // Pattern brushes made from skin bitmaps; they follow the skin.
  HBRUSH mainBackground;    // JOQ_Main_Bkgrnd; also the plug-in editor frames' class background
  HBRUSH popupBackground;   // JOQ_Bkgrnd_03: the first skin brush of the popups
  HBRUSH timeRuler;         // JOQ_Bkgrnd_02
  HBRUSH waveformArea;      // JOQ_Bkgrnd_02
};
extern SkinBrushesRecord SkinBrushes;

// Loads every named bitmap. path null: use the Preferences Shades path and make
// it the current one; "" : the default skin. Returns kStartupOk or
// kStartupGraphics (no skin library, or a required bitmap missing or bad: what
// loaded stays loaded until FreeSkinBitmaps).
StartupErrorId LoadSkinBitmaps(const char* shadesPath);
void FreeSkinBitmaps();              // deletes every bitmap and forgets both libraries
bool SkinLoaded();                   // the view title-bar height is known
const char* CurrentShadesPath();     // empty for the default skin
// Menu "Open" (reset false: choose a Shades file) and "Reset To Original Vintage"
// (reset true). A file that is not a sound Shades file is refused with a
// warning and the current skin stays.
void OpenShadesFile(bool reset);
// The same change without the dialog: path "" resets. Returns true when the
// skin was changed, false when the file was refused (warning shown).
bool ApplyShadesFile(const char* path);
// A bitmap of the skin libraries outside the named list (the About picture),
// made as an ordinary bitmap the caller deletes; null when absent or bad.
HBITMAP LoadSkinExtraBitmap(const char* name, int* width, int* height);

void CreatePensAndColours();         // start-up, once
void DeletePensAndBrushes();         // shut-down; also the pattern brushes
void DeleteSkinPatternBrushes();
void CreateSkinPatternBrushes();     // also sets the main window class background

// Name of the default skin library and the program folder it is loaded from.
constexpr const char* kSkinLibraryName = "KelvarionGraphics.dll";
