// The skin library and its loader: the built KelvarionGraphics.dll holds every
// named bitmap at its table size; LoadSkinBitmaps makes each with its size and
// kind, fails with 4 without a library, takes * bitmaps from the fallback;
// Shades files are checked and a bad one leaves the skin as it was; a Shades
// change reaches the preferences' working copy, keeps the MultiTrack's first
// visible row and gives the popups the new skin's measures.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "editing/multitrack_view.h"
#include "resources/resource_ids.h"
#include "shell/drawing_helpers.h"
#include "shell/main_window.h"
#include "shell/popups.h"
#include "shell/shades_file.h"
#include "shell/skin.h"
#include "shell/preferences.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"

namespace {

std::string LibraryPath() { return TestBinFolder() + kSkinLibraryName; }

void UseProgramFolder(const std::string& folder) {
  std::snprintf(Shell.programFolder, sizeof Shell.programFolder, "%s", folder.c_str());
}

// A 24-bit packed DIB of one colour.
std::vector<uint8_t> SolidDib(int w, int h, COLORREF c) {
  int stride = (w * 3 + 3) & ~3;
  std::vector<uint8_t> v(40 + size_t(stride) * h, 0);
  BITMAPINFOHEADER bh = {};
  bh.biSize = 40; bh.biWidth = w; bh.biHeight = h; bh.biPlanes = 1; bh.biBitCount = 24;
  std::memcpy(v.data(), &bh, 40);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = v.data() + 40 + y * stride + x * 3;
      p[0] = GetBValue(c); p[1] = GetGValue(c); p[2] = GetRValue(c);
    }
  return v;
}

// Writes a Shades file at path: the default library's bitmaps less the named
// ones (none with onlyAdded), plus the added or replaced ones. Windows' own
// resource updater writes it.
bool MakeShades(const std::string& path, const std::vector<std::string>& remove,
                const std::vector<std::pair<std::string, std::vector<uint8_t>>>& add, bool onlyAdded = false) {
  if (!CopyFileTo(LibraryPath(), path)) return false;
  HMODULE lib = LoadLibraryExA(LibraryPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  HANDLE u = BeginUpdateResourceA(path.c_str(), TRUE);
  if (!lib || !u) return false;
  const WORD lang = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
  bool ok = true;
  for (const SkinBitmapSpec& s : kSkinBitmapTable) {
    if (onlyAdded) break;
    bool skip = false;
    for (const std::string& r : remove) skip |= r == s.name;
    for (auto& a : add) skip |= a.first == s.name;
    if (skip) continue;
    HRSRC r = FindResourceA(lib, s.name, RT_BITMAP);
    if (!r) return false;
    ok &= UpdateResourceA(u, RT_BITMAP, s.name, lang, LockResource(LoadResource(lib, r)), SizeofResource(lib, r)) != 0;
  }
  for (auto& a : add)
    ok &= UpdateResourceA(u, RT_BITMAP, a.first.c_str(), lang, const_cast<uint8_t*>(a.second.data()), DWORD(a.second.size())) != 0;
  FreeLibrary(lib);
  return EndUpdateResourceA(u, FALSE) != 0 && ok;
}

COLORREF PixelOf(HBITMAP bm, int x, int y) {
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, bm);
  COLORREF c = GetPixel(mem, x, y);
  SelectObject(mem, old);
  DeleteDC(mem);
  return c;
}

// Closes the warning box the skin shows for a refused Shades file.
struct WarningCloser {
  std::atomic<bool> stop{false};
  std::atomic<int> closed{0};
  std::thread t;
  WarningCloser() : t([this] {
    while (!stop) {
      HWND w = FindWindowA(nullptr, "WARNING!");
      if (w) { PostMessageA(w, WM_CLOSE, 0, 0); ++closed; Sleep(200); }
      Sleep(20);
    }
  }) {}
  ~WarningCloser() { stop = true; t.join(); }
};

class SkinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseProgramFolder(TestBinFolder());
    SetPreferencesShadesPath("");
    FreeSkinBitmaps();
  }
  void TearDown() override { FreeSkinBitmaps(); }
};

