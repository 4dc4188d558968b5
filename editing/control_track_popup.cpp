// The Control Track's command entry popup: the modal form over one cue (its
// name, parameter data, trigger note and note-on/off), with its field
// editors, and the trigger-note menu it and the options menu share.
// User-interface thread only.
#include "editing/control_track.h"
#include <windows.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include "editing/editing_services.h"
#include "session/edl_tables.h"
#include "session/time_displays.h"
#include "shell/drawing_helpers.h"
#include "shell/popups.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/text_entry.h"
#include "shell/title_bars.h"
#include "shell/view_windows.h"
#include "shell/window_helpers.h"

namespace {

// Runs a modal form over a private copy of one cue and gives the copy back only when the user
// confirms. RunControlTrackCmdPopup fills the shared Popup state, ShowControlTrackCmdPopup creates
// the window and blocks in the modal loop, and the window procedure sends keys and clicks to the
// field editors, which change Popup.cue and redraw their field. Close stores the result and tears
// the window down, which ends the loop. As there is a single Popup, a second form cannot open
// while one is up. The trigger-note menu works without the form and serves other callers too.
constexpr int kSkinBackground = SkinIndex("Audio_UserInput_CtrlTrack");
static_assert(kSkinBackground >= 0, "the command entry popup's ground is a skin bitmap");

// The values index kFieldRects and Popup.disabled, so the order here and the order of the
// rectangles must change together.
enum CmdField : int {
  kFieldName = 0, kFieldParameters, kFieldHelp, kFieldCommand, kFieldPosition, kFieldTriggerNote, kFieldNoteOff,
  kFieldCount,
};
// The fields, relative to the client below the title bar.
constexpr RECT kFieldRects[kFieldCount] = {
    {15, 13, 387, 33}, {16, 61, 388, 81}, {122, 85, 390, 103}, {17, 110, 214, 130},
    {244, 110, 386, 130}, {17, 163, 118, 183}, {128, 163, 229, 183},
};
constexpr RECT kOkRect = {323, 178, 390, 206};
constexpr COLORREF kDimmedText = RGB(112, 112, 112);
constexpr COLORREF kHelpText = RGB(150, 200, 255);

// State of the one popup. window and dc are set only while it exists; open is the flag the modal
// loop watches and the input handlers test.
struct CmdPopupState {
  HWND window = nullptr;
  HDC dc = nullptr;
  bool open = false;
  // 1 means cancelled and 0 confirmed, so an ending without OK counts as a cancel.
  int result = 1;
  const char* title = "";
  // Working copy: the editors write here, and the caller's cue stays as it was until OK.
  ControlTrackEntry cue = {};
  const ControlTrackCommandInfo* command = nullptr;
  // Formatted once before the form opens, as the position cannot be edited in it.
  char positionText[64] = {};
  bool disabled[kFieldCount] = {};
} Popup;

// Atomic, so that ControlTrackNoteMenuOpen may be asked from another thread while the menu is up.
std::atomic<bool> NoteMenuOpen{false};

int TitleHeight() { return ViewTitleBarHeight(); }
// Without a width from the skin the close button becomes a square as high as the title bar.
int CloseWidth() { return SkinMetrics.closeWidth > 0 ? SkinMetrics.closeWidth : TitleHeight(); }
// The form is never narrower than the OK button needs: with no bitmap the width is 390 + 8 = 398.
int ClientWidth() {
  const int w = Skin(kSkinBackground).width;
  return std::max(w > 0 ? w : 0, static_cast<int>(kOkRect.right) + 8);
}
// The same rule for the height: at least 206 + 6 = 212 below the title bar.
int ClientHeight() {
  const int h = Skin(kSkinBackground).height;
  return TitleHeight() + std::max(h > 0 ? h : 0, static_cast<int>(kOkRect.bottom) + 6);
}
// Drawing and hit tests both go through this shift, so a field is clicked where it is drawn.
RECT InClient(const RECT& r) { return {r.left, r.top + TitleHeight(), r.right, r.bottom + TitleHeight()}; }
// The right and bottom edges do not belong to the rectangle, so rectangles that touch do not share
// a point.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Which fields the command lets the user edit.
void EnableFieldsOf(int code) {
  // Everything is locked first and then opened by command. Help, command and position are not
  // opened by any branch, so they remain display only.
  for (bool& d : Popup.disabled) d = true;
  Popup.disabled[kFieldName] = false;
  if (code >= kCtCueLocation && code <= kCtCueLocationPlay) Popup.disabled[kFieldTriggerNote] = false;
  if (code == kCtCueLocationPlay) Popup.disabled[kFieldNoteOff] = false;
  if (IsMidiGroup(code)) Popup.disabled[kFieldParameters] = false;
}

void FieldText(int field, char* out, size_t size) {
  const ControlTrackEntry& e = Popup.cue;
  out[0] = 0;
  switch (field) {
    case kFieldName: snprintf(out, size, "%.127s", e.name); break;
    case kFieldParameters: FormatControlTrackParameters(e.command, e.parameterCount, e.parameters, out, static_cast<int>(size)); break;
    case kFieldHelp: snprintf(out, size, "%s", Popup.command ? Popup.command->helpText : ""); break;
    case kFieldCommand: snprintf(out, size, "%s", Popup.command ? Popup.command->defaultName : ""); break;
    case kFieldPosition: snprintf(out, size, "%s", Popup.positionText); break;
    case kFieldTriggerNote:
      // A stored note above 127 is shown as note 127, and a negative one as dashes.
      snprintf(out, size, "%s", e.triggerNote < 0 ? "- - -" : ControlTrackNoteName(e.triggerNote > 127 ? 127 : e.triggerNote));
      break;
    case kFieldNoteOff: snprintf(out, size, "%s", e.triggerEdge == 1 ? "Note-Off" : "Note-On"); break;
    default: break;
  }
}

// Draws straight to the kept device context, so an editor can show its new value without waiting
// for a paint message.
void DrawField(int field) {
  HDC dc = Popup.dc;
  if (!dc || field < 0 || field >= kFieldCount) return;
  const RECT r = InClient(kFieldRects[field]);
  // The background is put back first to remove the old text. The source is taken without the title
  // bar's height and the target with it, because the bitmap begins below the title bar.
  if (Skin(kSkinBackground).handle)
    CopySkinArea(dc, kSkinBackground, r.left, r.top, r.right - r.left, r.bottom - r.top, kFieldRects[field].left,
                 kFieldRects[field].top);
  else
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  char text[2048];
  FieldText(field, text, sizeof text);
  if (!text[0]) snprintf(text, sizeof text, "- - -");
  // A colour of 0 counts as not set by the skin and is replaced by yellow.
  COLORREF colour = SkinColours.titleText ? SkinColours.titleText : RGB(255, 255, 0);
  // The help colour is tested first: the help field is also marked disabled and would otherwise be
  // dimmed.
  if (field == kFieldHelp) colour = kHelpText;
  else if (Popup.disabled[field]) colour = kDimmedText;
  const COLORREF old = SetTextColor(dc, colour);
  RECT t = r;
  DrawTextA(dc, text, -1, &t,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | (field == kFieldHelp ? DT_LEFT : DT_CENTER));
  SetTextColor(dc, old);
}

void DrawOk() {
  HDC dc = Popup.dc;
  if (!dc) return;
  RECT r = InClient(kOkRect);
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
  const COLORREF old = SetTextColor(dc, RGB(255, 255, 255));
  DrawTextA(dc, "OK", -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
  SetTextColor(dc, old);
}

void Paint(HWND w) {
  PAINTSTRUCT ps;
  // The pair only marks the window as painted, without which WM_PAINT would keep coming. The
  // drawing itself goes to Popup.dc and is not clipped to the update region.
  BeginPaint(w, &ps);
  EndPaint(w, &ps);
  HDC dc = Popup.dc;
  if (!dc) return;
  RECT c;
  GetClientRect(w, &c);
  DrawChildTitleBar(w, dc, true, false);
  // The title ends where the close button begins, and a longer one is cut with an ellipsis.
  RECT t = {SkinMetrics.titleTextLeft > 0 ? SkinMetrics.titleTextLeft : 6, 0, c.right - CloseWidth(), TitleHeight()};
  const COLORREF old = SetTextColor(dc, SkinColours.titleText ? SkinColours.titleText : RGB(255, 255, 0));
  DrawTextA(dc, Popup.title, -1, &t, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  SetTextColor(dc, old);
  // The ground first (a Shades file may bring a smaller bitmap), then the bitmap over it.
  const SkinBitmap& b = Skin(kSkinBackground);
  RECT ground = {0, TitleHeight(), c.right, c.bottom};
  FillRect(dc, &ground, SkinBrushes.popupBackground ? SkinBrushes.popupBackground
                                                    : static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
  if (b.handle) CopySkinArea(dc, kSkinBackground, 0, TitleHeight(), b.width, b.height, 0, 0);
  // Fields and the OK button come last because the bitmap would cover them.
  for (int f = 0; f < kFieldCount; ++f) DrawField(f);
  DrawOk();
}

void Close(int result) {
  // Stored before the window goes, as ShowControlTrackCmdPopup returns it once the loop ends.
  Popup.result = result;
  CloseControlTrackCmdPopup();
}

// The text-entry rectangle of a field editor at the mouse.
RECT EntryRect(int width, int height) {
  POINT at;
  GetCursorPos(&at);
  return TextEntryRectAt(at, width, height);
}

void EditCmdName() {
  snprintf(PopupTitle, sizeof PopupTitle, "%s", "Enter Cmd Name");
  // The prompt buffer is shared by the text entries, so it is emptied here to drop the text of an
  // earlier one.
  PopupPrompt[0] = 0;
  snprintf(PopupEditText, kPopupEditTextSize, "%.127s", Popup.cue.name);
  const RECT r = EntryRect(400, 80);
  if (PromptTextEntry(&r, Popup.window, 127, false) != kTextEntryOk) return;
  snprintf(Popup.cue.name, sizeof Popup.cue.name, "%.127s", PopupEditText);
  DrawField(kFieldName);
}

void EditCmdParameters() {
  snprintf(PopupTitle, sizeof PopupTitle, "%s", "Enter Parameter Data");
  snprintf(PopupPrompt, sizeof PopupPrompt, "%s", Popup.command ? Popup.command->helpText : "");
  char text[2048];
  FormatControlTrackParameters(Popup.cue.command, Popup.cue.parameterCount, Popup.cue.parameters, text, sizeof text);
  snprintf(PopupEditText, kPopupEditTextSize, "%.255s", text);
  const RECT r = EntryRect(400, 100);
  if (PromptTextEntry(&r, Popup.window, 255, false) != kTextEntryOk) return;
  // The result needs no check: after a refusal the parser has already warned and kept the old
  // bytes, and the redraw shows them again.
  ParseControlTrackParameters(PopupEditText, Popup.cue.command, Popup.cue.parameters, &Popup.cue.parameterCount);
  DrawField(kFieldParameters);
}

void ChooseCmdTriggerNote() {
  // Notes come back as 0 to 127, with 128 for the last received note, 129 for none and a negative
  // value for a dismissed menu, which leaves the cue unchanged.
  const int chosen = ShowTriggerNoteMenu(Popup.window, Popup.cue.triggerNote);
  if (chosen < 0) return;
  if (chosen == 129) Popup.cue.triggerNote = -1;
  else if (chosen == 128) Popup.cue.triggerNote = ControlTrackTriggerSettings.lastNote;
  else Popup.cue.triggerNote = chosen;
  // The last received note may be out of range, in which case the cue gets -1, no note.
  if (Popup.cue.triggerNote < -1 || Popup.cue.triggerNote > 127) Popup.cue.triggerNote = -1;
  DrawField(kFieldTriggerNote);
}

void ToggleCmdNoteOff() {
  // Only 1 means note-off, so a stored value other than 0 or 1 counts as note-on and turns to 1.
  Popup.cue.triggerEdge = Popup.cue.triggerEdge == 1 ? 0 : 1;
  DrawField(kFieldNoteOff);
}

void EditField(int field) {
  // Tested here for clicks as well: Press passes on editable kinds of field without asking whether
  // the command allows them.
  if (field < 0 || field >= kFieldCount || Popup.disabled[field]) return;
  switch (field) {
    case kFieldName: EditCmdName(); break;
    case kFieldParameters: EditCmdParameters(); break;
    case kFieldTriggerNote: ChooseCmdTriggerNote(); break;
    case kFieldNoteOff: ToggleCmdNoteOff(); break;
    default: return;
  }
  // Gives the keyboard back to the form, or its letter keys would stop working after an editor.
  // The popup may have been closed while the editor ran its own message loop, hence the test.
  if (Popup.open && Popup.window) SetFocus(Popup.window);
}

// A field's key: the pointer goes over the field first, where its editor opens.
void FieldKey(int field) {
  if (Popup.disabled[field]) return;
  RECT w;
  GetWindowRect(Popup.window, &w);
  // The editors open at the mouse, so the pointer is moved by fixed offsets from the field's
  // corner: for the name field to 55, 73 from the window's corner.
  SetCursorPos(w.left + kFieldRects[field].left + 40, w.top + kFieldRects[field].top + 60);
  EditField(field);
}

void Press(POINT p) {
  LastClickPoint = p;
  // The title bar has no field, so its close button is tested on its own, in plain client
  // coordinates.
  const RECT close = {ClientWidth() - CloseWidth(), 0, ClientWidth(), TitleHeight()};
  if (Inside(close, p)) {
    Close(1);
    return;
  }
  if (Inside(InClient(kOkRect), p)) {
    Close(0);
    return;
  }
  for (int f = 0; f < kFieldCount; ++f) {
    if (!Inside(InClient(kFieldRects[f]), p)) continue;
    if (f == kFieldName || f == kFieldParameters || f == kFieldTriggerNote || f == kFieldNoteOff) EditField(f);
    return;   // the display-only fields and disabled ones do nothing
  }
  // A press that hits no button and no field drags the window, on the background as well as on the
  // title bar.
  BeginCaptionDrag(Popup.window);
}

}  // namespace

bool ControlTrackNoteMenuOpen() { return NoteMenuOpen.load(); }

HWND ControlTrackCmdPopupWindow() { return Popup.window; }

namespace {
// A note the menu does not give: a cue's trigger note or a global note (two
// triggers never share a note), or no note at all.
bool TriggerNoteInUse(int n) {
  const ControlTrackTriggerRecord& t = ControlTrackTriggerSettings;
  // The range tests come first because n indexes the trigger map; a last received note outside 0
  // to 127 must not get that far.
  return n < 0 || n > 127 || ControlTrackTriggerMap.cue[n] >= 0 || n == t.globalPlayNote || n == t.globalStopNote;
}
}  // namespace

// Returns 0 to 127 for a note, 128 for the last received one, 129 for none, and -1 when the menu
// was dismissed or could not be created. A global note that is already set counts as in use, so it
// appears both checked and greyed.
int ShowTriggerNoteMenu(HWND owner, int current) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return -1;
  for (int n = 0; n < 128; ++n) {
    UINT flags = MF_STRING;
    if (n > 0 && n % 12 == 0) flags |= MF_MENUBARBREAK;   // one octave a column
    if (n == current) flags |= MF_CHECKED;
    if (TriggerNoteInUse(n)) flags |= MF_GRAYED;
    // The offset of 10000 tells note 0 apart from a dismissed menu, for which TrackPopupMenu
    // returns 0.
    AppendMenuA(menu, flags, 10000 + n, ControlTrackNoteName(n));
  }
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  // The last note received, under the same rule as the notes above.
  AppendMenuA(menu, MF_STRING | (TriggerNoteInUse(ControlTrackTriggerSettings.lastNote) ? MF_GRAYED : 0), 10128,
              "Last Midi Input");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING | (current < 0 ? MF_CHECKED : 0), 10129, "None");
  POINT at;
  GetCursorPos(&at);
  // Both flags hold exactly while the menu runs its own message loop, during which other windows
  // still get messages.
  NoteMenuOpen = true;
  Shell.popupMenuActive = 1;
  const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN, at.x + 10,
                                    at.y + 10, 0, owner ? owner : Shell.mainWindow, nullptr);
  Shell.popupMenuActive = 0;
  NoteMenuOpen = false;
  DestroyMenu(menu);
  RestoreControlTrackHeader();
  UpdateAllViews();
  FlushMouseMessages();
  // Id 10064 gives note 64, while 0 falls outside the range and gives -1.
  return chosen >= 10000 && chosen <= 10129 ? chosen - 10000 : -1;
}

