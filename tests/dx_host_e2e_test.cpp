// DirectX plug-ins in the real Ostrevan.exe, with the tests' own DirectShow
// filter (test_dx_filter.dll) registered in the test's Wine prefix: the
// property window opens with its session under the title strip, a built-in
// preset chosen from its options menu applies and refreshes the page, a .dxp
// preset saves and loads through the file dialogs, and the session saved by
// the program keeps the instances in slots 3 and 9; a damaged state block is
// refused with a message and the rest of the session opens. (The runs
// through a filter are dx_play_e2e_test.)
#include <gtest/gtest.h>
#include <windows.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "mixer/mixer_services.h"
#include "plugins/dx_host.h"
#include "plugins/fx_dispatch.h"
#include "shell/skin.h"
#include "plugins/fx_patches.h"
#include "resources/resource_ids.h"
#include "session/time_base.h"
#include "shell/little_endian.h"
#include "shell/shell_state.h"
#include "tests/support/dx_test_filter.h"
#include "tests/support/expected_mix.h"
#include "tests/support/play_song.h"
#include "tests/support/program_build_mix.h"
#include "tests/support/program_driver.h"
#include "tests/support/queue_rounds.h"
#include "tests/support/render_session.h"
#include "tests/support/screenshots.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/side_by_side.h"
#include "tests/support/test_paths.h"

using namespace rendertest;

namespace {

// The byte offset of the all-instances block of the session file, -1 when none.
size_t StateBlockAt(const std::string& file) {
  const size_t at = file.find("DIRECTX PRESETS 001");
  return at == std::string::npos ? (size_t)-1 : at;
}

// The records of an all-instances block: slot, visible flag, the filter's gain.
struct SavedInstance {
  int32_t slot, channel, visible;
  float gain;
};
std::vector<SavedInstance> SavedInstances(const std::string& file) {
  std::vector<SavedInstance> out;
  size_t at = StateBlockAt(file);
  if (at == (size_t)-1) return out;
  const uint8_t* b = reinterpret_cast<const uint8_t*>(file.data());
  at += 32;
  while (at + 224 <= file.size() && ReadLeInt32(b + at) != -1) {
    SavedInstance s = {ReadLeInt32(b + at), ReadLeInt32(b + at + 8), ReadLeInt32(b + at + 16), 0};
    const int32_t n = ReadLeInt32(b + at + 220);
    if (n >= 8) std::memcpy(&s.gain, b + at + 224 + 4, 4);
    out.push_back(s);
    at += 224 + (size_t)(n > 0 ? n : 0);
  }
  return out;
}

// The program's shown popup menu, or null after 15 s.
HWND WaitForPopupMenu(DrivenProgram& program) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < 15000) {
    for (HWND w : ProgramWindows(program))
      if (WindowClass(w) == "#32768" && IsWindowVisible(w)) return w;
    Sleep(50);
  }
  return nullptr;
}
// In the menu that opens: `downs` presses of the down key (the first
// selects the top item), then Enter; true once that menu has gone.
bool ChooseMenuItem(DrivenProgram& program, int downs) {
  HWND m = WaitForPopupMenu(program);
  if (!m) return false;
  Sleep(200);
  for (int i = 0; i < downs; i++) PostMessageA(m, WM_KEYDOWN, VK_DOWN, 0);
  PostMessageA(m, WM_KEYDOWN, VK_RETURN, 0);
  DWORD start = GetTickCount();
  while (GetTickCount() - start < 15000) {
    if (!IsWindow(m) || !IsWindowVisible(m)) return true;
    Sleep(20);
  }
  return false;
}

// A left press on the property window at a client point (the menu it opens
// takes the release).
void ClickAt(HWND w, int x, int y) { PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)); }

bool WaitForPageText(HWND window, const std::string& want) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < 15000) {
    if (StaticTexts(window).find(want) != std::string::npos) return true;
    Sleep(100);
  }
  return false;
}

}  // namespace

