// The Automation Gallery (see automation_gallery.h): its two windows of one
// class (the gallery with its list box, and the preview pane), the folder
// listing, the preview graph and the insert. User-interface thread only;
// the insert changes the HotTrack channel's list under the automation
// locking rule.
#include "mixer/automation_gallery.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "editing/editing_services.h"
#include "editing/mt_automation_lines.h"
#include "editing/mt_entry_operations.h"
#include "engine/engine_state.h"
#include "mixer/automation_edits.h"
#include "mixer/automation_entries.h"
#include "mixer/automation_presets.h"
#include "mixer/mixer_services.h"
#include "mixer/mixer_setter.h"
#include "session/edl_tables.h"
#include "session/region_table.h"
#include "session/sample_position.h"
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

// Lists the preset files matching a stored search pattern, graphs the selected one and merges its
// entries into the HotTrack channel's automation list. AutomationGalleryWndProc turns clicks, keys
// and list notifications into calls to the folder, preview and insert functions. Preview and
// insert share one path: a list item becomes a file path, and ReadAutomationPreset loads it. The
// pattern in Working.automationGalleryFolder is shared state; while it is empty, preview and
// insert do nothing. CreateAutomationGalleryWindow must have succeeded before a folder can be
// opened, and DestroyAutomationGalleryWindow resets the record holding the handles.
AutomationGalleryRecord AutomationGallery;