TEST(SkinLibrary, HoldsEveryNamedBitmapAtItsTableSize) {
  HMODULE lib = LoadLibraryExA(LibraryPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(lib, nullptr) << "KelvarionGraphics.dll is not beside the program";
  for (const SkinBitmapSpec& s : kSkinBitmapTable) {
    HRSRC r = FindResourceA(lib, s.name, RT_BITMAP);
    ASSERT_NE(r, nullptr) << s.name;
    const BITMAPINFOHEADER* h = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(lib, r)));
    ASSERT_NE(h, nullptr) << s.name;
    EXPECT_EQ(h->biWidth, s.width) << s.name;
    EXPECT_EQ(h->biHeight, s.height) << s.name;
  }
  EXPECT_NE(FindResourceA(lib, "About", RT_BITMAP), nullptr);
  FreeLibrary(lib);
}

TEST_F(SkinTest, LoadsEveryBitmapWithItsSizeKindAndMetrics) {
  ASSERT_EQ(LoadSkinBitmaps(""), kStartupOk);
  for (int i = 0; i < kSkinBitmapCount; ++i) {
    const SkinBitmapSpec& s = kSkinBitmapTable[i];
    const SkinBitmap& b = SkinBitmaps[i];
    ASSERT_NE(b.handle, nullptr) << s.name;
    EXPECT_EQ(b.width, s.width) << s.name;
    EXPECT_EQ(b.height, s.height) << s.name;
    DIBSECTION ds = {};
    int got = GetObjectA(b.handle, sizeof ds, &ds);
    EXPECT_EQ(got == int(sizeof(DIBSECTION)), s.dib) << s.name << " DIB-ness";
    EXPECT_EQ(b.isDib, s.dib) << s.name;
    if (s.dib) {
      EXPECT_NE(b.bits, nullptr) << s.name;
    }
  }
  EXPECT_EQ(SkinMetrics.viewTitleHeight, 18);
  EXPECT_EQ(SkinMetrics.mainTitleHeight, 20);
  EXPECT_EQ(SkinMetrics.closeWidth, 20);
  EXPECT_EQ(SkinMetrics.regionsHeader, 18 + 30);
  EXPECT_EQ(SkinMetrics.bufferChangeRegion.left, 162);
  EXPECT_EQ(SkinMetrics.bufferChangeRegion.right, 280);
  EXPECT_TRUE(SkinLoaded());
}

TEST_F(SkinTest, NoSkinLibraryGivesGraphicsError) {
  std::string empty = MakeScratchFolder("noskin");
  UseProgramFolder(empty);
  EXPECT_EQ(LoadSkinBitmaps(""), kStartupGraphics);
  // A Shades file that loads cannot stand in for the missing fallback library.
  std::string shades = MakeScratchFolder("noskin-shades") + "Full.shd";
  UseProgramFolder(TestBinFolder());
  ASSERT_TRUE(MakeShades(shades, {}, {}));
  FreeSkinBitmaps();
  UseProgramFolder(empty);
  EXPECT_EQ(LoadSkinBitmaps(shades.c_str()), kStartupGraphics);
  // A Shades path that is no library falls back silently, and still needs the library.
  FreeSkinBitmaps();
  EXPECT_EQ(LoadSkinBitmaps((empty + "missing.shd").c_str()), kStartupGraphics);
  EXPECT_FALSE(SkinLoaded());
}

TEST_F(SkinTest, StartupTakesTheShadesPathFromPreferences) {
  std::string dir = MakeScratchFolder("prefshades");
  std::string shades = dir + "Red.shd";
  ASSERT_TRUE(MakeShades(shades, {}, {{"JOQ_Bkgrnd_01", SolidDib(64, 64, RGB(200, 0, 0))}}));
  SetPreferencesShadesPath(shades.c_str());
  ASSERT_EQ(LoadSkinBitmaps(nullptr), kStartupOk);
  EXPECT_STREQ(CurrentShadesPath(), shades.c_str());
  EXPECT_EQ(PixelOf(SkinBitmaps[SkinIndex("JOQ_Bkgrnd_01")].handle, 3, 3), RGB(200, 0, 0));
}

