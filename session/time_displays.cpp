// Time displays, time modes, the play clock and the goto commands (see
// time_displays.h). The readouts keep the text they last drew in
// TimeReadout, so the Midi time output and the tests read what is shown.
#include "shell/preferences.h"
#include "session/time_displays.h"
#include <mmsystem.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include "session/tempo_map.h"
#include "engine/engine_services.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "shell/shell_services.h"
#include "shell/drawing_helpers.h"
#include "shell/text_entry.h"
#include "session/session_format.h"
#include "shell/keyboard_hook.h"
#include "shell/popups.h"
#include "shell/shell_state.h"
#include "shell/view_windows.h"
#include "shell/worker_threads.h"
#include "editing/multitrack_view.h"
#include "editing/soundfile_view.h"

// Turns sample positions into text in one of four time modes, draws the readouts and captions,
// runs the play clock and moves the view cursors along with playback. ReadClock publishes a
// position in TransportPosition; UpdateMtPlayTime or UpdateSfPlayTime caps it and passes it to
// ShowCurrentTime, which formats, stores and draws it. FollowSfPlayCursor and ScrollSfWithPlay use
// the play position those steps leave in SoundFileTimes, so they come after them, while
// FollowMtPlayCursor reads TransportPosition itself. TimeReadoutLock covers the stored readout
// digits and their drawing. The marked-time box is shared by marked time, relative time and
// incoming time code.
TimeModeRecord TimeModeState;
SamplePosition ZeroLocatePoint = 0;
RelativeTimeRecord RelativeTime;
PlayClockRecord PlayClock;
std::atomic<uint32_t> TransportPosition{0};
// ResetPlayClock and ReadClock both call through this pointer. Elapsed time is a difference of two
// readings, so replacing the timer needs a ResetPlayClock before the next read.
DWORD (WINAPI *PlayClockTimer)(void) = timeGetTime;
TimeReadoutTexts TimeReadout;
// Set while audio streams so that the display thread does the full redraw on its own surface;
// ShowCurrentTime consumes it.
std::atomic<bool> TimeDisplayFullRedrawPending{false};

namespace {

// Horizontal offsets that centre each mode's text in its box.
const int kCurrentOffset[4] = {16, 1, 3, 24};
// This table, the other offset tables and the blanks are indexed by Mode(): clock, SMPTE, tempo,
// samples. A new mode needs an entry in each.
const int kMarkedOffset[4] = {15, 7, 7, 20};
// Further left than kMarkedOffset because the relative texts carry a sign in front.
const int kRelativeOffset[4] = {9, 1, 1, 13};
const char* const kMarkedBlank[4] = {"--:--:--.---", "--:--:--:--.--", "----->-->---", "----------"};

// Advanced only inside ShowCurrentTime while TimeReadoutLock is held.
int displayCallCount = 0;   // display-thread calls of ShowCurrentTime, for the 72 ms Midi time output

// Positions before the zero point read as 0 instead of wrapping: with the zero point at 800,
// position 500 gives 0 and 1000 gives 200.
uint32_t FromZero(SamplePosition p) { return p > ZeroLocatePoint ? p - ZeroLocatePoint : 0; }
// An out-of-range mode falls back to 0, which keeps every table lookup by mode within its four
// entries.
int Mode() { int m = TimeModeState.mode; return m >= 0 && m <= 3 ? m : 0; }

// Hours are taken modulo 100 to keep the text at a fixed width for the digit boxes. At 44100 Hz,
// 66150 samples are 1500 ms and give "00:00:01.500".
void FormatClock(uint32_t samples, uint32_t rate, char* out, size_t size, const char* sign) {
  ClockTime t;
  SamplesToTime(samples, rate, &t);
  std::snprintf(out, size, "%s%02u:%02u:%02u.%03u", sign, static_cast<unsigned>(t.hours) % 100u,
                static_cast<unsigned>(t.minutes), static_cast<unsigned>(t.seconds), static_cast<unsigned>(t.milliseconds));
}

// Lengths must pass noOffset 1, otherwise the session's start offset would be added to a duration.
void FormatSmpte(uint32_t samples, uint32_t rate, int noOffset, char* out, size_t size, const char* sign) {
  SmpteTime t;
  SamplesToSmpte(samples, rate, &t, noOffset);
  std::snprintf(out, size, "%s%02u:%02u:%02u:%02u.%02u", sign, static_cast<unsigned>(t.hours) % 100u,
                static_cast<unsigned>(t.minutes), static_cast<unsigned>(t.seconds), static_cast<unsigned>(t.frames),
                static_cast<unsigned>(t.subframe));
}

// Displayed measure, beat and tick of an absolute cursor position.
void FormatTempoPosition(const TempoCursor& c, bool allowReduced, char* out, size_t size) {
  // The stored measure counts from 0 and the shown one from 1, shifted by the offset: measure 4
  // with offset 2 is shown as 3. GotoTempoPosition does the inverse and has to stay in step.
  int64_t measure = static_cast<int64_t>(c.measure) - c.measureOffset + 1;
  if (measure < 0) measure = 0;
  bool reduced = false;
  if (allowReduced) {
    // Keeps the measure to the four digits the box has room for; '<' in place of the first '>'
    // marks the shortened number. Measure 12345 shows as "2345<".
    while (measure > 9999) { measure -= 10000; reduced = true; }
  }
  std::snprintf(out, size, reduced ? "%04u<%02u>%04u" : "%04u>%02u>%04u", static_cast<unsigned>(measure), c.beat + 1,
                static_cast<unsigned>(std::floor(c.tick)));
}

// Works on a copy, so the shared tempo cursor stays where it is. Measure and beat are printed
// without the +1 of FormatTempoPosition, because a distance counts from 0.
void FormatTempoDistance(uint32_t a, uint32_t b, char* out, size_t size, const char* sign) {
  TempoCursor d = CurrentTempoCursor;
  TempoDistanceBetweenOffsets(a, b, &d);
  std::snprintf(out, size, "%s%04u>%02u>%04u", sign, d.measure, d.beat, static_cast<unsigned>(std::floor(d.tick)));
}

// Absolute tempo position of a MultiTrack offset on the given cursor.
void TempoPositionOf(uint32_t offset, TempoCursor* c) {
  // The entry has to be selected first, since the offset is then made relative to that entry's
  // start: offset 1000 in an entry starting at 400 becomes 600. An offset before the entry start
  // counts as 0 rather than wrapping to a huge unsigned value.
  SelectTempoEntryForPosition(offset, c, 1, -1);
  SetTempoCursorFromOffset(offset >= c->activeEntryStart ? offset - c->activeEntryStart : 0, c);
  AdvanceTempoCursor(c);
}

// The display thread draws through device context 1 and other callers through 0, so the two do not
// share a context.
int Surface(int fromDisplayThread) { return fromDisplayThread ? 1 : 0; }

void DrawCaption(const RECT& box, const char* text, int) { DrawTimePanelCaption(&box, text); }

// Digits of a readout; a full redraw first restores the box from the panel,
// so a shorter text of another mode leaves nothing behind.
void DrawDigits(const RECT& box, int x, const char* text, int forceAll, int large, int fromDisplayThread) {
  int s = Surface(fromDisplayThread);
  if (!TimePanel.dc[s]) return;
  // One digit cache per surface and digit size. In this code the large digits go only to the
  // current-time box and the small ones only to the marked-time box, so each cache belongs to one
  // readout. The callers hold TimeReadoutLock, which also guards these statics.
  static int caches[2][2][16];
  if (forceAll) RestoreTimePanelBox(s, &box);
  if (large) DrawLargeLedDigits(TimePanel.dc[s], TimePanel.glyphDc[s], text, box.left + x, box.top, forceAll, caches[s][0]);
  else DrawLedDigits(TimePanel.dc[s], TimePanel.glyphDc[s], text, box.left + x, box.top, forceAll, caches[s][1]);
}

// The null test matters: with no SoundFile view and no focused view, the two null handles would
// compare equal.
bool SoundFileFocused() { return Views.soundFile && Shell.focusedView == Views.soundFile; }

}  // namespace

