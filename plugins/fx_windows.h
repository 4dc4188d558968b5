// The plug-in host's four windows: FX Choices (every plug-in of the list,
// all or one of 30 named groups, from which the user picks) and the FX Pre,
// Post and F-Res patch windows (the patches of the channel on the HotTrack
// row, with add, remove, clear and show-FX-Choices buttons). They share one
// frame: a sizing popup owned by the main window with the skin's title bar,
// a header strip (a button bitmap at the left, a filler tiled to the right)
// and a list box 2 pixels in from the edges. The list boxes hold the
// selections the patch edits act on; nothing else keeps a copy of them.
// User-interface thread only.
#pragma once
#include <windows.h>
#include "plugins/plugin_services.h"

// ---------------------------------------------------------------------------
// The frame the four windows share

struct FxWindowFrame {
  const char* windowClass;
  const char* title;
  int listId;                // child id of the list box
  UINT menuItem;             // its View item, checked while it shows
  int headerBitmap;          // skin index: the strip's left part
  int fillerBitmap;          // skin index: tiled from its end to the right edge
  const int* headerHeight;   // SkinMetrics: title bar + strip
  const COLORREF* back;      // SkinColours: the list's background
  HBRUSH* brush;             // SkinBrushes: its brush
  HWND* window;              // the view's handle in Views
  HWND list;
  HDC dc;                    // kept for the window's life
  RECT caption;              // title bar less the close box: drags the window
  RECT closeBox;
  int stripTop;              // y of the header strip (the title bar's height)
};

// Creates the hidden window and its list box (style bits beyond child,
// visible, border and scroll bars given): 0, or 2 with the View item greyed.
int CreateFxWindowFrame(FxWindowFrame* f, DWORD listStyle);
void DestroyFxWindowFrame(FxWindowFrame* f);
void LayoutFxWindowFrame(FxWindowFrame* f);   // caption rectangles and the list's place
void HideFxWindowFrame(FxWindowFrame* f);     // hidden, View item unchecked
// While recording is punched in (until its takes are placed) the FX windows
// leave the cursor as it is.
bool FxWindowsKeepCursor();
// A hidden window first moves to the mouse plus (dx, dy); then it is shown,
// raised and repainted and its View item checked.
void ShowFxWindowFrame(FxWindowFrame* f, int dx, int dy);
// The title text in the caption, in the focused colour when the window is
// the focused view; with repaintBar the title bar is drawn first.
void DrawFxWindowTitle(const FxWindowFrame* f, const char* text, int repaintBar);
// The header strip: its bitmap at the left and the filler to the right edge.
void DrawFxWindowHeader(const FxWindowFrame* f);
// A header zone (relative to the strip's top-left corner) flashed as pressed.
void FlashFxHeaderButton(const FxWindowFrame* f, const RECT& zone);
// The last click (LastClickPoint) in a header zone.
bool FxHeaderZoneClicked(const FxWindowFrame* f, const RECT& zone);
// What the four window procedures do alike: size, focus, paint of the title
// bar and header (the owner draws its title and header contents through
// paint), close, cursor, minimum size, the list's colours, the list taking
// the focus, and a left press above the list (close box, caption drag, or
// headerClick for the strip). True when the message was handled (*result).
bool HandleFxWindowFrameMessage(FxWindowFrame* f, UINT m, WPARAM wp, LPARAM lp, LRESULT* result,
                                void (*paint)(int repaintBar), void (*headerClick)());
// The one selected row of a list: -1 with "No Currently Selected Item(s)!" or
// "Multiple Items Are Currently Selected!" (none when quiet).
int SingleSelectedListRow(HWND list, int quiet);
// A text in a header name box (relative to the strip's top-left corner):
// one line, vertically centred, in the focused title colour.
void DrawFxHeaderName(const FxWindowFrame* f, const RECT& zone, const char* text);

// ---------------------------------------------------------------------------
// FX Choices

