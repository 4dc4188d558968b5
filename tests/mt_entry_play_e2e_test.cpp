// What an entry's properties do to the sound: a session edited through the
// MT-Entry Properties menu (reverse, a vari-speed of 50%) is saved, the real
// Ostrevan.exe plays it as "song.edl /p" through the wave device, and the
// device file is checked against a computation made here: a crossfade of
// two butt-spliced entries from a Start Splice SoftEdge is the two files'
// frames under two linear ramps centred on the splice; the reversed
// entry is its file's frames backwards, exactly; the half-speed entry is the
// file's tone an octave down and twice as long, within the rate converter's
// accuracy, and the other track after it is exact.
#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>
#include "editing/editing_services.h"
#include "editing/entry_properties_menu.h"
#include "editing/mt_entry_operations.h"
#include "session/edl_tables.h"
#include "session/region_table.h"
#include "session/session_records.h"
#include "engine/engine_state.h"
#include "session/tempo_map.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/skin.h"
#include "tests/support/queue_rounds.h"
#include "tests/support/expected_mix.h"
#include "tests/support/play_song.h"
#include "tests/support/program_driver.h"
#include "tests/support/real_input.h"
#include "tests/support/entry_properties_choice.h"
#include "tests/support/screenshots.h"
#include "tests/support/scripted_text_entry.h"
#include "tests/support/test_paths.h"
#include "tests/support/view_test_setup.h"
#include "tests/support/wav_fixtures.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The entry of track 1 gets the Properties menu's command `id` (with the
// texts typed into its prompt), as a right click with Alt on it gives it.
void ChooseOnFirstTrack(int id, std::deque<std::string> typed, SamplePosition cursor) {
  MtCursor = cursor;
  CurrentEngineState = kEngineIdle;
  ChooseMtEntryProperty(id, typed);
}

// The song with the edit, played to its end on out2; the device file's samples.
std::vector<int16_t> PlayEditedSong(const char* name, const WavFixture& a, const WavFixture& b, uint32_t late,
                                    int id, std::deque<std::string> typed, size_t minimumSamples,
                                    const std::function<void(const std::string&)>& arrange = {},
                                    SamplePosition cursor = 100) {
  std::vector<int16_t> got;
  const std::string folder = MakeProgramFolder(name);
  if (!WriteDevicePlayPreferences(folder, "out2")) return got;
  const std::string song = WritePlaySong(folder, a, b, late, [&] {
    if (arrange) arrange(folder);
    ChooseOnFirstTrack(id, typed, cursor);
  });
  if (song.empty()) return got;
  const std::string file = AudioFilePath("out2.raw");
  DeleteFileA(file.c_str());
  DrivenProgram program;
  PlaySongToEnd(&program, folder, song, file, static_cast<int64_t>(minimumSamples) * 2);
  const std::string played = ReadWholeFile(file);
  got.resize(played.size() / 2);
  if (!got.empty()) std::memcpy(got.data(), played.data(), got.size() * 2);
  return got;
}

WavFixture Reversed(const WavFixture& f) {
  WavFixture r = f;
  for (uint32_t i = 0; i < f.frames; i++) {
    r.samples[2 * i] = f.samples[2 * (f.frames - 1 - i)];
    r.samples[2 * i + 1] = f.samples[2 * (f.frames - 1 - i) + 1];
  }
  return r;
}

WavFixture Tone(uint32_t frames, double hz, int16_t amplitude) {
  WavFixture f;
  f.formatCode = 3;
  f.frames = frames;
  for (uint32_t i = 0; i < frames; i++) {
    const int32_t v = (int32_t)lround(amplitude * std::sin(2 * kPi * hz * i / 44100.0));
    f.samples.push_back(v);
    f.samples.push_back(-v);
  }
  return f;
}

}  // namespace

TEST(MtEntryPlayE2E, ReversedEntryPlaysItsFramesBackwards) {
  const uint32_t kFrames = 22050, kLate = 30000;
  const WavFixture a = PatternFile(kFrames, 3), b = PatternFile(kFrames, 17);
  const WavFixture backwards = Reversed(a);
  const std::vector<int32_t> want = ExpectedMix({{&backwards, 0, 320, 160, {}}, {&b, kLate, 320, 160, {}}});
  std::vector<int16_t> got = PlayEditedSong("mt-entry-reverse", a, b, kLate, kMenuReverse, {}, want.size());
  std::string bytes(got.size() * 2, '\0');
  if (!got.empty()) std::memcpy(&bytes[0], got.data(), bytes.size());
  ExpectDeviceFileHoldsMix(bytes, want, want.size());
}

