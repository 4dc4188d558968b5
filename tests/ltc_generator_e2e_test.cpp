// LTC as the program writes it: the real Ostrevan.exe started as "song.edl /p"
// plays a session saved in "Generate Smpte Sync" with output 2 as the LTC
// output (wave-out slot 2 on an ALSA file device; the sessions' programs
// play side by side, each on devices of its own). A biphase-mark
// decoder of the test's own reads the device file back into 80-bit frames:
// consecutive SMPTE times from the session start, each frame 80 g + h samples
// long with the first d frames of every second one sample longer, and the
// same signal whatever the engine block size.
#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "engine/run_setup.h"
#include "engine/sync_modes.h"
#include "mixer/mixer_services.h"
#include "session/edl_file.h"
#include "session/edl_file_sections.h"
#include "session/time_base.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "tests/support/expected_mix.h"
#include "tests/support/play_song.h"
#include "tests/support/program_driver.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"

namespace {

struct DecodedFrame {
  size_t start;   // sample of the frame's first bit
  int hours, minutes, seconds, frames;
  bool drop;
};

int Bcd(const std::vector<int>& b, size_t at, int count) {
  int v = 0;
  for (int i = 0; i < count; i++) v |= b[at + i] << i;
  return v;
}

// Biphase mark: a transition at every bit boundary, another in the middle of
// a "1". Intervals near a whole bit are "0", pairs of half intervals "1".
std::vector<DecodedFrame> DecodeLtc(const std::vector<int16_t>& left, int bitLength) {
  // The signal's first sample starts a bit as well as every change of sign.
  std::vector<size_t> edges;
  int sign = 0;
  for (size_t i = 0; i < left.size(); i++) {
    const int now = left[i] > 0 ? 1 : left[i] < 0 ? -1 : 0;
    if (now != 0 && now != sign) {
      edges.push_back(i);
      sign = now;
    }
  }
  std::vector<int> bits;
  std::vector<size_t> bitStart;
  for (size_t e = 0; e + 1 < edges.size();) {
    size_t len = edges[e + 1] - edges[e];
    if (len * 4 > (size_t)bitLength * 3) {
      bits.push_back(0);
      bitStart.push_back(edges[e]);
      e += 1;
    } else {
      if (e + 2 >= edges.size()) break;
      bits.push_back(1);
      bitStart.push_back(edges[e]);
      e += 2;
    }
  }
  static const int kSync[16] = {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1};
  std::vector<DecodedFrame> out;
  for (size_t i = 0; i + 80 <= bits.size();) {
    bool sync = true;
    for (int k = 0; k < 16 && sync; k++) sync = bits[i + 64 + k] == kSync[k];
    if (!sync) {
      i++;
      continue;
    }
    DecodedFrame f;
    f.start = bitStart[i];
    f.frames = Bcd(bits, i, 4) + 10 * Bcd(bits, i + 8, 2);
    f.drop = bits[i + 10] != 0;
    f.seconds = Bcd(bits, i + 16, 4) + 10 * Bcd(bits, i + 24, 3);
    f.minutes = Bcd(bits, i + 32, 4) + 10 * Bcd(bits, i + 40, 3);
    f.hours = Bcd(bits, i + 48, 4) + 10 * Bcd(bits, i + 56, 2);
    out.push_back(f);
    i += 80;
  }
  return out;
}

// Wave-out slot `slot` on device `id`, saved under the device's name as the
// program's own save does; false when the device does not exist.
bool AssignWaveOutSlot(Preferences& p, int slot, int id) {
  WAVEOUTCAPSA caps = {};
  if (waveOutGetDevCapsA((UINT)id, &caps, sizeof caps) != MMSYSERR_NOERROR) return false;
  p.waveOutId[slot] = id;
  lstrcpynA(p.waveOutName[slot], caps.szPname, sizeof p.waveOutName[slot]);
  return true;
}

// Slot 1 plays the mix on mixDevice, slot 2 the LTC on ltcDevice, which is
// also the SMPTE output.
bool WritePreferences(const std::string& folder, int mixDevice, int ltcDevice, int rateCode, int bufferBytes) {
  bool found = false;
  const bool written = WriteDefaultPreferencesFile(folder, [&](Preferences& p) {
    found = AssignWaveOutSlot(p, 0, mixDevice) && AssignWaveOutSlot(p, 1, ltcDevice);
    p.smpteOutId = ltcDevice;
    lstrcpynA(p.smpteOutName, p.waveOutName[1], sizeof p.smpteOutName);
    p.smpteRateCode = rateCode;
    p.outputBufferSize = bufferBytes;
    p.outputPreloadCount = 10;   // the most there is: two programs play side by side on a busy machine
  });
  return found && written;
}

// The session's length, and the part of it whose LTC is checked: the stop at
// the sequence end comes once the mix's device has played out, and cuts the
// LTC device's last buffers when a busy machine had that device fall behind
// (Wine's file device then adds silence).
constexpr uint32_t kSessionFrames = 132300, kCheckedFrames = 66150;

// A session of one 3 s track on output 1, saved in "Generate Smpte Sync".
void WriteSession(const std::string& folder, int rateCode) {
  PrepareSessionProcess();
  ResetSessionTables();
  ResetTempoMap();
  LoadTempoEntry(0, &CurrentTempoCursor, 0, 0);
  SessionSampleRate = 44100;
  Working.sessionBits = 16;
  const uint32_t kFrames = kSessionFrames;
  const WavFixture a = PatternFile(kFrames, 3);
  ASSERT_TRUE(WriteWavFile(folder + "a.wav", a));
  int region = -1;
  {
    MessageBoxCatcher boxes;
    ASSERT_EQ(AddRegion((folder + "a.wav").c_str(), "A", 0, kFrames, -1, &region), 0) << boxes.Last();
  }
  ASSERT_EQ(GrowEdlTable(kTableMtEntries, 1, 0, 0), 0);
  MtEntry& e = EdlTables.mt[0][0];
  std::memset(&e, 0, sizeof e);
  e.kind = 3;
  e.region = region;
  e.end = kFrames;
  e.variSpeed = e.offset = -1;
  EdlTables.mtCount[0] = 1;
  std::memset(MixerParams.staticMix, 0, sizeof MixerParams.staticMix);
  MixerParams.staticMix[0][kInAttenuator] = 320;
  MixerParams.staticMix[0][kInFader] = 320;
  MixerParams.staticMix[0][kInPan] = 160;
  MixerParams.staticMix[0][kInOutAssign1] = 1;
  for (int o = 0; o < 2; o++) {
    MixerParams.staticMix[kFirstOutputTrack + o][kOutFader] = 320;
    MixerParams.staticMix[kFirstOutputTrack + o][kOutPan] = 160;
    MixerParams.staticMix[kFirstOutputTrack + o][kOutDeviceAssign1 + o] = 1;
  }
  SetSmpteFrameRate(rateCode);         // the session keeps its frame rate
  SyncMode = kSyncModeGenerateSmpte;   // as saved by a session in that mode
  MessageBoxCatcher boxes;
  ASSERT_EQ(SaveSessionFile((folder + "song.edl").c_str(), 0, 0, -1, -1), 0) << boxes.Last();
  SyncMode = kSyncModeOff;
  CloseSoundFileHandles();
}

// The sessions of the given rates and engine blocks played side by side, two
// at a time, each program on a pair of devices of its own (the mix on the
// first, the LTC on the second); the left channel of what reached each LTC
// device.
struct LtcRun {
  int rateCode;
  int bufferBytes;
};
std::vector<std::vector<int16_t>> PlayAndReadLtc(const char* name, const std::vector<LtcRun>& runs) {
  static const char* const kPairs[2][2] = {{"out2", "out3"}, {"default", "out4"}};
  std::vector<std::vector<int16_t>> lefts(runs.size());
  for (size_t first = 0; first < runs.size(); first += 2) {
    const size_t count = std::min<size_t>(2, runs.size() - first);
    std::vector<DrivenProgram> programs(count);
    std::vector<SongPlay> plays(count);
    std::vector<SongPlay*> round;
    for (size_t k = 0; k < count; k++) {
      const LtcRun& run = runs[first + k];
      const int mix = WaveOutIdOfPcm(kPairs[k][0]), ltc = WaveOutIdOfPcm(kPairs[k][1]);
      EXPECT_GE(mix, 0) << kPairs[k][0];
      EXPECT_GE(ltc, 1) << kPairs[k][1];
      if (mix < 0 || ltc < 1) return lefts;
      SongPlay& p = plays[k];
      p.name = std::string(name) + " " + std::to_string(run.rateCode) + " " + std::to_string(run.bufferBytes);
      p.program = &programs[k];
      p.folder = MakeProgramFolder(name);
      EXPECT_TRUE(WritePreferences(p.folder, mix, ltc, run.rateCode, run.bufferBytes));
      WriteSession(p.folder, run.rateCode);
      p.song = p.folder + "song.edl";
      p.deviceFile = AudioFilePath((std::string(kPairs[k][1]) + ".raw").c_str());
      DeleteFileA(p.deviceFile.c_str());
      p.minBytes = kCheckedFrames * 4;
      round.push_back(&p);
    }
    PlaySongsSideBySide(round);
    for (size_t k = 0; k < count; k++) {
      SCOPED_TRACE(plays[k].name);
      // The LTC signal is never silent: a silent frame is one the device added
      // when a buffer came back late (see MatchDeviceStream), and is left out.
      const std::string bytes = ReadWholeFile(plays[k].deviceFile);
      const int16_t* s = reinterpret_cast<const int16_t*>(bytes.data());
      std::vector<int16_t>& left = lefts[first + k];
      for (size_t i = 0; i + 1 < bytes.size() / 2; i += 2)
        if (s[i] != 0 || s[i + 1] != 0) left.push_back(s[i]);
    }
  }
  return lefts;
}

struct RateCase {
  int rateCode;
  int fps;
  int bitLength, frameLength, remainder;
  bool drop;   // drop-frame numbering: the frames carry bit 10
};

}  // namespace

