// Time readouts of the MultiTrack time panel (current time, marked or
// relative time, incoming time code, the time-mode caption and the status
// caption), the TimeMode and its menu, the Zero Locate Point, the play clock
// that turns the multimedia timer into the transport position, the
// display-thread steps that show the play time and end a play range, and the
// goto commands.
// Threads: the readouts are drawn by the user-interface thread and by
// PlayDisplayThread, each under TimeReadoutLock; the play clock is read only
// by TransportClockThread; SetTimeMode and the goto commands run on the
// user-interface thread.
#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include "session/time_base.h"

enum TimeMode : int32_t { kTimeModeTime = 0, kTimeModeSmpte = 1, kTimeModeTempo = 2, kTimeModeSamples = 3 };
constexpr int kMenuTimeModeFirst = 40015;   // 40015-40018: "Time Mode" ... "Sample Mode"

struct TimeModeRecord {
  int32_t mode = kTimeModeTime;
  int32_t previousMode = kTimeModeTime;   // Ctrl+T and the readout's right click go back to it
};
extern TimeModeRecord TimeModeState;

// Time, tempo and sample readouts count from it; SMPTE readouts do not.
extern SamplePosition ZeroLocatePoint;

// Relative-time readout: 0 off, 1 just switched on, 2 on; set by the MultiTrack.
struct RelativeTimeRecord {
  int32_t state = 0;
  SamplePosition reference = 0;
};
extern RelativeTimeRecord RelativeTime;

// The play clock: written by the run set-up, read by TransportClockThread.
// The adjustments are moved by other threads while the clock runs.
struct PlayClockRecord {
  std::atomic<uint32_t> startTime{0};        // multimedia timer, ms
  std::atomic<uint32_t> playRate{44100};     // frames per second of the run
  std::atomic<uint32_t> startPosition{0};    // SamplePosition where the run started
  std::atomic<int32_t> latency{0};           // frames
  std::atomic<int32_t> loopAdjustment{0};    // frames (SoundFile loop)
  std::atomic<int32_t> outputDriftAdjustment{0};
  std::atomic<int32_t> inputDriftAdjustment{0};
};
extern PlayClockRecord PlayClock;
// The transport position: one 32-bit word, read without locking by every
// thread that follows the run.
extern std::atomic<uint32_t> TransportPosition;
// The multimedia timer the play clock reads (timeGetTime); tests replace it.
extern DWORD (WINAPI *PlayClockTimer)(void);

// Texts last formatted by the readouts (the Midi time output reads the current one).
struct TimeReadoutTexts {
  char currentTime[24];
  char markedTime[24];    // marked, relative or incoming time code, whichever is shown
  char modeCaption[48];
  char statusCaption[24];
  char syncWaitCaption[24];
};
extern TimeReadoutTexts TimeReadout;
extern std::atomic<bool> TimeDisplayFullRedrawPending;   // next display tick redraws every digit

// Readouts.
void ShowCurrentTime(SamplePosition position, uint32_t rate, int forceAll, int soundFileView, int fromDisplayThread);
void ShowMarkedTime(uint32_t rate, int forceAll, int redrawBackground, int fromDisplayThread);
void ShowRelativeTime(SamplePosition position, uint32_t rate, int forceAll);
void ShowIncomingTimeCode(int forceAll, int blank);
void DrawTimeModeLabel();
void DrawTimeStatusCaption();
void DrawSyncWaitCaption();
void RefreshTimeDisplays();
void RefreshTimeDisplaysNow();
void RedrawRulers();
// Sets the TimeMode 0-3 (menu 40015-40018); other values are ignored.
void SetTimeMode(int mode);
// Text of a position in the current mode (at least 24 bytes), as the current-time readout shows it.
void FormatPositionText(SamplePosition position, char* out);

// Play clock (TransportClockThread). The result is the transport position,
// or a negative value while the latency has not yet passed.
void ResetPlayClock();
int64_t ReadPlayClock();          // record states 1 and 2 (input drift adjustment)
int64_t ReadPlayClockLooping();   // play states (output drift adjustment)

// Display-thread steps (PlayDisplayThread).
void UpdateMtPlayTime();
void UpdateSfPlayTime();
void ShowSfPlayTime();
void FollowMtPlayCursor();
void FollowSfPlayCursor();
void ScrollSfWithPlay();

// Goto commands (MultiTrack keys).
void GotoTempoPosition();
void GotoSmptePosition();
// Runs a time-mode menu command (40015-40018); 0 when id is not one.
int HandleTimeModeMenuCommand(int id);
