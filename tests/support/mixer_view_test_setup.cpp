// Set-up of the mixer window tests (see mixer_view_test_setup.h).
#include "tests/support/mixer_view_test_setup.h"
#include <windows.h>
#include <cstdio>
#include "mixer/mixer_services.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"

namespace {

void RegisterViewClass(const char* name, WNDPROC proc) {
  WNDCLASSA wc = {};
  wc.style = CS_OWNDC | CS_BYTEALIGNCLIENT | CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = name;
  RegisterClassA(&wc);
}

}  // namespace

void PrepareMixerViewProcess() {
  static bool done = false;
  if (done) return;
  done = true;
  std::snprintf(Shell.programFolder, sizeof Shell.programFolder, "%s", TestBinFolder().c_str());
  LoadSkinBitmaps("");
  CreatePensAndColours();
  Shell.screen.width = GetSystemMetrics(SM_CXSCREEN);
  Shell.screen.height = GetSystemMetrics(SM_CYSCREEN);
  Shell.screen.sizeFrameX2 = 2 * GetSystemMetrics(SM_CXSIZEFRAME);
  Shell.screen.sizeFrameY2 = 2 * GetSystemMetrics(SM_CYSIZEFRAME);
  Shell.screen.dlgFrameX2 = 2 * GetSystemMetrics(SM_CXDLGFRAME);
  Shell.screen.dlgFrameY2 = 2 * GetSystemMetrics(SM_CYDLGFRAME);
  Shell.boldFont = CreateFontA(-14, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, "Arial");
  Shell.smallFont = CreateFontA(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, "Arial");
  RegisterViewClass("KELVARION_FULLMIXER", FullMixerWndProc);
  RegisterViewClass("KELVARION_ZOOMMIXER", ZoomMixerWndProc);
  RegisterViewClass("KELVARION_EPLDMIXER", ExplodedMixerWndProc);
  RegisterViewClass("KELVARION_WIDEMIXER", WideMixerWndProc);
  PrepareSessionProcess();
}
