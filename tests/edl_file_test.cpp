// The EDL session file: a session built through the program's own tables
// saved, opened after a fresh reset and saved again gives the same bytes and
// the same tables; the layout of an empty session; damaged files refused
// with their message while the current session stays as it was; files of
// another track layout converted; undo restores by kind; plug-in data of any
// size kept whole; a failed save keeps the previous file; a save waits out
// another program's read of the file; the session's
// format and name reach the engine, the Build Mix and the MultiTrack title;
// the MultiTrack is held while a file is read.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include <vector>
#include "session/edl_file.h"
#include "session/edl_file_sections.h"
#include "editing/multitrack_view.h"
#include "engine/multitrack_play.h"
#include "shell/held_files.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"

namespace {

std::string ReadBytes(const std::string& path) { return ReadWholeFile(path); }
// Reads four bytes little-endian with no range check, so offset + 4 must not pass the end of s.
int32_t WordAt(const std::string& s, size_t offset) {
  return ReadLeInt32(reinterpret_cast<const uint8_t*>(s.data() + offset));
}
// Overwrites four bytes in place and never changes the length, so a damage made with it leaves the
// offsets of the later sections as they were.
void PutWordAt(std::string& s, size_t offset, int32_t v) { WriteLe32(reinterpret_cast<uint8_t*>(&s[offset]), v); }
// Offset of a section tag (the padded 15 characters), npos when absent.
size_t TagAt(const std::string& s, const char* name, size_t from = 0) {
  // The tag is 16 bytes long but only the first 15 are searched for. The from argument finds
  // repeats of a tag: passing end1 + 1 skips the END OF LIST already found and gives the next one.
  uint8_t tag[16];
  EdlMakeTag(tag, name);
  return s.find(std::string(reinterpret_cast<const char*>(tag), 15), from);
}

// Everything a session file carries, copied out for comparison.
struct SessionSnapshot {
  // Rows are held as raw bytes rather than as pointers into the tables, so a snapshot outlives a
  // reset or a load, and a change in a field that no test names, a reserved one included, still
  // shows as a difference.
  std::string soundFiles, regions, mt[24], automation[38], cues, order, textures, labels, staticMix, groups,
      locate, tempo, flags, other;
  int32_t counts[70];
  bool operator==(const SessionSnapshot& o) const {
    if (memcmp(counts, o.counts, sizeof counts) != 0) return false;
    for (int i = 0; i < 24; i++) if (mt[i] != o.mt[i]) return false;
    for (int i = 0; i < 38; i++) if (automation[i] != o.automation[i]) return false;
    return soundFiles == o.soundFiles && regions == o.regions && cues == o.cues && order == o.order &&
           textures == o.textures && labels == o.labels && staticMix == o.staticMix && groups == o.groups &&
           locate == o.locate && tempo == o.tempo && flags == o.flags && other == o.other;
  }
};
// The names of the parts that differ, for failure messages.
std::string Differences(const SessionSnapshot& a, const SessionSnapshot& b) {
  // Builds a space-separated list. An index follows the layout Snapshot fills: count3 to count26
  // are the MT entry counts of tracks 0 to 23 and the automation counts start at count27, so
  // "count12" means track 9.
  std::string d;
  if (memcmp(a.counts, b.counts, sizeof a.counts) != 0)
    for (int i = 0; i < 70; i++)
      if (a.counts[i] != b.counts[i]) d += "count" + std::to_string(i) + " ";
  for (int i = 0; i < 24; i++) if (a.mt[i] != b.mt[i]) d += "mt" + std::to_string(i) + " ";
  for (int i = 0; i < 38; i++) if (a.automation[i] != b.automation[i]) d += "automation" + std::to_string(i) + " ";
  // Pointers to members let one loop compare the same field in both snapshots. A string field
  // added to the struct must be added here as well as to operator==, or a mismatch would fail the
  // test without being named.
  const std::pair<const char*, const std::string SessionSnapshot::*> parts[] = {
      {"soundFiles", &SessionSnapshot::soundFiles}, {"regions", &SessionSnapshot::regions},
      {"cues", &SessionSnapshot::cues}, {"order", &SessionSnapshot::order}, {"textures", &SessionSnapshot::textures},
      {"labels", &SessionSnapshot::labels}, {"staticMix", &SessionSnapshot::staticMix},
      {"groups", &SessionSnapshot::groups}, {"locate", &SessionSnapshot::locate}, {"tempo", &SessionSnapshot::tempo},
      {"flags", &SessionSnapshot::flags}, {"other", &SessionSnapshot::other}};
  for (auto& p : parts) if (a.*(p.second) != b.*(p.second)) d += std::string(p.first) + " ";
  return d;
}
// When one string is a prefix of the other the result is the shorter length, and for equal strings
// it is their whole length, so the number means a differing byte only if it lies inside both.
size_t FirstDifference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) i++;
  return i;
}
// A null pointer gives an empty string whatever n is. Snapshot depends on this, because it asks
// for count + 1 rows of each track even where a list has no memory yet.
std::string Bytes(const void* p, size_t n) { return p ? std::string(static_cast<const char*>(p), n) : std::string(); }

// Reads the live global tables and changes none of them, so it can be taken at any moment. Two
// snapshots are equal when the session content is, even if the files were opened anew in between.
SessionSnapshot Snapshot() {
  EdlTableSet& t = EdlTables;
  SessionSnapshot s;
  memset(s.counts, 0, sizeof s.counts);
  // Sound-file records without their handles (those belong to a run).
  for (int i = 0; i < t.soundFileCapacity && t.soundFiles[i].state != -1; i++) {
    // Works on a copy, since clearing the handles in the table itself would lose the open files. A
    // reload gives other handle values for the same file, which would otherwise count as a
    // difference.
    SoundFileRecord r = t.soundFiles[i];
    r.streamHandle = r.readHandle = 0;
    s.soundFiles += Bytes(&r, sizeof r);
  }
  for (int i = 0; i < t.regionCapacity && t.regions[i].state != -1; i++) s.regions += Bytes(&t.regions[i], sizeof(RegionRecord));
  // One row more than the count is copied to take in the end row. Track 0 of BuildSession has two
  // entries and gives three rows, so a damaged or missing end row shows up too.
  for (int i = 0; i < 24; i++) s.mt[i] = Bytes(t.mt[i], (t.mtCount[i] + 1) * sizeof(MtEntry));
  for (int i = 0; i < 38; i++) s.automation[i] = Bytes(t.automation[i], (t.automationCount[i] + 1) * sizeof(AutomationEntry));
  s.cues = Bytes(t.cues, (t.cueCount + 1) * sizeof(ControlTrackEntry));
  s.order = Bytes(MtTrackOrder, sizeof MtTrackOrder);
  s.textures = Bytes(MtTrackTexture, sizeof MtTrackTexture);
  s.labels = Bytes(MixerLabels, sizeof MixerLabels);
  s.staticMix = Bytes(MixerParams.staticMix, sizeof MixerParams.staticMix);
  s.groups = Bytes(t.regionGroupNames, sizeof t.regionGroupNames) + Bytes(t.selectGroupNames, sizeof t.selectGroupNames);
  s.locate = Bytes(&LocatePointTable, sizeof LocatePointTable);
  // The tempo map up to its end row.
  for (int i = 0; i <= TempoMapEntryCount() && i < 500; i++) {
    // The map is kept as nine parallel arrays. Gathering one index of each gives a row of nine
    // words, 36 bytes, which is also the row width the layout tests step by in TEMPO MAP DATA.
    const int32_t row[9] = {TempoMap.start[i], TempoMap.measureOffset[i], TempoMap.measure[i], TempoMap.beat[i],
                            TempoMap.tick[i], TempoMap.tempo[i], TempoMap.numerator[i], TempoMap.denominator[i],
                            TempoMap.renumber[i]};
    s.tempo += Bytes(row, sizeof row);
  }
  s.flags = Bytes(t.trackDisabled, sizeof t.trackDisabled) + Bytes(t.trackFxBypass, sizeof t.trackFxBypass);
  // Four structures share this one string, so a mismatch reported as "other" may lie in the Build
  // Mix settings, the record template, the mixer groups or the signal flow.
  s.other = Bytes(&BuildMixSettings, sizeof BuildMixSettings) + Bytes(&RecordTemplate, sizeof RecordTemplate) +
            Bytes(&MixerGroups, sizeof MixerGroups) + Bytes(&MixerSignalFlow, sizeof MixerSignalFlow);
  int k = 0;
  s.counts[k++] = t.soundFileCount;
  s.counts[k++] = t.regionCount;
  s.counts[k++] = static_cast<int32_t>(t.regionNumber);
  for (int i = 0; i < 24; i++) s.counts[k++] = t.mtCount[i];
  for (int i = 0; i < 38; i++) s.counts[k++] = t.automationCount[i];
  s.counts[k++] = t.cueCount;
  s.counts[k++] = TimeModeState.mode;
  s.counts[k++] = static_cast<int32_t>(ZeroLocatePoint);
  s.counts[k++] = static_cast<int32_t>(SessionSampleRate);
  s.counts[k++] = Working.sessionBits;
  s.counts[k++] = Working.ditherType;
  return s;
}

}  // namespace

