// The Library view (see library_view.h): window, title strip, button plate,
// the list in its two modes, the library EDL and folder openings, the
// selection and its conversion into session Regions, and the commands that
// put the selection into the session. User-interface thread only.
#include "session/library_view.h"
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "editing/editing_services.h"
#include "editing/mt_entry_operations.h"
#include "editing/soundfile_view.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "session/edl_file.h"
#include "session/edl_file_sections.h"
#include "session/edl_undo.h"
#include "session/region_audio_copy.h"
#include "session/region_table.h"
#include "session/session_services.h"
#include "session/sound_file_table.h"
#include "session/wave_files.h"
#include "shell/drawing_helpers.h"
#include "shell/file_dialogs.h"
#include "shell/list_views.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/title_bars.h"
#include "shell/view_windows.h"
#include "shell/window_helpers.h"

// Runs list windows that show either the Regions of an EDL, read into LibraryTables[n], or the
// .wav names found in a folder; LibraryShown[n].kind tells which (1 EDL, 2 folder, 0 nothing). A
// command takes list positions through GetLibrarySelection, which turns them into Region indexes
// in EDL mode, and SelectedItemRegion then gives a Region description and a file path in either
// mode. From there AddRegion and the multitrack calls work on the session alone. Opening an EDL
// depends on its order: tables allocated and cleared, file read, kind and path set, files
// relocated, then the list built.
LibraryViewRecord LibraryViews[kLibraryCount];
// The folder of the last EDL that OpenLibraryEdl tried, kept with its trailing separator
// (C:\Lib\a.edl leaves C:\Lib\). It is set before the file is read, so a failed read still moves
// the start folder of the next dialog.
char LastLibraryFolder[MAX_PATH];

