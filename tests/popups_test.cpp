// The program's own message box, message popup, debug box, placement rules,
// modal protocol and queue helpers, driven as real windows under Xvfb. The
// message box runs on the test's thread; a second thread plays the user: it
// finds the box with FindWindow, reads its text from the hidden Static child
// and posts keys and clicks.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "shell/popups.h"
#include "shell/shell_state.h"
#include "shell/view_windows.h"

namespace {
// Checks how the popup functions treat the user's answers, the message queue, the focus and the
// screen position. ShowMessageBox holds the test's thread until it is answered, so tests that use
// it start a worker thread first, which waits in FindBox, posts the answer and is joined before
// its results are read. Messages that reach the test windows pass through RecordingProc into the
// shared list of records, which shows what was dispatched, in what order and whether a box was up.
// The fixture registers the window classes and makes the windows once; before each test it resets
// the global state, empties the queue and then clears the list.
struct Received { UINT message; WPARAM wParam; bool duringBox; };
std::vector<Received> received;   // user messages that reached the test main window or view

// A message sent to the test main window that keeps its thread until the
// user has given what a busy program would find queued when it looks again.
const UINT kHoldMessage = WM_APP + 77;
// Events that one test creates and closes itself; RecordingProc touches them just when
// kHoldMessage arrives, so other tests must not send that message.
HANDLE Holding, UserDone;

LRESULT CALLBACK RecordingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // Blocks the thread that owns the window, so whatever is posted meanwhile piles up in its queue.
  // The wait ends after 10 s at the latest, so a user thread that fails cannot hang the run.
  if (m == kHoldMessage) {
    SetEvent(Holding);
    WaitForSingleObject(UserDone, 10000);
    return 0;
  }
  // WM_USER is 1024, so the test's own numbers (1024, 1025, WM_APP and up) are recorded, while
  // paints and mouse moves are not and cannot upset the counts. The box state is copied now,
  // because by the time a test reads the record the box has gone.
  if (m >= WM_USER || m == WM_KEYDOWN || m == WM_LBUTTONDOWN) received.push_back({m, wp, Shell.messageBoxUp});
  return DefWindowProcA(w, m, wp, lp);
}

// The window belongs to the thread that calls this, and messages posted to it wait in that
// thread's queue. It must therefore be called on the test's thread, which is the one that pumps.
HWND MakeWindow(const char* title) {
  return CreateWindowExA(0, "POPUPS_TEST_WINDOW", title, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

class PopupsTest : public ::testing::Test {
 protected:
  // Runs once, before the first test. The popup classes must exist before a box or popup can be
  // created, and their names are the ones FindBox and FindOwnWindow search for. One WNDCLASSA is
  // reused: RegisterClassA takes what it holds at the time of the call, so changing it afterwards
  // does not touch the classes already registered.
  static void SetUpTestSuite() {
    HINSTANCE inst = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.style = CS_OWNDC | CS_SAVEBITS | CS_BYTEALIGNCLIENT;
    wc.lpfnWndProc = PopupWndProc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "KELVARION_MESSAGE";
    RegisterClassA(&wc);
    wc.style = 0;
    wc.lpfnWndProc = DebugBoxWndProc;
    wc.lpszClassName = "JOQ_DEBUG";
    RegisterClassA(&wc);
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "POPUPS_TEST_WINDOW";
    RegisterClassA(&wc);
    Shell.mainWindow = MakeWindow("Ostrevan");
    Views.regions = MakeWindow("Regions");
    Views.multiTrack = MakeWindow("MultiTrack");
    Views.fileView = MakeWindow("File");
  }
  void SetUp() override {
    // A fixed screen size, independent of the real display, keeps the expected coordinates
    // constant. Option 4 is the centre and monitor configuration 0 a single monitor, as the
    // placement table shows.
    Shell.screen.width = 1280;
    Shell.screen.height = 1024;
    SetPopupPositionOption(4);
    SetMonitorConfigurationOption(0);
    ModalPopupActive = false;
    FKeyRecallBlocked = false;
    Shell.focusedView = nullptr;
    // Pump first, clear second: messages left over from the previous test are dispatched into the
    // list here and then thrown away. The other way round they would count in the next test.
    Pump();
    received.clear();
  }
  static void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      // A quit left behind by an earlier test is taken off the queue and dropped, so it cannot
      // answer the next box.
      if (m.message == WM_QUIT) continue;
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
};

// A top-level window of this process with that class and title: other test
// programs run on the same display at the same time.
HWND FindOwnWindow(const char* className, const char* title) {
  // FindWindowExA continues after the window it is given, so the loop walks through all top-level
  // windows that match until one has this process's id. Hidden windows are found too, which lets
  // the tests use a null result as proof that a box was destroyed and not just hidden.
  for (HWND w = FindWindowExA(nullptr, nullptr, className, title); w;
       w = FindWindowExA(nullptr, w, className, title)) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == GetCurrentProcessId()) return w;
  }
  return nullptr;
}

