// Following the real program's message queue from a test, for waits on the
// program's own pace rather than on time: a round through the queue ends
// once the program has handled everything queued for it before the round
// began (commands, keys, pointer moves, clicks) and painted its shown
// windows. Test threads only.
#pragma once
#include <windows.h>
#include "tests/support/program_driver.h"

// One round through the queue of the program's interface thread, the thread
// of main (its main window). The main window is invalidated and painted
// again, which the program does only when nothing else is queued for it (a
// paint comes after every command and input) or when a handler paints it at
// once; then every shown window of the program has been painted; then a
// message sent to the main window has been taken, which the program does
// once the handler it is in has returned. False when the program did not get
// through within 20 s.
bool RoundThroughTheQueue(const DrivenProgram& program, HWND main);

// Whether one of the program's boxes (a KELVARION_MESSAGE window) shows.
bool AnyBoxShown(const DrivenProgram& program);
// Answers the program's boxes until a round through its queue ends with
// none shown: the program has done what it was given and asks nothing.
// False when that did not come within ms.
bool AnswerBoxesUntilIdle(DrivenProgram& program, HWND main, DWORD ms);