// The gain filter in slots 3 and 9 (the Post patch of track 1 and the Pre
// patch of track 2), the first with its property window shown when the
// session was saved: the program opens the session with that window under
// its title strip (the page centred below the strip), a built-in preset
// chosen from the options menu applies and refreshes the page, a preset
// saved as a .dxp file loads back over another, and the session the program
// saves keeps both instances in their slots with their settings.
TEST(DxHostE2E, ThePropertyWindowOpensWithItsSessionAndItsPresetsApply) {
  const std::string folder = MakeProgramFolder("dx-property-window");
  ASSERT_TRUE(WriteDevicePlayPreferences(folder, "out2"));
  const WavFixture a = PatternFile(4000, 1);
  const std::string song = WriteOneTrackSong(folder, a, [&] {
    const FxPlugInNumber p = LoadTestGainFilter();
    ASSERT_GE(p, 0);
    RegisterDxPropertyWindowClass();
    MessageBoxCatcher boxes;
    for (int i = 0; i < 3; i++) ASSERT_EQ(CreateFxInstance(p, 0, 0), i);
    ASSERT_GE(AddFxPlugIn(kFxPostPatch, 0, p, 0), 0) << boxes.Last();
    for (int i = 4; i < 9; i++) ASSERT_EQ(CreateFxInstance(p, 0, 0), i);
    ASSERT_GE(AddFxPlugIn(kFxPrePatch, 1, p, 0), 0) << boxes.Last();
    for (int i = 0; i < 9; i++)
      if (i != 3) DestroyFxInstance(p, i);
    ASSERT_EQ(FxPostPatchSlots.instance[0], 3);
    ASSERT_EQ(FxPrePatchSlots.instance[kFxSlotsPerPatch], 9);
    OpenFxEditor(p, 3, 0, nullptr, 0);
    ASSERT_TRUE(DirectXEditorWindow(3) && IsWindowVisible(DirectXEditorWindow(3))) << boxes.Last();
  });
  ASSERT_FALSE(song.empty());
  ClearAllFxPatches();
  UnloadFxPlugIns();
  const std::string preset = folder + "DirectX_Presets\\Ostrevan Test Gain\\one.dxp";

  DrivenProgram program;
  ASSERT_TRUE(StartProgram(&program, folder, "\"" + song + "\""));
  HWND main = WaitForMainWindow(program);
  ASSERT_NE(main, nullptr);
  HWND w = nullptr;
  AnswerBoxesUntil(
      program,
      [&] {
        w = WaitForProgramWindow(program, "Ulbrim_DirXPropertyPage", nullptr, 0);
        return w && IsWindowVisible(w);
      },
      60000);
  ASSERT_TRUE(w && IsWindowVisible(w)) << program.answeredBoxes;
  EXPECT_TRUE(WaitForPageText(w, "Gain 0.500 Mode 0 tag 3 ch 2 bits 32")) << StaticTexts(w);
  RECT client, page;
  GetClientRect(w, &client);
  HWND child = FindWindowExA(w, nullptr, "Static", nullptr);
  ASSERT_NE(child, nullptr);
  GetWindowRect(child, &page);
  MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&page), 2);
  EXPECT_EQ(client.right, 400) << "the strip's width: the page is narrower";
  const int stripHeight = kSkinBitmapTable[SkinIndex("Audio_DirX_PropPage_Btn_Bar_Y")].height;   // the default skin's
  EXPECT_EQ(client.bottom, stripHeight + 60);
  EXPECT_EQ(page.left, 40) << "centred under the strip";
  EXPECT_EQ(page.top, stripHeight) << "below the title strip";

  // The title strip is the skin's, and its bypass button draws pressed and
  // released again under two clicks.
  // A busy machine may show the window before its first paint, with what lay
  // under it on the screen: the reference is taken once the program has
  // painted its shown windows (a round through its queue), and holds the strip.
  ASSERT_TRUE(RoundThroughTheQueue(program, main)) << "the program did not paint its windows";
  ScreenCapture strip = CaptureClient(w);
  for (DWORD start = GetTickCount(); strip.At(358, 20) == strip.At(100, 20) && GetTickCount() - start < 10000; Sleep(100))
    strip = CaptureClient(w);
  SaveCaptureAsBmp(strip, folder + "dx-property-window.bmp");
  ASSERT_EQ(strip.width, 400);
  EXPECT_NE(strip.At(358, 20), strip.At(100, 20)) << "the options button and the page title's well";
  ClickAt(w, 12, 20);
  bool pressed = false;
  for (DWORD start = GetTickCount(); !pressed && GetTickCount() - start < 10000; Sleep(100))
    pressed = CaptureClient(w).At(12, 20) != strip.At(12, 20);
  EXPECT_TRUE(pressed) << "the bypass button stayed released";
  ClickAt(w, 12, 20);
  bool released = false;
  for (DWORD start = GetTickCount(); !released && GetTickCount() - start < 10000; Sleep(100))
    released = CaptureClient(w).At(12, 20) == strip.At(12, 20);
  EXPECT_TRUE(released) << "the bypass button stayed pressed";

  // Options > Built-In Presets > preset n ("Preset# nn - Gain g"): the page shows the gain.
  const auto chooseBuiltInPreset = [&](int n, const char* shown) {
    ClickAt(w, 358, 20);
    ASSERT_TRUE(ChooseMenuItem(program, 1));
    ASSERT_TRUE(ChooseMenuItem(program, n));
    EXPECT_TRUE(WaitForPageText(w, shown)) << StaticTexts(w);
  };
  chooseBuiltInPreset(20, "Gain 1.000");

  // Options > Save Kelvarion Presets, into the plug-in's preset folder.
  ClickAt(w, 358, 20);
  ASSERT_TRUE(ChooseMenuItem(program, 3));
  HWND dialog = WaitForProgramWindow(program, "#32770", "Save Preset FileName", 30000);
  ASSERT_NE(dialog, nullptr);
  TypeFileNameAndOk(dialog, preset);
  std::string dxp;
  AnswerBoxesUntil(program, [&] { return (dxp = ReadWholeFile(preset)).size() == 512 + 16; }, 30000);
  ASSERT_EQ(dxp.size(), 512u + 16) << program.answeredBoxes;
  const uint8_t* h = reinterpret_cast<const uint8_t*>(dxp.data());
  EXPECT_EQ(ReadLeInt32(h), 16);
  EXPECT_EQ(dxp.substr(16, 31), std::string("DIRECTX PRESET                ") + '\0');
  EXPECT_STREQ(dxp.c_str() + 48, "Ostrevan Test Gain");
  float saved = 0;
  std::memcpy(&saved, h + 512 + 4, 4);
  EXPECT_EQ(saved, 1.0f);

  // Another built-in preset, then the .dxp file loads back over it.
  chooseBuiltInPreset(10, "Gain 0.500");
  ClickAt(w, 358, 20);
  ASSERT_TRUE(ChooseMenuItem(program, 2));
  dialog = WaitForProgramWindow(program, "#32770", "Load Preset FileName", 30000);
  ASSERT_NE(dialog, nullptr);
  TypeFileNameAndOk(dialog, preset);
  AnswerBoxesUntil(program, [&] { return !IsWindow(dialog); }, 30000);
  ASSERT_FALSE(IsWindow(dialog)) << program.answeredBoxes;

  // The program's own save keeps both instances in their slots.
  const std::string before = ReadWholeFile(song);
  PostMessageA(main, WM_COMMAND, IDM_SESSION_SAVE, 0);
  std::string after;
  AnswerBoxesUntil(
      program, [&] { return (after = ReadWholeFile(song)) != before && SavedInstances(after).size() == 2; }, 30000);
  const std::vector<SavedInstance> kept = SavedInstances(after);
  ASSERT_EQ(kept.size(), 2u) << program.answeredBoxes;
  EXPECT_EQ(kept[0].slot, 3);
  EXPECT_EQ(kept[0].channel, 0);
  EXPECT_EQ(kept[0].visible, 1);
  EXPECT_EQ(kept[0].gain, 1.0f) << "the loaded preset";
  EXPECT_EQ(kept[1].slot, 9);
  EXPECT_EQ(kept[1].channel, 1);
  EXPECT_EQ(kept[1].gain, 0.5f);
  CloseProgram(program, main);
}

