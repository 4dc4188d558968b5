// The text-entry popup, the progress popup and the About box, opened and
// driven as real windows under Xvfb: a helper thread types into them and
// presses keys the way a user would, by posting the messages.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include "shell/drawing_helpers.h"
#include "shell/popups.h"
#include "shell/progress_bar.h"
#include "shell/skin.h"
#include "shell/keyboard_hook.h"
#include "shell/text_entry.h"
#include "shell/view_windows.h"
#include "tests/support/test_paths.h"
#include "tests/support/window_driver.h"
#include "tests/support/view_test_setup.h"

namespace {

// Saves what the screen shows of a window as a 24-bit BMP (for a person to look at).
void SaveWindowPicture(HWND w, const std::string& path) {
  RECT r;
  GetWindowRect(w, &r);
  // BMP rows are padded to a multiple of four bytes: a width of 361 needs 1083 bytes and gets a
  // stride of 1084.
  int width = r.right - r.left, height = r.bottom - r.top, stride = (width * 3 + 3) & ~3;
  HDC screen = GetDC(nullptr), mem = CreateCompatibleDC(screen);
  BITMAPINFO bi = {};
  // The positive height makes the rows run bottom-up, the order a BMP file uses, so the bits can
  // be written out unchanged.
  bi.bmiHeader = {sizeof bi.bmiHeader, width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bm = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bm);
  // The source is the screen, not the window's own DC, so anything lying over the window appears
  // in the picture too.
  BitBlt(mem, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  // GDI may batch its calls, so the copy has to be finished before the pixels are read directly
  // through bits.
  GdiFlush();
  BITMAPFILEHEADER fh = {0x4D42, DWORD(sizeof fh + sizeof bi.bmiHeader + stride * height), 0, 0, DWORD(sizeof fh + sizeof bi.bmiHeader)};
  std::string out(reinterpret_cast<char*>(&fh), sizeof fh);
  out.append(reinterpret_cast<char*>(&bi.bmiHeader), sizeof bi.bmiHeader);
  out.append(static_cast<char*>(bits), size_t(stride) * height);
  WriteWholeFile(path, out);
  // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
  SelectObject(mem, old);
  DeleteObject(bm);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

// The skin is loaded once and shared by the whole suite, while rect belongs to the fixture object
// and starts fresh in each test.
class PopupTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(LoadTestSkin(), kStartupOk);
  }
  static void TearDownTestSuite() { DeletePensAndBrushes(); FreeSkinBitmaps(); }
  RECT rect = {200, 200, 560, 280};
};

// start is the text in place before the entry opens; result and text are what must be left after
// typed and then key have been sent.
struct KeyCase { const char* start; const char* typed; WPARAM key; bool numeric; int result; const char* text; };

TEST_F(PopupTest, KeysEndTheEntry) {
  const KeyCase cases[] = {
    {"old", "xyz", VK_ESCAPE, false, kTextEntryCancelled, "old"},   // Esc keeps the caller's text
    {"old", "ab", VK_TAB, false, kTextEntryTab, "ab"},
    {"old", "cd", VK_RETURN, false, kTextEntryOk, "cd"},            // Enter reports OK
    {"", "a5b6", VK_RETURN, true, kTextEntryOk, "56"},             // digits only
    {"x", "0123456789", VK_RETURN, false, kTextEntryOk, "012345"},  // limited to the maximum
  };
  for (const KeyCase& c : cases) {
    // PopupEditText carries text both in and out, so it still holds the previous case's result and
    // is set again each time. Typing replaces this start text: "old" followed by "ab" ends as
    // "ab", not "oldab".
    std::snprintf(PopupEditText, sizeof PopupEditText, "%s", c.start);
    std::snprintf(PopupTitle, sizeof PopupTitle, "%s", "New Label...");
    std::snprintf(PopupPrompt, sizeof PopupPrompt, "%s", "1 - 24 Characters");
    int result;
    {
      // The driver must exist before PromptTextEntry is called, because that call returns only
      // once the entry has ended. The inner block destroys the driver before the results are
      // checked.
      WindowDriver d(TextEntryEditWindow, [&c](HWND edit) {
        EXPECT_TRUE(TextEntryRunning);   // the hook refuses undo, redo and save meanwhile
        TypeChars(edit, c.typed);
        Sleep(50);
        PostKey(edit, c.key);
      });
      result = PromptTextEntry(&rect, nullptr, 6, c.numeric);
    }
    EXPECT_EQ(result, c.result) << c.typed;
    EXPECT_STREQ(PopupEditText, c.text) << c.typed;
    EXPECT_FALSE(TextEntryRunning) << c.typed;
    // The next case's driver finds its window through the same function, so a handle left over
    // here could be mistaken for the new edit field.
    EXPECT_EQ(TextEntryPopupWindow(), nullptr);
    EXPECT_EQ(TextEntryEditWindow(), nullptr);
  }
}

TEST_F(PopupTest, OkButtonTakesTheTextAndAClickElsewhereCancels) {
  std::snprintf(PopupEditText, sizeof PopupEditText, "%s", "old");
  std::snprintf(PopupTitle, sizeof PopupTitle, "%s", "New Track Label...");
  std::snprintf(PopupPrompt, sizeof PopupPrompt, "%s", "Up To 20 Characters");
  int result;
  {
    WindowDriver d(TextEntryEditWindow, [](HWND edit) {
      TypeChars(edit, "ok");
      // Leaves the popup time to paint before its picture is taken.
      Sleep(300);
      HWND popup = TextEntryPopupWindow();
      SaveWindowPicture(popup, TestBinFolder() + "..\\test-root\\text_entry_preview.bmp");
      RECT c;
      GetClientRect(popup, &c);
      // The OK button sits just left of the close button, and the click aims at its middle. With a
      // client width of 360, a close width of 20 and an OK width of 40, x is 320.
      int x = c.right - SkinMetrics.closeWidth - SkinMetrics.okWidth / 2, y = SkinMetrics.viewTitleHeight / 2;
      PostMessageA(popup, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    });
    result = PromptTextEntry(&rect, nullptr, 20, false);
  }
  EXPECT_EQ(result, kTextEntryOk);
  EXPECT_STREQ(PopupEditText, "ok");

  // This window belongs to the test thread, so a click posted to it lands in the queue of the
  // thread that is inside PromptTextEntry.
  HWND other = CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE, 700, 100, 100, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  {
    WindowDriver d(TextEntryEditWindow, [other](HWND edit) {
      TypeChars(edit, "zz");
      Sleep(50);
      PostMessageA(other, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    });
    result = PromptTextEntry(&rect, nullptr, 20, false);
  }
  EXPECT_EQ(result, kTextEntryCancelled);
  // "ok" is left from the first entry; the cancelled "zz" must not reach the buffer.
  EXPECT_STREQ(PopupEditText, "ok");
  DestroyWindow(other);
}

TEST_F(PopupTest, FinishWhenFullEndsAtTheMaximum) {
  HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 60, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  std::snprintf(PopupEditText, sizeof PopupEditText, "%s", "99");
  RECT edit = {10, 10, 100, 34};
  int result;
  {
    // No closing key is sent: the second character fills the field and must end the entry by
    // itself, reported like a Tab. The "3" is dropped, and the initial "99" does not count towards
    // the limit.
    WindowDriver d(TextEntryEditWindow, [](HWND e) { TypeChars(e, "123"); });
    result = RunTextEntryEdit(&edit, parent, 2, false, true, true);
  }
  EXPECT_EQ(result, kTextEntryTab);
  EXPECT_STREQ(PopupEditText, "12");
  DestroyWindow(parent);
}

TEST_F(PopupTest, ProgressPopupShowsPercentBarAndCaption) {
  HWND main = CreateWindowExA(0, "STATIC", "Ostrevan", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr, nullptr, nullptr);
  // The progress functions write the percentage into this window's caption, so it is set before
  // they run.
  Shell.mainWindow = main;
  ASSERT_EQ(CreateProgressBarWindow(), 0);
  ASSERT_EQ(CreateProgressBarWindow(), 0);   // exists already
  HWND w = Views.progressBar;
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(IsWindowVisible(w));
  std::snprintf(ProgressText, sizeof ProgressText, "%s", "Building PeakData...");
  char caption[64];
  ShowProgressBar(1000, 2000);
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_EQ(ProgressPercent(), 0);
  EXPECT_EQ(ProgressBarLength(), 0);
  GetWindowTextA(main, caption, sizeof caption);
  EXPECT_STREQ(caption, "VEK BuildMix - 00%");
  // Positions are absolute, not amounts done: 1500 in the range 1000 to 2000 is 500 of 1000, or
  // 50%. Half of the full length 257 is 128.5, cut to 128.
  UpdateProgressBar(1500);
  EXPECT_EQ(ProgressPercent(), 50);
  EXPECT_EQ(ProgressBarLength(), 128);
  UpdateProgressBar(2000);
  EXPECT_EQ(ProgressPercent(), 100);
  EXPECT_EQ(ProgressBarLength(), 257);
  GetWindowTextA(main, caption, sizeof caption);
  EXPECT_STREQ(caption, "VEK BuildMix - 100%");
  UpdateProgressBar(5000);   // past the end: stays full
  EXPECT_EQ(ProgressBarLength(), 257);
  HideProgressBar();
  EXPECT_FALSE(IsWindowVisible(w));
  GetWindowTextA(main, caption, sizeof caption);
  // Hiding brings back the caption the main window had before the progress display replaced it.
  EXPECT_STREQ(caption, "Ostrevan");
  DestroyProgressBarWindow();
  EXPECT_EQ(Views.progressBar, nullptr);
  // Views.progressBar is already cleared, so the copy in w is what shows that the window itself is
  // gone.
  EXPECT_FALSE(IsWindow(w));
  Shell.mainWindow = nullptr;
  DestroyWindow(main);
}

TEST_F(PopupTest, AboutBoxOpensAndAKeyClosesIt) {
  // Written on the helper thread and read on the test thread. If the box were never measured, it
  // would stay 0 and fail the width check.
  std::atomic<int> width{0};
  {
    WindowDriver d(AboutBoxWindow, [&width](HWND box) {
      Sleep(100);
      RECT r;
      GetWindowRect(box, &r);
      // Measured while the box is open, since it no longer exists once ShowAboutBox returns.
      width = r.right - r.left;
      PostMessageA(box, WM_KEYDOWN, VK_SPACE, 1);
    });
    ShowAboutBox();
  }
  EXPECT_GE(width.load(), kAboutBitmapWidth + 300);
  EXPECT_EQ(AboutBoxWindow(), nullptr);
}

}  // namespace
