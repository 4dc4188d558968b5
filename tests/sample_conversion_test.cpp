// Sample conversion: every played format into AudioBlock frames, reversal,
// the SoftEdge ramps over blocks and the overlap add.
#include <gtest/gtest.h>
#include <vector>
#include "engine/sample_conversion.h"

// One input and the frames it must give. The byte count has to be exactly two frames of its
// format, which the test asserts before it converts; first and second are in forward order.
struct FormatCase {
  int32_t code;
  std::vector<uint8_t> bytes;   // two file frames
  AudioFrame first, second;
};

TEST(SampleConversion, EveryPlayedFormatConvertsToTwentyFourBitScale) {
  // Samples are little-endian. Code 3 reads 01 00 FF FF as 1 and -1 and scales by 256 to {256,
  // -256}; code 5 reads 01 02 03 as 0x030201. The one-channel codes expect the same value on both
  // sides.
  const FormatCase cases[] = {
      {3, {0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0xFF, 0x7F}, {256, -256}, {-32768 * 256, 32767 * 256}},
      {4, {0x34, 0x12, 0x00, 0x80}, {0x1234 * 256, 0x1234 * 256}, {-32768 * 256, -32768 * 256}},
      {5, {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x01, 0x02, 0x03, 0xFF, 0xFF, 0xFF}, {-8388608, 8388607}, {0x030201, -1}},
      {7, {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x01, 0x02, 0x03, 0xFF, 0xFF, 0xFF}, {-8388608, 8388607}, {0x030201, -1}},
      {6, {0x00, 0x00, 0x80, 0x10, 0x00, 0x00}, {-8388608, -8388608}, {16, 16}},
      {8, {0x00, 0x00, 0x80, 0x10, 0x00, 0x00}, {-8388608, -8388608}, {16, 16}},
      {9, {0x01, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF},
       {(int32_t)0xFF800001, 0x7FFFFF}, {0, -2}},
      {11, {0x01, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF},
       {(int32_t)0xFF800001, 0x7FFFFF}, {0, -2}},
      {10, {0x00, 0x00, 0x80, 0xFF, 0x05, 0x00, 0x00, 0x00}, {-8388608, -8388608}, {5, 5}},
      {12, {0x00, 0x00, 0x80, 0xFF, 0x05, 0x00, 0x00, 0x00}, {-8388608, -8388608}, {5, 5}},
  };
  for (const FormatCase& t : cases) {
    // This stops the test before a wrong frame size could send the conversion past the end of
    // bytes.
    ASSERT_EQ(PlayableFrameBytes(t.code) * 2, t.bytes.size()) << t.code;
    AudioFrame out[2];
    ASSERT_EQ(ConvertToAudioBlock(t.bytes.data(), t.code, 2, 0, out), 2) << t.code;
    EXPECT_EQ(out[0].left, t.first.left) << t.code;
    EXPECT_EQ(out[0].right, t.first.right) << t.code;
    EXPECT_EQ(out[1].left, t.second.left) << t.code;
    EXPECT_EQ(out[1].right, t.second.right) << t.code;
    // The fourth argument, 1, asks for reversed order: frame 0 now holds the second file frame and
    // frame 1 the first.
    ASSERT_EQ(ConvertToAudioBlock(t.bytes.data(), t.code, 2, 1, out), 2) << t.code;
    EXPECT_EQ(out[0].left, t.second.left) << t.code;
    EXPECT_EQ(out[1].right, t.first.right) << t.code;
  }
}