// Polls for about 5 s (500 tries, 10 ms apart). The visibility check matters because a window can
// be found before it is shown; a null result makes the worker give up without posting an answer.
HWND FindBox(const char* caption) {
  for (int i = 0; i < 500; ++i) {
    HWND w = FindOwnWindow("KELVARION_MESSAGE", caption);
    if (w && IsWindowVisible(w)) return w;
    Sleep(10);
  }
  return nullptr;
}

// Reading the text of a window in the same process sends it a message, so when a worker calls
// this, the box's thread must be handling messages. The marker text for a missing child makes a
// failed comparison explain itself.
std::string StaticText(HWND box) {
  HWND child = FindWindowExA(box, nullptr, "Static", nullptr);
  if (!child) return "<no Static child>";
  char text[2048] = {};
  GetWindowTextA(child, text, sizeof text);
  return text;
}

// Centre of a button, from the layout: buttons end 10 pixels above the client
// bottom; OK-Cancel and Yes-No at 10 from each side, the third one centred.
POINT ButtonCentre(HWND box, int type, int button) {
  RECT c;
  GetClientRect(box, &c);
  int bw, bh;
  SkinButtonSize(&bw, &bh);
  const int left10 = 10, right10 = c.right - 10 - bw, centre = (c.right - bw) / 2;
  // The centred place serves the OK box and unknown types, whose single button is in the middle.
  // With a client width of 300 and buttons 80 wide, the left edges are 10, 110 and 210, so the
  // centres lie at x = 50, 150 and 250.
  int left = centre;
  if (type == kMbOkCancel) left = button == kButtonOk ? left10 : right10;
  if (type == kMbYesNo) left = button == kButtonYes ? left10 : right10;
  if (type == kMbYesNoCancel) left = button == kButtonYes ? left10 : button == kButtonNo ? centre : right10;
  return {left + bw / 2, c.bottom - 10 - bh / 2};
}

// For kKey the argument is a virtual key code and for kClick a button id; the three ways of
// closing ignore it.
enum Action { kKey, kClick, kSysClose, kWmClose, kAltF4 };
// An ignoredKey of 0 means that no such key is tried. The expected answers are the Windows ids: 1
// OK, 2 Cancel, 6 Yes, 7 No.
struct BoxCase { const char* name; int type; WPARAM ignoredKey; Action action; int arg; int expected; };

// Together the rows fix these rules: Enter takes OK or Yes; Esc answers Cancel and is ignored
// where there is no Cancel; a letter counts just where its button exists. Closing the box answers
// Cancel if there is one, else No in a Yes-No box and OK in an OK box.
const BoxCase kBoxCases[] = {
    {"ok_enter", kMbOk, 0, kKey, VK_RETURN, 1},
    {"ok_space", kMbOk, 0, kKey, VK_SPACE, 1},
    {"ok_esc_ignored", kMbOk, VK_ESCAPE, kKey, VK_RETURN, 1},
    {"ok_n_ignored", kMbOk, 'N', kKey, VK_SPACE, 1},
    {"ok_click", kMbOk, 0, kClick, kButtonOk, 1},
    {"ok_sysclose", kMbOk, 0, kSysClose, 0, 1},
    {"okcancel_enter", kMbOkCancel, 0, kKey, VK_RETURN, 1},
    {"okcancel_esc", kMbOkCancel, 0, kKey, VK_ESCAPE, 2},
    {"okcancel_y_ignored", kMbOkCancel, 'Y', kKey, VK_ESCAPE, 2},
    {"okcancel_click_ok", kMbOkCancel, 0, kClick, kButtonOk, 1},
    {"okcancel_click_cancel", kMbOkCancel, 0, kClick, kButtonCancel, 2},
    {"okcancel_altf4", kMbOkCancel, 0, kAltF4, 0, 2},
    {"ync_enter", kMbYesNoCancel, 0, kKey, VK_RETURN, 6},
    {"ync_esc", kMbYesNoCancel, 0, kKey, VK_ESCAPE, 2},
    {"ync_n", kMbYesNoCancel, 0, kKey, 'N', 7},
    {"ync_y", kMbYesNoCancel, 0, kKey, 'Y', 6},
    {"ync_click_yes", kMbYesNoCancel, 0, kClick, kButtonYes, 6},
    {"ync_click_no", kMbYesNoCancel, 0, kClick, kButtonNo, 7},
    {"ync_click_cancel", kMbYesNoCancel, 0, kClick, kButtonCancel, 2},
    {"ync_wmclose", kMbYesNoCancel, 0, kWmClose, 0, 2},
    {"yn_enter", kMbYesNo, 0, kKey, VK_RETURN, 6},
    {"yn_n", kMbYesNo, 0, kKey, 'N', 7},
    {"yn_esc_ignored", kMbYesNo, VK_ESCAPE, kKey, 'Y', 6},
    {"yn_click_no", kMbYesNo, 0, kClick, kButtonNo, 7},
    {"yn_sysclose", kMbYesNo, 0, kSysClose, 0, 7},
    {"yn_altf4", kMbYesNo, 0, kAltF4, 0, 7},
    {"unknown_type_is_ok", 99, 'N', kKey, VK_RETURN, 1},
};

