// The Control Track during a run and from outside: the executor that fires
// the cues falling due while the MultiTrack plays (on TransportClockThread),
// the MIDI bytes of its MIDI cues sent to the Midi-Control output and the
// serial port, and the MIDI note triggers (on MidiControlInThread) that
// locate, preload and play.
#include "editing/control_track.h"
#include <windows.h>
#include <mmsystem.h>
#include <cstring>
#include "editing/editing_services.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "engine/midi_devices.h"
#include "mixer/mixer_services.h"
#include "session/edl_tables.h"
#include "session/session_format.h"
#include "session/time_displays.h"
#include "shell/critical_sections.h"
#include "shell/main_window.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"

ControlTrackExecutorRecord ControlTrackExecutor = {-1, kNoPosition, 0};

namespace {

int CueCount() { return EdlTables.cues ? EdlTables.cueCount : 0; }

// The bytes of the MIDI cues that fall due in one tick: all of them go to the
// serial port in one write, and to the Midi-Control output in long messages
// that end at a cue's end (FlushGathered below), none longer than the
// output's buffer.
constexpr uint32_t kGatherBytes = 65536;
uint8_t Gathered[kGatherBytes];

struct GatherState {
  uint32_t count;      // bytes gathered
  uint32_t midiSent;   // of them, handed to the Midi-Control output
};

void SendGatheredMidi(GatherState* g) {
  if (g->count > g->midiSent) SendMidiControlLongMessage(Gathered + g->midiSent, static_cast<int>(g->count - g->midiSent));
  g->midiSent = g->count;
}

void FlushGathered(GatherState* g) {
  SendGatheredMidi(g);
  WriteControlTrackComPort(Gathered, g->count);
  g->count = g->midiSent = 0;
}

// Adds one cue's bytes: the MIDI message so far goes out first when they
// would not fit in it, and everything when the gather buffer is full.
void GatherCueBytes(GatherState* g, const uint8_t* bytes, uint32_t n) {
  if (g->count + n > kGatherBytes) FlushGathered(g);
  if (g->count + n - g->midiSent > kMidiLongBufferBytes) SendGatheredMidi(g);
  std::memcpy(Gathered + g->count, bytes, n);
  g->count += n;
}

void FollowUpAndStop(int action, SamplePosition argument) {
  if (action != kFollowNone) {
    EngineControl.followUpArgument[0] = static_cast<int32_t>(argument);
    PendingFollowUpAction = action;
  }
  StopEngine(kStopCue);
}

// The first cue-location cue after index i, or -1.
int NextCueLocation(int i) {
  for (int k = i + 1; k < CueCount(); ++k) {
    const int c = EdlTables.cues[k].command;
    if (c >= kCtCueLocation && c <= kCtCueLocationPlay) return k;
  }
  return -1;
}

bool MessageBoxOnScreen() { return Shell.messageBoxUp && Shell.messageBoxWindow; }

void PostKeyToMessageBox(WPARAM key) {
  PostMessageA(Shell.messageBoxWindow, WM_KEYDOWN, key, 0);
  PostMessageA(Shell.messageBoxWindow, WM_KEYUP, key, 0);
}

void PostStartTransport(WPARAM argument) { PostMessageA(Shell.mainWindow, kMsgStartTransport, argument, 0); }

void RunControlTrackCueEntry(int index, int noteOff) {
  ControlTrackEntry e;
  {
    // A trigger note runs on the MIDI thread while the interface thread may
    // add, move or delete cues: the copy is taken under the table's lock.
    CueTableGuard guard;
    if (index < 0 || index >= CueCount()) return;
    e = EdlTables.cues[index];
  }
  SelectControlTrackEntry(index);
  const bool idle = EngineIdle();
  if (idle) {
    MtCursor = MtPendingCursor = e.position;
    UpdateMtCursorPosition();
    ShowCurrentTime(e.position, SessionSampleRate, 1, 0, 0);
    RefreshMixerFromAutomation(e.position, 0);
  }
  switch (e.command) {
    case kCtCueLocation:
      if (!idle) FollowUpAndStop(kFollowLocate, e.position);
      break;
    case kCtCueLocationPreLoad:
      if (idle) {
        ControlTrackConfirmPending = kConfirmNone;
        PostStartTransport(1);
      } else {
        FollowUpAndStop(kFollowLocatePreloadPlay, e.position);
      }
      break;
    case kCtCueLocationPlay:
      // A note-off cue's start asks for the preload prompt, which the
      // note's release is then awaited to confirm.
      ControlTrackConfirmPending = noteOff == 1 ? kConfirmAwaitingRelease : kConfirmNone;
      if (idle) PostStartTransport(noteOff == 1 ? 1 : 0);
      else FollowUpAndStop(noteOff == 1 ? kFollowLocatePreloadPlay : kFollowLocatePlay, e.position);
      break;
    default: break;
  }
}

}  // namespace