namespace {

constexpr char kFileCaption[] = "File", kLinkCaption[] = "Link", kImportCaption[] = "Import",
               kGroupCaption[] = "Group";
constexpr char kAllRegions[] = "All Regions";
constexpr char kMissingText[] = "\nReferenced By This Region Cannot Be Found\nOr Is An Un-Supported File Format!";
constexpr char kNoFileName[] = "(Can Not Determine FileName)";
// Both popup menus count from this id, and a result below it is taken as no choice. The File menu
// and the group menu reuse the same numbers, which works because each result goes to its own
// handler.
constexpr int kMenuFirstId = 10000;
enum LibraryMenuId : int {
  kMenuOpenEdl = 10000, kMenuOpenFolder, kMenuAdd, kMenuAddHotTrack, kMenuInsert, kMenuClear, kMenuRefresh,
};

// One variable serves every list: they are all of class LISTBOX, so the procedure replaced on the
// first one is kept for all.
WNDPROC originalListProc = nullptr;

bool Valid(int n) { return n >= 0 && n < kLibraryCount; }
HWND Window(int n) { return Valid(n) ? Views.library[n] : nullptr; }
int ListCount(int n) {
  return Valid(n) && LibraryViews[n].list ? static_cast<int>(SendMessageA(LibraryViews[n].list, LB_GETCOUNT, 0, 0)) : 0;
}
// Accepts the frame window or its list, so ListProc can find its library from the list handle. The
// test of w keeps a null handle from matching a list that has not been created.
int LibraryOfWindow(HWND w) {
  for (int n = 0; n < kLibraryCount; n++)
    if (Views.library[n] == w || (w && LibraryViews[n].list == w)) return n;
  return -1;
}

void SetMenuCheck(bool on) {
  if (Shell.mainMenu) CheckMenuItem(Shell.mainMenu, kLibraryMenuItem, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

// The file-name part of a path.
const char* NamePart(const char* path) {
  // The result points into the path itself, and callers cut the name off by writing a zero there.
  // C:\a\b.wav gives b.wav, C:b.wav also gives b.wav, and a path that ends in a separator gives an
  // empty string.
  const char* name = path;
  for (const char* p = path; *p; p++)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  return name;
}

// folder (with or without its backslash) + name into out (size bytes); false when too long.
bool JoinFolder(const char* folder, const char* name, char* out, size_t size) {
  const size_t f = strlen(folder);
  // An empty folder gets no backslash, so the name stays relative. snprintf returns the length it
  // needed, not the length it wrote, so a result equal to size already means that the last
  // character was lost.
  const bool slash = f > 0 && folder[f - 1] == '\\';
  const int n = std::snprintf(out, size, "%s%s%s", folder, slash || f == 0 ? "" : "\\", name);
  return n >= 0 && static_cast<size_t>(n) < size;
}

void ResetGroups(int n) {
  LibraryViewRecord& v = LibraryViews[n];
  memset(v.groupNames, 0, sizeof v.groupNames);
  std::snprintf(v.groupNames[0], sizeof v.groupNames[0], "%s", kAllRegions);
  v.usedGroups = 0;
  v.groupFilter = 0;
}

// Group g is bit g - 1 of the mask: 0x5 belongs to groups 1 and 3. A mask of all ones stands for a
// Region without a group, so it shows under group 0 alone.
bool InLibraryFilter(const RegionRecord& r, int group) {
  return group == 0 || (r.groupMask != 0xFFFFFFFFu && (r.groupMask >> (group - 1)) & 1);
}

// The engine-idle play of the list's item, or what Enter, Space and the
// right button do while the engine runs.
void PlayOrStop(int n, bool enterOrListButton) {
  const int state = CurrentEngineState.load();
  if (state == kEngineIdle) {
    PlayLibraryItem(n);
    return;
  }
  // The argument is stored before the action, so whoever finds the action pending also finds its
  // library number, and both are in place before the engine is asked to stop. Without
  // enterOrListButton the engine just stops.
  if (state > kEngineMtPlay) {
    if (enterOrListButton) {
      EngineControl.followUpArgument[0] = n;
      PendingFollowUpAction.store(kFollowSfPlayFromBrowser);
    }
    StopEngine(1);
  } else {
    ToggleMtPlay(0);
  }
}

// Enter does not reach the window as a key-to-item message: the list hands
// it over itself, and its right button plays.
LRESULT CALLBACK ListProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // Claims all keys, so that dialog-style key handling does not take Enter before the list sees
  // it.
  if (m == WM_GETDLGCODE) return DLGC_WANTALLKEYS | CallWindowProcA(originalListProc, w, m, wp, lp);
  if (m == WM_KEYDOWN && wp == VK_RETURN) {
    // Takes the form of the list's own key message, with the key in the low word, which is the
    // part the window procedure reads. The answer is dropped, because Enter goes no further here.
    SendMessageA(GetParent(w), WM_VKEYTOITEM, MAKEWPARAM(wp, 0), reinterpret_cast<LPARAM>(w));
    return 0;
  }
  // Enter also produces a character message after its key message; it is swallowed so that one
  // press acts once.
  if (m == WM_CHAR && wp == '\r') return 0;
  if (m == WM_RBUTTONDOWN) {
    const int n = LibraryOfWindow(w);
    if (n >= 0) PlayOrStop(n, true);
    return 0;
  }
  return CallWindowProcA(originalListProc, w, m, wp, lp);
}

// A list key; -1 lets the list handle it, -2 when it was handled here.
LRESULT HandleListKey(int n, WPARAM key) {
  switch (key) {
    case VK_RETURN:
    case VK_SPACE:
      // When idle, -2 stops the list from also acting on Space, which would change the selection.
      // While the engine runs the list still gets Space; for Enter the result is ignored by
      // ListProc.
      if (EngineIdle()) {
        PlayLibraryItem(n);
        return -2;
      }
      PlayOrStop(n, key == VK_RETURN);
      return -1;
    case VK_INSERT:
      // Ctrl chooses the hot track here, while Shift is read later inside AddLibrarySelectionToMt.
      // The focus goes back to the list even when the engine is running and nothing was added.
      if (EngineIdle()) AddLibrarySelectionToMt(n, IsKeyDown(VK_CONTROL));
      if (LibraryViews[n].list) SetFocus(LibraryViews[n].list);
      return -2;
    default:
      return -1;
  }
}

// Item k of the selection as a Region description and the path of its file:
// a whole file in folder mode, else the library's Region. 0, or 1 after the
// item's message (a missing file, a Region of zero length).
int SelectedItemRegion(int n, int32_t item, RegionInfo* info, char* path) {
  // item means a list position in folder mode and a Region index in EDL mode, exactly as
  // GetLibrarySelection leaves it. path must have room for MAX_PATH characters.
  if (LibraryInFolderMode(n)) {
    char pattern[MAX_PATH], name[MAX_PATH] = {};
    GetLibraryFolderPattern(n, pattern, sizeof pattern);
    // LB_GETTEXT takes no buffer size, so the length is asked first. That length leaves out the
    // terminator, hence a name as long as the buffer is refused too.
    if (SendMessageA(LibraryViews[n].list, LB_GETTEXTLEN, item, 0) >= static_cast<LRESULT>(sizeof name)) return 1;
    SendMessageA(LibraryViews[n].list, LB_GETTEXT, item, reinterpret_cast<LPARAM>(name));
    WaveFileInfo file = {};
    // The limit is the path field of a sound file record rather than this buffer, so a path the
    // table could not hold is refused before anything is made from it.
    if (!JoinFolder(LibraryShown[n].path, name, file.path, sizeof(SoundFileRecord::path))) return 1;
    if (MakeWholeFileRegion(&file, info, n) != 0) return 1;
    snprintf(path, MAX_PATH, "%s", file.path);
    return 0;
  }
  info->index = item;
  if (LibraryRegionToRegion(info, n) != 0) return 1;
  WaveFileInfo file = {};
  // region.soundFile is filled by the conversion above, so the two calls cannot change places. It
  // indexes the library's own table, not the session's; callers carry the file over by its path
  // instead.
  file.tableIndex = info->region.soundFile;
  if (LibrarySoundFileToSoundFile(&file, n) != 0) return 1;
  snprintf(path, MAX_PATH, "%s", file.path);
  return 0;
}

// The list's folder pattern and the menu, group and plate texts of a mode.
void ShowFolderListing(int n, const char* folder) {
  LibraryViewRecord& v = LibraryViews[n];
  // Kind and path are set before the pattern is asked for, because GetLibraryFolderPattern builds
  // it from them and returns an empty string outside folder mode.
  LibraryShown[n].kind = 2;
  snprintf(LibraryShown[n].path, sizeof LibraryShown[n].path, "%s", folder);
  char pattern[MAX_PATH];
  GetLibraryFolderPattern(n, pattern, sizeof pattern);
  SendMessageA(v.list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(v.list, LB_RESETCONTENT, 0, 0);
  int files = 0;
  WIN32_FIND_DATAA found;
  // An empty pattern, which a path that is too long also gives, skips the search and leads to the
  // no-match case below.
  HANDLE h = pattern[0] ? FindFirstFileA(pattern, &found) : INVALID_HANDLE_VALUE;
  if (h != INVALID_HANDLE_VALUE) {
    do {
      // The pattern matches names, so a folder called x.wav would be listed as a sound file
      // without this test.
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      // The list box answers with a negative number when it cannot add a line, so the count covers
      // just the names that are really shown.
      if (SendMessageA(v.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(found.cFileName)) >= 0) files++;
    } while (FindNextFileA(h, &found));
    FindClose(h);
  }
  SendMessageA(v.list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(v.list, nullptr, TRUE);
  // No match: the folder is forgotten, the list stays a (empty) list of files.
  if (files == 0) LibraryShown[n].path[0] = 0;
  // With no files the kind stays 2 while the path is empty: the title then has no bracketed part
  // and the menu's refresh does nothing.
  v.fileCount = files;
  if (files > 0) SendMessageA(v.list, LB_SETSEL, TRUE, 0);
  v.groupFilter = 0;
  DrawLibraryTitle(1, n);
  if (HWND w = Window(n)) InvalidateRect(w, &v.plate, FALSE);
}

}  // namespace

// ---------------------------------------------------------------------------
// Window

int CreateLibraryViews() {
  // A second call returns 0 without touching the existing windows. 2 means that a window or list
  // could not be made, and the menu item is then greyed.
  if (Views.library[0]) return 0;
  HINSTANCE inst = Shell.instance ? Shell.instance : GetModuleHandleA(nullptr);
  for (int n = 0; n < kLibraryCount; n++) {
    LibraryViewRecord& v = LibraryViews[n];
    v = LibraryViewRecord{};
    HWND w = CreateWindowExA(0, "KELVARION_LIBRARY", "", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_THICKFRAME,
                             0, 0, 400, 300, Shell.mainWindow, nullptr, inst, nullptr);
    if (!w) {
      if (Shell.mainMenu) EnableMenuItem(Shell.mainMenu, kLibraryMenuItem, MF_BYCOMMAND | MF_GRAYED);
      return 2;
    }
    Views.library[n] = w;
    // LibraryWndProc reads its library number from these extra bytes and compares Views.library[n]
    // with its own handle. Until both are set, messages sent during creation go to the default
    // procedure.
    SetWindowLongA(w, 0, n);
    // Held until DestroyLibraryView. The font and background mode selected here are what the
    // button widths and title drawing rely on, so drawing code has to restore what it changes.
    v.dc = GetDC(w);
    if (Shell.boldFont) SelectObject(v.dc, Shell.boldFont);
    SetBkMode(v.dc, TRANSPARENT);
    DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_EXTENDEDSEL |
                  LBS_WANTKEYBOARDINPUT | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY;
    // The preference is read at creation only, so an existing list keeps its order. With sorting,
    // list positions no longer follow table order, which is why RebuildLibraryList stores an index
    // with each line.
    if (Prefs.listsSorted) style |= LBS_SORT;
    // The control id carries the library number, and WM_COMMAND tests for the same sum.
    v.list = CreateWindowExA(0, "LISTBOX", "", style, 0, 0, 10, 10, w,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kLibraryListId + n)), inst, nullptr);
    if (!v.list) {
      DestroyLibraryView();
      if (Shell.mainMenu) EnableMenuItem(Shell.mainMenu, kLibraryMenuItem, MF_BYCOMMAND | MF_GRAYED);
      return 2;
    }
    if (Shell.boldFont) SendMessageA(v.list, WM_SETFONT, reinterpret_cast<WPARAM>(Shell.boldFont), 0);
    WNDPROC previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(v.list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ListProc)));
    if (!originalListProc) originalListProc = previous;
    // Needs v.dc for the caption widths and v.list for the move, so it comes after both exist.
    LayoutLibraryView(n);
    ResetGroups(n);
    LibraryShown[n].kind = 0;
    LibraryShown[n].path[0] = 0;
  }
  return 0;
}

