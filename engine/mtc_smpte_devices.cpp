// The MTC and SMPTE devices, the quarter-frame collector and the start and
// stop of MTC listening (see mtc_smpte_devices.h for the threads).
#include "engine/mtc_smpte_devices.h"
#include <cstdlib>
#include <cstring>
#include "engine/asio_driver_layer.h"
#include "engine/midi_calls.h"
#include "engine/midi_devices.h"
#include "engine/sync_modes.h"
#include "engine/wave_device_calls.h"
#include "session/session_format.h"
#include "session/time_base.h"
#include "session/time_displays.h"
#include "shell/main_window.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/worker_threads.h"

// Holds the MTC ports and turns incoming quarter frames into one packed time-code word. A start of
// listening clears the trigger state and the collector, then opens the input; from then on the
// MIDI callback fills the collector, stores the word and resumes the sync-in thread. The word is a
// single atomic, so a reader never gets the hours of one time with the frames of another. Handles
// marked as shared are borrowed from the Midi-Control ports and must be dropped here, not closed.
SyncDeviceSet SyncDevices = {};

namespace {

// Frames per second of an incoming rate code; 0 for one not recognised.
int FramesPerSecondOf(int rateCode) {
  switch (rateCode) {
    case kSmpte25: return 25;
    case kSmpte24: return 24;
    case kSmpte30NonDrop: case kSmpte30Drop: case kSmpte2997NonDrop: case kSmpte2997Drop: return 30;
    default: return 0;
  }
}

bool DropRate(int rateCode) { return rateCode == kSmpte30Drop || rateCode == kSmpte2997Drop; }

// Piece 7's rate field (bits 3-1) as a SmpteRateCode; the 29.97 codes 4 and 5
// are the ones the program's own generator sends.
int RateCodeOfBits(int v) {
  static const int kCodes[8] = {kSmpte24, kSmpte25, kSmpte30Drop, kSmpte30NonDrop, kSmpte2997Drop, kSmpte2997NonDrop, 7, 7};
  return kCodes[v & 7];
}

void AddFrames(MtcCollector& c, int n) {
  const int fps = TimeBase.framesPerSecond > 0 ? TimeBase.framesPerSecond : 30;
  c.frames += n;
  // With 30 frames a second, 29 plus 2 leaves frame 1 of the next second. The frame count comes
  // from the session's time base, or is 30 while that is unset.
  while (c.frames >= fps) {
    c.frames -= fps;
    if (++c.seconds >= 60) {
      c.seconds = 0;
      if (++c.minutes >= 60) {
        c.minutes = 0;
        c.hours++;
      }
    }
  }
  // Drop-frame counting has no frames 0 and 1 at the start of a minute, except each tenth: one
  // frame after 00:00:59:29 is 00:01:00:02.
  if (DropRate(c.incomingRate) && c.frames < 2 && c.seconds == 0 && c.minutes % 10 != 0) c.frames = 2;
}

void StoreWord(const MtcCollector& c) {
  // Stored before the thread is resumed, so that it wakes to the new word. 01:02:03:04 becomes
  // 0x01020304, and a later time compares higher.
  SyncDevices.incomingWord.store((uint32_t)c.hours << 24 | (uint32_t)c.minutes << 16 | (uint32_t)c.seconds << 8 |
                                 (uint32_t)c.frames);
  ResumeWorkerThread(kSyncInThread);
}

// Both starts of listening.
int StartListening(bool chase) {
  SyncTriggerState& s = SyncTrigger;
  s.triggered.store(0);
  SyncDevices.incomingWord.store(0);
  s.previousWord = 0;
  s.watchdogWord = 0;
  IncomingTimeCode = {0, 0, 0, 0};
  MtcCollector& c = SyncDevices.collector;
  // The collector must be cleared before OpenMtcIn starts the input, since the callback writes
  // these fields from another thread as soon as messages arrive.
  c.expected = 0;
  c.complete = 0;
  c.hours = c.minutes = c.seconds = c.frames = 0;
  if (chase) s.target.store(-1);
  if (OpenMtcIn() != 0) return 1;
  SyncWaitingForTrigger = !chase;
  DrawSyncWaitCaption();
  ShowIncomingTimeCode(1, 0);
  WorkerThreads[kSyncWatchdogThread].suspendRequest.store(0);
  ResumeWorkerThread(kSyncWatchdogThread);
  s.delayCounter = Working.mtcTriggerDelayFrames;
  SyncWaiting = true;
  s.listening = true;
  if (Shell.mainWindow) PostMessageA(Shell.mainWindow, kMsgSyncWaitIndicator, 0, 0);
  return 0;
}

void StopListening() {
  SyncTriggerState& s = SyncTrigger;
  WorkerThreads[kSyncWatchdogThread].suspendRequest.store(1);
  CloseMtcIn();
  SyncDevices.mtcInLetGo = false;
  SyncWaiting = false;
  s.triggered.store(0);
  s.listening = false;
  ShowMarkedTime(SessionSampleRate, 1, 0, 0);
  DrawTimeStatusCaption();
  if (Shell.mainWindow) PostMessageA(Shell.mainWindow, kMsgSyncWaitIndicator, 0, 0);
}

}  // namespace

