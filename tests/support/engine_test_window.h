// What the engine tests that run the program's threads in their own process
// share: the texts of the engine's message boxes (answered with BoxAnswer)
// and a main window procedure that completes an engine stop as the program's
// main window does. Test thread only.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

extern std::vector<std::string> Boxes;
extern int BoxAnswer;   // what RecordBox answers; OK unless a test says otherwise
// A message-box call of the engine's: keeps the text, answers BoxAnswer.
int RecordBox(HWND, const char* text, const char*, UINT, int, int, int);
// Completes the engine stop on kMsgEngineStopped and shows a completed take
// in the SoundFile view on kMsgTakeCompleted; everything else is default.
LRESULT CALLBACK TestMainProc(HWND w, UINT m, WPARAM wp, LPARAM lp);
