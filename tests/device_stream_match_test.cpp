// The device-file check the play tests rest on: Wine's silence between the
// frames of a stream passes, anything the program itself got wrong does not.
#include <gtest/gtest.h>
#include <string>
#include "tests/support/expected_mix.h"

namespace {

// One letter a 2-byte frame: '0' is a silent frame, any other letter a frame
// of that sound.
std::string Frames(const char* letters) {
  std::string bytes;
  for (const char* c = letters; *c; c++) {
    bytes.push_back(*c == '0' ? '\0' : *c);
    bytes.push_back(*c == '0' ? '\0' : '\x01');
  }
  return bytes;
}

}  // namespace

TEST(DeviceStreamMatch, DeviceSilenceBetweenFramesPassesAndEveryProgramFaultFails) {
  struct Case {
    const char* played;
    const char* want;
    size_t matchedFrames;
    size_t insertedFrames;
    bool clean;   // no mismatch, and only silence after the matched part
  } cases[] = {
      {"abcd", "abcd", 4, 0, true},
      {"00abcd", "abcd", 4, 2, true},            // before the first buffer
      {"ab000cd", "abcd", 4, 3, true},           // a late buffer
      {"a00b0000c", "a0bc", 4, 5, true},         // the stream's own silence lengthened
      {"abcd000", "abcd", 4, 0, true},           // silence after the end
      {"ab00", "abcd", 2, 0, true},              // stopped early: the caller's minimum decides
      {"a0b", "a00b", 1, 0, false},              // the stream's silence cut short
      {"abxd", "abcd", 2, 0, false},             // a frame changed
      {"abd", "abcd", 2, 0, false},              // a frame lost
      {"acbd", "abcd", 1, 0, false},             // frames out of order
      {"abcdab", "abcd", 4, 0, false},           // sound after the stream
      {"a0cd", "abcd", 1, 0, false},             // a frame played as silence
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.played) + " against " + c.want);
    const DeviceStreamMatch m = MatchDeviceStream(Frames(c.played), Frames(c.want), 2);
    EXPECT_EQ(m.matchedBytes, 2 * c.matchedFrames);
    if (c.clean) {
      EXPECT_EQ(m.insertedFrames, c.insertedFrames);
    }
    EXPECT_EQ(m.mismatch.empty() && m.silenceAfter, c.clean) << m.mismatch;
  }
}
