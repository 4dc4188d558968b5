// Benchmark of Build Mix against ecasound doing the same work on the same
// files in the same run: 24 stereo 16-bit tracks of 60 s at 44.1 kHz (WAV
// files written first, or kept from an earlier run), each with trim, fader
// and pan off unity, all on output 1, mixed into one 16-bit stereo WAV
// file. Build Mix runs the whole
// command (the setup window answered with Enter, files read by the disk
// thread, the offline passes, the writers and the PeakData); ecasound runs
// as a Unix process started through Wine, with the same gains (as dB
// amplifiers) and pans (its pan law differs: the work is the same).
// Part (b) adds EQ high- and low-cut, gate and compressor on every track
// (ecasound: -efh, -efl, -enm, -ec; run by one Unix shell started at the
// beginning, see UnixLauncher). Prints for each part both wall-clock
// times and both processor times (Build Mix: this process's, from the setup
// window's confirmation to the end of the command; ecasound: its process's)
// and the two ratios (the median of three runs each, taken in turn):
// ecasound's wall-clock time goes up in steps of about a quarter of a
// second (1 s tracks take it 0.5 s, nearly all of it waiting), and on a
// loaded machine either side's wall clock counts its waits for a processor,
// so processor time is the fairer measure of the work.
//
//   tools/build.sh x86_64
//   tests/wine_run.sh build/x86_64/bin/build_mix_benchmark.exe [seconds] [ecasound path] [a|b [count]]
// With a third argument "a" or "b" only that part runs; a fourth, a count,
// then runs Build Mix of that part alone that many times, without ecasound
// (for profiling), and prints each run's times. Every run's line gives the
// performance counter around Build Mix's timed part. The times count the program's Build Mix alone:
// writing the track files (the first run), placing them and reading the mix
// back to check it lie outside them, but not outside a profile of the whole
// process, where they can take most of the samples. Under Wine the counter
// is CLOCK_MONOTONIC_RAW in units of 100 ns, so a profile recorded on that
// clock (perf record -k CLOCK_MONOTONIC_RAW) can be cut to the timed parts
// (perf report --time <from/1e7>,<to/1e7>). The first line names the
// processor and the kernel sets; OSTREVAN_KERNELS=avx2 in the environment
// runs a processor with AVX-512 on the kernels of one without.
#include <windows.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include "engine/build_mix.h"
#include "engine/engine_state.h"
#include "engine/gain_loader.h"
#include "mixer/mixer_params.h"
#include "session/edl_file_sections.h"
#include "session/sound_file_table.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "tests/support/kernel_sets_line.h"
#include "tests/support/render_session.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixtures.h"

using namespace rendertest;

namespace {

constexpr int kTracks = 24;

// The processor time this process has taken, in seconds (user and system,
// every thread).
double ProcessProcessorSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return -1;
  auto ticks = [](const FILETIME& t) { return (double)(((uint64_t)t.dwHighDateTime << 32) | t.dwLowDateTime); };
  return (ticks(kernel) + ticks(user)) / 1e7;
}

double Seconds(LARGE_INTEGER a, LARGE_INTEGER b) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return double(b.QuadPart - a.QuadPart) / double(f.QuadPart);
}

// A 16-bit stereo file of a few tones and some noise, different per track.
bool WriteTrackFile(const std::string& path, uint32_t frames, int track) {
  WavFixture f;
  f.frames = frames;
  f.samples.resize((size_t)frames * 2);
  uint32_t noise = 12345u + (uint32_t)track * 7919u;
  for (uint32_t i = 0; i < frames; i++) {
    noise = noise * 1664525u + 1013904223u;
    const int32_t n = (int32_t)(noise >> 20) - 2048;
    const int32_t tone = (int32_t)(3000 * std::sin(i * (0.01 + 0.001 * track)));
    f.samples[2 * i] = tone + n;
    f.samples[2 * i + 1] = -tone + n / 2;
  }
  return WriteWavFile(path, f);
}

