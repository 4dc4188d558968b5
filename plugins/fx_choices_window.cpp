// The FX Choices window (see fx_windows.h): the owner-drawn list of every
// plug-in of the list with its kind tag and colour, all of them or the
// members of one of 30 named groups, sorted by its text when the sorted-list
// preference is on; the group menu under its header button and every change
// of the groups, each saved to the group file at once. User-interface
// thread only.
#include <cstdio>
#include <cstring>
#include "engine/engine_services.h"
#include "plugins/fx_patches.h"
#include "plugins/fx_windows.h"
#include "resources/resource_ids.h"
#include "session/region_table.h"
#include "shell/fx_group_file.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/text_entry.h"
#include "shell/view_windows.h"

// Builds the list rows from the plug-in table and turns picks in the group menu into changes of
// per-plug-in bit masks. FillFxChoicesList filters by the shown group, adds the rows and records
// in FxChoicesRowMap which plug-in each row stands for; drawing and selection go back through that
// map. A header click leads through FxChoicesGroupMenu to RunFxChoicesGroupCommand and the group
// functions, which edit FxPlugInList and then repaint or refill where the view depends on the
// change. The window procedure answers row measuring and drawing itself and passes other messages
// to the shared frame code, with Paint and HeaderClick as callbacks.
FxWindowFrame FxChoicesFrame = {
    "KELVARION_FXCHOICES", "FX Choices", kFxChoicesListId, IDM_VIEW_FX_CHOICES,
    SkinIndex("Audio_FXChoices_Btn_Bar_Y"), SkinIndex("Audio_FXChoices_Client_Y"), &SkinMetrics.fxChoicesHeader,
    &SkinColours.fxChoicesBack, &SkinBrushes.fxChoicesBack, &Views.fxChoices, nullptr, nullptr, {}, {}, 0};
// Maps a list row to a plug-in number, with -1 for a row that has none. It must change together
// with the list box contents, because sorting and group filtering make row and plug-in numbers
// differ.
FxPlugInNumber FxChoicesRowMap[kFxMaxPlugIns];

