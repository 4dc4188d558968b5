// The command-line play tests' session and preferences (see play_song.h).
#include "tests/support/play_song.h"
#include "tests/support/program_build_mix.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>
#include <cstring>
#include "engine/run_setup.h"
#include "resources/resource_ids.h"
#include "mixer/mixer_services.h"
#include "session/edl_file.h"
#include "session/edl_file_sections.h"
#include "shell/shell_state.h"
#include "tests/support/expected_mix.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"

namespace {

// Writes small songs and the preferences to go with them, then has the real program play the songs
// while the test watches. The song writers fill the process-wide session and mixer tables, save
// them as song.edl and return its path, so they cannot run at the same time in one process. The
// player works from outside the program: it polls its windows and the size of the device file, and
// moves each play from start-up to exit by what it finds. Of the song writers here, only
// WriteRecordingSong also writes preferences; the player writes none.
void AddRegionEntry(int track, int region, SamplePosition start, SamplePosition end) {
  EdlTableSet& t = EdlTables;
  ASSERT_EQ(GrowEdlTable(kTableMtEntries, 1, 0, track), 0);
  MtEntry& e = t.mt[track][0];
  std::memset(&e, 0, sizeof e);
  e.kind = 3;
  e.region = region;
  e.start = start;
  e.end = end;
  e.insertStart = start;
  e.variSpeed = e.offset = -1;
  e.reverse = 0;
  t.mtCount[track] = 1;
}

// b null: track 1 alone. Each track plays its file's frames [from, to).
struct SongPart { uint32_t from, to; };
// The assertions that return early need a void function, so the path goes out through song. It is
// set in the last step, and one of them failing here leaves the caller's string empty.
void WriteSong(const std::string& folder, const WavFixture& a, const WavFixture* b, uint32_t late,
               const std::function<void()>& console, std::string* song, SongPart pa = {0, 0}, SongPart pb = {0, 0}) {
  // An end of 0 stands for the whole file, whatever the start: {0, 0} on a file of 176400 frames
  // becomes {0, 176400}.
  if (!pa.to) pa = {0, a.frames};
  if (!pb.to && b) pb = {0, b->frames};
  PrepareSessionProcess();
  ResetSessionTables();
  ResetTempoMap();
  LoadTempoEntry(0, &CurrentTempoCursor, 0, 0);
  SessionSampleRate = 44100;
  Working.sessionBits = 16;
  Working.ditherType = 0;
  ASSERT_TRUE(WriteWavFile(folder + "a.wav", a));
  if (b) ASSERT_TRUE(WriteWavFile(folder + "b.wav", *b));
  int ra = -1, rb = -1;
  {
    // Catches message boxes raised while the Regions are added, so that a failure can report the
    // last one's text.
    MessageBoxCatcher boxes;
    EXPECT_EQ(AddRegion((folder + "a.wav").c_str(), "A", pa.from, pa.to, -1, &ra), 0) << boxes.Last();
    if (b) EXPECT_EQ(AddRegion((folder + "b.wav").c_str(), "B", pb.from, pb.to, -1, &rb), 0) << boxes.Last();
  }
  ASSERT_GE(ra, 0);
  // Entries hold track positions, not file positions: a part [1000, 5000) gives 0 to 4000 here,
  // and on track 2 with late at 44100 it gives 44100 to 48100.
  AddRegionEntry(0, ra, 0, pa.to - pa.from);
  if (b) {
    ASSERT_GE(rb, 0);
    AddRegionEntry(1, rb, late, late + pb.to - pb.from);
  }
  SetPlaySongConsole(b ? 2 : 1);
  // Runs after the standard console is set, so that its values win, and before the save, so that
  // they reach the file. An empty function is skipped.
  if (console) console();
  const std::string path = folder + "song.edl";
  {
    MessageBoxCatcher boxes;
    ASSERT_EQ(SaveSessionFile(path.c_str(), 0, 0, -1, -1), 0) << boxes.Last();
  }
  CloseSoundFileHandles();
  *song = path;
}

}  // namespace

void SetPlaySongConsole(int inputs) {
  // Clears the whole table first, so that no value from an earlier song in this process stays in
  // the mix.
  std::memset(MixerParams.staticMix, 0, sizeof MixerParams.staticMix);
  for (int t = 0; t < inputs; t++) {
    MixerParams.staticMix[t][kInAttenuator] = 320;
    MixerParams.staticMix[t][kInFader] = 320;
    MixerParams.staticMix[t][kInPan] = 160;
    MixerParams.staticMix[t][kInCompGain] = 320;
    MixerParams.staticMix[t][kInOutAssign1] = 1;
  }
  MixerParams.staticMix[kFirstOutputTrack][kOutFader] = 320;
  MixerParams.staticMix[kFirstOutputTrack][kOutPan] = 160;
  MixerParams.staticMix[kFirstOutputTrack][kOutDeviceAssign1] = 1;
}

