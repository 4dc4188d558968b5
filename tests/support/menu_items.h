// Reading a menu tree in the tests: its command items and their states; and
// a main window with the program's menu to choose its items in.
#pragma once
#include <windows.h>
#include <map>
#include <string>

// Every command item of the menu and its submenus: id -> text, and how often
// each id appears (counts may be null).
void CollectMenuItems(HMENU menu, std::map<UINT, std::string>* texts, std::map<UINT, int>* counts);
bool MenuItemChecked(HMENU menu, UINT id);
bool MenuItemGreyed(HMENU menu, UINT id);

// A main window made as start-up makes it (MainWndProc with the program's
// menu, which becomes the shell's main menu while the object lives), to
// choose menu items in as the user does. Test thread only.
struct MenuMainWindow {
  HWND window = nullptr;
  MenuMainWindow();
  ~MenuMainWindow();
  MenuMainWindow(const MenuMainWindow&) = delete;
  MenuMainWindow& operator=(const MenuMainWindow&) = delete;
  void Choose(UINT id) const { SendMessageA(window, WM_COMMAND, id, 0); }
  bool Checked(UINT id) const { return MenuItemChecked(GetMenu(window), id); }
};
