/*
 * Reads menus by walking them down through their submenus, and gives the tests a popup window that
 * runs the program's own window procedure and menu. The window's menu is shared through
 * Shell.mainMenu from construction to destruction, so only one such window should live at a time.
 */
#include "tests/support/menu_items.h"
#include "shell/main_window.h"
#include "shell/shell_state.h"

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
      // A popup entry is not recorded itself, only the commands below it.
      CollectMenuItems(info.hSubMenu, texts, counts);
    } else if (!(info.fType & MFT_SEPARATOR)) {
      (*texts)[info.wID] = text;
      if (counts) ++(*counts)[info.wID];
    }
  }
}

bool MenuItemChecked(HMENU menu, UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0; }
bool MenuItemGreyed(HMENU menu, UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; }

MenuMainWindow::MenuMainWindow() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = MainWndProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "TestMenuMainWindow";
  wc.lpszMenuName = "MainMenu";
  // The result is not checked: for a second object the class is already there.
  RegisterClassA(&wc);
  window = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, wc.hInstance, nullptr);
  Shell.mainMenu = GetMenu(window);
  ModalPopupActive = false;
}

MenuMainWindow::~MenuMainWindow() {
  // Cleared first, because destroying the window destroys its menu too.
  Shell.mainMenu = nullptr;
  if (window) DestroyWindow(window);
}