TEST(MtEntryPlayE2E, HalfSpeedEntryPlaysAnOctaveDownAndTwiceAsLong) {
  // Track 1: a 441 Hz tone at 50%: 220.5 Hz for twice its length. Track 2
  // starts after that, untouched.
  const uint32_t kFrames = 22050, kLate = 2 * kFrames + 4410;
  const int16_t kAmplitude = 8000;
  const WavFixture a = Tone(kFrames, 441, kAmplitude), b = PatternFile(4410, 5);
  const WavFixture ideal = Tone(2 * kFrames, 220.5, kAmplitude);
  const std::vector<int32_t> want = ExpectedMix({{&ideal, 0, 320, 160, {}}, {&b, kLate, 320, 160, {}}});
  std::vector<int16_t> got = PlayEditedSong("mt-entry-half-speed", a, b, kLate, kMenuSetVariSpeed, {"50"}, want.size());
  // The tone starts with a zero frame: the mix is lined up by the second
  // track, which must be there exactly.
  size_t first = got.size();
  const size_t bAt = 2 * size_t(kLate);
  for (size_t j = 0; j + 2 * 64 <= got.size() && first == got.size(); j += 2)
    if (std::equal(want.begin() + bAt, want.begin() + bAt + 2 * 64, got.begin() + j) && j >= bAt) first = j - bAt;
  ASSERT_LT(first, got.size()) << "the second track is not on the device";
  ASSERT_GE(got.size(), first + want.size()) << "the device played less than the mix";
  // The tone: every sample within 1% of the full tone's amplitude of the
  // ideal (the converter keeps its residual 40 dB below the tone at its
  // lowest quality), away from the entry's edges where the filter has no
  // material before or after the file.
  const double peak = kAmplitude;
  double worst = 0;
  size_t worstAt = 0;
  for (size_t i = 2 * 200; i < 2 * (2 * kFrames - 200); i++) {
    const double e = std::abs((double)got[first + i] - want[i]);
    if (e > worst) worst = e, worstAt = i;
  }
  EXPECT_LT(worst, peak * 0.01) << "at frame " << worstAt / 2 << ": " << got[first + worstAt] << ", ideal " << want[worstAt];
  // Silence between the entries, and the second track exact.
  for (size_t i = 2 * (2 * kFrames + 200); i < 2 * kLate; i++) ASSERT_EQ(got[first + i], 0) << "frame " << i / 2;
  for (size_t i = 2 * kLate; i < want.size(); i++) ASSERT_EQ(got[first + i], want[i]) << "frame " << i / 2;
}