// The caller's buffer must hold 24 characters. SMPTE uses the absolute position plus the start
// offset, while the other three modes count from ZeroLocatePoint. The tempo case works on a copy,
// so formatting a position does not disturb the cursor of the running display.
void FormatPositionText(SamplePosition position, char* out) {
  const uint32_t rate = SessionSampleRate;
  switch (Mode()) {
    case kTimeModeSmpte: FormatSmpte(position, rate, 0, out, 24, ""); break;
    case kTimeModeTempo: {
      TempoCursor c = CurrentTempoCursor;
      TempoPositionOf(FromZero(position), &c);
      FormatTempoPosition(c, false, out, 24);
      break;
    }
    case kTimeModeSamples: std::snprintf(out, 24, "%010u", FromZero(position)); break;
    default: FormatClock(FromZero(position), rate, out, 24, ""); break;
  }
}

// Formats the position for the current mode, stores the text and draws it. A zero rate returns
// before the pending full-redraw flag is looked at, so that request survives until a call with a
// usable rate.
void ShowCurrentTime(SamplePosition position, uint32_t rate, int forceAll, int soundFileView, int fromDisplayThread) {
  if (rate == 0) return;
  EnterLock(TimeReadoutLock);
  if (!soundFileView) {
    int state = CurrentEngineState;
    // The plug-ins get the position from here only for the MultiTrack view and only in these three
    // states. FxActiveListLock is taken inside TimeReadoutLock; code that needs both must keep
    // this order to avoid a deadlock.
    if (state == kEngineIdle || state == kEngineRecordReady || state == kEngineLiveInput) {
      EnterLock(FxActiveListLock);
      if (state == kEngineIdle) NotifyFxPositionChange(position);
      else UpdateFxPositionFields(position);
      LeaveLock(FxActiveListLock);
    }
  }
  const int mode = Mode();
  char text[24];
  switch (mode) {
    // soundFileView doubles as the noOffset argument: the session's start offset applies to the
    // MultiTrack timeline but not to a position in a sound file.
    case kTimeModeSmpte: FormatSmpte(position, rate, soundFileView, text, sizeof text, ""); break;
    case kTimeModeTempo:
      if (!soundFileView) {
        uint64_t offset = FromZero(position);
        if (CurrentEngineState != 0) offset += static_cast<int64_t>(FxDisplayOffset);
        if (offset > 0xFFFFFFFFull) offset = 0xFFFFFFFFull;
        // Moves the shared cursor itself, not a copy, so DrawTimeModeLabel then prints the tempo
        // and meter that belong to the position shown.
        TempoPositionOf(static_cast<uint32_t>(offset), &CurrentTempoCursor);
        FormatTempoPosition(CurrentTempoCursor, true, text, sizeof text);
      } else {
        TempoCursor c = CurrentTempoCursor;
        // A sound file is measured with tempo entry 0 throughout, on a copy, so that showing it
        // leaves the MultiTrack tempo cursor alone.
        LoadTempoEntry(0, &c, 0, SoundFileTimes.samplesPerPixel);
        SetTempoCursorFromOffset(FromZero(position), &c);
        FormatTempoPosition(c, true, text, sizeof text);
      }
      break;
    case kTimeModeSamples: std::snprintf(text, sizeof text, "%010u", FromZero(position)); break;
    default: FormatClock(FromZero(position), rate, text, sizeof text, ""); break;
  }
  // The flag is read and cleared in one atomic step; a separate test and store could lose a
  // request made by another thread in between.
  if (TimeDisplayFullRedrawPending.exchange(false)) forceAll = 1;
  std::memcpy(TimeReadout.currentTime, text, sizeof text);
  DrawDigits(TimePanel.currentBox, kCurrentOffset[mode], text, forceAll, 1, fromDisplayThread);
  // Calls from other threads pass each time; display-thread calls pass on every third one. The
  // short-circuit keeps the other calls from advancing the count.
  bool midiStep = !fromDisplayThread || ++displayCallCount % 3 == 0;
  if (midiStep) {
    // The codes are not simply 1010 plus the mode: tempo uses 1013 and samples 1012.
    static const int kCodes[4] = {1010, 1011, 1013, 1012};
    if (ControllerOutHasTimeFeature(kCodes[mode])) QueueControllerOut(0, 0, kCodes[mode], 0);
  }
  LeaveLock(TimeReadoutLock);
}