TEST_F(PopupsTest, EveryTypeAnswersItsKeysClicksAndClose) {
  for (const BoxCase& c : kBoxCases) {
    SCOPED_TRACE(c.name);
    std::string caption = std::string("NOTICE! ") + c.name;
    std::string seenText;
    // Starts true so that rows without an ignored key pass the check below.
    bool stillOpenAfterIgnoredKey = true;
    std::thread user([&] {
      HWND box = FindBox(caption.c_str());
      if (!box) return;
      seenText = StaticText(box);
      if (c.ignoredKey) {
        PostMessageA(box, WM_KEYDOWN, c.ignoredKey, 0);
        // Gives the box time to handle the key; without the pause it would still be up simply
        // because it had not looked yet.
        Sleep(150);
        stillOpenAfterIgnoredKey = IsWindow(box) && IsWindowVisible(box);
      }
      switch (c.action) {
        case kKey: PostMessageA(box, WM_KEYDOWN, c.arg, 0); break;
        case kClick: {
          POINT p = ButtonCentre(box, c.type, c.arg);
          PostMessageA(box, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
          break;
        }
        case kSysClose: PostMessageA(box, WM_SYSCOMMAND, SC_CLOSE, 0); break;
        case kWmClose: PostMessageA(box, WM_CLOSE, 0, 0); break;
        // The lParam is that of a real Alt+F4: repeat count 1, and bit 29 set to say that Alt is
        // held.
        case kAltF4: PostMessageA(box, WM_SYSKEYDOWN, VK_F4, 1 | (1 << 29)); break;
      }
    });
    int result = ShowMessageBox(nullptr, "Trouble Opening File!\n(File Possibly No Longer Exists)", caption.c_str(),
                                MB_ICONEXCLAMATION, c.type, -1, -1);
    // The thread writes its results through references without a lock, so they may be read only
    // after the join.
    user.join();
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(seenText, "Trouble Opening File!\n(File Possibly No Longer Exists)");
    EXPECT_TRUE(stillOpenAfterIgnoredKey);
    EXPECT_EQ(FindOwnWindow("KELVARION_MESSAGE", caption.c_str()), nullptr);
    EXPECT_FALSE(Shell.messageBoxUp);
    EXPECT_FALSE(ModalPopupActive);
  }
}

// A busy program reads its queue late: the input waiting when the box looks
// again is taken in the order it was given. A click on a view given before the
// answer is dropped; a key given after the answer stays for the view.
TEST_F(PopupsTest, InputWaitingBehindTheAnswerIsTakenInTheOrderItWasGiven) {
  // Both events are manual-reset and start unsignalled, so a wait that begins after the signal
  // still succeeds.
  Holding = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  UserDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread worker([&] {
    HWND box = FindBox("WARNING!");
    if (!box) return;
    // A second thread has to do the posting, because SendMessageA below blocks the worker until
    // RecordingProc returns. The sequence is: the box's thread enters the hold and sets Holding,
    // this thread queues click, Esc and 'A', then UserDone lets the box go on and find all three
    // waiting.
    std::thread user([&] {
      if (WaitForSingleObject(Holding, 10000) == WAIT_OBJECT_0) {
        PostMessageA(Views.multiTrack, WM_LBUTTONDOWN, 0, 0);
        // The pauses keep the posts apart in time, so their message times can differ and show the
        // order in which they were given.
        Sleep(20);
        PostMessageA(box, WM_KEYDOWN, VK_ESCAPE, 0);
        Sleep(20);
        PostMessageA(Views.multiTrack, WM_KEYDOWN, 'A', 0);
      }
      SetEvent(UserDone);
    });
    SendMessageA(Shell.mainWindow, kHoldMessage, 0, 0);
    user.join();
  });
  int result = ShowMessageBox(nullptr, "Are You Sure?", "WARNING!", MB_ICONQUESTION, kMbOkCancel, -1, -1);
  worker.join();
  // The worker joins the user thread before it ends, so after its own join nobody uses the handles
  // any more.
  CloseHandle(Holding);
  CloseHandle(UserDone);
  EXPECT_EQ(result, 2);
  EXPECT_TRUE(received.empty()) << "nothing may be dispatched to other windows while the box is up";
  Pump();
  // Exactly one record proves both halves: had the click survived it would come first, and had the
  // box swallowed the later key the list would be empty.
  ASSERT_EQ(received.size(), 1u) << "first message the view got: " << (received.empty() ? 0 : received[0].message);
  EXPECT_EQ(received[0].message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(received[0].wParam, static_cast<WPARAM>('A'));
}

TEST_F(PopupsTest, MessagesPostedToOtherWindowsArriveAfterTheBoxInOrder) {
  // Taken here because inside the worker the same call would give the worker's own id. The thread
  // message posted below has no window and needs this id to reach the queue.
  const DWORD uiThread = GetCurrentThreadId();
  std::thread worker([&] {
    HWND box = FindBox("WARNING!");
    if (!box) return;
    PostMessageA(Shell.mainWindow, 1024, 0, 0);           // engine stopped
    PostMessageA(Views.multiTrack, WM_LBUTTONDOWN, 0, 0);  // a click on a view: input, dropped
    PostMessageA(Shell.mainWindow, 1025, 3, 20);
    PostThreadMessageA(uiThread, WM_APP + 40, 0, 0);
    // Leaves the box time to meet the four messages while it is still up. If Esc followed at once,
    // they might never be handled during the box.
    Sleep(200);
    PostMessageA(box, WM_KEYDOWN, VK_ESCAPE, 0);
  });
  int result = ShowMessageBox(nullptr, "Are You Sure?", "WARNING!", MB_ICONQUESTION, kMbOkCancel, -1, -1);
  worker.join();
  EXPECT_EQ(result, 2);
  EXPECT_TRUE(received.empty()) << "nothing may be dispatched to other windows while the box is up";
  // The main loop takes them now: same order, nothing lost, the click dropped.
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    // A message without a window is not delivered to a window procedure by DispatchMessageA, so it
    // is recorded by hand; the others are recorded by RecordingProc.
    if (!m.hwnd) received.push_back({m.message, m.wParam, Shell.messageBoxUp});
    DispatchMessageA(&m);
  }
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0].message, 1024u);
  EXPECT_EQ(received[1].message, 1025u);
  EXPECT_EQ(received[1].wParam, 3u);
  EXPECT_EQ(received[2].message, static_cast<UINT>(WM_APP + 40));
  for (const Received& r : received) EXPECT_FALSE(r.duringBox);
}

