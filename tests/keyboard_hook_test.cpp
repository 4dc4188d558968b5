// The keyboard hook's decisions: which keys it swallows and what it does for
// them, as a table over the engine, modal and help states; the F-keys doing
// nothing while a dialog blocks them; and the hook installed on this thread
// seeing a posted key before the window does.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include "engine/engine_state.h"
#include "engine/engine_services.h"
#include "shell/fkey_layouts.h"
#include "shell/keyboard_hook.h"
#include "shell/shell_state.h"
#include "shell/view_windows.h"

namespace {

// Each recorder appends one word and a space, so comparing the whole string checks which actions
// ran, how often, with what argument and in what order. An empty string proves that none ran.
std::string Calls;   // what the hook asked for, in order
HWND LastActivated;

// Writes the calling thread's key table, the one GetKeyState reads, where 0x80 means held down.
// The generic and the left-hand key are set together so that they agree, and all other keys keep
// their state.
void SetKeys(bool alt, bool shift, bool ctrl) {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_MENU] = keys[VK_LMENU] = alt ? 0x80 : 0;
  keys[VK_SHIFT] = keys[VK_LSHIFT] = shift ? 0x80 : 0;
  keys[VK_CONTROL] = keys[VK_LCONTROL] = ctrl ? 0x80 : 0;
  SetKeyboardState(keys);
}

// Puts a recorder in place of each action, so that a key decision can be tested without saving a
// session, stopping an engine or opening a window.
void RecordingActions() {
  // The F-key codes are consecutive, so VK_F5 - VK_F1 + 1 logs "fkey5".
  HookActions.handleFKey = [](int vk) { Calls += "fkey" + std::to_string(vk - VK_F1 + 1) + " "; };
  HookActions.stopEngine = [](int reason) { Calls += "stop" + std::to_string(reason) + " "; };
  HookActions.saveUndoState = [](const char* label, int kind) {
    Calls += std::string("undostate:") + label + ":" + std::to_string(kind) + " ";
    return 0;
  };
  HookActions.undoEdl = [](int confirm) { Calls += "undo" + std::to_string(confirm) + " "; };
  HookActions.redoEdl = [](int confirm) { Calls += "redo" + std::to_string(confirm) + " "; };
  HookActions.saveSession = [](int mode) { Calls += "save" + std::to_string(mode) + " "; return 0; };
  HookActions.showHelpTopic = [](const char* t) { Calls += std::string("topic:") + t + " "; };
  HookActions.toggleContextHelp = [] { Calls += "togglehelp "; };
  HookActions.clearHelpZone = [] { Calls += "clearzone "; };
  HookActions.contextHelpMouse = [](UINT m, WPARAM, LPARAM) { Calls += "helpmouse" + std::to_string(m) + " "; };
  // Only records the window. Shell.focusedView does not change, so a test that goes on from the
  // new focus must set it itself.
  HookActions.activateView = [](HWND w) { LastActivated = w; Calls += "activate "; };
  HookActions.showSnapshotPopup = [] { Calls += "popup "; };
}

// The flags are the lParam of a keyboard hook: the low 16 bits hold the repeat count, here 1, bit
// 30 says the key was already down, and bit 31 that it is being released.
constexpr LPARAM kPress = 1;
constexpr LPARAM kRepeat = 1 | (1 << 30);
// Bits 30 and 31 are both set. The shift is done unsigned because bit 31 does not fit a positive
// int.
constexpr LPARAM kRelease = static_cast<LPARAM>(1u | (3u << 30));