// Shows the length between the marks. It gives way to relative time and then to the sync wait, the
// same order in which DrawTimeStatusCaption picks its text, so box and caption agree.
void ShowMarkedTime(uint32_t rate, int forceAll, int redrawBackground, int fromDisplayThread) {
  if (RelativeTime.state != 0) return;
  if (SyncWaiting) { ShowIncomingTimeCode(1, 1); return; }
  if (rate == 0) return;
  EnterLock(TimeReadoutLock);
  const int mode = Mode();
  SamplePosition in = MtMarkedArea.markIn, out = MtMarkedArea.markOut;
  // In tempo mode the MultiTrack marks are used even when the SoundFile view has the focus.
  if (SoundFileFocused() && mode != kTimeModeTempo) { in = SoundFileTimes.markBegin; out = SoundFileTimes.markEnd; }
  // The marks may lie in either order; without the swap the unsigned difference would wrap.
  if (in > out) { SamplePosition t = in; in = out; out = t; }
  char text[24];
  if (in == out) {
    std::snprintf(text, sizeof text, "%s", kMarkedBlank[mode]);
  } else if (mode == kTimeModeTempo) {
    // Tempo needs both end points and not just the length, because the same number of samples can
    // span different measures where the tempo map changes.
    FormatTempoDistance(FromZero(in), FromZero(out), text, sizeof text, "");
  } else if (mode == kTimeModeSmpte) {
    FormatSmpte(out - in, rate, 1, text, sizeof text, "");
  } else if (mode == kTimeModeSamples) {
    std::snprintf(text, sizeof text, "%010u", out - in);
  } else {
    FormatClock(out - in, rate, text, sizeof text, "");
  }
  std::memcpy(TimeReadout.markedTime, text, sizeof text);
  DrawDigits(TimePanel.markedBox, kMarkedOffset[mode], text, forceAll || redrawBackground, 0, fromDisplayThread);
  LeaveLock(TimeReadoutLock);
}

void ShowRelativeTime(SamplePosition position, uint32_t rate, int forceAll) {
  if (RelativeTime.state == 0 || rate == 0) return;
  EnterLock(TimeReadoutLock);
  const int mode = Mode();
  const SamplePosition ref = RelativeTime.reference;
  // Sign and distance are kept apart because positions are unsigned: position 300 against
  // reference 1000 gives "-" and 700. Equal positions show "+".
  const char* sign = position >= ref ? "+" : "-";
  SamplePosition lo = position >= ref ? ref : position, hi = position >= ref ? position : ref;
  char text[24];
  switch (mode) {
    case kTimeModeSmpte: FormatSmpte(hi - lo, rate, 1, text, sizeof text, sign); break;
    case kTimeModeTempo: FormatTempoDistance(FromZero(lo), FromZero(hi), text, sizeof text, sign); break;
    case kTimeModeSamples: std::snprintf(text, sizeof text, "%s%010u", sign, hi - lo); break;
    default: FormatClock(hi - lo, rate, text, sizeof text, sign); break;
  }
  std::memcpy(TimeReadout.markedTime, text, sizeof text);
  DrawDigits(TimePanel.markedBox, kRelativeOffset[mode], text, forceAll, 0, 0);
  // State 1 means started but not yet drawn. The first successful draw moves it to 2 and changes
  // the caption once, instead of on every step.
  bool first = RelativeTime.state == 1;
  if (first) RelativeTime.state = 2;
  LeaveLock(TimeReadoutLock);
  if (first) DrawTimeStatusCaption();
}