// A session whose gain filter's state block is damaged (a slot of 200, a
// stream size past the block, a record cut short with the file's counts
// kept whole) opens with the plug-in's warning, and the rest of it opens:
// its Build Mix is the dry track.
TEST(DxHostE2E, ADamagedStateBlockIsRefusedWithAMessageAndTheRestOfTheSessionOpens) {
  struct Damage {
    const char* what;
    std::function<void(std::string&, size_t)> apply;
  };
  const Damage damages[] = {
      {"slot 200", [](std::string& f, size_t at) { WriteLe32(reinterpret_cast<uint8_t*>(&f[at + 32]), 200); }},
      {"size past the block",
       [](std::string& f, size_t at) { WriteLe32(reinterpret_cast<uint8_t*>(&f[at + 32 + 220]), 0x7FFFFF00u); }},
      {"record cut short",
       [](std::string& f, size_t at) {
         uint8_t* count = reinterpret_cast<uint8_t*>(&f[at - 4]);
         const uint32_t old = ReadLe32(count);
         f.erase(at + 132, old - 132);
         WriteLe32(reinterpret_cast<uint8_t*>(&f[at - 4]), 132);
       }},
  };
  const WavFixture a = PatternFile(6000, 2);
  const std::vector<int32_t> dry = ExpectedMix({{&a, 0, 320, 160}});
  // The three damages side by side, each with its own program and folder.
  std::vector<std::function<void()>> cases;
  for (const Damage& damage : damages) cases.push_back([&, which = &damage] {
    const Damage& d = *which;
    SCOPED_TRACE(d.what);
    const std::string folder = MakeProgramFolder("dx-damaged-state");
    std::string song;
    // The session is made with the test process's own plug-in host and session tables.
    ASSERT_NO_FATAL_FAILURE(RunOnTestThread([&] {
      ASSERT_TRUE(WriteDevicePlayPreferences(folder, "out2"));
      song = WriteOneTrackSong(folder, a, [&] {
        const FxPlugInNumber p = LoadTestGainFilter();
        ASSERT_GE(p, 0);
        MessageBoxCatcher boxes;
        ASSERT_GE(AddFxPlugIn(kFxPostPatch, 0, p, 0), 0) << boxes.Last();
      });
      ClearAllFxPatches();
      UnloadFxPlugIns();
    }));
    ASSERT_FALSE(song.empty());
    std::string file = ReadWholeFile(song);
    const size_t at = StateBlockAt(file);
    ASSERT_NE(at, (size_t)-1);
    ASSERT_EQ(ReadLe32(reinterpret_cast<const uint8_t*>(&file[at - 4])), 32u + 224 + 16 + 4);
    d.apply(file, at);
    ASSERT_TRUE(WriteWholeFile(song, file));

    DrivenProgram program;
    program.expectedBoxes = {"WARNING!: Ostrevan Test Gain Has Corrupted Data Settings!"};
    ASSERT_TRUE(StartProgram(&program, folder, "\"" + song + "\""));
    HWND main = WaitForMainWindow(program);
    ASSERT_NE(main, nullptr);
    AnswerBoxesUntil(
        program, [&] { return program.answeredBoxes.find("Ostrevan Test Gain Has Corrupted") != std::string::npos; },
        30000);
    EXPECT_NE(program.answeredBoxes.find("Ostrevan Test Gain Has Corrupted Data Settings!"), std::string::npos)
        << program.answeredBoxes;
    WavContents built;
    const bool done = BuildThroughTheMenu(program, main, folder + "song_Mix.wav", a.frames, &built);
    CloseProgram(program, main);
    if (!done) return;
    ASSERT_EQ(built.samples.size(), dry.size());
    for (size_t i = 0; i < dry.size(); i++) ASSERT_EQ(built.samples[i], dry[i]) << "sample " << i;
  });
  RunSideBySide(cases);
}