class KeyboardHookTest : public ::testing::Test {
 protected:
  KeyboardHookActions saved;
  void SetUp() override {
    // The real actions must be saved before the recorders replace them, or TearDown would put the
    // recorders back.
    saved = HookActions;
    RecordingActions();
    // The key for each character depends on the keyboard layout. Only the low byte is kept, which
    // drops the Shift state: on a US layout '<' is the comma key, and the table sends it with Ctrl
    // but without Shift.
    Shell.vkLess = LOBYTE(VkKeyScanA('<'));
    Shell.vkGreater = LOBYTE(VkKeyScanA('>'));
    Shell.vkS = LOBYTE(VkKeyScanA('s'));
    Shell.vkH = LOBYTE(VkKeyScanA('h'));
    Reset();
  }
  void TearDown() override {
    HookActions = saved;
    Reset();
  }
  // Also called between the rows of a table, so that no row sees what the one before left behind.
  // It does not clear the window handles in Shell and Views; a test that sets those must clear
  // them itself.
  void Reset() {
    Calls.clear();
    LastActivated = nullptr;
    EngineRunning = false;
    CurrentEngineState = kEngineIdle;
    ModalPopupActive = false;
    FKeyRecallBlocked = false;
    TextEntryRunning = false;
    ContextHelpPinned = false;
    Shell.contextHelpMode = 0;
    Shell.popupMenuActive = 0;
    // The hook keeps this from one call to the next, so a leftover value would change how the
    // following key is judged.
    HookAltAlone = false;
    SetKeys(false, false, false);
  }
};

struct Modifiers { bool alt, shift, ctrl; };
// Members left out of an initialiser are false, so State{true} means only that the engine runs.
// The order of the members matters, as the states below are given by position.
struct State { bool engine, modal, textEntry, help, pinned; };
// A row gives either vk or ch. A swallowed value of 1 means the window never gets the key, 0 that
// it passes on; calls is the exact log expected.
struct KeyCase {
  const char* name;
  int vk;            // 0: looked up below by character
  char ch;
  LPARAM flags;
  Modifiers mods;
  State state;
  LRESULT swallowed;
  const char* calls;
};

}  // namespace

