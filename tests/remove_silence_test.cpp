// Remove Silence: the silence detector's rules (attack, hold and release
// decide which gaps count; a resume too soon withdraws the silence start;
// sound right at the start; the buffer limit), and the whole command on a
// track of tone, gap, tone through the program's PreScan: Automatic removes
// the quiet piece, Split/Mark only marks it; from the track-header menu over
// a marked area (split at the mark start, nothing found outside the mark)
// and on a track whose split positions fill the buffer (the message, and
// the track left as it was).
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include <vector>
#include "editing/editing_services.h"
#include "engine/engine_state.h"
#include "editing/track_header_menu.h"
#include "engine/remove_silence.h"
#include "mixer/mixer_params.h"
#include "mixer/mixer_value_names.h"
#include "session/edl_tables.h"
#include "shell/preferences.h"
#include "tests/support/render_session.h"
#include "tests/support/session_test_setup.h"

using namespace rendertest;

namespace {

// The detector's buffer for track 0 as an analysis sets it up.
struct Analysis {
  explicit Analysis(SamplePosition start) {
    SilenceTrackState& s = SilenceTracks[0];
    std::memset(&s, 0, sizeof s);
    s.pairs = buffer.data();
    s.startPosition = s.lastRecorded = start;
    RemoveSilencePrescanActive = kSilenceAutomatic;
  }
  ~Analysis() {
    RemoveSilencePrescanActive = kSilenceNone;
    std::memset(&SilenceTracks[0], 0, sizeof SilenceTracks[0]);
  }
  std::vector<SilencePair> Pairs() const {
    const SilenceTrackState& s = SilenceTracks[0];
    return std::vector<SilencePair>(s.pairs, s.pairs + s.count);
  }
  std::vector<SilencePair> buffer = std::vector<SilencePair>(kSilenceBufferBytes / sizeof(SilencePair));
};

// Blocks of 1000 frames: sound (the level) where a span says so, else
// silence. The spans come in order and do not overlap.
struct Span {
  uint32_t from, to;
};
void Feed(const std::vector<Span>& sound, uint32_t start, uint32_t end, int32_t threshold, int32_t hold, int32_t attack,
          int32_t release) {
  std::vector<AudioFrame> block(1000);
  size_t next = 0;   // the first span not yet over
  for (uint32_t at = start; at < end; at += 1000) {
    uint32_t n = end - at < 1000 ? end - at : 1000;
    for (uint32_t i = 0; i < n; i++) {
      while (next < sound.size() && sound[next].to <= at + i) ++next;
      const bool on = next < sound.size() && at + i >= sound[next].from;
      block[i] = on ? AudioFrame{(i & 1) ? 2000 : -2000, 100} : AudioFrame{3, -3};
    }
    DetectSilenceInKey(0, block.data(), (int32_t)n, at, threshold, hold, attack, release);
  }
}

// The track-header menu as the user picks from it: the item whose text
// starts with HeaderPick, if it is not greyed (else nothing).
const char* HeaderPick = "";
int PickFromHeaderMenu(HMENU menu) {
  char text[200];
  for (int i = 0; i < GetMenuItemCount(menu); i++) {
    text[0] = 0;
    GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
    if (std::strncmp(text, HeaderPick, std::strlen(HeaderPick)) != 0) continue;
    if (GetMenuState(menu, i, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)) return 0;
    return (int)GetMenuItemID(menu, i);
  }
  return 0;
}

struct Piece {
  SamplePosition start, end;
};
std::vector<Piece> PiecesOfTrack0() {
  std::vector<Piece> v;
  for (int i = 0; i < EdlTables.mtCount[0]; i++) v.push_back({EdlTables.mt[0][i].start, EdlTables.mt[0][i].end});
  return v;
}
bool operator==(const Piece& a, const Piece& b) { return a.start == b.start && a.end == b.end; }
std::ostream& operator<<(std::ostream& o, const Piece& p) { return o << "[" << p.start << "," << p.end << ")"; }

}  // namespace

bool operator==(const SilencePair& a, const SilencePair& b) { return a.position == b.position && a.kind == b.kind; }

