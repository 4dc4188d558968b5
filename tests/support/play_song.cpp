// The command-line play tests' session and preferences (see play_song.h).
#include "tests/support/play_song.h"
#include "tests/support/program_build_mix.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>
#include <cstring>
#include "engine/run_setup.h"
#include "mixer/mixer_services.h"
#include "session/edl_file.h"
#include "session/edl_file_sections.h"
#include "shell/shell_state.h"
#include "tests/support/expected_mix.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"

namespace {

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
void WriteSong(const std::string& folder, const WavFixture& a, const WavFixture* b, uint32_t late,
               const std::function<void()>& console, std::string* song, SongPart pa = {0, 0}, SongPart pb = {0, 0}) {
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
    MessageBoxCatcher boxes;
    EXPECT_EQ(AddRegion((folder + "a.wav").c_str(), "A", pa.from, pa.to, -1, &ra), 0) << boxes.Last();
    if (b) EXPECT_EQ(AddRegion((folder + "b.wav").c_str(), "B", pb.from, pb.to, -1, &rb), 0) << boxes.Last();
  }
  ASSERT_GE(ra, 0);
  AddRegionEntry(0, ra, 0, pa.to - pa.from);
  if (b) {
    ASSERT_GE(rb, 0);
    AddRegionEntry(1, rb, late, late + pb.to - pb.from);
  }
  SetPlaySongConsole(b ? 2 : 1);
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

bool WriteDefaultPreferencesFile(const std::string& folder, const std::function<void(Preferences&)>& edit) {
  char saved[MAX_PATH];
  std::memcpy(saved, Shell.programFolder, MAX_PATH);
  lstrcpynA(Shell.programFolder, folder.c_str(), MAX_PATH);   // the defaults' folders are the program's
  Preferences p;
  SetPreferencesDefaults(&p);
  std::memcpy(Shell.programFolder, saved, MAX_PATH);
  edit(p);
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
  if (device < 1) return false;
  WAVEOUTCAPSA caps = {};
  EXPECT_EQ(waveOutGetDevCapsA((UINT)device, &caps, sizeof caps), (MMRESULT)MMSYSERR_NOERROR);
  return WriteDefaultPreferencesFile(folder, [&](Preferences& p) {
    p.waveOutId[0] = device;
    lstrcpynA(p.waveOutName[0], caps.szPname, sizeof p.waveOutName[0]);
    p.outputBufferSize = 4096;   // long enough for a busy machine
    p.outputPreloadCount = 4;
    if (edit) edit(p);
  });
}

void PlaySongToEnd(DrivenProgram* program, const std::string& folder, const std::string& song, const std::string& file,
                   int64_t minBytes, const std::function<void(int64_t)>& whilePlaying) {
  ASSERT_TRUE(StartProgram(program, folder, "\"" + song + "\" /p"));
  HWND main = WaitForMainWindow(*program);
  ASSERT_TRUE(main != nullptr);
  WaitForPlayToEnd(*program, file, minBytes, whilePlaying);
  CloseProgram(*program, main);
}