namespace {

constexpr int kGroups = kFxGroupCount - 1;   // groups 1-30 beside "All PlugIns"

bool IsGroup(int g) { return g >= 1 && g <= kGroups; }
// Group 1 is bit 0 and group 30 is bit 29. Check g with IsGroup first: group 0 would shift by -1,
// which is undefined.
uint32_t GroupBit(int g) { return 1u << (g - 1); }
// Clamps the stored count to the table size, so loops and range checks built on it stay inside the
// arrays.
int ListedCount() {
  const int n = FxPlugInList.count;
  return n < 0 ? 0 : n > kFxMaxPlugIns ? kFxMaxPlugIns : n;
}

COLORREF KindColour(int kind) {
  switch (kind) {
    case kFxNative: return SkinColours.fxRowNative;
    case kFxDirectX: return SkinColours.fxRowDirectX;
    case kFxVst: return SkinColours.fxRowVst;
    default: return SkinColours.fxRowDisabled;
  }
}

void RepaintHeader() {
  if (*FxChoicesFrame.window && IsWindowVisible(*FxChoicesFrame.window)) {
    DrawFxWindowHeader(&FxChoicesFrame);
    char name[64];
    FormatFxChoicesGroupName(FxPlugInList.shownGroup, name, sizeof name);
    DrawFxHeaderName(&FxChoicesFrame, kFxChoicesGroupName, name);
  }
}

void Paint(int repaintBar) {
  DrawFxChoicesTitle(repaintBar);
  RepaintHeader();
}

void HeaderClick() {
  if (!FxHeaderZoneClicked(&FxChoicesFrame, kFxChoicesGroupButton)) return;
  FlashFxHeaderButton(&FxChoicesFrame, kFxChoicesGroupButton);
  FxChoicesGroupMenu();
}

// Owner draw: the whole row in its kind's colour, inverted when selected; a
// change of selection alone inverts the row.
void DrawRow(const DRAWITEMSTRUCT* d) {
  // Windows sends an item ID of -1 for an empty list box that has the focus; the cast makes it
  // negative. The upper bound protects the row map index.
  if (static_cast<int>(d->itemID) < 0 || static_cast<int>(d->itemID) >= kFxMaxPlugIns) return;
  HDC dc = d->hDC;
  RECT r = d->rcItem;
  if (d->itemAction & ODA_DRAWENTIRE) {
    // The background is refilled before any inversion, so a full redraw never inverts a row that
    // is already inverted.
    FillRect(dc, &r, SkinBrushes.fxChoicesBack ? SkinBrushes.fxChoicesBack : static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const FxPlugInNumber p = FxChoicesRowMap[d->itemID];
    char text[kFxNameBytes + 16];
    FormatFxChoicesRow(p, text, sizeof text);
    SetBkMode(dc, TRANSPARENT);
    COLORREF old = SetTextColor(dc, KindColour(p >= 0 && p < ListedCount() ? FxPlugInList.kind[p] : -1));
    RECT t = r;
    t.left += 2;
    // DT_EXPANDTABS turns the tab between tag and name into a column gap, and DT_NOPREFIX keeps an
    // ampersand in a plug-in name from becoming an underline.
    DrawTextA(dc, text, -1, &t, DT_EXPANDTABS | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SetTextColor(dc, old);
    if (d->itemState & ODS_SELECTED) InvertRect(dc, &r);
  } else if (d->itemAction & ODA_SELECT) {
    // Inverting twice restores the pixels, so the same call serves both selecting and deselecting.
    InvertRect(dc, &r);
  }
}

// The 30 group items of a sub-menu: "Group nn: name".
HMENU GroupListMenu(int baseId, bool withAll) {
  HMENU sub = CreatePopupMenu();
  if (withAll) AppendMenuA(sub, MF_STRING, baseId, "All Groups");
  char text[96];
  for (int g = 1; g <= kGroups; g++) {
    std::snprintf(text, sizeof text, "Group %02u: %s", g, FxPlugInList.groupNames[g]);
    AppendMenuA(sub, MF_STRING, baseId + g, text);
  }
  return sub;
}

int SaveGroups() { return SaveFxChoicesGroupFile(); }

}  // namespace

// ---------------------------------------------------------------------------
// The window

int CreateFxChoicesWindow() {
  // LBS_HASSTRINGS makes the owner-drawn list keep the row text, which lets LBS_SORT order the
  // rows without asking this window to compare them. The text starts with the kind tag, so sorting
  // groups rows by tag before name.
  DWORD style = LBS_OWNERDRAWFIXED | LBS_HASSTRINGS;
  if (Prefs.fxListSorted) style |= LBS_SORT;
  return CreateFxWindowFrame(&FxChoicesFrame, style);
}

void DestroyFxChoicesWindow() { DestroyFxWindowFrame(&FxChoicesFrame); }
void ShowFxChoicesWindow() { ShowFxWindowFrame(&FxChoicesFrame, 40, 20); }
void LayoutFxChoicesCaption() { LayoutFxWindowFrame(&FxChoicesFrame); }

// The number is that of all listed plug-ins, not of the rows left by the group filter.
void FormatFxChoicesTitle(char* out, int size) {
  std::snprintf(out, static_cast<size_t>(size), "FX Choices - %u", static_cast<unsigned>(ListedCount()));
}

void DrawFxChoicesTitle(int repaintBar) {
  char text[64];
  FormatFxChoicesTitle(text, sizeof text);
  DrawFxWindowTitle(&FxChoicesFrame, text, repaintBar);
}

// Gives tag, tab and name, such as "{VST}\tReverb". A number outside the list, including the map's
// -1, gives an empty string, and a kind without a tag leaves the tag part empty.
void FormatFxChoicesRow(FxPlugInNumber p, char* out, int size) {
  if (size <= 0) return;
  if (p < 0 || p >= ListedCount()) {
    out[0] = 0;
    return;
  }
  const int kind = FxPlugInList.kind[p];
  const char* tag = kind == kFxNative ? "{VEK}" : kind == kFxDirectX ? "{DX}" : kind == kFxVst ? "{VST}" : "";
  char name[kFxNameBytes];
  lstrcpynA(name, FxPlugInList.name[p], sizeof name);
  std::snprintf(out, static_cast<size_t>(size), "%s\t%s", tag, name);
}

void FillFxChoicesList() {
  HWND list = FxChoicesFrame.list;
  if (!list) return;
  // Redrawing stays off while rows are added, since a row exists in the list box before its map
  // entry is written.
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  const int group = FxPlugInList.shownGroup;
  int rows = 0;
  char text[kFxNameBytes + 16];
  for (int i = 0; i < ListedCount(); i++) {
    if (IsGroup(group) && !(FxPlugInList.groupMask[i] & GroupBit(group))) continue;
    FormatFxChoicesRow(i, text, sizeof text);
    const int r = static_cast<int>(SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    // The upper check also keeps the length of the move below from going negative.
    if (r < 0 || r > rows) continue;   // the list refused it: no row shows it
    // A sorted list puts the row above rows already added: their map entries move down.
    std::memmove(FxChoicesRowMap + r + 1, FxChoicesRowMap + r, sizeof FxChoicesRowMap[0] * (rows - r));
    // With the map at 4, 7, 9 and a new row at r = 1, two entries move down and the map becomes 4,
    // i, 7, 9. In an unsorted list r equals rows, so nothing moves.
    FxChoicesRowMap[r] = i;
    rows++;
  }
  // Entries past the last row are reset so that none left from a longer list can be taken for a
  // live row.
  for (int r = rows; r < kFxMaxPlugIns; r++) FxChoicesRowMap[r] = -1;
  if (rows > 0) SendMessageA(list, LB_SETSEL, TRUE, 0);
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  if (*FxChoicesFrame.window) InvalidateRect(*FxChoicesFrame.window, nullptr, FALSE);
}

// Writes at most max numbers but returns the full count of selected rows that map to a plug-in:
// with five selected and max 3, three are written and 5 is returned. Callers must limit their
// reads to max.
int SelectedFxChoices(FxPlugInNumber* out, int max) {
  HWND list = FxChoicesFrame.list;
  if (!list || SendMessageA(list, LB_GETSELCOUNT, 0, 0) <= 0) return 0;
  // Static storage keeps this array off the stack; it is shared between calls, which the
  // single-thread rule allows.
  static int rows[kFxMaxPlugIns];
  const int got = static_cast<int>(SendMessageA(list, LB_GETSELITEMS, kFxMaxPlugIns, reinterpret_cast<LPARAM>(rows)));
  int n = 0;
  for (int i = 0; i < got; i++) {
    if (rows[i] < 0 || rows[i] >= kFxMaxPlugIns || FxChoicesRowMap[rows[i]] < 0) continue;
    if (n < max) out[n] = FxChoicesRowMap[rows[i]];
    n++;
  }
  return n;
}

// ---------------------------------------------------------------------------
// Groups

void FormatFxChoicesGroupName(int g, char* out, int size) {
  if (g <= 0 || g >= kFxGroupCount) std::snprintf(out, static_cast<size_t>(size), "%s", kFxAllPlugInsGroupName);
  else if (FxPlugInList.groupNames[g][0]) std::snprintf(out, static_cast<size_t>(size), "%.47s", FxPlugInList.groupNames[g]);
  else std::snprintf(out, static_cast<size_t>(size), "Group %02u", static_cast<unsigned>(g));
}

int IsFxChoicesGroupUsed(int g) { return IsGroup(g) && (FxPlugInList.usedGroupsMask & GroupBit(g)) ? 1 : 0; }

// Rebuilds the mask as the OR of all membership masks: plug-ins with masks 1 and 4 give 5, so
// groups 1 and 3 are in use.
void UpdateUsedFxChoicesGroupsMask() {
  uint32_t used = 0;
  for (int i = 0; i < ListedCount(); i++) used |= FxPlugInList.groupMask[i];
  FxPlugInList.usedGroupsMask = used;
}

void SelectFxChoicesGroup(int g) {
  if (g < 0 || g > kGroups || g == FxPlugInList.shownGroup) return;
  // The new group must be stored first, because both the header and the refill read it from
  // FxPlugInList.
  FxPlugInList.shownGroup = g;
  RepaintHeader();
  FillFxChoicesList();
}

void AddSelectedToFxChoicesGroup(int g) {
  if (!IsGroup(g)) return;
  const int n = GetSelectedFxChoices();
  if (n < 0) return;
  for (int i = 0; i < n; i++)
    if (SelectionArray[i] >= 0 && SelectionArray[i] < ListedCount()) FxPlugInList.groupMask[SelectionArray[i]] |= GroupBit(g);
  FxPlugInList.usedGroupsMask |= GroupBit(g);
  SaveGroups();
}

void RemoveSelectedFromFxChoicesGroup(int g) {
  if (!IsGroup(g)) return;
  const int n = GetSelectedFxChoices();
  if (n < 0) return;
  for (int i = 0; i < n; i++)
    if (SelectionArray[i] >= 0 && SelectionArray[i] < ListedCount()) FxPlugInList.groupMask[SelectionArray[i]] &= ~GroupBit(g);
  // Other plug-ins may still belong to the group, so its used bit can't simply be cleared; it is
  // worked out again from the members left.
  UpdateUsedFxChoicesGroupsMask();
  if (g == FxPlugInList.shownGroup) FillFxChoicesList();
  SaveGroups();
}

// Group 0 clears the memberships of all groups. Group names are kept in either case.
void ClearFxChoicesGroup(int g) {
  if (g < 0 || g > kGroups) return;
  for (int i = 0; i < ListedCount(); i++) FxPlugInList.groupMask[i] = g == 0 ? 0 : FxPlugInList.groupMask[i] & ~GroupBit(g);
  FxPlugInList.usedGroupsMask = g == 0 ? 0 : FxPlugInList.usedGroupsMask & ~GroupBit(g);
  // A shown group that has just lost its members gives way to the full list. If the full list is
  // already shown, the call returns at once, as its rows don't depend on membership.
  if (g == 0 || g == FxPlugInList.shownGroup) SelectFxChoicesGroup(0);
  SaveGroups();
}

void RenameFxChoicesGroup(int g) {
  if (!IsGroup(g)) return;
  std::snprintf(PopupTitle, sizeof PopupTitle, "Re-Name FXChoices Group...");
  PopupPrompt[0] = 0;
  // The edit buffer starts with the present name and holds the new one after an OK; any other
  // result leaves the group untouched.
  std::snprintf(PopupEditText, sizeof PopupEditText, "%.47s", FxPlugInList.groupNames[g]);
  POINT p = {};
  GetCursorPos(&p);
  const RECT r = TextEntryRectAt({p.x + 10, p.y + 10}, 400, 80);
  if (PromptTextEntry(&r, Shell.mainWindow, kFxGroupNameBytes - 1, false) != kTextEntryOk) return;
  lstrcpynA(FxPlugInList.groupNames[g], PopupEditText, kFxGroupNameBytes);
  if (g == FxPlugInList.shownGroup) RepaintHeader();
  SaveGroups();
}

HMENU BuildFxChoicesGroupMenu() {
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(GroupListMenu(kFxGroupAddId, false)), "Add Selected To");
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(GroupListMenu(kFxGroupRemoveId, false)), "Remove Selected From");
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(GroupListMenu(kFxGroupClearId, true)), "Clear All From");
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(GroupListMenu(kFxGroupRenameId, false)), "Rename");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  char text[96], name[64];
  // The item's text names the default now in force, not the shown group that would replace it.
  FormatFxChoicesGroupName(FxPlugInList.defaultGroup, name, sizeof name);
  std::snprintf(text, sizeof text, "Set Cur Group As Default - \t%s", name);
  AppendMenuA(menu, MF_STRING, kFxGroupSetDefaultId, text);
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  const int current = FxPlugInList.shownGroup;
  AppendMenuA(menu, MF_STRING | (current == 0 ? MF_CHECKED : 0), kFxGroupSelectId, kFxAllPlugInsGroupName);
  for (int g = 1; g <= kGroups; g++) {
    const char* own = FxPlugInList.groupNames[g];
    if (own[0]) std::snprintf(text, sizeof text, "[Group %02u] - %.47s", g, own);
    else std::snprintf(text, sizeof text, "[Group %02u]", g);
    UINT flags = MF_STRING | (current == g ? MF_CHECKED : 0);
    // A group can be picked if it has members or a name, so a named group stays available while
    // empty.
    if (!IsFxChoicesGroupUsed(g) && !own[0]) flags |= MF_GRAYED;
    AppendMenuA(menu, flags, kFxGroupSelectId + g, text);
  }
  return menu;
}

