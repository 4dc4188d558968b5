// Shared set-up of the session tests (see session_test_setup.h).
#include "tests/support/session_test_setup.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "editing/editing_services.h"
#include "session/edl_tables.h"
#include "session/region_groups.h"
#include "session/regions_view.h"
#include "plugins/plugin_services.h"
#include "session/session_services.h"
#include "mixer/mixer_services.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/view_windows.h"
#include "tests/support/test_paths.h"

static const char* const kViewClasses[] = {
    "KELVARION_MAIN", "KELVARION_MULTITRACK", "KELVARION_REGIONS", "KELVARION_FXCHOICES", "KELVARION_FXPREPATCHES",
    "KELVARION_FXPSTPATCHES", "KELVARION_FXFRESPATCHES", "KELVARION_PROGRESSBAR", "KELVARION_RECORD",
    "KELVARION_RECORDREMOTE", "KELVARION_SOUNDFILE", "KELVARION_LIBRARY", "KELVARION_AUTOGALLERY",
    "KELVARION_CTRLTRACK", "KELVARION_FILEVIEW", "KELVARION_POPUPFADER", "KELVARION_USERINPUTCTRLTRACK",
};

// The views whose windows the session tests make run their own procedures;
// the rest are plain windows of their class.
static WNDPROC ViewProcOf(const char* cls) {
  const struct { const char* name; WNDPROC proc; } own[] = {
      {"KELVARION_REGIONS", RegionsWndProc},           {"KELVARION_FXCHOICES", FxChoicesWndProc},
      {"KELVARION_FXPREPATCHES", FxPrePatchesWndProc}, {"KELVARION_FXPSTPATCHES", FxPostPatchesWndProc},
      {"KELVARION_FXFRESPATCHES", FxFResPatchesWndProc}, {"KELVARION_CTRLTRACK", ControlTrackViewWndProc},
      {"KELVARION_USERINPUTCTRLTRACK", ControlTrackCmdPopupWndProc}, {"KELVARION_LIBRARY", LibraryWndProc},
      {"KELVARION_FILEVIEW", FileViewWndProc},         {"KELVARION_AUTOGALLERY", AutomationGalleryWndProc},
  };
  for (const auto& v : own)
    if (strcmp(cls, v.name) == 0) return v.proc;
  return DefWindowProcA;
}

// Text entry popups of this thread take their proposed text at once, as a
// person pressing Enter would.
bool AutoAcceptTextEntries = true;
static LRESULT CALLBACK AcceptTextEntryProc(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_SETFOCUS && AutoAcceptTextEntries) {
    HWND edit = reinterpret_cast<HWND>(wp);
    char cls[32] = {}, parent[32] = {};
    GetClassNameA(edit, cls, sizeof cls);
    GetClassNameA(GetParent(edit), parent, sizeof parent);
    if (lstrcmpiA(cls, "Edit") == 0 && strcmp(parent, "KELVARION_MESSAGE") == 0)
      PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

void PrepareSessionProcess() {
  static bool done = false;
  if (done) return;
  done = true;
  SetWindowsHookExA(WH_CBT, AcceptTextEntryProc, nullptr, GetCurrentThreadId());
  SetPreferencesDefaults(&Prefs);   // no wave devices assigned
  HINSTANCE inst = GetModuleHandleA(nullptr);
  for (const char* cls : kViewClasses) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ViewProcOf(cls);
    wc.hInstance = inst;
    wc.lpszClassName = cls;
    wc.cbWndExtra = 8;
    RegisterClassA(&wc);
  }
  WNDCLASSA box = {};   // the program's own message box
  box.style = CS_OWNDC | CS_SAVEBITS | CS_BYTEALIGNCLIENT;
  box.lpfnWndProc = PopupWndProc;
  box.hInstance = inst;
  box.lpszClassName = "KELVARION_MESSAGE";
  RegisterClassA(&box);
  if (!Shell.largeWorkBuffers[0])
    Shell.largeWorkBuffers[0] = VirtualAlloc(nullptr, kLargeWorkBufferBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!Shell.mainWindow)
    Shell.mainWindow = CreateWindowExA(0, "KELVARION_MAIN", "Ostrevan", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, inst, nullptr);
}

void FreeSessionTables() { FreeEdlTables(); }

void ResetSessionTables() {
  PrepareSessionProcess();
  FreeEdlTables();
  AllocEdlTables();
  CreateRegionsView();
  RegionGroupFilter = 0;
  ClearEdlTables();
  UsedRegionGroups = 0;
}

static MessageBoxCatcher* activeCatcher = nullptr;
static HHOOK catcherHook = nullptr;

static BOOL CALLBACK CollectText(HWND child, LPARAM out) {
  char cls[32] = {}, text[2048] = {};
  GetClassNameA(child, cls, sizeof cls);
  if (lstrcmpiA(cls, "Static") == 0) {
    GetWindowTextA(child, text, sizeof text);
    std::string* s = reinterpret_cast<std::string*>(out);
    if (strlen(text) > s->size()) *s = text;
  }
  return TRUE;
}

