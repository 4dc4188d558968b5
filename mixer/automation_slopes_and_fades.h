// The default slopes (prompts and menu texts), the slope prompt of marked
// entries, the fade to the next automation change, the keyboard nudge of a
// track's fader, and the data-type filter popup menu.
//
// Threads: the user-interface thread.
#pragma once
#include <cstdint>

// Milliseconds <-> frames of a slope at the session rate: 0 ms is 1 frame,
// else ms x rate / 1000 + 1, at most 999999.
int32_t SlopeFramesOfMs(uint32_t ms, uint32_t rate);
uint32_t SlopeMsOfFrames(int32_t frames, uint32_t rate);

void ChooseAutomationTypeFilter();
void FadeToNextAutomationEntry(int forcedUp);
// The fade of an XY pan word (x << 16 | y): both halves move together.
void FadeXYPanToNextAutomationEntry(int forcedUp, int type, int dataType);
void NudgeFaderWithAutomation(int row, int down);
// The ids and texts of the filter menu in their order (117 items); a text
// starting with '|' begins a new column.
struct AutomationFilterMenuItem {
  int32_t id;
  const char* text;
};
extern const AutomationFilterMenuItem AutomationFilterMenuItems[117];
