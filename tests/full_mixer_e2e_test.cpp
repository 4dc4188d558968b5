// The real Ostrevan.exe with a session whose console has labels, faders,
// mutes and solos: the F Mixer is on screen at start-up with those values,
// and while the session plays its meters light on the strips of the tracks
// that play (screenshots saved before and during play).
#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "mixer/mixer_services.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "tests/support/expected_mix.h"
#include "tests/support/play_song.h"
#include "tests/support/program_driver.h"
#include "tests/support/screenshots.h"
#include "tests/support/test_paths.h"
#include "tests/support/view_test_setup.h"
#include "tests/support/wav_fixtures.h"

namespace {

struct Pixel {
  int r, g, b;
  bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b; }
};

Pixel ScreenPixel(HWND window, int x, int y) {
  POINT p = {x, y};
  ClientToScreen(window, &p);
  HDC screen = GetDC(nullptr);
  COLORREF c = GetPixel(screen, p.x, p.y);
  ReleaseDC(nullptr, screen);
  return {GetRValue(c), GetGValue(c), GetBValue(c)};
}
Pixel SkinPixel(int index, int x, int y) {
  const SkinBitmap& b = SkinBitmaps[index];
  const uint8_t* p = b.bits + size_t(b.height - 1 - y) * b.stride + size_t(x) * 3;
  return {p[2], p[1], p[0]};
}



// The number of pixels of a strip's meter wells that differ from the unlit
// strip background.
int LitMeterPixels(HWND window, int slot) {
  const int header = SkinMetrics.fullMixerHeader, stripWidth = SkinBitmaps[kSkinModuleFirst].width;
  RECT c;
  GetClientRect(window, &c);
  int lit = 0;
  for (int y = 475; y <= 592 && header + y < c.bottom; y += 2)
    for (int x : {28, 29, 31, 32})
      if (!(ScreenPixel(window, slot * stripWidth + x, header + y) == SkinPixel(kSkinModuleFirst, x, y))) lit++;
  return lit;
}

TEST(FullMixerE2E, SessionConsoleOnScreenAndMetersMoveDuringPlay) {
  ASSERT_EQ(LoadTestSkin(), kStartupOk);
  const std::string folder = MakeProgramFolder("full-mixer-e2e");
  ASSERT_TRUE(WriteDevicePlayPreferences(folder, "out2"));
  const WavFixture a = SquareWav(44100 * 30, 20000), b = SquareWav(44100 * 30, 6000);
  ASSERT_FALSE(WritePlaySong(folder, a, b, 0, [] {
    std::snprintf(MixerLabels[0], kMixerLabelBytes, "Kick");
    std::snprintf(MixerLabels[1], kMixerLabelBytes, "Bass");
    MixerParams.staticMix[0][kInFader] = 360;
    MixerParams.staticMix[1][kInFader] = 250;
    MixerParams.staticMix[1][kInMute] = 1;
    MixerParams.staticMix[5][kInMute] = 1;   // a strip shown only once the window is wider
    MixerParams.staticMix[0][kInEqInSw] = 1;
  }).empty());

  // Before play: the F Mixer is shown with the session's values.
  DrivenProgram program;
  ASSERT_TRUE(StartProgram(&program, folder, "\"" + folder + "song.edl\""));
  HWND main = nullptr, full = nullptr;
  ASSERT_TRUE(AnswerBoxesUntil(program, [&] {
    main = WaitForProgramWindow(program, "KELVARION_MAIN", "Ostrevan", 0);
    full = WaitForProgramWindow(program, "KELVARION_FULLMIXER", "F Mixer", 0);
    return main && full && IsWindowVisible(full);
  }, 60000)) << program.answeredBoxes;
  SetWindowPos(full, HWND_TOP, 0, 0, 10 * SkinBitmaps[kSkinModuleFirst].width + 2 * GetSystemMetrics(SM_CXSIZEFRAME),
               700, SWP_NOACTIVATE);
  AnswerBoxesUntil(program, [] { return false; }, 1500);
  EXPECT_EQ(LitMeterPixels(full, 0), 0) << "the meters are at rest before play";
  // The muted second track shows its mute lamp, the first does not.
  const int stripWidth = SkinBitmaps[kSkinModuleFirst].width, header = SkinMetrics.fullMixerHeader;
  const int mute = kSkinControlSpriteFirst + 16;
  EXPECT_TRUE(ScreenPixel(full, 1 * stripWidth + 15, header + 442) == SkinPixel(mute, 10, 8));
  EXPECT_FALSE(ScreenPixel(full, 0 * stripWidth + 15, header + 442) == SkinPixel(mute, 10, 8));
  EXPECT_TRUE(ScreenPixel(full, 5 * stripWidth + 15, header + 442) == SkinPixel(mute, 10, 8));
  SaveScreenshot("full_mixer_program");

  // During play: the meter of the playing track lights; the muted track's stays dark.
  PressKey(full, VK_SPACE);   // the F Mixer's own play key
  int lit0 = 0;
  EXPECT_TRUE(AnswerBoxesUntil(program, [&] {
    lit0 = LitMeterPixels(full, 0);
    return lit0 > 10;
  }, 30000)) << lit0 << "; boxes: " << program.answeredBoxes;
  SaveScreenshot("full_mixer_program_playing");
  EXPECT_EQ(LitMeterPixels(full, 1), 0);
  EXPECT_EQ(LitMeterPixels(full, 2), 0);

  PostMessageA(main, WM_CLOSE, 0, 0);
  AnswerBoxesUntil(program, [&] { return !program.Running(); }, 60000, 'N');
  EXPECT_EQ(program.WaitForExit(10000), 0);
}

}  // namespace
