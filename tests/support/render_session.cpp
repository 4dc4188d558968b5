// Offline-render test set-up (see render_session.h).
#include "tests/support/render_session.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <mmsystem.h>
#include <cstring>
#include "editing/editing_services.h"
#include "engine/build_mix.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "engine/multitrack_play.h"
#include "engine/run_setup.h"
#include "engine/wave_devices.h"
#include "mixer/mixer_labels.h"
#include "mixer/mixer_params.h"
#include "mixer/mixer_services.h"
#include "session/edl_tables.h"
#include "session/edl_undo.h"
#include "session/region_table.h"
#include "session/session_services.h"
#include "shell/shell_state.h"
#include "session/sound_file_table.h"
#include "session/time_base.h"
#include "session/wave_files.h"
#include "shell/main_window.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/worker_threads.h"
#include "tests/support/message_pump.h"
#include "tests/support/program_driver.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"

namespace rendertest {

namespace {

// Engine stops are completed here, on the thread that pumps messages, so a run reaches idle only
// while the test keeps pumping.
LRESULT CALLBACK MainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == kMsgEngineStopped) {
    CompleteEngineStop();
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

// ResetRenderSession passes raw pointers into these vectors to SetWaveSlotRing. Resizing one
// elsewhere could move its bytes away from the pointer handed over.
std::vector<uint8_t> OutRing[8];

// BoxSeam is a plain function with no room for an object argument, so it finds the current
// EngineBoxes through this pointer. With none alive it answers OK and records nothing.
EngineBoxes* ActiveBoxes = nullptr;
int BoxSeam(HWND, const char* text, const char*, UINT, int, int, int) {
  if (!ActiveBoxes) return kMbResultOk;
  ActiveBoxes->texts.push_back(text);
  return ActiveBoxes->answer;
}

}  // namespace

void PrepareRenderProcess() {
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = MainProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "RENDER_TEST_MAIN";
  RegisterClassA(&wc);
  // This window has to exist before PrepareSessionProcess runs: that function makes a main window
  // of its own when Shell.mainWindow is null, and that window's procedure is DefWindowProcA, which
  // would not complete engine stops.
  Shell.mainWindow = CreateWindowA("RENDER_TEST_MAIN", "render test", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                   nullptr, wc.hInstance, nullptr);
  PrepareSessionProcess();
  CreateWorkerThreads();
  PrimeWorkerThreads();
  Pump(50);
}

void ResetRenderSession() {
  PrepareRenderProcess();
  CloseSoundFileHandles();
  ResetSessionTables();
  // The defaults go in first; the preference assignments below then override single fields of
  // them.
  SetPreferencesDefaults(&Prefs);
  Prefs.asioDriver = Prefs.tavixDriver = Prefs.hiPerformanceDriver = Prefs.wdm24BitMode = 0;
  Prefs.autoEdlUndo = 0;
  Prefs.outputBufferSize = 4096;
  Prefs.outputPreloadCount = 4;
  for (int s = 0; s < 8; s++) {
    Prefs.waveOutId[s] = Prefs.waveInId[s] = -1;
    // assign sets the size and zeroes the bytes, so no audio of an earlier test stays in a ring.
    OutRing[s].assign(kWaveRingDefaultBytes, 0);
    SetWaveSlotRing(false, s, OutRing[s].data(), (uint32_t)OutRing[s].size());
  }
  std::memset(MixerParams.live, 0, sizeof MixerParams.live);
  std::memset(MixerParams.staticMix, 0, sizeof MixerParams.staticMix);
  std::memset(MixerParams.engineCopy, 0, sizeof MixerParams.engineCopy);
  std::memset(MixerLabels, 0, sizeof MixerLabels);
  std::memset(&TrackSelectFlags, 0, sizeof TrackSelectFlags);
  std::memset(TrackSecondaryFlags, 0, sizeof TrackSecondaryFlags);
  for (int r = 0; r < kMtRowCount; r++) MtTrackOrder[r] = r, MtDirtyRows[r] = 0;
  HotTrackRow = 0;
  MtSelectMode = 0;
  Working.sessionBits = 16;
  Working.ditherType = 0;
  SessionSampleRate = 44100;
  MtCursor = 0;
  MtMarkedArea.markIn = MtMarkedArea.markOut = 0;
  // Key queries through this hook read as "not held", whatever the real keyboard does during a
  // test.
  RunKeyHeld = [](int) { return false; };
  PendingFollowUpAction = 0;
  EngineControl.preloadPrompt = 0;
  SessionPath[0] = 0;
  std::memset(&BuildMixSettings, 0, sizeof BuildMixSettings);
  BuildMixSettings.rate = 44100;
  BuildMixSettings.bits = 16;
  BuildMixSettings.packing = 2;
  for (int s = 0; s < 8; s++) BuildMixSettings.mode[s] = 0;
  UndoSuppressionCount = 0;
  // This only clears the flag. A run still going has to be ended by StopLeftoverRun before the
  // reset.
  EngineRunning = false;
}

bool EngineIsIdle() { return CurrentEngineState.load() == kEngineIdle && !EngineRuns(); }

void StopLeftoverRun() {
  if (CurrentEngineState.load() == kEngineIdle) return;
  // The request alone does not finish the stop: MainProc must receive the engine's message, hence
  // the pumping wait. After the 5000 ms limit the function returns whatever the state, and
  // EngineIsIdle can tell which it is.
  RequestEngineStop(kStopUser);
  PumpUntil([] { return CurrentEngineState.load() == kEngineIdle; }, 5000);
}

// Reads the file first, because the region's length comes from its frame count, then adds a region
// over frames 0 to c.frames and inserts it in the track's row.
int PlaceFile(int track, const std::string& path, SamplePosition at) {
  WavContents c;
  if (!ReadWav(path, &c)) {
    ADD_FAILURE() << "unreadable fixture " << path;
    return -1;
  }
  int region = -1;
  // Catches a box raised by either command, so that its text can go into the failure message.
  MessageBoxCatcher boxes;
  if (AddRegion(path.c_str(), nullptr, 0, c.frames, -1, &region) != 0 || region < 0) {
    ADD_FAILURE() << "AddRegion: " << boxes.Last();
    return -1;
  }
  const int row = FindMtRowOfTrack(track);
  // Entries go in by display row, not by track. When no row shows the track, the track number
  // itself serves as the row, which is right under the identity order that ResetRenderSession
  // sets.
  if (InsertMtEntry(-1, row < kMtRowCount ? row : track, at, region, 0, 0, 0, 0, 0, -1, -1, -1, 1) != 0) {
    ADD_FAILURE() << "InsertMtEntry: " << boxes.Last();
    return -1;
  }
  return region;
}

void SetConsoleValue(int channel, int parameter, int32_t value) { SetMixerControl(0, channel, parameter, value, 0, 0, 0); }

void RouteToOutput1(int track, int32_t fader, int32_t pan) {
  // 320 is the fader value for 0 dB, as on the output fader below.
  SetConsoleValue(track, kInAttenuator, 320);
  SetConsoleValue(track, kInFader, fader);
  SetConsoleValue(track, kInPan, pan);
  SetConsoleValue(track, kInOutAssign1, 1);
  SetConsoleValue(kFirstOutputTrack, kOutFader, 320);
  SetConsoleValue(kFirstOutputTrack, kOutPan, 160);
  SetConsoleValue(kFirstOutputTrack, kOutDeviceAssign1, 1);
}

// The program's default preferences file: output slot 1 on the wave-out
// device `id`, saved under its name as the program's own save does.
bool WriteDefaultPreferences(const std::string& folder, int id) {
  WAVEOUTCAPSA caps = {};
  if (waveOutGetDevCapsA((UINT)id, &caps, sizeof caps) != MMSYSERR_NOERROR) return false;
  char saved[MAX_PATH];
  // The whole buffer is put back right after the defaults are made. No return may come between the
  // two copies, or the process would keep the test's folder.
  std::memcpy(saved, Shell.programFolder, MAX_PATH);
  lstrcpynA(Shell.programFolder, folder.c_str(), MAX_PATH);   // the defaults' folders are the program's
  Preferences p;
  SetPreferencesDefaults(&p);
  std::memcpy(Shell.programFolder, saved, MAX_PATH);
  p.waveOutId[0] = id;
  lstrcpynA(p.waveOutName[0], caps.szPname, sizeof p.waveOutName[0]);
  p.outputBufferSize = 4096;   // long enough for a busy machine
  p.outputPreloadCount = 4;
  std::memcpy(p.magic, kPrefsMagic, sizeof p.magic);
  p.version = kPrefsVersion;
  std::memcpy(p.endMarker, kPrefsEndMarker, sizeof p.endMarker);
  // The file is the first kPrefsFileBytes bytes of the struct as they lie in memory. No separator
  // is added between folder and file name.
  return WriteWholeFile(folder + kDefaultPrefsFileName,
                        std::string(reinterpret_cast<const char*>(&p), kPrefsFileBytes));
}


// A file that can't be opened and an empty file both give an empty string.
std::string ReadFileBytes(const std::string& path) {
  // Sharing for writing lets the test read a file that is still open elsewhere for writing.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::string();
  std::string out;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got) out.append(buffer, got);
  CloseHandle(h);
  return out;
}

