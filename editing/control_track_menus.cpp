// The Control Track view's menus: the add-command menu (one item per
// command), the custom command menu (cues kept in the custom-control file
// for reuse) and the options menu (Output Bypass and the MIDI trigger
// settings). User-interface thread only.
#include "editing/control_track.h"
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "editing/editing_services.h"
#include "session/edl_tables.h"
#include "shell/fx_group_file.h"
#include "shell/popups.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/text_entry.h"
#include "shell/window_helpers.h"

namespace {

// Builds popup menus from the cue tables and the trigger settings, shows them at the mouse and
// carries out the choice. TrackMenuAtMouse hands back an item id, which its caller turns into a
// command code, a custom cue index or a setting to change. Changes to the custom list are made in
// place in EdlTables.customCues, keep an end record of 0xFF bytes behind the last cue, and are
// then written with SaveCustomCtrlFile. Typed settings travel through the shared PopupEditText
// buffer, which has to be filled before PromptAtMouse and read after it.
constexpr UINT kFirstItem = 10000;
constexpr int kColumnItems = 32;   // a new menu column after this many items
constexpr char kLimitReached[] = "Max Control Entry Limit Reached!";

enum OptionsItem : UINT {
  kReceiveActiveItem = 17700, kReceiveChannelItem = 17702, kGlobalPlayItem = 17704, kGlobalStopItem = 17706,
  kCueBaseNameItem = 17708, kOutputBypassItem = 17710,
};
// Both ids lie below kFirstItem, so they cannot be mistaken for a listed cue. Choosing the hint
// item matches neither branch in ShowCustomCommandMenu and just closes the menu.
constexpr UINT kAddSelectionItem = 1000, kRemoveHintItem = 1002;

// Runs a popup menu at the mouse plus (dx, dy) as every popup menu of the
// program does; the chosen id, 0 for none.
int TrackMenuAtMouse(HMENU menu, int dx, int dy) {
  POINT at;
  GetCursorPos(&at);
  Shell.popupMenuActive = 1;
  HWND owner = ControlTrackView.window ? ControlTrackView.window : Shell.mainWindow;
  // TPM_RETURNCMD makes the call return the item id instead of a success flag, and TPM_NONOTIFY
  // keeps the owner window from getting messages about it. A dismissed menu gives 0, so no item
  // may use that id.
  const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN, at.x + dx,
                                    at.y + dy, 0, owner, nullptr);
  Shell.popupMenuActive = 0;
  // The menu is used up here: callers pass a fresh handle and must not touch it afterwards.
  DestroyMenu(menu);
  UpdateAllViews();
  FlushMouseMessages();
  return chosen;
}

// An unallocated table counts as empty, so loops and index checks based on these counts do not
// reach a null pointer.
int CueCount() { return EdlTables.cues ? EdlTables.cueCount : 0; }
int CustomCount() { return EdlTables.customCues ? EdlTables.customCueCount : 0; }

// A text entry at the mouse of the size; true when accepted.
bool PromptAtMouse(const char* title, const char* prompt, int width, int height, int maxLength, bool digits) {
  snprintf(PopupTitle, sizeof PopupTitle, "%s", title);
  snprintf(PopupPrompt, sizeof PopupPrompt, "%s", prompt);
  POINT at;
  GetCursorPos(&at);
  const RECT r = TextEntryRectAt(at, width, height);
  return PromptTextEntry(&r, ControlTrackView.window ? ControlTrackView.window : Shell.mainWindow, maxLength, digits) ==
         kTextEntryOk;
}

void SetMidiReceiveChannel() {
  // The channel is stored as 0 to 15 but shown and typed as 1 to 16.
  snprintf(PopupEditText, kPopupEditTextSize, "%u", static_cast<unsigned>(ControlTrackTriggerSettings.receiveChannel + 1));
  if (!PromptAtMouse("Set Midi Receive Chan...", "(1 - 16)", 360, 80, 2, true) || !PopupEditText[0]) return;
  const long typed = std::strtol(PopupEditText, nullptr, 10);
  // Typed values are clamped before the shift to zero base: 0 gives 0, 10 gives 9, and 99 gives
  // 15.
  ControlTrackTriggerSettings.receiveChannel = typed <= 1 ? 0 : typed >= 16 ? 15 : static_cast<int32_t>(typed - 1);
  SessionModified = true;   // the receive channel is kept in the session
}

