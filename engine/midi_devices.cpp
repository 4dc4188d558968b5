// Midi-Control in and out, the MIDI record inputs and their callbacks (see
// midi_devices.h for the threads).
#include "engine/midi_devices.h"
#include <cstdlib>
#include <cstring>
#include "editing/editing_services.h"
#include "engine/midi_calls.h"
#include "engine/mtc_smpte_devices.h"
#include "mixer/mixer_services.h"
#include "shell/main_menu.h"
#include "session/time_displays.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"
#include "shell/critical_sections.h"
#include "shell/shell_state.h"
#include "shell/worker_threads.h"

// The initialiser is positional: each entry must stand where MidiDeviceCalls declares its field,
// inputs first, then outputs, then the message box.
const MidiDeviceCalls kWinmmMidiCalls = {
    midiInGetNumDevs, midiInGetDevCapsA, midiInOpen,   midiInClose,    midiInStart,
    midiInReset,      midiOutGetNumDevs, midiOutGetDevCapsA, midiOutOpen, midiOutClose,
    midiOutReset,     midiOutShortMsg,   midiOutLongMsg, midiOutPrepareHeader, midiOutUnprepareHeader,
    ShowMessageBox,
};
MidiDeviceCalls MidiCalls = kWinmmMidiCalls;

MidiDeviceSet MidiDevices = {};

namespace {

// Steps by one whole record and wraps to 0 at the end. Both ring sizes are multiples of their
// record, so no record is split: 3069 + 3 and 3064 + 8 both reach 3072 and give 0.
uint32_t NextRingOffset(uint32_t offset, uint32_t step, uint32_t size) {
  offset += step;
  return offset >= size ? 0 : offset;
}

// Closes the Midi-Control input; an MTC input listening through it takes
// its device back on its own unless every MIDI device is closing.
void CloseControlInput(bool retakeMtc) {
  MidiDeviceSet& m = MidiDevices;
  if (m.controlIn) {
    // The MTC input may be using this same handle, so it has to let go before the handle is
    // closed.
    LetGoOfMtcInput();
    HMIDIIN h = m.controlIn;
    MidiCalls.inReset(h);
    MidiCalls.inClose(h);
    m.controlIn = nullptr;
    if (retakeMtc) RetakeMtcInput();
  }
  // Equal offsets mean an empty ring, so messages not yet read are dropped with the port.
  m.ringRead.store(m.ringWrite.load());
}

// Makes a header of the pool free: true when it was never sent or the
// output has handed it back (it is unprepared then). Waits up to waitMs
// for a header the output still holds.
bool ReleaseLongHeader(HMIDIOUT out, MIDIHDR* h, DWORD waitMs) {
  // The pool comes zeroed from calloc, so a header that was never sent has no prepared flag and is
  // free at once.
  if (!(h->dwFlags & MHDR_PREPARED)) return true;
  const DWORD start = GetTickCount();
  for (;;) {
    // Only MIDIERR_STILLPLAYING means the output still holds the header. Any other result, errors
    // included, ends the wait, and clearing the flags marks the header free.
    if (MidiCalls.outUnprepare(out, h, sizeof *h) != MIDIERR_STILLPLAYING) {
      h->dwFlags = 0;
      return true;
    }
    // With waitMs 0 this makes one attempt and never sleeps. The unsigned subtraction stays right
    // when the tick count wraps.
    if (GetTickCount() - start >= waitMs) return false;
    Sleep(1);
  }
}

// A header the output has handed back, searched from the one after the last
// sent, so that the headers are used in turn; waits kMidiLongHeaderWaitMs
// when every one is still queued. Null when none came back.
MIDIHDR* FreeLongHeader(HMIDIOUT out) {
  MidiDeviceSet& m = MidiDevices;
  const DWORD start = GetTickCount();
  for (;;) {
    for (int k = 0; k < kMidiLongHeaders; k++) {
      // With nextLongHeader at 14 the search tries 14, 15, 0, 1 and so on; if 15 is the free one,
      // the next search starts at 0.
      const int i = (m.nextLongHeader + k) % kMidiLongHeaders;
      MIDIHDR* h = &m.longHeaders[i];
      if (ReleaseLongHeader(out, h, 0)) {
        m.nextLongHeader = (i + 1) % kMidiLongHeaders;
        return h;
      }
    }
    // The time limit covers the whole search, not each header, because every header is only polled
    // with a wait of 0.
    if (GetTickCount() - start >= kMidiLongHeaderWaitMs) return nullptr;
    Sleep(1);
  }
}

}  // namespace