TEST(MtEntryPlayE2E, StartSpliceSoftEdgeCrossfadesTheSplice) {
  // Track 1: frames 1,000-11,000 of a at 0, then frames 12,000-22,000 of a
  // butt-spliced at 10,000; Start Splice of 10 ms (442 frames) on the second
  // gives the first a SoftEdge-out and the second a SoftEdge-in of 442.
  const uint32_t kSplice = 10000, kLate = 24000;
  const WavFixture a = PatternFile(24000, 7), b = PatternFile(4410, 21);
  auto arrange = [&](const std::string& folder) {
    int count = 0;
    MtEntry* list = MtTrackList(0, &count);
    ASSERT_EQ(count, 1);
    EdlTables.regions[list[0].region].start = 1000;
    EdlTables.regions[list[0].region].end = 11000;
    list[0].end = kSplice;
    int second = -1;
    ASSERT_EQ(AddRegion((folder + "a.wav").c_str(), "A2", 12000, 22000, -1, &second), 0);
    ASSERT_EQ(AddMtEntry(-1, 0, kSplice, second, 0, 0, 0, 0, 0, -1, -1, -1, 1), 0);
  };
  // The crossfade as the ramp law gives it: length 442, a step of every
  // frame, an increment of 525337 / 442 + 1; the fade-in from 0 at
  // 10,000 - 442 rising until past 0xFFFFF, the fade-out from unity at the
  // same frame falling to 0; each sample x gain / 2^20.
  const int64_t n = 442, inc = 525337 / n + 1;
  WavFixture timeline;
  timeline.formatCode = 3;
  timeline.frames = 2 * kSplice;
  timeline.samples.assign(2 * timeline.frames, 0);
  auto strip = [&](std::vector<AudioFrame>& v) {
    auto at24 = [&](uint32_t fileFrame, int c) { return (int64_t)a.samples[2 * fileFrame + c] * 256; };
    for (uint32_t t = 0; t < v.size(); t++) {
      int64_t sum[2] = {0, 0};
      const int64_t k = (int64_t)t - (kSplice - n);   // frames into both ramps
      if (t < kSplice + n) {   // the first entry and its post-roll
        int64_t gain = k < 0 ? 0x100000 : std::max<int64_t>(0, 0x100000 - k * inc);
        for (int c = 0; c < 2; c++) sum[c] += at24(1000 + t, c) * gain / 0x100000;
      }
      if (k >= 0) {   // the second entry and its pre-roll
        int64_t gain = k * inc > 0xFFFFF ? 0x100000 : k * inc;
        for (int c = 0; c < 2; c++) sum[c] += at24(12000 - n + k, c) * gain / 0x100000;
      }
      v[t] = AudioFrame{(int32_t)sum[0], (int32_t)sum[1]};
    }
  };
  const std::vector<int32_t> want = ExpectedMix({{&timeline, 0, 320, 160, strip}, {&b, kLate, 320, 160, {}}});
  std::vector<int16_t> got = PlayEditedSong("mt-entry-softedge", a, b, kLate,
                                            kMenuSetSoftEdgeFirst + kSoftEdgeStartSplice, {"10"}, want.size(),
                                            arrange, kSplice + 100);
  size_t first = 0;
  while (first < got.size() && got[first] == 0) first++;
  first -= first % 2;
  ASSERT_GE(got.size(), first + want.size()) << "the device played less than the mix";
  // Exact but for the rounding of a scaled negative sample (one step at 16 bits).
  int bad = 0;
  for (size_t i = 0; i < want.size() && bad < 5; i++)
    if (std::abs(got[first + i] - want[i]) > 1) {
      ADD_FAILURE() << "frame " << i / 2 << (i % 2 ? " right" : " left") << ": " << got[first + i] << ", expected " << want[i];
      bad++;
    }
}

namespace {

// The real program started on the song, its boxes answered until its
// MultiTrack shows; mt measures that window.
void OpenSongInTheProgram(DrivenProgram* program, const std::string& folder, const std::string& song, MtPointer* mt) {
  ASSERT_TRUE(StartProgram(program, folder, "\"" + song + "\""));
  AnswerBoxesUntil(*program, [&] {
    return (mt->window = WaitForProgramWindow(*program, "KELVARION_MULTITRACK", nullptr, 0)) && IsWindowVisible(mt->window);
  }, 90000);
  ASSERT_NE(mt->window, nullptr) << program->answeredBoxes;
  ASSERT_EQ(LoadTestSkin(), kStartupOk);
  mt->layout = MeasureMtLayout(mt->window);
}

}  // namespace