// Walks the RIFF chunks from byte 12 until "data", picking up "fmt " on the way. On failure *out
// may already hold some of the format fields.
bool ReadWav(const std::string& path, WavContents* out) {
  const std::string b = ReadFileBytes(path);
  // 44 bytes is the smallest plain header: 12 for RIFF/WAVE, 24 for "fmt " and 8 for the "data"
  // header.
  if (b.size() < 44 || b.compare(0, 4, "RIFF") || b.compare(8, 4, "WAVE")) return false;
  // The casts through uint8_t keep a byte such as 0x80 from being sign-extended where char is
  // signed.
  auto le16 = [&](size_t at) { return (uint32_t)(uint8_t)b[at] | ((uint32_t)(uint8_t)b[at + 1] << 8); };
  auto le32 = [&](size_t at) { return le16(at) | (le16(at + 2) << 16); };
  size_t at = 12, dataAt = 0;
  uint32_t dataBytes = 0, bits = 0, align = 0;
  while (at + 8 <= b.size()) {
    uint32_t len = le32(at + 4);
    if (!b.compare(at, 4, "fmt ")) {
      out->channels = (int)le16(at + 10);
      out->rate = le32(at + 12);
      align = le16(at + 20);
      bits = le16(at + 22);
    } else if (!b.compare(at, 4, "data")) {
      dataAt = at + 8;
      dataBytes = len;
      // Nothing after the data is read, so "fmt " has to come before it; otherwise align is still
      // 0 and the check below rejects the file.
      break;
    }
    // Chunks are padded to even length: one of 5 bytes takes 8 + 5 + 1 = 14.
    at += 8 + len + (len & 1);
  }
  if (!dataAt || !align || !out->channels || dataAt + dataBytes > b.size()) return false;
  // The stored size of one sample, not its bit depth: align 6 with 2 channels gives 3 bytes.
  const uint32_t sampleBytes = align / (uint32_t)out->channels;
  out->frames = dataBytes / align;
  out->formatCode = GetSampleFormatCode((int)bits, out->channels == 1, sampleBytes == 4 ? 3 : 2);
  out->samples.clear();
  for (uint32_t i = 0; i < out->frames * (uint32_t)out->channels; i++) {
    size_t p = dataAt + (size_t)i * sampleBytes;
    // Three-byte samples are shifted up to bit 31 and back down to carry the sign: bytes 00 00 80
    // become 0x80000000, then -8388608.
    int32_t v;
    if (sampleBytes == 2) v = (int16_t)le16(p);
    else if (sampleBytes == 3) v = (int32_t)((le16(p) | ((uint32_t)(uint8_t)b[p + 2] << 16)) << 8) >> 8;
    else v = (int32_t)le32(p);
    out->samples.push_back(v);
  }
  return true;
}