void OpenMidiDevices() {
  MidiDeviceSet& m = MidiDevices;
  // Each allocation is tried only if the one before it succeeded. A failure leaves the later
  // pointers null, and the opens, sends and callbacks test those pointers before using them.
  m.controlRing = (uint8_t*)std::calloc(kMidiControlRingBytes, 1);
  if (m.controlRing) m.longHeaders = (MIDIHDR*)std::calloc(kMidiLongHeaders, sizeof(MIDIHDR));
  if (m.longHeaders) m.longBuffers = (char*)std::calloc(kMidiLongHeaders, kMidiLongBufferBytes);
  if (m.longBuffers) {
    for (MidiRecordInput& r : m.record) {
      r.buffer = (uint8_t*)std::calloc(kMidiRecordBufferBytes, 1);
      if (!r.buffer) break;   // the rest stay unallocated, and unused
    }
  }
  if (m.longHeaders && m.longBuffers) {
    for (int i = 0; i < kMidiLongHeaders; i++) {
      // Gives header i its fixed slice of the one block: header 3 starts at byte 6144.
      m.longHeaders[i].lpData = m.longBuffers + static_cast<size_t>(i) * kMidiLongBufferBytes;
      m.longHeaders[i].dwBufferLength = kMidiLongBufferBytes;
    }
  }
  m.nextLongHeader = 0;
  // No value yet: a record with a selector applies only after its controller 98 has come.
  for (int32_t& v : m.controller98) v = -1;
  m.controlIn = nullptr;
  m.controlOut = nullptr;
  m.ringWrite.store(0);
  m.ringRead.store(0);
  for (MidiRecordInput& r : m.record) {
    r.handle = nullptr;
    r.write.store(0);
  }
  // The ports open last, because a callback may write to the ring as soon as its input starts; the
  // buffers and offsets must be ready by then.
  if (Working.midiControlInActive) OpenMidiControlIn();
  if (Working.midiControlOutActive) OpenMidiControlOut();
  RetakeMtcInput();   // listening that went on while the devices were closed
}

void CloseMidiDevices() {
  MidiDeviceSet& m = MidiDevices;
  // Must come first, while the port is still open to carry the final state.
  if (m.controlOut) SendFinalStateToController();
  CloseControlInput(false);
  CloseMidiControlOut();
  for (int d = 0; d < kMidiRecordDevices; d++) {
    uint32_t ignored = 0;
    CloseMidiRecordInput(d, &ignored);
  }
  // Freed only after the ports are closed: the callbacks write into the rings, and queued headers
  // point into longBuffers.
  std::free(m.controlRing);
  std::free(m.longHeaders);
  std::free(m.longBuffers);
  m.controlRing = nullptr;
  m.longHeaders = nullptr;
  m.longBuffers = nullptr;
  for (MidiRecordInput& r : m.record) {
    std::free(r.buffer);
    r.buffer = nullptr;
  }
}

