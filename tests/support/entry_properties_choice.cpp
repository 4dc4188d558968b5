// The MT-Entry Properties menu answered by a test (see entry_properties_choice.h).
#include "tests/support/entry_properties_choice.h"
#include <windows.h>
#include "editing/editing_services.h"
#include "editing/entry_properties_menu.h"
#include "session/edl_tables.h"
#include "session/tempo_map.h"
#include "tests/support/scripted_text_entry.h"

namespace {
int MenuChoice = 0;
int ScriptedMenu(HMENU) { return MenuChoice; }
}  // namespace

void ChooseMtEntryProperty(int id, std::deque<std::string> typed) {
  for (int r = 0; r < kMtRowCount; r++) MtTrackOrder[r] = r;
  HotTrackRow = 0;
  MtSelectMode = 0;
  // Both hooks are saved before either is replaced; TimePopups is copied whole, though only its
  // textEntry changes.
  int (*savedPopup)(HMENU) = MtEntryPropertiesPopup;
  TimePopupTable savedPopups = TimePopups;
  MtEntryPropertiesPopup = ScriptedMenu;
  TimePopups.textEntry = ScriptedTextEntry;
  // The texts and the command must be in place before the menu is shown, which asks for them while
  // it runs.
  ScriptedTexts = typed;
  MenuChoice = id;
  ShowMtEntryPropertiesMenu();
  // Only the hooks go back: row, track order, Select Mode and unused texts stay as left.
  MtEntryPropertiesPopup = savedPopup;
  TimePopups = savedPopups;
}
