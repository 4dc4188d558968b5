// RAM preload of Region audio and PeakData: the copy's window with the
// SoftEdge frames, a stream reading it without touching the file, Regions
// that must stay on disk, the memory bound (free address space as well as
// physical memory), the peak copy, and freeing.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "engine/engine_state.h"
#include "engine/ram_preload.h"
#include "engine/source_reading.h"
#include "engine/source_refill.h"
#include "engine/multitrack_play.h"
#include "engine/run_setup.h"
#include "engine/track_streams.h"
#include "session/edl_tables.h"
#include "session/region_table.h"
#include "session/session_format.h"
#include "shell/preferences.h"
#include "shell/worker_threads.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"

namespace {

// Goes into SourceFiles.readFile in place of ReadFile, so every read made through that hook fails
// and no byte count is set.
BOOL WINAPI FailingRead(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) { return FALSE; }

// SetUp puts the hooks, requests and settings into a known state because they are globals shared
// by all tests. The usual order in a test is File, Region, Entry, then a load call, since each
// step needs what the one before it returned or stored.
struct Preload : ::testing::Test {
  std::string folder;
  void SetUp() override {
    ResetSessionTables();
    folder = FreshScratchFolder("preload");
    MtPlay.engineRate = SessionSampleRate = 44100;
    PendingEngineStopReason = kStopNone;
    RamPreloadPauseRequest = 0;
    RamPreloadMemoryStatus = GlobalMemoryStatusEx;
    SourceFiles.setFilePointerEx = SetFilePointerEx;
    SourceFiles.readFile = ReadFile;
    Working.regionAudioInRam = Working.peakDataInRam = 1;
  }
  // A test that ends early at an ASSERT still gets here, so its replaced hooks do not reach later
  // tests. The -1 frees the copies of all Regions.
  void TearDown() override {
    RamPreloadMemoryStatus = GlobalMemoryStatusEx;
    SourceFiles.readFile = ReadFile;
    FreeRegionRam(-1);
  }
  std::string File(const char* name, uint32_t frames, int code = 3) {
    WavFixture f;
    f.formatCode = code;
    f.frames = frames;
    std::string path = folder + name;
    EXPECT_TRUE(WriteWavFile(path, f));
    return path;
  }
  // Start and end are frames of the file, with end exclusive: 5000 to 30000 covers 25000 frames.
  // The index stays -1 if adding fails and does not set it.
  int Region(const std::string& path, uint32_t start, uint32_t end) {
    int index = -1;
    EXPECT_EQ(AddRegion(path.c_str(), nullptr, start, end, -1, &index), 0);
    return index;
  }
  // Appends to track t, so repeated calls build up its entries in call order. Start and end are
  // session positions, separate from the Region's file frames. A failed ASSERT here leaves only
  // this helper, not the test.
  void Entry(int t, int region, uint32_t start, uint32_t end, int in, int out, int reverse = -1) {
    int n = EdlTables.mtCount[t];
    ASSERT_EQ(GrowEdlTable(kTableMtEntries, n + 1, 0, t), 0);
    // The reference is taken after the growth, which may move the table.
    MtEntry& e = EdlTables.mt[t][n];
    // Every field not set below reads as all ones, which is -1 in a signed field.
    memset(&e, 0xFF, sizeof e);
    e.kind = 3;
    e.region = region;
    e.start = start;
    e.end = end;
    e.softEdgeIn = in;
    e.softEdgeOut = out;
    e.reverse = reverse;
    // The slot after the last entry is kept filled with 0xFF; the next call overwrites it with a
    // real entry.
    memset(&EdlTables.mt[t][n + 1], 0xFF, sizeof(MtEntry));
    EdlTables.mtCount[t] = n + 1;
    AllocTrackSourceBuffer(0, t, 0);
  }
  // Plays track t alone from position 0 by filling its ring and emptying it in turn, whether the
  // frames come from disk or from a copy.
  std::vector<AudioFrame> Stream(int t, size_t frames) {
    EngineRunLists.playTracks[0] = t;
    EngineRunLists.playTracks[1] = -1;
    ClearTrackStream(t);
    TrackStream* ts = &TrackStreams[t];
    ts->readOffset = ts->writeOffset = 0;
    StreamRun.sourceAtEndCount = 0;
    SetupTrackStream(t, 0);
    std::vector<AudioFrame> out;
    // The limit on rounds ends the loop when a source delivers nothing. The end flag is tested
    // only after the ring has been emptied, so the last refill's frames are kept.
    for (int rounds = 0; rounds < 1000 && out.size() < frames && !ts->sourceAtEnd; rounds++) {
      RefillSourceRings(-1, 0);
      // The offsets count bytes and a frame takes 8, two 32-bit samples. Equal offsets mean an
      // empty ring, and the index wraps to 0 after the last ring frame.
      uint32_t read = ts->readOffset / 8, write = ts->writeOffset / 8;
      for (; read != write; read = (read + 1) % kSourceRingFrames) out.push_back(ts->ring[read]);
      ts->readOffset = read * 8;
    }
    // Cuts a surplus or pads with zeros, so a stream that ended early shows up as silent frames,
    // not as a shorter result.
    out.resize(frames, AudioFrame{0, 0});
    return out;
  }
};

TEST_F(Preload, RegionAudioIsCopiedWithItsSoftEdgesAndStreamedFromRam) {
  int r = Region(File("a.wav", 50000), 5000, 30000);
  Entry(0, r, 1000, 26000, 300, 400);
  Entry(1, r, 40000, 65000, 300, 400);   // the same Region, the same SoftEdges
  // Streamed before the load, so this is the disk reference. 27000 frames reach past the entry's
  // end at 26000 and the 400 SoftEdge frames after it.
  std::vector<AudioFrame> fromDisk = Stream(0, 27000);

  LoadRegionAudioToRam(0);
  const RamAudioCopy* copy = FindRegionRamAudio(r);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->firstFrame, 5000u - 300);
  EXPECT_EQ(copy->frames, 25000u + 300 + 400);
  EXPECT_EQ(copy->preRollFrames, 300u);
  EXPECT_EQ(EdlTables.regions[r].framesInRam, 300u);
  EXPECT_EQ(RamPreload.loadedAudio, 1);
  EXPECT_EQ(RamPreload.copies, 1);