TEST_F(PopupsTest, QuitDuringTheBoxAnswersCancelAndStaysQueued) {
  const DWORD uiThread = GetCurrentThreadId();
  std::thread worker([&] {
    // No key or click is sent, so the quit alone has to end the box. The exit code 7 is checked
    // afterwards to show that the same quit is still there for the main loop.
    if (FindBox("NOTICE!")) PostThreadMessageA(uiThread, WM_QUIT, 7, 0);
  });
  int result = ShowMessageBox(nullptr, "Save Current Session?", "NOTICE!", MB_ICONQUESTION, kMbYesNoCancel, -1, -1);
  worker.join();
  EXPECT_EQ(result, 2);
  MSG m;
  bool quit = false;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
    if (m.message == WM_QUIT) { quit = true; EXPECT_EQ(m.wParam, 7u); }
  EXPECT_TRUE(quit);
}

TEST_F(PopupsTest, ModalProtocolSetsAndClearsTheFlagsAndDisablesTheViews) {
  // A snapshot taken by the user thread while the box is up; the checks wait until that thread has
  // been joined.
  struct Seen { bool modal, fkeys, regionsEnabled, multiTrackEnabled, fileViewEnabled, mainEnabled, boxUp; HWND boxWindow, box; };
  // With the flag clear, the box sets it, blocks the F-key recall, disables the Regions and
  // MultiTrack views and undoes all this at the end. With the flag already set, as under another
  // popup, it leaves the views and the recall alone and the flag stays set afterwards.
  for (bool alreadySet : {false, true}) {
    SCOPED_TRACE(alreadySet ? "already set" : "clear");
    ModalPopupActive = alreadySet;
    FKeyRecallBlocked = false;
    Seen seen = {};
    std::thread user([&] {
      HWND box = FindBox("WARNING!");
      if (!box) return;
      seen = {ModalPopupActive.load(), FKeyRecallBlocked.load(), IsWindowEnabled(Views.regions) != 0,
              IsWindowEnabled(Views.multiTrack) != 0, IsWindowEnabled(Views.fileView) != 0,
              IsWindowEnabled(Shell.mainWindow) != 0, Shell.messageBoxUp, Shell.messageBoxWindow, box};
      PostMessageA(box, WM_KEYDOWN, VK_RETURN, 0);
    });
    EXPECT_EQ(ShowMessageBox(nullptr, "Out Of Memory!", "WARNING!", MB_ICONEXCLAMATION, kMbOk, -1, -1), 1);
    user.join();
    ASSERT_NE(seen.box, nullptr);
    EXPECT_TRUE(seen.modal);
    EXPECT_EQ(seen.fkeys, !alreadySet);
    EXPECT_EQ(seen.regionsEnabled, alreadySet);
    EXPECT_EQ(seen.multiTrackEnabled, alreadySet);
    EXPECT_TRUE(seen.fileViewEnabled);
    EXPECT_TRUE(seen.mainEnabled);
    EXPECT_TRUE(seen.boxUp);
    EXPECT_EQ(seen.boxWindow, seen.box);
    EXPECT_EQ(ModalPopupActive.load(), alreadySet);
    EXPECT_FALSE(FKeyRecallBlocked);
    EXPECT_TRUE(IsWindowEnabled(Views.regions));
    EXPECT_TRUE(IsWindowEnabled(Views.multiTrack));
    EXPECT_FALSE(Shell.messageBoxUp);
    EXPECT_EQ(Shell.messageBoxWindow, nullptr);
  }
  ModalPopupActive = false;
}