namespace {

// Puts an entry straight into a track's list (the MT entry operations are
// not part of this file's code; the list is what the file carries).
void PutEntry(int track, int region, SamplePosition start, SamplePosition end, int variSpeed = -1) {
  // Appends without sorting, so callers pass an entry's positions in rising order within a track.
  // It returns void because the ASSERT macros need that, and a failed ASSERT leaves this helper
  // alone, not the test that called it.
  EdlTableSet& t = EdlTables;
  int i = t.mtCount[track];
  // The growth has to come before the row pointer is taken: growing may move the table, and both
  // row i and the end row behind it are written below.
  ASSERT_EQ(GrowEdlTable(kTableMtEntries, i + 1, 0, track), 0);
  MtEntry& e = t.mt[track][i];
  // Filling with 0xFF first makes the fields that are not set below read -1 instead of whatever
  // the memory held, so two saves of the same entry give the same bytes.
  memset(&e, 0xFF, sizeof e);
  e.kind = 3; e.region = region; e.start = start; e.end = end; e.selected = 0; e.reserved5 = 0;
  e.selectGroups = 2; e.reserved7 = 0; e.insertStart = start; e.softEdgeIn = 64; e.softEdgeOut = 128;
  e.variSpeed = variSpeed; e.offset = -1; e.reverse = 0;
  t.mtCount[track] = i + 1;
  // Marks the row behind the last entry as the end row again. Snapshot copies that row, so its
  // bytes must be fixed and not left over from earlier use.
  memset(&t.mt[track][i + 1], 0xFF, sizeof(MtEntry));
}
// Works as PutEntry does: grow, fill with 0xFF, set the fields, then renew the end row. The
// channel may be 0 to 37. The range is fixed at 0 to 400, so the value given should lie inside it.
void PutAutomation(int channel, SamplePosition position, int type, int value) {
  EdlTableSet& t = EdlTables;
  int i = t.automationCount[channel];
  ASSERT_EQ(GrowEdlTable(kTableAutomation, i + 1, 0, channel), 0);
  AutomationEntry& a = t.automation[channel][i];
  memset(&a, 0xFF, sizeof a);
  a.kind = 5; a.position = position; a.live = 0; a.slope = 1; a.reserved4 = 0; a.dataType = type;
  a.value = value; a.minimum = 0; a.maximum = 400;
  t.automationCount[channel] = i + 1;
  memset(&t.automation[channel][i + 1], 0xFF, sizeof(AutomationEntry));
}
// Adds to the one cue list, so there is no track to choose. The name is copied with strcpy and
// must fit the field with its closing zero.
void PutCue(SamplePosition position, const char* name, int command) {
  EdlTableSet& t = EdlTables;
  int i = t.cueCount;
  ASSERT_EQ(GrowEdlTable(kTableCues, i + 1, 0, 0), 0);
  ControlTrackEntry& c = t.cues[i];
  memset(&c, 0xFF, sizeof c);
  c.kind = 4;
  // Clears the 0xFF fill from the name, so that the bytes behind the closing zero are zeros as
  // well and compare equal after a load.
  memset(c.name, 0, sizeof c.name);
  strcpy(c.name, name);
  // The count must agree with the two parameters set below. A load refuses a cue with 65 of them.
  c.command = command; c.position = position; c.parameterCount = 2;
  memset(c.parameters, 0, sizeof c.parameters);
  c.parameters[0] = 0xC0; c.parameters[1] = 5;
  c.reserved1 = 0; c.triggerNote = 60; c.triggerEdge = 0;
  t.cueCount = i + 1;
  memset(&t.cues[i + 1], 0xFF, sizeof(ControlTrackEntry));
}

// What a fresh start has besides the tables.
void ResetSessionState() {
  // Puts the globals back by hand, since the tests of this process share them. A global that a
  // test changes and a snapshot compares belongs here too, or its value would leak into the next
  // test and could hide a field that a load fails to restore.
  ResetSessionTables();
  // Each row shows the track of its own number. The order must stay a permutation, because a load
  // refuses a track that is out of range or named twice.
  for (int r = 0; r < kMtRowCount; r++) { MtTrackOrder[r] = r; MtTrackTexture[r] = 0; }
  memset(MixerLabels, 0, sizeof MixerLabels);
  // The console as a loaded session has it (a load holds every value to its
  // parameter's range, so a console of zeros would not read back the same).
  ResetAllMixerChannels();
  ClearUnsetMixerValues();
  ClearLocatePoint(-1);
  ResetTempoMap();
  LoadTempoEntry(0, &CurrentTempoCursor, 0, 0);
  memset(&BuildMixSettings, 0, sizeof BuildMixSettings);
  BuildMixSettings.rate = 44100;   // the program's own start values, which a load checks
  BuildMixSettings.bits = 16;
  BuildMixSettings.packing = 2;
  memset(&RecordTemplate, 0, sizeof RecordTemplate);
  memset(&MixerGroups, 0, sizeof MixerGroups);
  memset(&MixerSignalFlow, 0, sizeof MixerSignalFlow);
  ZeroLocatePoint = 0;
  SetTimeMode(kTimeModeTime);
  SessionSampleRate = 44100;
  Working.sessionBits = 16;
  Working.ditherType = 0;
  MtCursor = 0;
  MtMarkedArea.markIn = MtMarkedArea.markOut = 0;
  // An empty path stands for a session without a name. The tests that check the path or the title
  // set it, or open a file, after this reset.
  SessionPath[0] = 0;
  EdlRestoreFailed = 0;
  UndoLoadCounter = 0;
  SessionModified = false;
}

// Each test starts from the reset globals and a scratch folder of its own call. Names are appended
// to folder directly, without adding a separator.
struct EdlFileTest : ::testing::Test {
  std::string folder;
  void SetUp() override {
    ResetSessionState();
    folder = FreshScratchFolder("edl");
  }
  // Regions added and sessions opened leave sound files open in this process. They are closed here
  // so that they do not outlive the test that opened them.
  void TearDown() override { CloseSoundFileHandles(); }
  // Uses EXPECT and not ASSERT because the function returns a value, so a failed write is recorded
  // and the path is returned all the same.
  std::string Wav(const char* name, uint32_t frames) {
    WavFixture f;
    f.frames = frames;
    std::string p = folder + name;
    EXPECT_TRUE(WriteWavFile(p, f));
    return p;
  }
  // Two files, three Regions, entries on three tracks, automation on two
  // channels, a cue, console values and labels, a tempo map of two
  // entries, locate points, names, flags and the other sections' data.
  void BuildSession() {
    // The contents are chosen so that almost every section has something in it that differs from
    // the reset state. The damage table relies on this: it needs entries on track 0, automation on
    // channel 0 and a cue to be there.
    std::string kick = Wav("Kick.wav", 44100), vox = Wav("Vox.wav", 88200);
    int r0 = -1, r1 = -1, r2 = -1;
    ASSERT_EQ(AddRegion(kick.c_str(), "Kick", 0, 22050, -1, &r0), 0);
    ASSERT_EQ(AddRegion(vox.c_str(), "Vox A", 1000, 50000, 3000, &r1), 0);
    // Both Vox Regions name the same file, so three Regions make two sound-file records. The undo
    // test counts on exactly these numbers, 2 and 3. This Region ends on the last frame of its
    // file, 88200.
    ASSERT_EQ(AddRegion(vox.c_str(), "Vox B", 50000, 88200, -1, &r2), 0);
    // Each entry is as long as its Region: 52050 - 30000 is Kick's 22050, 50000 - 1000 is Vox A's
    // 49000, and 47200 - 9000 is Vox B's 38200. Tracks 0 and 23 are the first and the last of the
    // 24.
    PutEntry(0, r0, 0, 22050);
    PutEntry(0, r0, 30000, 52050);
    PutEntry(5, r1, 1000, 50000, 50000000);
    PutEntry(23, r2, 9000, 47200);
    PutAutomation(0, 100, 106, 300);
    PutAutomation(0, 44100, 106, 250);
    PutAutomation(31, 500, 36, 320);
    PutCue(44100, "Chorus", 100);
    MixerParams.staticMix[0][106] = 320;
    MixerParams.staticMix[5][104] = 77;
    MixerParams.staticMix[37][36] = 280;
    strcpy(MixerLabels[0], "Kick In");
    strcpy(MixerLabels[40], "Verb");
    // The two tracks change places, which keeps the order a permutation. The damage "track order
    // twice the same" needs the 5 in row 0: it writes another 5 into row 1.
    MtTrackOrder[0] = 5; MtTrackOrder[5] = 0;
    MtTrackTexture[3] = 7;
    strcpy(EdlTables.regionGroupNames[2], "Drums");
    strcpy(EdlTables.selectGroupNames[1], "Verse");
    LocatePointTable.position[5] = 12345;
    strcpy(LocatePointTable.name[5], "Bridge");
    // Takes over row 1, which was the end row after the reset, so the end mark has to move to row
    // 2 below. Without that mark the map would have no defined end.
    TempoMap.start[1] = 88200; TempoMap.measureOffset[1] = 0; TempoMap.measure[1] = 2; TempoMap.beat[1] = 0;
    TempoMap.tick[1] = 0; TempoMap.tempo[1] = 90000; TempoMap.numerator[1] = 3; TempoMap.denominator[1] = 4;
    TempoMap.renumber[1] = -1;
    TempoMap.start[2] = -1;
    EdlTables.trackDisabled[4] = 1;
    EdlTables.trackFxBypass[6] = 1;
    strcpy(BuildMixSettings.baseName, "Mixdown");
    strcpy(BuildMixSettings.fileName[1], "C:\\Mix\\Out2.wav");
    BuildMixSettings.rate = 44100; BuildMixSettings.bits = 16; BuildMixSettings.packing = 2;
    RecordTemplate.count = 2;
    RecordTemplate.sourceCode[0] = 0x10000000; RecordTemplate.sourceIndex[0] = 0;
    RecordTemplate.sourceCode[1] = 0x20000000; RecordTemplate.sourceIndex[1] = 3;
    RecordTemplate.trackOffset[1] = 2;
    MixerGroups.values[3][7] = 1;
    strcpy(MixerGroups.names[3], "Drums");
    MixerSignalFlow.dynBeforeEq[2] = 1;
    SetTimeMode(kTimeModeSamples);
    // Written straight into the global and not through the program, so it stays 4410 when the
    // sample rate is changed on the next line.
    ZeroLocatePoint = 4410;
    // Rate, bits and dither all differ from the 44100, 16 and 0 of ResetSessionState, so a load
    // that left any of them out would be seen.
    SessionSampleRate = 48000;
    Working.sessionBits = 24;
    Working.ditherType = 2;
  }
  // The second argument 0 writes the file without making it the current session; the title test
  // passes 1 for that. The third is 0 for an ordinary save and the undo kind plus one for an undo
  // state, so 6 + 1 writes kind 6.
  std::string Save(const char* name) {
    std::string p = folder + name;
    MessageBoxCatcher boxes;
    EXPECT_EQ(SaveSessionFile(p.c_str(), 0, 0, -1, -1), 0) << boxes.Last();
    return p;
  }
};

TEST_F(EdlFileTest, SavedOpenedAndSavedAgainGivesTheSameBytesAndTables) {
  BuildSession();
  std::string first = Save("song.edl");
  SessionSnapshot before = Snapshot();

  // Wipes the tables between save and open, so that what the second snapshot finds can have come
  // from the file and not from memory.
  ResetSessionState();
  {
    MessageBoxCatcher boxes;
    ASSERT_EQ(OpenSessionFile(first.c_str(), 1), 0) << boxes.Last();
    EXPECT_TRUE(boxes.texts.empty()) << boxes.Last();
  }
  EXPECT_STREQ(SessionPath, first.c_str());
  EXPECT_FALSE(SessionModified);
  // Snapshot leaves the handles out, so whether the load really opened the sound files needs a
  // check of its own.
  for (int i = 0; i < EdlTables.soundFileCount; i++) EXPECT_TRUE(IsOpenStoredHandle(EdlTables.soundFiles[i].streamHandle));
  EXPECT_TRUE(Snapshot() == before) << Differences(Snapshot(), before);
  std::string second = Save("again.edl");
  std::string a = ReadBytes(first), b = ReadBytes(second);
  // Guards the comparison below: two reads that both failed would give two empty, equal strings.
  ASSERT_GT(a.size(), 1000u);
  EXPECT_TRUE(a == b) << "sizes " << a.size() << " " << b.size() << ", first difference at " << FirstDifference(a, b);
}

}  // namespace

