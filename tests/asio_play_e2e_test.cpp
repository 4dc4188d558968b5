// Command-line play through an ASIO driver: the real Ostrevan.exe, with the
// Asio Protocol model and the project's test ASIO driver in its default
// preferences, plays "song.edl /p"; the driver's capture of every played
// output half holds the session's mix converted to the driver's sample type
// bit for bit. A reset request from the driver in the middle of a play shows
// its message, restarts the driver and the play goes on to the end.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "engine/run_setup.h"
#include "mixer/mixer_services.h"
#include "tests/support/expected_mix.h"
#include "tests/support/play_song.h"
#include "tests/support/program_driver.h"
#include "tests/support/test_asio_driver.h"
#include "tests/support/test_paths.h"

namespace {

// The program's preferences: the ASIO model with the test driver, output
// slot 1 on its first pair, and a deep pre-load so that a busy machine keeps
// ahead of the driver, which switches in real time like a sound card (ten
// 2048-frame buffers: almost half a second of cushion).
bool WriteAsioPreferences(const std::string& folder) {
  return WriteDefaultPreferencesFile(folder, [](Preferences& p) {
    p.asioDriver = 1;
    lstrcpynA(p.asioDriverName, kTestAsioName, sizeof p.asioDriverName);
    p.waveOutId[0] = 0;
    lstrcpynA(p.waveOutName[0], "Asio - Test Out 01", sizeof p.waveOutName[0]);
    p.outputPreloadCount = 10;
  });
}

// The captured stereo samples of `bytes` bytes as 16-bit stereo bytes; false
// (with a failure) when a sample has bits below the 16 a 16-bit mix gives.
bool CapturedAs16Bit(const std::string& captured, int bytes, std::string* out) {
  const std::vector<int32_t> l = CapturedChannel(captured, 2, bytes, 0), r = CapturedChannel(captured, 2, bytes, 1);
  const int shift = 8 * bytes - 16;
  out->clear();
  for (size_t i = 0; i < l.size() && i < r.size(); i++) {
    for (int32_t v : {l[i], r[i]}) {
      if (v & ((1 << shift) - 1)) {
        ADD_FAILURE() << "frame " << i << " has low bits set: " << v;
        return false;
      }
      const int16_t s = (int16_t)(v >> shift);
      out->append(reinterpret_cast<const char*>(&s), 2);
    }
  }
  return true;
}

bool WindowWithText(const DrivenProgram& program, const char* className, const std::string& text) {
  for (HWND w : ProgramWindows(program))
    if (WindowClass(w) == className && StaticTexts(w).find(text) != std::string::npos) return true;
  return false;
}

// The song of the command-line play: track 1 from the start at -5 dB left of
// centre, track 2 half a second later at 0 dB right of centre, 1.5 s in all;
// want receives its mix.
std::string WriteSong(const std::string& folder, std::vector<int32_t>* want) {
  const uint32_t kFrames = 44100, kLate = 22050;
  const WavFixture a = PatternFile(kFrames, 0), b = PatternFile(kFrames, 11);
  const int32_t fader[2] = {300, 320}, pan[2] = {100, 230};
  *want = ExpectedMix({{&a, 0, fader[0], pan[0], {}}, {&b, kLate, fader[1], pan[1], {}}});
  return WritePlaySong(folder, a, b, kLate, [&] {
    for (int t = 0; t < 2; t++) {
      MixerParams.staticMix[t][kInFader] = fader[t];
      MixerParams.staticMix[t][kInPan] = pan[t];
    }
  });
}

}  // namespace

TEST(AsioPlayE2E, TheCapturedHalvesHoldTheMixInEachIntegerType) {
  ASSERT_TRUE(RegisterTestAsioDriver());
  for (int type : {16, 17, 18}) {
    SCOPED_TRACE("type " + std::to_string(type));
    const std::string folder = MakeProgramFolder("asio-play");
    ASSERT_TRUE(WriteAsioPreferences(folder));
    const std::string capture = folder + "capture.raw";
    WriteTestAsioSettings(folder, "type=" + std::to_string(type) +
                                      "\npreferred=2048\nclock=timer\ncapture=" + capture + "\n");
    std::vector<int32_t> want;
    const std::string song = WriteSong(folder, &want);
    ASSERT_FALSE(song.empty());
    const int bytes = type - 14;
    DrivenProgram program;
    PlaySongToEnd(&program, folder, song, capture, (int64_t)want.size() * bytes);
    std::string played;
    if (CapturedAs16Bit(ReadWholeFile(capture), bytes, &played)) ExpectDeviceFileHoldsMix(played, want, want.size());
  }
}

TEST(AsioPlayE2E, AResetRequestRestartsTheDriverAndThePlayGoesOn) {
  ASSERT_TRUE(RegisterTestAsioDriver());
  const std::string folder = MakeProgramFolder("asio-reset");
  ASSERT_TRUE(WriteAsioPreferences(folder));
  const std::string capture = folder + "capture.raw", log = folder + "driver.log";
  const std::string settings = WriteTestAsioSettings(
      folder, "type=16\npreferred=2048\nclock=timer\ncapture=" + capture + "\nlog=" + log + "\n");
  std::vector<int32_t> want;
  const std::string song = WriteSong(folder, &want);
  ASSERT_FALSE(song.empty());
  DrivenProgram program;
  bool requested = false, shown = false;
  PlaySongToEnd(&program, folder, song, capture, (int64_t)want.size() * 2, [&](int64_t bytes) {
    if (!requested && bytes > 20000) requested = WriteWholeFile(settings + ".reset", "");
    if (requested && !shown) shown = WindowWithText(program, "KELVARION_MESSAGE", "Asio Driver Reset In Progress...");
  });
  EXPECT_TRUE(requested);
  EXPECT_TRUE(shown);
  // Stopped, released and started again, and the play restarted on it.
  const std::string calls = ReadWholeFile(log);
  const size_t release = calls.find("release\n");
  ASSERT_NE(release, std::string::npos) << calls;
  const size_t again = calls.find("init\n", release);
  ASSERT_NE(again, std::string::npos) << calls;
  EXPECT_NE(calls.find("start\n", again), std::string::npos) << calls;
  // The play went on to the end: the whole session was played across both runs.
  EXPECT_GE((int64_t)ReadWholeFile(capture).size(), (int64_t)want.size() * 2);
}