TEST_F(PopupsTest, BoxSizeFollowsTheTextAndItsPlace) {
  struct SizeCase { std::string text; int x, y; };
  std::string manyWords;
  for (int i = 0; i < 60; ++i) manyWords += "Region ";
  // Three ways to reach a width: no text, which gives the minimum size; text that can wrap, at a
  // given place; and one word of 200 letters that offers no place to break.
  const SizeCase cases[] = {{"", -1, -1}, {manyWords, 200, 150}, {std::string(200, 'W'), -1, -1}};
  RECT client[3] = {}, window[3] = {};
  for (int i = 0; i < 3; ++i) {
    std::thread user([&] {
      HWND box = FindBox("SIZE");
      if (!box) return;
      GetClientRect(box, &client[i]);
      GetWindowRect(box, &window[i]);
      PostMessageA(box, WM_KEYDOWN, VK_RETURN, 0);
    });
    ShowMessageBox(nullptr, cases[i].text.c_str(), "SIZE", 0, kMbOkCancel, cases[i].x, cases[i].y);
    user.join();
  }
  // Empty: at least 70 x 130 client pixels, placed in the centre of 1280 x 1024
  EXPECT_GE(client[0].right, 70);
  EXPECT_GE(client[0].bottom, 130);
  // (placed by its client size; the frame adds to the right and bottom)
  EXPECT_EQ(window[0].left, (1280 - client[0].right) / 2);
  EXPECT_EQ(window[0].top, (1024 - client[0].bottom) / 2);
  // Many words wrap at 600 pixels: no wider than 670, several lines high.
  EXPECT_LE(client[1].right, 670);
  // The lower bound makes sure that the text really uses the width before it wraps, instead of
  // forming a narrow, tall box.
  EXPECT_GT(client[1].right, 400);
  EXPECT_GT(client[1].bottom, client[0].bottom + 30);
  EXPECT_EQ(window[1].left, 200);
  EXPECT_EQ(window[1].top, 150);
  // One word wider than 600 pixels widens the box.
  EXPECT_GT(client[2].right, 670);
}

// What the box finds when it leaves the screen, and what moves after that.
struct BoxLeaving {
  // Atomic because the user thread stores the handle while the hook reads it on the test's thread.
  // The other fields are written and read on the test's thread alone.
  std::atomic<HWND> box{nullptr};
  bool gone = false, viewEnabled = false;
  HWND focus = nullptr;
  std::string after;   // each window activated, focused or restacked after the box went ("TITLE focused")
} Leaving;