// Long blocks go through the wide loops eight samples at a time; every
// length around their width, from any byte alignment, gives the sample
// values themselves (16-bit x 256, 32-bit unchanged), mono on both sides.
TEST(SampleConversion, LongBlocksOfEveryLengthGiveEachSampleItsValue) {
  // The largest frame here is 8 bytes, so 1000 frames from shift 1 need 8001 bytes.
  std::vector<uint8_t> bytes(8 * 1100 + 1);
  // Each byte is 191 more, modulo 256, than the one eight before it, so a group of eight read
  // twice or out of turn gives wrong values.
  for (size_t i = 0; i < bytes.size(); i++) bytes[i] = (uint8_t)(i * 151 + (i >> 3) * 7 + 0x80);
  // Building the value from single bytes works at odd addresses; the int16_t cast carries the
  // sign, so 00 80 becomes -32768.
  auto read16 = [](const uint8_t* p) { return (int32_t)(int16_t)(uint16_t)(p[0] | (p[1] << 8)); };
  auto read32 = [](const uint8_t* p) { return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24); };
  for (int32_t code : {3, 4, 9, 10}) {
    const uint32_t size = PlayableFrameBytes(code);
    // Eight samples are 8 mono frames but only 4 stereo ones, hence 3 and 4 as well as 7 to 9 and
    // 15 to 17.
    for (uint32_t frames : {1u, 3u, 4u, 7u, 8u, 9u, 15u, 16u, 17u, 1000u}) {
      for (size_t shift : {0, 1}) {
        const uint8_t* in = bytes.data() + shift;
        // The extra last frame is a guard that must still hold 77 after the conversion.
        std::vector<AudioFrame> out(frames + 1, AudioFrame{77, 77});
        ASSERT_EQ(ConvertToAudioBlock(in, code, frames, 0, out.data()), (int32_t)frames);
        for (uint32_t i = 0; i < frames; i++) {
          const uint8_t* f = in + (size_t)i * size;
          AudioFrame want = code == 3 ? AudioFrame{read16(f) * 256, read16(f + 2) * 256}
                            : code == 4 ? AudioFrame{read16(f) * 256, read16(f) * 256}
                            : code == 9 ? AudioFrame{read32(f), read32(f + 4)}
                                        : AudioFrame{read32(f), read32(f)};
          ASSERT_EQ(out[i].left, want.left) << code << " " << frames << " " << i;
          ASSERT_EQ(out[i].right, want.right) << code << " " << frames << " " << i;
        }
        EXPECT_EQ(out[frames].left, 77) << "nothing written past the block, code " << code;
      }
    }
  }
}

TEST(SampleConversion, EightBitAndUnknownFormatsAreRefused) {
  uint8_t bytes[16] = {};
  AudioFrame out[2] = {{7, 7}, {7, 7}};
  for (int32_t code : {1, 2, 0, 13, -1}) {
    EXPECT_EQ(ConvertToAudioBlock(bytes, code, 2, 0, out), -1) << code;
    EXPECT_EQ(PlayableFrameBytes(code), 0u) << code;
  }
  // The input is all zeros, so a conversion that wrote before refusing would have replaced the 7.
  EXPECT_EQ(out[0].left, 7);
}

TEST(SampleConversion, ReverseIsTheExactTimeReversal) {
  std::vector<uint8_t> bytes(1000 * 4);
  for (size_t i = 0; i < bytes.size(); i++) bytes[i] = (uint8_t)(i * 37 + i / 7);
  std::vector<AudioFrame> forward(1000), backward(1000);
  ASSERT_EQ(ConvertToAudioBlock(bytes.data(), 3, 1000, 0, forward.data()), 1000);
  ASSERT_EQ(ConvertToAudioBlock(bytes.data(), 3, 1000, 1, backward.data()), 1000);
  // Frames change places but channels do not: left is compared with left.
  for (int i = 0; i < 1000; i++) {
    ASSERT_EQ(backward[i].left, forward[999 - i].left) << i;
    ASSERT_EQ(backward[i].right, forward[999 - i].right) << i;
  }
}

// The right side is the negated left, so swapped channels or a lost sign show up.
static std::vector<AudioFrame> Level(uint32_t n, int32_t v) { return std::vector<AudioFrame>(n, AudioFrame{v, -v}); }