void DestroyLibraryView() {
  // Tables are freed even for a library without a window. The DC is released while its window
  // still exists, the list goes with its parent, and the record is reset so that no old list or DC
  // handle stays behind.
  for (int n = 0; n < kLibraryCount; n++) {
    FreeLibraryTables(n);
    HWND w = Views.library[n];
    if (!w) continue;
    if (LibraryViews[n].dc) ReleaseDC(w, LibraryViews[n].dc);
    DestroyWindow(w);
    Views.library[n] = nullptr;
    LibraryViews[n] = LibraryViewRecord{};
  }
}

// The window, list and tables are kept, so showing it again needs no reload.
void HideLibraryView(int n) {
  if (HWND w = Window(n)) ShowWindow(w, SW_HIDE);
  SetMenuCheck(false);
}

void LayoutLibraryView(int n) {
  HWND w = Window(n);
  if (!w) return;
  ResizeLibraryList(n);
  InvalidateRect(w, nullptr, TRUE);
}

void ResizeLibraryList(int n) {
  HWND w = Window(n);
  if (!w) return;
  LibraryViewRecord& v = LibraryViews[n];
  RECT client;
  GetClientRect(w, &client);
  const int cw = client.right, ch = client.bottom;
  const int title = ViewTitleBarHeight();
  // The header is at least as high as the title, so the plate's height cannot become negative.
  const int header = SkinMetrics.libraryHeader > title ? SkinMetrics.libraryHeader : title;
  v.caption = {0, 0, cw - SkinMetrics.closeWidth, title};
  v.closeButton = {cw - SkinMetrics.closeWidth, 0, cw, title};
  v.plate = {0, title, cw, header};
  // File, Link, Import and Group side by side from the left, each as wide as
  // its caption; the text box to the right edge.
  const int ph = header - title, inset = ph >= 12 ? 3 : 1;
  RECT* buttons[] = {&v.fileButton, &v.linkButton, &v.importButton, &v.groupButton};
  const char* captions[] = {kFileCaption, kLinkCaption, kImportCaption, kGroupCaption};
  int x = 4;
  for (int i = 0; i < 4; i++) {
    const int width = PlateButtonWidth(v.dc, captions[i]);
    *buttons[i] = {x, title + inset, x + width, header - inset};
    x += width + 4;
  }
  // In a narrow window the right edge is held at the left edge, giving an empty box instead of a
  // reversed one.
  v.groupText = {x + 4, title + inset, cw - 4 > x + 4 ? cw - 4 : x + 4, header - inset};
  // Empty rectangles are the sign for no buttons: DrawLibraryGroupPlate stops after the background
  // and HandleLibraryTitleClick passes over them.
  if (ph <= 4) v.fileButton = v.linkButton = v.importButton = v.groupButton = v.groupText = {0, 0, 0, 0};
  if (v.list) {
    const int lw = cw - 4, lh = ch - header - 4;
    MoveWindow(v.list, 2, header + 2, lw > 0 ? lw : 0, lh > 0 ? lh : 0, TRUE);
  }
}

void FormatLibraryTitle(int n, char* text, size_t size) {
  if (!Valid(n) || size == 0) return;
  // Library 0 with 12 lines in a folder C:\Lib reads "Library 1 - 12 [C:\Lib\*.wav]"; an EDL shows
  // its full path in the brackets. If the first part already fills the buffer, the bracketed part
  // is left out.
  int k = std::snprintf(text, size, "%s%u - %u ", "Library ", static_cast<unsigned>(n + 1),
                        static_cast<unsigned>(ListCount(n)));
  char shown[MAX_PATH] = {};
  if (LibraryInFolderMode(n)) GetLibraryFolderPattern(n, shown, sizeof shown);
  else if (LibraryShowsSession(n)) snprintf(shown, sizeof shown, "%s", LibraryShown[n].path);
  if (shown[0] && k > 0 && static_cast<size_t>(k) < size) std::snprintf(text + k, size - k, "[%s]", shown);
}

void DrawLibraryTitle(int redrawBar, int n) {
  HWND w = Window(n);
  // A hidden window is skipped, so callers can ask for a redraw after any change without checking.
  // Painting passes redrawBar 0, while state changes pass 1.
  if (!w || !IsWindowVisible(w) || !LibraryViews[n].dc) return;
  LibraryViewRecord& v = LibraryViews[n];
  if (redrawBar) DrawChildTitleBar(w, v.dc, true, false);
  char text[MAX_PATH + 64];
  FormatLibraryTitle(n, text, sizeof text);
  DrawViewCaptionText(w, v.dc, v.caption, text, true);
}

