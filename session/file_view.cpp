// The File view (see file_view.h): window, list lines, the four editing
// operations and the save when it closes. User-interface thread only.
//
// Moves and renames on disk are checked one file at a time: a file whose
// move or rename fails, or whose new place already holds a file of that
// name, keeps its entry and its file, and the user is told which; a new path
// that would not fit the sound-file record is refused the same way.
#include "session/file_view.h"
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "editing/editing_services.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "plugins/plugin_services.h"
#include "session/edl_file.h"
#include "session/edl_tables.h"
#include "session/edl_undo.h"
#include "session/region_table.h"
#include "session/session_services.h"
#include "session/sound_file_table.h"
#include "session/time_base.h"
#include "session/time_displays.h"
#include "session/wave_files.h"
#include "shell/drawing_helpers.h"
#include "shell/file_dialogs.h"
#include "shell/list_views.h"
#include "shell/popups.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/text_entry.h"
#include "shell/title_bars.h"
#include "shell/view_windows.h"
#include "shell/window_helpers.h"

// Shows the session's sound files as lines of a list box and lets the user move, rename or delete
// their entries, with the files on disk moved or renamed too if wanted. FillFileViewList builds
// the lines from the sound-file table and keeps in LineRecords which record stands behind a line;
// the editing operations turn the selection into record indexes before they change anything.
// Changing paths needs a fixed order: close the sound-file handles, change disk and records,
// reopen, then refill the list. Changed paths set entriesChanged, and HideFileView then saves the
// session.
FileViewRecord FileView;

namespace {

constexpr char kMenuCaption[] = "Menu";
// Must equal the first value of FileViewMenuId, because ShowFileViewMenu drops any id below it.
constexpr int kMenuFirstId = 10000;
enum FileViewMenuId : int {
  kMenuMoveFiles = 10000, kMenuRenameFiles, kMenuRepathEntries, kMenuRenameEntries, kMenuPeakData, kMenuDelete,
};
constexpr char kMidiLocked[] =
    "Midi File Parameters Are Locked To The EDL Path/Name And Can Not Be Separately Altered!";
constexpr size_t kPathBytes = sizeof(SoundFileRecord::path);

std::vector<int32_t> LineRecords;   // list line -> sound-file index (sound-file lines only)
// The list box's own procedure, saved by CreateFileView; ListProc passes messages on to it.
WNDPROC originalListProc = nullptr;

// Points into path itself, after the last separator: D:\Mix\take.wav gives take.wav, and a path
// that ends in a separator gives the empty string. Callers use the pointer to split or cut the
// path.
const char* NamePart(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; p++)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  return name;
}

// folder + name into out (kPathBytes); false when it does not fit.
bool Join(const std::string& folder, const char* name, char* out) {
  std::string s = folder;
  if (!s.empty() && s.back() != '\\') s += '\\';
  s += name;
  if (s.size() >= kPathBytes) return false;
  strcpy(out, s.c_str());
  return true;
}

bool Exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// The length of a sound file as the time mode shows it.
void FormatLength(const SoundFileRecord& r, char* out, size_t size) {
  // A frame size of 0 or less gives length 0 instead of a division by zero. In samples mode,
  // 176400 data bytes at 4 bytes per frame show as 0000044100.
  const uint32_t frames = r.bytesPerFrame > 0 ? r.dataBytes / static_cast<uint32_t>(r.bytesPerFrame) : 0;
  const uint32_t rate = r.sampleRate ? r.sampleRate : 44100;
  if (TimeModeState.mode == kTimeModeSamples) {
    std::snprintf(out, size, "%010u", frames);
  } else if (TimeModeState.mode == kTimeModeSmpte) {
    SmpteTime t = {};
    SamplesToSmpte(frames, rate, &t, 1);
    std::snprintf(out, size, "%02u:%02u:%02u:%02u.%02u", static_cast<unsigned>(t.hours),
                  static_cast<unsigned>(t.minutes), static_cast<unsigned>(t.seconds),
                  static_cast<unsigned>(t.frames), static_cast<unsigned>(t.subframe));
  } else {
    ClockTime t = {};
    SamplesToTime(frames, rate, &t);
    std::snprintf(out, size, "%02u:%02u:%02u.%03u", static_cast<unsigned>(t.hours), static_cast<unsigned>(t.minutes),
                  static_cast<unsigned>(t.seconds), static_cast<unsigned>(t.milliseconds));
  }
}