  // Every file read fails now: the copy alone must give the same frames.
  SourceFiles.readFile = FailingRead;
  std::vector<AudioFrame> fromRam = Stream(0, 27000);
  ASSERT_EQ(fromRam.size(), fromDisk.size());
  for (size_t i = 0; i < fromRam.size(); i++)
    ASSERT_TRUE(fromRam[i].left == fromDisk[i].left && fromRam[i].right == fromDisk[i].right) << "frame " << i;
  // Two silent streams would also compare equal, so this checks that there was sound.
  EXPECT_NE(fromRam[1000].left | fromRam[20000].left, 0);
}

// Only track 0 is loaded, while the conflicting entries lie on tracks 2 and 3, so the decision has
// to take in other tracks' entries. The third Region uses the same file and shows that the file
// itself can be loaded.
TEST_F(Preload, RegionsWhoseEntriesDisagreeOrPlayReversedStayOnDisk) {
  std::string path = File("b.wav", 30000);
  int differ = Region(path, 1000, 5000), reversed = Region(path, 6000, 9000), fine = Region(path, 10000, 12000);
  Entry(0, differ, 0, 4000, 100, 0);
  Entry(2, differ, 0, 4000, 200, 0);
  Entry(0, reversed, 5000, 8000, 0, 0);
  Entry(3, reversed, 5000, 8000, 0, 0, 1);
  Entry(0, fine, 9000, 11000, 0, 0, 0);   // reverse 0 plays forward too
  LoadRegionAudioToRam(0);
  EXPECT_EQ(FindRegionRamAudio(differ), nullptr);
  EXPECT_EQ(FindRegionRamAudio(reversed), nullptr);
  EXPECT_NE(FindRegionRamAudio(fine), nullptr);
}

// The 500 frames before the Region would start at -400, so only 100 are held. The 5000 after it
// would end at 7000, so the copy is 100 + 1900 + 1000 = 3000 frames.
TEST_F(Preload, SoftEdgeLongerThanTheAudioBeforeTheRegionHoldsWhatExists) {
  int r = Region(File("c.wav", 3000), 100, 2000);
  Entry(0, r, 5000, 6900, 500, 5000);
  LoadRegionAudioToRam(0);
  const RamAudioCopy* copy = FindRegionRamAudio(r);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->firstFrame, 0u);
  EXPECT_EQ(copy->preRollFrames, 100u);
  EXPECT_EQ(copy->frames, 3000u) << "the post-roll stops at the file's end";
  std::string bytes = ReadWholeFile(folder + "c.wav");
  // The samples start after the 44-byte WAV header, at 4 bytes a frame.
  EXPECT_EQ(memcmp(RamAudioFrames(copy), bytes.data() + 44, 3000 * 4), 0);
}

// The scripted memory status of the preload's bound.
uint64_t ScriptPhysical, ScriptVirtual;
BOOL WINAPI ScriptedStatus(LPMEMORYSTATUSEX s) {
  s->ullAvailPhys = ScriptPhysical;
  s->ullAvailVirtual = ScriptVirtual;
  s->ullTotalPhys = s->ullTotalVirtual = 0x100000000ull;
  return TRUE;
}