TEST_F(SkinTest, ShadesReplaceBitmapsAndMissingStarredOnesComeFromTheLibrary) {
  std::string dir = MakeScratchFolder("shades");
  std::string good = dir + "Good.shd", lacking = dir + "Lacking.shd";
  ASSERT_TRUE(MakeShades(good, {"JOQ_Btn_01", "Mixer_Popup_Fader"},
                         {{"JOQ_Bkgrnd_01", SolidDib(32, 16, RGB(0, 0, 255))}}));
  ASSERT_TRUE(MakeShades(lacking, {"JOQ_Bkgrnd_02"}, {}));
  ASSERT_EQ(LoadSkinBitmaps(good.c_str()), kStartupOk);
  int replaced = SkinIndex("JOQ_Bkgrnd_01");
  EXPECT_EQ(SkinBitmaps[replaced].width, 32);
  EXPECT_EQ(SkinBitmaps[replaced].height, 16);
  EXPECT_EQ(PixelOf(SkinBitmaps[replaced].handle, 1, 1), RGB(0, 0, 255));
  EXPECT_EQ(SkinBitmaps[SkinIndex("JOQ_Btn_01")].width, 64);   // from the library
  EXPECT_NE(SkinBitmaps[SkinIndex("Mixer_Popup_Fader")].handle, nullptr);
  FreeSkinBitmaps();
  // An unmarked bitmap missing ends the loading at that bitmap.
  EXPECT_EQ(LoadSkinBitmaps(lacking.c_str()), kStartupGraphics);
  EXPECT_NE(SkinBitmaps[SkinIndex("JOQ_Bkgrnd_01")].handle, nullptr);
  EXPECT_EQ(SkinBitmaps[SkinIndex("JOQ_Bkgrnd_02")].handle, nullptr);
}

TEST_F(SkinTest, ApplyingShadesAndResetReloads) {
  std::string dir = MakeScratchFolder("apply");
  std::string green = dir + "Green.shd";
  ASSERT_TRUE(MakeShades(green, {}, {{"JOQ_Bkgrnd_01", SolidDib(64, 64, RGB(0, 200, 0))}}));
  CreatePensAndColours();
  ASSERT_EQ(LoadSkinBitmaps(""), kStartupOk);
  ASSERT_TRUE(ApplyShadesFile(green.c_str()));
  EXPECT_STREQ(CurrentShadesPath(), green.c_str());
  EXPECT_STREQ(PreferencesShadesPath(), green.c_str());   // what saving the preferences writes
  EXPECT_EQ(PixelOf(SkinBitmaps[SkinIndex("JOQ_Bkgrnd_01")].handle, 5, 5), RGB(0, 200, 0));
  // Options > Shades > Open asks for a file and leaves the skin as it is when
  // the dialog is cancelled; Reset To Original Vintage asks nothing.
  auto dialogShownBy = [](UINT command) {
    std::atomic<bool> done{false}, shown{false};
    std::thread user([&] {
      while (!done) {
        HWND w = FindWindowA(nullptr, "Open Shades File");
        DWORD pid = 0;
        if (w) GetWindowThreadProcessId(w, &pid);
        if (w && pid == GetCurrentProcessId()) {
          shown = true;
          PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
        }
        Sleep(20);
      }
    });
    DispatchMenuCommand(command);
    done = true;
    user.join();
    return shown.load();
  };
  EXPECT_TRUE(dialogShownBy(IDM_SHADES_OPEN));
  EXPECT_STREQ(CurrentShadesPath(), green.c_str());
  EXPECT_FALSE(dialogShownBy(IDM_SHADES_RESET));
  EXPECT_STREQ(CurrentShadesPath(), "");
  EXPECT_STREQ(PreferencesShadesPath(), "");
  EXPECT_NE(PixelOf(SkinBitmaps[SkinIndex("JOQ_Bkgrnd_01")].handle, 5, 5), RGB(0, 200, 0));
  ASSERT_TRUE(ApplyShadesFile(""));   // reset with the default in use reloads the same
  EXPECT_EQ(SkinBitmaps[0].width, 38);
  EXPECT_NE(SkinBrushes.mainBackground, nullptr);
  DeletePensAndBrushes();
}

