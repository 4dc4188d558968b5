// The channel EQ through the play path: console values loaded at run start,
// a play track's frames through the strip's EQ to the device, compared bit
// for bit with the EQ computed here on its own (double-precision
// coefficients, sections in 80-bit extended precision rounded to nearest);
// a sine at a band's centre frequency comes out with the band's gain; a
// flat strip and EQ-in off are bit-exact; a loud band saturates instead of
// wrapping.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "engine/channel_eq.h"
#include "engine/engine_state.h"
#include "engine/processing_passes.h"
#include "engine/track_chains.h"
#include "mixer/mixer_services.h"
#include "shell/preferences.h"
#include "tests/support/expected_mix.h"
#include "tests/support/mix_engine_fixture.h"

using namespace mixtest;

namespace {


// ---- Cases ----

struct EqCase {
  const char* name;
  uint32_t rate;
  int band;         // 1-5, 0 none
  int freq, bw, gain;   // console indexes of that band
  int loCut, hiCut;     // frequency indexes of the cut filters, 0 out
};

void SetConsole(const EqCase& c) {
  int32_t* p = EngineMixerParams[0];
  for (int b = 1; b <= 5; b++) {
    p[EqBandFrequencyParam(b)] = 50;
    p[EqBandBandwidthParam(b)] = 9;
    p[EqBandGainParam(b)] = 30;
  }
  p[kInEqInSw] = 1;
  if (c.band) {
    p[EqBandFrequencyParam(c.band)] = c.freq;
    p[EqBandBandwidthParam(c.band)] = c.bw;
    p[EqBandGainParam(c.band)] = c.gain;
  }
  p[kInEqLoCutSw] = c.loCut != 0;
  p[kInEqLoCutFreq] = c.loCut ? c.loCut : 13;
  p[kInEqHiCutSw] = c.hiCut != 0;
  p[kInEqHiCutFreq] = c.hiCut ? c.hiCut : 193;
}

// The frames the case's sections give; the sections' final histories in
// band, high-pass, low-pass order go to *histories when asked.
std::vector<AudioFrame> Expected(const EqCase& c, std::vector<AudioFrame> v, std::vector<ReferenceEqSection>* histories = nullptr) {
  const double fs = c.rate;
  const double limit = c.rate / 2 - 1000;
  std::vector<ReferenceEqSection> sections;
  if (c.band)
    sections.push_back(ReferencePeakingSection(std::min<double>(ReferenceEqFrequencyHz(c.freq), limit), (c.bw + 1) / 10.0, (c.gain - 30) * 5 / 10.0, fs));
  if (c.loCut) sections.push_back(ReferenceCutSection(std::min<double>(ReferenceEqFrequencyHz(c.loCut), limit), fs, true));
  if (c.hiCut) sections.push_back(ReferenceCutSection(std::min<double>(ReferenceEqFrequencyHz(c.hiCut), limit), fs, false));
  for (ReferenceEqSection& r : sections) RunReferenceSection(r, v);
  if (histories) *histories = sections;
  return v;
}

class ChannelEqTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NeutralConsole();
    Working.soloMode = 0;
    Prefs.mtSoftClipping = 0;
    // The program's threads start at 53-bit precision on Windows: the EQ
    // must set its own.
    saved = FpuControlWord();
    LoadFpuControlWord(0x027F);
  }
  void TearDown() override {
    EXPECT_EQ(FpuControlWord(), 0x027F) << "the EQ gives the thread its control word back";
    LoadFpuControlWord(saved);
    PendingEngineStopReason.store(0);
    CurrentEngineState.store(0);
  }
  uint16_t saved = 0;
};

class EqCases : public ChannelEqTest, public ::testing::WithParamInterface<EqCase> {};