// The rows also fix which state wins. F-keys act even in help mode, and help mode swallows other
// presses but lets releases pass. A text entry keeps Ctrl+S for its edit, while a modal popup
// swallows it and saves nothing.
TEST_F(KeyboardHookTest, KeyDecisions) {
  // The topic that the row for H in pinned help expects to find in the log.
  strcpy(ContextHelpPinnedTopic, "_Mixer");
  const State idle{}, playing{true}, modal{false, true}, typing{false, false, true}, help{false, false, false, true},
      pinned{false, false, false, true, true};
  const Modifiers none{}, ctrl{false, false, true}, alt{true, false, false};
  const KeyCase cases[] = {
      {"F5 recalls", VK_F5, 0, kPress, none, idle, 1, "fkey5 "},
      {"F12 recalls", VK_F12, 0, kPress, none, idle, 1, "fkey12 "},
      {"F5 auto-repeat reaches the view", VK_F5, 0, kRepeat, none, idle, 0, ""},
      {"F5 release reaches the view", VK_F5, 0, kRelease, none, idle, 0, ""},
      {"Pause stops the engine", VK_PAUSE, 0, kPress, none, playing, 1, "stop20 "},
      {"numpad * snapshots", VK_MULTIPLY, 0, kPress, none, idle, 1, "popup undostate:_SnapShot-Session:0 "},
      {"numpad * during play does nothing", VK_MULTIPLY, 0, kPress, none, playing, 1, ""},
      {"numpad * under a modal popup does nothing", VK_MULTIPLY, 0, kPress, none, modal, 1, ""},
      {"Ctrl+< undoes without asking", 0, '<', kPress, ctrl, idle, 1, "undo1 "},
      {"< alone reaches the view", 0, '<', kPress, none, idle, 0, ""},
      {"Ctrl+< in a text entry reaches the edit", 0, '<', kPress, ctrl, typing, 0, ""},
      {"Ctrl+> in a text entry reaches the edit", 0, '>', kPress, ctrl, typing, 0, ""},
      {"numpad * in a text entry does nothing", VK_MULTIPLY, 0, kPress, none, typing, 1, ""},
      {"Ctrl+> redoes without asking", 0, '>', kPress, ctrl, idle, 1, "redo1 "},
      {"Ctrl+> under a modal popup does nothing", 0, '>', kPress, ctrl, modal, 1, ""},
      {"Ctrl+S saves", 0, 's', kPress, ctrl, idle, 1, "save0 "},
      {"Ctrl+S during play does nothing", 0, 's', kPress, ctrl, playing, 1, ""},
      {"Ctrl+S under a modal popup does nothing", 0, 's', kPress, ctrl, modal, 1, ""},
      {"Ctrl+S in a text entry reaches the edit", 0, 's', kPress, ctrl, typing, 0, ""},
      {"S alone reaches the view", 0, 's', kPress, none, idle, 0, ""},
      {"Alt+H enters help", 0, 'h', kPress, alt, idle, 1, "togglehelp "},
      {"H alone reaches the view", 0, 'h', kPress, none, idle, 0, ""},
      {"Alt+H in help mode stays", 0, 'h', kPress, alt, help, 1, ""},
      {"H in pinned help shows the topic", 0, 'h', kPress, none, pinned, 1, "topic:_Mixer "},
      {"Esc outside help reaches the view", VK_ESCAPE, 0, kPress, none, idle, 0, ""},
      {"Esc leaves help", VK_ESCAPE, 0, kPress, none, help, 1, "togglehelp "},
      {"Esc unpins pinned help", VK_ESCAPE, 0, kPress, none, pinned, 1, "clearzone helpmouse0 "},
      {"other keys reach the view", 'Q', 0, kPress, ctrl, idle, 0, ""},
      // While help is read the views take no keys: Space would start play, Delete remove entries.
      {"Space in help mode is swallowed", VK_SPACE, 0, kPress, none, help, 1, ""},
      {"Delete in pinned help is swallowed", VK_DELETE, 0, kPress, none, pinned, 1, ""},
      {"Enter's repeat in help mode is swallowed", VK_RETURN, 0, kRepeat, none, help, 1, ""},
      {"S in help mode is swallowed", 0, 's', kPress, none, help, 1, ""},
      {"a release in help mode passes", VK_SPACE, 0, kRelease, none, help, 0, ""},
      {"F5 in help mode still recalls", VK_F5, 0, kPress, none, help, 1, "fkey5 "},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    EngineRunning = c.state.engine;
    ModalPopupActive = c.state.modal;
    TextEntryRunning = c.state.textEntry;
    Shell.contextHelpMode = c.state.help ? 1 : 0;
    ContextHelpPinned = c.state.pinned;
    SetKeys(c.mods.alt, c.mods.shift, c.mods.ctrl);
    // Letter and punctuation keys are looked up here, in the same way as SetUp fills the Shell
    // fields, so both name the same key on any layout.
    int vk = c.vk ? c.vk : LOBYTE(VkKeyScanA(c.ch));
    // The procedure is called directly, so these cases need neither an installed hook nor a
    // message loop.
    EXPECT_EQ(KeyboardHookProc(HC_ACTION, vk, c.flags), c.swallowed);
    EXPECT_EQ(Calls, c.calls);
  }
}