namespace {

// A file held open by another reader, closed after ms on a thread of its own.
class HeldFile {
 public:
  // The thread gets a pointer to this object, so the object must stay where it is until the thread
  // ends. Ownership of the handle passes to the thread, which closes it; the caller must not. The
  // time starts to run here, before the code under test is called.
  HeldFile(HANDLE file, DWORD ms) : file_(file), ms_(ms) {
    EXPECT_NE(file_, INVALID_HANDLE_VALUE);
    thread_ = CreateThread(nullptr, 0, &HeldFile::Release, this, 0, nullptr);
    EXPECT_NE(thread_, nullptr);
  }
  ~HeldFile() { Join(); }
  // When it returns, the file handle is closed and the file is free for the next step. A second
  // call, such as the one from the destructor after an explicit Join, finds no thread and does
  // nothing.
  void Join() {
    if (!thread_) return;
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
  }

 private:
  // Uses only file_ and ms_, which are set before the thread is created, so it does not matter if
  // it runs before the constructor has stored thread_.
  static DWORD WINAPI Release(void* p) {
    HeldFile* h = static_cast<HeldFile*>(p);
    Sleep(h->ms_);
    CloseHandle(h->file_);
    return 0;
  }
  HANDLE file_;
  DWORD ms_;
  HANDLE thread_ = nullptr;
};

// Another program reading the session file (a backup, a virus scanner) while
// it is saved: a read of a moment is waited out and the save succeeds; one
// that outlasts the wait fails the save with its message, the file as it was.
TEST_F(EdlFileTest, ASaveWaitsOutAnotherProgramsReadOfTheFile) {
  BuildSession();
  const std::string path = Save("held.edl");
  const std::string saved = ReadBytes(path);
  ASSERT_GT(saved.size(), 1000u);
  struct Case {
    DWORD heldMs;
    int result;
  } const cases[] = {{300, 0}, {kFileHoldWaitMs + 2000, 1}};
  // The first hold, 300 ms, ends within the wait and the save must give 0. The second lasts 2000
  // ms longer than the program waits and the save must give 1.
  for (const Case& c : cases) {
    SCOPED_TRACE("held " + std::to_string(c.heldMs) + " ms");
    // Replaces the good file with as many x bytes, so the reads below can tell a save that went
    // through from one that left the file alone.
    ASSERT_TRUE(WriteWholeFile(path, std::string(saved.size(), 'x')));
    // Shares reading and writing but not deletion, so Windows refuses to delete or replace the
    // file for as long as this handle is open.
    HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    HeldFile hold(reader, c.heldMs);
    MessageBoxCatcher boxes;
    EXPECT_EQ(SaveSessionFile(path.c_str(), 0, 0, -1, -1), c.result) << boxes.Last();
    // In the second case the save gives up while the reader still has about two seconds to go.
    // Waiting here frees the file before it is read and before the next case overwrites it.
    hold.Join();
    if (c.result == 0) {
      EXPECT_TRUE(boxes.texts.empty()) << boxes.Last();
      EXPECT_TRUE(ReadBytes(path) == saved) << "not saved";
    } else {
      ASSERT_EQ(boxes.texts.size(), 1u);
      // rfind with position 0 can match at the start alone, so this asks whether the text begins
      // with the message and lets anything follow it.
      EXPECT_EQ(boxes.texts[0].rfind("Trouble Creating Or Opening File For Write Operation!", 0), 0u) << boxes.texts[0];
      EXPECT_TRUE(ReadBytes(path) == std::string(saved.size(), 'x')) << "the file held was changed";
    }
    EXPECT_EQ(GetFileAttributesA((path + ".~sv").c_str()), INVALID_FILE_ATTRIBUTES) << "a half-saved file left behind";
  }
  // A read that begins after the new file is written holds the replace that
  // puts it in place; it is waited out too.
  const std::string fresh = path + ".new";
  ASSERT_TRUE(WriteWholeFile(fresh, saved));
  // The hold begins after the fresh file is complete, so the replace is the one step that meets
  // the reader.
  HeldFile hold(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                            nullptr),
                300);
  EXPECT_TRUE(ReplaceWithFreshFile(fresh.c_str(), path.c_str())) << GetLastError();
  hold.Join();
  EXPECT_TRUE(ReadBytes(path) == saved);
}

