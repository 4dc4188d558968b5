// What the shell calls of the session subsystem at start-up, on the menu and
// at shut-down. User-interface thread only.
#pragma once
#include <windows.h>
#include "shell/shell_state.h"
#include "session/tempo_map.h"
#include "session/time_base.h"
#include "session/time_displays.h"

// Track layout, session tables, engine buffers, the view windows in their
// fixed order, the plug-ins and the ASIO driver; returns a StartupErrorId.
StartupErrorId InitViewsAndBuffers();
void ShutdownViewsAndBuffers();          // tolerates a half-made start

// Opens a sound file (path null: a dialog) and shows it in the SoundFile view.
int OpenSoundFile(const char* path, int rebuildPeakData, int showView);   // 0 opened, 1 failed or cancelled
// Opens a session (path null: a dialog); returns 0 on success.
int OpenSessionFile(const char* path, bool addToRecentList);
// Saves the session: mode 0 to its own path (save-as when untitled), 1 save-as,
// 2 save a copy. Returns 0 when saved, non-zero when cancelled or failed.
int SaveSessionFile(int mode);
// Closes the session: 0 closed (or nothing to close), 1 cancelled or failed.
int CloseSession(int noConfirm, int forgetName, int defaultMix);
bool SessionHasPath();
void LoadRecentLists();

LRESULT CALLBACK LibraryWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK FileViewWndProc(HWND, UINT, WPARAM, LPARAM);