// Returns 0 after OK with the edited cue in *e, otherwise 1 with *e untouched. change selects the
// title and nothing else.
int RunControlTrackCmdPopup(ControlTrackEntry* e, int change) {
  if (Popup.open || Popup.window) return 1;
  Popup.cue = *e;
  // Ends the copied name in any case, so a full name field cannot be read past its end.
  Popup.cue.name[sizeof Popup.cue.name - 1] = 0;
  if (Popup.cue.parameterCount < 0 || Popup.cue.parameterCount > kControlTrackParameterBytes) Popup.cue.parameterCount = 0;
  // Null for an unknown code; the field texts allow for that and show dashes.
  Popup.command = FindControlTrackCommand(e->command);
  Popup.title = change ? "Change Control Track Cmd Information..." : "Enter Control Track Cmd Information...";
  FormatPositionText(e->position, Popup.positionText);
  EnableFieldsOf(e->command);
  POINT at;
  GetCursorPos(&at);
  // Opens at the mouse and does not return until the form has closed.
  if (ShowControlTrackCmdPopup(at.x, at.y) != 0) return 1;
  *e = Popup.cue;
  return 0;
}

// Expects Popup to hold the cue, title and command already, as RunControlTrackCmdPopup sets them.
// Returns the result of the form, or 1 when one is already up or the window could not be made.
int ShowControlTrackCmdPopup(int x, int y) {
  if (Popup.open || Popup.window) return 1;
  const DWORD style = WS_POPUP | WS_CLIPCHILDREN | WS_DLGFRAME;
  HINSTANCE instance = Shell.instance ? Shell.instance : GetModuleHandleA(nullptr);
  HWND win = CreateModalPopupWindow("KELVARION_USERINPUTCTRLTRACK", style, ClientWidth(), ClientHeight(), x, y,
                                    Shell.mainWindow, instance, &Popup.dc);
  if (!win) return 1;
  Popup.window = win;
  Views.controlTrackCmdPopup = win;
  Popup.result = 1;
  // Set before the window is shown, since the window procedure ignores keys and clicks as long as
  // it is false.
  Popup.open = true;
  ShowWindow(win, SW_SHOW);
  UpdateWindow(win);
  SetFocus(win);
  const bool modal = EnterModalState();
  // The loop runs on Popup.open, which Close clears; the function passed along ends the form as a
  // cancel.
  RunModalPopupLoop(win, &Popup.open, [] { Close(1); });
  LeaveModalState(modal);
  // Focus goes back to the view that had it, if that window still exists.
  if (Shell.focusedView && IsWindow(Shell.focusedView)) SetFocus(Shell.focusedView);
  return Popup.result;
}