std::string UnixPath(const std::string& windowsPath) {
  // The test root lives under Z: (the Unix root) in Wine.
  std::string p = windowsPath;
  if (p.size() > 2 && (p[0] == 'Z' || p[0] == 'z') && p[1] == ':') p = p.substr(2);
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

struct UnixRun {
  double wall = -1;        // seconds, -1 when it could not be run
  double processor = -1;   // user and system seconds of the program, -1 unknown
  int64_t from = 0, to = 0;   // the performance counter around the timed part (Build Mix)
};

// A duration of the shell's `times` ("1m2.500s"), or -1.
double TimesDuration(const char* text) {
  int minutes = 0;
  double seconds = 0;
  return std::sscanf(text, "%dm%lfs", &minutes, &seconds) == 2 ? minutes * 60 + seconds : -1;
}

// Unix programs are run by one shell started at the beginning, before the
// session and its buffers exist, rather than through Wine's start each time:
// Wine starts a process by forking the one that asks, which leaves every
// page of this process copy-on-write, and the next Build Mix then took a
// fault on each page it wrote (about 0.3 s of processor time of part (a), a
// cost of the benchmark, not of Build Mix). The shell runs the command file
// each time the go file appears; it ends when the quit file appears or the
// folder goes.
struct UnixLauncher {
  std::string folder;   // Windows path, trailing backslash
  bool Start(const std::string& runFolder) {
    folder = runFolder;
    const std::string d = UnixPath(folder);
    auto in = [&](const char* name) { return "'" + d + name + "'"; };
    // It waits 5 ms between looks with bash's read on a FIFO nobody writes
    // to (opened, then unlinked; its time-out returns more than 128): a sleep command would start a
    // process 200 times a second beside the Build Mix being timed, and is
    // only the fallback when the FIFO cannot be made.
    const std::string script = "mkfifo " + in("launcher.fifo") + " && exec 3<> " + in("launcher.fifo") +
                               "\nrm -f " + in("launcher.fifo") + "\nwhile [ -d " + in("") + " ] && [ ! -e " + in("launcher.quit") + " ]; do if [ -e " +
                               in("launcher.go") + " ]; then rm -f " + in("launcher.go") + "; sh " +
                               in("launcher.cmd") + "; fi; read -t 0.005 -u 3; [ $? -gt 128 ] || sleep 0.005; done\n";
    if (!WriteWholeFile(folder + "launcher.sh", script)) return false;
    std::string command = "start.exe /unix /bin/bash \"" + d + "launcher.sh\"";
    std::vector<char> line(command.begin(), command.end());
    line.push_back(0);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return true;
  }
  void Stop() { WriteWholeFile(folder + "launcher.quit", ""); }
  // Hands the shell one command line.
  bool Run(const std::string& commandLine) {
    return WriteWholeFile(folder + "launcher.cmd", commandLine + "\n") && WriteWholeFile(folder + "launcher.go", "");
  }
};

// Runs a Unix program through the launcher: its shell runs it, writes the
// processor times of its children (`times`, second line: the program's)
// beside the marker and then makes the marker file, which is polled.
UnixRun RunUnix(UnixLauncher& launcher, const std::string& program, const std::string& arguments,
                const std::string& marker) {
  UnixRun run;
  const std::string timesFile = marker + ".times";
  DeleteFileA(marker.c_str());
  DeleteFileA(timesFile.c_str());
  LARGE_INTEGER a, b;
  QueryPerformanceCounter(&a);
  if (!launcher.Run(program + " " + arguments + " && times > " + UnixPath(timesFile) + " && touch " +
                    UnixPath(marker)))
    return run;
  for (int ms = 0; GetFileAttributesA(marker.c_str()) == INVALID_FILE_ATTRIBUTES; ms++) {
    if (ms > 600000) return run;
    Sleep(1);
  }
  QueryPerformanceCounter(&b);
  run.wall = Seconds(a, b);
  if (FILE* f = std::fopen(timesFile.c_str(), "r")) {
    char shell[64], user[32], system[32];
    if (std::fgets(shell, sizeof shell, f) && std::fscanf(f, "%31s %31s", user, system) == 2) {
      const double u = TimesDuration(user), s = TimesDuration(system);
      if (u >= 0 && s >= 0) run.processor = u + s;
    }
    std::fclose(f);
  }
  return run;
}

double Db(int32_t levelIndex) { return (levelIndex - 320) / 4.0; }

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  const std::string ecasound = argc > 2 ? argv[2] : "/usr/bin/ecasound";
  const std::string only = argc > 3 ? argv[3] : "";
  const bool onlyA = only == "a", onlyB = only == "b";
  const int aloneRuns = (onlyA || onlyB) && argc > 4 ? std::atoi(argv[4]) : 0;
  const uint32_t frames = (uint32_t)seconds * 44100u;
  std::printf("%s\n", KernelSetsLine().c_str());
  ResetRenderSession();
  // The mixes go to a folder of this run, removed at the end; the track files
  // (250 MB for 60 s) stay beside it for the next run, which uses them again.
  const std::string folder = FreshScratchFolder("buildmix-bench");
  struct Cleanup {
    std::string folder;
    ~Cleanup() {
      CloseSoundFile(0);
      WIN32_FIND_DATAA f;
      HANDLE h = FindFirstFileA((folder + "*").c_str(), &f);
      if (h != INVALID_HANDLE_VALUE) {
        do
          if (!(f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((folder + f.cFileName).c_str());
        while (FindNextFileA(h, &f));
        FindClose(h);
      }
      RemoveDirectoryA(folder.c_str());
    }
  } cleanup{folder};
  UnixLauncher launcher;
  struct StopLauncher {
    UnixLauncher& launcher;
    ~StopLauncher() { launcher.Stop(); }
  } stopLauncher{launcher};
  if (!aloneRuns && !launcher.Start(folder)) {
    std::printf("cannot start the shell that runs ecasound\n");
    return 1;
  }
  const std::string scratch = folder.substr(0, folder.find_last_of('\\', folder.size() - 2) + 1);
  const std::string tracks = scratch + "buildmix-bench-tracks\\";
  CreateDirectoryA(tracks.c_str(), nullptr);
  auto trackFile = [&](int t) { return tracks + "t" + std::to_string(t) + "-" + std::to_string(seconds) + "s.wav"; };
  for (int t = 0, said = 0; t < kTracks; t++) {
    if (FileByteCount(trackFile(t)) >= 44 + (int64_t)frames * 4) continue;   // made by an earlier run
    if (!said++) std::printf("writing the track files of %d s...\n", seconds);
    if (!WriteTrackFile(trackFile(t), frames, t)) {
      std::printf("cannot write the track files in %s\n", tracks.c_str());
      return 1;
    }
  }

  // The session through the program's own commands.
  for (int t = 0; t < kTracks; t++) {
    if (PlaceFile(t, trackFile(t), 0) < 0) return 1;
    RouteToOutput1(t, 300 + (t % 8), 40 + t * 10);
    SetConsoleValue(t, kInAttenuator, 316 - (t % 4));
  }
  Prefs.waveOutId[0] = 0;
  lstrcpynA(Working.newSoundFileFolder, folder.c_str(), MAX_PATH);
  const std::string mix = folder + "Untitled_Mix.wav";

  char mixPeaks[MAX_PATH];
  if (!MakePeakDataPath(mix.c_str(), mixPeaks)) return 1;
  // Every run starts as the first: no mix and no PeakData of an earlier run
  // (the SoundFile view shows the last mix and holds it open), so that no
  // "File Already Exists!" prompt is timed.
  auto startClean = [&]() -> bool {
    CloseSoundFile(0);
    for (const char* path : {mix.c_str(), (const char*)mixPeaks})
      if (!DeleteFileA(path) && GetLastError() != ERROR_FILE_NOT_FOUND) {
        std::printf("cannot delete %s (error %lu)\n", path, GetLastError());
        return false;
      }
    return true;
  };
  auto buildMix = [&]() -> UnixRun {
    UnixRun run;
    if (!startClean()) return run;
    LARGE_INTEGER a, b;
    double processorAtStart = -1;
    // The setup window is confirmed as soon as it shows; the time counts
    // from there.
    EngineBoxes boxes(kMbResultYes);
    std::thread ok([&a, &processorAtStart] {
      HWND w = nullptr;
      for (int i = 0; i < 20000 && (!(w = FindWindowA("KELVARION_BUILDMIXSETUP", nullptr)) || !IsWindowVisible(w)); i++)
        Sleep(1);
      processorAtStart = ProcessProcessorSeconds();
      QueryPerformanceCounter(&a);
      PostMessageA(w, WM_KEYDOWN, VK_RETURN, 0);
    });
    BuildMixToFiles(-1);
    QueryPerformanceCounter(&b);
    const double processorAtEnd = ProcessProcessorSeconds();
    ok.join();
    for (const std::string& text : boxes.texts) std::printf("Build Mix said: %s\n", text.c_str());
    if (!boxes.texts.empty()) return run;   // its time would count the message
    WavContents got;
    if (!ReadWav(mix, &got) || got.frames != frames) {
      std::printf("Build Mix did not write the mix (%u frames)\n", got.frames);
      return run;
    }
    run.wall = Seconds(a, b);
    run.from = a.QuadPart;
    run.to = b.QuadPart;
    if (processorAtStart >= 0 && processorAtEnd >= 0) run.processor = processorAtEnd - processorAtStart;
    return run;
  };
  // ecasound: the same files, gains and pans (and effects), summed into one file.
  auto ecasoundMix = [&](const char* effects) -> UnixRun {
    std::string args = "-q -z:mixmode,sum -f:s16_le,2,44100";
    for (int t = 0; t < kTracks; t++) {
      char chain[512];
      const double gain = Db(316 - (t % 4)) + Db(300 + (t % 8));
      const int pan = (40 + t * 10) * 100 / 320;
      std::snprintf(chain, sizeof chain, " -a:%d -i:%s%s -eadb:%.2f -epp:%d", t + 1,
                    UnixPath(trackFile(t)).c_str(), effects, gain, pan);
      args += chain;
    }
    args += " -a:all -o:" + UnixPath(folder + "ecasound_mix.wav") + " -y:0";
    return RunUnix(launcher, ecasound, args, folder + "ecasound.done");
  };
  // Both ratios: by the wall clock, and by processor time (on a loaded
  // machine the wall clock counts the time each side waits for a processor).
  auto report = [&](const char* what, const UnixRun& ours, const UnixRun& theirs, double target) {
    std::printf("%s\n  Build Mix: %.2f s (%.1f x real time)", what, ours.wall, seconds / ours.wall);
    if (ours.processor > 0) std::printf(", processor time %.2f s", ours.processor);
    std::printf("\n");
    if (theirs.wall > 0) {
      std::printf("  ecasound:  %.2f s (%.1f x real time)", theirs.wall, seconds / theirs.wall);
      if (theirs.processor > 0) std::printf(", processor time %.2f s", theirs.processor);
      std::printf("\n  Build Mix is %.2f times as fast as ecasound by the wall clock", theirs.wall / ours.wall);
      if (theirs.processor > 0 && ours.processor > 0)
        std::printf(", %.2f times by processor time", theirs.processor / ours.processor);
      std::printf(" (target: %.0f)\n", target);
    } else {
      std::printf("  ecasound could not be run as %s\n", ecasound.c_str());
    }
  };

  // Each side runs three times, in turn with the other, and its median
  // counts: the first runs would otherwise pay for the page cache still
  // writing back the track files just made.
  auto median = [](double x, double y, double z) { return std::max(std::min(x, y), std::min(std::max(x, y), z)); };
  auto medians = [&](const UnixRun* r) {
    auto of = [&](double UnixRun::*field) {
      const double x = r[0].*field, y = r[1].*field, z = r[2].*field;
      return x < 0 || y < 0 || z < 0 ? -1 : median(x, y, z);
    };
    UnixRun m;
    m.wall = of(&UnixRun::wall);
    m.processor = of(&UnixRun::processor);
    return m;
  };
  auto sideBySide = [&](const char* effects, UnixRun* ours, UnixRun* theirs) -> bool {
    UnixRun o[3], t[3];
    for (int i = 0; i < 3; i++) {
      if ((o[i] = buildMix()).wall < 0) return false;
      t[i] = ecasoundMix(effects);
      std::printf("  run %d: Build Mix %.2f s, processor time %.2f s; ecasound %.2f s, processor time %.2f s"
                  " (Build Mix: counter %lld to %lld)\n",
                  i + 1, o[i].wall, o[i].processor, t[i].wall, t[i].processor, (long long)o[i].from, (long long)o[i].to);
    }
    *ours = medians(o);
    *theirs = medians(t);
    return true;
  };
  // (b): and EQ high- and low-cut, gate and compressor on every track.
  auto consoleOfB = [&] {
    for (int t = 0; t < kTracks; t++) {
      SetConsoleValue(t, kInEqInSw, 1);
      SetConsoleValue(t, kInEqLoCutSw, 1);
      SetConsoleValue(t, kInEqHiCutSw, 1);
      SetConsoleValue(t, kInEqLoCutFreq, 13);    // 100 Hz
      SetConsoleValue(t, kInEqHiCutFreq, 193);   // 10 kHz
      // The five bands flat (0 dB): only the cut filters filter, as in ecasound's chain.
      for (int gain = kInEq5Gain; gain <= kInEq1Gain; gain += 3) SetConsoleValue(t, gain, 30);
      SetConsoleValue(t, kInGateOn, 1);
      SetConsoleValue(t, kInGateThreshold, 160);   // -40 dB
      SetConsoleValue(t, kInGateFloor, 200);
      SetConsoleValue(t, kInGateAttack, 5);
      SetConsoleValue(t, kInGateRelease, 20);
      SetConsoleValue(t, kInCompOn, 1);
      SetConsoleValue(t, kInCompThreshold, 280);   // -10 dB
      SetConsoleValue(t, kInCompRatio, 3);
      SetConsoleValue(t, kInCompAttack, 5);
      SetConsoleValue(t, kInCompRelease, 20);
      SetConsoleValue(t, kInCompGain, 320);
    }
  };
  const char* const effectsOfB = " -efh:100 -efl:10000 -enm:1,5,5,0,200 -ec:3,31.6";
  if (aloneRuns > 0) {
    if (onlyB) consoleOfB();
    for (int i = 0; i < aloneRuns; i++) {
      const UnixRun r = buildMix();
      if (r.wall < 0) return 1;
      // With the counter's values, to pick a profiler's samples of the timed part.
      std::printf("(%s) Build Mix alone, run %d: %.3f s, processor time %.3f s (counter %lld to %lld)\n", only.c_str(),
                  i + 1, r.wall, r.processor, (long long)r.from, (long long)r.to);
    }
    return 0;
  }
  char whatA[160], whatB[160];
  std::snprintf(whatA, sizeof whatA, "(a) 24 stereo tracks of %d s, trim, fader and pan:", seconds);
  std::snprintf(whatB, sizeof whatB, "(b) the same with EQ high- and low-cut, gate and compressor on every track:");
  // (a) trim, fader and pan.
  UnixRun a1, a2;
  if (!onlyB) {
    if (!sideBySide("", &a1, &a2)) return 1;
    if (onlyA) {
      report(whatA, a1, a2, 5);
      return 0;
    }
  }
  consoleOfB();
  UnixRun b1, b2;
  if (!sideBySide(effectsOfB, &b1, &b2)) return 1;
  if (!onlyB) report(whatA, a1, a2, 5);
  report(whatB, b1, b2, 2);
  return 0;
}