void SetMenuCheck(bool on) {
  if (Shell.mainMenu) CheckMenuItem(Shell.mainMenu, kFileViewMenuItem, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

// The selected sound-file records, in list order; the MIDI line gets its
// message and is skipped. Empty after the selection's own message.
std::vector<int32_t> SelectedRecords() {
  // Holds record indexes, not list lines, so the callers can refill the list and still know their
  // files. A missing list gives a count of -1 and thus an empty result; the end line matches
  // neither test and is passed over.
  std::vector<int32_t> records;
  const int count = GetFileViewSelection();
  bool midiTold = false;
  for (int i = 0; i < count; i++) {
    const int line = SelectionArray[i];
    const int record = FileViewLineRecord(line);
    if (record >= 0) {
      records.push_back(record);
    } else if (line >= FileView.soundFileLines && line < FileView.soundFileLines + FileView.midiLines && !midiTold) {
      ShowWarning(kMidiLocked);
      midiTold = true;
    }
  }
  return records;
}

SoundFileRecord& Record(int index) { return EdlTables.soundFiles[index]; }

// Refilling drops the selection, so the one line to be shown as selected is looked up again by its
// record; -1 selects none. Setting entriesChanged here is what makes HideFileView save the
// session.
void RefreshAfterChange(int selectRecord) {
  FillFileViewList();
  if (selectRecord >= 0 && FileView.list) {
    for (size_t line = 0; line < LineRecords.size(); line++)
      if (LineRecords[line] == selectRecord) {
        SendMessageA(FileView.list, LB_SETSEL, FALSE, -1);
        SendMessageA(FileView.list, LB_SETSEL, TRUE, static_cast<LPARAM>(line));
      }
  }
  RedrawMtEntries(-1, 0);
  FileView.entriesChanged = 1;
  SessionModified = true;
}

void Tell(const std::string& text) { ShowWarning(text.c_str()); }

// Moves (or renames) a sound file and its PeakData file to newPath. The
// sound file is never put over another file; a PeakData file left at the
// new place belongs to no sound file there and is replaced. False after the
// message; the file is then where it was.
bool MoveSoundFile(const char* oldPath, const char* newPath, bool rename) {
  // Paths that differ only in case lead to the same file. Without this test Exists would find the
  // file itself and the call would be refused. Nothing is moved on disk, and the caller may take
  // over the new spelling.
  if (_stricmp(oldPath, newPath) == 0) return true;
  if (Exists(newPath)) {
    Tell(std::string("The File ") + newPath + "\nAlready Exists!\nThe File " + oldPath +
         (rename ? "\nHas Not Been Renamed." : "\nHas Not Been Moved."));
    return false;
  }
  // A move may cross to another volume, which MoveFileExA does only as a copy and delete; a rename
  // stays in its folder and does not need that.
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (rename ? 0 : MOVEFILE_COPY_ALLOWED);
  if (!MoveFileExA(oldPath, newPath, flags)) {
    Tell(std::string("Trouble ") + (rename ? "Renaming" : "Moving") + " The File " + oldPath + "!\n" +
         (rename ? "It Keeps Its Name." : "It Stays Where It Is."));
    return false;
  }
  // Reached only once the sound file has moved, so after a failure above neither file has been
  // touched. The result of this second move is ignored.
  char oldPeak[MAX_PATH], newPeak[MAX_PATH];
  if (MakePeakDataPath(oldPath, oldPeak) && MakePeakDataPath(newPath, newPeak) && Exists(oldPeak))
    MoveFileExA(oldPeak, newPeak, flags | MOVEFILE_REPLACE_EXISTING);   // a PeakData file is rebuilt when lost
  return true;
}

// Characters a file name cannot hold (and that would take the path elsewhere).
bool NameIsPlain(const char* name) { return strpbrk(name, "\\/:*?\"<>|") == nullptr; }

// Keeps the Delete key from the list box and only sets the focus; other messages go to the
// original procedure.
LRESULT CALLBACK ListProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_KEYDOWN && wp == VK_DELETE) {
    SetFocus(w);
    return 0;
  }
  return CallWindowProcA(originalListProc, w, m, wp, lp);
}

}  // namespace