// Subtracting the base ID recovers the group: kFxGroupClearId + 5 clears group 5. The clear and
// select ranges include their base, meaning group 0; add, remove and rename exclude it because
// they need a real group.
void RunFxChoicesGroupCommand(int id) {
  if (id == kFxGroupSetDefaultId) {
    FxPlugInList.defaultGroup = FxPlugInList.shownGroup;
    SaveGroups();
  } else if (id > kFxGroupRenameId && id <= kFxGroupRenameId + kGroups) {
    RenameFxChoicesGroup(id - kFxGroupRenameId);
  } else if (id >= kFxGroupClearId && id <= kFxGroupClearId + kGroups) {
    ClearFxChoicesGroup(id - kFxGroupClearId);
  } else if (id > kFxGroupRemoveId && id <= kFxGroupRemoveId + kGroups) {
    RemoveSelectedFromFxChoicesGroup(id - kFxGroupRemoveId);
  } else if (id >= kFxGroupSelectId && id <= kFxGroupSelectId + kGroups) {
    SelectFxChoicesGroup(id - kFxGroupSelectId);
  } else if (id > kFxGroupAddId && id <= kFxGroupAddId + kGroups) {
    AddSelectedToFxChoicesGroup(id - kFxGroupAddId);
  }
}

void FxChoicesGroupMenu() {
  HWND owner = *FxChoicesFrame.window ? *FxChoicesFrame.window : Shell.mainWindow;
  POINT p = LastClickPoint;
  if (owner) ClientToScreen(owner, &p);
  HMENU menu = BuildFxChoicesGroupMenu();
  Shell.popupMenuActive = 1;
  // TPM_RETURNCMD hands the chosen ID back directly, or 0 when the menu is dismissed, so no
  // WM_COMMAND needs handling.
  const int id = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN, p.x, p.y, 0, owner, nullptr);
  Shell.popupMenuActive = 0;
  // This also destroys the attached sub-menus. It comes before the command runs, since renaming
  // opens a text entry of its own.
  DestroyMenu(menu);
  FlushMouseMessages();
  if (id > 0) RunFxChoicesGroupCommand(id);
}

