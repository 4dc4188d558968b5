#include "tests/support/menu_items.h"

void CollectMenuItems(HMENU menu, std::map<UINT, std::string>* texts, std::map<UINT, int>* counts) {
  int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    char text[256] = {};
    MENUITEMINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_STRING | MIIM_FTYPE;
    info.dwTypeData = text;
    info.cch = sizeof text;
    if (!GetMenuItemInfoA(menu, i, TRUE, &info)) continue;
    if (info.hSubMenu) {
      CollectMenuItems(info.hSubMenu, texts, counts);
    } else if (!(info.fType & MFT_SEPARATOR)) {
      (*texts)[info.wID] = text;
      if (counts) ++(*counts)[info.wID];
    }
  }
}

bool MenuItemChecked(HMENU menu, UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0; }
bool MenuItemGreyed(HMENU menu, UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; }