// Sees messages sent to windows of the hooked thread before their procedures do. The box's
// position change with SWP_HIDEWINDOW marks the moment it leaves: focus and view state are
// captured once, and from then on activations, focus changes and restacks of other windows are
// logged.
LRESULT CALLBACK WatchTheBoxLeave(int code, WPARAM wp, LPARAM lp) {
  const CWPSTRUCT& c = *reinterpret_cast<const CWPSTRUCT*>(lp);
  // The lParam is a WINDOWPOS just for this message, so the message test must stay in front of the
  // cast. A change without SWP_NOZORDER is one that may alter the stacking.
  const bool restack = c.message == WM_WINDOWPOSCHANGING &&
                       !(reinterpret_cast<const WINDOWPOS*>(c.lParam)->flags & SWP_NOZORDER);
  if (code == HC_ACTION && c.hwnd == Leaving.box && !Leaving.gone && c.message == WM_WINDOWPOSCHANGING &&
      (reinterpret_cast<const WINDOWPOS*>(c.lParam)->flags & SWP_HIDEWINDOW)) {
    Leaving.gone = true;
    // GetFocus answers for the calling thread; this works because the hook runs on the thread that
    // owns the box and the views.
    Leaving.focus = GetFocus();
    Leaving.viewEnabled = IsWindowEnabled(Views.multiTrack) != 0;
  } else if (code == HC_ACTION && Leaving.gone && c.hwnd != Leaving.box &&
             (c.message == WM_ACTIVATE || c.message == WM_SETFOCUS || restack)) {
    char title[64] = {};
    GetWindowTextA(c.hwnd, title, sizeof title);
    Leaving.after += std::string(title) + (c.message == WM_ACTIVATE ? " activated\n"
                                           : c.message == WM_SETFOCUS ? " focused\n" : " restacked\n");
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

// The focus goes back to the remembered view while the box is still up, and
// the box goes last: nothing is activated, focused or restacked once it has
// left the screen, so what it covered can be drawn at once.
TEST_F(PopupsTest, FocusReturnsToTheRememberedViewBeforeTheBoxGoes) {
  Shell.focusedView = Views.multiTrack;
  Leaving.box = nullptr;
  Leaving.gone = false;
  Leaving.after.clear();
  HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, WatchTheBoxLeave, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  std::thread user([&] {
    HWND box = FindBox("FOCUS");
    // Stored before Enter is posted; otherwise the box could close before the hook knows which
    // window to watch.
    Leaving.box = box;
    if (box) PostMessageA(box, WM_KEYDOWN, VK_RETURN, 0);
  });
  ShowMessageBox(nullptr, "x", "FOCUS", 0, kMbOk, -1, -1);
  user.join();
  UnhookWindowsHookEx(hook);
  EXPECT_EQ(GetFocus(), Views.multiTrack);
  EXPECT_EQ(Shell.focusedView, Views.multiTrack);
  ASSERT_TRUE(Leaving.gone);
  EXPECT_EQ(Leaving.focus, Views.multiTrack);
  EXPECT_TRUE(Leaving.viewEnabled);
  EXPECT_EQ(Leaving.after, "");
  Shell.focusedView = nullptr;
}

// ---- placement ----

struct PlaceCase { const char* name; int sw, sh, option, monitors, x, y, w, h, ex, ey; };
// The expected places can be worked out by hand. On 1280 x 1024 a 200 x 100 popup is centred on
// the quarter lines: left 320 - 100 = 220, centre 640 - 100 = 540, top 256 - 50 = 206. Where a
// large one would not fit, it keeps 100 pixels from the edge: 1280 - 700 - 100 = 480. Given places
// that run off the screen end 10 pixels inside it: 1280 - 200 - 10 = 1070. A popup across the seam
// ends 10 before it: 1024 - 300 - 10 = 714.
const PlaceCase kPlaceCases[] = {
    {"top_left", 1280, 1024, 0, 0, -1, -1, 200, 100, 220, 206},
    {"top_left_wide", 1280, 1024, 0, 0, -1, -1, 700, 600, 100, 100},
    {"top_center", 1280, 1024, 1, 0, -1, -1, 200, 100, 540, 206},
    {"top_right", 1280, 1024, 2, 0, -1, -1, 200, 100, 860, 206},
    {"top_right_wide", 1280, 1024, 2, 0, -1, -1, 700, 100, 480, 206},
    {"center_left", 1280, 1024, 3, 0, -1, -1, 200, 100, 220, 462},
    {"center", 1280, 1024, 4, 0, -1, -1, 200, 100, 540, 462},
    {"center_right", 1280, 1024, 5, 0, -1, -1, 200, 100, 860, 462},
    {"bottom_left", 1280, 1024, 6, 0, -1, -1, 200, 100, 220, 718},
    {"bottom_center", 1280, 1024, 7, 0, -1, -1, 200, 100, 540, 718},
    {"bottom_right_wide", 1280, 1024, 8, 0, -1, -1, 700, 600, 480, 324},
    {"x_only_minus_one_recomputes_y", 1280, 1024, 4, 0, -1, 300, 200, 100, 540, 462},
    {"bad_option_is_center", 1280, 1024, 12, 0, -1, -1, 200, 100, 540, 462},
    {"given_kept", 1280, 1024, 4, 0, 30, 40, 200, 100, 30, 40},
    {"given_off_right_and_bottom", 1280, 1024, 4, 0, 1200, 1000, 200, 100, 1070, 914},
    {"dual_lr_centred_moves_left_of_seam", 2048, 768, 4, 1, -1, -1, 300, 100, 714, 334},
    {"dual_lr_not_crossing_kept", 2048, 768, 4, 1, 1100, 10, 300, 100, 1100, 10},
    {"dual_tb_centred_moves_above_seam", 1280, 2048, 4, 2, -1, -1, 200, 300, 540, 714},
    {"negative_left_alone", 1280, 1024, 4, 0, -50, 10, 200, 100, -50, 10},
};

TEST_F(PopupsTest, PlacementTable) {
  for (const PlaceCase& c : kPlaceCases) {
    SCOPED_TRACE(c.name);
    Shell.screen.width = c.sw;
    Shell.screen.height = c.sh;
    SetPopupPositionOption(c.option);
    SetMonitorConfigurationOption(c.monitors);
    // Copies, because the function writes the place back through the pointers.
    int x = c.x, y = c.y;
    PlacePopupByOption(&x, &y, c.w, c.h);
    EXPECT_EQ(x, c.ex);
    EXPECT_EQ(y, c.ey);
  }
}

TEST_F(PopupsTest, FollowMousePlacesBesideTheCursor) {
  SetPopupPositionOption(9);
  SetCursorPos(300, 200);
  POINT p;
  // Read back rather than assumed, so the check holds even if the cursor did not land exactly on
  // 300, 200.
  GetCursorPos(&p);
  int x = -1, y = -1;
  PlacePopupByOption(&x, &y, 100, 50);
  EXPECT_EQ(x, p.x + 10);
  EXPECT_EQ(y, p.y + 10);
}

TEST_F(PopupsTest, ClampToMonitorHalf) {
  Shell.screen.width = 2048;
  Shell.screen.height = 1536;
  SetMonitorConfigurationOption(0);
  // 200 wide and 200 high, across both seams of a 2048 x 1536 screen (x = 1024 and y = 768), so
  // the monitor configuration alone decides what moves.
  RECT r = {900, 700, 1100, 900};
  ClampRectToMonitorHalf(&r, nullptr, nullptr, 0, 0);
  EXPECT_EQ(r.left, 900);   // Single: nothing
  SetMonitorConfigurationOption(1);
  ClampRectToMonitorHalf(&r, nullptr, nullptr, 0, 0);
  // The whole rectangle slides until it ends at the seam, 1024 - 200 = 824, and keeps its size.
  // Unlike PlacePopupByOption, no 10 pixel gap is left.
  EXPECT_EQ(r.left, 824);
  EXPECT_EQ(r.right, 1024);
  EXPECT_EQ(r.top, 700);
  // The second form takes a corner and a size instead of a rectangle and must give the same
  // result.
  int x = 900, y = 700;
  ClampRectToMonitorHalf(nullptr, &x, &y, 200, 200);
  EXPECT_EQ(x, 824);
  EXPECT_EQ(y, 700);
  SetMonitorConfigurationOption(2);
  r = {900, 700, 1100, 900};
  ClampRectToMonitorHalf(&r, nullptr, nullptr, 0, 0);
  EXPECT_EQ(r.top, 568);
  EXPECT_EQ(r.bottom, 768);
  EXPECT_EQ(r.left, 900);
  x = 900, y = 700;
  ClampRectToMonitorHalf(nullptr, &x, &y, 200, 200);
  EXPECT_EQ(y, 568);
}

TEST_F(PopupsTest, MovePopupNearCursorStaysOnTheScreen) {
  HWND w = MakeWindow("near cursor");
  SetWindowPos(w, nullptr, 0, 0, 200, 100, SWP_NOZORDER | SWP_NOMOVE);
  // Close to the lower right corner, so both directions overflow: 1250 + 10 + 200 = 1460 is past
  // 1280, giving 1280 - 200 = 1080, and 1000 + 10 + 100 = 1110 is past 1024, giving 924.
  SetCursorPos(1250, 1000);
  POINT p;
  GetCursorPos(&p);
  MovePopupNearCursor(w, 10, 10);
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r.right - r.left, 200);
  EXPECT_EQ(r.left, p.x + 10 + 200 > 1280 ? 1080 : p.x + 10);
  EXPECT_EQ(r.top, p.y + 10 + 100 > 1024 ? 924 : p.y + 10);
  EXPECT_TRUE(IsWindowVisible(w));
  DestroyWindow(w);
}

// ---- message popup and debug box ----

TEST_F(PopupsTest, MessagePopupOpenEndedAndTimed) {
  // The popup takes its title and text from these two global buffers, so they must be filled
  // before the call.
  std::strcpy(PopupTitle, "Ostrevan");
  std::strcpy(PopupPrompt, "Shutdown In Progress");
  ShowMessagePopup(-1, -1, 200, 64, -1, -1);
  HWND w = MessagePopupWindow;
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(FindOwnWindow("KELVARION_MESSAGE", "Ostrevan"), w);
  EXPECT_EQ(StaticText(w), "Shutdown In Progress");
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r.left, 540);
  EXPECT_EQ(r.top, 480);
  EXPECT_FALSE(ModalPopupActive);
  ShowMessagePopup(-1, -1, 200, 64, -1, -1);   // a second one replaces the first
  // The variable still holds the first popup's handle here, so this checks the old window and not
  // its replacement.
  EXPECT_FALSE(IsWindow(w));
  w = MessagePopupWindow;
  CloseMessagePopup();
  EXPECT_EQ(MessagePopupWindow, nullptr);
  EXPECT_FALSE(IsWindow(w));

  // Timed with a stop message: ends as soon as it arrives.
  PostMessageA(Shell.mainWindow, WM_APP + 7, 0, 0);
  // The stop message is already queued, since the timed call does not return before it ends.
  // Finishing within 2 s of the 5 s allowed shows that the message ended it, not the time.
  DWORD start = GetTickCount();
  ShowMessagePopup(10, 10, 200, 64, 5000, WM_APP + 7);
  EXPECT_LT(GetTickCount() - start, 2000u);
  EXPECT_EQ(MessagePopupWindow, nullptr);

  // Closed by the user: the handle is forgotten.
  ShowMessagePopup(-1, -1, 200, 64, -1, -1);
  SendMessageA(MessagePopupWindow, WM_CLOSE, 0, 0);
  EXPECT_EQ(MessagePopupWindow, nullptr);
}