TEST_F(Preload, CopyNeedsTheReserveFreeInAddressSpaceAsWellAsMemory) {
  // 100000 frames of 16-bit stereo: 400,000 bytes plus the header.
  const uint64_t copy = 400000 + sizeof(RamAudioCopy), reserve = kRamPreloadReserve;
  // Each refused case is one byte short in one figure and has plenty in the other, which pins down
  // which limit refused it.
  struct Case {
    uint64_t physical, virtualSpace;
    bool loads;
  } cases[] = {
      {8ull << 30, 8ull << 30, true},
      {8ull << 30, reserve + copy, true},            // exactly enough address space
      {8ull << 30, reserve + copy - 1, false},       // a 32-bit process with a large host: out of address space
      {reserve + copy - 1, 8ull << 30, false},       // little physical memory
  };
  std::string path = File("d.wav", 100000);
  for (const Case& c : cases) {
    // Entry appends, so without the reset each case would add to the entries of the last.
    ResetSessionTables();
    int r = Region(path, 0, 100000);
    Entry(0, r, 0, 100000, 0, 0);
    ScriptPhysical = c.physical;
    ScriptVirtual = c.virtualSpace;
    RamPreloadMemoryStatus = ScriptedStatus;
    LoadRegionAudioToRam(0);
    EXPECT_EQ(FindRegionRamAudio(r) != nullptr, c.loads) << c.physical << " " << c.virtualSpace;
  }
}

TEST_F(Preload, PeakDataCopyHoldsTheRegionsPeakFrames) {
  std::string path = File("e.wav", 10000);
  std::string peaks;
  // The step of 7 makes all 156 bytes differ, so a copy taken from the wrong peak frame cannot
  // match.
  for (int i = 0; i < 39 * 4; i++) peaks += char(i * 7 + 1);
  ASSERT_TRUE(WriteWholeFile(folder + "e.wpd", peaks));
  // The numbers fit 256 audio frames to a peak frame: 600 / 256 gives 2 and 5000 / 256 gives 19,
  // both rounded down.
  int r = Region(path, 600, 5000);   // peak frames 2 .. 19
  Entry(0, r, 0, 4400, 0, 0);
  LoadRegionPeakDataToRam(0);
  const uint8_t* copy = static_cast<const uint8_t*>(GetRegionRamPeaks(r));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(memcmp(copy, peaks.data() + 2 * 4, (19 - 2) * 4), 0);
  EXPECT_EQ(RamPreload.loadedPeaks, 1);

  int none = Region(File("f.wav", 10000), 0, 5000);
  ASSERT_TRUE(WriteWholeFile(folder + "f.wpd", ""));   // an empty PeakData file gives no copy
  Entry(1, none, 0, 5000, 0, 0);
  LoadRegionPeakDataToRam(1);
  EXPECT_EQ(GetRegionRamPeaks(none), nullptr);
}

TEST_F(Preload, FreeingTakesEveryCopyEvenWithPreloadingSwitchedOff) {
  std::string path = File("g.wav", 10000);
  ASSERT_TRUE(WriteWholeFile(folder + "g.wpd", std::string(39 * 4, '\x11')));
  int a = Region(path, 0, 5000), b = Region(path, 5000, 9000);
  Entry(0, a, 0, 5000, 0, 0);
  Entry(0, b, 5000, 9000, 0, 0);
  LoadRegionAudioToRam(0);
  LoadRegionPeakDataToRam(0);
  // Audio and peaks of one Region count as one copy, so two Regions give 2, not 4.
  EXPECT_EQ(RamPreload.copies, 2);
  Working.regionAudioInRam = Working.peakDataInRam = 0;
  FreeRegionRam(a);
  EXPECT_EQ(FindRegionRamAudio(a), nullptr);
  EXPECT_EQ(GetRegionRamPeaks(a), nullptr);
  EXPECT_NE(FindRegionRamAudio(b), nullptr);
  EXPECT_EQ(RamPreload.copies, 1);
  FreeRegionRam(-1);
  EXPECT_EQ(FindRegionRamAudio(b), nullptr);
  EXPECT_EQ(RamPreload.loadedAudio, 0);
  EXPECT_EQ(RamPreload.loadedPeaks, 0);
  EXPECT_EQ(RamPreload.copies, 0);
}

// The second call, with the request cleared, loads the same Region, so the first result can only
// come from the request.
TEST_F(Preload, APauseRequestLeavesTheTrackAtOnce) {
  int r = Region(File("h.wav", 10000), 0, 10000);
  Entry(0, r, 0, 10000, 0, 0);
  RamPreloadPauseRequest = 1;
  PreloadRegionAudioAllTracks();
  EXPECT_EQ(FindRegionRamAudio(r), nullptr);
  RamPreloadPauseRequest = 0;
  PreloadRegionAudioAllTracks();
  EXPECT_NE(FindRegionRamAudio(r), nullptr);
}

}  // namespace
