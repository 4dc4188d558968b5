// Stand-ins for session services the shell calls, until their code lands.
#include "session/session_services.h"
#include "shell/preferences.h"

int OpenSessionFile(const char*, bool) { return 1; }               // nothing opened
int SaveSessionFile(int) { return 1; }                             // nothing saved
int CloseSession(int, int, int) { return 0; }
bool SessionHasPath() { return false; }
LRESULT CALLBACK LibraryWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
LRESULT CALLBACK FileViewWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