// Both fields must be set before the call, which returns at once in state 0. The first text is
// therefore a zero distance with a plus sign.
void StartRelativeTime(SamplePosition reference, uint32_t rate) {
  RelativeTime.state = 1;
  RelativeTime.reference = reference;
  ShowRelativeTime(reference, rate, 1);
}

void EndRelativeTime(uint32_t rate) {
  if (RelativeTime.state == 0) return;
  // Cleared before the redraw, because ShowMarkedTime returns without drawing while the state is
  // not 0.
  RelativeTime.state = 0;
  ShowMarkedTime(rate, 1, 1, 0);
  DrawTimeStatusCaption();
}

// Draws the received time code, or dashes when blank is set, into the marked-time box. The record
// carries no subframes, so the last pair is always 00.
void ShowIncomingTimeCode(int forceAll, int blank) {
  EnterLock(TimeReadoutLock);
  char text[24];
  if (blank) {
    std::snprintf(text, sizeof text, "--:--:--:--.--");
    forceAll = 1;   // the background is restored under the dashes
  } else {
    const IncomingTimeCodeRecord& t = IncomingTimeCode;
    std::snprintf(text, sizeof text, "%02u:%02u:%02u:%02u.%02u", static_cast<unsigned>(t.hours) % 100u,
                  static_cast<unsigned>(t.minutes) % 100u, static_cast<unsigned>(t.seconds) % 100u,
                  static_cast<unsigned>(t.frames) % 100u, 0u);
  }
  std::memcpy(TimeReadout.markedTime, text, sizeof text);
  // The text has the SMPTE layout whatever the current mode is, hence the fixed SMPTE offset.
  DrawDigits(TimePanel.markedBox, kMarkedOffset[kTimeModeSmpte], text, forceAll, 0, 0);
  LeaveLock(TimeReadoutLock);
}

// Builds the caption from the mode, then puts bars around it while snap to grid is on.
void DrawTimeModeLabel() {
  char caption[40];
  switch (Mode()) {
    case kTimeModeSmpte: {
      static const char* const kRates[7] = {" xx", " 30N", " 30D", " 29N", " 29D", " 25", " 24"};
      int sync = SyncMode;
      // Source and kind are both derived from the sync mode, and an unknown rate code gives " xx".
      // Sync mode 5 with rate code 4 reads "Mtc 29D Trig"; sync mode 0 with rate code 1 reads
      // "Smpte 30N".
      const char* source = (sync == 2 || sync == 5 || sync == 7) ? "Mtc" : sync == 3 ? "S/M" : "Smpte";
      int code = TimeBase.rateCode >= 1 && TimeBase.rateCode <= 6 ? TimeBase.rateCode : 0;
      const char* kind = (sync >= 1 && sync <= 3) ? " Gen" : (sync == 4 || sync == 5) ? " Trig" : (sync == 6 || sync == 7) ? " Chse" : "";
      std::snprintf(caption, sizeof caption, "%s%s%s", source, kRates[code], kind);
      break;
    }
    case kTimeModeTempo: {
      const TempoCursor& c = CurrentTempoCursor;
      // The tempo is held in thousandths, so 120500 is printed as 120.500.
      std::snprintf(caption, sizeof caption, "%u.%03u - %u/%u", c.tempo / 1000, c.tempo % 1000, c.numerator, c.denominator);
      break;
    }
    case kTimeModeSamples: std::snprintf(caption, sizeof caption, "Samples"); break;
    default: std::snprintf(caption, sizeof caption, "Current Time"); break;
  }
  if (Working.snapToGrid) std::snprintf(TimeReadout.modeCaption, sizeof TimeReadout.modeCaption, "|%s|", caption);
  else std::snprintf(TimeReadout.modeCaption, sizeof TimeReadout.modeCaption, "%s", caption);
  DrawCaption(TimePanel.modeCaptionBox, TimeReadout.modeCaption, 0);
}

void DrawTimeStatusCaption() {
  const char* text = RelativeTime.state != 0 ? "Relative Time" : SyncWaiting ? "Waiting For Sync" : "Marked Time";
  std::snprintf(TimeReadout.statusCaption, sizeof TimeReadout.statusCaption, "%s", text);
  DrawCaption(TimePanel.statusCaptionBox, text, 0);
}

// Shares the status box with DrawTimeStatusCaption, so whichever is drawn last stays visible, but
// stores its text in a field of its own.
void DrawSyncWaitCaption() {
  const char* text = SyncWaitingForTrigger ? "Waiting For Trigger" : "Waiting For Sync";
  std::snprintf(TimeReadout.syncWaitCaption, sizeof TimeReadout.syncWaitCaption, "%s", text);
  DrawCaption(TimePanel.statusCaptionBox, text, 0);
}

