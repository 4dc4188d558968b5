// A command of the MT-Entry Properties menu chosen for the HotTrack's entry
// at the MT cursor, as a right click with Alt on it gives it: the menu's
// popup answers with the command, its prompts with the typed texts (an
// empty queue cancels). Row 1 is the HotTrack, in the identity track order,
// outside Select Mode. Test thread only.
#pragma once
#include <deque>
#include <string>

void ChooseMtEntryProperty(int id, std::deque<std::string> typed);
