// The real Ostrevan.exe playing a session with the Zoom, Exploded and Wide
// mixers on screen at their fader sections: during play the level meters of
// the playing track's strip light in every view, the muted track's stay as
// they were before play. Pixels are read from each window's
// own DC; BMPs of each view before and during play and a PNG of the display
// are saved for a person to look at.
#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>
#include <cstdio>
#include <cstring>
#include <string>
#include "mixer/mixer_services.h"
#include "mixer/strip_zone_tables.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "tests/support/expected_mix.h"
#include "tests/support/play_song.h"
#include "tests/support/program_driver.h"
#include "tests/support/queue_rounds.h"
#include "tests/support/screenshots.h"
#include "tests/support/test_paths.h"
#include "tests/support/view_test_setup.h"
#include "tests/support/wav_fixtures.h"

namespace {


// The input strip's level meter zone (its hit rectangle) in a zone table.
RECT InputMeterZone(int table) {
  const MixerZoneTableRef t = MixerZoneTable(table);
  for (int i = 0; i < t.capacity && t.records[i].type != -1; i++) {
    const MixerZoneRecord& r = t.records[i];
    if (r.type == kMixerInput && r.parameter == kInMeterL)
      return RECT{r.hitLeft, r.hitTop, r.hitLeft + 12, r.hitBottom};
  }
  ADD_FAILURE() << "no meter zone in table " << table;
  return RECT{};
}

// A view and the columns of its input strip's meter well.
struct View {
  HWND window = nullptr;
  const char* name = "";
  RECT well = {};   // strip coordinates
  int stripX = 0;   // x of the strip in the client area
};

// The pixels of the well's columns below the header that differ between two
// captures of the view.
int ChangedWellPixels(const View& v, const ScreenCapture& before, const ScreenCapture& now) {
  if (before.width != now.width || before.height != now.height) return -1;
  int changed = 0;
  for (int y = SkinMetrics.zoomMixerHeader; y < now.height; y++)
    for (int x = v.stripX + v.well.left; x <= v.stripX + v.well.right && x < now.width; x++)
      if (before.At(x, y) != now.At(x, y)) changed++;
  return changed;
}

TEST(MixerViewsPlayE2E, MetersOfTheZoomExplodedAndWideMixersLightDuringPlay) {
  ASSERT_EQ(LoadTestSkin(), kStartupOk);
  const std::string folder = MakeProgramFolder("mixer-views-play");
  ASSERT_TRUE(WriteDevicePlayPreferences(folder, "out2"));
  const WavFixture a = SquareWav(44100 * 30, 20000), b = SquareWav(44100 * 30, 6000);
  ASSERT_FALSE(WritePlaySong(folder, a, b, 0, [] {
    std::snprintf(MixerLabels[0], kMixerLabelBytes, "Kick");
    std::snprintf(MixerLabels[1], kMixerLabelBytes, "Bass");
    MixerParams.staticMix[0][kInFader] = 360;
    MixerParams.staticMix[1][kInMute] = 1;
  }).empty());

  DrivenProgram program;
  ASSERT_TRUE(StartProgram(&program, folder, "\"" + folder + "song.edl\""));
  HWND main = nullptr, zoom = nullptr, exploded = nullptr, wide = nullptr;
  ASSERT_TRUE(AnswerBoxesUntil(program, [&] {
    main = WaitForProgramWindow(program, "KELVARION_MAIN", "Ostrevan", 0);
    zoom = WaitForProgramWindow(program, "KELVARION_ZOOMMIXER", "Z Mixer", 0);
    exploded = WaitForProgramWindow(program, "KELVARION_EPLDMIXER", "E Mixer", 0);
    wide = WaitForProgramWindow(program, "KELVARION_WIDEMIXER", "W Mixer", 0);
    return main && zoom && exploded && wide;
  }, 60000)) << program.answeredBoxes;
  // The views exist before the start-up has shown them as its window layout
  // says and opened the session; a placement made before then would be undone.
  ASSERT_TRUE(AnswerBoxesUntilIdle(program, main, kProgramStartMs)) << program.answeredBoxes;

  // Side by side, none over another (a window's DC holds only what it could
  // paint): the Zoom mixer with three strips, the Exploded mixer, the Wide
  // mixer; the two tall views at their last section.
  const int zoomStrip = SkinBitmaps[kSkinModuleFirst + 1].width;
  RECT zr, er;
  GetWindowRect(zoom, &zr);
  const int frame = (zr.right - zr.left) % zoomStrip;
  SetWindowPos(zoom, HWND_TOP, 0, 0, 3 * zoomStrip + frame, 560, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  SetWindowPos(exploded, HWND_TOP, 3 * zoomStrip + frame + 2, 0, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  GetWindowRect(exploded, &er);
  SetWindowPos(wide, HWND_TOP, er.right + 2, 0, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  for (HWND w : {zoom, exploded})
    for (int i = 0; i < 10; i++) PressKey(w, VK_NEXT);
  // The keys handled and the views painted; and nothing moved or hid them since.
  ASSERT_TRUE(AnswerBoxesUntilIdle(program, main, 30000)) << program.answeredBoxes;
  for (HWND w : {zoom, exploded, wide}) {
    RECT r;
    GetWindowRect(w, &r);
    ASSERT_TRUE(IsWindowVisible(w) && r.top == 0) << WindowTitle(w) << " is no longer shown where the test put it";
  }

  const RECT zoomWell = InputMeterZone(kZoomZoneTable), wideWell = InputMeterZone(kWideZoneTable);
  const View views[3] = {{zoom, "zoom", zoomWell, 0}, {exploded, "exploded", zoomWell, 0}, {wide, "wide", wideWell, 0}};
  const View muted = {zoom, "zoom, muted strip", zoomWell, zoomStrip};   // the Zoom mixer's second strip
  ScreenCapture stopped[3];
  for (int i = 0; i < 3; i++) {
    stopped[i] = CaptureClient(views[i].window);
    ASSERT_GT(stopped[i].width, 0) << views[i].name;
    SaveCaptureAsBmp(stopped[i], folder + views[i].name + "-stopped.bmp");
  }
  SaveScreenshot("mixer_views_stopped");

  // During play the playing track's meters light in every view; the muted
  // track's stay as they were.
  PressKey(zoom, VK_SPACE);   // the Zoom mixer's own play key
  for (int i = 0; i < 3; i++) {
    int lit = 0;
    ScreenCapture c;
    EXPECT_TRUE(AnswerBoxesUntil(program, [&] {
      c = CaptureClient(views[i].window);
      lit = ChangedWellPixels(views[i], stopped[i], c);
      return lit > 200;
    }, 30000)) << views[i].name << ": " << lit << " meter pixels lit; boxes: " << program.answeredBoxes;
    SaveCaptureAsBmp(c, folder + views[i].name + "-playing.bmp");
  }
  SaveScreenshot("mixer_views_playing");
  EXPECT_EQ(ChangedWellPixels(muted, stopped[0], CaptureClient(zoom)), 0) << muted.name;
  std::printf("bitmaps in %s\n", folder.c_str());

  PostMessageA(main, WM_CLOSE, 0, 0);
  AnswerBoxesUntil(program, [&] { return !program.Running(); }, 60000, 'N');
  EXPECT_EQ(program.WaitForExit(10000), 0);
}

}  // namespace