// During a play the user chooses Reverse Audio from the entry's Properties
// menu (a right click with Alt on it, the item by its keys) and hears it:
// the real program plays a session of one entry whose every frame tells its
// position; the device file holds the entry forward from its start, and
// later in the same run, without a stop, the entry backwards at the
// timeline positions the run had reached.
TEST(MtEntryPlayE2E, ReverseChosenDuringPlayIsHeardInTheSameRun) {
  constexpr uint32_t kRate = 44100, kFrames = 20 * kRate;
  const std::string folder = MakeProgramFolder("mt-entry-reverse-during-play");
  ASSERT_TRUE(WriteDevicePlayPreferences(folder, "out2"));
  const std::string song = WriteOneTrackSong(folder, PositionFile(kFrames), [] {});
  ASSERT_FALSE(song.empty());
  const std::string device = AudioFilePath("out2.raw");
  DrivenProgram program;
  MtPointer mt;
  ASSERT_NO_FATAL_FAILURE(OpenSongInTheProgram(&program, folder, song, &mt));
  const POINT onEntry = mt.FirstRow(0.05);
  ASSERT_LT(mt.PositionAt(onEntry), kFrames);

  mt.Focus();
  DeleteFileA(device.c_str());
  TypeKey(VK_SPACE);
  ASSERT_TRUE(AnswerBoxesUntil(program, [&] { return FileByteCount(device) >= 2 * 4 * (int64_t)kRate; }, 30000))
      << "the play did not start; boxes: " << program.answeredBoxes;
  // Alt held over the click and let go at once, as a quick hand does: the
  // program, busy playing, may take the click after Alt is up, and still
  // opens the menu the click asked for. Then the sixth item, Reverse Audio
  // (the SoftEdge, offset items come first).
  RightClickAt(mt.window, onEntry, {VK_MENU}, [] {});
  ASSERT_TRUE(AnswerBoxesUntil(program, [] {
    HWND m = FindWindowA("#32768", nullptr);
    return m && IsWindowVisible(m);
  }, 30000)) << "no Properties menu during the play";
  for (WORD key : {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}) TypeKey(key);
  // The sounding frames' positions in order (the device's own silence left out).
  auto positions = [](const std::string& played) {
    std::vector<int64_t> at;
    const int16_t* f = reinterpret_cast<const int16_t*>(played.data());
    for (size_t i = 0; i < played.size() / 4; i++)
      if (f[2 * i] || f[2 * i + 1]) at.push_back(FramePositionOf(f[2 * i], f[2 * i + 1]));
    return at;
  };
  // The play goes on until the device has two seconds of frames backwards,
  // whenever the busy program takes the keys.
  auto reversedFor = [&](const std::vector<int64_t>& at) {
    size_t i = 0;
    while (i + 1 < at.size() && !(at[i] >= 0 && at[i + 1] == at[i] - 1)) i++;
    size_t n = i + 1 < at.size() ? 1 : 0;
    while (n && i + n < at.size() && at[i + n] == at[i] - (int64_t)n) n++;
    return n;
  };
  EXPECT_TRUE(AnswerBoxesUntil(program, [&] { return reversedFor(positions(ReadWholeFile(device))) > 2 * (size_t)kRate; },
                               60000)) << "no two seconds of the reversed entry during the play";
  mt.Focus();
  TypeKey(VK_SPACE);
  EXPECT_TRUE(WaitForMtPlayButtonUp(program, mt, 30000)) << "Space did not stop the play";
  const std::string played = ReadWholeFile(device);
  PostMessageA(WaitForProgramWindow(program, "KELVARION_MAIN", "Ostrevan", 1000), WM_CLOSE, 0, 0);
  AnswerBoxesUntil(program, [&] { return !program.Running(); }, 60000, {kUpdateAtExitBox}, 'N');

  const std::vector<int64_t> at = positions(played);
  ASSERT_GT(at.size(), 4 * (size_t)kRate) << "too little on the device";
  // Forward from the start...
  size_t forward = 0;
  while (forward < at.size() && at[forward] == (int64_t)forward) forward++;
  EXPECT_GE(forward, (size_t)kRate) << "the entry did not play forward from its start";
  // ... then, after at most a short change-over, backwards: timeline position
  // t plays frame kFrames - 1 - t, t going on from where the run was.
  size_t back = forward;
  while (back + 1 < at.size() && !(at[back] >= 0 && at[back + 1] == at[back] - 1)) back++;
  ASSERT_LT(back + 1, at.size()) << "the reversed entry was never heard";
  EXPECT_LT(back - forward, 2 * (size_t)kRate) << "the change took more than two seconds";
  size_t run = 1;
  while (back + run < at.size() && at[back + run] == at[back] - (int64_t)run) run++;
  EXPECT_GE(run, 2 * (size_t)kRate) << "the reversed entry did not go on";
  const int64_t timeline = (int64_t)kFrames - 1 - at[back];
  EXPECT_GE(timeline, (int64_t)forward) << "the reversed part does not follow on the timeline";
  EXPECT_LT(timeline, (int64_t)forward + 3 * kRate);
}