int OpenMidiControlIn() {
  MidiDeviceSet& m = MidiDevices;
  // Returns 1 when the input is switched off as well, so a caller has to set midiControlInActive
  // before it opens.
  if (!Working.midiControlInActive) return 1;
  if (Prefs.midiControlInId < 0) {
    ShowWarning("Attempt To Open An Un-Assigned Midi In Device!", MidiCalls.messageBox);
    return 1;
  }
  if (!m.controlRing) return 1;
  // An MTC input may hold the device: it shares the new handle after.
  LetGoOfMtcInput();
  // Passing false keeps the MTC input from taking the device back before the new handle exists;
  // RetakeMtcInput below does that on success and on failure.
  CloseControlInput(false);
  HMIDIIN h = nullptr;
  if (MidiCalls.inOpen(&h, (UINT)Prefs.midiControlInId, (DWORD_PTR)MidiControlInProc, 0, CALLBACK_FUNCTION) !=
      MMSYSERR_NOERROR) {
    ShowWarning("MIDI Device In Driver Is Currently Not Available!", MidiCalls.messageBox);
    m.controlIn = nullptr;
    RetakeMtcInput();
    return 1;
  }
  MidiCalls.inReset(h);
  // Empties the ring before inStart, so that messages from an earlier opening are not taken for
  // new ones.
  m.ringRead.store(m.ringWrite.load());
  m.controlIn = h;
  MidiCalls.inStart(h);
  RetakeMtcInput();
  return 0;
}

void CloseMidiControlIn() { CloseControlInput(true); }

int OpenMidiControlOut() {
  MidiDeviceSet& m = MidiDevices;
  if (!Working.midiControlOutActive) return 1;
  if (Prefs.midiControlOutId < 0) {
    ShowWarning("Attempt To Open An Un-Assigned Out Device!", MidiCalls.messageBox);
    return 1;
  }
  // Reopening closes the current port first, which also releases its queued headers and clears
  // directMode.
  CloseMidiControlOut();
  HMIDIOUT h = nullptr;
  if (MidiCalls.outOpen(&h, (UINT)Prefs.midiControlOutId, (DWORD_PTR)Shell.mainWindow, 0, CALLBACK_WINDOW) !=
      MMSYSERR_NOERROR) {
    ShowWarning("MIDI Device Out Driver Is Currently Not Available!", MidiCalls.messageBox);
    m.controlOut = nullptr;
    return 1;
  }
  MidiCalls.outReset(h);
  m.controlOut = h;
  return 0;
}

void (*MidiControlOutClosingHook)() = nullptr;

void CloseMidiControlOut() {
  MidiDeviceSet& m = MidiDevices;
  if (!m.controlOut) return;
  if (MidiControlOutClosingHook) MidiControlOutClosingHook();
  // An MTC output that shares the handle loses it with the port.
  ForgetSharedMtcOut(m.controlOut);
  // SendMidiControlLongMessage holds the same lock, so a message under way finishes its pieces
  // before the reset. A send that gets the lock afterwards finds controlOut null and returns 0.
  LockGuard guard(ControllerOutLock);
  // The reset hands every queued long message back; then the pool's headers
  // are released before the port closes.
  MidiCalls.outReset(m.controlOut);
  if (m.longHeaders) {
    // Headers must be unprepared while the handle is still valid. Each one may wait up to
    // kMidiLongHeaderWaitMs.
    for (int i = 0; i < kMidiLongHeaders; i++) ReleaseLongHeader(m.controlOut, &m.longHeaders[i], kMidiLongHeaderWaitMs);
  }
  MidiCalls.outClose(m.controlOut);
  m.controlOut = nullptr;
  ControllerSurface.directMode = 0;
}

