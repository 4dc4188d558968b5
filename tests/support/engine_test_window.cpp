// See engine_test_window.h.
#include "tests/support/engine_test_window.h"
#include "engine/engine_services.h"
#include "engine/engine_stop.h"
#include "shell/main_window.h"
#include "shell/popups.h"

std::vector<std::string> Boxes;
int BoxAnswer = kMbResultOk;

int RecordBox(HWND, const char* text, const char*, UINT, int, int, int) {
  // Nothing here empties the list, so texts from earlier calls stay in front until the test clears
  // it.
  Boxes.push_back(text);
  return BoxAnswer;
}

LRESULT CALLBACK TestMainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == kMsgEngineStopped) {
    CompleteEngineStop();
    return 0;
  }
  if (m == kMsgTakeCompleted) {
    ShowRecordedTakeInSoundFileView();
    return 0;
  }
  if (m == kMsgRegionsListChanged) {
    // The handler's result is dropped: the sender gets 0 for this message, as for the two above.
    HandleUserMessage(m, wp, lp);
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}