// Gives -1 for the MIDI line, the end line and lines out of range, which SelectedRecords relies
// on.
int FileViewLineRecord(int line) {
  if (line < 0 || line >= FileView.soundFileLines || static_cast<size_t>(line) >= LineRecords.size()) return -1;
  return LineRecords[line];
}

// ---------------------------------------------------------------------------
// Window

int CreateFileView() {
  if (Views.fileView) return 0;
  HINSTANCE inst = Shell.instance ? Shell.instance : GetModuleHandleA(nullptr);
  FileView = FileViewRecord{};
  Views.fileView = CreateWindowExA(0, "KELVARION_FILEVIEW", "File",
                                   WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_THICKFRAME, 40, 40, 760, 320,
                                   Shell.mainWindow, nullptr, inst, nullptr);
  if (!Views.fileView) {
    if (Shell.mainMenu) EnableMenuItem(Shell.mainMenu, kFileViewMenuItem, MF_BYCOMMAND | MF_GRAYED);
    return 2;
  }
  // The device context is kept until DestroyFileView, so the font and transparent mode chosen here
  // hold for later drawing.
  FileView.dc = GetDC(Views.fileView);
  if (Shell.boldFont) SelectObject(FileView.dc, Shell.boldFont);
  SetBkMode(FileView.dc, TRANSPARENT);
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_EXTENDEDSEL |
                      LBS_WANTKEYBOARDINPUT | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY | LBS_USETABSTOPS;
  FileView.list = CreateWindowExA(0, "LISTBOX", "", style, 0, 0, 10, 10, Views.fileView,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFileViewListId)), inst, nullptr);
  if (!FileView.list) {
    // Releases the device context and the half-built window and clears Views.fileView, so a later
    // call can start again.
    DestroyFileView();
    if (Shell.mainMenu) EnableMenuItem(Shell.mainMenu, kFileViewMenuItem, MF_BYCOMMAND | MF_GRAYED);
    return 2;
  }
  if (Shell.boldFont) SendMessageA(FileView.list, WM_SETFONT, reinterpret_cast<WPARAM>(Shell.boldFont), 0);
  // One stop for each of the four tabs in a line: rate, format, length and path.
  INT stops[] = {50, 110, 210, 270};
  SendMessageA(FileView.list, LB_SETTABSTOPS, 4, reinterpret_cast<LPARAM>(stops));
  // A list box does not work out its own scroll width, so long paths can be scrolled to only with
  // an extent set.
  SendMessageA(FileView.list, LB_SETHORIZONTALEXTENT, 1600, 0);
  SendMessageA(FileView.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kFileViewEndLine));
  SendMessageA(FileView.list, LB_SETSEL, TRUE, 0);
  originalListProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(FileView.list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ListProc)));
  LayoutFileView();
  return 0;
}

void DestroyFileView() {
  if (!Views.fileView) return;
  if (FileView.dc) ReleaseDC(Views.fileView, FileView.dc);
  DestroyWindow(Views.fileView);
  Views.fileView = nullptr;
  FileView = FileViewRecord{};
  LineRecords.clear();
}

void ShowFileView() {
  HWND w = Views.fileView;
  if (!w) return;
  FillFileViewList();
  FileView.entriesChanged = 0;
  ShowWindow(w, SW_SHOW);
  SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  InvalidateRect(w, nullptr, TRUE);
  UpdateWindow(w);
  SetMenuCheck(true);
  // modalSet remembers whether this view entered the modal state. The test keeps a second show
  // from entering twice, and HideFileView hands the value to LeaveModalState.
  if (!FileView.modalSet) FileView.modalSet = EnterModalState() ? 1 : 0;
  ActivateView(w);
}