LRESULT CALLBACK FxChoicesWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // Messages that arrive while the frame doesn't hold this handle get default handling.
  if (*FxChoicesFrame.window == w) {
    LRESULT result = 0;
    switch (m) {
      case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
        TEXTMETRICA tm = {};
        HDC dc = GetDC(w);
        HGDIOBJ old = Shell.boldFont ? SelectObject(dc, Shell.boldFont) : nullptr;
        GetTextMetricsA(dc, &tm);
        if (old) SelectObject(dc, old);
        ReleaseDC(w, dc);
        // Row height is the font height plus two pixels, so a 14-pixel font gives 16; 18 is the
        // fallback when no metrics are available.
        mi->itemHeight = tm.tmHeight > 0 ? static_cast<UINT>(tm.tmHeight + 2) : 18;
        return TRUE;
      }
      case WM_DRAWITEM:
        DrawRow(reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
        return TRUE;
      case WM_SETFOCUS:
        RestoreTopMostPopups();
        break;
      case WM_COMMAND:
        // The list taking the focus makes this the focused view only while the engine is idle.
        if (LOWORD(wp) == kFxChoicesListId && HIWORD(wp) == LBN_SETFOCUS && !EngineIdle()) return 0;
        break;
    }
    if (HandleFxWindowFrameMessage(&FxChoicesFrame, m, wp, lp, &result, Paint, HeaderClick)) return result;
  }
  return DefWindowProcA(w, m, wp, lp);
}