void InitSyncDevices() {
  SyncDeviceSet& d = SyncDevices;
  if (!d.mtcHeader) d.mtcHeader = (MIDIHDR*)std::calloc(1, sizeof(MIDIHDR));
  if (d.mtcHeader && !d.mtcBuffer) d.mtcBuffer = (char*)std::calloc(kMtcBurstBufferBytes, 1);
  ResolveSmpteWaveSlots();
  if (SyncMode == kSyncModeChaseFromMtc) StartMtcChaseTrigger();
}

void ReleaseSyncDevices() {
  StopMtcChaseTrigger();
  SyncDeviceSet& d = SyncDevices;
  std::free(d.mtcHeader);
  std::free(d.mtcBuffer);
  d.mtcHeader = nullptr;
  d.mtcBuffer = nullptr;
}

void ResolveSmpteWaveSlots() {
  // Cleared first, so an empty name, or one that no assigned slot carries, leaves LTC without an
  // output.
  SyncDevices.ltcOutSlot = -1;
  if (Prefs.smpteOutName[0] == 0) return;
  for (int s = 0; s < 8; s++) {
    if (Prefs.waveOutId[s] < 0) continue;
    if (std::strncmp(Prefs.waveOutName[s], Prefs.smpteOutName, sizeof Prefs.smpteOutName) == 0) {
      SyncDevices.ltcOutSlot = s;
      return;
    }
  }
}

int LtcOutputSlot() { return SyncDevices.ltcOutSlot; }

int OpenMtcOut() {
  SyncDeviceSet& d = SyncDevices;
  if (Prefs.mtcOutId < 0) {
    ShowWarning("Sync MTC Device Out Is Un-Assigned!", MidiCalls.messageBox);
    return 1;
  }
  // Borrows the open Midi-Control handle instead of opening the same device twice. If that port is
  // not open, the code goes on to open a handle of its own.
  if (Prefs.mtcOutId == Prefs.midiControlOutId && MidiDevices.controlOut) {
    d.mtcOut = MidiDevices.controlOut;
    d.mtcOutShared = true;
    return 0;
  }
  if (d.mtcOut && !d.mtcOutShared) MidiCalls.outClose(d.mtcOut);
  d.mtcOut = nullptr;
  d.mtcOutShared = false;
  HMIDIOUT h = nullptr;
  if (MidiCalls.outOpen(&h, (UINT)Prefs.mtcOutId, (DWORD_PTR)Shell.mainWindow, 0, CALLBACK_WINDOW) != MMSYSERR_NOERROR) {
    ShowWarning("Sync MTC Device Out Driver Is Currently Not Available!", MidiCalls.messageBox);
    return 1;
  }
  MidiCalls.outReset(h);
  d.mtcOut = h;
  return 0;
}

