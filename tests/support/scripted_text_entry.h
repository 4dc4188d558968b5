// A text-entry popup that answers from a queue of typed texts: each call takes
// the next text as if typed and OK'd; an empty queue answers Cancel. Install
// it in TimePopups.textEntry. Test threads only.
#pragma once
#include <windows.h>
#include <deque>
#include <string>

extern std::deque<std::string> ScriptedTexts;
int ScriptedTextEntry(const RECT* rect, HWND owner, int maxLength, bool numericOnly);