std::string WritePlaySong(const std::string& folder, const WavFixture& a, const WavFixture& b, uint32_t late,
                          const std::function<void()>& console) {
  std::string song;
  WriteSong(folder, a, &b, late, console, &song);
  return song;
}

std::string WritePlaySongOfParts(const std::string& folder, const WavFixture& a, uint32_t aFrom, uint32_t aTo,
                                 const WavFixture& b, uint32_t bFrom, uint32_t bTo, uint32_t late) {
  std::string song;
  WriteSong(folder, a, &b, late, {}, &song, {aFrom, aTo}, {bFrom, bTo});
  return song;
}

std::string WriteOneTrackSong(const std::string& folder, const WavFixture& a, const std::function<void()>& console) {
  std::string song;
  WriteSong(folder, a, nullptr, 0, console, &song);
  return song;
}

// The folder must end with a separator, since the file name is appended as it is.
bool WriteDefaultPreferencesFile(const std::string& folder, const std::function<void(Preferences&)>& edit) {
  char saved[MAX_PATH];
  std::memcpy(saved, Shell.programFolder, MAX_PATH);
  lstrcpynA(Shell.programFolder, folder.c_str(), MAX_PATH);   // the defaults' folders are the program's
  Preferences p;
  // The defaults are made while Shell.programFolder names the test's folder. The old value is put
  // back before edit runs, so edit and later code see the process's own folder.
  SetPreferencesDefaults(&p);
  std::memcpy(Shell.programFolder, saved, MAX_PATH);
  edit(p);
  // Stamped after edit, so that no change made there can reach the magic, the version or the end
  // marker.
  std::memcpy(p.magic, kPrefsMagic, sizeof p.magic);
  p.version = kPrefsVersion;
  std::memcpy(p.endMarker, kPrefsEndMarker, sizeof p.endMarker);
  return WriteWholeFile(folder + kDefaultPrefsFileName,
                        std::string(reinterpret_cast<const char*>(&p), kPrefsFileBytes));
}

bool WriteDevicePlayPreferences(const std::string& folder, const char* pcm,
                                const std::function<void(Preferences&)>& edit) {
  const int device = WaveOutIdOfPcm(pcm);
  EXPECT_GE(device, 1) << "the harness gives an ALSA file device " << pcm;
  // Device 0 is refused as well as a negative number; the EXPECT above only records the failure
  // and does not return.
  if (device < 1) return false;
  WAVEOUTCAPSA caps = {};
  EXPECT_EQ(waveOutGetDevCapsA((UINT)device, &caps, sizeof caps), (MMRESULT)MMSYSERR_NOERROR);
  return WriteDefaultPreferencesFile(folder, [&](Preferences& p) {
    p.waveOutId[0] = device;
    lstrcpynA(p.waveOutName[0], caps.szPname, sizeof p.waveOutName[0]);
    // Long enough for a busy machine, with programs playing side by side:
    // Wine's file device takes the buffers faster than real time.
    p.outputBufferSize = 4096;
    p.outputPreloadCount = 10;
    // Comes last, so that a test can override the device slot and the buffer settings above.
    if (edit) edit(p);
  });
}