// A fade set as the user sets it: Alt and a right click on an entry that
// plays the middle of its file, Set SoftEdge > End from the menu by its keys,
// 500 typed into the popup and Return. The play then fades the entry out
// over a second centred on its end: the device holds the file's steady level
// up to half a second before the end, a falling ramp through to half a
// second after it, then silence. The same on an entry that plays all of its
// file, which has no audio after it to fade through, tells the user that the
// SoftEdge was cut to 0 ms.
TEST(MtEntryPlayE2E, ASoftEdgeTypedIntoItsPopupIsHeard) {
  constexpr uint32_t kRate = 44100;
  constexpr int16_t kLevel = 8000;
  const std::string folder = MakeProgramFolder("mt-entry-softedge-typed");
  ASSERT_TRUE(WriteDevicePlayPreferences(folder, "out2"));
  WavFixture a;
  a.formatCode = 3;
  a.frames = 4 * kRate;
  a.samples.assign(2 * a.frames, kLevel);
  const WavFixture b = PatternFile(kRate, 3);
  // Track 1 plays a's frames [1 s, 3 s) from 0; track 2 all of b from 10 s
  // (not heard here).
  const std::string song = WritePlaySongOfParts(folder, a, kRate, 3 * kRate, b, 0, b.frames, 10 * kRate);
  ASSERT_FALSE(song.empty());
  const std::string device = AudioFilePath("out2.raw");
  DrivenProgram program;
  MtPointer mt;
  ASSERT_NO_FATAL_FAILURE(OpenSongInTheProgram(&program, folder, song, &mt));
  POINT onEntry = mt.FirstRow(0);
  onEntry.x += 2;   // a few thousand frames into the entry
  ASSERT_LT(mt.PositionAt(onEntry), kRate / 4);
  program.answeredBoxes.clear();   // the start's own

  // Set SoftEdge (the first item), its submenu, End (the second), 500 ms.
  const auto setEndSoftEdge = [&](POINT on) {
    mt.Focus();
    RightClickAt(mt.window, on, {VK_MENU}, [] {});
    const bool menu = AnswerBoxesUntil(program, [] {
      HWND m = FindWindowA("#32768", nullptr);
      return m && IsWindowVisible(m);
    }, 30000);
    if (!menu) SaveScreenshot("softedge-no-menu", CaptureScreen());
    ASSERT_TRUE(menu) << "no Properties menu at " << on.x << "," << on.y << "; " << program.answeredBoxes;
    for (WORD key : {VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN}) TypeKey(key);
    HWND entry = nullptr;
    ASSERT_TRUE(AnswerBoxesUntil(program, [&] {
      for (HWND w : ProgramWindows(program))
        if (IsWindowVisible(w) && WindowClass(w) == "KELVARION_MESSAGE" && FindWindowExA(w, nullptr, "Edit", nullptr))
          entry = w;
      return entry != nullptr;
    }, 30000)) << "no SoftEdge popup";
    for (WORD key : {WORD('5'), WORD('0'), WORD('0'), WORD(VK_RETURN)}) TypeKey(key);
    ASSERT_TRUE(AnswerBoxesUntil(program, [&] { return !IsWindowVisible(entry) && !AnyBoxShown(program); }, 30000));
  };
  setEndSoftEdge(onEntry);
  EXPECT_EQ(program.answeredBoxes, "");
  // The entry of track 2 plays all its file: there is nothing after it to
  // fade through, and the user is told so.
  const int rowHeight = Skin(SkinIndex("Audio_MT_In_Track")).height;
  program.expectedBoxes.push_back("WARNING!: SoftEdge Cut To 0 ms!");
  setEndSoftEdge({mt.layout.timeAreaX + int(10 * kRate / MtPointer::kSamplesPerPixel) + 3, onEntry.y + rowHeight});
  EXPECT_TRUE(AnswerBoxesUntil(program, [&] {
    return program.answeredBoxes.find("SoftEdge Cut To 0 ms!") != std::string::npos && !AnyBoxShown(program);
  }, 30000)) << program.answeredBoxes;
  ClickAt(mt.window, mt.Ruler(0));   // the cursor back to the start
  const std::string played = PlayThenStop(program, mt, device, 4 * 3 * (int64_t)kRate);
  PostMessageA(WaitForProgramWindow(program, "KELVARION_MAIN", "Ostrevan", 1000), WM_CLOSE, 0, 0);
  AnswerBoxesUntil(program, [&] { return !program.Running(); }, 60000, {kUpdateAtExitBox}, 'N');

  const int16_t* f = reinterpret_cast<const int16_t*>(played.data());
  const size_t frames = played.size() / 4;
  size_t first = 0;
  while (first < frames && f[2 * first] == 0) first++;
  ASSERT_LT(first, frames) << "nothing played";
  size_t last = first;
  for (size_t i = first; i < frames; i++)
    if (f[2 * i]) last = i;
  // Level at the entry's start and 1.4 s in; the ramp from 1.5 s to 2.5 s.
  const auto at = [&](double s) { const size_t i = first + size_t(s * kRate); return i < frames ? f[2 * i] : 0; };
  EXPECT_NEAR(at(0.2), kLevel, 2);
  EXPECT_NEAR(at(1.4), kLevel, 2);
  EXPECT_NEAR(at(1.75), kLevel * 3 / 4, kLevel / 20);
  EXPECT_NEAR(at(2.0), kLevel / 2, kLevel / 20);
  EXPECT_NEAR(at(2.25), kLevel / 4, kLevel / 20);
  EXPECT_NEAR(double(last - first) / kRate, 2.5, 0.02) << "the fade does not end a SoftEdge after the entry's end";
}