// While audio streams, the current time is left to the display thread and only a full redraw is
// requested; otherwise it is drawn here from the stored cursor. Marked time and captions are drawn
// here in both cases.
void RefreshTimeDisplays() {
  const bool streams = EngineStreamsAudio();
  if (SoundFileFocused()) {
    if (!streams) ShowCurrentTime(SoundFileTimes.cursor, SoundFileTimes.fileRate, 1, 1, 0);
    else TimeDisplayFullRedrawPending = true;
    ShowMarkedTime(SoundFileTimes.fileRate, 1, 1, 0);
  } else {
    if (streams) TimeDisplayFullRedrawPending = true;
    else ShowCurrentTime(MtCursor, SessionSampleRate, 1, 0, 0);
    ShowMarkedTime(SessionSampleRate, 1, 1, 0);
  }
  DrawTimeModeLabel();
  DrawTimeStatusCaption();
}

void RefreshTimeDisplaysNow() {
  TimeDisplayFullRedrawPending = true;
  RefreshTimeDisplays();
}

// In each view the cursor line is erased before the redraw and drawn again after it. The hold
// keeps FollowMtPlayCursor from drawing in the meantime, and it is begun and ended even for a
// hidden view so that the calls stay paired.
void RedrawRulers() {
  BeginMtRedrawHold();
  if (Views.multiTrack && IsWindowVisible(Views.multiTrack)) {
    EraseMtCursorLine(-1);
    DrawMtTimeRuler(1);
    DrawMtCursorLine(-1);
  }
  EndMtRedrawHold();
  if (Views.soundFile && IsWindowVisible(Views.soundFile)) {
    EraseSoundFilePlayCursor(-1);
    DrawSoundFileWaveform(1);
    DrawSoundFilePlayCursor(-1);
  }
}

// Switches the mode and everything that depends on it. The old menu check has to go before the
// mode is overwritten, as its command id is computed from the old mode. Choosing the current mode
// again does nothing.
void SetTimeMode(int mode) {
  if (mode < kTimeModeTime || mode > kTimeModeSamples) return;   // a damaged file or preference
  if (mode == TimeModeState.mode) return;
  if (Shell.mainMenu) CheckMenuItem(Shell.mainMenu, kMenuTimeModeFirst + TimeModeState.mode, MF_BYCOMMAND | MF_UNCHECKED);
  TimeModeState.previousMode = TimeModeState.mode;
  TimeModeState.mode = mode;
  Working.timeMode = mode;   // what a preferences save stores
  if (Shell.mainMenu) CheckMenuItem(Shell.mainMenu, kMenuTimeModeFirst + mode, MF_BYCOMMAND | MF_CHECKED);
  // The derived tempo values are brought up to date before the redraws below, which format
  // positions from them.
  if (mode == kTimeModeTempo) {
    ComputeTempoDerivedValues(&CurrentTempoCursor);
    RecomputeTempoMapStarts(&CurrentTempoCursor);
    RecomputeTempoMeasureOffsets();
    NotifyFxTempoChanged(1);
  }
  if (Working.snapToGrid) {   // off and on again: the active size becomes the new mode's grid
    ToggleSnapToGrid();
    ToggleSnapToGrid();
  }
  RefreshTimeDisplaysNow();
  RedrawRulers();
  FillControlTrackList(-1);
  DrawSoundFileTitle(1);
}

// Returns 1 when the id belongs to the time modes, even if that mode was already active, and 0 for
// other ids.
int HandleTimeModeMenuCommand(int id) {
  if (id < kMenuTimeModeFirst || id > kMenuTimeModeFirst + 3) return 0;
  SetTimeMode(id - kMenuTimeModeFirst);
  return 1;
}

// --- Play clock ---

void ResetPlayClock() {
  // Clears the corrections collected since the last start, which are relative to startTime. Rate,
  // start position and latency are left as the caller set them, and TransportPosition keeps its
  // old value until a read gets past the latency.
  PlayClock.startTime = PlayClockTimer();
  PlayClock.loopAdjustment = 0;
  PlayClock.outputDriftAdjustment = 0;
  PlayClock.inputDriftAdjustment = 0;
}

namespace {
// Converts elapsed milliseconds to samples and adds the start position and corrections. With 44100
// samples elapsed, start 10000, latency 1000 and no corrections, the result is 53100.
int64_t ReadClock(int32_t driftAdjustment) {
  // Unsigned difference: right across the timer's wrap after 49.7 days.
  const uint32_t elapsed = PlayClockTimer() - PlayClock.startTime;
  // Needs 64 bits: at 44100 Hz a 32-bit product would overflow after about 97 seconds.
  const uint64_t product = static_cast<uint64_t>(PlayClock.playRate) * elapsed;
  // Rounds to the nearest sample: 15 ms at 44100 Hz is 661.5 and becomes 662.
  const int64_t e = static_cast<int64_t>(product / 1000 + (product % 1000 >= 500 ? 1 : 0));
  const int64_t latency = PlayClock.latency;
  // Until the latency has passed, the result is the negative count still to go, such as 200 - 1000
  // = -800, and TransportPosition is not touched. Callers must expect negative values.
  if (e < latency) return e - latency;
  int64_t p = e + PlayClock.startPosition + PlayClock.loopAdjustment + driftAdjustment - latency;
  if (p < 0) p = 0;
  if (p > 0xFFFFFFFFll) p = 0xFFFFFFFFll;
  TransportPosition = static_cast<uint32_t>(p);
  return p;
}
}  // namespace

