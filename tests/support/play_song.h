// What the command-line play tests set up and run: a session of two tracks
// (two WAV Regions, both tracks on output 1 and output 1 on device pair 1)
// saved as song.edl, the program's default preferences file written from the
// defaults with the test's changes, and the real program playing the song to
// its end. Test threads only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "shell/preferences.h"
#include "tests/support/wav_fixtures.h"
#include "tests/support/program_driver.h"

// The static mix of the play songs: every value 0 but inputs 1..inputs at
// 0 dB and centre on output 1, and output 1 at 0 dB on device pair 1.
void SetPlaySongConsole(int inputs);

// Writes a.wav and b.wav into folder and song.edl with track 1 playing a from
// the start and track 2 playing b from frame `late`, each at 0 dB, centre,
// with the console values `console` sets on top; returns the song's path
// (empty after a test failure).
std::string WritePlaySong(const std::string& folder, const WavFixture& a, const WavFixture& b, uint32_t late,
                          const std::function<void()>& console);
// The same with Regions of parts of the files: track 1 plays a's frames
// [aFrom, aTo) from the start, track 2 b's [bFrom, bTo) from `late`.
std::string WritePlaySongOfParts(const std::string& folder, const WavFixture& a, uint32_t aFrom, uint32_t aTo,
                                 const WavFixture& b, uint32_t bFrom, uint32_t bTo, uint32_t late);
// The same with track 1 alone (a.wav from the start).
std::string WriteOneTrackSong(const std::string& folder, const WavFixture& a, const std::function<void()>& console);

// The program folder's default preferences file: the defaults (with the
// folder as the program's), changed by edit, saved as the program saves them.
bool WriteDefaultPreferencesFile(const std::string& folder, const std::function<void(Preferences&)>& edit);

// The default preferences of folder with output slot 1 on the wave-out
// device of the ALSA file PCM `pcm`, saved under its name as the program's
// own save does, with buffers long enough for a busy machine. Adds test
// failures and returns false when the harness has no such device.
// edit, when given, changes the record further before it is written.
bool WriteDevicePlayPreferences(const std::string& folder, const char* pcm,
                                const std::function<void(Preferences&)>& edit = {});

// A play song (two 4 s pattern files) with the preferences of
// WriteDevicePlayPreferences on "out2" and input slot 1 on the harness's
// first wave-in device, so that an armed track records; the song's path,
// empty after a test failure.
std::string WriteRecordingSong(const std::string& folder);

// One command-line play of a song by the real program: the program started
// in folder as "song /p", its boxes answered, until deviceFile holds at
// least minBytes (whilePlaying, when given, gets the file's size at every
// look until then), then File > Exit until the program takes it, which it
// does once the play has ended by itself and closed its devices (a save
// question answered No); exit code 0.
struct SongPlay {
  std::string name;   // for failure messages
  DrivenProgram* program = nullptr;
  std::string folder, song, deviceFile;
  int64_t minBytes = 0;
  std::function<void(int64_t)> whilePlaying;
  // When given, called once the main window is there (it may wait for the
  // program, whose boxes it then answers itself).
  std::function<void(DrivenProgram&)> started;
};
// The plays side by side: the programs start together and are answered,
// watched and told to exit in turn, each on its own device file. Each stage
// of a play has 60 s; adds test failures for a play that does not get
// through one.
void PlaySongsSideBySide(const std::vector<SongPlay*>& plays);
// One play (see SongPlay).
void PlaySongToEnd(DrivenProgram* program, const std::string& folder, const std::string& song, const std::string& file,
                   int64_t minBytes, const std::function<void(int64_t)>& whilePlaying = {});