// A system message box holds only its text, its icon and its buttons; a
// dialog of the same class with other controls (a file or folder dialog the
// test answers itself) is not a box.
static BOOL CALLBACK FindOtherControl(HWND child, LPARAM found) {
  char cls[32] = {};
  GetClassNameA(child, cls, sizeof cls);
  if (lstrcmpiA(cls, "Static") == 0 || lstrcmpiA(cls, "Button") == 0) return TRUE;
  *reinterpret_cast<bool*>(found) = true;
  return FALSE;
}

static bool IsSystemMessageBox(HWND dialog) {
  bool other = false;
  EnumChildWindows(dialog, FindOtherControl, reinterpret_cast<LPARAM>(&other));
  return !other;
}

// A window of a box's class: the program's own (*own) or the system's.
static bool IsBoxClass(HWND w, bool* own) {
  char cls[32] = {};
  GetClassNameA(w, cls, sizeof cls);
  *own = strcmp(cls, "KELVARION_MESSAGE") == 0;
  return *own || strcmp(cls, "#32770") == 0;
}

static LRESULT CALLBACK CatcherProc(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_CREATEWND && activeCatcher) {
    bool own;
    if (IsBoxClass(reinterpret_cast<HWND>(wp), &own)) activeCatcher->created.push_back(reinterpret_cast<HWND>(wp));
  }
  if (code == HCBT_DESTROYWND && activeCatcher) {
    HWND w = reinterpret_cast<HWND>(wp);
    auto& c = activeCatcher->created;
    const bool seen = std::find(activeCatcher->boxes.begin(), activeCatcher->boxes.end(), w) != activeCatcher->boxes.end();
    bool own;
    // The program's box has a dialog frame and keeps its text in a Static
    // child; its message popup (no frame) is shown without activation.
    if (!seen && std::find(c.begin(), c.end(), w) != c.end() && IsBoxClass(w, &own) &&
        (own ? (GetWindowLongA(w, GWL_STYLE) & WS_DLGFRAME) != 0 : IsSystemMessageBox(w))) {
      std::string text;
      EnumChildWindows(w, CollectText, reinterpret_cast<LPARAM>(&text));
      if (!text.empty()) activeCatcher->unseenTexts.push_back(text);
    }
  }
  if (code == HCBT_ACTIVATE && activeCatcher) {
    HWND box = reinterpret_cast<HWND>(wp);
    // Only boxes of this thread: other test programs may show theirs meanwhile.
    // The program's own box keeps its text in a hidden Static child and is
    // answered by its keys; a system box (no window of our own) by its buttons.
    bool own;
    if (IsBoxClass(box, &own) && (own || IsSystemMessageBox(box)) &&
        GetWindowThreadProcessId(box, nullptr) == GetCurrentThreadId() &&
        std::find(activeCatcher->boxes.begin(), activeCatcher->boxes.end(), box) == activeCatcher->boxes.end()) {
      activeCatcher->boxes.push_back(box);
      std::string text;
      EnumChildWindows(box, CollectText, reinterpret_cast<LPARAM>(&text));
      activeCatcher->texts.push_back(text);
      if (own) {
        activeCatcher->ownBoxes++;
        int a = activeCatcher->answer;
        WPARAM key = a == IDYES ? 'Y' : a == IDNO ? 'N' : a == IDCANCEL ? VK_ESCAPE : VK_RETURN;
        PostMessageA(box, WM_KEYDOWN, key, 0);
      } else {
        PostMessageA(box, WM_COMMAND, activeCatcher->answer, 0);
      }
    }
  }
  return CallNextHookEx(catcherHook, code, wp, lp);
}

MessageBoxCatcher::MessageBoxCatcher(int a) : answer(a) {
  activeCatcher = this;
  catcherHook = SetWindowsHookExA(WH_CBT, CatcherProc, nullptr, GetCurrentThreadId());
}

MessageBoxCatcher::~MessageBoxCatcher() {
  for (const std::string& t : unseenTexts)
    std::fprintf(stderr, "MessageBoxCatcher: a box of this thread was destroyed without being activated: \"%s\"\n",
                 t.c_str());
  if (catcherHook) UnhookWindowsHookEx(catcherHook);
  catcherHook = nullptr;
  activeCatcher = nullptr;
}

std::string FreshScratchFolder(const char* name) {
  std::string folder = MakeScratchFolder(name);
  WIN32_FIND_DATAA f;
  HANDLE h = FindFirstFileA((folder + "*").c_str(), &f);
  if (h == INVALID_HANDLE_VALUE) return folder;
  do {
    std::string p = folder + f.cFileName;
    if (strcmp(f.cFileName, ".") == 0 || strcmp(f.cFileName, "..") == 0) continue;
    if (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveDirectoryA(p.c_str());
    else DeleteFileA(p.c_str());
  } while (FindNextFileA(h, &f));
  FindClose(h);
  return folder;
}
