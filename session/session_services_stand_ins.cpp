// Stand-ins for session services the shell calls, until their code lands.
#include "session/session_services.h"
#include "shell/preferences.h"

LRESULT CALLBACK LibraryWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
LRESULT CALLBACK FileViewWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