// The trigger-note menu for a global note; false when nothing was chosen.
bool ChooseGlobalNote(int32_t* note) {
  // The result is a note from 0 to 127, 128 for the last received note, 129 for none, or negative
  // when the menu was dismissed.
  const int chosen = ShowTriggerNoteMenu(ControlTrackView.window, *note);
  if (chosen < 0) return false;
  if (chosen == 129) *note = -1;
  else if (chosen == 128) *note = ControlTrackTriggerSettings.lastNote;
  else *note = chosen;
  // lastNote can be outside the note range; such a value is stored as -1, the mark for no note.
  if (*note < -1 || *note > 127) *note = -1;
  SessionModified = true;   // the global notes are kept in the session
  return true;
}

void SetCueBaseName() {
  snprintf(PopupEditText, kPopupEditTextSize, "%.127s", ControlTrackTriggerSettings.cueBaseName);
  if (!PromptAtMouse("Enter Cue Base Name", "", 400, 80, 127, false)) return;
  // An accepted empty text is taken too and clears the base name.
  snprintf(ControlTrackTriggerSettings.cueBaseName, sizeof ControlTrackTriggerSettings.cueBaseName, "%.127s",
           PopupEditText);
}

// The tab puts the value in the menu's right-hand column. Note 60 reads "C5" there, and a note
// outside 0 to 127 reads as dashes.
void NoteItemText(char* out, size_t size, const char* label, int note) {
  if (note < 0 || note > 127) snprintf(out, size, "%s\t- - -", label);
  else snprintf(out, size, "%s\t%s  [On]", label, ControlTrackNoteName(note));
}

}  // namespace

void ShowAddCommandMenu() {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  for (int i = 0; i < kControlTrackCommandCount; ++i) {
    const ControlTrackCommandInfo& c = kControlTrackCommands[i];
    const char* text = c.menuText;
    // A leading '|' in the table is a mark, not text: it asks for a separator above the item and
    // is skipped before the item is added.
    if (text[0] == '|') {
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      ++text;
    }
    // The id carries the command code, not the table index, because the codes have gaps: code 20
    // becomes id 10020, and subtracting kFirstItem gives 20 again.
    AppendMenuA(menu, MF_STRING | (i > 0 && i % kColumnItems == 0 ? MF_MENUBARBREAK : 0), kFirstItem + c.code, text);
  }
  const int chosen = TrackMenuAtMouse(menu, 2, 2);
  // A dismissed menu returns 0 and fails the first test, so no negative code reaches the lookup.
  if (chosen >= static_cast<int>(kFirstItem) && FindControlTrackCommand(chosen - kFirstItem))
    AddControlTrackEntry(chosen - kFirstItem, 0);
}

void ShowCustomCommandMenu() {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  AppendMenuA(menu, MF_STRING, kAddSelectionItem, "Add Current Selection To Custom List");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, kRemoveHintItem, "Select Item With Shift-Key To Remove From Custom List");
  // The same n limits the items added and the check of the chosen id, so an accepted index belongs
  // to a cue that was listed.
  const int n = CustomCount();
  if (n > 0) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  for (int i = 0; i < n; ++i) {
    char name[128];
    snprintf(name, sizeof name, "%.127s", EdlTables.customCues[i].name);
    AppendMenuA(menu, MF_STRING | (i > 0 && i % kColumnItems == 0 ? MF_MENUBARBREAK : 0), kFirstItem + i,
                name[0] ? name : "- - -");
  }
  const int chosen = TrackMenuAtMouse(menu, 2, 2);
  if (chosen == static_cast<int>(kAddSelectionItem)) {
    AddSelectionToCustomList();
  } else if (chosen >= static_cast<int>(kFirstItem) && chosen - static_cast<int>(kFirstItem) < n) {
    // Shift is tested after the menu has closed, so the key has to be still down at that moment to
    // remove the cue instead of inserting it.
    if (IsKeyDown(VK_SHIFT)) RemoveCustomCommand(chosen - kFirstItem);
    else AddCustomCommandEntry(chosen - kFirstItem);
  }
}