TEST_P(EqCases, MatchAnIndependent80BitComputationBitForBit) {
  const EqCase c = GetParam();
  SetConsole(c);
  const std::vector<AudioFrame> in = Noise(17, 24 * 256, 0x180000);
  RunShape shape;
  shape.rate = c.rate;
  const std::vector<AudioFrame> got = PlayThrough({in}, shape);
  std::vector<ReferenceEqSection> sections;
  const std::vector<AudioFrame> want = Expected(c, in, &sections);
  // The histories keep each unrounded result as a double: they show the
  // 80-bit arithmetic where the rounded samples rarely could.
  std::vector<const EqSection*> ran;
  if (c.band) ran.push_back(&ChannelEq[0].band[c.band - 1].section);
  if (c.loCut) ran.push_back(&ChannelEq[0].highPass);
  if (c.hiCut) ran.push_back(&ChannelEq[0].lowPass);
  ASSERT_EQ(ran.size(), sections.size());
  for (size_t s = 0; s < ran.size(); s++)
    EXPECT_EQ(0, std::memcmp(ran[s]->history, sections[s].h, sizeof sections[s].h)) << "section " << s << " history";
  ASSERT_EQ(got.size(), want.size());
  int bad = 0;
  for (size_t i = 0; i < got.size() && bad < 5; i++)
    if (got[i].left != want[i].left || got[i].right != want[i].right) {
      ADD_FAILURE() << "frame " << i << ": " << got[i].left << " " << got[i].right << ", expected " << want[i].left << " "
                    << want[i].right;
      bad++;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, EqCases,
    ::testing::Values(EqCase{"band1_low_boost", 44100, 1, 1, 9, 60, 0, 0},        // 40 Hz, 1 octave, +15 dB
                      EqCase{"band2_cut_narrow", 44100, 2, 33, 0, 0, 0, 0},        // 300 Hz, 0.1 octave, -15 dB
                      EqCase{"band3_mid_wide", 44100, 3, 103, 29, 42, 0, 0},       // 1 kHz, 3 octaves, +6 dB
                      EqCase{"band4_half_db", 48000, 4, 150, 14, 31, 0, 0},        // 5.7 kHz, +0.5 dB
                      EqCase{"band5_top", 48000, 5, 243, 4, 20, 0, 0},             // 15 kHz, -5 dB
                      EqCase{"cuts_at_their_limits", 44100, 0, 0, 0, 0, 1, 243},   // 40 Hz high-pass, 15 kHz low-pass
                      EqCase{"cuts_crossed", 48000, 0, 0, 0, 0, 200, 13},          // 10.7 kHz high-pass, 100 Hz low-pass
                      EqCase{"band_clamped_at_22050", 22050, 3, 243, 9, 50, 0, 0}, // 15 kHz runs at 10025 Hz
                      EqCase{"cut_clamped_at_22050", 22050, 0, 0, 0, 0, 243, 243},
                      EqCase{"band_and_both_cuts", 44100, 2, 80, 5, 10, 30, 180}),
    [](const ::testing::TestParamInfo<EqCase>& i) { return std::string(i.param.name); });

// Every section running: the strip takes them in groups, and a group run out
// of order, a section run twice or left out, or one side's samples or
// history handed to the other, changes these frames.
TEST_F(ChannelEqTest, AllFiveBandsAndBothCutsMatchBitForBit) {
  SetConsole(EqCase{"", 44100, 0, 0, 0, 0, 13, 193});
  const int freqs[5] = {5, 40, 103, 150, 220}, widths[5] = {9, 3, 14, 6, 20}, gains[5] = {40, 22, 36, 26, 44};
  int32_t* p = EngineMixerParams[0];
  for (int b = 1; b <= 5; b++) {
    p[EqBandFrequencyParam(b)] = freqs[b - 1];
    p[EqBandBandwidthParam(b)] = widths[b - 1];
    p[EqBandGainParam(b)] = gains[b - 1];
  }
  const std::vector<AudioFrame> in = Noise(23, 24 * 256, 0x180000);
  RunShape shape;
  const std::vector<AudioFrame> got = PlayThrough({in}, shape);
  std::vector<AudioFrame> want = in;
  std::vector<ReferenceEqSection> sections;
  for (int b = 0; b < 5; b++)
    sections.push_back(ReferencePeakingSection(ReferenceEqFrequencyHz(freqs[b]), (widths[b] + 1) / 10.0, (gains[b] - 30) * 5 / 10.0, 44100));
  sections.push_back(ReferenceCutSection(ReferenceEqFrequencyHz(13), 44100, true));
  sections.push_back(ReferenceCutSection(ReferenceEqFrequencyHz(193), 44100, false));
  for (ReferenceEqSection& r : sections) RunReferenceSection(r, want);
  const EqSection* ran[7] = {&ChannelEq[0].band[0].section, &ChannelEq[0].band[1].section, &ChannelEq[0].band[2].section,
                             &ChannelEq[0].band[3].section, &ChannelEq[0].band[4].section, &ChannelEq[0].highPass,
                             &ChannelEq[0].lowPass};
  for (int s = 0; s < 7; s++)
    EXPECT_EQ(0, std::memcmp(ran[s]->history, sections[s].h, sizeof sections[s].h)) << "section " << s << " history";
  ASSERT_EQ(got.size(), want.size());
  size_t bad = 0;
  for (size_t i = 0; i < got.size(); i++)
    if (got[i].left != want[i].left || got[i].right != want[i].right) bad++;
  EXPECT_EQ(bad, 0u) << "frames differing";
}

TEST_F(ChannelEqTest, ClampAt22050MovesA15kHzBandTo10025Hz) {
  EqCase c{"", 22050, 5, 243, 9, 50, 0, 0};
  SetConsole(c);
  EngineMixerParams[0][kInEqHiCutFreq] = 243;
  RunShape shape;
  shape.rate = 22050;
  shape.playTracks = {0};
  StartRun(shape);
  EXPECT_EQ(ChannelEq[0].band[4].frequency, 10025);
  EXPECT_EQ(ChannelEq[0].lowPassFrequency, 10025);   // and the high cut at 15 kHz
}

TEST_F(ChannelEqTest, SineAtABandCentreComesOutWithTheBandsGain) {
  for (int gainIndex : {42, 18, 60}) {   // +6, -6, +15 dB
    EqCase c{"", 44100, 3, 103, 9, gainIndex, 0, 0};   // 1000 Hz, 1 octave
    SetConsole(c);
    std::vector<AudioFrame> in(22050);
    const double pi = 3.14159265358979;
    for (size_t i = 0; i < in.size(); i++)
      in[i].left = in[i].right = (int32_t)std::lround(0x100000 * std::sin(2 * pi * 1000.0 * i / 44100.0));
    RunShape shape;
    const std::vector<AudioFrame> out = PlayThrough({in}, shape);
    double sumIn = 0, sumOut = 0;
    for (size_t i = 11025; i < in.size(); i++) {
      sumIn += (double)in[i].left * in[i].left;
      sumOut += (double)out[i].left * out[i].left;
    }
    const double db = 10 * std::log10(sumOut / sumIn);
    EXPECT_NEAR(db, (gainIndex - 30) * 0.5, 0.05) << "gain index " << gainIndex;
  }
}

TEST_F(ChannelEqTest, FlatStripAndEqInOffAreBitExact) {
  const std::vector<AudioFrame> in = Noise(5, 3000, 0x7FFFFF);
  RunShape shape;
  // EQ in, every band at 0 dB, both cuts out.
  SetConsole(EqCase{"", 44100, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(0, std::memcmp(PlayThrough({in}, shape).data(), in.data(), in.size() * 8));
  // EQ in off: a boosted band and both cuts switched in are bypassed.
  SetConsole(EqCase{"", 44100, 2, 40, 3, 60, 40, 100});
  EngineMixerParams[0][kInEqInSw] = 0;
  EXPECT_EQ(0, std::memcmp(PlayThrough({in}, shape).data(), in.data(), in.size() * 8));
}

TEST_F(ChannelEqTest, SilentInputRingsOutThenCostsOneScan) {
  SetConsole(EqCase{"", 44100, 1, 1, 9, 60, 0, 0});   // 40 Hz, +15 dB: it rings
  std::vector<AudioFrame> in = Noise(3, 512, 0x100000);
  in.resize(512 + 44100);
  RunShape shape;
  const std::vector<AudioFrame> out = PlayThrough({in}, shape);
  EXPECT_NE(out[600].left, 0) << "the band rings on after its input stopped";
  EXPECT_EQ(ChannelEq[0].silentOutput, 1) << "the ring has died away to exact zeros";
  for (double h : ChannelEq[0].band[0].section.history[0]) EXPECT_EQ(h, 0.0) << "a silent block clears the histories";
  EXPECT_EQ(Expected(EqCase{"", 44100, 1, 1, 9, 60, 0, 0}, in)[600].left, out[600].left);
}

TEST_F(ChannelEqTest, LoudBandSaturatesInsteadOfWrapping) {
  SetConsole(EqCase{"", 44100, 1, 1, 29, 60, 0, 0});   // 40 Hz, 3 octaves, +15 dB
  RunShape shape;
  shape.playTracks = {0};
  StartRun(shape);
  std::vector<AudioFrame> block(4096);
  const double pi = 3.14159265358979;
  for (size_t i = 0; i < block.size(); i++)
    block[i].left = block[i].right = (int32_t)(1.5e9 * std::sin(2 * pi * 40.0 * i / 44100.0));
  Stage.channel = 0;
  Stage.frames = (int32_t)block.size();
  Stage.bytes = Stage.frames * 8;
  Stage.block = block.data();
  Stage.position = 0;
  ProcessChannelEq(0, kInEqInSw);
  int top = 0, bottom = 0;
  for (size_t i = 1; i < block.size(); i++) {
    // A wrapped sample would jump from one end of the range to the other.
    EXPECT_LT(std::llabs((int64_t)block[i].left - block[i - 1].left), 1ll << 31) << "frame " << i;
    top += block[i].left == INT32_MAX;
    bottom += block[i].left == INT32_MIN;
  }
  EXPECT_GT(top, 0);
  EXPECT_GT(bottom, 0);
}

}  // namespace