void HideFileView() {
  HWND w = Views.fileView;
  if (!w) return;
  ShowWindow(w, SW_HIDE);
  SetMenuCheck(false);
  LeaveModalState(FileView.modalSet != 0);
  FileView.modalSet = 0;
  RepaintAllTitleBars();
  UpdateAllViews();
  if (!FileView.entriesChanged) return;
  // Cleared before the save, so hiding again without new edits does not save again, even if this
  // save fails.
  FileView.entriesChanged = 0;
  // The changed paths are in the session file only once it is saved.
  if (SaveAndUpdateSession() == 0)
    ShowWarning("File Parameters Have Been Altered!\nThe Files Have Been Renamed And/Or Relocated,\n"
                "And The Session Has Been Saved And Updated.");
  else
    ShowWarning("File Parameters Have Been Altered!\nThe Files Have Been Renamed And/Or Relocated,\n"
                "But The Session Has Not Been Saved!\nSave It Before You Close It.");
}

void LayoutFileView() {
  if (!Views.fileView) return;
  ResizeFileViewList();
  InvalidateRect(Views.fileView, nullptr, TRUE);
}

void ResizeFileViewList() {
  HWND w = Views.fileView;
  if (!w) return;
  FileViewRecord& v = FileView;
  RECT client;
  GetClientRect(w, &client);
  const int title = ViewTitleBarHeight();
  // The header is at least as tall as the title, so the plate never gets a negative height.
  const int header = SkinMetrics.fileViewHeader > title ? SkinMetrics.fileViewHeader : title;
  v.caption = {0, 0, client.right - SkinMetrics.closeWidth, title};
  v.closeButton = {client.right - SkinMetrics.closeWidth, 0, client.right, title};
  v.plate = {0, title, client.right, header};
  // With a title of 20 and a header of 44 the plate is 24 high, the inset 3, and the button runs
  // from 23 to 41. A plate of 4 or less gets an empty button, which HandleFileViewTitleClick
  // ignores.
  const int ph = header - title, inset = ph >= 12 ? 3 : 1;
  v.menuButton = {4, title + inset, 4 + PlateButtonWidth(v.dc, kMenuCaption), header - inset};
  if (ph <= 4) v.menuButton = {0, 0, 0, 0};
  if (v.list) {
    const int lw = client.right - 4, lh = client.bottom - header - 4;
    MoveWindow(v.list, 2, header + 2, lw > 0 ? lw : 0, lh > 0 ? lh : 0, TRUE);
  }
}

void FormatFileViewLine(int lineNumber, int index, char* text, size_t size) {
  const SoundFileRecord& r = Record(index);
  const bool unused = IsSoundFileUnused(index) != 0, missing = r.streamHandle == kMissing;
  char format[32] = "";
  GetSampleFormatName(r.formatCode, format, 0);
  char length[32];
  FormatLength(r, length, sizeof length);
  // An asterisk marks a missing file, a hash sign an unused one, so a line can begin 001) Audio*#.
  // The precision on the path stops the copy after kPathBytes - 1 characters, even without a
  // closing zero.
  std::snprintf(text, size, "%03u) Audio%s%s\t %u Hz\t%s\t%s\t%.*s", static_cast<unsigned>(lineNumber),
                missing ? "*" : "", unused ? "#" : "", static_cast<unsigned>(r.sampleRate), format, length,
                static_cast<int>(kPathBytes - 1), r.path);
}

