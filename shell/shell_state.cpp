// Definitions of the shell's process-wide state (see shell_state.h).
#include "shell/shell_state.h"

ShellState Shell;
std::atomic<bool> SessionModified{false};
std::atomic<bool> StartupComplete{false};
std::atomic<bool> MtRedrawSuspended{false};
std::atomic<bool> PunchOutPending{false};
std::atomic<bool> EngineRunning{false};
std::atomic<bool> ModalPopupActive{false};
std::atomic<bool> FKeyRecallBlocked{false};
POINT LastClickPoint = {0, 0};