int SendMidiControlLongMessage(const unsigned char* bytes, int count) {
  if (!bytes || count <= 0) return 0;
  LockGuard guard(ControllerOutLock);
  MidiDeviceSet& m = MidiDevices;
  // Tested under the lock, since the port may have closed while this thread waited for it.
  if (!m.controlOut || !m.longHeaders || !m.longBuffers || ControllerOutClosingElsewhere()) return 0;
  int sent = 0;
  while (sent < count) {
    MIDIHDR* h = FreeLongHeader(m.controlOut);
    if (!h) break;   // the output has kept every header queued: the rest is given up
    // 5000 bytes go out as pieces of 2048, 2048 and 904.
    const int n = count - sent < (int)kMidiLongBufferBytes ? count - sent : (int)kMidiLongBufferBytes;
    // The bytes are copied because the output reads them after this call returns; the caller may
    // reuse its own buffer at once.
    std::memcpy(h->lpData, bytes + sent, static_cast<size_t>(n));
    // The output sends dwBufferLength bytes, so the length is set anew for each piece; a header
    // may still carry the length of a shorter one.
    h->dwBufferLength = static_cast<DWORD>(n);
    h->dwBytesRecorded = static_cast<DWORD>(n);
    h->dwUser = 0;
    h->dwFlags = 0;
    if (MidiCalls.outPrepare(m.controlOut, h, sizeof *h) != MMSYSERR_NOERROR) break;
    if (MidiCalls.outLongMsg(m.controlOut, h, sizeof *h) != MMSYSERR_NOERROR) {
      // Not queued: the header is free again at once.
      MidiCalls.outUnprepare(m.controlOut, h, sizeof *h);
      h->dwFlags = 0;
      break;
    }
    // Counted only once the piece is queued, so after a break the result leaves out the piece that
    // failed.
    sent += n;
  }
  return sent;
}

void ToggleMidiControlIn() {
  if (!Working.midiControlInActive) {
    // The flag goes up before the open, which refuses while it is 0, and is taken back if the open
    // fails.
    Working.midiControlInActive = 1;
    if (OpenMidiControlIn() != 0) Working.midiControlInActive = 0;
  } else {
    Working.midiControlInActive = 0;
    CloseMidiControlIn();
  }
  CheckMidiControlMarks();
}

void ToggleMidiControlOut() {
  if (!Working.midiControlOutActive) {
    Working.midiControlOutActive = 1;
    if (OpenMidiControlOut() == 0) {
      CheckMidiControlMarks();
      ScanControllerOutFeatures();
      ScanControllerOutTimeFeature();
      SendTransportStateToController();
      RefreshTimeDisplays();
    } else {
      Working.midiControlOutActive = 0;
      CheckMidiControlMarks();
    }
  } else {
    // Sent before the flag is cleared and the port closed, so the surface still receives it.
    if (MidiDevices.controlOut) SendFinalStateToController();
    Working.midiControlOutActive = 0;
    CloseMidiControlOut();
    CheckMidiControlMarks();
    // What the mapping's scan found goes with the port: no meters or times
    // are queued for a surface that is switched off.
    ControllerSurface.metersToController = 0;
    std::memset(ControllerSurface.timeFeatures, 0, sizeof ControllerSurface.timeFeatures);
  }
}

void ToggleMidiControlFilter(int direction, int kind) {
  if (kind < 1 || kind > 3) return;
  int32_t* flags = direction ? Working.midiControlOutFilter : Working.midiControlInFilter;
  // Kinds 1 to 3 map to entries 0 to 2; the range check above keeps the index inside the array.
  flags[kind - 1] = !flags[kind - 1];
  CheckMidiControlMarks();
}

int OpenMidiRecordInput(int device, uint32_t* portReadOffset) {
  // An id beyond the table opens nothing, and says so.
  if (device < 0 || device >= kMidiRecordDevices) return 1;
  MidiRecordInput& r = MidiDevices.record[device];
  if (!r.buffer) return 1;
  // A device that is already open is shared: a further port only takes the current write offset as
  // its starting point.
  if (!r.handle) {
    HMIDIIN h = nullptr;
    // The device id travels as the callback's instance value, which is how MidiRecordInProc finds
    // the record to write to.
    if (MidiCalls.inOpen(&h, (UINT)device, (DWORD_PTR)MidiRecordInProc, (DWORD_PTR)device, CALLBACK_FUNCTION) !=
        MMSYSERR_NOERROR) {
      ShowWarning("MIDI Device In Driver Is Currently Not Available!", MidiCalls.messageBox);
      return 1;
    }
    MidiCalls.inReset(h);
    r.handle = h;
    MidiCalls.inStart(h);
  }
  if (portReadOffset) *portReadOffset = r.write.load();
  return 0;
}