namespace {

constexpr char kMenuCaption[] = "File", kInsertCaption[] = "Insert To MT";
constexpr char kTitle[] = "Automation Gallery ";
constexpr int kMenuFirstId = 10000;
enum GalleryMenuId : int { kMenuOpenFolder = 10000, kMenuSave = 10001, kMenuClear = 10002 };
constexpr int kPresetFilterIndex = 14;   // "Automation Preset File  *.aut"

// The field holds a whole search pattern, such as C:\Mix\*.aut, not a bare folder; an empty string
// means that no folder is open.
bool HasFolder() { return Working.automationGalleryFolder[0] != 0; }
bool TransportStopped() { return !MixerTransportRunning(); }

RECT Offset(const RECT& r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

void SetMenuCheck(bool on) {
  if (Shell.mainMenu)
    CheckMenuItem(Shell.mainMenu, kAutomationGalleryMenuItem, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

void RedrawPreview() {
  if (AutomationGallery.preview) InvalidateRect(AutomationGallery.preview, nullptr, TRUE);
}

// Checks the row before it indexes MtTrackOrder and the channel before returning it, since the
// insert uses the result as an index into the automation tables. Either one out of range gives -1.
int HotTrackChannelOrNone() {
  if (HotTrackRow < 0 || HotTrackRow >= kMtRowCount) return -1;
  const int c = MtTrackOrder[HotTrackRow];
  return c >= 0 && c < kMixerChannelCount ? c : -1;
}

void DrawButtonBar(HDC dc) {
  const AutomationGalleryRecord& g = AutomationGallery;
  if (!dc || g.buttonBar.bottom <= g.buttonBar.top) return;
  // Static, so the two skin lookups by name run at the first draw only.
  static const int filler = SkinIndex("Audio_AutoGallery_Client_Y");
  static const int bar = SkinIndex("Audio_AutoGallery_Btn_Bar_Y");
  // The filler goes down first and covers the whole bar, because the bitmap may be narrower: with
  // a 400-pixel bitmap on a 480-pixel bar, the right 80 pixels keep the filler.
  TilePlateBitmap(dc, filler, &g.buttonBar);
  const SkinBitmap& b = SkinBitmaps[bar];
  DcLock lock(dc);
  if (b.handle && b.width > 0) {
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, b.handle);
    BitBlt(dc, g.buttonBar.left, g.buttonBar.top, std::min<int>(b.width, g.buttonBar.right - g.buttonBar.left),
           g.buttonBar.bottom - g.buttonBar.top, mem, 0, 0, SRCCOPY);
    // The skin bitmap belongs to SkinBitmaps, so it is selected out before the memory DC is
    // deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
  }
  COLORREF oldColour = SetTextColor(dc, SkinColours.secondaryTitleText);
  DrawPlateButton(dc, &g.menuButton, kMenuCaption);
  DrawPlateButton(dc, &g.insertButton, kInsertCaption);
  SetTextColor(dc, oldColour);
}

// The pattern's folder (up to and including its last backslash).
void PatternFolder(char* folder, size_t size) {
  // Cuts behind the last backslash: C:\Mix\*.aut becomes C:\Mix\. A pattern without a backslash
  // gives an empty folder, so paths built from it are relative.
  std::snprintf(folder, size, "%s", Working.automationGalleryFolder);
  if (char* slash = strrchr(folder, '\\')) slash[1] = 0;
  else folder[0] = 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Windows

int CreateAutomationGalleryWindow() {
  // An existing window counts as success. Returns 0 when the window is there and 2 when a window
  // could not be created.
  if (Views.automationGallery) return 0;
  HINSTANCE inst = Shell.instance ? Shell.instance : GetModuleHandleA(nullptr);
  AutomationGalleryRecord& g = AutomationGallery;
  g = AutomationGalleryRecord{};
  HWND w = CreateWindowExA(0, "KELVARION_AUTOGALLERY", "", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_THICKFRAME,
                           0, 0, 480, 260, Shell.mainWindow, nullptr, inst, nullptr);
  if (!w) return 2;
  // Set before the children are created, because the window procedure tells the gallery from the
  // preview by this handle, and the clean-up below destroys the window through it. Messages sent
  // during the creation above still find it unset and get default handling.
  Views.automationGallery = w;
  HFONT font = Shell.smallFont ? Shell.smallFont : Shell.boldFont;
  g.dc = GetDC(w);
  if (font) SelectObject(g.dc, font);
  SetBkMode(g.dc, TRANSPARENT);
  // The window procedure relies on these styles: LBS_WANTKEYBOARDINPUT brings WM_VKEYTOITEM and
  // LBS_NOTIFY the selection and double-click notifications. LBS_EXTENDEDSEL allows several
  // selected items, so the preview asks with LB_GETSELITEMS.
  const DWORD listStyle = WS_CHILD | WS_VISIBLE | WS_DLGFRAME | WS_VSCROLL | WS_HSCROLL | LBS_EXTENDEDSEL |
                          LBS_WANTKEYBOARDINPUT | LBS_NOINTEGRALHEIGHT | LBS_SORT | LBS_NOTIFY;
  g.list = CreateWindowExA(0, "LISTBOX", "", listStyle, 0, 0, 10, 10, w,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(kAutomationGalleryListId)), inst, nullptr);
  // The preview has the same class and the same control id as the list, so neither can tell the
  // two apart; handles are compared instead.
  g.preview = CreateWindowExA(0, "KELVARION_AUTOGALLERY", "", WS_CHILD | WS_VISIBLE | WS_DLGFRAME, 0, 0, 10, 10, w,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kAutomationGalleryListId)), inst, nullptr);
  if (!g.list || !g.preview) {
    // Undoes a partial creation, including the handle in Views, so that a later call can try
    // again.
    DestroyAutomationGalleryWindow();
    return 2;
  }
  if (font) SendMessageA(g.list, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  g.previewDc = GetDC(g.preview);
  if (font) SelectObject(g.previewDc, font);
  SetBkMode(g.previewDc, TRANSPARENT);
  ResizeAutomationGallery();
  return 0;
}

void DestroyAutomationGalleryWindow() {
  AutomationGalleryRecord& g = AutomationGallery;
  // The DCs go back while their windows still exist, since ReleaseDC needs the window handle. Each
  // handle is tested because a failed creation also comes through here.
  if (g.previewDc && g.preview) ReleaseDC(g.preview, g.previewDc);
  if (g.dc && Views.automationGallery) ReleaseDC(Views.automationGallery, g.dc);
  if (g.preview) DestroyWindow(g.preview);
  if (g.list) DestroyWindow(g.list);
  if (Views.automationGallery) DestroyWindow(Views.automationGallery);
  Views.automationGallery = nullptr;
  g = AutomationGalleryRecord{};
}

void HideAutomationGallery() {
  if (Views.automationGallery) ShowWindow(Views.automationGallery, SW_HIDE);
  // Hiding keeps the window, its list and the folder pattern; the check mark is cleared even when
  // there is no window.
  SetMenuCheck(false);
}

void LayoutAutomationGalleryTitle() {
  HWND w = Views.automationGallery;
  if (!w) return;
  AutomationGalleryRecord& g = AutomationGallery;
  RECT client;
  GetClientRect(w, &client);
  const int title = ViewTitleBarHeight();
  g.caption = {0, 0, client.right - SkinMetrics.closeWidth, title};
  g.closeButton = {client.right - SkinMetrics.closeWidth, 0, client.right, title};
  // The header is never shorter than the title bar. When the two are equal the button bar is
  // empty, and DrawButtonBar returns at once.
  const int header = SkinMetrics.automationGalleryHeader > title ? SkinMetrics.automationGalleryHeader : title;
  g.buttonBar = {0, title, client.right, header};
  g.menuButton = Offset(kGalleryMenuButton, 0, title);
  g.insertButton = Offset(kGalleryInsertButton, 0, title);
  // The button constants are relative to the bar, so their bottom is compared with the bar's
  // height. If they do not fit, both become empty rectangles, which AutomationGalleryClick skips.
  if (header - title < kGalleryInsertButton.bottom) g.menuButton = g.insertButton = {0, 0, 0, 0};
}

void ResizeAutomationGallery() {
  HWND w = Views.automationGallery;
  if (!w) return;
  // Must come first: the positions of list and preview start from the bottom of the button bar
  // computed there.
  LayoutAutomationGalleryTitle();
  AutomationGalleryRecord& g = AutomationGallery;
  RECT client;
  GetClientRect(w, &client);
  const int top = g.buttonBar.bottom + 2;
  // The list gets the larger half of an odd width. With a client width of 480 the list covers x 2
  // to 242 and the preview starts at 244 with a width of 234, leaving 2 pixels at the right edge.
  const int listWidth = client.right - client.right / 2;
  // Leaves 2 pixels above and 2 below; clamped because a very low window would give a negative
  // height.
  const int height = std::max<int>(client.bottom - g.buttonBar.bottom - 4, 0);
  const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  if (g.list) SetWindowPos(g.list, nullptr, 2, top, std::max(listWidth, 0), height, flags);
  const int previewX = 2 + listWidth + 2;
  if (g.preview) SetWindowPos(g.preview, nullptr, previewX, top, std::max<int>(client.right - 2 - previewX, 0), height, flags);
  InvalidateRect(w, nullptr, FALSE);
}

void FormatAutomationGalleryTitle(char* text, size_t size) {
  if (HasFolder()) std::snprintf(text, size, "%s - [%s]", kTitle, Working.automationGalleryFolder);
  else std::snprintf(text, size, "%s", kTitle);
}

void DrawAutomationGalleryTitle(int drawBar) {
  HWND w = Views.automationGallery;
  AutomationGalleryRecord& g = AutomationGallery;
  if (!w || !IsWindowVisible(w) || !g.dc) return;
  // WM_PAINT passes 0 and gets the caption text alone; callers outside a paint pass 1 to have the
  // bar drawn under the new text.
  if (drawBar) DrawChildTitleBar(w, g.dc, true, false);
  char text[MAX_PATH + 64];
  FormatAutomationGalleryTitle(text, sizeof text);
  DrawViewCaptionText(w, g.dc, g.caption, text, true);
}

// ---------------------------------------------------------------------------
// The folder and the list

void OpenAutomationGalleryFolder(const char* given) {
  // A given string is taken as a complete pattern; null asks the user. A cancelled dialog or a
  // pattern that is too long leaves the present folder and list as they were.
  AutomationGalleryRecord& g = AutomationGallery;
  if (!Views.automationGallery || !g.list) return;
  char pattern[MAX_PATH];
  if (given) {
    // Measured against the field that finally holds it, so the copy further down cannot cut the
    // pattern short.
    if (strlen(given) >= sizeof Working.automationGalleryFolder) return;
    std::snprintf(pattern, sizeof pattern, "%s", given);
  } else {
    char start[MAX_PATH];
    if (Working.mixTemplateFolder[0]) std::snprintf(start, sizeof start, "%s", Working.mixTemplateFolder);
    else std::snprintf(start, sizeof start, "%sMix", Shell.programFolder);
    POINT p = LastClickPoint;
    // The click point is in the gallery's client coordinates, while the dialog position is passed
    // in screen coordinates.
    ClientToScreen(Views.automationGallery, &p);
    std::snprintf(DialogTitleText, sizeof DialogTitleText, "%s", "Select Automation Gallery Folder");
    if (!BrowseForFolder("Browse", start, kDialogFilterList, kPresetFilterIndex, Shell.mainWindow, p.x + 8, p.y, true))
      return;
    char folder[MAX_PATH];
    std::snprintf(folder, sizeof folder, "%s", DialogOpenFileName);
    if (char* slash = strrchr(folder, '\\')) slash[1] = 0;
    const int n = std::snprintf(pattern, sizeof pattern, "%s*.aut", folder);
    // The count from snprintf excludes the terminating zero, so a length equal to the field's size
    // is already too long.
    if (n < 0 || static_cast<size_t>(n) >= sizeof Working.automationGalleryFolder) return;
    UpdateAllViews();
  }
  std::snprintf(Working.automationGalleryFolder, sizeof Working.automationGalleryFolder, "%s", pattern);
  // Painting is off while the list fills; both ways out below must turn it on again, or the list
  // box would stay frozen.
  SendMessageA(g.list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(g.list, LB_RESETCONTENT, 0, 0);
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA(pattern, &found);
  if (h == INVALID_HANDLE_VALUE) {
    // Nothing matched, so the pattern stored above is taken back: a folder without presets counts
    // as no folder, and the title and preview show that.
    Working.automationGalleryFolder[0] = 0;
    SendMessageA(g.list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(g.list, nullptr, TRUE);
    DrawAutomationGalleryTitle(1);
    RedrawPreview();
    return;
  }
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%s", found.cFileName);
    // Cuts at the last dot only, so fade.v2.aut is listed as fade.v2; AutomationPresetPathOfItem
    // appends .aut again.
    if (char* dot = strrchr(name, '.')) *dot = 0;
    SendMessageA(g.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  } while (FindNextFileA(h, &found));
  FindClose(h);
  // Selects the first name in sorted order. A selection made by message sends no LBN_SELCHANGE, so
  // the preview is redrawn explicitly below.
  SendMessageA(g.list, LB_SETSEL, TRUE, 0);
  SendMessageA(g.list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(g.list, nullptr, TRUE);
  RedrawPreview();
  DrawAutomationGalleryTitle(1);
}

void ClearAutomationGallery() {
  AutomationGalleryRecord& g = AutomationGallery;
  if (g.list) SendMessageA(g.list, LB_RESETCONTENT, 0, 0);
  // With the pattern empty, the redraws that follow show a plain title and a blank preview. The
  // preset files are not touched.
  Working.automationGalleryFolder[0] = 0;
  DrawAutomationGalleryTitle(1);
  RedrawPreview();
}

int GetSingleSelectedPreset() { return AutomationGallery.list ? GetSingleSelectedRegion(AutomationGallery.list) : -1; }

bool AutomationPresetPathOfItem(int item, char* path, size_t size) {
  const HWND list = AutomationGallery.list;
  if (!list || item < 0 || !HasFolder()) return false;
  char name[MAX_PATH] = {};
  // LB_GETTEXT copies without a size limit, so the length is checked first. An invalid item gives
  // -1 here, which passes this test and is caught by the next one.
  if (SendMessageA(list, LB_GETTEXTLEN, item, 0) >= static_cast<LRESULT>(sizeof name)) return false;
  if (SendMessageA(list, LB_GETTEXT, item, reinterpret_cast<LPARAM>(name)) < 0) return false;
  char folder[MAX_PATH];
  PatternFolder(folder, sizeof folder);
  const int n = std::snprintf(path, size, "%s%s.aut", folder, name);
  // A path cut short by the buffer is reported as failure, so a truncated name is never opened.
  return n > 0 && static_cast<size_t>(n) < size;
}

// ---------------------------------------------------------------------------
// Preview

uint32_t AutomationPreviewScale(uint32_t last, int paneWidth) {
  // Two pixels are kept free on each side. In a pane 204 wide, 200 are usable: a last position of
  // 1000000 gives 5000 samples per pixel, and one of 150 gives 1. The result is never 0, even for
  // a pane with no usable width.
  const int usable = paneWidth - 4;
  if (usable <= 0 || last < static_cast<uint32_t>(usable)) return 1;
  return last / static_cast<uint32_t>(usable);
}

void DrawAutomationPresetPreview(HDC dc) {
  HWND pane = AutomationGallery.preview;
  if (!dc || !pane || !Views.automationGallery || !IsWindowVisible(Views.automationGallery)) return;
  RECT client;
  GetClientRect(pane, &client);
  HBRUSH background = SkinBrushes.automationGalleryClass ? SkinBrushes.automationGalleryClass
                                                         : static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH));
  DcLock lock(dc);
  // Filled before any of the checks below, so having no folder, no selection or an unreadable
  // preset leaves a blank pane instead of the previous graph.
  FillRect(dc, &client, background);
  if (!HasFolder() || !AutomationGallery.list) return;
  // The first selected item, asked quietly: a paint shows no message.
  int first = -1;
  if (SendMessageA(AutomationGallery.list, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(&first)) != 1) return;
  char path[MAX_PATH];
  AutomationPreset preset;
  if (!AutomationPresetPathOfItem(first, path, sizeof path) || ReadAutomationPreset(path, &preset, false) != kPresetRead ||
      preset.records.empty())
    return;
  uint32_t last = 0;
  // Takes the largest position instead of the last record's, so the scale does not depend on the
  // order in the file.
  for (const AutomationEntry& e : preset.records) last = std::max(last, e.position);
  AutomationLinePlot plot = {};
  plot.originX = 2;
  plot.right = client.right;
  // The vertical limits are counted from the pane's bottom edge, so the graph follows a resize: a
  // height of 200 gives a base of 194 and a top of 184.
  plot.base = client.bottom - 6;
  plot.top = client.bottom - 16;
  plot.t = client.bottom - 24 - client.top;
  plot.firstSample = 0;
  plot.samplesPerPixel = AutomationPreviewScale(last, client.right - client.left);
  plot.otherSlopeWidth = true;
  DrawAutomationEntryLines(dc, preset.records.data(), static_cast<int32_t>(preset.records.size()),
                           preset.channelType, plot);
  // GDI batches its drawing; the flush brings it to the screen while the DC lock is still held.
  GdiFlush();
}

// ---------------------------------------------------------------------------
// Insert

void InsertAutomationPreset() {
  // Everything that can refuse the insert on account of the preset, the channel or the position is
  // checked before the undo state is saved or the list is changed.
  if (!AutomationMode || !HasFolder()) return;
  const int item = GetSingleSelectedPreset();
  if (item < 0) return;
  char path[MAX_PATH];
  if (!AutomationPresetPathOfItem(item, path, sizeof path)) return;
  AutomationPreset preset;
  if (ReadAutomationPreset(path, &preset, true) != kPresetRead) return;
  const int channel = HotTrackChannelOrNone();
  if (channel < 0) return;
  if (preset.channelType != MixerChannelTypeOfChannel(channel)) {
    ShowWarning("Channel Type MisMatch!");
    return;
  }
  if (preset.records.empty()) return;
  // Equal marks mean no marked area, and the insert goes to the cursor. Otherwise it starts at the
  // earlier mark, since the two may be stored in either order.
  const bool marked = MtMarkedArea.markIn != MtMarkedArea.markOut;
  const SamplePosition markIn = std::min(MtMarkedArea.markIn, MtMarkedArea.markOut);
  const SamplePosition markOut = std::max(MtMarkedArea.markIn, MtMarkedArea.markOut);
  const SamplePosition p = marked ? markIn : MtCursor;
  uint32_t last = 0;
  for (const AutomationEntry& e : preset.records) last = std::max(last, e.position);
  // Added in 64 bits: 4000000000 + 500000000 would wrap to 205032704 in 32 bits and pass the test.
  if (static_cast<uint64_t>(p) + last > kTimelineEnd) {
    ShowWarning("The Automation Preset Does Not Fit Before The End Of The TimeLine!");
    return;
  }
  const int32_t n = static_cast<int32_t>(preset.records.size());
  // The list grows and moves under its locks: while the transport runs the
  // engine walks it (and a control surface may write to it) at any moment.
  bool room;
  {
    AutomationListLocks locks;
    // A first attempt before the undo state is saved, so a list already full adds no undo step.
    // The locks end with this block and are not held during the save.
    room = MakeAutomationListRoom(channel, n);
  }
  if (room) {
    SaveMtUndoState("_Insert-Automation-To-MT", 1);
    AutomationListLocks locks;
    // A write since the growth may have taken the room again.
    room = MakeAutomationListRoom(channel, n);
    if (room) {
      // Fetched only after the growth, which may have moved the list.
      AutomationEntry* list = EdlTables.automation[channel];
      const int32_t count = EdlTables.automationCount[channel];
      // Skips past entries at the same position too. With entries at 100, 200, 200 and 300 and an
      // insert at 200, the index is 3. The preset's entries thus stand later than old ones at that
      // position and win when the sort removes duplicates.
      int32_t at = 0;
      while (at < count && list[at].position <= p) at++;
      // The ranges may overlap, hence memmove. With 4 entries, 2 inserted and index 3, the entry
      // at 3 moves to 5.
      memmove(&list[at + n], &list[at], static_cast<size_t>(count - at) * sizeof *list);
      for (int32_t i = 0; i < n; i++) {
        list[at + i] = preset.records[i];
        // Preset positions are offsets from the start of the preset; adding the insert position
        // places them on the timeline.
        list[at + i].position = p + preset.records[i].position;
      }
      EdlTables.automationCount[channel] = count + n;
      // Rewrites the end record behind the new last entry; the room asked for above includes it.
      std::memset(&list[count + n], 0xFF, sizeof *list);
      // The block was inserted whole, so its later entries can lie beyond old ones: offsets 0 and
      // 500 inserted at 200 give 200 and 700, ahead of an old entry at 300. The sort restores the
      // order.
      SortAutomationEntries(channel, false);
      // The insert and the sort changed the indexes, so the engine's cursors are settled before
      // the locks are released.
      if (MixerTransportRunning()) ReseekAutomationCursors(channel);
    }
  }
  // Tested outside the locked block, because a message must not be shown with a lock held.
  if (!room) {
    ShowWarning("Max Automation Entry Limit Reached!");
    return;
  }
  // With a marked area p equals markIn, so this only asks whether the preset has any length. For
  // marks at 1000 and 3000 and a last offset of 4000, the call gets the inserted span 1000 to 5000
  // and 3000 as the area's end.
  if (marked && p + last > markIn)
    StretchAutomationRange(HotTrackRow, ActiveFilterDataType(), ActiveFilterChannelType(), markIn, p + last, markOut, 1);
  // The stretch comes after the first reseek and may move entries, so the cursors are settled
  // again under a fresh pair of locks.
  if (marked && MixerTransportRunning()) {
    AutomationListLocks locks;
    ReseekAutomationCursors(channel);
  }
  RedrawMtEntries(HotTrackRow, 1);
  RefreshMixerFromAutomation(MtCursor, 0);
  SessionModified = true;
}

// ---------------------------------------------------------------------------
// Clicks and the menu

HMENU BuildAutomationGalleryMenu() {
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, kMenuOpenFolder, "Open Directory Of Automation Files");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, kMenuSave, "Save Automation File");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, kMenuClear, "Clear Gallery Window");
  return menu;
}