TEST(SoftEdgeRamps, FadeInRisesEveryStepAndLeavesTheRestAtUnity) {
  // Gain 0, +0x40000 every 6 frames: unity after 24 frames, inside the block.
  std::vector<AudioFrame> block = Level(40, 0x100000);
  GainRamp in = {1, 1000, 0, 6, 0x40000};
  ApplyFadeIn(block.data(), 40, 1000, &in);
  for (int i = 0; i < 40; i++) {
    // The input level equals unity gain, so each output sample is the gain itself: frame 13 is in
    // step 13 / 6 = 2 and reads 0x80000.
    int32_t gain = i < 24 ? (i / 6) * 0x40000 : 0x100000;
    ASSERT_EQ(block[i].left, gain) << i;
    ASSERT_EQ(block[i].right, -gain) << i;
  }
  EXPECT_EQ(in.active, 0);
  EXPECT_EQ(in.gain, kQ20Unity);
  // Counting restarts with each block: 4 frames in, then a new block.
  GainRamp again = {1, 0, 0, 6, 0x10000};
  std::vector<AudioFrame> a = Level(4, 0x100000), b = Level(6, 0x100000);
  ApplyFadeIn(a.data(), 4, 0, &again);
  ApplyFadeIn(b.data(), 6, 4, &again);
  // Had the count run on from the first block, the step would have come after b[1] and this frame
  // would be 0x10000. The final gain is the same either way, so only this line tells the two
  // apart.
  EXPECT_EQ(b[5].left, 0);
  EXPECT_EQ(again.gain, 0x10000);
  // A ramp that starts after the block does nothing yet.
  GainRamp later = {1, 500, 0, 1, 0x1000};
  // The block covers 400 to 499, one frame short of the start. The samples stay at full level
  // although the ramp's gain is 0.
  std::vector<AudioFrame> c = Level(100, 1000);
  ApplyFadeIn(c.data(), 100, 400, &later);
  EXPECT_EQ(c[0].left, 1000);
  EXPECT_EQ(later.gain, 0);
}

TEST(SoftEdgeRamps, FadeOutStartsAtItsFrameAndStopsAtSilence) {
  std::vector<AudioFrame> block = Level(30, -0x7FFFFF);
  GainRamp out = {1, 110, 0x100000, 1, 0x60000};   // starts at frame 10 of the block
  ApplyFadeOut(block.data(), 30, 100, &out);
  for (int i = 0; i < 10; i++) ASSERT_EQ(block[i].left, -0x7FFFFF) << i;
  // A frame is scaled before the step is taken, so the starting frame still has unity gain; the
  // next has 0x100000 - 0x60000 = 0xA0000.
  EXPECT_EQ(block[10].left, -0x7FFFFF);
  EXPECT_EQ(block[11].left, ApplyQ20Gain(-0x7FFFFF, 0xA0000));
  EXPECT_EQ(block[12].left, ApplyQ20Gain(-0x7FFFFF, 0x40000));
  for (int i = 13; i < 30; i++) ASSERT_EQ(block[i].left, 0) << i;   // 0x40000 - 0x60000 leaves 0
  // The gain is held at 0. A negative one would bring the sound back with its sign turned.
  EXPECT_EQ(out.gain, 0);
  // A fade-out whose start lies before the block scales from its first frame.
  GainRamp early = {1, 5, 0x80000, 100, 1};
  // Gain 0x80000 is one half, and a step every 100 frames cannot fall within these three.
  std::vector<AudioFrame> next = Level(3, 1000);
  ApplyFadeOut(next.data(), 3, 50, &early);
  EXPECT_EQ(next[0].left, 500);
  EXPECT_EQ(next[0].right, -500);
}

TEST(SoftEdgeRamps, GainsUseSixtyFourBitProductsTruncatedTowardZero) {
  EXPECT_EQ(ApplyQ20Gain(kAudioFullScale, kQ20Unity), kAudioFullScale);
  EXPECT_EQ(ApplyQ20Gain(-kAudioFullScale, kQ20Unity), -kAudioFullScale);
  EXPECT_EQ(ApplyQ20Gain(3, 0x80000), 1);
  // The exact product is -1.5. Truncation gives -1, where an arithmetic right shift would round
  // down to -2.
  EXPECT_EQ(ApplyQ20Gain(-3, 0x80000), -1);
  // This product needs 51 bits, so a 32-bit multiplication would overflow.
  EXPECT_EQ(ApplyQ20Gain(0x7FFFFFFF, kQ20Unity), 0x7FFFFFFF);
}

TEST(OverlapAdd, AddsWithoutClipping) {
  std::vector<AudioFrame> to = Level(8, 0x7FFFFF), from = Level(8, 0x7FFFFF);
  // Five frames from offset 3 fill 3 to 7, so frame 2 keeps its value. The sums exceed the 24-bit
  // range but fit in 32 bits.
  AddAudioFrames(to.data() + 3, from.data(), 5);
  EXPECT_EQ(to[2].left, 0x7FFFFF);
  EXPECT_EQ(to[3].left, 0xFFFFFE);
  EXPECT_EQ(to[7].right, -0xFFFFFE);
}