TEST(SilenceDetector, GapsCountOnlyWhenLongerThanHoldAndRelease) {
  // Attack 4 frames (0x40000), hold 882, release 16 frames (0x10000).
  struct Case {
    uint32_t gapEnd;
    std::vector<SilencePair> want;
    const char* what;
  } cases[] = {
      // The gate holds for 881 frames after the last sound at 9999 and closes
      // after 16 release steps: silence from 10896. Sound at 30000 opens it in
      // 4 frames: the onset moves back by those 4.
      {30000, {{10896, 1}, {29996, 0}}, "a long gap"},
      {10500, {}, "shorter than the hold: no split"},
      {10899, {}, "the resume falls before the silence start: withdrawn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Analysis a(0);
    Feed({{0, 10000}, {c.gapEnd, 40000}}, 0, 40000, 1000, 882, 0x40000, 0x10000);
    EXPECT_EQ(a.Pairs(), c.want);
  }
}

TEST(SilenceDetector, SoundRightAtTheStartRecordsNothingAndWithdrawsNothing) {
  Analysis a(1000);   // a marked area from 1000
  Feed({{1000, 5000}}, 1000, 5000, 1000, 882, 0x40000, 0x10000);
  EXPECT_TRUE(a.Pairs().empty());
  EXPECT_EQ(SilenceTracks[0].pairs[0].position, 0) << "the end pair stays where it was";
}

TEST(SilenceDetector, AFullBufferSetsTheOverflowFlagAndRecordsNoMore) {
  Analysis a(0);
  // Sound 4 frames, quiet 4 frames, a gate that opens and closes in one
  // frame: two pairs every 8 frames.
  std::vector<Span> sound;
  for (uint32_t at = 0; at < 120000; at += 8) sound.push_back({at, at + 4});
  Feed(sound, 0, 120000, 1000, 1, 0x100000, 0x100000);
  EXPECT_EQ(SilenceTracks[0].overflow, 1);
  EXPECT_EQ(SilenceTracks[0].count, (int32_t)(kSilenceBufferBytes / 8 - 2));
}

class RemoveSilence : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRenderSession();
    folder_ = FreshScratchFolder("removesilence");
    // Tone 0-10000, silence to 30000, tone to 40000.
    WavFixture f;
    f.frames = 40000;
    for (uint32_t i = 0; i < f.frames; i++) {
      int16_t v = (i < 10000 || i >= 30000) ? ((i & 1) ? 20000 : -20000) : 0;
      f.samples.push_back(v);
      f.samples.push_back(v);
    }
    ASSERT_TRUE(WriteWavFile(folder_ + "tgt.wav", f));
    ASSERT_GE(PlaceFile(0, folder_ + "tgt.wav", 0), 0);
    RouteToOutput1(0, 320, 160);
    Prefs.waveOutId[0] = 0;
    // Gate off: the Remove Silence settings (attack 0, release 0, -20 dB).
    Working.removeSilence[0] = 0;
    Working.removeSilence[1] = 0;
    Working.removeSilence[2] = 240;
    HotTrackRow = 0;
  }
  void TearDown() override {
    EXPECT_TRUE(EngineIsIdle());
    EXPECT_EQ(RemoveSilencePrescanActive, kSilenceNone);
  }
  std::string folder_;
};

TEST_F(RemoveSilence, AutomaticRemovesTheQuietPiece) {
  RemoveSilenceOnTracks(0);
  ASSERT_EQ(EdlTables.mtCount[0], 2);
  EXPECT_EQ(EdlTables.mt[0][0].start, 0u);
  EXPECT_EQ(EdlTables.mt[0][0].end, 10896u);
  EXPECT_EQ(EdlTables.mt[0][1].start, 29996u);
  EXPECT_EQ(EdlTables.mt[0][1].end, 40000u);
  EXPECT_EQ(TrackSelectFlags.flag[0], 0) << "the HotTrack's selection is given back";
}

TEST_F(RemoveSilence, SplitMarkOnlyMarksTheQuietPiece) {
  RemoveSilenceOnTracks(1);
  ASSERT_EQ(EdlTables.mtCount[0], 3);
  const SamplePosition edges[4] = {0, 10896, 29996, 40000};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(EdlTables.mt[0][i].start, edges[i]) << i;
    EXPECT_EQ(EdlTables.mt[0][i].end, edges[i + 1]) << i;
    EXPECT_EQ(EdlTables.mt[0][i].selected != 0, i == 1) << i;
  }
}