// A small real Shades file, corrupted one byte at a time and cut at every
// length: the reader refuses or yields only bitmaps inside the bytes.
TEST_F(SkinTest, CorruptedOrTruncatedShadesAreRefusedCleanly) {
  std::string dir = MakeScratchFolder("corrupt");
  std::string small = dir + "Small.shd";
  ASSERT_TRUE(MakeShades(small, {}, {{"JOQ_Btn_01", SolidDib(8, 6, RGB(1, 2, 3))},
                                     {"JOQ_Bkgrnd_01", SolidDib(5, 5, RGB(9, 9, 9))}}, true));
  std::string bytes = ReadWholeFile(small);
  ASSERT_GT(bytes.size(), 200u);
  ASSERT_LT(bytes.size(), 200000u);
  SkinLibrary lib;
  ASSERT_TRUE(ParseSkinLibrary(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &lib));
  CheckedDib dib;
  ASSERT_TRUE(FindSkinLibraryBitmap(lib, "JOQ_Btn_01", &dib));
  EXPECT_EQ(dib.width, 8);
  EXPECT_EQ(dib.height, 6);
  auto stillInside = [](const SkinLibrary& l, const std::vector<uint8_t>& data) {
    for (const char* name : {"JOQ_Btn_01", "JOQ_Bkgrnd_01"}) {
      CheckedDib d;
      if (!FindSkinLibraryBitmap(l, name, &d)) continue;
      const uint8_t* base = l.bytes.data();
      if (d.pixels < base || d.pixels + d.pixelBytes > base + l.bytes.size()) return false;
      if (uint64_t(d.width) * d.height == 0) return false;
    }
    (void)data;
    return true;
  };
  std::vector<uint8_t> data(bytes.begin(), bytes.end());
  int refused = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    for (uint8_t flip : {uint8_t(0xFF), uint8_t(0x80)}) {
      data[i] ^= flip;
      SkinLibrary l;
      if (ParseSkinLibrary(data.data(), data.size(), &l)) {
        ASSERT_TRUE(stillInside(l, data)) << "byte " << i;
      } else {
        ++refused;
      }
      data[i] ^= flip;
    }
  }
  EXPECT_GT(refused, 0);
  for (size_t n = 0; n < data.size(); ++n) {
    SkinLibrary l;
    if (ParseSkinLibrary(data.data(), n, &l)) {
      ASSERT_TRUE(stillInside(l, data)) << "length " << n;
      CheckedDib d;
      if (FindSkinLibraryBitmap(l, "JOQ_Btn_01", &d)) {
        EXPECT_LE(d.pixels + d.pixelBytes, l.bytes.data() + n);
      }
    }
  }
  // Bitmap headers that lie about their size are refused.
  std::vector<uint8_t> d = SolidDib(8, 6, 0);
  EXPECT_TRUE(CheckPackedDib(d.data(), uint32_t(d.size()), nullptr));
  EXPECT_FALSE(CheckPackedDib(d.data(), uint32_t(d.size() - 1), nullptr));
  reinterpret_cast<BITMAPINFOHEADER*>(d.data())->biWidth = 0x40000000;
  EXPECT_FALSE(CheckPackedDib(d.data(), uint32_t(d.size()), nullptr));
  reinterpret_cast<BITMAPINFOHEADER*>(d.data())->biWidth = 8;
  reinterpret_cast<BITMAPINFOHEADER*>(d.data())->biBitCount = 8;   // needs a 1 KB colour table
  EXPECT_FALSE(CheckPackedDib(d.data(), uint32_t(d.size()), nullptr));
}