void DrawLibraryGroupPlate(HDC dc, int n) {
  if (!Valid(n)) return;
  const LibraryViewRecord& v = LibraryViews[n];
  if (!dc || v.plate.bottom <= v.plate.top) return;
  static const int plate = SkinIndex("Audio_Library_Btn_Bar_Y");
  TilePlateBitmap(dc, plate, &v.plate);
  if (v.fileButton.right <= v.fileButton.left) return;
  DcLock lock(dc);
  COLORREF oldColour = SetTextColor(dc, SkinColours.secondaryTitleText);
  DrawPlateButton(dc, &v.fileButton, kFileCaption);
  DrawPlateButton(dc, &v.linkButton, kLinkCaption);
  DrawPlateButton(dc, &v.importButton, kImportCaption);
  DrawPlateButton(dc, &v.groupButton, kGroupCaption);
  // Three cases: folder mode has a fixed text, an unnamed group 3 shows as "Group 03", and
  // otherwise the stored name is used. The precision keeps the read inside the name field even if
  // it lacks a terminator.
  char text[64];
  if (LibraryInFolderMode(n)) std::snprintf(text, sizeof text, "%s", "*.wav Files");
  else if (v.groupFilter > 0 && !v.groupNames[v.groupFilter][0])
    std::snprintf(text, sizeof text, "Group %02u", static_cast<unsigned>(v.groupFilter));
  else std::snprintf(text, sizeof text, "%.*s", kGroupNameBytes - 1, v.groupNames[v.groupFilter]);
  SetTextColor(dc, SkinColours.titleText);
  DrawViewTitleText(dc, text, v.groupText);
  // The DC outlives this call, so the earlier colour is put back.
  SetTextColor(dc, oldColour);
}

int HandleLibraryTitleClick(int n) {
  if (!Valid(n)) return 1;
  LibraryViewRecord& v = LibraryViews[n];
  // Every test here uses LastClickPoint, which the window procedure stores before calling. File,
  // Link and Import are ignored while the engine runs; Group changes just what is listed and works
  // at any time.
  if (HitTestLastClick(&v.closeButton, 0, 0)) { HideLibraryView(n); return 1; }
  if (HitTestLastClick(&v.caption, 0, 0)) { BeginCaptionDrag(Window(n)); return 1; }
  struct Button { const RECT* r; void (*act)(int); bool idleOnly; } buttons[] = {
      {&v.fileButton, ShowLibraryMenu, true},
      {&v.linkButton, LinkLibrarySelection, true},
      {&v.importButton, ImportLibrarySelection, true},
      {&v.groupButton, ShowLibraryGroupMenu, false},
  };
  for (const Button& b : buttons) {
    if (b.r->right <= b.r->left || !HitTestLastClick(b.r, 0, 0)) continue;
    if (b.idleOnly && !EngineIdle()) return 1;
    FlashPlateButton(v.dc, b.r);
    b.act(n);
    return 1;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Menus

HMENU BuildLibraryMenu(int) {
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, kMenuOpenEdl, "Open Library EDL");
  AppendMenuA(menu, MF_STRING, kMenuOpenFolder, "Open Directory Of .wav Files");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  // The text after the tab is a label and binds no key; HandleListKey is what acts on Insert and
  // its modifiers.
  AppendMenuA(menu, MF_STRING, kMenuAdd, "Add Selected To MultiTrack \t{Insert}");
  AppendMenuA(menu, MF_STRING, kMenuAddHotTrack, "Add Selected To MultiTrack HotTrack\t{Ctrl-Insert}");
  AppendMenuA(menu, MF_STRING, kMenuInsert, "Insert Selected To MultiTrack\t{Shift-Insert}");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, kMenuClear, "Clear Library Window");
  AppendMenuA(menu, MF_STRING, kMenuRefresh, "Refresh Library Window");
  return menu;
}

void HandleLibraryMenuCommand(int n, int id) {
  if (!Valid(n)) return;
  switch (id) {
    case kMenuOpenEdl: OpenLibraryEdl(nullptr, n); break;
    case kMenuOpenFolder: OpenLibraryFolder(nullptr, n); break;
    case kMenuAdd: AddLibrarySelectionToMt(n, 0); break;
    case kMenuAddHotTrack: AddLibrarySelectionToMt(n, 1); break;
    case kMenuInsert:
      // Inserting is not an argument of the add command, which reads the Shift state itself. The
      // flag is raised around this one call and lowered straight after, so later commands are not
      // affected.
      OneShotShift = true;
      AddLibrarySelectionToMt(n, 0);
      OneShotShift = false;
      break;
    case kMenuClear: ClearLibrary(n); break;
    case kMenuRefresh:
      if (LibraryInFolderMode(n)) {
        // The opening routine rewrites LibraryShown[n].path, so it is handed a copy. For an EDL, a
        // refresh reads the file again and returns the group filter to All Regions.
        char folder[MAX_PATH];
        snprintf(folder, sizeof folder, "%s", LibraryShown[n].path);
        if (folder[0]) OpenLibraryFolder(folder, n);
      } else if (LibraryShowsSession(n)) {
        char path[MAX_PATH];
        snprintf(path, sizeof path, "%s", LibraryShown[n].path);
        OpenLibraryEdl(path, n);
      }
      break;
    default: break;
  }
}

void ShowLibraryMenu(int n) {
  if (!Valid(n)) return;
  const int id = TrackPlateMenuAtClick(Window(n), BuildLibraryMenu(n));
  if (id >= kMenuFirstId) HandleLibraryMenuCommand(n, id);
}

HMENU BuildLibraryGroupMenu(int n) {
  const LibraryViewRecord& v = LibraryViews[n];
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING | (v.groupFilter == 0 ? MF_CHECKED : 0), kMenuFirstId, v.groupNames[0]);
  char text[96];
  for (int g = 1; g < kRegionGroupNames; g++) {
    if (v.groupNames[g][0]) std::snprintf(text, sizeof text, "[Group %02u] - %s", g, v.groupNames[g]);
    else std::snprintf(text, sizeof text, "[Group %02u]", g);
    // A group without Regions is greyed, by the same test that makes SetLibraryGroupFilter refuse
    // it.
    UINT flags = MF_STRING | (v.groupFilter == g ? MF_CHECKED : 0) | (IsLibraryGroupUsed(g, n) ? 0 : MF_GRAYED);
    AppendMenuA(menu, flags, kMenuFirstId + g, text);
  }
  return menu;
}

void ShowLibraryGroupMenu(int n) {
  // A folder listing has no groups to choose from.
  if (!Valid(n) || LibraryInFolderMode(n)) return;
  const int id = TrackPlateMenuAtClick(Window(n), BuildLibraryGroupMenu(n));
  if (id < kMenuFirstId || id >= kMenuFirstId + kRegionGroupNames) return;
  // The id is the first id plus the group, so 10003 selects group 3 and 10000 selects all Regions.
  SetLibraryGroupFilter(id - kMenuFirstId, n);
  DrawLibraryTitle(1, n);
}

