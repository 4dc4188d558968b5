// F-key window layouts (see fkey_layouts.h): the two sets, their files, the
// default arrangements, capture, store and recall, and the F-key handler.
// User-interface thread only.
#include "shell/fkey_layouts.h"
#include "shell/little_endian.h"
#include "shell/skin.h"
#include "shell/title_bars.h"
#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include "editing/editing_services.h"
#include "engine/engine_services.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "resources/resource_ids.h"
#include "shell/file_dialogs.h"
#include "shell/held_files.h"
#include "shell/keyboard_hook.h"
#include "shell/main_menu.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/view_windows.h"

// A key's state as of the key message being handled (the keyboard hook and the
// F-key handling run inside it), not the asynchronous state of the moment.
static bool KeyHeldNow(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// All 32 bytes count, the padding blanks and the closing NUL included: files are checked against
// them with memcmp, and so are the sets in memory. A set that was never filled is all zeros and
// fails that check, which is how the load, the recall and GetFKeyMainWindowRect recognise it.
const char kFKeyMagic[32] = "KELVARION F-KEY STRUCT         ";
const char kFKeyEndMarker[32] = "KELVARION END STRUCT           ";
// A literal that is too short would still compile, with the array filled up by NULs, and would
// silently change the file format. Adding or losing a blank stops the build here instead.
static_assert(sizeof("KELVARION F-KEY STRUCT         ") == 32, "");
static_assert(sizeof("KELVARION END STRUCT           ") == 32, "");

// Index 0 is the plain set, index 1 the one used with Alt. Values are addressed as
// value[array][slot]: slot 0 is the startup layout, slots 1 to 12 belong to F1 to F12.
FKeyLayoutSet FKeyLayouts[2];
char FKeyFolder[MAX_PATH];
// Set when a set gets its defaults or is loaded from a file, cleared at the end of the next recall
// from that set. While it is set, RecallRecordViews gives the Record windows their stored places
// even if the slot has them hidden.
bool FKeyLayoutFreshlyDefaulted[2];
// True from the placing of the main window until the focus is set at the end of RecallFKeyLayout.
bool FKeyRecallInProgress;

namespace {

const char kTroubleReading[] = "Trouble Reading File!";
const char kOutdated[] = "Preferences File Is Outdated!\nPlease Reset Preferences and Re-Save.";
const char kTroubleWriting[] = "Trouble Writing File!";

// Coordinates and sizes a stored rectangle may take; anything beyond is no
// screen this program runs on.
constexpr int32_t kMaxCoordinate = 32767;
// Together with the coordinate limit this keeps the sum in StoredRect far from overflow: 32767 +
// 16384 = 49151 at most.
constexpr int32_t kMaxExtent = 16384;


// The views a layout places by a shown flag and rectangle alone (Library 0 has
// its rectangle in four arrays of six), with the View item of each.
struct PlainView { HWND* window; int shown, rect; UINT menuId; void (*layoutCaption)(); };
// Only the first array of each rectangle is listed; y, width and height are taken from the three
// arrays after it. A recall goes through the rows in this order, and a null last entry means there
// is no caption to lay out after the move.
const PlainView kPlainViews[] = {
    {&Views.regions, kFkRegionsShown, kFkRegionsRect, IDM_VIEW_REGIONS, nullptr},
    {&Views.fxChoices, kFkFxChoicesShown, kFkFxChoicesRect, IDM_VIEW_FX_CHOICES, LayoutFxChoicesCaption},
    {&Views.fxPre, kFkFxPreShown, kFkFxPreRect, IDM_VIEW_FX_PRE_PATCHES, LayoutFxPrePatchesCaption},
    {&Views.fxPost, kFkFxPostShown, kFkFxPostRect, IDM_VIEW_FX_POST_PATCHES, LayoutFxPostPatchesCaption},
    {&Views.fxFRes, kFkFxFResShown, kFkFxFResRect, IDM_VIEW_FX_FRES_PATCHES, LayoutFxFResPatchesCaption},
    {&Views.automationGallery, kFkGalleryShown, kFkGalleryRect, IDM_VIEW_AUTOMATION_GALLERY, LayoutAutomationGalleryTitle},
    {&Views.controlTrack, kFkControlTrackShown, kFkControlTrackRect, IDM_VIEW_CONTROL_TRACK, LayoutControlTrackTitleZones},
};

// Every window a capture reads: shown flag and rectangle arrays (x, y, w, h
// at rect, rect+1, ... or, for the Libraries, at stride 6).
struct CapturedView { HWND* window; int shown, x, y, w, h; };
// The numbers are array indices into FKeyLayoutSet::value. Library i uses 73 + i, 79 + i, 85 + i,
// 91 + i and 97 + i, so Library 3 has 76, 82, 88, 94 and 100. The same table drives capture,
// clamping, fitting to the screen and the copy to slots 8 to 12, so a wrong index here damages all
// four. The main window is not in it and is handled separately in each of them.
const CapturedView kCapturedViews[] = {
    {&Views.fullMixer, 6, 9, 10, 11, 12},          {&Views.zoomMixer, 13, 16, 17, 18, 19},
    {&Views.multiTrack, 20, 21, 22, 23, 24},       {&Views.regions, 26, 27, 28, 29, 30},
    {&Views.fxChoices, 31, 32, 33, 34, 35},        {&Views.fxPre, 36, 37, 38, 39, 40},
    {&Views.fxPost, 41, 42, 43, 44, 45},           {&Views.fxFRes, 46, 47, 48, 49, 50},
    {&Views.record, 51, 53, 54, 55, 56},           {&Views.recordRemote, 57, 58, 59, 60, 61},
    {&Views.wideMixer, 62, 64, 65, 66, 67},        {&Views.soundFile, 68, 69, 70, 71, 72},
    {&Views.library[0], 73, 79, 85, 91, 97},       {&Views.library[1], 74, 80, 86, 92, 98},
    {&Views.library[2], 75, 81, 87, 93, 99},       {&Views.library[3], 76, 82, 88, 94, 100},
    {&Views.library[4], 77, 83, 89, 95, 101},      {&Views.library[5], 78, 84, 90, 96, 102},
    {&Views.automationGallery, 103, 104, 105, 106, 107}, {&Views.controlTrack, 108, 109, 110, 111, 112},
    {&Views.explodedMixer, 118, 121, 122, 123, 124},
};

bool IsViewNumber(int32_t n) { return (n >= 0 && n <= 14) || n == kViewNone || n == kViewLibrary; }

// Touches the header and end marker alone; the layout values stay as they are. Once the magic is
// in place the set counts as filled, so the values must be set along with it.
void SetHeader(FKeyLayoutSet* s) {
  memcpy(s->magic, kFKeyMagic, 32);
  s->version = kFKeyVersion;
  memcpy(s->endMarker, kFKeyEndMarker, 32);
}

// The two overloads are told apart by their argument count, and their order differs: here the
// rectangle comes first and the four array indices last, in the shorter one the first array index
// comes before the rectangle.
void PutRect(FKeyLayoutSet* s, int slot, int x, int y, int w, int h, int ax, int ay, int aw, int ah) {
  s->value[ax][slot] = x;
  s->value[ay][slot] = y;
  s->value[aw][slot] = w;
  s->value[ah][slot] = h;
}
void PutRect(FKeyLayoutSet* s, int slot, int array, int x, int y, int w, int h) {
  PutRect(s, slot, x, y, w, h, array, array + 1, array + 2, array + 3);
}

// Layouts store width and height, while a RECT wants right and bottom. Stored 100, 50, 300, 200
// gives the rectangle 100, 50, 400, 250.
RECT StoredRect(const FKeyLayoutSet& s, int slot, int x, int y, int w, int h) {
  RECT r = {s.value[x][slot], s.value[y][slot], 0, 0};
  r.right = r.left + s.value[w][slot];
  r.bottom = r.top + s.value[h][slot];
  return r;
}

// Does nothing before the main menu exists or for an id of 0.
void CheckView(UINT id, bool on) {
  if (Shell.mainMenu && id) CheckMenuItem(Shell.mainMenu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

// With FALSE MoveWindow repaints nothing, so callers that need the contents redrawn must see to it
// after the move, usually by ShowOrHide.
void Place(HWND w, const RECT& r) {
  MoveWindow(w, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
}

// SW_SHOWNA shows the window without activating it, so a recall can show many views in turn and
// still decide the focus once, at its end. UpdateWindow then paints any invalid area at once
// instead of waiting for the message loop.
void ShowOrHide(HWND w, bool shown) {
  if (shown) {
    ShowWindow(w, SW_SHOWNA);
    UpdateWindow(w);
  } else {
    ShowWindow(w, SW_HIDE);
  }
}

// Every rectangle of the slot brought onto the screen, in the slot too: a
// width or height larger than the screen's becomes the screen's less 20, and
// a view reaching past an edge moves inside it.
void FitSlotToScreen(FKeyLayoutSet* s, int slot) {
  // The fitted rectangle is written back through PutRect, so a recall changes the set in memory,
  // and a later save of that set writes the fitted numbers.
  auto fit = [s, slot](int x, int y, int w, int h) {
    RECT r = StoredRect(*s, slot, x, y, w, h);
    KeepRectOnScreen(&r);
    PutRect(s, slot, r.left, r.top, r.right - r.left, r.bottom - r.top, x, y, w, h);
  };
  // A maximised main window is shown without its stored rectangle, so that one is left alone.
  if (s->value[kFkMainState][slot] != kFKeyMaximised) fit(kFkMainRect, kFkMainRect + 1, kFkMainRect + 2, kFkMainRect + 3);
  // Hidden views are fitted as well as shown ones.
  for (const CapturedView& v : kCapturedViews) fit(v.x, v.y, v.w, v.h);
}

bool ShownInSlot(const FKeyLayoutSet& s, int slot, int shownArray) {
  return s.value[shownArray][slot] == kFKeyShown;
}

// The windows a recall leaves shown that size or place themselves (the
// mixers snap to whole strips, the Record view to whole meters) stay on the
// screen too.
void KeepShownViewsOnScreen() {
  // Works on the live windows, not the slot: after the layout functions have adjusted a size, the
  // window can differ from the rectangle that was fitted earlier.
  for (const CapturedView& v : kCapturedViews)
    if (HWND w = *v.window; w && IsWindowVisible(w)) KeepWindowOnScreen(w);
}

// The Alt set while Alt is held, or given once (a surface's modifier 3).
int ActiveSet() { return KeyHeldForMessage(VK_MENU) ? 1 : 0; }

// Shell.screen counts as not yet filled while its width is 0; the system's own figure stands in
// until then.
int32_t ScreenW() { return Shell.screen.width > 0 ? Shell.screen.width : GetSystemMetrics(SM_CXSCREEN); }
int32_t ScreenH() { return Shell.screen.height > 0 ? Shell.screen.height : GetSystemMetrics(SM_CYSCREEN); }

}  // namespace

// Folder and name are joined without a separator, so Shell.programFolder has to end with a
// backslash. A path longer than size is cut off, still NUL-terminated.
void FKeyDefaultFilePath(int alt, char* path, size_t size) {
  snprintf(path, size, "%s%s", Shell.programFolder, alt ? "KelvarionAlt.fky" : "Kelvarion.fky");
}

// Brings numbers from a file into ranges the recall can work with, in every slot. Flags become
// exactly kFKeyShown or 0, positions lie within -32767 to 32767, and sizes within 0 to 16384. A
// width of -5 becomes 0, one of 20000 becomes 16384.
void ClampFKeyLayoutSet(FKeyLayoutSet* s) {
  for (int slot = 0; slot < kFKeySlotCount; ++slot) {
    int32_t* focused = &s->value[kFkFocusedView][slot];
    // An unknown number falls back to the main window, so FocusViewByNumber is later given a
    // number it knows.
    if (!IsViewNumber(*focused)) *focused = kViewMain;
    int32_t* state = &s->value[kFkMainState][slot];
    if (*state != kFKeyMaximised) *state = 0;
    PutRect(s, slot, kFkMainRect, std::clamp(s->value[2][slot], -kMaxCoordinate, kMaxCoordinate),
            std::clamp(s->value[3][slot], -kMaxCoordinate, kMaxCoordinate), std::clamp(s->value[4][slot], 0, kMaxExtent),
            std::clamp(s->value[5][slot], 0, kMaxExtent));
    for (const CapturedView& v : kCapturedViews) {
      int32_t* shown = &s->value[v.shown][slot];
      if (*shown != kFKeyShown) *shown = 0;
      PutRect(s, slot, std::clamp(s->value[v.x][slot], -kMaxCoordinate, kMaxCoordinate),
              std::clamp(s->value[v.y][slot], -kMaxCoordinate, kMaxCoordinate), std::clamp(s->value[v.w][slot], 0, kMaxExtent),
              std::clamp(s->value[v.h][slot], 0, kMaxExtent), v.x, v.y, v.w, v.h);
    }
    for (int a : {kFkFullVOffset, kFkZoomVOffset, kFkWideVOffset, kFkExplodedVOffset})
      s->value[a][slot] = std::clamp(s->value[a][slot], 0, kMaxCoordinate);
    // These are zero-based strip indices, hence the upper limit of one less than the channel
    // count.
    for (int a : {kFkFullFirstStrip, kFkZoomFirstStrip})
      s->value[a][slot] = std::clamp(s->value[a][slot], 0, kMixerChannelCount - 1);
    s->value[kFkMtRowHeight][slot] = std::clamp(s->value[kFkMtRowHeight][slot], 0, kMaxExtent);
    s->value[kFkRecordFirstMeter][slot] = std::clamp(s->value[kFkRecordFirstMeter][slot], 0, 1023);
  }
}

// Returns null on success, otherwise the message to show the user. The checks run from size to
// magic to version before anything is copied, so out is untouched when a message comes back.
const char* ParseFKeyFile(const void* bytes, size_t size, FKeyLayoutSet* out) {
  // A file holds the record without its end marker; one saved with the marker
  // (6,568 bytes) reads the same. Anything shorter is cut off.
  if (size < kFKeyFileBytes || size > kFKeyLayoutSetBytes) return kTroubleReading;
  const uint8_t* b = static_cast<const uint8_t*>(bytes);
  if (memcmp(b, kFKeyMagic, sizeof kFKeyMagic) != 0) return kTroubleReading;
  // The version follows directly after the 32 bytes of the magic. Versions up to 9 are refused as
  // outdated; 10 and above are read with the present layout.
  int32_t version = ReadLeInt32(b + 32);
  if (version <= 9) return kOutdated;
  memcpy(out, b, kFKeyFileBytes);   // little-endian ints on every target
  // The copy above ends before the marker, so it is filled in here whether or not the file had
  // one.
  memcpy(out->endMarker, kFKeyEndMarker, 32);
  ClampFKeyLayoutSet(out);
  return nullptr;
}

// Takes the default file, the given path, or a file chosen in the dialog, in that order of
// precedence. Returns 0 when the set was replaced and 1 otherwise. A cancelled dialog and a file
// that cannot be opened return 1 without a message; read and format errors show a warning first.
int LoadFKeyFile(const char* path, bool useDefault, int alt) {
  assert(alt == 0 || alt == 1);
  char chosen[MAX_PATH];
  if (useDefault) {
    FKeyDefaultFilePath(alt, chosen, sizeof chosen);
  } else if (path) {
    snprintf(chosen, sizeof chosen, "%s", path);
  } else {
    // The first dialog starts in the configuration folder; later ones start where the last F-key
    // file was.
    if (!FKeyFolder[0]) snprintf(FKeyFolder, sizeof FKeyFolder, "%s", Shell.configurationFolder);
    // The title travels in a shared buffer that also serves as a scratch line, so it is set
    // directly before the dialog opens.
    snprintf(DialogTitleText, sizeof DialogTitleText, "Open F-Key File");
    if (!OpenFileDialog(nullptr, FKeyFolder, kDialogFilterList, 1, ".fky", false, Shell.mainWindow, true)) return 1;
    snprintf(chosen, sizeof chosen, "%s", DialogOpenFileName);
  }
  // The text is cut just after the last backslash, so "D:\sets\a.fky" leaves "D:\sets\". Without a
  // backslash the folder becomes empty and the next dialog uses its fallback. This happens before
  // the file is read, so the folder is kept even if the load then fails.
  if (!useDefault) {   // the file's folder becomes the F-key folder
    snprintf(FKeyFolder, sizeof FKeyFolder, "%s", chosen);
    char* slash = strrchr(FKeyFolder, '\\');
    if (slash) slash[1] = 0; else FKeyFolder[0] = 0;
  }
  FKeyLayoutSet& set = FKeyLayouts[alt];
  // Before the first load the set gets its defaults; later loads of a bad
  // file keep the layouts the user has.
  if (memcmp(set.magic, kFKeyMagic, 32) != 0) {
    SetHeader(&set);
    // The order matters: the first call fills slots 0 to 7, the second copies slot 0 into 8 to 12.
    // Both run before the file is opened, so a missing file still leaves a usable set.
    SetDefaultStartupLayout(alt);
    CopyStartupLayoutToFKeys(alt);
  }
  HANDLE f = CreateFileA(chosen, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 1;
  // The shared work buffer is used when it exists and must then hold at least kFKeyLayoutSetBytes
  // + 1 bytes; its previous contents are lost.
  uint8_t* buffer = Shell.largeWorkBuffers[0] ? static_cast<uint8_t*>(Shell.largeWorkBuffers[0]) : nullptr;
  static uint8_t ownBuffer[kFKeyLayoutSetBytes + 1];
  if (!buffer) buffer = ownBuffer;
  DWORD got = 0;
  BOOL ok = ReadFile(f, buffer, kFKeyLayoutSetBytes + 1, &got, nullptr);   // one more: a longer file is no .fky
  CloseHandle(f);
  if (!ok) {
    ShowWarning(kTroubleReading);
    return 1;
  }
  // Parsed into a local set first, so FKeyLayouts changes in one assignment and only after all
  // checks have passed.
  FKeyLayoutSet parsed;
  const char* problem = ParseFKeyFile(buffer, got, &parsed);
  if (problem) {
    ShowWarning(problem);
    return 1;
  }
  set = parsed;
  FKeyLayoutFreshlyDefaulted[alt] = true;   // the Record view is placed on the first recall, as after defaults
  return 0;
}

// Returns 0 when the file is in place, 1 after a warning. The header is rewritten first, so a set
// loaded with another version number is saved with the current one.
int WriteFKeyFile(const char* path, int alt) {
  FKeyLayoutSet& set = FKeyLayouts[alt];
  SetHeader(&set);
  // Written beside the old file and then moved over it, so a failed write
  // leaves the previous layouts in place.
  char temp[MAX_PATH + 8];
  snprintf(temp, sizeof temp, "%s.new", path);
  // CREATE_ALWAYS overwrites a ".new" file left by an interrupted save, and write-through sends
  // the data to the disk before the file takes the old one's place.
  HANDLE f = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_WRITE_THROUGH, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    ShowWarning(kTroubleCreatingText);
    return 1;
  }
  DWORD wrote = 0;
  // The end marker is left out of the file. A write that succeeds but comes out short, as it may
  // on a full disk, counts as a failure too.
  BOOL ok = WriteFile(f, &set, kFKeyFileBytes, &wrote, nullptr) && wrote == kFKeyFileBytes;
  // The handle was opened without sharing, so it has to be closed before the file can be moved or
  // deleted.
  CloseHandle(f);
  if (!ok || !ReplaceWithFreshFile(temp, path)) {
    DeleteFileA(temp);
    ShowWarning(ok ? kTroubleCreatingText : kTroubleWriting);
    return 1;
  }
  return 0;
}

// Returns 0 when saved, 1 when the file dialog was cancelled or the write failed, and 2 when the
// user declined to replace the default. The question is asked for the plain set alone; the Alt
// default is saved without one.
int SaveFKeyFile(bool asDefault, int alt) {
  assert(alt == 0 || alt == 1);
  char path[MAX_PATH];
  if (asDefault) {
    if (alt == 0 && ShowMessageBox(Shell.mainWindow, "Save Current F-Key Settings As The Default?", "NOTICE!",
                                   MB_ICONQUESTION, kMbOkCancel, -1, -1) != kMbResultOk)
      return 2;
    FKeyDefaultFilePath(alt, path, sizeof path);
  } else {
    snprintf(DialogTitleText, sizeof DialogTitleText, "Save F-Key File");
    // With no F-key folder yet, saving starts in the program folder, whereas loading starts in the
    // configuration folder.
    const char* folder = FKeyFolder[0] ? FKeyFolder : Shell.programFolder;
    if (!SaveFileDialog(nullptr, folder, kDialogFilterList, 1, ".fky", true, Shell.mainWindow, true, -1, -1)) return 1;
    snprintf(path, sizeof path, "%s", DialogSaveFileName);
  }
  // The dialog or message box may have taken the activation, so the view gets it back before the
  // capture.
  ActivateView(Shell.focusedView);
  // A save refreshes slot 0 from the windows as they stand and writes slots 1 to 12 as they were
  // stored. Slot 0 keeps the new arrangement even if the write fails.
  CaptureStartupLayout(alt);
  return WriteFKeyFile(path, alt);
}

// One question covers both files, plain and Alt. The layouts in memory stay as they are. The
// result of the deletion is ignored, since a file that does not exist is already cleared.
void ClearDefaultFKeyFiles() {
  if (ShowMessageBox(Shell.mainWindow, "Clear The Default F-Key File?", "NOTICE!", MB_ICONQUESTION, kMbOkCancel, -1,
                     -1) != kMbResultOk)
    return;
  char path[MAX_PATH];
  for (int alt = 0; alt < 2; ++alt) {
    FKeyDefaultFilePath(alt, path, sizeof path);
    DeleteFileA(path);
  }
}

// The built-in arrangements of slots 0-7, from the work area, the frame
// metrics and the skin's view sizes. Every view of every slot lies inside
// the screen: the MultiTrack leaves the room below it to the SoundFile view
// and, below that, the Regions and Library views.
void SetDefaultStartupLayout(int alt) {
  FKeyLayoutSet* s = &FKeyLayouts[alt];
  SetHeader(s);
  const ScreenMetrics& m = Shell.screen;
  const int sw = ScreenW(), sh = ScreenH();
  const int frame = m.sizeFrameY > 0 ? m.sizeFrameY : 4;
  const int sizeFrameX2 = m.sizeFrameX2 > 0 ? m.sizeFrameX2 : 8, sizeFrameY2 = m.sizeFrameY2 > 0 ? m.sizeFrameY2 : 8;
  const int dlgFrameX2 = m.dlgFrameX2 > 0 ? m.dlgFrameX2 : 6, dlgFrameY2 = m.dlgFrameY2 > 0 ? m.dlgFrameY2 : 6;
  // The main window fills the screen except for the task bar, less one pixel each way.
  const int mainW = sw - m.taskBarWidth - 1, mainH = sh - m.taskBarHeight - 1;
  // The top of the area for the views: below the title, the menu and the frame. With a work area
  // starting at 0, a title of 24, a menu of 19 and a frame of 4 this gives 48.
  const int top = m.workTop + SkinMetrics.mainTitleHeight + (m.menuHeight > 0 ? m.menuHeight : 19) + frame + 1;
  const int left = m.workLeft + (m.sizeFrameX > 0 ? m.sizeFrameX : 4) + 2;
  const int bottom = m.workTop + mainH - frame;
  const int right = m.workLeft + mainW - frame;
  // At least 100, so the heights divided from it below stay positive even on a tiny or unreported
  // screen.
  const int room = std::max(100, bottom - top);
  // These take the size from the loaded skin bitmap and fall back to a fixed number when the skin
  // lacks it, so the defaults can be built without a complete skin.
  auto width = [](const char* bitmap, int fallback) { int i = SkinIndex(bitmap); return i >= 0 && Skin(i).width > 0 ? Skin(i).width : fallback; };
  auto height = [](const char* bitmap, int fallback) { int i = SkinIndex(bitmap); return i >= 0 && Skin(i).height > 0 ? Skin(i).height : fallback; };

  // The Zoom and Exploded mixers at the left, one Zoom strip wide.
  const int zoomStrip = width("Mixer_Z_Module_Input", 96);
  const int zoomW = zoomStrip + sizeFrameX2, explodedW = zoomStrip + dlgFrameX2;
  // The Full mixer: 2 strips below 1440 pixels, 4 from 1440, 8 from 1600,
  // and never fewer than its title bar needs to show "F Mixer" whole.
  const int stripWidth = width("Mixer_F_Module_Input", 38);
  // Rounded up to whole strips: a title bar needing 100 pixels over strips of 38 gives (100 + 37)
  // / 38 = 3. On a screen 1280 wide that 3 then wins over the usual 2.
  const int titleStrips = (ViewTitleBarWidthFor("F Mixer") + stripWidth - 1) / stripWidth;
  const int strips = std::min(int(kMixerChannelCount), std::max(sw >= 1600 ? 8 : sw >= 1440 ? 4 : 2, titleStrips));
  const int header = SkinMetrics.fullMixerHeader > 0 ? SkinMetrics.fullMixerHeader : 24;
  const int fullW = strips * stripWidth + sizeFrameX2;
  // A mixer taller than the room is cut to it, and the part cut off becomes its vertical offset.
  // With 24 + 600 + 8 = 632 and a room of 500, the height is 500 and the offset 132.
  int fullH = header + height("Mixer_F_Module_Input", 600) + sizeFrameY2, fullOffset = 0;
  if (fullH > room) { fullOffset = fullH - room; fullH = room; }
  // The Zoom and Exploded mixers share the same corner, so the MultiTrack starts to the right of
  // the wider one.
  const int mtX = left + std::max(zoomW, explodedW) + 2;
  const int mtW = std::max(200, right - fullW - 2 - mtX);
  // Below the MultiTrack: the SoundFile view, 340 pixels high (half the room
  // left below the MultiTrack on screens lower than 1024 pixels), then the
  // Regions view to the bottom, as high as a few lines of its list.
  const int soundFileMin = SkinMetrics.soundFileMinHeight > 0 ? SkinMetrics.soundFileMinHeight : 200;
  const int regionsH = std::max(SkinMetrics.regionsHeader + 60 + sizeFrameY2, 150);
  const int soundFileWanted = sh >= 1024 ? 340 : soundFileMin;
  // The 4 stands for two gaps of 2 pixels. On a screen 1024 high with a room of 900 and a regionsH
  // of 150, the MultiTrack gets 900 - 340 - 150 - 4 = 406. The SoundFile view then starts at top +
  // 408 and the Regions view at top + 750, which leaves exactly 150 to the bottom.
  const int mtH = std::max(100, room - soundFileWanted - regionsH - 4);
  const int soundFileY = top + mtH + 2;
  const int soundFileH = sh >= 1024 ? 340 : std::max(soundFileMin, (bottom - soundFileY) / 2 - 1);
  const int regionsY = soundFileY + soundFileH + 2;
  const int regionsBottom = std::max(regionsY + 40, bottom);
  // A third of the free width, held between 100 and 350 pixels.
  int choicesW = std::min(350, std::max(100, (right - left - explodedW - 8) / 3));
  const int choicesX = left + explodedW + 4, lowerY = top + room / 2, lowerH = room - room / 2;
  const int patchX = choicesX + choicesW + 4, patchH = lowerH / 2 - 2;
  const SIZE remote = RecordRemoteWindowSize();   // the whole face
  // The Wide mixer, bottom-aligned at the left: as high as its module, cut
  // on narrow or low screens to leave room above it.
  const int wideMin = SkinMetrics.zoomMixerHeader + dlgFrameY2 + 350;
  int wideH = std::min(room, SkinMetrics.zoomMixerHeader + height("Mixer_W_Module_Input", 640) + dlgFrameY2);
  int wideOffset = 0;
  // Screens narrower than 1152 keep 200 pixels free above the Wide mixer, lower ones than 768 keep
  // 1, others none.
  const int wideFree = sw < 1152 ? 200 : sh < 768 ? 1 : 0;
  if (wideFree > 0 && wideH > room - wideFree) {
    // For example, with a room of 600, a wideH of 600, a wideMin of 380 and 200 to keep free, the
    // height becomes max(380, 400) = 400, so 200 are cut and become the offset. When wideMin
    // exceeds wideH the cut is negative and is ignored.
    const int cut = wideH - std::max(wideMin, room - wideFree);
    if (cut > 0) { wideH -= cut; wideOffset = cut; }
  }

  for (int slot = 0; slot <= 7; ++slot) {
    // Clearing each array first makes every view hidden until its flag is set below.
    for (int a = 0; a < kFKeyArrayCount; ++a) s->value[a][slot] = 0;
    s->value[kFkFocusedView][slot] = slot == 7 ? kViewFullMixer : kViewMultiTrack;
    s->value[kFkMainState][slot] = 0;
    PutRect(s, slot, kFkMainRect, m.workLeft, m.workTop, mainW, mainH);
    PutRect(s, slot, kFkFullRect, right - fullW, bottom - fullH, fullW, fullH);
    s->value[kFkFullVOffset][slot] = fullOffset;
    PutRect(s, slot, kFkZoomRect, left, top, zoomW, room);
    s->value[kFkZoomVOffset][slot] = 4293;
    PutRect(s, slot, kFkExplodedRect, left, top, explodedW, room);
    s->value[kFkExplodedVOffset][slot] = 4293;
    PutRect(s, slot, kFkMtRect, mtX, top, mtW, mtH);
    s->value[kFkMtRowHeight][slot] = MtView.rowHeight > 0 ? MtView.rowHeight : 40;
    PutRect(s, slot, kFkSoundFileRect, mtX, soundFileY, mtW, soundFileH);
    PutRect(s, slot, kFkRegionsRect, mtX, regionsY, 300, regionsBottom - regionsY);
    // Library 0 stands beside the Regions view: 300 pixels of Regions and a gap of 4.
    PutRect(s, slot, mtX + 304, regionsY, 300, regionsBottom - regionsY, kFkLibraryX, kFkLibraryY, kFkLibraryWidth,
            kFkLibraryHeight);
    PutRect(s, slot, kFkFxChoicesRect, choicesX, lowerY, choicesW, lowerH);
    PutRect(s, slot, kFkFxPreRect, patchX, lowerY, 300, patchH);
    PutRect(s, slot, kFkFxPostRect, patchX, lowerY + patchH + 4, 300, patchH);
    PutRect(s, slot, kFkFxFResRect, 40, 40, 300, 300);
    PutRect(s, slot, kFkRecordRect, 100, top, 600, 300);
    PutRect(s, slot, kFkRemoteRect, 100, top + 304, remote.cx, remote.cy);
    PutRect(s, slot, kFkWideRect, left, bottom - wideH, width("Mixer_W_Module_Input", 864) + dlgFrameX2, wideH);
    s->value[kFkWideVOffset][slot] = wideOffset;
    PutRect(s, slot, kFkGalleryRect, mtX, top, 400, 300);
    PutRect(s, slot, kFkControlTrackRect, mtX, top, mtW, 200);
    // Libraries 1 to 5 are staggered by 40 pixels, Library 3 lying at mtX + 120, top + 120. They
    // get places but no shown flag.
    for (int i = 1; i < 6; ++i)
      PutRect(s, slot, mtX + 40 * i, top + 40 * i, 300, 300, kFkLibraryX + i, kFkLibraryY + i, kFkLibraryWidth + i,
              kFkLibraryHeight + i);
    // The Full and Exploded mixers and the MultiTrack appear in all eight slots. Slots 0 and 1 add
    // Regions, SoundFile and Library 0, slot 2 the FX views, slots 3 to 5 Regions and Library 0;
    // slots 6 and 7 add nothing and differ in the focused view.
    s->value[kFkFullShown][slot] = s->value[kFkExplodedShown][slot] = s->value[kFkMtShown][slot] = kFKeyShown;
    if (slot <= 1) {
      s->value[kFkRegionsShown][slot] = s->value[kFkSoundFileShown][slot] = kFKeyShown;
      s->value[kFkLibraryShown][slot] = kFKeyShown;
    } else if (slot == 2) {
      s->value[kFkFxChoicesShown][slot] = s->value[kFkFxPreShown][slot] = s->value[kFkFxPostShown][slot] = kFKeyShown;
    } else if (slot <= 5) {
      s->value[kFkRegionsShown][slot] = s->value[kFkLibraryShown][slot] = kFKeyShown;
    }
  }
  FKeyLayoutFreshlyDefaulted[alt] = true;
}

// Gives F8 to F12 the arrangement of slot 0, so it has to run after SetDefaultStartupLayout.
void CopyStartupLayoutToFKeys(int alt) {
  FKeyLayoutSet* s = &FKeyLayouts[alt];
  for (int slot = 8; slot <= 12; ++slot) {
    // Arrays 0 to 5 lie before those of kCapturedViews, which start at 6; the main window's
    // rectangle is among them, at 2 to 5.
    for (int a = 0; a <= 5; ++a) s->value[a][slot] = s->value[a][0];
    for (const CapturedView& v : kCapturedViews) {
      // Library 0 is copied with the other views; this test picks out Libraries 1 to 5 by their
      // address in the array, and the target slots keep their own values for them.
      bool otherLibrary = v.window > &Views.library[0] && v.window <= &Views.library[5];
      if (otherLibrary) continue;
      for (int a : {v.shown, v.x, v.y, v.w, v.h}) s->value[a][slot] = s->value[a][0];
    }
    for (int a : {kFkMtRowHeight, kFkExplodedVOffset, kFkExplodedSecond}) s->value[a][slot] = s->value[a][0];
  }
}

namespace {

// Overwrites one slot with the state of the live windows. The caller picks the set and the slot;
// the assert is the only range check here.
void CaptureSlot(FKeyLayoutSet* s, int slot) {
  assert(slot >= 0 && slot < kFKeySlotCount);
  HWND main = Shell.mainWindow;
  RECT r;
  if (main && IsZoomed(main)) {
    s->value[kFkMainState][slot] = kFKeyMaximised;
    PutRect(s, slot, kFkMainRect, 0, 0, ScreenW() - Shell.screen.sizeFrameX, ScreenH() - Shell.screen.sizeFrameY);
  } else if (main && GetWindowRect(main, &r)) {
    s->value[kFkMainState][slot] = 0;
    PutRect(s, slot, kFkMainRect, r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
  for (const CapturedView& v : kCapturedViews) {
    HWND w = *v.window;
    // A view without a live window keeps the flag and rectangle already stored in the slot.
    if (!w || !IsWindow(w)) continue;
    s->value[v.shown][slot] = IsWindowVisible(w) ? kFKeyShown : 0;
    GetWindowRect(w, &r);
    PutRect(s, slot, r.left, r.top, r.right - r.left, r.bottom - r.top, v.x, v.y, v.w, v.h);
  }
  s->value[kFkFullVOffset][slot] = FullMixerView.verticalOffset;
  s->value[kFkFullFirstStrip][slot] = FullMixerView.firstVisibleStrip;
  s->value[kFkZoomVOffset][slot] = ZoomMixerView.verticalOffset;
  s->value[kFkZoomFirstStrip][slot] = ZoomMixerView.firstVisibleStrip;
  s->value[kFkMtRowHeight][slot] = MtView.rowHeight;
  s->value[kFkRecordFirstMeter][slot] = RecordFirstMeterShown;
  s->value[kFkWideVOffset][slot] = WideMixerView.verticalOffset;
  s->value[kFkExplodedVOffset][slot] = ExplodedMixerView.verticalOffset;
  s->value[kFkExplodedSecond][slot] = ExplodedMixerView.shownSlot;
  s->value[kFkFocusedView][slot] = GetFocusedViewNumber();
}

}  // namespace

// Reported to the MIDI module with the shift argument as 1, the same way HandleFKey reports a
// store, but for slot 0.
void CaptureStartupLayout(int alt) {
  CaptureSlot(&FKeyLayouts[alt], 0);
  NotifyMidiModuleFKey(0, alt, 1, 0);
}

// Slot 0 is refused because it holds the startup layout, which is written through
// CaptureStartupLayout. Whether the plain or the Alt set is written depends on Alt at the time of
// the call.
void StoreFKeyLayout(int slot) {
  if (slot < 1 || slot > 12) return;
  CaptureSlot(&FKeyLayouts[ActiveSet()], slot);
}

namespace {

// Works out how many meters fit the stored width and adjusts the window or the first meter to it.
// After the first recall from a set, a slot without the Record view leaves both Record windows
// where they are.
void RecallRecordViews(FKeyLayoutSet* s, int slot, int alt) {
  HWND record = Views.record, remote = Views.recordRemote;
  bool shown = s->value[kFkRecordShown][slot] == kFKeyShown;
  RECT r = StoredRect(*s, slot, kFkRecordRect, kFkRecordRect + 1, kFkRecordRect + 2, kFkRecordRect + 3);
  if (shown) {
    int meter = std::max(1, RecordMeterWidth());
    int frame = 2 * Shell.screen.dlgFrameX;
    // With a width of 600, a frame of 6 and meters of 40 pixels, 594 / 40 = 14 meters fit. If 8
    // are in use the window shrinks to 8 * 40 + 6 = 326. If 20 are in use the first meter may be 6
    // at most, so the last ones still fill the window. The meter width is at least 1, which keeps
    // the division valid.
    int fit = std::max(0, (int(r.right - r.left) - frame) / meter);
    int used = RecordMetersInUse();
    SetRecordViewColumnLimit(fit);
    if (fit > used) r.right = r.left + used * meter + frame;
    else if (RecordFirstMeterShown > used - fit) RecordFirstMeterShown = std::max(0, used - fit);
    if (record) {
      Place(record, r);
      ShowOrHide(record, true);
    }
    if (remote && s->value[kFkRemoteShown][slot] == kFKeyShown) {
      // The remote keeps its own size; only its position comes from the slot.
      SetWindowPos(remote, nullptr, s->value[kFkRemoteRect][slot], s->value[kFkRemoteRect + 1][slot], 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  } else {
    SetRecordViewColumnLimit(0);
  }
  // The windows are moved while hidden, so that they are already in their stored places when
  // opened later.
  if (!shown && FKeyLayoutFreshlyDefaulted[alt]) {
    if (record) {
      Place(record, r);
      ShowWindow(record, SW_HIDE);
    }
    if (remote) Place(remote, StoredRect(*s, slot, kFkRemoteRect, kFkRemoteRect + 1, kFkRemoteRect + 2, kFkRemoteRect + 3));
  }
}

void RecallFullAndExploded(FKeyLayoutSet* s, int slot, bool restoreOffsets) {
  // Runs under MixerMeterLock once the shared locks are built.
  if (HWND full = Views.fullMixer) {
    RECT r = StoredRect(*s, slot, kFkFullRect, kFkFullRect + 1, kFkFullRect + 2, kFkFullRect + 3);
    // The offset is set before the layout runs, so the layout already finds it. LayoutFullMixer
    // gets the rectangle by pointer, and the window is placed afterwards with whatever it holds
    // then.
    FullMixerView.verticalOffset = s->value[kFkFullVOffset][slot];
    int before = FullMixerView.visibleStrips;
    LayoutFullMixer(&r);
    int now = FullMixerView.visibleStrips;
    // Keeps the current strip in view when the number of visible strips changes. With fewer strips
    // it becomes the first; with more it becomes the last: strip 10 with 4 visible gives a first
    // strip of 7, showing 7 to 10. Near the start the result is held at 0. A locked mixer does not
    // scroll.
    if (!FullMixerView.locked && now != before) {
      if (now < before) FullMixerView.firstVisibleStrip = CurrentMixerStrip;
      else FullMixerView.firstVisibleStrip = std::max(0, CurrentMixerStrip - now + 1);
    }
    RefreshFullMixerStrips(1, 1);
    Place(full, r);
    bool shown = s->value[kFkFullShown][slot] == kFKeyShown;
    ShowOrHide(full, shown);
    CheckView(IDM_VIEW_FULL_MIXER, shown);
  }
  if (HWND exploded = Views.explodedMixer) {
    RECT r = StoredRect(*s, slot, kFkExplodedRect, kFkExplodedRect + 1, kFkExplodedRect + 2, kFkExplodedRect + 3);
    if (restoreOffsets) ExplodedMixerView.verticalOffset = s->value[kFkExplodedVOffset][slot];
    Place(exploded, r);
    LayoutExplodedMixer(&r);
    bool shown = s->value[kFkExplodedShown][slot] == kFKeyShown;
    // The strip is built before the window appears, and not at all for a hidden one.
    if (shown) BuildExplodedMixerStrip();
    ShowOrHide(exploded, shown);
  }
}

}  // namespace

// Applies a slot of the set chosen by Alt: the main window first, then the views, the mixers last,
// and finally the focus. Nothing happens for a slot out of range, during a mixer drag or while the
// main window is minimised.
void RecallFKeyLayout(int slot, bool restoreOffsets) {
  if (slot < 0 || slot >= kFKeySlotCount) return;
  if (MixerDragActive || (Shell.mainWindow && IsIconic(Shell.mainWindow))) return;
  int alt = ActiveSet();
  FKeyLayoutSet* s = &FKeyLayouts[alt];
  if (memcmp(s->magic, kFKeyMagic, 32) != 0) {   // never loaded: the defaults
    SetDefaultStartupLayout(alt);
    CopyStartupLayoutToFKeys(alt);
  }
  // All early returns lie above this line. One added further down would have to clear the flag
  // again.
  FKeyRecallInProgress = true;
  if (Shell.mainWindow) {
    ActivateView(Shell.mainWindow);
    if (s->value[kFkMainState][slot] == kFKeyMaximised) {
      ShowWindow(Shell.mainWindow, SW_SHOWMAXIMIZED);
    } else {
      // The maximised state has to be left before the stored position and size can apply as those
      // of a normal window.
      if (IsZoomed(Shell.mainWindow)) ShowWindow(Shell.mainWindow, SW_RESTORE);
      SetWindowPos(Shell.mainWindow, nullptr, s->value[2][slot], s->value[3][slot], s->value[4][slot],
                   s->value[5][slot], SWP_NOACTIVATE | SWP_NOZORDER);
      ShowWindow(Shell.mainWindow, SW_SHOWNA);
    }
    UpdateWindow(Shell.mainWindow);
  }
  // The hold and the erased cursor line are both undone after the MultiTrack has been placed; a
  // path that left in between would keep its redraws held.
  BeginMtRedrawHold();
  EraseMtCursorLine();
  // Has to come before the views' rectangles are read, since they are taken from the slot it
  // corrects.
  FitSlotToScreen(s, slot);
  if (HWND mt = Views.multiTrack) {
    RECT r = StoredRect(*s, slot, kFkMtRect, kFkMtRect + 1, kFkMtRect + 2, kFkMtRect + 3);
    SetMtRowHeight(s->value[kFkMtRowHeight][slot]);
    // The first visible row is saved and put back around the layout, so a recall changes the
    // view's size without scrolling it.
    int firstRow = MtView.firstVisibleRow;
    LayoutMultiTrackView(&r);
    MtView.firstVisibleRow = firstRow;
    Place(mt, r);
    bool shown = s->value[kFkMtShown][slot] == kFKeyShown;
    if (shown) RedrawMtEntries(-1, 0);
    ShowOrHide(mt, shown);
    CheckView(IDM_VIEW_MULTITRACK, shown);
  }
  DrawMtCursorLine(-1);
  EndMtRedrawHold();
  for (const PlainView& v : kPlainViews) {
    HWND w = *v.window;
    if (!w) continue;
    Place(w, StoredRect(*s, slot, v.rect, v.rect + 1, v.rect + 2, v.rect + 3));
    if (v.layoutCaption) v.layoutCaption();
    bool shown = ShownInSlot(*s, slot, v.shown);
    ShowOrHide(w, shown);
    CheckView(v.menuId, shown);
  }
  if (HWND lib = Views.library[0]) {
    Place(lib, StoredRect(*s, slot, kFkLibraryX, kFkLibraryY, kFkLibraryWidth, kFkLibraryHeight));
    bool shown = ShownInSlot(*s, slot, kFkLibraryShown);
    ShowOrHide(lib, shown);
    CheckView(IDM_VIEW_LIBRARY, shown);
  }
  RecallRecordViews(s, slot, alt);
  if (HWND sf = Views.soundFile) {
    RECT r = StoredRect(*s, slot, kFkSoundFileRect, kFkSoundFileRect + 1, kFkSoundFileRect + 2, kFkSoundFileRect + 3);
    LayoutSoundFileWindow(&r);
    RedrawSoundFileWaveform(0);
    Place(sf, r);
    bool shown = s->value[kFkSoundFileShown][slot] == kFKeyShown;
    ShowOrHide(sf, shown);
    if (Views.soundFileInfo) ShowOrHide(Views.soundFileInfo, shown);
    CheckView(IDM_VIEW_SOUNDFILE, shown);
  }
  RecallFullAndExploded(s, slot, restoreOffsets);
  RecallZoomMixerLayout(StoredRect(*s, slot, kFkZoomRect, kFkZoomRect + 1, kFkZoomRect + 2, kFkZoomRect + 3),
                        s->value[kFkZoomShown][slot] == kFKeyShown, s->value[kFkZoomVOffset][slot],
                        s->value[kFkZoomFirstStrip][slot], restoreOffsets);
  RecallWideMixerLayout(StoredRect(*s, slot, kFkWideRect, kFkWideRect + 1, kFkWideRect + 2, kFkWideRect + 3),
                        s->value[kFkWideShown][slot] == kFKeyShown, s->value[kFkWideVOffset][slot], restoreOffsets);
  // Runs after the last view has been placed, since the mixers and the Record view may have
  // settled on sizes of their own.
  KeepShownViewsOnScreen();
  // Cleared only now because RecallRecordViews above reads it.
  FKeyLayoutFreshlyDefaulted[alt] = false;
  // The focus comes last, after every view has been shown or hidden, so that it can go to a window
  // that is already in place.
  FocusViewByNumber(s->value[kFkFocusedView][slot]);
  FKeyRecallInProgress = false;
}

// The reverse of ViewWindowByNumber, found by trying each number. The null test comes first
// because a view without a window could otherwise match a missing focus. A focused window that is
// not in the list counts as the main window.
int GetFocusedViewNumber() {
  HWND f = Shell.focusedView;
  if (!f) return kViewMain;
  for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, int(kViewLibrary)})
    if (ViewWindowByNumber(n) == f) return n;
  return kViewMain;
}

// kViewNone leaves the focus where it is, as do unknown numbers and views whose window does not
// exist.
void FocusViewByNumber(int n) {
  if (!IsViewNumber(n) || n == kViewNone) return;
  HWND w = ViewWindowByNumber(n);
  if (w && IsWindow(w)) ActivateView(w);
}

// A plain key recalls, Shift stores, and Ctrl does neither but is still reported. Keys ignored
// because recalls are blocked or a modal popup is up are not reported.
void HandleFKey(int key) {
  if (key < VK_F1 || key > VK_F12) return;
  if (FKeyRecallBlocked || ModalPopupActive) return;
  // VK_F1 is 112, so F1 gives slot 1 and F12, at 123, gives slot 12; slot 0 cannot be reached from
  // a key.
  int slot = key - 111;
  // Alt is read here for the report alone; the store and the recall choose their set through
  // ActiveSet.
  bool alt = KeyHeldNow(VK_MENU), shift = KeyHeldNow(VK_SHIFT), ctrl = KeyHeldNow(VK_CONTROL);
  if (!ctrl) {
    if (shift) StoreFKeyLayout(slot);
    else RecallFKeyLayout(slot, Prefs.linkMixerVOffsetToFKeys != 0);
  }
  NotifyMidiModuleFKey(slot, alt, shift, ctrl);
}

void GetFKeyMainWindowRect(RECT* r) {
  const FKeyLayoutSet& s = FKeyLayouts[0];
  // Arrays 4 and 5 are the width and height. A set that was never filled, a maximised window or an
  // empty size leads to a rectangle built from the screen less the task bar instead.
  if (memcmp(s.magic, kFKeyMagic, 32) != 0 || s.value[kFkMainState][0] == kFKeyMaximised || s.value[4][0] <= 0 ||
      s.value[5][0] <= 0) {
    SetRect(r, Shell.screen.workLeft, Shell.screen.workTop, Shell.screen.width - Shell.screen.taskBarWidth,
            Shell.screen.height - Shell.screen.taskBarHeight);
    return;
  }
  *r = StoredRect(s, 0, 2, 3, 4, 5);
}

// Reads the plain set's startup slot, and gives 0 as long as that set has not been filled.
int FKeyStartupFocusedView() { return FKeyLayouts[0].value[kFkFocusedView][0]; }