void ResetControlTrackPlayCursor(SamplePosition start) {
  int i = 0;
  while (i < CueCount() && EdlTables.cues[i].position < start) ++i;
  {
    CueTableGuard guard;
    ControlTrackExecutor.next = i;
    ControlTrackExecutor.due = i < CueCount() ? EdlTables.cues[i].position : kNoPosition;
    ControlTrackExecutor.played = start > 0 ? start - 1 : 0;
  }
  SelectControlTrackEntriesAtPosition(MtCursor, -1);
}

void ExecuteDueControlTrackEntries(SamplePosition p) {
  ControlTrackExecutorRecord& x = ControlTrackExecutor;
  x.played = p;
  if (x.due == kNoPosition || p < x.due) return;   // the 1 ms tick's usual case
  GatherState gathered = {0, 0};
  SamplePosition selectAt = kNoPosition;
  int stopAction = -1;
  SamplePosition stopArgument = 0;
  {
    CueTableGuard guard;
    while (!EngineStopPending() && x.due != kNoPosition && p >= x.due) {
      if (x.next < 0 || x.next >= CueCount()) {
        x.due = kNoPosition;
        break;
      }
      const ControlTrackEntry& e = EdlTables.cues[x.next];
      if (!ControlTrackTriggerSettings.outputBypass) {
        switch (e.command) {
          case kCtStop: stopAction = kFollowNone; break;
          case kCtStopPreLoad: stopAction = kFollowPreloadPlay; break;
          case kCtStopCueNext:
          case kCtStopCueNextPreLoad: {
            const int k = NextCueLocation(x.next);
            stopAction = k < 0 ? kFollowNone : e.command == kCtStopCueNext ? kFollowLocate : kFollowLocatePreloadPlay;
            if (k >= 0) stopArgument = EdlTables.cues[k].position;
            break;
          }
          case kCtCueBeginningPlay:
            EngineControl.locateTarget = 0;
            stopAction = kFollowRestartPlay;   // argument 0: the locate target
            break;
          default:
            if (IsMidiGroup(e.command) && e.parameterCount > 0) {
              uint32_t n = static_cast<uint32_t>(e.parameterCount);
              if (n > kControlTrackParameterBytes) n = kControlTrackParameterBytes;
              GatherCueBytes(&gathered, e.parameters, n);
            }
            break;
        }
      }
      selectAt = x.due;
      if (stopAction >= 0) {   // a stop ends the pass: cues after it at its position do not run
        x.due = kNoPosition;
        break;
      }
      ++x.next;
      x.due = x.next < CueCount() ? EdlTables.cues[x.next].position : kNoPosition;
    }
  }
  FlushGathered(&gathered);
  if (stopAction >= 0) FollowUpAndStop(stopAction, stopArgument);
  // The list follows (its messages wait for the user-interface thread, so not under the lock).
  if (selectAt != kNoPosition) SelectControlTrackEntriesAtPosition(selectAt, ControlTrackListSelection);
}

int HandleControlTrackMidiNoteOn(int channel, int note, int) {
  ControlTrackTriggerRecord& t = ControlTrackTriggerSettings;
  if (!t.receiveActive || channel != t.receiveChannel) return 0;
  if (note < 0 || note > 127) return 1;
  t.lastNote = note;
  if (ControlTrackNoteMenuOpen()) {
    ShowControlTrackHeaderNote(note);
    return 1;
  }
  if (note == t.globalPlayNote) {
    if (!MessageBoxOnScreen()) {
      if (FirstArmedRecordTrack() >= 0) PostMessageA(Shell.mainWindow, kMsgRecordAction, 0, 3);
      else PostStartTransport(0);
    } else if (EngineControl.preloadPrompt) {
      PostKeyToMessageBox(VK_RETURN);
    }
    return 1;
  }
  if (note == t.globalStopNote) {
    if (!MessageBoxOnScreen()) PressMtStopButton();
    else if (EngineControl.preloadPrompt) PostKeyToMessageBox(VK_ESCAPE);
    return 1;
  }
  if (MessageBoxOnScreen() && EngineControl.preloadPrompt) PostKeyToMessageBox(VK_ESCAPE);
  const int index = ControlTrackTriggerMap.cue[note];
  if (index < 0) return 0;
  RunControlTrackCueEntry(index, ControlTrackTriggerMap.noteOff[note]);
  return 1;
}

int HandleControlTrackMidiNoteOff(int channel, int note, int) {
  const ControlTrackTriggerRecord& t = ControlTrackTriggerSettings;
  if (!t.receiveActive || channel != t.receiveChannel) return 0;
  if (note < 0 || note > 127) return 1;
  if (ControlTrackTriggerMap.noteOff[note] == 1 && note == t.lastNote) {
    // Only the preload prompt of the start this note asked for is confirmed.
    if (MessageBoxOnScreen()) {
      if (EngineControl.preloadPrompt) PostKeyToMessageBox(VK_RETURN);
    } else {
      int32_t awaited = kConfirmAwaitingRelease;
      ControlTrackConfirmPending.compare_exchange_strong(awaited, kConfirmReleased);
    }
  }
  return 1;
}