TEST_F(EdlFileTest, EmptySessionLayout) {
  std::string s = ReadBytes(Save("empty.edl"));
  ASSERT_GE(s.size(), 400u);
  // The magic is 30 characters and its closing zero, 31 bytes in all, hence the explicit length.
  EXPECT_EQ(s.compare(0, 31, std::string("KELVARION - VIRTUAL - EDL FILE\0", 31)), 0);
  EXPECT_EQ(WordAt(s, 128), 11);
  EXPECT_EQ(WordAt(s, 156), 38);
  EXPECT_EQ(WordAt(s, 160), 120);
  EXPECT_EQ(WordAt(s, 224), 0);
  // The header is 128 bytes of text and 32 words, 128 + 128 = 256. The format section is a 16-byte
  // tag and ten words, 56 bytes, which puts FILE DATA at 312.
  EXPECT_EQ(TagAt(s, "SESSION FORMAT"), 256u);
  EXPECT_EQ(TagAt(s, "FILE DATA"), 312u);
  // A table without records is still written with its end record, so the count is 1 and one record
  // of 340 bytes follows the 24 bytes of tag, count and size.
  EXPECT_EQ(WordAt(s, 312 + 16), 1);
  EXPECT_EQ(WordAt(s, 312 + 20), 340);
  size_t region = TagAt(s, "REGION DATA");
  EXPECT_EQ(region, 312u + 24 + 340);
  EXPECT_EQ(WordAt(s, region + 16), 1);
  // No MT entry sections: END OF LIST straight after the Regions, then the track order.
  size_t end1 = TagAt(s, "END OF LIST");
  // The Region section has one word more in front than the file section, so its single 204-byte
  // end record starts at 28. END OF LIST itself takes 32 bytes: the tag and four words.
  EXPECT_EQ(end1, region + 28 + 204);
  EXPECT_EQ(TagAt(s, "MT TRACK ORDER"), end1 + 32);
  // No automation sections and no cues.
  size_t end2 = TagAt(s, "END OF LIST", end1 + 1);
  // The names follow the tag, the count and the width, 24 bytes, as 30 fields of 48 bytes, which
  // makes 1440 bytes of names.
  EXPECT_EQ(end2, TagAt(s, "SEL GRP NAMES") + 24 + 30 * 48);
  EXPECT_EQ(TagAt(s, "CTRL DATA"), std::string::npos);
  size_t end3 = TagAt(s, "END OF LIST", end2 + 1);
  EXPECT_EQ(TagAt(s, "RECORD TEMPLATE"), end3 + 32);
  size_t tempoMap = TagAt(s, "TEMPO MAP DATA");
  // The reset map has one entry, and the end row is counted with it. The second row, 36 bytes
  // further on, begins with the -1 that marks the end.
  EXPECT_EQ(WordAt(s, tempoMap + 16), 2);
  EXPECT_EQ(WordAt(s, tempoMap + 20 + 36), -1);
  EXPECT_EQ(TagAt(s, "VTV PARAM DATA"), tempoMap + 20 + 2 * 36);
  EXPECT_EQ(TagAt(s, "MT TRK DISABLE"), tempoMap + 20 + 2 * 36 + 152);
  size_t flow = TagAt(s, "MX SIGNAL FLOW");
  // The signal flow is the last section, 16 bytes of tag and 192 of data, and the file must stop
  // right behind it with no spare bytes.
  EXPECT_EQ(s.size(), flow + 16 + 24 * 8);
}

TEST_F(EdlFileTest, SectionTagsCarryTrackAndChannelNumbersFromOne) {
  std::string kick = Wav("Kick.wav", 1000);
  int r = -1;
  ASSERT_EQ(AddRegion(kick.c_str(), "Kick", 0, 500, -1, &r), 0);
  PutEntry(23, r, 0, 500);
  PutAutomation(37, 10, 36, 100);
  std::string s = ReadBytes(Save("tags.edl"));
  // The explicit length keeps the closing zero in the search text. Without it "LAYER01 TRK24"
  // would also match the automation tag "LAYER01 TRK24 A".
  size_t mt = s.find(std::string("LAYER01 TRK24\0", 14));
  ASSERT_NE(mt, std::string::npos);
  // The count includes the end row, so one entry gives 2. The word at + 28 holds the track from
  // zero, 23 under the tag TRK24, and it is this word that the load checks for range.
  EXPECT_EQ(WordAt(s, mt + 16), 2);
  EXPECT_EQ(WordAt(s, mt + 20), 84);
  EXPECT_EQ(WordAt(s, mt + 24), 0);
  EXPECT_EQ(WordAt(s, mt + 28), 23);
  size_t au = s.find(std::string("LAYER01 TRK38 A\0", 16));
  ASSERT_NE(au, std::string::npos);
  EXPECT_EQ(WordAt(s, au + 16), 2);
  EXPECT_EQ(WordAt(s, au + 20), 64);
  EXPECT_EQ(WordAt(s, au + 28), 37);
}

TEST_F(EdlFileTest, TempoMapOf499EntriesIsWrittenAs500Rows) {
  // Entry 0 comes from the reset, and this loop adds 1 to 498, which makes 499. The end mark then
  // takes index 499, the last row of the 500, and the last entry starts at 498 * 1000 = 498000.
  for (int i = 1; i < 499; i++) {
    TempoMap.start[i] = i * 1000; TempoMap.measureOffset[i] = 0; TempoMap.measure[i] = i; TempoMap.beat[i] = 0;
    TempoMap.tick[i] = 0; TempoMap.tempo[i] = 120000; TempoMap.numerator[i] = 4; TempoMap.denominator[i] = 4;
    TempoMap.renumber[i] = -1;
  }
  TempoMap.start[499] = -1;
  std::string s = ReadBytes(Save("tempo.edl"));
  size_t at = TagAt(s, "TEMPO MAP DATA");
  EXPECT_EQ(WordAt(s, at + 16), 500);
  EXPECT_EQ(WordAt(s, at + 20 + 499 * 36), -1);
  EXPECT_EQ(WordAt(s, at + 20 + 498 * 36), 498000);
}

}  // namespace