void FillFileViewList() {
  FileViewRecord& v = FileView;
  if (!v.list) return;
  EdlTableSet& t = EdlTables;
  // Redrawing is off while the lines are replaced, so the list does not flicker; the
  // InvalidateRect below then has it painted once.
  SendMessageA(v.list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(v.list, LB_RESETCONTENT, 0, 0);
  LineRecords.clear();
  char line[kPathBytes + 96];
  for (int i = 0; t.soundFiles && i < t.soundFileCapacity && t.soundFiles[i].state != kEndRecord; i++) {
    if (t.soundFiles[i].state != 1) continue;
    FormatFileViewLine(static_cast<int>(LineRecords.size()) + 1, i, line, sizeof line);
    SendMessageA(v.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    // The position in LineRecords matches the list line only because the list box has no LBS_SORT
    // and each line is added at the end.
    LineRecords.push_back(i);
  }
  v.soundFileLines = static_cast<int32_t>(LineRecords.size());
  v.midiLines = 0;
  char midi[MAX_PATH] = {};
  GetMidiModuleFilePath(midi);
  midi[MAX_PATH - 1] = 0;
  if (midi[0]) {
    std::snprintf(line, sizeof line, "%u) Midi\t- - -\t- - -\t- - -\t%s", static_cast<unsigned>(v.soundFileLines + 1),
                  midi);
    SendMessageA(v.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    v.midiLines = 1;
  }
  SendMessageA(v.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kFileViewEndLine));
  SendMessageA(v.list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(v.list, nullptr, TRUE);
  DrawFileViewTitle(0);
}

void FormatFileViewTitle(char* text, size_t size) {
  std::snprintf(text, size, "File - %u", static_cast<unsigned>(FileView.soundFileLines + FileView.midiLines));
}

void DrawFileViewTitle(int redrawBar) {
  HWND w = Views.fileView;
  FileViewRecord& v = FileView;
  // Nothing is drawn while the window is hidden, as when ShowFileView fills the list before it
  // first shows the window.
  if (!w || !IsWindowVisible(w) || !v.dc) return;
  if (redrawBar) DrawChildTitleBar(w, v.dc, true, false);
  char text[64];
  FormatFileViewTitle(text, sizeof text);
  DrawViewCaptionText(w, v.dc, v.caption, text, false);
}

void DrawFileViewPlate(HDC dc) {
  const FileViewRecord& v = FileView;
  if (!dc || v.plate.bottom <= v.plate.top) return;
  static const int plate = SkinIndex("Audio_FileV_Btn_Bar_Y");
  TilePlateBitmap(dc, plate, &v.plate);
  DcLock lock(dc);
  COLORREF old = SetTextColor(dc, SkinColours.secondaryTitleText);
  DrawPlateButton(dc, &v.menuButton, kMenuCaption);
  SetTextColor(dc, old);
}

int HandleFileViewTitleClick() {
  FileViewRecord& v = FileView;
  if (HitTestLastClick(&v.closeButton, 0, 0)) { HideFileView(); return 1; }
  if (HitTestLastClick(&v.caption, 0, 0)) { BeginCaptionDrag(Views.fileView); return 1; }
  // The menu opens only while the engine is idle; its move and rename commands close the
  // sound-file handles.
  if (v.menuButton.right > v.menuButton.left && HitTestLastClick(&v.menuButton, 0, 0) && EngineIdle()) {
    FlashPlateButton(v.dc, &v.menuButton);
    ShowFileViewMenu();
  }
  return 1;
}

int GetFileViewSelection() { return FileView.list ? GetSelectedRegions(FileView.list) : -1; }

HMENU BuildFileViewMenu() {
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, kMenuMoveFiles, "RePath Selected Entries And Actual Files");
  AppendMenuA(menu, MF_STRING, kMenuRenameFiles, "ReName Selected Entries And Actual Files");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, kMenuRepathEntries, "RePath Selected Entries Only");
  AppendMenuA(menu, MF_STRING, kMenuRenameEntries, "ReName Selected Entries Only");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, kMenuPeakData, "ReFresh Selected Entries PeakData Files");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, kMenuDelete, "Delete Selected Entries");
  return menu;
}

void HandleFileViewMenuCommand(int id) {
  switch (id) {
    case kMenuMoveFiles: RepathSelectedFiles(1); break;
    case kMenuRenameFiles: RenameSelectedFiles(1); break;
    case kMenuRepathEntries: RepathSelectedFiles(0); break;
    case kMenuRenameEntries: RenameSelectedFiles(0); break;
    case kMenuPeakData: RefreshSelectedPeakData(); break;
    case kMenuDelete: DeleteSelectedFileEntries(); break;
    default: break;
  }
}

void ShowFileViewMenu() {
  const int id = TrackPlateMenuAtClick(Views.fileView, BuildFileViewMenu());
  if (id >= kMenuFirstId) HandleFileViewMenuCommand(id);
}

// ---------------------------------------------------------------------------
// The editing operations

