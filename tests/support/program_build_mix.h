// The real program's main window, play and Build Mix as a test drives them:
// the main window once start-up is through (the program's boxes answered),
// a play under way in its device file, Build Mix through its menu command
// and setup window, and the close with a save question answered No. Test
// threads only.
#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "tests/support/program_driver.h"
#include "tests/support/render_session.h"

// The main window, null after 60 s.
HWND WaitForMainWindow(DrivenProgram& program);
// "Build Mix To New SoundFile(s)" as the user gives it, confirmed in its setup
// window with Enter. The program takes the command only with a session open
// ("All Active Tracks Are Currently Empty!" before, answered) and the engine
// idle (refused without a word while a run plays), so it is given again until
// the setup window shows. True when `mix` then holds `frames` frames (read
// into built).
bool BuildThroughTheMenu(DrivenProgram& program, HWND main, const std::string& mix, uint32_t frames,
                         rendertest::WavContents* built);
// Answers the program's boxes until the device file holds at least minBytes:
// the play is under way and has put that much on the device. A test failure
// when that does not come within 60 s. whilePlaying, when given, gets the
// file's size at every poll.
void WaitForPlayedBytes(DrivenProgram& program, const std::string& deviceFile, int64_t minBytes,
                        const std::function<void(int64_t)>& whilePlaying = {});
// Closes the main window, answers a save question No, expects exit code 0.
void CloseProgram(DrivenProgram& program, HWND main);
// The song of the program folder played (`song /p`) to its end into the
// device file of the ALSA PCM out2 and then built with Build Mix (as
// song_Mix.wav, `frames` long): both must hold want, 16-bit samples.
void PlayAndBuildSongAsExpected(const std::string& folder, const std::string& song, const std::vector<int32_t>& want,
                                uint32_t frames);