namespace {

// One damage to a good file.
struct Damage {
  const char* name;
  // A plain function pointer, so the lambdas in the table must capture nothing; each works on the
  // string it is given.
  void (*apply)(std::string& s);
  const char* message;   // expected start of the warning
};
const char kFormat[] = "Incorrect File Format!\nPossibly A Newer EDL Version.";

// Records a missing tag as a failure and returns 0 instead of npos, so that the offsets added by
// the callers still point into the file and the damage can go on without writing outside the
// string.
size_t Tag(const std::string& s, const char* name) {
  size_t at = TagAt(s, name);
  EXPECT_NE(at, std::string::npos) << name;
  return at == std::string::npos ? 0 : at;
}
// Finds the section of track 0, or npos if that track has no entries, so it needs a file made from
// BuildSession.
size_t MtSection(const std::string& s) { return s.find(std::string("LAYER01 TRK01\0", 14)); }
size_t AutomationSection(const std::string& s) { return s.find(std::string("LAYER01 TRK01 A\0", 16)); }
// Ends the file eight bytes into the 16-byte tag, so that the section's name itself cannot be read
// whole.
void CutInside(std::string& s, const char* tag) { s.resize(Tag(s, tag) + 8); }
std::string Row(std::initializer_list<int32_t> words) {
  std::string r(words.size() * 4, '\0');
  size_t i = 0;
  for (int32_t w : words) PutWordAt(r, 4 * i++, w);
  return r;
}
// A row is five words: patch kind (0 Pre, 1 Post, 2 F-Res), channel, slot, plug-in number and
// instance. It goes in straight behind the tag, so rows inserted one after another stand in
// reverse order, ahead of the end mark.
void InsertPatchRow(std::string& s, std::initializer_list<int32_t> row) { s.insert(Tag(s, "FX PATCH DATA") + 16, Row(row)); }

// Offsets up to the file table are fixed, 256 for the format and 312 for the files; later sections
// are found by tag because their place depends on the data. Each row starts from the good file.
// For instance "region ends before it starts" sets the first Region's start to 900000 while its
// end stays at 22050.
const Damage kDamages[] = {
    {"magic", [](std::string& s) { s[0] = 'X'; }, kFormat},
    {"version 12", [](std::string& s) { PutWordAt(s, 128, 12); }, kFormat},
    {"word 38", [](std::string& s) { PutWordAt(s, 152, 2); }, kFormat},
    {"parameters 119", [](std::string& s) { PutWordAt(s, 160, 119); }, kFormat},
    {"header cut", [](std::string& s) { s.resize(200); }, kFormat},
    {"session format cut", [](std::string& s) { s.resize(290); }, kFormat},
    {"sample rate 0", [](std::string& s) { PutWordAt(s, 256 + 16, 0); }, kFormat},
    {"file data cut", [](std::string& s) { s.resize(312 + 24 + 100); }, kFormat},
    {"file count too large", [](std::string& s) { PutWordAt(s, 312 + 16, 0x7FFFFFFF); }, kFormat},
    {"file count negative", [](std::string& s) { PutWordAt(s, 312 + 16, -5); }, kFormat},
    {"file record size", [](std::string& s) { PutWordAt(s, 312 + 20, 344); }, kFormat},
    {"file record state", [](std::string& s) { PutWordAt(s, 312 + 24, 7); }, kFormat},
    {"region cut", [](std::string& s) { CutInside(s, "REGION DATA"); }, kFormat},
    {"region count negative", [](std::string& s) { PutWordAt(s, Tag(s, "REGION DATA") + 16, -1); }, kFormat},
    {"region record size", [](std::string& s) { PutWordAt(s, Tag(s, "REGION DATA") + 20, 200); }, kFormat},
    {"region names a missing file", [](std::string& s) { PutWordAt(s, Tag(s, "REGION DATA") + 28 + 140, 60); }, kFormat},
    {"region ends before it starts", [](std::string& s) { PutWordAt(s, Tag(s, "REGION DATA") + 28 + 132, 900000); }, kFormat},
    {"entry section cut", [](std::string& s) { s.resize(MtSection(s) + 40); }, kFormat},
    {"entry count too large", [](std::string& s) { PutWordAt(s, MtSection(s) + 16, 1 << 26); }, kFormat},
    {"entry count negative", [](std::string& s) { PutWordAt(s, MtSection(s) + 16, -7); }, kFormat},
    {"entry record size", [](std::string& s) { PutWordAt(s, MtSection(s) + 20, 88); }, kFormat},
    {"entry track 24", [](std::string& s) { PutWordAt(s, MtSection(s) + 28, 24); }, kFormat},
    {"entry track negative", [](std::string& s) { PutWordAt(s, MtSection(s) + 28, -1); }, kFormat},
    {"entry names a missing Region", [](std::string& s) { PutWordAt(s, MtSection(s) + 32 + 4, 40); }, kFormat},
    {"track order cut", [](std::string& s) { CutInside(s, "MT TRACK ORDER"); }, kFormat},
    {"track order out of range", [](std::string& s) { PutWordAt(s, Tag(s, "MT TRACK ORDER") + 16, 39); }, kFormat},
    {"track order twice the same", [](std::string& s) { PutWordAt(s, Tag(s, "MT TRACK ORDER") + 20, 5); }, kFormat},
    {"track layer cut", [](std::string& s) { CutInside(s, "MT TRACK LAYER"); }, kFormat},
    {"labels length negative", [](std::string& s) { PutWordAt(s, Tag(s, "MIXER LABELS") + 16, -1); }, kFormat},
    {"labels length too large", [](std::string& s) { PutWordAt(s, Tag(s, "MIXER LABELS") + 16, 1 << 30); }, kFormat},
    {"mix cut", [](std::string& s) { s.resize(Tag(s, "MIXER TEMPLATE") + 1000); }, kFormat},
    {"textures cut", [](std::string& s) { CutInside(s, "MT TRACK TXTURE"); }, kFormat},
    {"region group count", [](std::string& s) { PutWordAt(s, Tag(s, "REG GRP NAMES") + 16, 32); }, kFormat},
    {"select group width", [](std::string& s) { PutWordAt(s, Tag(s, "SEL GRP NAMES") + 20, 47); }, kFormat},
    {"automation cut", [](std::string& s) { s.resize(AutomationSection(s) + 30); }, kFormat},
    {"automation channel 38", [](std::string& s) { PutWordAt(s, AutomationSection(s) + 28, 38); }, kFormat},
    {"automation count negative", [](std::string& s) { PutWordAt(s, AutomationSection(s) + 16, -3); }, kFormat},
    {"automation data type", [](std::string& s) { PutWordAt(s, AutomationSection(s) + 32 + 20, 500); }, kFormat},
    {"plug-in data cut", [](std::string& s) { CutInside(s, "FX PARAM DATA"); }, kFormat},
    {"plug-in number", [](std::string& s) { s.insert(Tag(s, "FX PARAM DATA") + 16, Row({600})); }, kFormat},
    {"plug-in byte count", [](std::string& s) {
       // A plug-in record is its number, a 128-byte name, a byte count and the data. This one
       // stops at a byte count of -9, which must be refused before anything is read by it.
       s.insert(Tag(s, "FX PARAM DATA") + 16, Row({3}) + std::string(128, 'a') + Row({-9})); }, kFormat},
    {"patch kind", [](std::string& s) { InsertPatchRow(s, {3, 0, 0, 1, 0}); }, kFormat},
    {"patch channel", [](std::string& s) { InsertPatchRow(s, {0, 38, 0, 1, 0}); }, kFormat},
    {"patch F-Res output", [](std::string& s) { InsertPatchRow(s, {2, 8, 0, 1, 0}); }, kFormat},
    {"patch slot", [](std::string& s) { InsertPatchRow(s, {1, 3, 64, 1, 0}); }, kFormat},
    {"patch of 64 plug-ins", [](std::string& s) { for (int i = 0; i < 64; i++) InsertPatchRow(s, {0, 5, i, 1, 0}); }, kFormat},
    {"patch plug-in", [](std::string& s) { InsertPatchRow(s, {1, 3, 0, 500, 0}); }, kFormat},
    {"patch row cut", [](std::string& s) { s.resize(Tag(s, "FX PATCH DATA") + 24); }, kFormat},
    {"session bits 8", [](std::string& s) { PutWordAt(s, 256 + 20, 8); }, kFormat},
    {"session dither 4", [](std::string& s) { PutWordAt(s, 256 + 24, 4); }, kFormat},
    {"build mix slot", [](std::string& s) { PutWordAt(s, Tag(s, "BUILDMIX DATA") + 296, 9); }, kFormat},
    {"build mix rate 0x7FFFFFFF", [](std::string& s) { PutWordAt(s, Tag(s, "BUILDMIX DATA") + 16, 0x7FFFFFFF); }, kFormat},
    {"build mix rate -1", [](std::string& s) { PutWordAt(s, Tag(s, "BUILDMIX DATA") + 16, -1); }, kFormat},
    {"build mix rate 2999", [](std::string& s) { PutWordAt(s, Tag(s, "BUILDMIX DATA") + 16, 2999); }, kFormat},
    {"build mix rate 400001", [](std::string& s) { PutWordAt(s, Tag(s, "BUILDMIX DATA") + 16, 400001); }, kFormat},
    {"build mix bits 8", [](std::string& s) { PutWordAt(s, Tag(s, "BUILDMIX DATA") + 20, 8); }, kFormat},
    {"build mix bits -16", [](std::string& s) { PutWordAt(s, Tag(s, "BUILDMIX DATA") + 20, -16); }, kFormat},
    {"build mix packing 0", [](std::string& s) { PutWordAt(s, Tag(s, "BUILDMIX DATA") + 24, 0); }, kFormat},
    {"build mix dither 4", [](std::string& s) { PutWordAt(s, Tag(s, "BUILDMIX DATA") + 28, 4); }, kFormat},
    {"build mix dither -1", [](std::string& s) { PutWordAt(s, Tag(s, "BUILDMIX DATA") + 28, -1); }, kFormat},
    {"build mix mono 2", [](std::string& s) { PutWordAt(s, Tag(s, "BUILDMIX DATA") + 292, 2); }, kFormat},
    {"build mix slot mode 2", [](std::string& s) { PutWordAt(s, Tag(s, "BUILDMIX DATA") + 296 + 264, 2); }, kFormat},
    {"timeline cut", [](std::string& s) { CutInside(s, "TIMELINE DATA"); }, kFormat},
    {"locate count 31", [](std::string& s) { PutWordAt(s, Tag(s, "LOCATE DATA") + 16, 31); }, kFormat},
    {"locate names negative", [](std::string& s) { PutWordAt(s, Tag(s, "LOCATE NAMES") + 16, -1); }, kFormat},
    {"library cut", [](std::string& s) { CutInside(s, "LIBRARY DATA"); }, kFormat},
    {"cue count negative", [](std::string& s) { PutWordAt(s, Tag(s, "CTRL DATA") + 16, -2); }, kFormat},
    {"cue record size", [](std::string& s) { PutWordAt(s, Tag(s, "CTRL DATA") + 20, 252); }, kFormat},
    {"cue parameter count", [](std::string& s) { PutWordAt(s, Tag(s, "CTRL DATA") + 24 + 140, 65); }, kFormat},
    {"record template count 17", [](std::string& s) { PutWordAt(s, Tag(s, "RECORD TEMPLATE") + 16, 17); }, kFormat},
    {"record template negative", [](std::string& s) { PutWordAt(s, Tag(s, "RECORD TEMPLATE") + 16, -1); }, kFormat},
    {"tempo cut", [](std::string& s) { CutInside(s, "TEMPO DATA"); }, kFormat},
    {"tempo rows negative", [](std::string& s) { PutWordAt(s, Tag(s, "TEMPO MAP DATA") + 16, -1); }, kFormat},
    {"tempo rows too large", [](std::string& s) { PutWordAt(s, Tag(s, "TEMPO MAP DATA") + 16, 100000); }, kFormat},
    {"video block count", [](std::string& s) { PutWordAt(s, Tag(s, "VTV PARAM DATA") + 144, 1 << 30); }, kFormat},
    {"disable flags cut", [](std::string& s) { CutInside(s, "MT TRK DISABLE"); }, kFormat},
    {"module block negative", [](std::string& s) { PutWordAt(s, Tag(s, "ZUQ PARAM DATA") + 144, -4); }, kFormat},
    {"bypass flags cut", [](std::string& s) { CutInside(s, "MT TRK FXABYPSS"); }, kFormat},
    {"record offsets cut", [](std::string& s) { CutInside(s, "RT TRACK OFFSET"); }, kFormat},
    {"mixer groups negative", [](std::string& s) { PutWordAt(s, Tag(s, "MT MIXER GROUPS") + 16, -1); }, kFormat},
    {"mixer group values too many", [](std::string& s) { PutWordAt(s, Tag(s, "MT MIXER GROUPS") + 20, 4000); }, kFormat},
    {"signal flow cut", [](std::string& s) { s.resize(Tag(s, "MX SIGNAL FLOW") + 20); }, kFormat},
    {"wrong tag", [](std::string& s) { s[Tag(s, "LOCATE NAMES")] = 'X'; }, kFormat},
};

TEST_F(EdlFileTest, DamagedFilesAreRefusedAndTheSessionStaysAsItWas) {
  BuildSession();
  std::string good = ReadBytes(Save("good.edl"));
  // Only the name matters here; no such file is written. It lets the test see that a refused file
  // does not take over the session's path.
  strcpy(SessionPath, (folder + "current.edl").c_str());
  SessionSnapshot before = Snapshot();
  for (const Damage& d : kDamages) {
    std::string bad = good;
    d.apply(bad);
    // Catches a damage that changed nothing, for instance one that writes the value already there,
    // which would make the refusal below meaningless.
    ASSERT_NE(bad, good) << d.name;
    std::string path = folder + "bad.edl";
    ASSERT_TRUE(WriteWholeFile(path, bad));
    for (int undo = 0; undo < 2; undo++) {
      // The second pass marks the file as an undo state of kind 6, the kind that reloads the sound
      // files. The word at 224 needs 228 bytes, so "header cut", which leaves 200, is tried again
      // as it is.
      if (undo && bad.size() >= 228) {
        PutWordAt(bad, 224, 6);
        ASSERT_TRUE(WriteWholeFile(path, bad));
      }
      MessageBoxCatcher boxes;
      UndoLoadCounter = undo;
      int result = undo ? RestoreEdlUndoState(path.c_str()) : OpenSessionFile(path.c_str(), 1);
      UndoLoadCounter = 0;
      EXPECT_EQ(result, 1) << d.name;
      ASSERT_EQ(boxes.texts.size(), 1u) << d.name;
      EXPECT_EQ(boxes.texts[0].rfind(d.message, 0), 0u) << d.name << ": " << boxes.texts[0];
      // Equal snapshots show that the whole file is checked before any table is touched. Damages
      // near the end of the file, such as "signal flow cut", test this hardest.
      EXPECT_TRUE(Snapshot() == before) << d.name;
      EXPECT_STREQ(SessionPath, (folder + "current.edl").c_str()) << d.name;
    }
  }
}

TEST_F(EdlFileTest, MissingFileAndCutAfterAnOptionalSection) {
  {
    MessageBoxCatcher boxes;
    EXPECT_EQ(OpenSessionFile((folder + "none.edl").c_str(), 1), 1);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Trouble Opening File!\n(File Possibly No Longer Exists)");
  }
  BuildSession();
  // Gives a Region a group, so that the test can see the bits cleared when the file that is opened
  // has no group names.
  EdlTables.regions[1].groupMask = 4;
  std::string good = ReadBytes(Save("good.edl"));
  // Ends right after MIXER TEMPLATE, magic in lower case: opens without
  // group names, automation or cues, and the Region-group bits cleared.
  std::string s = good.substr(0, Tag(good, "MT TRACK TXTURE"));
  // The 30 characters of the magic; the zero behind them and the words of the header stay as they
  // are.
  for (int i = 0; i < 30; i++) s[i] = static_cast<char>(tolower(s[i]));
  std::string path = folder + "short.edl";
  ASSERT_TRUE(WriteWholeFile(path, s));
  ResetSessionState();
  MessageBoxCatcher boxes;
  ASSERT_EQ(OpenSessionFile(path.c_str(), 1), 0) << boxes.Last();
  EXPECT_EQ(EdlTables.regionCount, 3);
  EXPECT_EQ(EdlTables.mtCount[0], 2);
  EXPECT_EQ(EdlTables.automationCount[0], 0);
  EXPECT_EQ(EdlTables.cueCount, 0);
  EXPECT_EQ(EdlTables.regions[1].groupMask, 0u);
  // The mixer template is the last section left in the cut file, so this value shows that it was
  // read to its end and not dropped with the missing ones.
  EXPECT_EQ(MixerParams.staticMix[5][104], 77);
}

}  // namespace