TEST_F(PopupsTest, DebugBoxShowsClearsAndCloses) {
  ShowDebugValues(1, 2, 3, 4, 'x');   // not open: ignored
  EXPECT_EQ(DebugBox.values[0], 0);
  OpenDebugBox();
  ASSERT_NE(DebugBox.window, nullptr);
  EXPECT_EQ(FindOwnWindow("JOQ_DEBUG", "DYM Debug Info"), DebugBox.window);
  RECT r;
  GetWindowRect(DebugBox.window, &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 100);
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_EQ(r.bottom - r.top, 150);
  char text[256];
  ShowDebugValues(-5, 7, 0, 0, 'i');
  FormatDebugBoxText(text, sizeof text);
  EXPECT_NE(std::string(text).find(" Param1 = -5"), std::string::npos) << text;
  EXPECT_NE(std::string(text).find(" Param2 = 7"), std::string::npos) << text;
  // The last argument picks the format: the same -1 that 'i' would show signed appears as
  // 4294967295 with 'u', while 'x' pads to six digits, so 255 becomes 0x0000ff.
  ShowDebugValues(-1, 255, 0, 0, 'u');
  FormatDebugBoxText(text, sizeof text);
  EXPECT_NE(std::string(text).find(" Param1 = 4294967295"), std::string::npos) << text;
  ShowDebugValues(-1, 255, 0, 1, 'x');
  FormatDebugBoxText(text, sizeof text);
  EXPECT_NE(std::string(text).find(" Param2 = 0x0000ff"), std::string::npos) << text;
  EXPECT_NE(std::string(text).find(" Param4 = 0x000001"), std::string::npos) << text;
  SendMessageA(DebugBox.window, WM_LBUTTONDOWN, 0, 0);
  EXPECT_EQ(DebugBox.values[1], 0);
  // Kept because closing clears the stored handle, and the last check still needs it. The 9 shown
  // next makes the later zero prove that closing resets the values.
  HWND w = DebugBox.window;
  ShowDebugValues(9, 0, 0, 0, 'x');
  SendMessageA(w, WM_CLOSE, 0, 0);
  EXPECT_EQ(DebugBox.window, nullptr);
  EXPECT_EQ(DebugBox.values[0], 0);
  EXPECT_FALSE(IsWindow(w));
}