void HandleAutomationGalleryMenuCommand(int id) {
  switch (id) {
    case kMenuOpenFolder: OpenAutomationGalleryFolder(nullptr); break;
    case kMenuSave: SaveAutomationPreset(); break;
    case kMenuClear: ClearAutomationGallery(); break;
    default: break;
  }
}

void ShowAutomationGalleryMenu() {
  const int id = TrackPlateMenuAtClick(Views.automationGallery, BuildAutomationGalleryMenu());
  // Ids below the first command, such as 0 when nothing was chosen, are ignored.
  if (id >= kMenuFirstId) HandleAutomationGalleryMenuCommand(id);
}

int AutomationGalleryClick() {
  AutomationGalleryRecord& g = AutomationGallery;
  if (HitTestLastClick(&g.closeButton, 0, 0)) {
    HideAutomationGallery();
    return 1;
  }
  if (HitTestLastClick(&g.caption, 0, 0)) {
    BeginCaptionDrag(Views.automationGallery);
    return 1;
  }
  // A button emptied by the layout is skipped without a hit test.
  if (g.menuButton.right > g.menuButton.left && HitTestLastClick(&g.menuButton, 0, 0)) {
    // The menu stays closed while the transport runs, but the click still counts as handled.
    if (!TransportStopped()) return 1;
    FlashPlateButton(g.dc, &g.menuButton);
    ShowAutomationGalleryMenu();
    return 1;
  }
  // There is no transport test here, so an insert can start during playback;
  // InsertAutomationPreset settles the engine's cursors for that case.
  if (g.insertButton.right > g.insertButton.left && HitTestLastClick(&g.insertButton, 0, 0)) {
    FlashPlateButton(g.dc, &g.insertButton);
    InsertAutomationPreset();
  }
  return 1;
}