namespace {

// A file of another layout, built word by word.
struct FileBuilder {
  // The calls append in order, so the order of the calls is the layout of the file. Text fills up
  // with zeros to the field width, which must not be shorter than the text.
  std::string s;
  void Word(int32_t v) { std::string w(4, '\0'); PutWordAt(w, 0, v); s += w; }
  void Tag(const char* name) { uint8_t t[16]; EdlMakeTag(t, name); s.append(reinterpret_cast<char*>(t), 16); }
  void Zeros(size_t n) { s.append(n, '\0'); }
  void Text(const char* text, size_t field) { std::string f(field, '\0'); memcpy(&f[0], text, strlen(text)); s += f; }
};

TEST_F(EdlFileTest, AnotherTrackLayoutIsConverted) {
  // 16 inputs, 4 Rtn, 8 outputs, one control track: 29 tracks, 28 channels.
  const int inputs = 16, returns = 4, outputs = 8, tracks = 29, channels = 28;
  FileBuilder f;
  f.Text("KELVARION - VIRTUAL - EDL FILE", 128);
  // The words not listed are zero, which includes the one at byte 224, so the file counts as an
  // ordinary session and not as an undo state. The 28 channels land at byte 156 and the 120
  // parameters at 160.
  int32_t header[32] = {11, inputs, returns, outputs, 0, 1, 1, channels, 120, 0, 1, 1};
  for (int32_t w : header) f.Word(w);
  f.Tag("SESSION FORMAT");
  for (int32_t w : {44100, 16, 0, 1, 0, 0, 0, 0, 0, 0}) f.Word(w);
  // The record is all 0xFF, so its state is -1: a table with just its end record, as the program
  // writes it for an empty session. The Region table below is built the same way.
  f.Tag("FILE DATA"); f.Word(1); f.Word(340); f.s.append(340, '\xFF');
  f.Tag("REGION DATA"); f.Word(1); f.Word(204); f.Word(1); f.s.append(204, '\xFF');
  f.Tag("END OF LIST"); for (int i = 0; i < 4; i++) f.Word(-1);
  f.Tag("MT TRACK ORDER"); for (int t = 0; t < tracks; t++) f.Word(t);
  f.Tag("MT TRACK LAYER"); for (int t = 0; t < inputs; t++) f.Word(0);
  // One label of 24 bytes for each channel and then one for each aux master, as many as there are
  // returns: (28 + 4) * 24 = 768 bytes.
  f.Tag("MIXER LABELS"); f.Word((channels + returns) * 24);
  for (int k = 0; k < channels + returns; k++) f.Text(("L" + std::to_string(k)).c_str(), 24);
  // Each channel has 120 parameters of four bytes, 480 bytes, so the section holds 28 * 480 =
  // 13440 bytes.
  f.Tag("MIXER TEMPLATE"); f.Word(channels * 480);
  // Channel c's marks: c x 10 + p % 10, within the range of the wide
  // parameters checked below (the load holds every value to its range).
  for (int c = 0; c < channels; c++) for (int p = 0; p < 120; p++) f.Word(c * 10 + p % 10);
  f.Tag("MT TRACK TXTURE"); for (int t = 0; t < tracks; t++) f.Word(t % 20);
  std::string path = folder + "layout.edl";
  ASSERT_TRUE(WriteWholeFile(path, f.s));

  MessageBoxCatcher boxes;
  ASSERT_EQ(OpenSessionFile(path.c_str(), 1), 0) << boxes.Last();
  int32_t expected[39];
  int n = 0;
  // The file's tracks come first in their own order, moved to the numbers of the present layout:
  // inputs from 0, returns from 24, outputs from 30 and the control track at 38. The tracks the
  // file does not have, inputs 16 to 23 and returns 28 and 29, follow at the end, which makes 39.
  for (int t = 0; t < 16; t++) expected[n++] = t;
  for (int r = 0; r < 4; r++) expected[n++] = 24 + r;
  for (int o = 0; o < 8; o++) expected[n++] = 30 + o;
  expected[n++] = 38;
  for (int t = 16; t < 24; t++) expected[n++] = t;
  expected[n++] = 28;
  expected[n++] = 29;
  for (int r = 0; r < 39; r++) EXPECT_EQ(MtTrackOrder[r], expected[r]) << r;
  // The file's Rtn 2 (channel 18) is channel 26; its output 0 (channel 20) is 30.
  EXPECT_EQ(MixerParams.staticMix[26][5], 18 * 10 + 5);    // Rtn aux-master fader
  EXPECT_EQ(MixerParams.staticMix[30][36], 20 * 10 + 6);   // output fader
  EXPECT_EQ(MixerParams.staticMix[15][1], 15 * 10 + 1);    // input attenuator
  EXPECT_STREQ(MixerLabels[26], "L18");
  EXPECT_STREQ(MixerLabels[37], "L27");
  // The aux masters follow the channels, so the first moves from label 28 in the file to 38 here,
  // behind the 38 present channels.
  EXPECT_STREQ(MixerLabels[38], "L28");    // first aux master
  EXPECT_STREQ(MixerLabels[41], "L31");
  EXPECT_EQ(MtTrackTexture[26], 18);
  // Textures belong to tracks and not to channels, so the control track has one as well: track 28
  // of the file becomes track 38, with texture 8.
  EXPECT_EQ(MtTrackTexture[38], 28 % 20);
}

TEST_F(EdlFileTest, UndoStatesRestoreWhatTheirKindCovers) {
  BuildSession();
  std::string state1 = folder + "s.u01", state6 = folder + "s.u02";
  {
    MessageBoxCatcher boxes;
    ASSERT_EQ(SaveSessionFile(state1.c_str(), 0, 1 + 1, -1, -1), 0) << boxes.Last();
    ASSERT_EQ(SaveSessionFile(state6.c_str(), 0, 6 + 1, -1, -1), 0) << boxes.Last();
    EXPECT_TRUE(boxes.texts.empty());
  }
  EXPECT_EQ(WordAt(ReadBytes(state6), 224), 6);
  SessionSnapshot saved = Snapshot();
  // Kept to show later that a restore of kind 1 leaves the open file alone and does not close and
  // open it again.
  StoredHandle kickHandle = EdlTables.soundFiles[0].streamHandle;

  // Changes after the state: a third file with a Region and an entry, a moved cursor.
  std::string extra = Wav("Extra.wav", 5000);
  int r = -1;
  ASSERT_EQ(AddRegion(extra.c_str(), "Extra", 0, 5000, -1, &r), 0);
  PutEntry(2, r, 100, 5100);
  EXPECT_EQ(EdlTables.soundFileCount, 3);

  MessageBoxCatcher boxes;
  // Stays at 1 over both restores and is cleared by the test itself; the restore must leave it as
  // it finds it.
  UndoLoadCounter = 1;
  ASSERT_EQ(RestoreEdlUndoState(state1.c_str()), 0) << boxes.Last();
  EXPECT_EQ(UndoLoadCounter, 1);
  // Kind 1 keeps the sound files as they are, handles included.
  EXPECT_EQ(EdlTables.soundFileCount, 3);
  EXPECT_EQ(EdlTables.soundFiles[0].streamHandle, kickHandle);
  // The entry on track 2 is gone and the Region count is back from 4 to 3, although the sound-file
  // table still holds the third file.
  EXPECT_EQ(EdlTables.mtCount[2], 0);
  EXPECT_EQ(EdlTables.regionCount, 3);

  ASSERT_EQ(RestoreEdlUndoState(state6.c_str()), 0) << boxes.Last();
  UndoLoadCounter = 0;
  // Kind 6 reloads them: the table is the state's again, every file re-opened.
  EXPECT_EQ(EdlTables.soundFileCount, 2);
  for (int i = 0; i < 2; i++) EXPECT_TRUE(IsOpenStoredHandle(EdlTables.soundFiles[i].streamHandle));
  EXPECT_TRUE(Snapshot() == saved) << Differences(Snapshot(), saved);
  EXPECT_TRUE(boxes.texts.empty()) << boxes.Last();
}

// Plug-in data: a writer with a fixed block and a reader that keeps what it got.
std::string ReadBlock;
int ReadCalls = 0;
// Fills 1000 bytes with one value and returns the length, which is how the writer learns how much
// to store.
int FakeWrite(int32_t, void* buffer, int, const char*) { memset(buffer, 0x5A, 1000); return 1000; }
// Writes nothing and just claims a length, so the save has to judge the number returned and not
// the buffer.
int HugeWrite(int32_t, void*, int, const char*) { return static_cast<int>(kLargeWorkBufferBytes); }
// Must be called with the plug-in's present number, 3, even when the file names it 7. It keeps a
// copy of the data, so that the test can compare it after the load has returned.
int FakeRead(int32_t plugIn, const void* data, int bytes, int instance) {
  ReadCalls++;
  EXPECT_EQ(plugIn, 3);
  EXPECT_EQ(instance, -1);
  ReadBlock.assign(static_cast<const char*>(data), bytes);
  return 0;
}

struct EdlPlugInTest : EdlFileTest {
  // Set when the test object is made, before SetUp and the test body can put their own functions
  // in, so TearDown puts back the original table.
  EdlPlugInCallTable saved = EdlPlugInCalls;
  void SetUp() override {
    EdlFileTest::SetUp();
    // Gives the list four plug-ins, of which number 3 has a name the tests can look for. The
    // active list starts empty, with -1 as its end mark.
    FxPlugInList.count = 4;
    strcpy(FxPlugInList.name[3], "Verbo");
    FxActiveListLength = 0;
    FxActiveList[0] = -1;
    ReadBlock.clear();
    ReadCalls = 0;
  }
  void TearDown() override {
    EdlPlugInCalls = saved;
    FxPlugInList.count = 0;
    FxPlugInList.name[3][0] = 0;
    FxActiveListLength = 0;
    FxActiveList[0] = -1;
    ClearAllFxPatches();
    EdlFileTest::TearDown();
  }
};

TEST_F(EdlPlugInTest, LargeBlocksReachThePlugInWholeUnderItsPresentNumber) {
  // A record saved under number 7 whose plug-in is now number 3, with a block
  // larger than the work buffer, and a Post patch row naming number 7.
  std::string good = ReadBytes(Save("fx.edl"));
  std::string block(3 * 1024 * 1024 + 5, '\0');
  // The values run through all 256 bytes before they repeat (byte 1 is 7, byte 37 is 259 - 256 =
  // 3), so a piece that is lost or shifted by a few bytes does not compare equal.
  for (size_t i = 0; i < block.size(); i++) block[i] = static_cast<char>(i * 7);
  std::string record = Row({7});
  // The five letters and 123 zeros fill the 128-byte name field.
  record += std::string("Verbo") + std::string(123, '\0');
  record += Row({static_cast<int32_t>(block.size())}) + block;
  good.insert(Tag(good, "FX PARAM DATA") + 16, record);
  // Post patch, channel 4, slot 0, plug-in 7, instance 2. The tag is looked up anew because the
  // record inserted above has moved this section. After the load the slot must name plug-in 3,
  // matched by the name in the record.
  good.insert(Tag(good, "FX PATCH DATA") + 16, Row({1, 4, 0, 7, 2}));
  std::string path = folder + "big.edl";
  ASSERT_TRUE(WriteWholeFile(path, good));

  EdlPlugInCalls.readFxData = FakeRead;
  MessageBoxCatcher boxes;
  ASSERT_EQ(OpenSessionFile(path.c_str(), 1), 0) << boxes.Last();
  EXPECT_EQ(ReadCalls, 1);
  EXPECT_TRUE(ReadBlock == block);
  EXPECT_EQ(FxPostPatchSlots.plugIn[4 * kFxSlotsPerPatch], 3);
  EXPECT_EQ(FxPostPatchSlots.instance[4 * kFxSlotsPerPatch], 2);
  // The load keeps the record's name under the number used in the file.
  EXPECT_STREQ(MissingFxPlugInNames[7], "Verbo");
}

TEST_F(EdlPlugInTest, PlugInDataWrittenBehindItsRecordAndAnOverlongBlockFailsTheSave) {
  FxActiveList[0] = 3;
  FxActiveList[1] = -1;
  FxActiveListLength = 1;
  EdlPlugInCalls.writeFxData = FakeWrite;
  std::string path = Save("fx.edl");
  std::string s = ReadBytes(path);
  size_t at = Tag(s, "FX PARAM DATA") + 16;
  // Offsets inside the record: the number at 0, the name at 4, the byte count at 132, the data
  // from 136 to 1135 and then the -1 that ends the list at 1136.
  EXPECT_EQ(WordAt(s, at), 3);
  EXPECT_EQ(s.compare(at + 4, 6, std::string("Verbo\0", 6)), 0);
  EXPECT_EQ(WordAt(s, at + 132), 1000);
  EXPECT_EQ(s.substr(at + 136, 1000), std::string(1000, '\x5A'));
  EXPECT_EQ(WordAt(s, at + 1136), -1);

  // A plug-in that claims more than the buffer holds fails the save, and
  // the file saved before stays as it was.
  EdlPlugInCalls.writeFxData = HugeWrite;
  strcpy(SessionPath, path.c_str());
  MessageBoxCatcher boxes;
  EXPECT_EQ(SaveSessionFile(path.c_str(), 0, 0, -1, -1), 1);
  ASSERT_EQ(boxes.texts.size(), 1u) << boxes.texts[0] << " | " << boxes.texts.back();
  EXPECT_EQ(boxes.texts[0], "Trouble Writing File!");
  EXPECT_TRUE(ReadBytes(path) == s);
  EXPECT_STREQ(SessionPath, path.c_str());
}

}  // namespace

