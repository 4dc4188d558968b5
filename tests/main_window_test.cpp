// The main window's close sequence and command dispatch, on a real main
// window with its save question answered from a second thread.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <string>
#include <thread>
#include "shell/main_window.h"
#include "shell/shell_state.h"
#include "shell/startup.h"
#include "shell/worker_threads.h"
#include "tests/support/program_driver.h"

namespace {

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Shell.instance = GetModuleHandleA(nullptr);
    ASSERT_TRUE(RegisterWindowClasses());
    Shell.mainWindow = CreateWindowExA(0, "KELVARION_MAIN", "Ostrevan", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr,
                                       Shell.instance, nullptr);
    ASSERT_NE(Shell.mainWindow, nullptr);
    GlobalPauseFlag = false;
    ModalPopupActive = false;
  }
  void TearDown() override {
    DestroyWindow(Shell.mainWindow);
    Shell.mainWindow = nullptr;
    SessionModified = false;
    GlobalPauseFlag = false;
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {}
  }
};

bool QuitPosted() {
  MSG m;
  return PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}

// Answers the save question with a key and returns its text.
std::thread AnswerSaveQuestion(WORD key, std::string* text) {
  return std::thread([key, text] {
    for (int i = 0; i < 200; ++i) {
      HWND box = FindWindowA(nullptr, "NOTICE!");
      if (box && IsWindowVisible(box)) {
        *text = WaitForStaticTexts(box, 5000);
        PressKey(box, key);
        return;
      }
      Sleep(50);
    }
  });
}

}  // namespace

TEST_F(MainWindowTest, AFailedSaveKeepsTheSessionOpen) {
  // "Yes" with a save that does not happen (cancelled or failed) must not close
  // the session and lose the edits.
  SessionModified = true;
  std::string text;
  std::thread answer = AnswerSaveQuestion('Y', &text);
  EngineRunning = true;   // the save is refused while the engine runs
  EXPECT_FALSE(RunCloseSequence());
  EngineRunning = false;
  answer.join();
  EXPECT_NE(text.find("Update Current EditList File Before Exiting?"), std::string::npos) << text;
  EXPECT_TRUE(SessionModified);
  EXPECT_FALSE(GlobalPauseFlag);
  EXPECT_FALSE(QuitPosted());
}

TEST_F(MainWindowTest, NoClosesWithoutSavingAndCancelKeepsEverything) {
  SessionModified = true;
  std::string text;
  std::thread cancel = AnswerSaveQuestion(VK_ESCAPE, &text);
  EXPECT_FALSE(RunCloseSequence());
  cancel.join();
  EXPECT_TRUE(SessionModified);
  EXPECT_FALSE(QuitPosted());

  std::thread no = AnswerSaveQuestion('N', &text);
  EXPECT_TRUE(RunCloseSequence());
  no.join();
  EXPECT_FALSE(SessionModified);
  EXPECT_TRUE(GlobalPauseFlag);
  EXPECT_TRUE(QuitPosted());
  // A second close on its way (a tool closes both windows of the class) finds
  // the close done: no second sequence, no second quit.
  EXPECT_FALSE(RunCloseSequence());
  EXPECT_FALSE(QuitPosted());
}

TEST_F(MainWindowTest, ModalPopupRefusesCloseAndCommands) {
  ModalPopupActive = true;
  SendMessageA(Shell.mainWindow, WM_CLOSE, 0, 0);
  EXPECT_FALSE(QuitPosted());
  SendMessageA(Shell.mainWindow, WM_COMMAND, 40001, 0);   // Exit: refused with a beep
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, Shell.mainWindow, WM_CLOSE, WM_CLOSE, PM_REMOVE));
  ModalPopupActive = false;
  SendMessageA(Shell.mainWindow, WM_COMMAND, 40001, 0);
  EXPECT_TRUE(PeekMessageA(&m, Shell.mainWindow, WM_CLOSE, WM_CLOSE, PM_REMOVE));
}

TEST_F(MainWindowTest, ExitIsIgnoredWhileTheEngineRuns) {
  EngineRunning = true;
  SendMessageA(Shell.mainWindow, WM_COMMAND, 40001, 0);
  EngineRunning = false;
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, Shell.mainWindow, WM_CLOSE, WM_CLOSE, PM_REMOVE));
}