void CloseMidiRecordInput(int device, uint32_t* portReadOffset) {
  if (device < 0 || device >= kMidiRecordDevices) return;
  MidiRecordInput& r = MidiDevices.record[device];
  if (!r.handle) return;
  HMIDIIN h = r.handle;
  MidiCalls.inReset(h);
  MidiCalls.inClose(h);
  r.handle = nullptr;
  if (portReadOffset) *portReadOffset = r.write.load();
}

bool ReadMidiRecordEvent(int device, uint32_t* portReadOffset, MidiRecordEvent* event) {
  if (device < 0 || device >= kMidiRecordDevices || !portReadOffset) return false;
  MidiRecordInput& r = MidiDevices.record[device];
  // The offset belongs to the calling port, so several ports can read the same events without
  // taking them from each other.
  if (!r.buffer || *portReadOffset == r.write.load()) return false;
  // Guards the copy: an offset with less than a whole event left before the end starts again at 0.
  // Offset 3064 still fits, as 3064 + 8 is exactly 3072.
  if (*portReadOffset + sizeof(MidiRecordEvent) > kMidiRecordBufferBytes) *portReadOffset = 0;
  std::memcpy(event, r.buffer + *portReadOffset, sizeof *event);
  *portReadOffset = NextRingOffset(*portReadOffset, sizeof(MidiRecordEvent), kMidiRecordBufferBytes);
  return true;
}

void CALLBACK MidiControlInProc(HMIDIIN handle, UINT message, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR p2) {
  if (message != MIM_DATA) return;
  MidiDeviceSet& m = MidiDevices;
  // MIM_DATA packs the message into p1, lowest byte first: 0x00643C90 gives status 0x90, data 0x3C
  // and 0x64.
  const uint8_t status = (uint8_t)(p1 & 0xFF);
  if (status == 0xFE) return;   // active sensing
  if (status == 0xF1) {
    // Quarter frames count only when this port is also the MTC input.
    if (MtcInputUsesHandle(handle)) MtcSyncInProc(handle, message, instance, p1, p2);
    return;
  }
  if (!m.controlRing) return;
  uint32_t w = m.ringWrite.load();
  m.controlRing[w] = status;
  m.controlRing[w + 1] = (uint8_t)((p1 >> 8) & 0xFF);
  m.controlRing[w + 2] = (uint8_t)((p1 >> 16) & 0xFF);
  // The new offset is stored only after all three bytes are in place, so the reading thread never
  // sees half a message.
  m.ringWrite.store(NextRingOffset(w, 3, kMidiControlRingBytes));
  ResumeWorkerThread(kMidiControlInThread);
}

void CALLBACK MidiRecordInProc(HMIDIIN, UINT message, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR) {
  // The instance is unsigned, so this one comparison is enough to keep the index within the table.
  if (message != MIM_DATA || instance >= (DWORD_PTR)kMidiRecordDevices) return;
  const uint8_t status = (uint8_t)(p1 & 0xFF);
  if (status == 0xFE || status == 0xF1) return;
  MidiRecordInput& r = MidiDevices.record[instance];
  if (!r.buffer) return;
  // Stamped with the transport position at arrival; the driver's own time stamp is not used.
  MidiRecordEvent e = {(int32_t)TransportPosition.load(), status, (uint8_t)((p1 >> 8) & 0xFF),
                       (uint8_t)((p1 >> 16) & 0xFF), 0};
  uint32_t w = r.write.load();
  std::memcpy(r.buffer + w, &e, sizeof e);
  // Stored after the copy, so a port that sees the new offset finds the whole event there.
  r.write.store(NextRingOffset(w, sizeof e, kMidiRecordBufferBytes));
}