// A Shades file with a taller view title bar, a wider title start and a
// larger button: after the change the MultiTrack is laid out under the new
// bar and still shows the same first row, and the message box takes the new
// title height, text margin and button size.
TEST_F(SkinTest, ShadesChangeKeepsTheMultiTrackRowAndReachesThePopups) {
  std::string dir = MakeScratchFolder("tall");
  std::string tall = dir + "Tall.shd";
  ASSERT_TRUE(MakeShades(tall, {}, {{"JOQ_TitleBar_Beg", SolidDib(60, 32, RGB(10, 20, 30))},
                                    {"JOQ_Btn_01", SolidDib(90, 28, RGB(40, 50, 60))}}));
  ASSERT_EQ(LoadSkinBitmaps(""), kStartupOk);
  CreatePensAndColours();
  Shell.screen.width = GetSystemMetrics(SM_CXSCREEN);
  Shell.screen.height = GetSystemMetrics(SM_CYSCREEN);
  Shell.screen.sizeFrameX2 = 2 * GetSystemMetrics(SM_CXSIZEFRAME);
  Shell.screen.sizeFrameY2 = 2 * GetSystemMetrics(SM_CYSIZEFRAME);
  PrepareSessionProcess();
  ResetSessionTables();
  WNDCLASSA wc = {};
  wc.style = CS_OWNDC | CS_BYTEALIGNCLIENT;
  wc.lpfnWndProc = MultiTrackWndProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "KELVARION_MULTITRACK";
  RegisterClassA(&wc);
  MtView.rowHeight = 0;
  MtView.firstVisibleRow = 0;
  ASSERT_EQ(CreateMultiTrackWindow(), 0);
  SetWindowPos(MtSurfaces.window, HWND_TOP, 0, 0, 1000, 560, SWP_NOACTIVATE);
  LayoutMultiTrackView(nullptr);
  ASSERT_GE(MtView.visibleRows, 8);
  EXPECT_EQ(MtView.titleHeight, 18);
  MtView.firstVisibleRow = 17;   // scrolled down to the Rtn tracks
  DrawAllMtRows(1, 0);

  ASSERT_TRUE(ApplyShadesFile(tall.c_str()));
  EXPECT_EQ(SkinMetrics.viewTitleHeight, 32);
  EXPECT_EQ(MtView.titleHeight, 32);   // laid out again under the new bar
  EXPECT_EQ(MtView.firstVisibleRow, 17);
  EXPECT_EQ(MtView.rowsTop, 32 + SkinBitmaps[SkinIndex("Audio_MT_Client_Y")].height);

  EXPECT_EQ(ViewTitleBarHeight(), 32);
  EXPECT_EQ(TitleBarTextMargin(), 30);
  int bw = 0, bh = 0;
  SkinButtonSize(&bw, &bh);
  EXPECT_EQ(bw, 90);
  EXPECT_EQ(bh, 28);
  RECT message = {}, ok = {}, client = {};
  std::thread user([&] {
    HWND box = nullptr;
    for (int i = 0; i < 500 && !box; ++i, Sleep(10)) {
      HWND w = FindWindowA("KELVARION_MESSAGE", "SKIN CHANGE");
      DWORD pid = 0;
      if (w) GetWindowThreadProcessId(w, &pid);
      if (w && pid == GetCurrentProcessId() && IsWindowVisible(w)) box = w;
    }
    if (!box) return;
    message = ActiveMessageBox->messageRect;
    ok = ActiveMessageBox->buttons[kButtonOk];
    GetClientRect(box, &client);
    PostMessageA(box, WM_KEYDOWN, VK_RETURN, 0);
  });
  EXPECT_EQ(ShowMessageBox(nullptr, "Shades Loaded", "SKIN CHANGE", 0, kMbOk, -1, -1), kMbResultOk);
  user.join();
  EXPECT_EQ(message.top, 32 + 20);
  EXPECT_EQ(ok.right - ok.left, 90);
  EXPECT_EQ(ok.bottom - ok.top, 28);
  EXPECT_EQ(ok.left, (client.right - 90) / 2);

  // Back to the default skin: the row is still kept, the measures are the library's.
  ASSERT_TRUE(ApplyShadesFile(""));
  EXPECT_EQ(MtView.firstVisibleRow, 17);
  EXPECT_EQ(MtView.titleHeight, 18);
  EXPECT_EQ(ViewTitleBarHeight(), 18);
  EXPECT_EQ(TitleBarTextMargin(), 20);
  DestroyMultiTrackWindow();
  FreeSessionTables();
  DeletePensAndBrushes();

  // No skin at all (a warning before the skin is loaded at start-up): the
  // box still gets a title band and buttons of the usual size.
  FreeSkinBitmaps();
  EXPECT_EQ(ViewTitleBarHeight(), 20);
  EXPECT_EQ(TitleBarTextMargin(), 8);
  SkinButtonSize(&bw, &bh);
  EXPECT_EQ(bw, 64);
  EXPECT_EQ(bh, 22);
}

TEST_F(SkinTest, BadShadesFileIsRefusedWithAWarningAndTheSkinStays) {
  std::string dir = MakeScratchFolder("refuse");
  std::string truncated = dir + "Cut.shd", lacking = dir + "Lacking.shd", text = dir + "Text.shd";
  std::string full = ReadWholeFile(LibraryPath());
  ASSERT_TRUE(WriteWholeFile(truncated, full.substr(0, full.size() / 2)));
  ASSERT_TRUE(MakeShades(lacking, {"Audio_MT_In_Track"}, {}));
  ASSERT_TRUE(WriteWholeFile(text, "MZ this is not a library at all"));
  ASSERT_EQ(LoadSkinBitmaps(""), kStartupOk);
  HBITMAP before = SkinBitmaps[SkinIndex("Audio_MT_In_Track")].handle;
  WarningCloser closer;
  for (const std::string& bad : {truncated, lacking, text}) {
    EXPECT_FALSE(ApplyShadesFile(bad.c_str())) << bad;
    EXPECT_STREQ(CurrentShadesPath(), "");
    EXPECT_EQ(SkinBitmaps[SkinIndex("Audio_MT_In_Track")].handle, before);
  }
  EXPECT_GE(closer.closed.load(), 3);
}

}  // namespace