// Numpad * snapshots unless the engine streams: a run that only monitors
// input (REC/RDY, Live Input) takes the snapshot too.
TEST_F(KeyboardHookTest, SnapshotWhileIdleOrMonitoringGivesTheFocusBack) {
  struct RunCase { const char* name; bool running; int state; bool snapshot; };
  const RunCase cases[] = {
      {"idle", false, kEngineIdle, true},
      {"REC/RDY", true, kEngineRecordReady, true},
      {"Live Input", true, kEngineLiveInput, true},
      {"MultiTrack play", true, kEngineMtPlay, false},
      {"SRP", true, kEngineSrp, false},
      {"REC", true, kEngineRecord, false},
      {"SoundFile play", true, kEngineSfPlay, false},
  };
  // No window stands behind this handle. That is enough, because the activateView recorder merely
  // stores it for comparison.
  HWND view = reinterpret_cast<HWND>(0x1234);
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    Shell.focusedView = view;
    EngineRunning = c.running;
    CurrentEngineState = c.state;
    EXPECT_EQ(EngineMonitoringInputOnly(), c.state == kEngineRecordReady || c.state == kEngineLiveInput);
    EXPECT_EQ(KeyboardHookProc(HC_ACTION, VK_MULTIPLY, kPress), 1);
    // The order matters: the popup comes first, then the undo state, and the focus goes back to
    // the view last. While the engine streams the key is still swallowed, but nothing is logged.
    EXPECT_EQ(Calls, c.snapshot ? "popup undostate:_SnapShot-Session:0 activate " : "");
    EXPECT_EQ(LastActivated, c.snapshot ? view : nullptr);
    EXPECT_FALSE(SnapshotInProgress);
  }
  Shell.focusedView = nullptr;
}

// The steps build on each other without a Reset in between, because what the hook remembers of an
// earlier Alt press is the thing under test.
TEST_F(KeyboardHookTest, LoneAltGivesTheMainWindowTheMenuBar) {
  HWND main = reinterpret_cast<HWND>(0x1000), view = reinterpret_cast<HWND>(0x2000);
  Shell.mainWindow = main;
  Shell.previousFocusedView = view;
  // Alone with the engine idle: the main window takes the focus on release.
  EXPECT_EQ(KeyboardHookProc(HC_ACTION, VK_MENU, kPress), 0);
  // The auto-repeat of a held Alt is swallowed, while the first press and the release pass on to
  // the window.
  EXPECT_EQ(KeyboardHookProc(HC_ACTION, VK_MENU, kRepeat), 1);
  EXPECT_EQ(KeyboardHookProc(HC_ACTION, VK_MENU, kRelease), 0);
  EXPECT_EQ(LastActivated, main);
  // The next key in the main window gives the focus back to the view.
  Shell.focusedView = main;
  // Cleared so that the check after 'F' sees only an activation made by that key and not the
  // earlier one of the main window.
  LastActivated = nullptr;
  EXPECT_EQ(KeyboardHookProc(HC_ACTION, VK_MENU, kPress), 0);
  // The key itself still passes to the window (0), though it also returns the focus to the
  // previous view and ends the lone Alt.
  EXPECT_EQ(KeyboardHookProc(HC_ACTION, 'F', kPress), 0);
  EXPECT_EQ(LastActivated, view);
  EXPECT_FALSE(HookAltAlone);
  // Alt with another key is no lone Alt.
  LastActivated = nullptr;
  // The log still holds the activations of the steps above.
  Calls.clear();
  KeyboardHookProc(HC_ACTION, VK_MENU, kRelease);
  EXPECT_EQ(Calls, "");
  // With the engine running the release does nothing.
  EngineRunning = true;
  KeyboardHookProc(HC_ACTION, VK_MENU, kPress);
  KeyboardHookProc(HC_ACTION, VK_MENU, kRelease);
  EXPECT_EQ(LastActivated, nullptr);
  // While a popup menu is up the first press is swallowed.
  Shell.popupMenuActive = 1;
  EXPECT_EQ(KeyboardHookProc(HC_ACTION, VK_MENU, kPress), 1);
  // Reset leaves these handles alone, and the made-up values must not reach the next test.
  Shell.mainWindow = Shell.focusedView = Shell.previousFocusedView = nullptr;
}

namespace {
LRESULT CALLBACK ViewProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
}  // namespace

