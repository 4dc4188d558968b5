// WAV headers: every sample format, odd chunk layouts, hostile files
// (truncated at every header byte, lying chunk sizes), the header writer
// and the header update.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "session/edl_tables.h"
#include "session/wave_files.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"

namespace {

// Parses a file's bytes the way the sound-file table does.
WaveFileInfo ParseBytes(const std::string& folder, const std::string& bytes) {
  std::string path = folder + "t.wav";
  // EXPECT rather than ASSERT: gtest's fatal checks return from the function without a value, so
  // they can't stand in one that returns a result.
  EXPECT_TRUE(WriteWholeFile(path, bytes));
  // Zeroed first, and dataOffset then tells the outcomes apart in the tests below: 0 for bytes
  // that are no RIFF/WAVE file, -1 for a wave file that can't be used, otherwise where the audio
  // starts.
  WaveFileInfo w = {};
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  w.handle = StoreHandle(h);
  ParseWaveFileHeader(&w);
  // The returned record still carries this closed handle, so callers may look at the parsed fields
  // but not read through it.
  CloseHandle(h);
  return w;
}

struct WaveFiles : ::testing::Test {
  std::string folder;
  void SetUp() override { PrepareSessionProcess(); folder = FreshScratchFolder("wave"); }
};

TEST_F(WaveFiles, EveryFormatParses) {
  // Odd codes are stereo, even ones mono. Codes 5 to 8 pack a sample in 3 bytes and 9 to 12 give
  // it 4, so 20-bit stereo has 6-byte frames as code 5 and 8-byte frames as code 9.
  struct Row { int code, expected, bits, channels, frameBytes; };
  const Row rows[] = {{1, -1, 8, 2, 2}, {2, -1, 8, 1, 1}, {3, 3, 16, 2, 4}, {4, 4, 16, 1, 2},
                      {5, 5, 20, 2, 6}, {6, 6, 20, 1, 3}, {7, 7, 24, 2, 6}, {8, 8, 24, 1, 3},
                      {9, 9, 20, 2, 8}, {10, 10, 20, 1, 4}, {11, 11, 24, 2, 8}, {12, 12, 24, 1, 4}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    WavFixture f;
    f.formatCode = r.code;
    f.rate = 48000;
    f.frames = 777;
    WaveFileInfo w = ParseBytes(folder, MakeWavBytes(f));
    if (r.expected < 0) { EXPECT_EQ(w.dataOffset, -1) << "8-bit files are unsupported"; continue; }
    EXPECT_EQ(w.dataOffset, 44);
    EXPECT_EQ(w.formatCode, r.expected);
    EXPECT_EQ(w.bits, r.bits);
    EXPECT_EQ(w.channels, r.channels);
    EXPECT_EQ(w.bytesPerFrame, r.frameBytes);
    EXPECT_EQ(w.sampleRate, 48000u);
    EXPECT_EQ(w.dataBytes, 777u * r.frameBytes);
    // RIFF pads an odd chunk to an even length. Code 6 has 777 * 3 = 2331 audio bytes, so the file
    // is 44 + 2331 + 1 = 2376 bytes long, while dataBytes leaves the pad out.
    EXPECT_EQ(w.fileSizeLow, 44u + 777u * r.frameBytes + (777u * r.frameBytes) % 2);
    char name[32] = "unchanged";
    GetSampleFormatName(r.code, name, 0);
    EXPECT_NE(std::string(name), "unchanged");
  }
}

TEST_F(WaveFiles, OddLayouts) {
  WavFixture f;
  f.chunksBeforeFmt = MakeChunk("JUNK", std::string(28, 'j'));
  f.fmtChunkBytes = 18;
  // The odd length of 101 forces a pad byte; a parser that didn't step over it would look for the
  // next chunk one byte early and lose its place.
  f.chunksBeforeData = MakeChunk("LIST", std::string(101, 'x')) + MakeChunk("fact", std::string(4, '\0'));
  f.chunksAfterData = MakeChunk("id3 ", "tail");
  WaveFileInfo w = ParseBytes(folder, MakeWavBytes(f));
  EXPECT_EQ(w.formatCode, 3);
  // Each chunk costs its 8-byte header too: JUNK 8 + 28, fmt 8 + 18, LIST 8 + 101 + 1 pad, fact 8
  // + 4, then the data header, 204 in all.
  EXPECT_EQ(w.dataOffset, static_cast<int32_t>(12 + 36 + 26 + 110 + 12 + 8));
  EXPECT_EQ(w.dataBytes, 4000u);

  // 16-bit whatever the block align says; three channels read as mono.
  WavFixture g;
  g.blockAlignOverride = 7;
  g.channelsOverride = 3;
  w = ParseBytes(folder, MakeWavBytes(g));
  EXPECT_EQ(w.formatCode, 4);
  EXPECT_EQ(w.bytesPerFrame, 2);
  EXPECT_EQ(w.channels, 1);

  // 24-bit with an unlisted block align, an extensible format, a zero rate.
  WavFixture h;
  h.formatCode = 7;
  // At 24 bits the block align decides between 3-byte and 4-byte samples, so it can't be ignored
  // as it is at 16 bits; 5 fits neither, in mono or stereo.
  h.blockAlignOverride = 5;
  EXPECT_EQ(ParseBytes(folder, MakeWavBytes(h)).dataOffset, -1);
  WavFixture x;
  x.formatTag = 0xFFFE;
  EXPECT_EQ(ParseBytes(folder, MakeWavBytes(x)).dataOffset, -1);
  WavFixture z;
  z.rate = 0;
  EXPECT_EQ(ParseBytes(folder, MakeWavBytes(z)).dataOffset, -1);

  // The explicit length keeps the zero bytes; without it the string would end after five
  // characters and test a short file instead of a complete RIFF header with no chunks.
  EXPECT_EQ(ParseBytes(folder, std::string("RIFF\x04\0\0\0WAVE", 12)).dataOffset, -1);
  EXPECT_EQ(ParseBytes(folder, "RIFF").dataOffset, 0);
  EXPECT_EQ(ParseBytes(folder, "Just some text, not a wave file at all.").dataOffset, 0);
  EXPECT_EQ(ParseBytes(folder, "").dataOffset, 0);
}

TEST_F(WaveFiles, LyingDataLengthIsCutToTheFile) {
  WavFixture f;
  f.frames = 100;
  f.dataLengthOverride = 0x7FFFFFF0;
  WaveFileInfo w = ParseBytes(folder, MakeWavBytes(f));
  EXPECT_EQ(w.dataOffset, 44);
  EXPECT_EQ(w.dataBytes, 400u);
}

// Truncated at every offset of the header: always a clean outcome, never
// a length beyond the bytes that are there.
TEST_F(WaveFiles, TruncatedAtEveryHeaderOffset) {
  WavFixture f;
  f.formatCode = 11;
  f.frames = 10;
  f.chunksBeforeData = MakeChunk("LIST", "abcd");
  std::string bytes = MakeWavBytes(f);
  // The audio starts at 12 + 24 + 12 + 8 = 56, and the loop runs on to 64 to cover the first
  // 8-byte frame as well.
  for (size_t n = 0; n <= 44 + 12 + 8; n++) {
    SCOPED_TRACE(n);
    WaveFileInfo w = ParseBytes(folder, bytes.substr(0, n));
    if (n < 12) EXPECT_EQ(w.dataOffset, 0);
    else if (n < 44 + 12) EXPECT_EQ(w.dataOffset, -1);
    else {
      EXPECT_EQ(w.dataOffset, 56);
      // The cut length isn't rounded to whole frames: at n = 60 it is 4, half a frame, and at n =
      // 56 it is 0.
      EXPECT_EQ(w.dataBytes, n - 56);
    }
  }
}

TEST_F(WaveFiles, HeaderWriterAndUpdate) {
  std::string path = folder + "new.wav";
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  WaveFileInfo w = {};
  w.handle = StoreHandle(h);
  w.formatCode = 10;
  w.sampleRate = 44100;
  // Only the format code and rate are given; the writer fills in the other fields checked here.
  EXPECT_EQ(WriteWaveHeader(&w), 0);
  EXPECT_EQ(w.bits, 20);
  EXPECT_EQ(w.channels, 1);
  EXPECT_EQ(w.bytesPerFrame, 4);
  EXPECT_EQ(w.dataOffset, 44);
  // The audio must follow the header, and the sizes can be brought up to date only once it is
  // written.
  SeekFileEnd(h, nullptr);
  DWORD wrote;
  std::string audio(4 * 50, '\x11');
  WriteFile(h, audio.data(), audio.size(), &wrote, nullptr);
  EXPECT_EQ(UpdateWaveHeader(h), 0);
  CloseHandle(h);
  std::string bytes = ReadWholeFile(path);
  ASSERT_EQ(bytes.size(), 244u);
  const uint8_t* b = reinterpret_cast<const uint8_t*>(bytes.data());
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  // The RIFF size leaves out its own 8 bytes, 244 - 8 = 236; the data size leaves out the whole
  // header, 244 - 44 = 200.
  EXPECT_EQ(ReadLe32(b + 4), 236u);
  EXPECT_EQ(ReadLe16(b + 22), 1u);
  EXPECT_EQ(ReadLe32(b + 28), 4u * 44100);
  // With 20 bits stored below, this block align of 4 is what tells code 10 from the packed code 6
  // when the header is parsed again.
  EXPECT_EQ(ReadLe16(b + 32), 4u);
  EXPECT_EQ(ReadLe16(b + 34), 20u);
  EXPECT_EQ(ReadLe32(b + 40), 200u);
  WaveFileInfo back = ParseBytes(folder, bytes);
  EXPECT_EQ(back.formatCode, 10);

  // A header that cannot be written is reported, not taken as written.
  HANDLE readOnly = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  WaveFileInfo r = {};
  r.handle = StoreHandle(readOnly);
  r.formatCode = 3;
  r.sampleRate = 48000;
  EXPECT_EQ(WriteWaveHeader(&r), 1);
  CloseHandle(readOnly);
  EXPECT_EQ(ReadWholeFile(path), bytes);

  // Without a "data" tag the file stays as it was, with the warning.
  std::string plain = folder + "plain.bin";
  WriteWholeFile(plain, std::string(100, 'z'));
  // Opened for writing, so the failure comes from the missing tag and not from access rights.
  h = CreateFileA(plain.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  {
    MessageBoxCatcher boxes;
    EXPECT_EQ(UpdateWaveHeader(h), 1);
    EXPECT_EQ(boxes.Last(), "Trouble Updating File Header!");
  }
  CloseHandle(h);
  EXPECT_EQ(ReadWholeFile(plain), std::string(100, 'z'));
}

TEST(SampleFormats, CodesAndNames) {
  EXPECT_EQ(GetSampleFormatCode(20, 1, 2), 6);
  EXPECT_EQ(GetSampleFormatCode(20, 1, 0), 10);
  EXPECT_EQ(GetSampleFormatCode(24, 0, 2), 7);
  EXPECT_EQ(GetSampleFormatCode(24, 1, 1), 12);
  EXPECT_EQ(GetSampleFormatCode(8, 1, 0), 2);
  // A depth without a format of its own, here 12, falls back to 16 bits.
  EXPECT_EQ(GetSampleFormatCode(12, 0, 0), 3);
  char name[32] = "same";
  // Codes end at 12; one past that leaves the caller's buffer untouched.
  GetSampleFormatName(13, name, 1);
  EXPECT_STREQ(name, "same");
  // The last argument picks the spelling: 1 gives the form with underscores, 0 the one with
  // spaces.
  GetSampleFormatName(5, name, 1);
  EXPECT_STREQ(name, "__20P_Stereo");
  GetSampleFormatName(12, name, 0);
  EXPECT_STREQ(name, "24 Bit U Mono");
}

}  // namespace