// A second call finds no window and does nothing. The shared state is cleared before
// DestroyWindow, so messages sent during the destruction meet a closed popup, and the device
// context is released while its window still exists.
void CloseControlTrackCmdPopup() {
  if (!Popup.window) return;
  Popup.open = false;
  HWND w = Popup.window;
  Popup.window = nullptr;
  Views.controlTrackCmdPopup = nullptr;
  if (Popup.dc) ReleaseDC(w, Popup.dc);
  Popup.dc = nullptr;
  DestroyWindow(w);
}

LRESULT CALLBACK ControlTrackCmdPopupWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    // Reports the background as erased, because Paint covers the client area itself and an extra
    // erase would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(w); return 0;
    case WM_KEYDOWN:
      // Keys that arrive before the form is open go to the default handling.
      if (!Popup.open) break;
      switch (wp) {
        case VK_RETURN: Close(0); return 0;
        case VK_ESCAPE: Close(1); return 0;
        case 'N': FieldKey(kFieldName); return 0;
        case 'P': FieldKey(kFieldParameters); return 0;
        case 'T': FieldKey(kFieldTriggerNote); return 0;
        case 'O': FieldKey(kFieldNoteOff); return 0;
        default: return 0;
      }
    case WM_LBUTTONDOWN:
    // A double click counts as another press, so quick clicks on the note-on/off field each toggle
    // it.
    case WM_LBUTTONDBLCLK:
      // The casts to short keep the sign of coordinates left of or above the client area.
      if (Popup.open) Press({static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
      return 0;
    // Handled as a cancel; the default handling would destroy the window without clearing the
    // Popup state first.
    case WM_CLOSE: Close(1); return 0;
    default: break;
  }
  return DefWindowProcA(w, m, wp, lp);
}
