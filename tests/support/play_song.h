// The two-track session the command-line play tests play: track 1 from the
// start at -5 dB left of centre, track 2 half a second later at 0 dB right of
// centre, both on output 1 and output 1 on device pair 1, 1.5 s in all; and
// the program's default preferences file written from the defaults with the
// test's changes. Test threads only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "shell/preferences.h"
#include "tests/support/program_driver.h"

// Writes a.wav, b.wav and song.edl into folder and returns the song's path
// (empty after a test failure); want receives the mix the play must give.
std::string WritePlaySong(const std::string& folder, std::vector<int32_t>* want);

// The program folder's default preferences file: the defaults (with the
// folder as the program's), changed by edit, saved as the program saves them.
bool WriteDefaultPreferencesFile(const std::string& folder, const std::function<void(Preferences&)>& edit);

// Starts the program in folder as "song /p", waits until file holds at least
// minBytes and has stopped growing for 3 s (the play ended by itself and the
// device closed), then closes the program, answering a save question No.
// During the wait, whilePlaying (when given) is called with the file's size
// on every poll. Adds test failures when the play does not end.
void PlaySongToEnd(DrivenProgram* program, const std::string& folder, const std::string& song, const std::string& file,
                   int64_t minBytes, const std::function<void(int64_t)>& whilePlaying = {});