void RepathSelectedFiles(int moveFiles) {
  const std::vector<int32_t> records = SelectedRecords();
  if (records.empty()) return;
  POINT at;
  GetCursorPos(&at);
  snprintf(DialogTitleText, sizeof DialogTitleText, "%s", "Browse For Folder");
  if (!BrowseForFolder("Browse", FileView.repathFolder, kFolderFilterList, 1, Shell.mainWindow, at.x + 20, at.y + 20,
                       true))
    return;
  char folder[MAX_PATH];
  // The copy is cut after its last separator, so only the folder part with that separator stays.
  // It is also kept in repathFolder, which is passed to the next browse.
  snprintf(folder, sizeof folder, "%s", DialogOpenFileName);
  *const_cast<char*>(NamePart(folder)) = 0;
  snprintf(FileView.repathFolder, sizeof FileView.repathFolder, "%s", folder);
  if (moveFiles) {
    snprintf(PopupTitle, sizeof PopupTitle, "%s", "");
    snprintf(PopupPrompt, sizeof PopupPrompt, "%s", "Files Being Re-Located... Please Wait.");
    ShowMessagePopup(-1, -1, 300, 64, -1, -1);
  }
  HCURSOR oldCursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  // Open handles could block the move, and they belong to the old paths. They are closed here for
  // the whole table, so ReopenSoundFiles must run even when no path has changed.
  CloseSoundFile(1);
  CloseSoundFileHandles();
  bool changed = false;
  for (int32_t index : records) {
    SoundFileRecord& r = Record(index);
    char moved[kPathBytes];
    // The length is checked before the disk is touched, so a file is never moved to a path its
    // record cannot hold.
    if (!Join(folder, NamePart(r.path), moved)) {
      Tell(std::string("The Path Of The File ") + NamePart(r.path) + "\nIn The Folder " + folder +
           "\nIs Too Long! The Entry Is Left As It Was.");
      continue;
    }
    if (_stricmp(moved, r.path) == 0) continue;
    if (moveFiles && !MoveSoundFile(r.path, moved, false)) continue;
    strcpy(r.path, moved);
    changed = true;
  }
  ReopenSoundFiles(SessionPath);
  // Comes after the reopening, because the asterisk for missing files is taken from the stream
  // handles.
  if (changed) RefreshAfterChange(-1);
  if (moveFiles) CloseMessagePopup();
  SetCursor(oldCursor ? oldCursor : LoadCursorA(nullptr, IDC_ARROW));
}

void RenameSelectedFiles(int renameFiles) {
  const std::vector<int32_t> records = SelectedRecords();
  if (records.empty()) return;
  CloseSoundFile(1);
  CloseSoundFileHandles();
  int lastEdited = -1;
  for (int32_t index : records) {
    SoundFileRecord& r = Record(index);
    snprintf(PopupTitle, sizeof PopupTitle, "%s", "Enter New File Name...");
    PopupPrompt[0] = 0;
    snprintf(PopupEditText, sizeof PopupEditText, "%s", NamePart(r.path));
    RECT box = TextEntryRectAtCursor();
    // Leaving the prompt without OK, or with an empty name, skips only this file; the next one is
    // still asked for.
    if (PromptTextEntry(&box, Shell.mainWindow, 256, false) != kTextEntryOk) continue;
    if (!PopupEditText[0]) continue;
    if (!NameIsPlain(PopupEditText)) {
      Tell(std::string("The Name ") + PopupEditText +
           "\nHolds A Character A File Name Can Not Hold!\nThe Entry Is Left As It Was.");
      continue;
    }
    // Everything before the name, with its separator: D:\Mix\old.wav gives D:\Mix\, and Join then
    // adds no second backslash.
    std::string folder(r.path, static_cast<size_t>(NamePart(r.path) - r.path));
    char renamed[kPathBytes];
    if (!Join(folder, PopupEditText, renamed)) {
      Tell(std::string("The Path Of The File ") + PopupEditText + "\nIn The Folder " + folder +
           "\nIs Too Long! The Entry Is Left As It Was.");
      continue;
    }
    // Case counts here, so old.wav to Old.wav goes on: MoveSoundFile then reports success without
    // a disk change, and the entry takes the new spelling.
    if (strcmp(renamed, r.path) == 0) continue;
    if (renameFiles && !MoveSoundFile(r.path, renamed, true)) continue;
    strcpy(r.path, renamed);
    lastEdited = index;
  }
  ReopenSoundFiles(SessionPath);
  if (lastEdited >= 0) RefreshAfterChange(lastEdited);
}