namespace {

// A plug-in that is not installed keeps its slot, saved under a number no
// present plug-in uses, with its name in the data records.
TEST_F(EdlPlugInTest, PatchRowsKeepMissingPlugInsUnderAFreeNumber) {
  strcpy(MissingFxPlugInNames[3], "Gone Verb");
  // All slots lie in one array, a patch's block after another, so channel 2 starts at two blocks.
  // The missing plug-in in slot 1 is number 3 of MissingFxPlugInNames, which is not the same as
  // present plug-in 3 in slot 2.
  int base = 2 * kFxSlotsPerPatch;
  FxPrePatchSlots.plugIn[base + 0] = 1; FxPrePatchSlots.instance[base + 0] = 0;
  FxPrePatchSlots.plugIn[base + 1] = kFxMissingPlugInBase + 3; FxPrePatchSlots.instance[base + 1] = 0;
  FxPrePatchSlots.plugIn[base + 2] = 3; FxPrePatchSlots.instance[base + 2] = 5;
  FxPrePatchSlots.plugIn[base + 3] = -1;
  FxFResPatchSlots.plugIn[7 * kFxSlotsPerPatch] = 3; FxFResPatchSlots.instance[7 * kFxSlotsPerPatch] = 1;
  FxFResPatchSlots.plugIn[7 * kFxSlotsPerPatch + 1] = -1;
  std::string s = ReadBytes(Save("rows.edl"));
  size_t at = Tag(s, "FX PATCH DATA") + 16;
  // Four rows of 20 bytes and the end mark of 4 make 84. The slots use the present plug-ins 1 and
  // 3, so the missing one is written as 0, and slots and instances are kept.
  EXPECT_EQ(s.substr(at, 84),
            Row({0, 2, 0, 1, 0}) + Row({0, 2, 1, 0, 0}) + Row({0, 2, 2, 3, 5}) + Row({2, 7, 0, 3, 1}) + Row({-1}));
  size_t data = Tag(s, "FX PARAM DATA") + 16;
  EXPECT_EQ(s.substr(data, 4), Row({0}));
  EXPECT_EQ(s.substr(data + 4, 10), std::string("Gone Verb") + '\0');
  // The missing plug-in's record has its name but a byte count of 0, and the end of the list
  // follows at once.
  EXPECT_EQ(s.substr(data + 132, 8), Row({0}) + Row({-1}));
  // TearDown does not clear this name, so it is removed here to keep it from the tests that
  // follow.
  MissingFxPlugInNames[3][0] = 0;
}

// A restore that fails after the checks (the tables cannot grow) empties the
// session and forgets its name, so that a plain save cannot put the empty
// session over the real file.
void* FailingRealloc(void*, size_t) { return nullptr; }

TEST_F(EdlFileTest, RestoreThatCannotGrowTheTablesForgetsTheSessionName) {
  std::string kick = Wav("Kick.wav", 1000);
  int r = -1;
  ASSERT_EQ(AddRegion(kick.c_str(), "Kick", 0, 10, -1, &r), 0);
  // Forty entries, so that after the reset the track's list is too small for the state and the
  // restore has to ask for memory.
  for (int i = 0; i < 40; i++) PutEntry(0, r, i * 20, i * 20 + 10);
  std::string state = folder + "s.u01";
  ASSERT_EQ(SaveSessionFile(state.c_str(), 0, 5 + 1, -1, -1), 0);
  ResetSessionState();
  strcpy(SessionPath, (folder + "real.edl").c_str());
  auto saved = EdlRealloc;
  EdlRealloc = FailingRealloc;
  MessageBoxCatcher boxes;
  UndoLoadCounter = 1;
  EXPECT_EQ(RestoreEdlUndoState(state.c_str()), 1);
  UndoLoadCounter = 0;
  // Put back before the first ASSERT, which could leave the test and would otherwise keep the
  // failing function in place for the next one.
  EdlRealloc = saved;
  ASSERT_FALSE(boxes.texts.empty());
  EXPECT_EQ(boxes.texts[0], "Trouble Allocating Edl Buffers!");
  EXPECT_STREQ(SessionPath, "");
  EXPECT_EQ(EdlRestoreFailed, 1);
}

}  // namespace