void AddSelectionToCustomList() {
  const int line = GetSingleControlTrackSelection();
  if (line < 0 || line >= CueCount()) return;   // "[End Of List]"
  const int n = CustomCount();
  // The list needs a slot for the new cue and one for the end record behind it. A full list
  // therefore holds kCustomCueListMaxRecords - 1 cues. The limit is tested before growing, and the
  // table pointer is looked at again afterwards.
  if (n + 1 >= kCustomCueListMaxRecords || GrowCustomCueList(n + 1) != 0 || !EdlTables.customCues) {
    ShowWarning(kLimitReached);
    return;
  }
  EdlTables.customCues[n] = EdlTables.cues[line];
  // The new cue has just overwritten the slot at n, so the end record is written again one slot
  // further on.
  std::memset(&EdlTables.customCues[n + 1], 0xFF, sizeof(ControlTrackEntry));
  EdlTables.customCueCount = n + 1;
  SaveCustomCtrlFile();
}

void RemoveCustomCommand(int index) {
  const int n = CustomCount();
  if (index < 0 || index >= n) return;
  // With 5 cues and index 2, three records move down: cues 3 and 4 and the end record at 5.
  std::memmove(&EdlTables.customCues[index], &EdlTables.customCues[index + 1],
               sizeof(ControlTrackEntry) * static_cast<size_t>(n - index));   // the end record moves too
  EdlTables.customCueCount = n - 1;
  SaveCustomCtrlFile();
}

void AddCustomCommandEntry(int index) {
  if (index < 0 || index >= CustomCount()) return;
  const ControlTrackEntry& c = EdlTables.customCues[index];
  ControlTrackEntry e;
  // The new cue takes its position from the MultiTrack cursor; the position stored in the custom
  // list is not used.
  InitControlTrackEntry(&e, c.name, c.command, MtCursor);
  // A count outside the parameter field becomes 0, so later readers of the cue do not run past its
  // bytes.
  e.parameterCount = c.parameterCount >= 0 && c.parameterCount <= kControlTrackParameterBytes ? c.parameterCount : 0;
  std::memcpy(e.parameters, c.parameters, sizeof e.parameters);
  e.triggerNote = c.triggerNote;
  e.triggerEdge = c.triggerEdge;
  // InsertControlTrackEntry reports through this variable where the cue went, and the refresh
  // needs that index.
  int at = 0;
  if (InsertControlTrackEntry(e, &at) != 0) return;   // "Max Control Entry Limit Reached!" shown
  RefreshControlTrackAfterAddition(at, e.position);
}

void ShowControlTrackOptionsMenu() {
  // A reference, so the toggles below change the live settings and the next opening of the menu
  // shows them.
  ControlTrackTriggerRecord& t = ControlTrackTriggerSettings;
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  char text[200];
  AppendMenuA(menu, MF_STRING | (t.outputBypass ? MF_CHECKED : 0), kOutputBypassItem, "Output Bypass");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING | (t.receiveActive ? MF_CHECKED : 0), kReceiveActiveItem, "Midi Receive Trigger Active");
  snprintf(text, sizeof text, "Midi Receive Chan\tChan %u", static_cast<unsigned>(t.receiveChannel + 1));
  AppendMenuA(menu, MF_STRING, kReceiveChannelItem, text);
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  NoteItemText(text, sizeof text, "Global Play/SRP Midi-Trigger", t.globalPlayNote);
  AppendMenuA(menu, MF_STRING, kGlobalPlayItem, text);
  NoteItemText(text, sizeof text, "Global Stop Midi-Trigger", t.globalStopNote);
  AppendMenuA(menu, MF_STRING, kGlobalStopItem, text);
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  snprintf(text, sizeof text, "Set Cue Base Name\t%.127s", t.cueBaseName);
  AppendMenuA(menu, MF_STRING, kCueBaseNameItem, text);
  switch (TrackMenuAtMouse(menu, 10, 10)) {
    case kOutputBypassItem:
      t.outputBypass = !t.outputBypass;
      if (ControlTrackView.list) InvalidateRect(ControlTrackView.list, nullptr, TRUE);
      break;
    case kReceiveActiveItem:
      t.receiveActive = !t.receiveActive;
      SessionModified = true;   // kept in the session
      break;
    case kReceiveChannelItem: SetMidiReceiveChannel(); break;
    // The result can be ignored: ChooseGlobalNote writes the note and marks the session itself,
    // and leaves both alone when the menu is dismissed.
    case kGlobalPlayItem: ChooseGlobalNote(&t.globalPlayNote); break;
    case kGlobalStopItem: ChooseGlobalNote(&t.globalStopNote); break;
    case kCueBaseNameItem: SetCueBaseName(); break;
    default: break;
  }
}
