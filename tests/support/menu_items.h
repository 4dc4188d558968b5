// Reading a menu tree in the tests: its command items and their states.
#pragma once
#include <windows.h>
#include <map>
#include <string>

// Every command item of the menu and its submenus: id -> text, and how often
// each id appears (counts may be null).
void CollectMenuItems(HMENU menu, std::map<UINT, std::string>* texts, std::map<UINT, int>* counts);
bool MenuItemChecked(HMENU menu, UINT id);
bool MenuItemGreyed(HMENU menu, UINT id);