TEST(LtcGeneratorE2E, PlaysConsecutiveFramesOfTheSessionTimeWithTheFrameLengthsOfEachRate) {
  const RateCase cases[] = {
      {kSmpte2997NonDrop, 30, 18, 1471, 14, false},
      {kSmpte2997Drop, 30, 18, 1471, 14, true},
      {kSmpte25, 25, 22, 1764, 0, false},
      {kSmpte30NonDrop, 30, 18, 1470, 0, false},
  };
  std::vector<LtcRun> runs;
  for (const RateCase& c : cases) runs.push_back({c.rateCode, 4096});
  const std::vector<std::vector<int16_t>> lefts = PlayAndReadLtc("ltc-rate", runs);
  for (size_t r = 0; r < runs.size(); r++) {
    const RateCase& c = cases[r];
    SCOPED_TRACE(c.rateCode);
    const std::vector<int16_t>& left = lefts[r];
    const std::vector<DecodedFrame> frames = DecodeLtc(left, c.bitLength);
    ASSERT_GE(frames.size(), 30u) << "the play holds more than a second of LTC";
    // The session's first 1.5 s are checked.
    const size_t sessionFrames = (size_t)(1.5 * c.fps) - 1;
    ASSERT_GE(frames.size(), sessionFrames);
    // The run starts at the session start: frame 0 is 00:00:00:00.
    EXPECT_EQ(frames[0].hours, 0);
    EXPECT_EQ(frames[0].minutes, 0);
    EXPECT_EQ(frames[0].seconds, 0);
    EXPECT_EQ(frames[0].frames, 0);
    for (size_t i = 0; i < sessionFrames; i++) {
      const int n = (int)i;
      EXPECT_EQ(frames[i].frames, n % c.fps) << i;
      EXPECT_EQ(frames[i].seconds, n / c.fps) << i;
      EXPECT_EQ(frames[i].drop, c.drop) << i;
      {
        const int want = c.frameLength + (n % c.fps < c.remainder ? 1 : 0);
        EXPECT_EQ((int)(frames[i + 1].start - frames[i].start), want) << "frame " << i;
      }
    }
  }
}

TEST(LtcGeneratorE2E, TheSignalDoesNotDependOnTheEngineBlockSize) {
  const std::vector<std::vector<int16_t>> lefts =
      PlayAndReadLtc("ltc-block", {{kSmpte2997NonDrop, 4096}, {kSmpte2997NonDrop, 2048}});
  const std::vector<int16_t>& a = lefts[0];
  const std::vector<int16_t>& b = lefts[1];
  ASSERT_GE(a.size(), kCheckedFrames);
  ASSERT_GE(b.size(), kCheckedFrames);
  const size_t n = kCheckedFrames;
  size_t firstDifference = n;
  for (size_t i = 0; i < n && firstDifference == n; i++)
    if (a[i] != b[i]) firstDifference = i;
  EXPECT_EQ(firstDifference, n) << "the two plays differ from sample " << firstDifference;
}