void CloseMtcOut() {
  SyncDeviceSet& d = SyncDevices;
  if (!d.mtcOut) return;
  if (!d.mtcOutShared) {
    // The reset returns any long-message buffers still queued; midiOutClose fails while there are
    // some.
    MidiCalls.outReset(d.mtcOut);
    MidiCalls.outClose(d.mtcOut);
  }
  d.mtcOut = nullptr;
  d.mtcOutShared = false;
}

void ForgetSharedMtcOut(HMIDIOUT handle) {
  if (SyncDevices.mtcOutShared && SyncDevices.mtcOut == handle) {
    SyncDevices.mtcOut = nullptr;
    SyncDevices.mtcOutShared = false;
  }
}

int OpenMtcIn() {
  SyncDeviceSet& d = SyncDevices;
  if (Prefs.mtcInId < 0) {
    ShowWarning("Attempt To Open An Un-Assigned Midi In Device!", MidiCalls.messageBox);
    return 1;
  }
  // No callback is set here for a borrowed handle; MtcInputUsesHandle is how its receiver can tell
  // that quarter frames on it belong to the MTC input.
  if (Prefs.mtcInId == Prefs.midiControlInId && MidiDevices.controlIn) {
    d.mtcIn = MidiDevices.controlIn;
    d.mtcInShared = true;
    return 0;
  }
  if (d.mtcIn && !d.mtcInShared) {
    MidiCalls.inReset(d.mtcIn);
    MidiCalls.inClose(d.mtcIn);
  }
  d.mtcIn = nullptr;
  d.mtcInShared = false;
  HMIDIIN h = nullptr;
  if (MidiCalls.inOpen(&h, (UINT)Prefs.mtcInId, (DWORD_PTR)MtcSyncInProc, 0, CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
    ShowWarning("Sync MTC Device In Driver Is Currently Not Available!", MidiCalls.messageBox);
    return 1;
  }
  MidiCalls.inReset(h);
  d.mtcIn = h;
  MidiCalls.inStart(h);
  return 0;
}

void CloseMtcIn() {
  SyncDeviceSet& d = SyncDevices;
  if (d.mtcIn && !d.mtcInShared) {
    HMIDIIN h = d.mtcIn;
    // Cleared before the port shuts down, so MtcInputUsesHandle already denies the handle during
    // the reset and close.
    d.mtcIn = nullptr;
    MidiCalls.inReset(h);
    MidiCalls.inClose(h);
  }
  d.mtcIn = nullptr;
  d.mtcInShared = false;
}

// The null test keeps a null handle from matching an MTC input that is not open.
bool MtcInputUsesHandle(HMIDIIN handle) { return handle && SyncDevices.mtcIn == handle; }

void LetGoOfMtcInput() {
  SyncDeviceSet& d = SyncDevices;
  // An input on its own handle and a different device does not stand in the way of the
  // Midi-Control change and stays open.
  if (!d.mtcIn || (!d.mtcInShared && Prefs.mtcInId != Prefs.midiControlInId)) return;
  CloseMtcIn();
  d.mtcInLetGo = true;
}

void RetakeMtcInput() {
  SyncDeviceSet& d = SyncDevices;
  if (!d.mtcInLetGo) return;
  d.mtcInLetGo = false;
  if (SyncTrigger.listening) OpenMtcIn();
}

void CALLBACK MtcSyncInProc(HMIDIIN, UINT message, DWORD_PTR, DWORD_PTR p1, DWORD_PTR) {
  if (message != MIM_DATA || (p1 & 0xFF) != 0xF1) return;
  MtcCollector& c = SyncDevices.collector;
  const uint8_t data = (uint8_t)((p1 >> 8) & 0x7F);
  // The upper three bits number the piece and the lower four carry its value: data 0x35 is piece 3
  // with value 5.
  const int piece = data >> 4;
  if (piece != c.expected) {
    // Out of order: collection starts again at the next piece 0, which may be this one.
    c.expected = 0;
    if (piece != 0) return;
  }
  c.piece[piece] = data & 0x0F;
  c.expected = piece + 1;
  if (piece == 7) {
    c.expected = 0;
    // Piece 7 holds the rate in bits 3-1 and the top bit of the hours in bit 0: a value of 3 gives
    // rate bits 1 and, with 4 in piece 6, the hour 20.
    const int v = (c.piece[7] >> 1) & 7;
    const int rate = RateCodeOfBits(v);
    const int fps = FramesPerSecondOf(rate);
    const int frames = c.piece[1] * 16 + c.piece[0];
    const int seconds = c.piece[3] * 16 + c.piece[2];
    const int minutes = c.piece[5] * 16 + c.piece[4];
    const int hours = (c.piece[7] & 1) * 16 + c.piece[6];
    // A cycle that is not a time code at its own rate is not taken.
    if (fps == 0 || frames >= fps || seconds >= 60 || minutes >= 60 || hours >= 24) {
      // Keeps the next piece 3 from advancing a time that was not accepted.
      c.complete = 0;
      return;
    }
    c.rawRateBits = v;
    c.incomingRate = rate;
    c.frames = frames;
    c.seconds = seconds;
    c.minutes = minutes;
    c.hours = hours;
    c.complete = 1;
    // Eight quarter frames last two frames, so the time they spell is that old once complete.
    AddFrames(c, 2);
    StoreWord(c);
  } else if (piece == 3 && c.complete) {
    // Halfway through the next cycle one more frame has passed. A cycle sent as frame 10 gives 12
    // at its piece 7 and 13 here, and the following cycle, sent as 12, gives 14.
    AddFrames(c, 1);
    StoreWord(c);
  }
}

int StartMtcTrigger() {
  if (SyncMode != kSyncModeTriggerFromMtc) return 0;
  return StartListening(false);
}

int StartMtcChaseTrigger() {
  if (SyncMode != kSyncModeChaseFromMtc) return 0;
  return StartListening(true);
}

void StopMtcTrigger() {
  if (SyncMode != kSyncModeTriggerFromMtc) return;
  // Off the user-interface thread the stop is only posted, so listening may still be on when this
  // returns.
  if (!OnUiThread()) return PostSyncStopListening();
  StopListening();
}

void StopMtcChaseTrigger() {
  // The mode must still be the one that listening started in: after SyncMode changes, this does
  // nothing.
  if (SyncMode != kSyncModeChaseFromMtc) return;
  if (!OnUiThread()) return PostSyncStopListening();
  StopListening();
}

void FillMidiDeviceCombos(HWND controlIn, HWND controlOut, int inId, int outId) {
  FillMidiInCombo(controlIn, inId);
  FillMidiOutCombo(controlOut, outId);
}

namespace {
bool WaveInName(UINT id, char* name, int size) {
  WAVEINCAPSA caps = {};
  if (WaveCalls.inGetDevCaps(id, &caps, sizeof caps) != MMSYSERR_NOERROR) return false;
  // Cuts a longer name to size - 1 characters and terminates it.
  lstrcpynA(name, caps.szPname, size);
  return true;
}
bool WaveOutName(UINT id, char* name, int size) {
  WAVEOUTCAPSA caps = {};
  if (WaveCalls.outGetDevCaps(id, &caps, sizeof caps) != MMSYSERR_NOERROR) return false;
  lstrcpynA(name, caps.szPname, size);
  return true;
}
}  // namespace

void FillSyncDeviceCombos(HWND combos[4], const int32_t ids[4]) {
  FillMidiInCombo(combos[0], ids[0]);
  FillMidiOutCombo(combos[1], ids[1]);
  // Under ASIO the SMPTE devices are channel pairs of the driver, named as
  // the wave slots are, so that the LTC output finds its slot by name.
  if (Prefs.asioDriver) {
    FillAsioSyncCombos(combos[2], combos[3], ids[2], ids[3]);
    return;
  }
  FillDeviceCombo(combos[2], WaveCalls.inGetNumDevs(), WaveInName, ids[2]);
  FillDeviceCombo(combos[3], WaveCalls.outGetNumDevs(), WaveOutName, ids[3]);
}
