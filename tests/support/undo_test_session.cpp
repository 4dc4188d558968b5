// The undo tests' session (see undo_test_session.h).
#include "tests/support/undo_test_session.h"
#include <cstdio>
#include <cstring>
#include "session/edl_tables.h"
#include "session/edl_undo.h"
#include "session/region_table.h"
#include "session/session_services.h"
#include "session/session_format.h"
#include "session/sound_file_table.h"
#include "shell/main_window.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/wav_fixtures.h"

// Gives the undo tests a small session, a numbered series of edits and a snapshot of the tables to
// compare. StartUndoTestSession comes first, because the edits use the sound files it writes and
// the tables it resets. Each edit saves the undo state and then changes the tables. Tables,
// preferences and undo state are globals, so only one such session can be in use at a time.
void StartUndoTestSession(UndoTestSession* s, const char* name, int levels) {
  PrepareSessionProcess();
  CloseSoundFileHandles();
  ResetSessionTables();
  s->folder = FreshScratchFolder(name);
  for (int i = 0; i < 4; ++i) {
    s->wav[i] = s->folder + "take" + std::to_string(i) + ".wav";
    WavFixture f;
    // Lengths of 4000, 5000, 6000 and 7000 frames, all above the 3000 that the edits pass to
    // AddRegion.
    f.frames = 4000 + 1000 * uint32_t(i);
    WriteWavFile(s->wav[i], f);
  }
  lstrcpynA(SessionPath, (s->folder + "song.edl").c_str(), MAX_PATH);
  Prefs.autoEdlUndo = 1;
  Prefs.edlUndoFolder[0] = 0;
  Working.edlUndoLevels = levels;
  SessionSampleRate = 44100;
  UndoSuppressionCount = 0;
  EngineRunning = false;
  memset(&EdlUndo, 0, sizeof EdlUndo);
  ResetEdlUndoHistory();
}

void EndUndoTestSession() {
  CloseSoundFileHandles();
  SessionPath[0] = 0;
}

namespace {

void AppendEntry(int track, int region, SamplePosition start, SamplePosition length) {
  EdlTableSet& t = EdlTables;
  int n = t.mtCount[track];
  // Room is needed past entry n, since the end record is written at n + 1.
  GrowEdlTable(kTableMtEntries, n + 1, 0, track);
  MtEntry e;
  // Fields not assigned below keep all bits set.
  memset(&e, 0xFF, sizeof e);
  e.kind = 3;
  e.region = region;
  e.start = start;
  e.end = start + length;
  e.selected = 0;
  e.reserved5 = 0;
  e.selectGroups = 0;
  e.reserved7 = 0;
  e.insertStart = start;
  e.softEdgeIn = e.softEdgeOut = 0;
  t.mt[track][n] = e;
  // Keeps an all-0xFF record after the last entry; SessionSnapshot copies it along with the
  // entries.
  memset(&t.mt[track][n + 1], 0xFF, sizeof(MtEntry));
  t.mtCount[track] = n + 1;
  AllocTrackSourceBuffer(0, track, 1);
}

// The last entry of the lowest track that has one.
MtEntry* SomeEntry() {
  for (int t = 0; t < kInputTracks; ++t)
    if (EdlTables.mtCount[t] > 0) return &EdlTables.mt[t][EdlTables.mtCount[t] - 1];
  return nullptr;
}

}  // namespace

// The remainder of i by 4 picks the edit: i = 4 adds a region of wav[1] and an entry on track 4 at
// 4000, and i = 5 sets a soft edge of 105. Edits 1 and 2 change an existing entry and leave the
// tables alone when there is none, so number the edits from 0 upwards.
void MakeUndoTestEdit(UndoTestSession* s, int i) {
  static const int kinds[4] = {5, 1, 6, 5};
  snprintf(EdlUndoLabel, sizeof EdlUndoLabel, "_Test-Edit-%d", i);
  // Must come before the change, so that the saved state is the one to return to.
  SaveEdlUndoState(0, kinds[i % 4]);
  switch (i % 4) {
    case 0: {
      int region = -1;
      char name[32];
      snprintf(name, sizeof name, "Take %d", i);
      AddRegion(s->wav[(i / 4) % 4].c_str(), name, 0, 3000, -1, &region);
      // region is still -1 if AddRegion stored no index, and then no entry is made.
      if (region >= 0) AppendEntry(i % 5, region, SamplePosition(1000 * i), 3000);
      break;
    }
    case 1:
      if (MtEntry* e = SomeEntry()) e->softEdgeIn = 100 + i;
      break;
    case 2:
      if (MtEntry* e = SomeEntry()) {
        e->start += 500;
        e->end += 500;
      }
      break;
    case 3: {
      // Takes the first region in state 2, stopping at the end record or the table's capacity.
      for (int r = 0; r < EdlTables.regionCapacity && EdlTables.regions[r].state != kEndRecord; ++r)
        if (EdlTables.regions[r].state == 2) {
          snprintf(EdlTables.regions[r].name, sizeof EdlTables.regions[r].name, "Renamed %d", i);
          // Track 7 is never used by edit 0, which stays on tracks 0 to 4.
          AppendEntry(7, r, SamplePosition(100000 * i), 2000);
          break;
        }
      break;
    }
  }
  SessionModified = true;
}

std::string SessionSnapshot() {
  const EdlTableSet& t = EdlTables;
  std::string out;
  char line[400];
  for (int i = 0; i < t.soundFileCapacity; ++i) {
    const SoundFileRecord& f = t.soundFiles[i];
    // The path is cut at 256 characters so that the line fits its buffer, and is left out for
    // states other than 1.
    snprintf(line, sizeof line, "file %d %d %.256s\n", i, f.state, f.state == 1 ? f.path : "");
    out += line;
    if (f.state == kEndRecord) break;
  }
  snprintf(line, sizeof line, "regions %d number %u\n", t.regionCount, t.regionNumber);
  out += line;
  for (int i = 0; i < t.regionCapacity; ++i) {
    // A copy, so that clearing the three RAM fields, which are kept out of the comparison, leaves
    // the live table as it is.
    RegionRecord g = t.regions[i];
    g.ramAudio = g.ramPeaks = g.framesInRam = 0;
    out.append(reinterpret_cast<const char*>(&g), sizeof g);
    if (g.state == kEndRecord) break;
  }
  for (int k = 0; k < kInputTracks; ++k) {
    snprintf(line, sizeof line, "track %d count %d\n", k, t.mtCount[k]);
    out += line;
    // The + 1 takes in the end record, so a difference there shows too; an empty track adds only
    // its count line.
    if (t.mtCount[k] > 0) out.append(reinterpret_cast<const char*>(t.mt[k]), size_t(t.mtCount[k] + 1) * sizeof(MtEntry));
  }
  return out;
}