void RefreshSelectedPeakData() {
  const std::vector<int32_t> records = SelectedRecords();
  if (records.empty()) return;
  for (int32_t index : records) {
    char path[kPathBytes];
    snprintf(path, sizeof path, "%s", Record(index).path);
    RefreshPeakData(path, 1);
  }
  // entriesChanged is left alone, so this does not make HideFileView save the session.
  SessionModified = true;
  if (HWND w = Views.fileView) {
    SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    InvalidateRect(w, nullptr, TRUE);
    UpdateWindow(w);
  }
}

void DeleteSelectedFileEntries() {
  const std::vector<int32_t> records = SelectedRecords();
  if (records.empty()) return;
  // The entries and the Regions and MT entries that go with them can come
  // back through undo: one undo state, before the first deletion.
  bool deleted = false;
  // The state must be saved while the tables are still whole, so both deletion paths call this
  // first. If nothing is deleted, no undo state is made.
  auto beforeFirstDeletion = [&deleted] {
    if (deleted) return;
    snprintf(EdlUndoLabel, sizeof EdlUndoLabel, "%s", "_Delete-File-Entries");
    SaveEdlUndoState(0, 5);
    deleted = true;
  };
  for (int32_t index : records) {
    SoundFileRecord& r = Record(index);
    // An earlier deletion in this loop may already have released the record.
    if (r.state != 1) continue;
    if (IsSoundFileUnused(index)) {
      beforeFirstDeletion();
      FreeSoundFileIfUnused(index);
      continue;
    }
    char path[kPathBytes];
    // Deleting works by path, and the record may be cleared meanwhile, so the path is copied
    // first.
    snprintf(path, sizeof path, "%s", r.path);
    const std::string ask = std::string("The File ") + path +
                            "\nHas Connected Regions!\nAll Connected Regions And MTEntries Will Be Cleared Also."
                            "\n\nDelete File Entry Anyway?";
    if (ShowMessageBox(Shell.mainWindow, ask.c_str(), "NOTICE!", MB_ICONQUESTION, kMbYesNo, -1, -1) == kMbResultNo)
      continue;
    beforeFirstDeletion();
    DeleteRegionsOfSoundFile(path);
  }
  if (!deleted) return;
  FillFileViewList();
  SessionModified = true;
}

// ---------------------------------------------------------------------------
// Window procedure

LRESULT CALLBACK FileViewWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // While CreateWindowExA runs, Views.fileView is still null, so the window's first messages take
  // this way out and never meet a half-filled FileView.
  if (w != Views.fileView) return DefWindowProcA(w, m, wp, lp);
  FileViewRecord& v = FileView;
  switch (m) {
    case WM_SIZE:
    case WM_EXITSIZEMOVE:
      ResizeFileViewList();
      break;
    case WM_SETFOCUS:
      FocusListView(w, v.list);
      return 0;
    case WM_PAINT:
      PaintListViewFrame(w, v.dc, [](HDC dc, int) {
        DrawFileViewTitle(0);
        DrawFileViewPlate(dc);
      }, 0);
      return 0;
    case WM_CLOSE:
      // Closing only hides the window, so it can be shown again, and changed paths get saved on
      // the way.
      HideFileView();
      return 0;
    case WM_SETCURSOR:
      if (Shell.messageBoxUp) return TRUE;
      break;
    case WM_GETMINMAXINFO:
      return ListViewMinimumSize(lp, 200, SkinMetrics.fileViewHeader + 60);
    case WM_COMMAND:
      if (LOWORD(wp) == kFileViewListId) {
        if (HIWORD(wp) == LBN_SETFOCUS && EngineIdle()) Shell.focusedView = w;
        return 0;
      }
      break;
    case WM_CTLCOLORLISTBOX:
      return ListViewColours(wp, SkinColours.fileViewBack, SkinBrushes.fileViewBack);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Must be set before HandleFileViewTitleClick, whose hit tests use this point.
      LastClickPoint = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      Shell.focusedView = w;
      if (LastClickPoint.y < v.plate.bottom) HandleFileViewTitleClick();
      return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}