// One thread takes the plays in turn, one short look each, so no program is left with an open box
// while another is waited for. Each play goes through the stages in order; a timeout or a failed
// start takes it straight to kOver and the others carry on. The callbacks run on this thread too,
// so a slow one delays every play.
void PlaySongsSideBySide(const std::vector<SongPlay*>& plays) {
  enum Stage { kStarting, kPlaying, kExiting, kOver };
  struct Watch {
    Stage stage = kStarting;
    HWND main = nullptr;
    DWORD since = GetTickCount();   // the stage's start
    DWORD chosen = 0;               // the last Exit
    int64_t bytes = -1;
    std::string popups;             // the texts of the program's message popups, for failure messages
  };
  std::vector<Watch> watches(plays.size());
  // The program runs all its threads on the first processor it may use: each
  // is started while this process is held to another processor in turn,
  // which the new process takes over, so that the programs do not share one.
  DWORD_PTR mine = 0, system = 0;
  // Stays empty for a single play or when the mask cannot be read; the programs then start without
  // being held to a processor.
  std::vector<DWORD_PTR> processors;
  if (plays.size() > 1 && GetProcessAffinityMask(GetCurrentProcess(), &mine, &system))
    for (DWORD_PTR bit = 1; bit; bit <<= 1)
      if (mine & bit) processors.push_back(bit);
  for (size_t i = 0; i < plays.size(); i++) {
    SongPlay& p = *plays[i];
    // With processors 1, 2 and 8 in the mask, a fourth play wraps round to the first again.
    const bool held = processors.size() > 1 && SetProcessAffinityMask(GetCurrentProcess(), processors[i % processors.size()]);
    const bool started = StartProgram(p.program, p.folder, "\"" + p.song + "\" /p");
    // Undone after each start, failed or not, so that the test process gets its full mask back.
    if (held) SetProcessAffinityMask(GetCurrentProcess(), mine);
    if (!started) {
      ADD_FAILURE() << p.name << ": the program did not start in " << p.folder;
      watches[i].stage = kOver;
    }
  }
  for (bool busy = true; busy;) {
    busy = false;
    for (size_t i = 0; i < plays.size(); i++) {
      SongPlay& p = *plays[i];
      Watch& w = watches[i];
      if (w.stage == kOver) continue;
      busy = true;
      // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 is
      // 512 ms.
      if (GetTickCount() - w.since > 60000) {
        // Indexed by stage, so the texts must keep the order of the enum; kOver has none because
        // such plays are skipped above.
        static const char* const kWhat[] = {"no main window", "the play did not put the bytes on the device",
                                            "File > Exit was not taken: the play did not end by itself"};
        ADD_FAILURE() << p.name << ": " << kWhat[w.stage] << " (" << w.bytes << " of " << p.minBytes << " bytes in "
                      << p.deviceFile << "); boxes: " << p.program->answeredBoxes << "popups: " << w.popups;
        w.stage = kOver;
        continue;
      }
      // One look at the program, its boxes answered.
      for (HWND popup : ProgramWindows(*p.program)) {
        // The texts are gathered before this pass answers any box. A text already held is not
        // added again, however many looks find the same popup.
        if (!IsWindowVisible(popup) || WindowClass(popup) != "KELVARION_MESSAGE") continue;
        const std::string text = StaticTexts(popup);
        if (!text.empty() && w.popups.find(text) == std::string::npos) w.popups += text + "\n";
      }
      // The limit of 1 ms makes this a brief look rather than a wait, and its result is not used
      // because the stage carries the progress. The key is chosen before the call: Enter until the
      // exit stage, then N to decline a save question.
      AnswerBoxesUntil(*p.program, [&] {
        switch (w.stage) {
          case kStarting:
            if (!(w.main = WaitForProgramWindow(*p.program, "KELVARION_MAIN", "Ostrevan", 0))) return false;
            // Called before the clock restarts, so the time it takes does not count against the
            // playing stage.
            if (p.started) p.started(*p.program);
            w.stage = kPlaying;
            w.since = GetTickCount();
            return true;
          case kPlaying:
            w.bytes = FileByteCount(p.deviceFile);
            if (p.whilePlaying) p.whilePlaying(w.bytes);
            if (w.bytes < p.minBytes) return false;
            w.stage = kExiting;
            w.since = GetTickCount();
            return true;
          case kExiting:
            if (!p.program->Running()) {
              EXPECT_EQ(p.program->WaitForExit(10000), 0) << p.name;
              w.stage = kOver;
              return true;
            }
            // An Exit taken again before the close it asked for has begun
            // asks for a second close, which the program ignores once the
            // first has set its pause.
            if (w.chosen == 0 || GetTickCount() - w.chosen >= 250) {
              w.chosen = GetTickCount();
              // Posted rather than sent, so that this thread does not wait for the program and can
              // go on answering its boxes.
              PostMessageA(w.main, WM_COMMAND, IDM_EXIT, 0);
            }
            return false;
          case kOver: break;
        }
        return true;
      }, 1, w.stage == kExiting ? 'N' : VK_RETURN);
    }
  }
}

void PlaySongToEnd(DrivenProgram* program, const std::string& folder, const std::string& song, const std::string& file,
                   int64_t minBytes, const std::function<void(int64_t)>& whilePlaying) {
  SongPlay play;
  play.name = song;
  play.program = program;
  play.folder = folder;
  play.song = song;
  play.deviceFile = file;
  play.minBytes = minBytes;
  play.whilePlaying = whilePlaying;
  // The record can live on the stack because the call returns only when the play is over.
  PlaySongsSideBySide({&play});
}

std::string WriteRecordingSong(const std::string& folder) {
  const WavFixture a = PatternFile(4 * 44100, 0), b = PatternFile(4 * 44100, 11);
  // Track 2 starts one second late, so the song lasts five seconds: 44100 + 176400 = 220500
  // frames.
  const std::string song = WritePlaySong(folder, a, b, 44100, [] {});
  WAVEINCAPSA in = {};
  EXPECT_GT(waveInGetNumDevs(), 0u) << "the harness gives a wave-in device";
  if (song.empty() || waveInGetDevCapsA(0, &in, sizeof in) != MMSYSERR_NOERROR) return std::string();
  const bool written = WriteDevicePlayPreferences(folder, "out2", [&](Preferences& p) {
    p.waveInId[0] = 0;
    lstrcpynA(p.waveInName[0], in.szPname, sizeof p.waveInName[0]);
  });
  return written ? song : std::string();
}