LRESULT CALLBACK AutomationGalleryWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  AutomationGalleryRecord& g = AutomationGallery;
  // The preview shares this procedure. Only its painting is handled here; its other messages get
  // default handling.
  if (w != Views.automationGallery) {
    if (w == g.preview && m == WM_PAINT) {
      PAINTSTRUCT ps;
      // Begin and end only validate the window, without which WM_PAINT would keep coming. The
      // drawing then uses the DC kept since creation and repaints the whole pane.
      BeginPaint(w, &ps);
      EndPaint(w, &ps);
      DrawAutomationPresetPreview(g.previewDc);
      return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
  }
  switch (m) {
    case WM_SIZE:
    case WM_EXITSIZEMOVE:
      ResizeAutomationGallery();
      break;
    case WM_SETFOCUS:
      FocusListView(w, g.list);
      return 0;
    case WM_PAINT:
      PaintListViewFrame(w, g.dc, [](HDC dc, int) {
        DrawAutomationGalleryTitle(0);
        DrawButtonBar(dc);
      }, 0);
      return 0;
    case WM_CLOSE:
      // Returning without default handling keeps the window from being destroyed, so closing only
      // hides it.
      HideAutomationGallery();
      return 0;
    case WM_SETCURSOR:
      if (ListViewKeepsCursor()) return TRUE;
      break;
    case WM_GETMINMAXINFO:
      return ListViewMinimumSize(lp, 300, 120);
    case WM_VKEYTOITEM: {
      const WPARAM key = LOWORD(wp);
      if (key == VK_INSERT) {
        if (TransportStopped()) InsertAutomationPreset();
        if (g.list) SetFocus(g.list);
        // For WM_VKEYTOITEM, -2 tells the list box that the key is dealt with and -1 asks for its
        // normal action. Enter and Space are thus swallowed and do not change the selection.
        return -2;
      }
      return key == VK_RETURN || key == VK_SPACE ? -2 : -1;
    }
    case WM_COMMAND:
      // The handle is compared as well, because the preview has the same id.
      if (LOWORD(wp) == kAutomationGalleryListId && reinterpret_cast<HWND>(lp) == g.list) {
        // While the transport runs, list notifications are dropped, so a double-click inserts
        // nothing then.
        if (!TransportStopped()) return 0;
        switch (HIWORD(wp)) {
          case LBN_SETFOCUS:
            if (Shell.focusedView != w) ActivateView(w);
            break;
          case LBN_DBLCLK: InsertAutomationPreset(); break;
          case LBN_SELCHANGE: RedrawPreview(); return 0;
        }
        // Activating the view or showing a warning may have moved the focus. The test avoids
        // setting it again needlessly, which matters because gaining it sends LBN_SETFOCUS back
        // here.
        if (g.list && GetFocus() != g.list) SetFocus(g.list);
        return 0;
      }
      break;
    case WM_CTLCOLORLISTBOX:
      return ListViewColours(wp, SkinColours.automationGalleryBack, SkinBrushes.automationGalleryBack);
    case WM_LBUTTONDBLCLK:
      // Windows sends the second of two quick presses as a double-click. It counts as a normal
      // click only if the press before it hit the title or button bar, so rapid clicks on a button
      // are not lost.
      if (!g.lastClickTaken) return 0;
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      // The casts to short keep the sign, since client coordinates can be negative.
      LastClickPoint = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      if (Shell.focusedView != w) ActivateView(w);
      g.lastClickTaken = 0;
      // The limit is the bottom of the button bar, so the title bar above it is included.
      if (LastClickPoint.y < g.buttonBar.bottom) {
        AutomationGalleryClick();
        g.lastClickTaken = 1;
      }
      return 0;
    case WM_RBUTTONDOWN:
    case WM_PARENTNOTIFY:
      return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}