// The two readers share start time, latency and loop adjustment and differ only in the drift
// adjustment they add.
int64_t ReadPlayClock() { return ReadClock(PlayClock.inputDriftAdjustment); }
int64_t ReadPlayClockLooping() { return ReadClock(PlayClock.outputDriftAdjustment); }

// --- Display-thread steps ---

void UpdateMtPlayTime() {
  // Works on a local copy: the caps below affect the position shown and MtPlayPosition, not
  // TransportPosition.
  SamplePosition p = TransportPosition;
  const int state = CurrentEngineState;
  const uint32_t rate = PlayClock.playRate;
  if (state == kEngineMtPlay) {
    SamplePosition end = MtSequenceEnd();
    if (p > end) {
      // The display stops at the sequence end at once, but the engine is stopped only when the
      // clock is more than one second past it. At 44100 Hz with the end at 100000, that is from
      // 144101 on.
      if (p - end > rate) {
        RaiseEngineStop(kStopUser);
      }
      p = end;
    }
  } else if (state == kEngineMtPlayMarked) {
    if (p > MtMarkedArea.markOut) {
      p = MtMarkedArea.markOut;
      RaiseEngineStop(kStopUser);
    }
  } else if (state == kEngineMtLoopMarked) {
    if (p >= MtMarkedArea.markOut) {
      p = MtMarkedArea.markOut;
      // The MultiTrack loop works by stopping with a follow-up action, which is set before the
      // stop is raised so that it is in place when the stop is acted on. The test keeps later
      // display steps from raising the stop again.
      if (!EngineStopPending()) {
        PendingFollowUpAction = kFollowLoopMarked;
        RaiseEngineStop(kStopUser);
      }
    }
  }
  MtPlayPosition = p;
  ShowCurrentTime(p, rate, 0, 0, 1);
}

void UpdateSfPlayTime() {
  SamplePosition p = TransportPosition;
  const int state = CurrentEngineState;
  if (state == kEngineSfPlay) {
    if (p > SoundFileTimes.fileEnd) p = SoundFileTimes.fileEnd;
  } else if (state == kEngineSfPlayMarked) {
    if (p > SoundFileTimes.playMarkEnd) p = SoundFileTimes.playMarkEnd;
  } else if (state == kEngineSfLoopMarked) {
    const SamplePosition start = SoundFileTimes.loopStart, end = SoundFileTimes.loopEnd;
    // An empty or reversed loop is left alone; its unsigned length would be zero or wrap.
    if (end > start && p >= end) {
      // The clock goes back by one loop length, so that the time played past
      // the loop end is kept: the display never falls behind the sound.
      PlayClock.loopAdjustment -= static_cast<int32_t>(end - start);
      // With a loop from 1000 to 5000, position 5300 shows as 1300 and the clock goes back by
      // 4000. The lower value reaches TransportPosition only with the next clock read, so one must
      // come before the next call, or the same pass is taken off twice.
      p = start + (p - end);
      // When more than a whole loop has gone by, the start is shown for this step; later steps
      // take off the remaining lengths one at a time.
      if (p >= end) p = start;
    }
  }
  SoundFileTimes.playPosition = p;
  ShowCurrentTime(p, SoundFileTimes.playRate, 0, 1, 1);
}

// Shows the clock position as it is, without the end caps and loop handling of UpdateSfPlayTime.
void ShowSfPlayTime() {
  SamplePosition p = TransportPosition;
  SoundFileTimes.playPosition = p;
  ShowCurrentTime(p, SoundFileTimes.playRate, 0, 1, 1);
}

// --- Goto commands ---

namespace {
// Expects MtCursor to be set already; the view, the readout, the mixer and the control-track
// selection all follow from it.
void AfterGoto() {
  CenterMtViewOnCursor();
  ShowCurrentTime(MtCursor, SessionSampleRate, 1, 0, 0);
  RefreshMixerFromAutomation(MtCursor, 0);
  SelectControlTrackEntriesAtPosition(MtCursor, 0);
}
}  // namespace

