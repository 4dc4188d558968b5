/*
 * Plays queued texts back as popup answers, each copied into PopupEditText, cut to that buffer's
 * size, and then dropped.
 */
#include "tests/support/scripted_text_entry.h"
#include <cstdio>
#include "shell/text_entry.h"

std::deque<std::string> ScriptedTexts;

int ScriptedTextEntry(const RECT*, HWND, int, bool) {
  if (ScriptedTexts.empty()) return kTextEntryCancelled;
  std::snprintf(PopupEditText, sizeof PopupEditText, "%s", ScriptedTexts.front().c_str());
  ScriptedTexts.pop_front();
  return kTextEntryOk;
}