WindowAnswerer::WindowAnswerer(const char* className, const char* title, WORD key, const std::string& typePath) {
  // The thread gets its own copies, as the caller's pointers may not outlive the call. An empty
  // string turns back into null for FindWindowA, which then matches any class or title.
  std::string cls = className ? className : "", ttl = title ? title : "";
  thread = std::thread([this, cls, ttl, key, typePath] {
    // Handles already answered, so a window that stays open gets its answer once.
    std::vector<HWND> done;
    while (!quit) {
      HWND w = FindWindowA(cls.empty() ? nullptr : cls.c_str(), ttl.empty() ? nullptr : ttl.c_str());
      if (w && IsWindowVisible(w) && std::find(done.begin(), done.end(), w) == done.end()) {
        done.push_back(w);
        Sleep(100);
        // Counted before the answer goes: the window may act on it, and the
        // test read the count, before this thread runs again.
        answered++;
        if (!typePath.empty()) TypeFileNameAndOk(w, typePath);
        else PostMessageA(w, WM_KEYDOWN, key, 0);
      }
      Sleep(10);
    }
  });
}

WindowAnswerer::~WindowAnswerer() {
  // The thread uses this object's members, so it has to be joined before they go. The wait lasts
  // until its current pass ends, typing included.
  quit = true;
  thread.join();
}

StopPopupCatcher::StopPopupCatcher() {
  thread = std::thread([this] {
    HWND last = nullptr;
    while (!quit) {
      HWND w = MessagePopupWindow;
      if (w && w != last) {
        // Remembered so that a popup still open on the next pass is neither recorded nor clicked
        // twice.
        last = w;
        Sleep(50);
        // The text is taken before the click, which may close the popup and let the next one
        // replace the prompt.
        seen.push_back(PopupPrompt);
        PostMessageA(w, WM_LBUTTONDOWN, 0, 0);
      }
      Sleep(5);
    }
  });
}

StopPopupCatcher::~StopPopupCatcher() {
  quit = true;
  thread.join();
}

EngineBoxes::EngineBoxes(int a) : answer(a) {
  // Set before BoxSeam is installed, so the first box already finds its object.
  ActiveBoxes = this;
  EngineMessageBox = BoxSeam;
}

EngineBoxes::~EngineBoxes() {
  ActiveBoxes = nullptr;
  // Puts back ShowMessageBox rather than whatever was installed before, so two of these objects
  // must not overlap.
  EngineMessageBox = ShowMessageBox;
}

}  // namespace rendertest