// ---------------------------------------------------------------------------
// The list

void SetLibraryGroupFilter(int group, int n) {
  if (!Valid(n) || group < 0 || group >= kRegionGroupNames) return;
  LibraryViewRecord& v = LibraryViews[n];
  // Choosing the current group again keeps the list, and with it the selection, since a rebuild
  // selects the first line.
  if (group == v.groupFilter || !IsLibraryGroupUsed(group, n)) return;
  v.groupFilter = group;
  if (HWND w = Window(n)) InvalidateRect(w, &v.plate, FALSE);
  RebuildLibraryList(n);
}

void RebuildLibraryList(int n) {
  if (!Valid(n)) return;
  LibraryViewRecord& v = LibraryViews[n];
  LibraryTableSet& t = LibraryTables[n];
  // In folder mode the lines are file names without Regions behind them, so a rebuild would empty
  // a valid listing.
  if (!v.list || LibraryInFolderMode(n)) return;
  SendMessageA(v.list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(v.list, LB_RESETCONTENT, 0, 0);
  if (t.regions && t.regionList) {
    ClearTableBytes(t.regionList, t.regionCapacity * sizeof(int32_t));
    // Each line carries its Region index: the list may sort its lines.
    for (int i = 0; i < t.regionCapacity && t.regions[i].state != kEndRecord; i++) {
      const RegionRecord& r = t.regions[i];
      // Records in other states are passed over but do not end the scan; kEndRecord does.
      if (r.state != 2 || !InLibraryFilter(r, v.groupFilter)) continue;
      char name[sizeof r.name];
      snprintf(name, sizeof name, "%.*s", static_cast<int>(sizeof r.name - 1), r.name);
      const LRESULT pos = SendMessageA(v.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
      if (pos >= 0) SendMessageA(v.list, LB_SETITEMDATA, pos, i);
    }
    // The map is filled in a second pass because a sorted list moves lines as it grows. If Kick
    // (Region 0) is added at position 0 and Bass (Region 1) then takes position 0, Kick moves to 1
    // and regionList ends as 1, 0.
    const int count = ListCount(n);
    for (int pos = 0; pos < count && pos < t.regionCapacity; pos++)
      t.regionList[pos] = static_cast<int32_t>(SendMessageA(v.list, LB_GETITEMDATA, pos, 0));
    t.listEmpty = count == 0;
  }
  SendMessageA(v.list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(v.list, nullptr, TRUE);
  if (ListCount(n) > 0) SendMessageA(v.list, LB_SETSEL, TRUE, 0);
}

void RefreshLibraryList(int n) {
  if (!Valid(n)) return;
  RebuildLibraryList(n);
  DrawLibraryTitle(1, n);
}

void RecomputeLibraryUsedGroups(int n) {
  if (!Valid(n)) return;
  LibraryTableSet& t = LibraryTables[n];
  // Masks are joined by OR: 0x1 and 0x6 give 0x7, so groups 1 to 3 can be chosen. The all-ones
  // mask has to be left out, since one ungrouped Region would mark every group as used.
  uint32_t used = 0;
  for (int i = 0; t.regions && i < t.regionCapacity && t.regions[i].state != kEndRecord; i++)
    if (t.regions[i].state == 2 && t.regions[i].groupMask != 0xFFFFFFFFu) used |= t.regions[i].groupMask;
  LibraryViews[n].usedGroups = used;
}

int IsLibraryGroupUsed(int group, int n) {
  if (!Valid(n) || group < 0 || group >= kRegionGroupNames) return 0;
  // Group 0 is answered before the shift, which would otherwise be by -1.
  return group == 0 || ((LibraryViews[n].usedGroups >> (group - 1)) & 1) ? 1 : 0;
}

bool LibraryInFolderMode(int n) { return Valid(n) && LibraryShown[n].kind == 2; }
bool LibraryShowsSession(int n) { return Valid(n) && LibraryShown[n].kind == 1; }

// Gives an empty string outside folder mode, without a folder, or when the pattern does not fit;
// callers test the first character instead of a result code.
void GetLibraryFolderPattern(int n, char* pattern, size_t size) {
  if (size == 0) return;
  pattern[0] = 0;
  if (!LibraryInFolderMode(n) || !LibraryShown[n].path[0]) return;
  if (!JoinFolder(LibraryShown[n].path, "*.wav", pattern, size)) pattern[0] = 0;
}

// ---------------------------------------------------------------------------
// Selection and conversion

int GetLibrarySelection(int n) {
  if (!Valid(n) || !LibraryViews[n].list) return -1;
  const int count = GetSelectedRegions(LibraryViews[n].list);   // list positions
  if (count <= 0 || LibraryInFolderMode(n)) return count;
  const LibraryTableSet& t = LibraryTables[n];
  for (int i = 0; i < count; i++) {
    const int32_t pos = SelectionArray[i];
    // With regionList 4, 1, 7 the selected positions 0 and 2 become 4 and 7. A position without an
    // entry becomes kMissing, which LibraryRegionToRegion later refuses with a message. Folder
    // mode keeps the positions.
    SelectionArray[i] = pos >= 0 && pos < t.regionCapacity && t.regionList ? t.regionList[pos] : kMissing;
  }
  return count;
}

// Returns 0 on success. In folder mode just the path is filled and the file is not opened; in EDL
// mode the Region passes the same checks, with the same messages, as for the commands.
int GetSingleLibrarySelection(int n, LibrarySelection* out) {
  if (!Valid(n) || !LibraryViews[n].list || !out) return 1;
  memset(out, 0, sizeof *out);
  const int pos = GetSingleSelectedRegion(LibraryViews[n].list);   // a list position
  if (pos < 0) return 1;
  int32_t item = pos;
  if (!LibraryInFolderMode(n)) {
    const LibraryTableSet& t = LibraryTables[n];
    item = pos < t.regionCapacity && t.regionList ? t.regionList[pos] : kMissing;
  }
  if (LibraryInFolderMode(n)) {
    char name[MAX_PATH] = {};
    if (SendMessageA(LibraryViews[n].list, LB_GETTEXTLEN, pos, 0) >= static_cast<LRESULT>(sizeof name)) return 1;
    SendMessageA(LibraryViews[n].list, LB_GETTEXT, pos, reinterpret_cast<LPARAM>(name));
    out->listsRegions = 0;
    return JoinFolder(LibraryShown[n].path, name, out->path, sizeof(SoundFileRecord::path)) ? 0 : 1;
  }
  RegionInfo info = {};
  if (SelectedItemRegion(n, item, &info, out->path) != 0) return 1;
  out->listsRegions = 1;
  out->region = info.region;
  return 0;
}

int LibraryRegionToRegion(RegionInfo* info, int n) {
  if (!Valid(n)) return 1;
  const LibraryTableSet& t = LibraryTables[n];
  const int i = info->index;
  // info->index is the input, and info->region is written only after all checks have passed.
  if (!t.regions || i < 0 || i >= t.regionCapacity || t.regions[i].state != 2) {
    ShowWarning("Corrupted Region Data!");
    return 1;
  }
  const RegionRecord& r = t.regions[i];
  const bool fileKnown = r.soundFile >= 0 && r.soundFile < t.soundFileCapacity && t.soundFiles[r.soundFile].state == 1;
  // The kMissing handle is the mark left by RelocateLibraryFiles, so that must have run for this
  // library first. No disk access happens here, and a file that disappeared later is not noticed
  // at this point.
  if (!fileKnown || t.soundFiles[r.soundFile].streamHandle == kMissing) {
    const std::string text = std::string("The File ") + (fileKnown ? t.soundFiles[r.soundFile].path : kNoFileName) +
                             kMissingText;
    ShowWarning(text.c_str());
    return 1;
  }
  if (r.start >= r.end) {
    ShowWarning("Region Has Zero Length!");
    return 1;
  }
  info->region = r;
  // The copy has no place on the timeline and holds no audio in memory, so the fields that
  // describe those are reset instead of being carried over from the record.
  info->region.timelinePosition = -1;
  info->region.ramAudio = info->region.ramPeaks = info->region.framesInRam = 0;
  return 0;
}

int LibrarySoundFileToSoundFile(WaveFileInfo* info, int n) {
  if (!Valid(n)) return 1;
  const LibraryTableSet& t = LibraryTables[n];
  const int i = info->tableIndex;
  // kMissing is accepted and treated as a file without a record; any other index outside the table
  // is reported.
  if (i != kMissing && (!t.soundFiles || i < 0 || i >= t.soundFileCapacity)) {
    ShowWarning("Corrupted File Data!");
    return 1;
  }
  const SoundFileRecord* r = i == kMissing ? nullptr : &t.soundFiles[i];
  SoundFileRecordToInfo(r, r && r->state == 1, info);   // a library file is not kept open: handle -3
  return 0;
}

int MakeWholeFileRegion(const WaveFileInfo* fileInfo, RegionInfo* info, int) {
  WaveFileInfo w;
  // Just the path of fileInfo is used, and sizes come from the file's header. An unreadable header
  // fails without a message, while a file with no complete frame is reported.
  if (!ReadWaveFileHeaderAt(fileInfo->path, &w)) return 1;
  if (w.dataOffset <= 0 || w.bytesPerFrame <= 0 || (w.fileSizeLow == 0 && w.fileSizeHigh == 0)) return 1;
  // Whole frames only: 176,402 data bytes at 4 bytes per frame give 44,100 frames, and the last 2
  // bytes are dropped.
  const uint32_t frames = w.dataBytes / static_cast<uint32_t>(w.bytesPerFrame);
  if (frames == 0) {
    ShowWarning("Region Has Zero Length!");
    return 1;
  }
  memset(&info->region, 0, sizeof info->region);
  info->index = kMissing;
  RegionRecord& r = info->region;
  r.state = 2;
  std::string name = NamePart(fileInfo->path);
  // Cuts at the last dot, so take.1.wav becomes take.1.
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  snprintf(r.name, sizeof r.name, "%s", name.c_str());   // at most 127 characters
  r.start = 0;
  // The end is exclusive: it equals the frame count, and start equal to end would be an empty
  // Region.
  r.end = frames;
  r.soundFile = kMissing;
  r.zoom = r.verticalScale = r.reserved1 = -1;
  r.timelinePosition = -1;
  return 0;
}

// ---------------------------------------------------------------------------
// Commands

void AddLibrarySelectionToMt(int n, int hotTrackOnly) {
  if (!Valid(n)) return;
  const int count = GetLibrarySelection(n);
  if (count <= 0) return;
  // Shift is ignored for the hot track. The command does not test for an idle engine itself; the
  // Insert key and the File button do so before they lead here.
  const bool insert = IsKeyDown(VK_SHIFT) && !hotTrackOnly;
  // The selection array is shared: keep this command's own copy.
  std::vector<int32_t> items(SelectionArray, SelectionArray + count);
  // If the edit frame cannot be opened nothing has changed, and EndMtEditFrame must not be called.
  // Past this point the loop leaves by break rather than return, so that the frame is closed.
  if (BeginMtEditFrame("_Add-Library-MT-Entries", 5, 0) != 0) return;
  int row = HotTrackRow;
  for (int32_t item : items) {
    RegionInfo info = {};
    char path[MAX_PATH];
    if (SelectedItemRegion(n, item, &info, path) != 0) continue;   // a missing file is skipped
    int region = -1;
    // Turns the path and range into a session Region and returns its index, which the placing
    // calls need. A failure here ends the whole command, unlike an item that could not be read.
    if (AddRegion(path, info.region.name, info.region.start, info.region.end, -1, &region) != 0) break;
    int placed;
    if (insert) {
      // Raised for the length of the insert call only, so entries added in the normal way do not
      // see it.
      InsertingFlag = 1;
      placed = InsertMtEntry(-1, row, MtCursor, region, 0, 0, 0, 0, 0, -1, -1, -1, 0);
      InsertingFlag = 0;
    } else {
      placed = AddMtEntry(-1, row, MtCursor, region, 0, 0, 0, 0, 0, -1, -1, -1, 0);
    }
    if (placed != 0) break;
    // All items start at the cursor, one row apart: three items from row 2 land on rows 2, 3 and
    // 4. Skipped items use no row, and in hot track mode every item stays on the hot track.
    if (!hotTrackOnly) row++;
  }
  EndMtEditFrame();
  UpdateMtCursorPosition();
}

void LinkLibrarySelection(int n) {
  if (!Valid(n) || !EngineIdle()) return;
  const int count = GetLibrarySelection(n);
  if (count <= 0) return;
  std::vector<int32_t> items(SelectionArray, SelectionArray + count);
  snprintf(EdlUndoLabel, sizeof EdlUndoLabel, "%s", "_Link-Library-Region(s)");
  // Saved once, ahead of the loop, so a single undo state covers the whole selection; the label is
  // set before it. The audio files stay where they are.
  SaveEdlUndoState(0, 5);
  for (int32_t item : items) {
    RegionInfo info = {};
    char path[MAX_PATH];
    if (SelectedItemRegion(n, item, &info, path) != 0) continue;
    if (AddRegion(path, info.region.name, info.region.start, info.region.end, -1, nullptr) != 0) break;
  }
}

void ImportLibrarySelection(int n) {
  if (!Valid(n) || !EngineIdle()) return;
  const int count = GetLibrarySelection(n);
  if (count <= 0) return;
  std::vector<int32_t> items(SelectionArray, SelectionArray + count);
  char destination[MAX_PATH];
  // Asked before the undo state is saved, so cancelling leaves the undo list alone.
  if (!AskImportDestination(destination)) return;
  snprintf(EdlUndoLabel, sizeof EdlUndoLabel, "%s", "_Import-Library-Region(s)");
  SaveEdlUndoState(0, 5);
  for (int32_t item : items) {
    RegionInfo info = {};
    char path[MAX_PATH];
    if (SelectedItemRegion(n, item, &info, path) != 0) continue;
    // The file's own header, not the one a library file recorded.
    WaveFileInfo source;
    if (!ReadWaveFileHeaderAt(path, &source) || HeaderProblemText(source.dataOffset)) {
      ShowWarning("Trouble Opening File!\n(File Possibly No Longer Exists)");
      break;
    }
    const SoundFileViewState& sf = SoundFileView;
    // If this file is also the one in the Soundfile view and its marks differ, the marked range
    // replaces the Region's own. The marks may be in either order: 9000 and 2000 give 2000 to
    // 9000.
    if (_stricmp(sf.path, path) == 0 && sf.markBegin != sf.markEnd) {
      info.region.start = sf.markBegin < sf.markEnd ? sf.markBegin : sf.markEnd;
      info.region.end = sf.markBegin < sf.markEnd ? sf.markEnd : sf.markBegin;
    }
    // The name is set aside because the copy receives info by pointer. For the same reason start
    // and end are read from info after the copy, so any range it leaves there is the one added.
    char name[sizeof info.region.name];
    snprintf(name, sizeof name, "%s", info.region.name);
    if (CopyRegionAudioToFile(&info, &source, destination, 200) != 0) break;
    if (AddRegion(destination, name, info.region.start, info.region.end, -1, nullptr) != 0) break;
  }
}

void OpenLibraryFolder(const char* given, int n) {
  if (!Valid(n) || !Views.library[n]) return;
  char folder[MAX_PATH] = {};
  if (given) {
    if (!given[0]) return;
    // A folder, or a pattern whose last part holds a wildcard.
    snprintf(folder, sizeof folder, "%s", given);
    char* name = const_cast<char*>(NamePart(folder));
    // C:\Lib\*.wav is cut to C:\Lib\, while a plain C:\Lib is kept whole and gets its backslash
    // below.
    if (strpbrk(name, "*?")) *name = 0;
    const size_t length = strlen(folder);
    // The 6 covers a backslash and the five characters of *.wav, so the search pattern is sure to
    // fit where the folder does.
    if (length == 0 || length + 6 >= sizeof(LibraryShown[n].path)) return;
    if (folder[length - 1] != '\\') strcat(folder, "\\");
  } else {
    char start[MAX_PATH];
    if (LibraryInFolderMode(n) && LibraryShown[n].path[0]) snprintf(start, sizeof start, "%s", LibraryShown[n].path);
    else if (Working.soundFileFolder[0]) snprintf(start, sizeof start, "%s", Working.soundFileFolder);
    else snprintf(start, sizeof start, "%sAudio", Shell.programFolder);
    POINT p = LastClickPoint;
    ClientToScreen(Views.library[n], &p);
    snprintf(DialogTitleText, sizeof DialogTitleText, "%s", "Select Library Folder");
    if (!BrowseForFolder("_.wav", start, kDialogFilterList, 1, Shell.mainWindow, p.x, p.y, true)) return;
    snprintf(folder, sizeof folder, "%s", DialogOpenFileName);
    char* name = const_cast<char*>(NamePart(folder));
    *name = 0;
    if (!folder[0] || strlen(folder) + 6 >= sizeof(LibraryShown[n].path)) return;
  }
  // Runs after the folder is settled, so a cancelled dialog keeps the EDL. It has to precede the
  // listing, because it empties the path and the list that ShowFolderListing fills.
  if (LibraryShowsSession(n)) ClearLibraryWindow(n);
  ShowFolderListing(n, folder);
}

void OpenLibraryEdl(const char* given, int n) {
  if (!Valid(n) || !Views.library[n]) return;
  if (given && !given[0]) return;
  // The tables are cleared once a file is chosen: a cancelled dialog leaves
  // what the Library shows.
  char path[MAX_PATH];
  if (given) {
    snprintf(path, sizeof path, "%s", given);
  } else {
    char start[MAX_PATH];
    if (LastLibraryFolder[0]) snprintf(start, sizeof start, "%s", LastLibraryFolder);
    else snprintf(start, sizeof start, "%sAudio", Shell.programFolder);
    snprintf(DialogTitleText, sizeof DialogTitleText, "%s", "Open Library EDL File");
    if (!OpenFileDialog("", start, kDialogFilterList, 1, ".edl", false, Shell.mainWindow, true)) return;
    snprintf(path, sizeof path, "%s", DialogOpenFileName);
  }
  if (LibraryInFolderMode(n)) ClearLibraryFolder(n);
  snprintf(LastLibraryFolder, sizeof LastLibraryFolder, "%s", path);
  *const_cast<char*>(NamePart(LastLibraryFolder)) = 0;
  if (AllocLibraryTables(n) != 0) return;
  ClearLibraryTables(n);
  HCURSOR oldCursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  // Read into a local array, so the view's names are replaced only by a successful read. Its size
  // must match v.groupNames, which is copied whole further down.
  char names[kRegionGroupNames][kGroupNameBytes];
  const int result = ReadLibraryEdlFile(path, n, names);
  SetCursor(oldCursor);
  if (result != 0) {
    // The old contents are already gone by now, so a failed read leaves an empty library. A path
    // passed in by the caller fails silently; one chosen in the dialog gets a message.
    ClearLibraryWindow(n);
    if (given) return;
    switch (result) {
      case kLibraryEdlOpen: ShowWarning("Trouble Opening File!\n(File Possibly No Longer Exists)"); break;
      case kLibraryEdlRead: ShowWarning("Trouble Reading File!"); break;
      case kLibraryEdlAlloc: ShowWarning("Trouble Allocating Edl Buffers!"); break;
      default: ShowWarning(kIncorrectFormatText); break;
    }
    return;
  }
  LibraryViewRecord& v = LibraryViews[n];
  // Set before the relocation, which starts from this path, and before the title is drawn. The
  // filter also has to be 0 before the list is built, or the new Regions would be sifted by the
  // old group.
  LibraryShown[n].kind = 1;
  snprintf(LibraryShown[n].path, sizeof LibraryShown[n].path, "%s", path);
  memcpy(v.groupNames, names, sizeof v.groupNames);
  if (!v.groupNames[0][0]) snprintf(v.groupNames[0], sizeof v.groupNames[0], "%s", kAllRegions);
  v.groupFilter = 0;
  RelocateLibraryFiles(n);
  RebuildLibraryList(n);
  RecomputeLibraryUsedGroups(n);
  DrawLibraryTitle(1, n);
  if (HWND w = Window(n)) InvalidateRect(w, &v.plate, FALSE);
}

void RelocateLibraryFiles(int n) {
  if (!Valid(n)) return;
  LibraryTableSet& t = LibraryTables[n];
  ResetRepathFolders(LibraryShown[n].path);
  for (int i = 0; t.soundFiles && i < t.soundFileCapacity && t.soundFiles[i].state != kEndRecord; i++) {
    SoundFileRecord& r = t.soundFiles[i];
    if (r.state != 1) continue;
    // The search works on a copy, so a file that is not found keeps its recorded path, and the
    // warning in LibraryRegionToRegion can name it.
    char candidate[MAX_PATH];
    snprintf(candidate, sizeof candidate, "%s", r.path);
    int attempt = 0;
    bool found = false;
    // Tests the candidate, then lets AskRepathMissingFile put another in its place, until one
    // exists or the call gives up. A file that exists under a path too long for the record counts
    // as not found.
    for (;;) {
      if (GetFileAttributesA(candidate) != INVALID_FILE_ATTRIBUTES) {
        found = strlen(candidate) < sizeof r.path;
        if (found) strcpy(r.path, candidate);
        break;
      }
      if (!AskRepathMissingFile(candidate, &attempt, Shell.mainWindow, 1)) break;
    }
    // The Library keeps no file open: 0 marks a file that is there, -3 one that is not.
    r.streamHandle = r.readHandle = found ? 0 : kMissing;
  }
}

// The path is emptied whatever the kind was, but the kind changes only from 2, so callers should
// check the mode first, as ClearLibrary does.
void ClearLibraryFolder(int n) {
  if (!Valid(n)) return;
  LibraryViewRecord& v = LibraryViews[n];
  if (LibraryShown[n].kind == 2) LibraryShown[n].kind = 0;
  LibraryShown[n].path[0] = 0;
  if (v.list) SendMessageA(v.list, LB_RESETCONTENT, 0, 0);
  v.fileCount = 0;
  v.groupFilter = 0;
  DrawLibraryTitle(1, n);
  if (HWND w = Window(n)) InvalidateRect(w, &v.plate, FALSE);
}

void ClearLibraryWindow(int n) {
  if (!Valid(n)) return;
  LibraryViewRecord& v = LibraryViews[n];
  // Frees the tables instead of just emptying them; OpenLibraryEdl allocates again before its next
  // read.
  FreeLibraryTables(n);
  if (LibraryShown[n].kind == 1) LibraryShown[n].kind = 0;
  LibraryShown[n].path[0] = 0;
  if (v.list) SendMessageA(v.list, LB_RESETCONTENT, 0, 0);
  ResetGroups(n);
  DrawLibraryTitle(1, n);
  if (HWND w = Window(n)) InvalidateRect(w, &v.plate, FALSE);
}

void ClearLibrary(int n) {
  if (LibraryShowsSession(n)) ClearLibraryWindow(n);
  else if (LibraryInFolderMode(n)) ClearLibraryFolder(n);
}

void ClearLibraryAtClose() {
  // One call for each mode, so the library ends with kind 0 and no path whether it showed an EDL
  // or a folder.
  ClearLibraryWindow(0);
  ClearLibraryFolder(0);
}

// ---------------------------------------------------------------------------
// Window procedure

LRESULT CALLBACK LibraryWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  const int n = static_cast<int>(GetWindowLongA(w, 0));
  // The extra bytes are zero until creation finishes, so a new window would pass for library 0;
  // comparing the handle prevents that.
  if (!Valid(n) || Views.library[n] != w) return DefWindowProcA(w, m, wp, lp);
  LibraryViewRecord& v = LibraryViews[n];
  switch (m) {
    case WM_SIZE:
    case WM_EXITSIZEMOVE:
      ResizeLibraryList(n);
      break;
    case WM_SETFOCUS:
      FocusListView(w, v.list);
      return 0;
    case WM_PAINT:
      PaintListViewFrame(w, v.dc, [](HDC dc, int library) {
        DrawLibraryTitle(0, library);
        DrawLibraryGroupPlate(dc, library);
      }, n);
      return 0;
    case WM_CLOSE:
      // Closing just hides the window, and its contents stay loaded.
      HideLibraryView(n);
      return 0;
    case WM_SETCURSOR:
      if (ListViewKeepsCursor()) return TRUE;
      break;
    case WM_GETMINMAXINFO:
      return ListViewMinimumSize(lp, 160, SkinMetrics.libraryHeader + 60);
    case WM_VKEYTOITEM:
      return HandleListKey(n, LOWORD(wp));
    case WM_COMMAND:
      // While the engine runs, the list's notifications go to the default procedure, so neither a
      // double click nor an Alt drag has any effect.
      if (LOWORD(wp) == kLibraryListId + n && EngineIdle()) {
        switch (HIWORD(wp)) {
          case LBN_SETFOCUS: Shell.focusedView = w; break;
          case LBN_DBLCLK: OpenLibraryItemInSoundFileView(SoundFileView.outputDevice, n); break;
          case LBN_SELCHANGE:
            // A negative key state means that Alt is down: a selection change then starts a drag
            // to the multitrack instead of just selecting.
            if (GetKeyState(VK_MENU) < 0) BeginMtDragDrop(-5, n);
            break;
        }
        return 0;
      }
      break;
    case WM_CTLCOLORLISTBOX:
      return ListViewColours(wp, SkinColours.libraryBack, SkinBrushes.libraryBack);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The casts to short keep the sign, as coordinates left of or above the client area are
      // negative.
      LastClickPoint = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      Shell.focusedView = w;
      if (LastClickPoint.y < v.plate.bottom) HandleLibraryTitleClick(n);
      return 0;
    case WM_RBUTTONDOWN:
      // On the frame, unlike on the list, the right button stops playback without queuing the
      // library item to play next.
      PlayOrStop(n, false);
      return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}
