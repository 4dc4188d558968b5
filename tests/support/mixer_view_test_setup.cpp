// Set-up of the mixer window tests (see mixer_view_test_setup.h).
#include "tests/support/mixer_view_test_setup.h"
#include <windows.h>
#include "mixer/mixer_services.h"
#include "shell/shell_state.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/view_test_setup.h"

namespace {

// Registers the four mixer window classes in the test process, after loading the skin and
// measuring the dialog frame, and then runs the session set-up, so that tests can create windows
// with the real window procedures.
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
  // A second call returns at once, since a class name that is already registered cannot be
  // registered again.
  if (done) return;
  done = true;
  LoadTestSkinForViews();
  Shell.screen.dlgFrameX2 = 2 * GetSystemMetrics(SM_CXDLGFRAME);
  Shell.screen.dlgFrameY2 = 2 * GetSystemMetrics(SM_CYDLGFRAME);
  RegisterViewClass("KELVARION_FULLMIXER", FullMixerWndProc);
  RegisterViewClass("KELVARION_ZOOMMIXER", ZoomMixerWndProc);
  RegisterViewClass("KELVARION_EPLDMIXER", ExplodedMixerWndProc);
  RegisterViewClass("KELVARION_WIDEMIXER", WideMixerWndProc);
  PrepareSessionProcess();
}