// Presets the entry with the current position, asks again until the text can be parsed, then
// converts it to samples. Cancelling or empty text leaves the cursor unchanged.
void GotoTempoPosition() {
  TempoCursor shown = CurrentTempoCursor;
  TempoPositionOf(FromZero(MtCursor), &shown);
  uint32_t fields[3] = {0, 0, 0};
  for (;;) {
    int64_t m = static_cast<int64_t>(shown.measure) - shown.measureOffset + 1;
    std::snprintf(PopupEditText, sizeof PopupEditText, "%05u>%02u>%03u", static_cast<unsigned>(m < 0 ? 0 : m),
                  shown.beat + 1, static_cast<unsigned>(std::floor(shown.tick)));
    std::snprintf(PopupTitle, sizeof PopupTitle, "Enter Tempo Position");
    std::snprintf(PopupPrompt, sizeof PopupPrompt, "(mmmmm>bb>ttt)");
    RECT r;
    TextEntryRectAtMouse(&r);
    if (TimePopups.textEntry(&r, Shell.mainWindow, 12, 0) != 0 || PopupEditText[0] == 0) {
      ActivateView(Views.multiTrack);
      return;
    }
    bool ok = true;
    int field = 0;
    fields[0] = fields[1] = fields[2] = 0;
    for (const char* p = PopupEditText; *p; ++p) {
      // Fewer than three fields are accepted, and the missing ones stay 0: "12" means measure 12,
      // first beat, tick 0. A third '>' is an error.
      if (*p == '>') { if (++field > 2) { ok = false; break; } continue; }
      if (*p < '0' || *p > '9') { ok = false; break; }
      // Further digits are dropped once the field has reached 100000000, so it stays below
      // 1000000000 and cannot overflow 32 bits.
      if (fields[field] < 100000000u) fields[field] = fields[field] * 10 + (*p - '0');
    }
    if (ok) break;
    TimePopups.message("Incorrect Format... Try Again!", 0);
  }
  TempoCursor c = shown;
  // Inverse of the displayed measure: typed 3 with offset 2 gives stored measure 4. A typed 0
  // counts as 1.
  int64_t measure = (fields[0] ? fields[0] - 1 : 0) + static_cast<int64_t>(shown.measureOffset);
  if (measure < 0) measure = 0;
  if (measure > kTempoMaxMeasure) measure = kTempoMaxMeasure;
  c.measure = static_cast<uint32_t>(measure);
  uint32_t beat = fields[1] ? fields[1] - 1 : 0;
  // Typed beats count from 1 and stored ones from 0; a beat beyond the meter becomes the last one,
  // so 7 in a meter of four is stored as 3.
  c.beat = beat < c.numerator ? beat : c.numerator - 1;
  double maxTick = c.ticksPerBeat - 1 > 0 ? c.ticksPerBeat - 1 : 0;
  c.tick = fields[2] < maxTick ? fields[2] : maxTick;
  SelectTempoEntryForTypedPosition(&c, 0, MtView.samplesPerPixel);
  RetreatTempoCursor(&c);
  // Summed in 64 bits so that a far position is capped at the timeline end instead of wrapping to
  // the beginning.
  uint64_t target = static_cast<uint64_t>(ZeroLocatePoint) + c.baseStart + TempoCursorToSamples(&c);
  MtCursor = MtPreviousCursor = static_cast<SamplePosition>(target > kTimelineEnd ? kTimelineEnd : target);
  AfterGoto();
  ActivateView(Views.multiTrack);
}

void GotoSmptePosition() {
  // SmpteEntryFields carries the preset in and the result out. The start offset is added here and
  // SmpteToSamples takes it off again, so the user types times as they are displayed.
  SamplesToSmpte(MtCursor, SessionSampleRate, &SmpteEntryFields, 0);
  std::snprintf(PopupTitle, sizeof PopupTitle, "Goto Smpte Position...");
  POINT p = {0, 0};
  GetCursorPos(&p);
  if (TimePopups.smpteEntry(Shell.mainWindow, p.x, p.y) == 0) {
    SamplePosition s = SmpteToSamples(&SmpteEntryFields, SessionSampleRate);
    MtCursor = MtPreviousCursor = s > kTimelineEnd ? kTimelineEnd : s;
    AfterGoto();
  }
  ActivateView(Views.multiTrack);
}

// --- Cursor following (PlayDisplayThread). Page redraws go to DeferredWorkThread. ---

// Moves the MultiTrack cursor with the play position. A page turn is drawn
// by DeferredWorkThread inside a redraw hold that the follower begins here
// and the deferred redraw ends; the follower never draws while a hold is in
// force. Takes BackBufferDcLock before MtDrawLock, as every window copy does.
void FollowMtPlayCursor() {
  // Signed 64-bit arithmetic, since the display offset can take the position below 0 or beyond 32
  // bits; both ends are clamped.
  int64_t pos = static_cast<int64_t>(TransportPosition.load()) + FxDisplayOffset;
  if (pos < 0) pos = 0;
  if (pos > 0xFFFFFFFFll) pos = 0xFFFFFFFFll;
  const uint32_t spp = MtView.samplesPerPixel ? MtView.samplesPerPixel : 1;
  if (spp < 64) {
    DrawMtCursorLine(-1);
    return;
  }
  EnterLock(BackBufferDcLock);
  EnterLock(MtDrawLock);
  if (!EngineControl.mtRedrawHold) {
    SamplePosition end = MtSequenceEnd();
    SamplePosition cursor = static_cast<SamplePosition>(pos) < end ? static_cast<SamplePosition>(pos) : end;
    MtCursor = cursor;
    // With the cursor at 10000, the left sample at 2000, 100 samples per pixel and the time area
    // at 50, x is 130. A cursor left of the view gives -1.
    int64_t x = cursor >= MtView.leftSample ? (cursor - MtView.leftSample) / spp + MtView.timeAreaX : -1;
    if (cursor < MtView.leftSample || x >= MtView.body.right) {
      // The new page starts at the cursor, so the line is remembered at the left edge of the time
      // area. The hold begins before the message is posted, so that it exists by the time the
      // other thread ends it.
      MtView.leftSample = cursor;
      MtRememberedLineX = MtView.timeAreaX;
      BeginMtRedrawHold();
      // Without the deferred thread nothing would end the hold: leave the page to the next redraw.
      if (!PostDeferredWorkMessage(kDeferredRedrawMt, 0, 0)) EndMtRedrawHold();
    } else {
      // Several positions fall on one pixel; the line is redrawn only when its x changes.
      if (x != MtCursorLineX) {
        EraseMtCursorLine();
        DrawMtCursorLine(static_cast<int>(x));
      }
      // While a mark is dragged along, it takes the clamped play position, not the cursor that was
      // capped at the sequence end.
      if (MtMarkedArea.markDragMode != 0) {
        MtMarkedArea.markOut = static_cast<SamplePosition>(pos);
        DrawMtMarks(1);
        ShowMarkedTime(PlayClock.playRate, 1, 0, 1);
      }
      const int state = CurrentEngineState;
      if (state == kEngineRecord || state == kEngineSrp) DrawRecordingProgressBars(1);
    }
  }
  LeaveLock(MtDrawLock);
  LeaveLock(BackBufferDcLock);
}

