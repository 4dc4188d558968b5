// Test set-up for the offline renders (Build Mix, export, Remove Silence,
// zero-cross snapping): the real worker threads, a main window that
// completes engine stops, the program's message box class, the wave-out
// slots' rings of the test's own, and sessions built through the program's
// own commands (AddRegion, InsertMtEntry, SetMixerControl). Test thread only.
#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include "session/sample_position.h"
#include "tests/support/message_pump.h"
#include "tests/support/wav_fixtures.h"

namespace rendertest {

// Once per process: worker threads, windows, classes, work buffers, tables.
void PrepareRenderProcess();
// A fresh session: tables, preferences without devices (slot rings of the
// test's own), a neutral console, no marks, cursor 0, engine idle, the
// identity track order, HotTrack row 0, Auto EDL Undo off.
void ResetRenderSession();
// The engine is idle again and holds no device (asserts in the caller).
bool EngineIsIdle();
// A run a test left going (a failed assertion) is stopped by the user's stop
// and waited for, at most 5 s, before the next test.
void StopLeftoverRun();

// Region of the whole file placed on track at `at` through InsertMtEntry.
// The Region index, or -1 after a test failure.
int PlaceFile(int track, const std::string& path, SamplePosition at);
void SetConsoleValue(int channel, int parameter, int32_t value);
// Track on output 1 (fader, pan as given), output 1 on device pair 1 at 0 dB.
void RouteToOutput1(int track, int32_t fader, int32_t pan);

// The program's default preferences file in folder: output slot 1 on the
// wave-out device `id`, saved under its name as the program's own save does.
bool WriteDefaultPreferences(const std::string& folder, int id);

using ::Pump;
using ::PumpUntil;

// A WAV file's samples (interleaved, sign-extended) and its format.
struct WavContents {
  int formatCode = 0;
  uint32_t rate = 0;
  int channels = 0;
  uint32_t frames = 0;
  std::vector<int32_t> samples;
};
bool ReadWav(const std::string& path, WavContents* out);
std::string ReadFileBytes(const std::string& path);

// Answers windows of this process as a user would, on a thread of its own:
// each visible top-level window of the class (or with the title) gets the
// key once (or, for file dialogs, the path typed and OK).
struct WindowAnswerer {
  WindowAnswerer(const char* className, const char* title, WORD key, const std::string& typePath = "");
  ~WindowAnswerer();
  std::atomic<int> answered{0};
  std::atomic<bool> quit{false};
  std::thread thread;
};

// The engine's message popups (stop messages): their texts, each closed
// with a click.
struct StopPopupCatcher {
  StopPopupCatcher();
  ~StopPopupCatcher();
  std::vector<std::string> seen;
  std::atomic<bool> quit{false};
  std::thread thread;
};

// The warning and question boxes of the engine (EngineMessageBox): their
// texts, answered with `answer` (kMbResultOk, kMbResultNo, ...).
struct EngineBoxes {
  explicit EngineBoxes(int answer);
  ~EngineBoxes();
  std::vector<std::string> texts;
  int answer;
};

}  // namespace rendertest
