// Stand-in bodies of the session subsystem's operations that are not built
// yet, with their final signatures (declared in session_services.h): the
// Library and File views. The view creators make plain hidden windows of
// each view's registered class; opening a Library item only records what it shows;
// everything else does nothing or answers "refused".
#include "session/edl_file_sections.h"
#include "shell/view_windows.h"

int CreateLibraryViews() { return CreatePlainViewWindow(&Views.library[0], "KELVARION_LIBRARY", ""); }
int CreateFileView() { return CreatePlainViewWindow(&Views.fileView, "KELVARION_FILEVIEW", "File"); }
void RefreshLibraryList(int) {}
int GetSingleLibrarySelection(int, LibrarySelection*) { return 1; }
void LayoutLibraryView(int) {}
void DrawLibraryTitle(int, int) {}
void DrawFileViewTitle(int) {}
void ShowFileView() {}
void OpenLibraryEdl(const char* path, int library) {
  if (library != 0) return;
  LibraryShown[0].kind = 1;
  lstrcpynA(LibraryShown[0].path, path, sizeof LibraryShown[0].path);
}
void OpenLibraryFolder(const char* folder, int library) {
  if (library != 0) return;
  LibraryShown[0].kind = 2;
  lstrcpynA(LibraryShown[0].path, folder, sizeof LibraryShown[0].path);
}

LRESULT CALLBACK LibraryWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
LRESULT CALLBACK FileViewWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