namespace {

std::string MtTitle() {
  char text[400];
  FormatMultiTrackTitle(text, sizeof text);
  return text;
}

// A 48 kHz, 24-bit session with dither type 2, opened into a 44.1 kHz 16-bit
// one: the format is the session's everywhere (what the next run start, the
// title and the menu read), and the positions the header carries are not
// rescaled on the way in.
TEST_F(EdlFileTest, OpenedSessionFormatReachesTheEngineAndTheTitle) {
  BuildSession();
  std::string path = Save("Format.edl");
  ResetSessionState();
  // The engine is set to the old format by hand, so that the values checked after the open can
  // have come from the load.
  MtPlay.engineRate = 44100;
  MtPlay.engineBits = 16;
  MtPlay.engineDither = 0;
  EXPECT_EQ(MtTitle(), "MultiTrack  [ 44100 Hz, 16 Bits, Dither Off ]");
  MessageBoxCatcher boxes;
  ASSERT_EQ(OpenSessionFile(path.c_str(), 1), 0) << boxes.Last();
  EXPECT_EQ(SessionSampleRate, 48000u);
  EXPECT_EQ(Working.sessionRate, 48000);
  EXPECT_EQ(Working.sessionBits, 24);
  EXPECT_EQ(Working.ditherType, 2);
  EXPECT_EQ(MtPlay.engineRate, 48000u);
  EXPECT_EQ(MtPlay.engineBits, 24);
  EXPECT_EQ(MtPlay.engineDither, 2);
  // Rescaled from 44100 to 48000, the position would have become 4800, so 4410 shows that the
  // stored number was taken as it stands.
  EXPECT_EQ(ZeroLocatePoint, 4410u) << "read at the file's rate, not rescaled";
  EXPECT_EQ(MtTitle(), "MultiTrack  [ Format.edl - 48000 Hz, 24 Bits, Dither Type-2 ]");
  EXPECT_FALSE(SessionModified.load());
  // Saved again, the file carries the same format.
  std::string again = ReadBytes(Save("Again.edl"));
  size_t at = TagAt(again, "SESSION FORMAT");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(WordAt(again, at + 16), 48000);
  EXPECT_EQ(WordAt(again, at + 20), 24);
  EXPECT_EQ(WordAt(again, at + 24), 2);
}

// The title names the session after a save that makes the file the session
// and after an open; closing with the name forgotten leaves no name.
TEST_F(EdlFileTest, MultiTrackTitleNamesTheSessionAfterSaveAndOpen) {
  BuildSession();
  std::string path = folder + "Named Song.edl";
  MessageBoxCatcher boxes;
  // The second argument 1 makes the saved file the current session, which is what brings its name
  // into the title; the fixture's Save passes 0 and does not.
  ASSERT_EQ(SaveSessionFile(path.c_str(), 1, 0, -1, -1), 0) << boxes.Last();
  EXPECT_EQ(MtTitle(), "MultiTrack  [ Named Song.edl - 48000 Hz, 24 Bits, Dither Type-2 ]");
  SessionModified = false;
  ASSERT_EQ(CloseSession(1, 1, 1), 0);
  EXPECT_STREQ(SessionFileTitle, "");
  EXPECT_EQ(MtTitle().find("Named Song"), std::string::npos) << MtTitle();
  ASSERT_EQ(OpenSessionFile(path.c_str(), 1), 0) << boxes.Last();
  EXPECT_EQ(MtTitle(), "MultiTrack  [ Named Song.edl - 48000 Hz, 24 Bits, Dither Type-2 ]");
}

// What the MultiTrack sees of a load: while the sections are read the
// whole-view redraw is held (and, opening a session, the cursor line); an
// undo restore shows as the undo-restore flag. All clear afterwards.
SessionLoadFlagsRecord FlagsSeen;
int ModuleLoads = 0;
// Gives the module section eight bytes of data, so that the file has a block for the loader below
// to be called with.
int SaveModule(void* buffer, uint32_t, const char*) { memset(buffer, 1, 8); return 8; }
// Runs in the middle of a load, so the copy it takes shows the flags as they stand while the
// sections are read. By the time the test gets control back they are clear again.
int LoadModule(const void*, int, const char*) {
  FlagsSeen = SessionLoadFlags;
  ModuleLoads++;
  return 0;
}

TEST_F(EdlFileTest, MultiTrackIsHeldWhileAFileIsRead) {
  EdlPlugInCallTable saved = EdlPlugInCalls;
  EdlPlugInCalls.saveModuleData = SaveModule;
  EdlPlugInCalls.loadModuleData = LoadModule;
  BuildSession();
  std::string session = Save("held.edl");
  std::string state = folder + "held.u01";
  MessageBoxCatcher boxes;
  ASSERT_EQ(SaveSessionFile(state.c_str(), 0, 7 + 1, -1, -1), 0) << boxes.Last();   // kind 7: everything
  struct Case { std::string path; bool undo; };
  const Case cases[] = {{session, false}, {state, true}};
  // The same checks run for an open and for an undo restore; the two differ in which flag is up.
  // The counter and the copy are cleared for each case, so neither can pass on what the other left
  // behind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ModuleLoads = 0;
    FlagsSeen = {};
    int result = c.undo ? RestoreEdlUndoState(c.path.c_str()) : OpenSessionFile(c.path.c_str(), 1);
    ASSERT_EQ(result, 0) << boxes.Last();
    // Shows that the loader really ran, since the flags examined below are recorded nowhere else.
    ASSERT_GE(ModuleLoads, 1);
    EXPECT_EQ(FlagsSeen.wholeViewRedrawInhibit, 1);
    EXPECT_EQ(FlagsSeen.sessionOpening, c.undo ? 0 : 1);
    EXPECT_EQ(FlagsSeen.undoRestore != 0, c.undo);
    EXPECT_EQ(SessionLoadFlags.wholeViewRedrawInhibit, 0);
    EXPECT_EQ(SessionLoadFlags.sessionOpening, 0);
    EXPECT_EQ(SessionLoadFlags.undoRestore, 0);
  }
  EdlPlugInCalls = saved;
}

}  // namespace