// Each blocking flag is tried alone with the same Shift+F4. The last press, with neither set, does
// store, which shows that the flags were what held the others back.
TEST_F(KeyboardHookTest, FKeysDoNothingWhileADialogBlocksThem) {
  HookActions.handleFKey = HandleFKey;   // the real handler on a real window
  WNDCLASSA wc = {};
  wc.lpfnWndProc = ViewProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "HOOK_TEST_VIEW";
  RegisterClassA(&wc);
  Views.multiTrack = CreateWindowExA(0, "HOOK_TEST_VIEW", "mt", WS_POPUP, 150, 160, 300, 200, nullptr, nullptr,
                                     wc.hInstance, nullptr);
  ASSERT_NE(Views.multiTrack, nullptr);
  // A mark for "nothing stored". F4 stores into layout 0, and a successful store puts the window's
  // left edge, 150, in this place.
  FKeyLayouts[0].value[kFkMtRect][4] = -1;
  SetKeys(false, true, false);   // Shift+F4 stores
  FKeyRecallBlocked = true;
  EXPECT_EQ(KeyboardHookProc(HC_ACTION, VK_F4, kPress), 1);   // swallowed, nothing stored
  EXPECT_EQ(FKeyLayouts[0].value[kFkMtRect][4], -1);
  FKeyRecallBlocked = false;
  ModalPopupActive = true;
  KeyboardHookProc(HC_ACTION, VK_F4, kPress);
  EXPECT_EQ(FKeyLayouts[0].value[kFkMtRect][4], -1);
  ModalPopupActive = false;
  KeyboardHookProc(HC_ACTION, VK_F4, kPress);
  EXPECT_EQ(FKeyLayouts[0].value[kFkMtRect][4], 150);
  DestroyWindow(Views.multiTrack);
  Views.multiTrack = nullptr;
}

namespace {
// Counts presses only. The releases that the hook lets through arrive as WM_KEYUP and are not
// counted.
int ViewSawKey = 0;
LRESULT CALLBACK CountingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_KEYDOWN) ++ViewSawKey;
  return DefWindowProcA(w, m, wp, lp);
}
}  // namespace

TEST_F(KeyboardHookTest, InstalledHookTakesTheGlobalKeysBeforeTheView) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = CountingProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "HOOK_TEST_COUNTING";
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(0, "HOOK_TEST_COUNTING", "view", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                           wc.hInstance, nullptr);
  ASSERT_NE(w, nullptr);
  // keybd_event sends its input to the foreground window, so this window needs both the foreground
  // and the focus to receive the keys.
  SetForegroundWindow(w);
  SetFocus(w);
  // The hook covers this thread alone. No module handle is needed, since the procedure lies in the
  // same process.
  HHOOK hook = SetWindowsHookExA(WH_KEYBOARD, KeyboardHookProc, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  // A keyboard hook runs while the thread takes key messages from its queue, so without this loop
  // it would never be called. The loop runs for a fixed 500 ms, because the input arrives some
  // time after keybd_event returns.
  auto pump = [] {
    MSG m;
    DWORD end = GetTickCount() + 500;
    while (GetTickCount() < end) {
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
      Sleep(10);
    }
  };
  keybd_event(VK_F7, 0, 0, 0);
  keybd_event(VK_F7, 0, KEYEVENTF_KEYUP, 0);
  keybd_event('Q', 0, 0, 0);
  keybd_event('Q', 0, KEYEVENTF_KEYUP, 0);
  pump();
  // Removed before the checks, so that the hook and the window are gone even when the test is
  // skipped below.
  UnhookWindowsHookEx(hook);
  DestroyWindow(w);
  // Skips only if neither the hook nor the window saw a key, as on a desktop that refuses the
  // foreground. If just one of them did, the checks below decide.
  if (Calls.empty() && ViewSawKey == 0) GTEST_SKIP() << "no keyboard input reached this thread's window";
  EXPECT_EQ(Calls, "fkey7 ");
  EXPECT_EQ(ViewSawKey, 1);   // Q only: F7 was swallowed
}