// Copies the message without moving the read offset; it stays in the ring until
// ConsumeMidiControlMessage, so one reader can look and leave it to the next.
bool PeekMidiControlMessage(uint8_t message[3]) {
  MidiDeviceSet& m = MidiDevices;
  uint32_t r = m.ringRead.load();
  if (!m.controlRing || r == m.ringWrite.load()) return false;
  std::memcpy(message, m.controlRing + r, 3);
  return true;
}

void ConsumeMidiControlMessage() {
  MidiDeviceSet& m = MidiDevices;
  uint32_t r = m.ringRead.load();
  // An empty ring must not advance, or the read offset would pass the write offset and old bytes
  // would count as messages.
  if (r == m.ringWrite.load()) return;
  m.ringRead.store(NextRingOffset(r, 3, kMidiControlRingBytes));
}

void DrainMidiNoteTriggers() {
  uint8_t msg[3];
  while (PeekMidiControlMessage(msg)) {
    const uint8_t kind = msg[0] & 0xF0, channel = msg[0] & 0x0F;
    if (kind == 0x80 || kind == 0x90) {
      const ControlTrackTriggerRecord& t = ControlTrackTriggerSettings;
      // A note on another channel, or any note while triggers are off, stays in the ring and ends
      // the drain, which keeps the messages in order for the matcher.
      if (!t.receiveActive || t.receiveChannel != channel) return;
      HandleMidiNoteTrigger(msg[0], msg[1], msg[2]);
    } else if (kind == 0xB0 && msg[1] == 98) {
      // The bytes 0xB2, 98, 5 set controller98[2] to 5.
      MidiDevices.controller98[channel] = msg[2];
    } else {
      return;
    }
    ConsumeMidiControlMessage();
  }
}

void HandleMidiNoteTrigger(uint8_t status, uint8_t note, uint8_t velocity) {
  const int channel = status & 0x0F;
  // In MIDI a note-on with velocity 0 means note-off, so it takes the second branch; a true
  // note-off passes its release velocity on.
  if ((status & 0xF0) == 0x90 && velocity > 0) HandleControlTrackMidiNoteOn(channel, note, velocity);
  else if ((status & 0xF0) == 0x90) HandleControlTrackMidiNoteOff(channel, note, 0);
  else HandleControlTrackMidiNoteOff(channel, note, velocity);
}

void FillDeviceCombo(HWND combo, UINT count, bool (*nameOf)(UINT id, char* name, int size), int selectedId) {
  if (!combo) return;
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM) "Not Assigned");
  for (UINT i = 0; i < count; i++) {
    char name[MAXPNAMELEN] = "";
    // A device whose name can't be read still gets an empty entry. Skipping it would shift the
    // later ones and break the rule that entry i + 1 is device i.
    if (!nameOf(i, name, sizeof name)) name[0] = 0;
    SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)name);
  }
  // Id -1 selects "Not Assigned" at index 0, and id 2 selects index 3.
  SendMessageA(combo, CB_SETCURSEL, (WPARAM)(selectedId + 1), 0);
}

namespace {
bool MidiInName(UINT id, char* name, int size) {
  MIDIINCAPSA caps = {};
  if (MidiCalls.inGetDevCaps(id, &caps, sizeof caps) != MMSYSERR_NOERROR) return false;
  // Cuts a long name to size - 1 characters and always ends it with a zero.
  lstrcpynA(name, caps.szPname, size);
  return true;
}
bool MidiOutName(UINT id, char* name, int size) {
  MIDIOUTCAPSA caps = {};
  if (MidiCalls.outGetDevCaps(id, &caps, sizeof caps) != MMSYSERR_NOERROR) return false;
  lstrcpynA(name, caps.szPname, size);
  return true;
}
}  // namespace

// The device count is asked for at each fill, so the list follows the devices present at that
// moment.
void FillMidiInCombo(HWND combo, int selectedId) { FillDeviceCombo(combo, MidiCalls.inGetNumDevs(), MidiInName, selectedId); }
void FillMidiOutCombo(HWND combo, int selectedId) { FillDeviceCombo(combo, MidiCalls.outGetNumDevs(), MidiOutName, selectedId); }