constexpr int kFxChoicesListId = 1002;
extern FxWindowFrame FxChoicesFrame;
// The plug-in each row of the list shows.
extern FxPlugInNumber FxChoicesRowMap[kFxMaxPlugIns];
// Header zones relative to the strip's top-left corner.
constexpr RECT kFxChoicesGroupButton = {2, 3, 46, 20};
constexpr RECT kFxChoicesGroupName = {6, 25, 127, 41};

void FillFxChoicesList();   // the rows of the current group
// Row text: kind tag, tab, display name.
void FormatFxChoicesRow(FxPlugInNumber plugIn, char* out, int size);
void FormatFxChoicesTitle(char* out, int size);   // "FX Choices - n"
// The plug-in numbers of the selected rows, the first max of them into out;
// how many rows are selected.
int SelectedFxChoices(FxPlugInNumber* out, int max);

// Groups 1-30 (0 "All PlugIns"): the current group is FxPlugInList.shownGroup,
// the default FxPlugInList.defaultGroup (made current when the plug-ins load).
enum FxChoicesGroupMenuId : int {
  kFxGroupSelectId = 18100, kFxGroupAddId = 18200, kFxGroupRemoveId = 18300, kFxGroupClearId = 18400,
  kFxGroupRenameId = 18500, kFxGroupSetDefaultId = 18600,
};
void FxChoicesGroupMenu();                       // at the last click; runs the choice
HMENU BuildFxChoicesGroupMenu();                 // the menu FxChoicesGroupMenu tracks
void RunFxChoicesGroupCommand(int id);
void SelectFxChoicesGroup(int group);
void AddSelectedToFxChoicesGroup(int group);
void RemoveSelectedFromFxChoicesGroup(int group);
void ClearFxChoicesGroup(int group);             // 0: every group
void RenameFxChoicesGroup(int group);
int IsFxChoicesGroupUsed(int group);
// "All PlugIns", the group's name, or "Group nn" for a group without one.
void FormatFxChoicesGroupName(int group, char* out, int size);

// ---------------------------------------------------------------------------
// The patch windows (kind: kFxPrePatch, kFxPostPatch, kFxFResPatch)

constexpr int kFxPatchListIds[3] = {1004, 1006, 1008};
extern FxWindowFrame FxPatchFrames[3];
// Header zones relative to the strip's top-left corner; the name box runs
// from its left edge to the window's right edge.
constexpr RECT kFxPatchAddButton = {2, 3, 37, 20};
constexpr RECT kFxPatchRemoveButton = {41, 3, 76, 20};
constexpr RECT kFxPatchClearButton = {80, 3, 115, 20};
constexpr RECT kFxPatchChoicesButton = {132, 3, 167, 20};
constexpr int kFxPatchNameLeft = 6, kFxPatchNameTop = 25, kFxPatchNameBottom = 41;
constexpr char kFxPatchEndRow[] = "[End Of List]";

void ShowFxPatchWindow(int kind);
void HideFxPatchWindow(int kind);
// The patch the kind's list shows (channel, or output 0-7 for F-Res), -1
// before any; the patch edits act on its rows only while it is theirs.
int FxPatchListPatch(int kind);
// Refills the kind's list with the patch's rows and the end row; then
// selects row select (none for -1) and repaints.
void ShowFxPatchInList(int kind, int patch, int select);
// The lists of every kind refilled for the patches they show (after every
// patch was emptied).
void RefreshShownFxPatchLists();
void RefreshFxPrePatchList(int channel);    // 0-37
void RefreshFxPostPatchList(int channel);
void RefreshFxFResPatchList(int channel);   // outputs 30-37 only; other channels keep the rows
// The channel name box: "Input Trk n - label", "Rtn Trk n", "Out Trk n" for
// the track on the HotTrack row (F-Res: output 1 for a channel below 30).
void FormatFxPatchChannelName(int kind, int track, char* out, int size);
// The track on the HotTrack row: a channel 0-37, or 38 for the Control Track.
int FxHotTrackRowTrack();