// ---- queue helpers ----

TEST_F(PopupsTest, WaitPumpingMessagesStopsOnItsMessageAndDropsButtonDowns) {
  PostMessageA(Shell.mainWindow, WM_APP + 1, 0, 0);
  DWORD start = GetTickCount();
  EXPECT_EQ(WaitPumpingMessages(5000, WM_APP + 1), 1);
  EXPECT_LT(GetTickCount() - start, 2000u);

  PostMessageA(Shell.mainWindow, WM_KEYDOWN, 'A', 0);
  PostMessageA(Shell.mainWindow, WM_LBUTTONDOWN, 0, 0);
  PostMessageA(Shell.mainWindow, WM_APP + 2, 0, 0);
  start = GetTickCount();
  // No stop message comes, so the wait runs its full time and answers 0. The bound of 90 ms leaves
  // room for the coarse tick count.
  EXPECT_EQ(WaitPumpingMessages(100, WM_APP + 9), 0);
  EXPECT_GE(GetTickCount() - start, 90u);
  // The key and the click are both gone, as RecordingProc would have recorded them. The first
  // wait's stop message is absent too: it was consumed, not dispatched.
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].message, static_cast<UINT>(WM_APP + 2));

  PostQuitMessage(4);
  EXPECT_EQ(WaitPumpingMessages(2000, WM_APP + 9), 0);
  MSG m;
  EXPECT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE) && m.message == WM_QUIT);
}

TEST_F(PopupsTest, FlushesKeepOtherMessagesAndTheQuit) {
  PostMessageA(Shell.mainWindow, WM_KEYDOWN, 'A', 0);
  PostMessageA(Shell.mainWindow, WM_CHAR, 'a', 0);
  PostMessageA(Shell.mainWindow, WM_SYSKEYUP, VK_MENU, 0);
  PostMessageA(Shell.mainWindow, WM_MOUSEMOVE, 0, 0);
  PostMessageA(Shell.mainWindow, WM_APP + 3, 0, 0);
  // Windows hands out a quit after the posted messages, which is why it is expected last although
  // both flushes run in between.
  PostQuitMessage(5);
  FlushKeyboardMessages();
  EXPECT_EQ(FlushMouseMessages(), 0);
  std::vector<UINT> left;
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) left.push_back(m.message);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0], static_cast<UINT>(WM_APP + 3));
  EXPECT_EQ(left[1], static_cast<UINT>(WM_QUIT));
}

TEST_F(PopupsTest, PollForCancelAnswersEscOnly) {
  EXPECT_EQ(PollForCancel(), 0);
  PostMessageA(Shell.mainWindow, WM_KEYDOWN, 'A', 0);
  // A key other than Esc is taken off the queue and answers 0. One call handles one message, so a
  // caller has to poll repeatedly to reach an Esc behind others.
  EXPECT_EQ(PollForCancel(), 0);
  PostMessageA(Shell.mainWindow, WM_MOUSEMOVE, 0, 0);
  PostMessageA(Shell.mainWindow, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(PollForCancel(), 0);   // the mouse message first
  EXPECT_EQ(PollForCancel(), 1);
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(PopupsTest, IsKeyDownOneShotFlags) {
  // The flag makes the next question about its own key answer 1 and is used up by that. Asking
  // about another key, as with VK_MENU below, leaves it set.
  OneShotShift = true;
  EXPECT_EQ(IsKeyDown(VK_SHIFT), 1);
  EXPECT_FALSE(OneShotShift);
  EXPECT_EQ(IsKeyDown(VK_SHIFT), 0);   // no real key is held under Xvfb
  OneShotCtrl = true;
  EXPECT_EQ(IsKeyDown(VK_MENU), 0);
  EXPECT_EQ(IsKeyDown(VK_CONTROL), 1);
  EXPECT_EQ(IsKeyDown(VK_CONTROL), 0);
}
}  // namespace