TEST_F(RemoveSilence, ATracksOwnGateDecidesAndTheHotChannelGateBecomesTheDefault) {
  // The track's gate: attack 0, release index 1 (10 ms = 441 frames), -20 dB.
  SetConsoleValue(0, kInGateOn, 1);
  SetConsoleValue(0, kInGateAttack, 0);
  SetConsoleValue(0, kInGateRelease, 1);
  SetConsoleValue(0, kInGateThreshold, 240);
  SetConsoleValue(0, kInGateFloor, 0);
  RemoveSilenceOnTracks(0);
  ASSERT_EQ(EdlTables.mtCount[0], 2);
  // 881 frames of hold, then 441 release steps that land below 0 on the 442nd.
  EXPECT_EQ(EdlTables.mt[0][0].end, 10000u + 881u + 441u);
  EXPECT_EQ(EdlTables.mt[0][1].start, 29996u);
  LoadRemoveSilenceSettings();
  EXPECT_EQ(Working.removeSilence[0], 0);
  EXPECT_EQ(Working.removeSilence[1], 1);
  EXPECT_EQ(Working.removeSilence[2], 240);
  // A preferences save keeps them (it copies the working settings into the record).
  CopyWorkingToPreferences();
  EXPECT_EQ(Prefs.removeSilence[1], 1);
  char text[128];
  RemoveSilenceDefaultsMenuText(text, sizeof text);
  // The value texts of the console's own tables.
  EXPECT_EQ(std::string(text), std::string("Set Defaults From HotChan Gate [-") + MixerAttackNames[0] + " sec Att, " +
                                   MixerReleaseNames[1] + " sec Rel, " + MixerLevelNames[240] + " db Thrsh]");
  EXPECT_STREQ(MixerLevelNames[240], "-20.00");
}

// "Remove Silence From Track (Or Marked Area) - Automatic" from the HotTrack's
// header menu with the area 12000-35000 marked: the entry is split at the
// mark start and the analysis starts there, so the silence that began
// before the mark is not found; the sound at 30000 ends the quiet piece
// from the mark start, which goes.
TEST_F(RemoveSilence, FromTheHeaderMenuOverAMarkedAreaTheFirstSplitIsAtTheMarkStart) {
  int (*saved)(HMENU) = TrackHeaderPopup;
  TrackHeaderPopup = PickFromHeaderMenu;
  HeaderPick = "Remove Silence From Track (Or Marked Area) - Automatic";
  MtMarkedArea.markIn = 12000;
  MtMarkedArea.markOut = 35000;
  ShowTrackHeaderMenu(0);
  TrackHeaderPopup = saved;
  MtMarkedArea.markIn = MtMarkedArea.markOut = 0;
  EXPECT_EQ(PiecesOfTrack0(), (std::vector<Piece>{{0, 12000}, {29996, 40000}}));
}

// A track whose quiet gaps fill the split-position buffer: the command
// stops with its message before changing that track.
TEST_F(RemoveSilence, FromTheHeaderMenuAFullSplitBufferIsReportedAndTheTrackStaysAsItWas) {
  // One loud frame in every 1000: each gap outlasts the hold and the
  // release, and gives a silence start and a resume.
  const uint32_t periods = kSilenceBufferBytes / 16 + 8;
  WavFixture f;
  f.formatCode = 4;
  f.frames = periods * 1000;
  f.samples.assign(f.frames, 0);
  for (uint32_t p = 0; p < periods; p++) f.samples[p * 1000] = 20000;
  ASSERT_TRUE(WriteWavFile(folder_ + "clicks.wav", f));
  ASSERT_GE(PlaceFile(1, folder_ + "clicks.wav", 0), 0);
  RouteToOutput1(1, 320, 160);
  HotTrackRow = 1;
  int (*saved)(HMENU) = TrackHeaderPopup;
  TrackHeaderPopup = PickFromHeaderMenu;
  HeaderPick = "Remove Silence From Track (Or Marked Area) - Automatic";
  MessageBoxCatcher boxes;
  ShowTrackHeaderMenu(1);
  TrackHeaderPopup = saved;
  HotTrackRow = 0;
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], "Max Limit Of Split Positions Reached!\nTry Marking A Smaller Section And Process Again.");
  ASSERT_EQ(EdlTables.mtCount[1], 1);
  EXPECT_EQ(EdlTables.mt[1][0].end, f.frames);
}