// The SoundFile view's own cursor (and, after B during play from the cursor,
// its end mark) becomes the play position just shown (capped and wrapped by
// UpdateSfPlayTime, or the recording's by ShowSfPlayTime); a page turn sets
// the view start and is drawn by DeferredWorkThread, which ends the hold.
void FollowSfPlayCursor() {
  SoundFileViewState& v = SoundFileView;
  const SoundFileGeometryRecord& g = SoundFileGeometry;
  // When zoomed in to whole pixels per sample the scale counts as 1, so the test below leaves the
  // function without moving anything.
  const uint32_t spp = v.pixelsPerSample ? 1 : v.samplesPerPixel;
  if (spp < 64) return;
  EnterLock(BackBufferDcLock);
  EnterLock(MtDrawLock);
  if (!SoundFileTimes.pageRedrawPending && !EngineControl.sfRedrawHold) {
    const SamplePosition p = SoundFileTimes.playPosition;
    v.cursor = p;
    const int64_t start = v.viewStart < 0 ? 0 : v.viewStart;
    const int64_t x = p >= start ? (int64_t)(p - start) / spp + g.wave.left : -1;
    if ((int64_t)p < start || x > g.wave.right) {
      v.viewStart = (int32_t)p;
      v.cursorLineX = g.wave.left;
      // View start and pending flag are both set before posting, so the other thread finds the new
      // page. If posting fails, the flag is taken back and redrawPending is set instead.
      PublishSoundFileTimes();
      SoundFileTimes.pageRedrawPending = true;
      // Without the deferred thread nothing would draw the page: leave it to the next redraw.
      if (!PostDeferredWorkMessage(kDeferredRedrawSoundFile, 0, 0)) {
        SoundFileTimes.pageRedrawPending = false;
        v.redrawPending = 1;
      }
    } else {
      if (x != v.drawnX) {
        EraseSoundFilePlayCursor(-1);
        DrawSoundFilePlayCursor(static_cast<int>(x));
      }
      // The publish call stands between moving the mark and ShowMarkedTime, because that function
      // reads the marks from SoundFileTimes and not from the view state.
      const bool markFollows = v.markDrag == 2;
      if (markFollows) {
        v.markEnd = p;
        DrawSoundFileMarks(1);
      }
      PublishSoundFileTimes();
      if (markFollows) ShowMarkedTime(SoundFileTimes.playRate, 1, 0, 1);
    }
  }
  LeaveLock(MtDrawLock);
  LeaveLock(BackBufferDcLock);
}

// Fixed-position scroll: the view start and the cursor move on together, so
// that the play cursor stays at its x while the waveform runs under it.
void ScrollSfWithPlay() {
  SoundFileViewState& v = SoundFileView;
  // SourceRefillLock is the outermost of the three; the other two follow in the same order as in
  // the follower functions.
  EnterLock(SourceRefillLock);
  EnterLock(BackBufferDcLock);
  EnterLock(MtDrawLock);
  if (!SoundFileTimes.pageRedrawPending && !EngineControl.sfRedrawHold && v.viewStart >= 0) {
    const SamplePosition p = SoundFileTimes.playPosition;
    // The smallest step worth a redraw, in samples: 200 at 100 samples per pixel, and 1 at 4
    // pixels per sample, where the division gives 0.
    const int64_t twoPixels =
        v.pixelsPerSample ? std::max<int64_t>(1, 2 / v.pixelsPerSample) : 2 * (int64_t)std::max<uint32_t>(1, v.samplesPerPixel);
    // The first test keeps the unsigned difference from wrapping when the position has jumped
    // back, as after a loop; no scroll happens then.
    if (p >= v.cursor && (int64_t)(p - v.cursor) >= twoPixels) {
      const int64_t d = p - v.cursor;
      // Adding the same distance to both keeps the cursor's x constant: a step of 250 takes a view
      // start of 1000 to 1250 and a cursor of 5000 to 5250, still 4000 samples apart.
      v.viewStart += static_cast<int32_t>(d);
      v.cursor += static_cast<uint32_t>(d);
      PublishSoundFileTimes();
      RedrawSoundFileWaveformFull();
    }
  }
  LeaveLock(MtDrawLock);
  LeaveLock(BackBufferDcLock);
  LeaveLock(SourceRefillLock);
}
