// Path, string, number and window helpers: tables of cases for the text
// helpers (empty paths, no backslash, UNC roots, paths at the 260-character
// limit), the tolerant rounding, file-name sanitising, the block copies, the
// last-click hit test, and the view helpers on real windows.
#include <gtest/gtest.h>
#include <windows.h>
#include <cmath>
#include <cstring>
#include <string>
#include "shell/path_helpers.h"
#include "mixer/mixer_services.h"
#include "shell/shell_state.h"
#include "shell/string_helpers.h"
#include "shell/view_windows.h"
#include "shell/window_helpers.h"

namespace {
// A MAX_PATH buffer followed by guard bytes that no helper may touch.
struct GuardedPath {
  char path[MAX_PATH];
  char guard[16];
  // The whole struct is filled with 0x5A first. strncpy then pads the rest of path with zeros, so
  // only guard keeps the pattern. Text longer than 259 characters is cut there, and the last byte
  // of path ends it.
  explicit GuardedPath(const std::string& s) {
    std::memset(this, 0x5A, sizeof *this);
    std::strncpy(path, s.c_str(), MAX_PATH - 1);
    path[MAX_PATH - 1] = 0;
  }
  // A helper that writes path[260] or a little beyond lands in guard and changes a 0x5A byte.
  bool GuardIntact() const {
    for (char g : guard)
      if (g != 0x5A) return false;
    return true;
  }
};

// The returned pointer must stand on the last character of the result, with the terminator right
// behind it. An empty path becomes the root of C:, and a bare name is itself taken as the folder.
TEST(PathHelpers, StripToFolder) {
  struct Case { const char* in; const char* out; char last; };
  const Case cases[] = {
      {"", "C:\\", '\\'},
      {"C:\\Audio\\Take 1.wav", "C:\\Audio\\", '\\'},
      {"C:\\Audio\\", "C:\\Audio\\", '\\'},
      {"Untitled.wav", "Untitled.wav\\", '\\'},
      {"\\file", "\\file\\", '\\'},   // a backslash in the first position does not count
      {"\\\\host\\share\\a.wav", "\\\\host\\share\\", '\\'},
  };
  for (const Case& c : cases) {
    GuardedPath p(c.in);
    char* last = StripToFolder(p.path);
    EXPECT_STREQ(p.path, c.out) << c.in;
    EXPECT_EQ(*last, c.last) << c.in;
    EXPECT_EQ(last[1], 0) << c.in;
  }
  // A bare name of 259 characters has no room for the backslash: left whole.
  GuardedPath full(std::string(259, 'a'));
  // 259 characters and the terminator fill all 260 bytes, so one more character would push the
  // terminator into guard[0].
  StripToFolder(full.path);
  EXPECT_EQ(std::strlen(full.path), 259u);
  EXPECT_TRUE(full.GuardIntact());
}

TEST(PathHelpers, AppendBackslash) {
  struct Case { const char* in; const char* out; };
  const Case cases[] = {{"", ""}, {"C:\\Mix", "C:\\Mix\\"}, {"C:\\Mix\\", "C:\\Mix\\"}};
  for (const Case& c : cases) {
    GuardedPath p(c.in);
    char* last = AppendBackslash(p.path);
    EXPECT_STREQ(p.path, c.out);
    // An empty path gets no backslash and has no last character, so the pointer returned is the
    // start of the buffer.
    if (*c.in) {
      EXPECT_EQ(*last, '\\');
    } else {
      EXPECT_EQ(last, p.path);
    }
  }
  GuardedPath p258("C:\\" + std::string(255, 'b'));   // 258 characters: room for one more
  AppendBackslash(p258.path);
  EXPECT_EQ(std::strlen(p258.path), 259u);
  // The new backslash takes index 258 and the terminator index 259, the last byte of the buffer.
  EXPECT_EQ(p258.path[258], '\\');
  GuardedPath p259("C:\\" + std::string(256, 'b'));   // 259: no room
  AppendBackslash(p259.path);
  EXPECT_EQ(std::strlen(p259.path), 259u);
  EXPECT_TRUE(p259.GuardIntact());
}

// In each row root followed by rest spells the path again. Without a UNC prefix the root is simply
// the first three characters, so "Take.wav" splits into "Tak" and "e.wav". A UNC path needs a
// backslash after the share name; without one the root is empty and the rest is the whole path.
TEST(PathHelpers, FileNameAndUncParts) {
  struct Case { const char* path; const char* name; const char* root; const char* rest; };
  const Case cases[] = {
      {"", "", "", ""},
      {"C:\\Audio\\Take 1.wav", "Take 1.wav", "C:\\", "Audio\\Take 1.wav"},
      {"C:Take.wav", "Take.wav", "C:T", "ake.wav"},
      {"Take.wav", "Take.wav", "Tak", "e.wav"},
      {"C:", "", "C:", ""},
      {"\\\\studio\\audio\\Session\\a.edl", "a.edl", "\\\\studio\\audio\\", "Session\\a.edl"},
      {"\\\\studio\\audio", "audio", "", "\\\\studio\\audio"},
      {":name", ":name", ":na", "me"},   // a colon at position 0 does not count
  };
  for (const Case& c : cases) {
    // One buffer serves all three calls, so a helper with an empty result must still write the
    // terminator, or the text of the call before would show.
    char out[MAX_PATH];
    GetFileNamePart(c.path, out);
    EXPECT_STREQ(out, c.name) << c.path;
    GetUncRoot(c.path, out);
    EXPECT_STREQ(out, c.root) << c.path;
    GetUncRemainder(c.path, out);
    EXPECT_STREQ(out, c.rest) << c.path;
  }
}

TEST(PathHelpers, UncAndDriveRewrites) {
  // A single station: empty tables leave every path as it was.
  GuardedPath a("C:\\Audio\\a.wav");
  DrivePathToUnc(a.path);
  EXPECT_STREQ(a.path, "C:\\Audio\\a.wav");
  GuardedPath b("\\\\host\\\\a.wav");   // empty share name
  UncPathToDrive(b.path);
  EXPECT_STREQ(b.path, "\\\\host\\\\a.wav");

  // The share tables are indexed by drive letter from A = 0, so entry 2 is C: and entry 3 is D:.
  // Both directions ignore case: "c:" finds entry 2 and "AUDIO" finds "audio".
  std::strcpy(StationHostName, "studio");
  std::strcpy(StationShareNames[2], "DriveC");
  std::strcpy(StationShareNames[3], "audio");
  GuardedPath c("c:\\Audio\\a.wav");
  DrivePathToUnc(c.path);
  EXPECT_STREQ(c.path, "\\\\studio\\DriveC\\Audio\\a.wav");
  GuardedPath d("\\\\studio\\AUDIO\\Session\\a.edl");
  UncPathToDrive(d.path);
  EXPECT_STREQ(d.path, "D:\\Session\\a.edl");
  GuardedPath e("\\\\studio\\video\\a.avi");   // no such share
  UncPathToDrive(e.path);
  EXPECT_STREQ(e.path, "\\\\studio\\video\\a.avi");
  GuardedPath f("E:\\a.wav");                  // no share for E
  DrivePathToUnc(f.path);
  EXPECT_STREQ(f.path, "E:\\a.wav");
  // The longer UNC form would not fit: the path stays as it was.
  GuardedPath g("C:\\" + std::string(250, 'x'));
  // The path has 253 characters. Replacing the two of "C:" with the 15 of "\\studio\DriveC" would
  // give 266, past the limit of 259.
  DrivePathToUnc(g.path);
  EXPECT_EQ(std::string(g.path), "C:\\" + std::string(250, 'x'));
  EXPECT_TRUE(g.GuardIntact());
  // The station tables are globals. Left filled, they would break the first checks of this test on
  // a repeated run, which count on empty tables.
  std::memset(StationHostName, 0, sizeof StationHostName);
  std::memset(StationShareNames, 0, sizeof StationShareNames);
}

TEST(PathHelpers, ModuleFolder) {
  char folder[MAX_PATH];
  GetModuleFolder(folder);
  char module[MAX_PATH];
  GetModuleFileNameA(nullptr, module, MAX_PATH);
  // Stops the test on an empty folder, where the index strlen - 1 below would run off the front of
  // the buffer.
  ASSERT_GT(std::strlen(folder), 3u);
  EXPECT_EQ(folder[std::strlen(folder) - 1], '\\');
  // The folder must be a prefix of the running program's own path, and what follows it must hold
  // no further backslash, so it is the innermost folder and not a parent.
  EXPECT_EQ(std::strncmp(folder, module, std::strlen(folder)), 0);
  EXPECT_EQ(std::strchr(module + std::strlen(folder), '\\'), nullptr);
}

TEST(StringHelpers, RoundingTable) {
  struct Case { double x; int32_t floor, round; };
  const Case cases[] = {
      {0.0, 0, 0},          {2.5, 2, 3},         {3.5, 3, 4},          {-0.5, -1, 0},
      {-2.5, -3, -2},       {2.9999999999, 3, 3}, {2.999999998, 2, 3},  {-2.9999999999, -3, -3},
      {-3.0000000001, -3, -3}, {2.4999999999, 2, 2}, {1e-10, 0, 0},      {-1e-10, 0, 0},
      {0.49999999, 0, 0},   {7.0, 7, 7},         {-7.0, -7, -7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FloorToInt(c.x), c.floor) << c.x;
    EXPECT_EQ(RoundToInt(c.x), c.round) << c.x;
  }
  // The low 32 bits of larger values; nothing undefined for NaN.
  EXPECT_EQ(FloorToInt(4294967296.0 + 5.0), 5);
  EXPECT_EQ(FloorToInt(std::nan("")), 0);
  // A double this large is a multiple of 2^32, so its low 32 bits are all zero.
  EXPECT_EQ(RoundToInt(1e300), 0);
}

// Each forbidden character is replaced by one dash in place, so the text keeps its length and
// needs no larger buffer.
TEST(StringHelpers, SanitizeFileName) {
  struct Case { const char* in; const char* out; };
  const Case cases[] = {
      {"Take: 1?", "Take- 1-"},
      {"a\\b/c:d*e?f\"g<h>i|j", "a-b-c-d-e-f-g-h-i-j"},
      {"Plain Name.wav", "Plain Name.wav"},
      {"", ""},
  };
  for (const Case& c : cases) {
    char text[64];
    std::strcpy(text, c.in);
    SanitizeFileName(text);
    EXPECT_STREQ(text, c.out);
  }
  // Stops after 512 characters.
  std::string longText(600, '?');
  // The text is edited through the string's own storage. Of 600 question marks the first 512
  // become dashes and the other 88 stay.
  SanitizeFileName(&longText[0]);
  EXPECT_EQ(longText.substr(0, 512), std::string(512, '-'));
  EXPECT_EQ(longText.substr(512), std::string(88, '?'));
}

TEST(StringHelpers, DateTimeText) {
  char text[64];
  FormatDateTimeText(text, true);
  // An ASSERT, because the fixed positions read below exist only when the length is right.
  ASSERT_EQ(std::strlen(text), 13u) << text;   // MMddyy-HHmmss
  EXPECT_EQ(text[6], '-');
  // No time is passed in, so the test can check only the shape of the text: digits everywhere but
  // at the dash.
  for (int i = 0; i < 13; ++i)
    if (i != 6) {
      EXPECT_TRUE(text[i] >= '0' && text[i] <= '9') << text;
    }
  FormatDateTimeText(text, false);
  EXPECT_NE(std::strstr(text, " - "), nullptr) << text;
  EXPECT_TRUE(std::strstr(text, "AM") || std::strstr(text, "PM")) << text;
  EXPECT_EQ(text[3], '-') << text;
}

// The offsets shift the rectangle: {10, 10, 20, 20} moved by 5, 5 ends at 25, 25 and takes a click
// there. Unlike PtInRect, the right and bottom edges count as inside.
TEST(WindowHelpers, HitTestLastClickEdgesAndNegatives) {
  struct Case { POINT click; RECT r; int dx, dy; int hit; };
  const Case cases[] = {
      {{10, 10}, {10, 10, 20, 20}, 0, 0, 1},
      {{20, 20}, {10, 10, 20, 20}, 0, 0, 1},   // right and bottom edges included
      {{21, 15}, {10, 10, 20, 20}, 0, 0, 0},
      {{25, 25}, {10, 10, 20, 20}, 5, 5, 1},
      {{-1, 15}, {-10, 10, 20, 20}, 0, 0, 0},  // a negative coordinate never hits
      {{5, 5}, {0, 0, 10, 10}, -20, 0, 0},
  };
  for (const Case& c : cases) {
    // The click is not an argument: the hit test reads this global, so it has to be set before
    // each call.
    LastClickPoint = c.click;
    EXPECT_EQ(HitTestLastClick(&c.r, c.dx, c.dy), c.hit) << c.click.x << "," << c.click.y;
  }
}

LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

// Makes a visible 100 x 100 popup that the caller must destroy. The class is registered on the
// first call only, since registering the same name twice fails.
HWND MakeView(const char* title) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "HELPERS_TEST_VIEW";
    RegisterClassA(&wc);
    registered = true;
  }
  return CreateWindowExA(0, "HELPERS_TEST_VIEW", title, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

// The controller output is counted to tell a real change of view from a repeated one. The count
// goes 0 for null, 2 for a, still 2 for a again, and 4 for b.
TEST(WindowHelpers, ActivateViewKeepsFocusHistoryAndTellsTheSurfaceOnce) {
  HWND a = MakeView("MultiTrack"), b = MakeView("Regions");
  Shell.focusedView = nullptr;
  Shell.previousFocusedView = nullptr;
  QueueControllerOutCalls = 0;
  ActivateView(nullptr);
  EXPECT_EQ(QueueControllerOutCalls, 0);
  ActivateView(a);
  EXPECT_EQ(Shell.focusedView, a);
  EXPECT_EQ(QueueControllerOutCalls, 2);   // 1154 and 1167
  EXPECT_EQ(GetFocus(), a);
  ActivateView(a);                          // already focused: no controller output
  EXPECT_EQ(QueueControllerOutCalls, 2);
  ActivateView(b);
  EXPECT_EQ(Shell.focusedView, b);
  EXPECT_EQ(Shell.previousFocusedView, a);
  EXPECT_EQ(GetFocus(), b);
  EXPECT_EQ(QueueControllerOutCalls, 4);
  // Cleared before the windows go, so that no global keeps the handle of a destroyed window.
  Shell.focusedView = Shell.previousFocusedView = nullptr;
  DestroyWindow(a);
  DestroyWindow(b);
}

// The main window is made visible like the views, so the test would notice if it were hidden along
// with them.
TEST(WindowHelpers, HideAllViewsHidesViewsButNotTheMainWindow) {
  HWND main = MakeView("Ostrevan"), regions = MakeView("Regions"), file = MakeView("File");
  Shell.mainWindow = main;
  Views.regions = regions;
  Views.fileView = file;
  HideAllViews();
  EXPECT_TRUE(IsWindowVisible(main));
  EXPECT_FALSE(IsWindowVisible(regions));
  EXPECT_FALSE(IsWindowVisible(file));
  Shell.mainWindow = nullptr;
  Views.regions = Views.fileView = nullptr;
  DestroyWindow(main);
  DestroyWindow(regions);
  DestroyWindow(file);
}

// The two flags work together: while MinimisedDuringWork is set, DropMainTopMost leaves
// TopMostDropped alone. RestoreTopMostPopups clears either flag, which is why the second drop
// takes effect.
TEST(WindowHelpers, TopMostFlags) {
  TopMostDropped = false;
  MinimisedDuringWork = true;
  DropMainTopMost();
  EXPECT_FALSE(TopMostDropped);   // minimised during work: not dropped
  RestoreTopMostPopups();
  EXPECT_FALSE(MinimisedDuringWork);
  DropMainTopMost();
  EXPECT_TRUE(TopMostDropped);
  RestoreTopMostPopups();
  EXPECT_FALSE(TopMostDropped);
}

// The pixels belong to the bitmap: *bits is valid until the caller deletes it. With 32 bits a
// pixel the rows need no padding, so pixel (x, y) counted from the top is at (h - 1 - y) * w + x.
HBITMAP MakeDib(int w, int h, uint32_t** bits) {
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;   // bottom-up
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* p = nullptr;
  HBITMAP bm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
  *bits = static_cast<uint32_t*>(p);
  return bm;
}

TEST(WindowHelpers, CopyDibRectCopiesRowsAndClips) {
  uint32_t *s, *d;
  HBITMAP src = MakeDib(8, 8, &s), dst = MakeDib(4, 4, &d);
  ASSERT_TRUE(src && dst);
  // Pixel (x, y) of the bottom-up source holds y * 100 + x.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) s[(7 - y) * 8 + x] = static_cast<uint32_t>(y * 100 + x);
  // A mark that no source pixel can equal, as the largest source value is 707.
  for (int i = 0; i < 16; ++i) d[i] = 0xFFFFFFFFu;
  EXPECT_EQ(CopyDibRect(dst, 1, 1, 2, 2, src, 5, 6), 1);
  // Source pixel (5, 6) holds 6 * 100 + 5 = 605. Target row 1 from the top is stored as row 3 - 1
  // = 2.
  EXPECT_EQ(d[(3 - 1) * 4 + 1], 605u);   // (1,1) := source (5,6)
  EXPECT_EQ(d[(3 - 2) * 4 + 2], 706u);   // (2,2) := source (6,7)
  EXPECT_EQ(d[(3 - 0) * 4 + 0], 0xFFFFFFFFu);
  // Rectangles past either bitmap are cut at its edge, never written beyond.
  EXPECT_EQ(CopyDibRect(dst, 2, 2, 100, 100, src, 0, 0), 1);
  // From (2, 2) only 2 x 2 pixels fit in the target, so its corner (3, 3) receives source (1, 1),
  // which is 101.
  EXPECT_EQ(d[(3 - 3) * 4 + 3], 101u);
  EXPECT_EQ(CopyDibRect(dst, 4, 0, 1, 1, src, 0, 0), 0);   // x at the width: nothing
  // One pixel wide at x = -1, the rectangle lies wholly outside the target.
  EXPECT_EQ(CopyDibRect(dst, -1, 0, 1, 1, src, 0, 0), 0);
  DeleteObject(src);
  DeleteObject(dst);
}

TEST(WindowHelpers, LockedBitBltWhileTheEngineRuns) {
  HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
  // A bitmap made to match a new memory DC is monochrome, so the test pixel is white, a colour
  // such a bitmap can hold.
  HBITMAP ba = CreateCompatibleBitmap(a, 4, 4), bb = CreateCompatibleBitmap(b, 4, 4);
  SelectObject(a, ba);
  SelectObject(b, bb);
  SetPixel(b, 1, 1, RGB(255, 255, 255));
  EngineRunning = true;
  EXPECT_TRUE(LockedBitBlt(a, 0, 0, 4, 4, b, 0, 0, SRCCOPY));
  EXPECT_TRUE(LockedBitBlt(a, 0, 0, 4, 4, b, 0, 0, SRCCOPY));   // the lock was released
  EngineRunning = false;
  EXPECT_EQ(GetPixel(a, 1, 1) & 0xFFFFFF, 0xFFFFFFu);
  // The DCs go first, because a bitmap still selected into a DC cannot be deleted.
  DeleteDC(a);
  DeleteDC(b);
  DeleteObject(ba);
  DeleteObject(bb);
}
}  // namespace
