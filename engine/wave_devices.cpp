// The MME and Tavix wave device layer (see wave_devices.h for the threads).
#include "engine/wave_devices.h"
#include <cassert>
#include <cstring>
#include "engine/asio_driver_layer.h"
#include "engine/wave_device_calls.h"
#include "engine/engine_services.h"
#include "engine/track_chains.h"
#include "session/session_services.h"
#include "editing/editing_services.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/worker_threads.h"

// Opens, primes, starts, stops and closes up to kWaveSlotCount stereo wave devices per direction,
// and moves their ring offsets as buffers complete. A run opens its devices, sizes itself in
// InitStreamBuffers, then calls PrimeWaveDevices, which queues the headers and starts the devices
// unless a sync trigger is pending; StopWaveDevices must bring the running count to zero before a
// close takes effect. The driver's callback only records an event, and ServiceWaveEventRing later
// hands it to HandleWaveBufferDone, which queues the header again. Tavix devices report through a
// status block instead, polled by UpdateTavixPositionAndDrift. When an ASIO driver is selected,
// the main device steps are passed to the ASIO layer.
const WaveDeviceCalls kWinmmWaveCalls = {
    waveOutGetNumDevs, waveOutGetDevCapsA, waveOutOpen, waveOutClose, waveOutPrepareHeader,
    waveOutUnprepareHeader, waveOutWrite, waveOutPause, waveOutRestart, waveOutReset, waveOutMessage,
    waveInGetNumDevs, waveInGetDevCapsA, waveInOpen, waveInClose, waveInPrepareHeader,
    waveInUnprepareHeader, waveInAddBuffer, waveInStart, waveInReset, waveInMessage,
    ShowMessageBox,
};
// Copied from the table above, which has to stay defined first: within one source file, objects
// are initialised in the order they are written.
WaveDeviceCalls WaveCalls = kWinmmWaveCalls;

WaveDeviceSlot WaveOutSlots[kWaveSlotCount];
WaveDeviceSlot WaveInSlots[kWaveSlotCount];
// One set of run-wide sizes, counts and positions shared by all slots. engineRunningCount counts
// each started direction of a slot separately, so a slot playing and recording adds two.
WaveRunState WaveRun;
// Distance in bytes behind an input slot's write offset that is still queued to the device and
// holds no recorded audio. InitStreamBuffers sets it for each run.
uint32_t InputCaptureMarginBytes = 0;
// Circular queue between the driver callback and the service thread. Equal indexes mean empty, and
// one entry stays unused so that a full ring can be told from an empty one; it holds
// kWaveEventRingSize - 1 events at most.
WaveEvent WaveEventRing[kWaveEventRingSize];
std::atomic<int32_t> WaveEventWriteIndex{0}, WaveEventReadIndex{0};
std::atomic<uint32_t> WaveEventsDropped{0};

namespace {

// Headers and Tavix blocks: allocated with the program, one set per slot.
WAVEHDR HeaderStore[2][kWaveSlotCount][kWaveMaxHeaders];
// The first index is the direction, 0 for out and 1 for in, as in HeaderStore.
TavixStatusBlock TavixBlocks[2][kWaveSlotCount];

// Ties each slot to its headers and status block during static initialisation. InitStreamBuffers
// clears slot.status without a null test and so relies on this having run.
struct SlotBinder {
  SlotBinder() {
    for (int d = 0; d < 2; d++)
      for (int s = 0; s < kWaveSlotCount; s++) {
        WaveDeviceSlot& slot = d ? WaveInSlots[s] : WaveOutSlots[s];
        for (int h = 0; h < kWaveMaxHeaders; h++) slot.headers[h] = &HeaderStore[d][s][h];
        slot.status = &TavixBlocks[d][s];
      }
    WaveRun.masterOut = WaveRun.masterIn = 0;
    WaveRun.outHeaderCount = 4;
    WaveRun.inHeaderCount = 6;
  }
} slotBinder;

// Needed with the extensible format tag, since wFormatTag then no longer says that the samples are
// PCM.
const GUID kPcmSubFormat = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// Asked afresh at every step, so the preference has to stay the same from opening a device to
// closing it; otherwise the close would go to the other driver model.
bool AsioModel() { return Prefs.asioDriver != 0; }

}  // namespace

// Shown when the slot still holds a handle, when the driver refuses the format and when a Tavix
// device refuses registration.
const char kTroubleOpeningOut[] =
    "Trouble Opening An Out Device!\nMake Certain Device Is Capable Of Current Parameters\n"
    "And Not Being Used By Another Application.\n\n"
    "(Make Certain Selected Driver Model Is Correctly Installed And Available)";
const char kTroubleOpeningIn[] =
    "Trouble Opening An In Device!\nMake Certain Device Is Capable Of Current Parameters\n"
    "And Not Being Used By Another Application.\n\n"
    "(Make Certain Selected Driver Model Is Correctly Installed And Available)";

namespace {

// A slot keeps an untyped handle because both directions share one slot type. The caller must pick
// the cast that matches the slot's table.
HWAVEOUT Out(const WaveDeviceSlot& s) { return (HWAVEOUT)s.handle; }
HWAVEIN In(const WaveDeviceSlot& s) { return (HWAVEIN)s.handle; }

// Reads the name of device id of one direction; false when it does not answer.
bool DeviceName(bool input, UINT id, char name[32]) {
  // On failure the name buffer is left untouched, so callers must test the result before reading
  // it.
  if (input) {
    WAVEINCAPSA caps = {};
    if (WaveCalls.inGetDevCaps(id, &caps, sizeof caps) != MMSYSERR_NOERROR) return false;
    std::memcpy(name, caps.szPname, 32);
  } else {
    WAVEOUTCAPSA caps = {};
    if (WaveCalls.outGetDevCaps(id, &caps, sizeof caps) != MMSYSERR_NOERROR) return false;
    std::memcpy(name, caps.szPname, 32);
  }
  // Guarantees a terminator for the strcmp and combo box calls, whatever the driver filled in.
  name[31] = 0;
  return true;
}

// The instance value is 0 for every device. The slot is recognised later from the header's dwUser,
// which is why each header must carry its slot number.
MMRESULT OpenWith(bool input, HANDLE* handle, UINT id, const WAVEFORMATEX* format) {
  DWORD_PTR cb = (DWORD_PTR)&WaveDeviceCallback;
  if (input) return WaveCalls.inOpen((HWAVEIN*)handle, id, format, cb, 0, CALLBACK_FUNCTION);
  return WaveCalls.outOpen((HWAVEOUT*)handle, id, format, cb, 0, CALLBACK_FUNCTION);
}

// The shared body of OpenWaveOutDevice and OpenWaveInDevice.
int OpenWaveDevice(bool input, int rate, int bits, int slotNumber) {
  assert(slotNumber >= 0 && slotNumber < kWaveSlotCount);
  // The ASIO branch comes before the id check, so the wave device ids have no say in that model.
  if (AsioModel()) return input ? OpenAsioInPair(rate, bits, slotNumber) : OpenAsioOutPair(rate, bits, slotNumber);
  int32_t id = input ? Prefs.waveInId[slotNumber] : Prefs.waveOutId[slotNumber];
  if (id < 0) {
    ShowWarning(input ? "Attempt To Open An Un-Assigned In Device!" : "Attempt To Open An Un-Assigned Out Device!", WaveCalls.messageBox);
    return 1;
  }
  // Closing first allows the same slot to be opened again with another rate or depth. The close
  // refuses while the engine runs and leaves the handle set, which the test below relies on.
  if (input) CloseWaveInDevice(slotNumber); else CloseWaveOutDevice(slotNumber);
  WaveDeviceSlot& slot = input ? WaveInSlots[slotNumber] : WaveOutSlots[slotNumber];
  if (slot.handle) {   // a run still holds the devices
    ShowWarning(input ? kTroubleOpeningIn : kTroubleOpeningOut, WaveCalls.messageBox);
    return 1;
  }
  const bool wide = bits > 16;
  // Stereo frames take 2 x 2 bytes at 16 bits and 2 x 4 bytes above that. At 48000 frames a second
  // a wide stream is 48000 x 8 = 384000 bytes a second.
  const WORD frameBytes = wide ? 8 : 4;
  WAVEFORMATEX& f = slot.format;
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 2;
  f.nSamplesPerSec = (DWORD)rate;
  f.nAvgBytesPerSec = (DWORD)rate * frameBytes;
  f.nBlockAlign = frameBytes;
  f.cbSize = 0;
  HANDLE handle = nullptr;
  MMRESULT r;
  // This mode makes a single attempt. The container size and the valid bits are stated separately:
  // a request for 24 bits gives wBitsPerSample 32 with validBits 24.
  if (Prefs.wdm24BitMode) {
    WaveFormatExtensible x = {};
    x.format = f;
    x.format.wFormatTag = 0xFFFE;   // WAVE_FORMAT_EXTENSIBLE
    x.format.wBitsPerSample = wide ? 32 : 16;
    // The size of the fields that follow the plain WAVEFORMATEX in the extensible structure.
    x.format.cbSize = 22;
    x.validBits = (uint16_t)(wide ? bits : 16);
    // Front left and front right, matching the two channels.
    x.channelMask = 3;
    x.subFormat = kPcmSubFormat;
    f.wBitsPerSample = x.format.wBitsPerSample;
    r = OpenWith(input, &handle, (UINT)id, &x.format);
  } else {
    // 32, then 24, then 20 bits in the 32-bit container, never below the depth asked for.
    static const WORD kWide[] = {32, 24, 20};
    // Stands as the result if the loop below ends before any open was tried, as for a depth above
    // 32.
    r = MMSYSERR_ERROR;
    if (!wide) {
      f.wBitsPerSample = 16;
      r = OpenWith(input, &handle, (UINT)id, &f);
    } else {
      for (WORD b : kWide) {
        // A request for 24 bits tries 32 and then 24 and stops there; a request for 20 may go
        // through all three. The frame stays 8 bytes in each attempt, so the ring layout does not
        // depend on which one succeeds.
        if (b < bits) break;
        f.wBitsPerSample = b;
        r = OpenWith(input, &handle, (UINT)id, &f);
        if (r == MMSYSERR_NOERROR || b == bits) break;
      }
    }
  }
  if (r != MMSYSERR_NOERROR || !handle) {
    ShowWarning(input ? kTroubleOpeningIn : kTroubleOpeningOut, WaveCalls.messageBox);
    slot.handle = nullptr;
    return 1;
  }
  slot.handle = handle;
  // Buffers written to a paused output wait in its queue. This lets PrimeOutputSlot fill the queue
  // without a sound until StartWaveDevices restarts the device.
  if (!input) WaveCalls.outPause(Out(slot));
  slot.tavix = 0;
  if (!Prefs.tavixDriver) {
    uint32_t bytes = input ? WaveRun.inBytes : WaveRun.outBytes;
    // All kWaveMaxHeaders are set up, since the number a run uses is settled later. Zero flags
    // mark them as not prepared; pointer and length are set again by QueueWaveBuffer.
    for (int h = 0; h < kWaveMaxHeaders; h++) {
      WAVEHDR* w = slot.headers[h];
      std::memset(w, 0, sizeof *w);
      w->lpData = (LPSTR)slot.ring;
      w->dwBufferLength = bytes;
      w->dwUser = (DWORD_PTR)slotNumber;
    }
    return 0;
  }
  // Gives the driver the address of the slot's status block, through which it reports its counter
  // and underruns. A refusal closes the device again, so a Tavix slot is either registered or has
  // no handle.
  MMRESULT t = input ? WaveCalls.inMessage(In(slot), kTavixInRegister, (DWORD_PTR)slot.status, 0)
                     : WaveCalls.outMessage(Out(slot), kTavixOutRegister, (DWORD_PTR)slot.status, 0);
  if (t == MMSYSERR_NOERROR) {
    slot.tavix = 1;
    (input ? WaveRun.tavixInInUse : WaveRun.tavixOutInUse) = 1;
    return 0;
  }
  ShowWarning(input ? kTroubleOpeningIn : kTroubleOpeningOut, WaveCalls.messageBox);
  if (input) WaveCalls.inClose(In(slot)); else WaveCalls.outClose(Out(slot));
  slot.handle = nullptr;
  return 1;
}

int CloseWaveDevice(bool input, int slotNumber) {
  assert(slotNumber >= 0 && slotNumber < kWaveSlotCount);
  // Loaded once, so that the value returned is the one tested. A non-zero result means nothing was
  // closed.
  if (int running = WaveRun.engineRunningCount.load()) return running;
  if (AsioModel()) {
    // Closes all pairs of the direction; the slot number plays no part here.
    CloseAsioPairs(input);
    return 0;
  }
  WaveDeviceSlot& slot = input ? WaveInSlots[slotNumber] : WaveOutSlots[slotNumber];
  if (!slot.handle) return 0;
  MMRESULT r;
  if (slot.tavix) {
    // No headers were queued on a Tavix device, so there is nothing to reset or unprepare.
    r = input ? WaveCalls.inClose(In(slot)) : WaveCalls.outClose(Out(slot));
    slot.tavix = 0;
  } else {
    int count = input ? WaveRun.inHeaderCount : WaveRun.outHeaderCount;
    // The reset hands back every queued buffer. Without it, unpreparing a queued header and
    // closing the device would fail because the buffers are still in use.
    if (input) WaveCalls.inReset(In(slot)); else WaveCalls.outReset(Out(slot));
    for (int h = 0; h < count && h < kWaveMaxHeaders; h++) {
      WAVEHDR* w = slot.headers[h];
      if (!(w->dwFlags & WHDR_PREPARED)) continue;
      if (input) WaveCalls.inUnprepare(In(slot), w, sizeof *w);
      else WaveCalls.outUnprepare(Out(slot), w, sizeof *w);
    }
    r = input ? WaveCalls.inClose(In(slot)) : WaveCalls.outClose(Out(slot));
  }
  // The handle is dropped even when the driver reports a close error; the caller learns of that
  // only through the result.
  slot.handle = nullptr;
  slot.running = 0;
  return (int)r;
}

// Goes back to 0 instead of carrying a remainder over, so the ring should be a whole number of
// steps long. With a 65536-byte ring and steps of 4096, offset 61440 is followed by 0.
uint32_t Advance(uint32_t offset, uint32_t step, uint32_t ringBytes) {
  offset += step;
  return offset >= ringBytes ? 0 : offset;
}

void PrimeInputSlot(int s) {
  WaveDeviceSlot& slot = WaveInSlots[s];
  if (!slot.active || !slot.handle) return;
  if (slot.tavix) {
    WaveCalls.inMessage(In(slot), kTavixInPrime, (DWORD_PTR)Shell.instance, 0);
  } else {
    // Each call moves writeOffset on by one buffer. With 6 headers of 2048 bytes it stands at
    // 12288 before anything has been recorded, which is the margin kept in
    // InputCaptureMarginBytes.
    for (int h = 0; h < WaveRun.inHeaderCount; h++) QueueWaveBuffer(slot.handle, WIM_DATA, slot.headers[h]);
  }
  slot.running = 1;
  WaveRun.engineRunningCount++;
}

void PrimeOutputSlot(int s) {
  WaveDeviceSlot& slot = WaveOutSlots[s];
  if (!slot.active || !slot.handle) return;
  if (slot.tavix) {
    WaveCalls.outMessage(Out(slot), kTavixOutPrime, (DWORD_PTR)Shell.instance, 0);
  } else {
    // Measured before the loop, because queueing moves readOffset. With 4 headers of 4096 bytes
    // and 8192 bytes in the ring, 8192 is less than 16384, so readOffset returns from 16384 to the
    // engine's 8192.
    const uint32_t filled = RingDistance(slot.writeOffset.load(), slot.readOffset.load(), slot.ringBytes);
    for (int h = 0; h < WaveRun.outHeaderCount; h++) QueueWaveBuffer(slot.handle, WOM_DONE, slot.headers[h]);
    // Fewer bytes in the ring than the headers took: the rest went out as
    // what the ring held before; reading resumes where the engine writes.
    if (filled < WaveRun.outBytes * (uint32_t)WaveRun.outHeaderCount) slot.readOffset = slot.writeOffset.load();
  }
  slot.running = 1;
  WaveRun.engineRunningCount++;
}

}  // namespace

int IsWaveSlotAssigned(int isInput, int slot) {
  if (slot < 0 || slot >= kWaveSlotCount) return 0;
  return (isInput ? Prefs.waveInId[slot] : Prefs.waveOutId[slot]) >= 0;
}

// To be called before InitStreamBuffers, which limits the output headers by the ring size and
// copies address and size into the status block. A null ring always gets size 0.
void SetWaveSlotRing(bool input, int slot, uint8_t* ring, uint32_t bytes) {
  assert(slot >= 0 && slot < kWaveSlotCount);
  WaveDeviceSlot& s = input ? WaveInSlots[slot] : WaveOutSlots[slot];
  s.ring = ring;
  s.ringBytes = ring ? bytes : 0;
}

// Device numbers can shift when hardware is added or removed, so the saved name decides. A number
// whose name still matches is kept; otherwise the first device with that name takes its place, or
// the slot becomes unassigned. Each warning appears at most once, after all slots are checked.
void CheckWaveDeviceNames() {
  if (AsioModel()) return;
  bool changed = false, missing = false;
  for (int d = 0; d < 2; d++) {
    const bool input = d == 1;
    UINT count = input ? WaveCalls.inGetNumDevs() : WaveCalls.outGetNumDevs();
    for (int s = 0; s < kWaveSlotCount; s++) {
      int32_t& id = input ? Prefs.waveInId[s] : Prefs.waveOutId[s];
      char* saved = input ? Prefs.waveInName[s] : Prefs.waveOutName[s];
      if (id < 0) continue;
      saved[31] = 0;
      char name[32];
      if (DeviceName(input, (UINT)id, name) && std::strcmp(name, saved) == 0) continue;
      int32_t found = -1;
      for (UINT i = 0; i < count && found < 0; i++)
        if (DeviceName(input, i, name) && std::strcmp(name, saved) == 0) found = (int32_t)i;
      if (found >= 0) {
        id = found;
        changed = true;
      } else {
        id = -1;
        missing = true;
      }
    }
  }
  if (changed) ShowWarning("Changed Audio Device!\nRe-Save Preferences!", WaveCalls.messageBox);
  if (missing) ShowWarning("Missing Audio Device!\nCheck Audio Device Setup Options!", WaveCalls.messageBox);
}

void FillAudioDeviceCombos(HWND combos[4], bool input, int pageOffset, const int32_t assignment[8]) {
  if (AsioModel()) {
    FillAsioDeviceCombos(combos, input, pageOffset, assignment);
    return;
  }
  UINT count = input ? WaveCalls.inGetNumDevs() : WaveCalls.outGetNumDevs();
  for (int c = 0; c < 4; c++) {
    HWND combo = combos[c];
    if (!combo) continue;
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM) "Not Assigned");
    for (UINT i = 0; i < count; i++) {
      char name[32];
      // A device that does not answer still gets an empty line, so that list position and device
      // number stay in step.
      if (!DeviceName(input, i, name)) name[0] = 0;
      SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)name);
    }
    // The page offset plus 3 must stay within the eight assignments, so 4 is the largest offset
    // allowed.
    int32_t a = assignment[pageOffset + c];
    if (a < -1 || a >= (int32_t)count) a = -1;   // a device that is gone shows as unassigned
    // Item 0 is "Not Assigned", hence the shift by one: device 2 selects item 3 and -1 selects
    // item 0.
    SendMessageA(combo, CB_SETCURSEL, (WPARAM)(a + 1), 0);
  }
}

int OpenWaveOutDevice(int rate, int bits, int slot) { return OpenWaveDevice(false, rate, bits, slot); }
int OpenWaveInDevice(int rate, int bits, int slot) { return OpenWaveDevice(true, rate, bits, slot); }
int CloseWaveOutDevice(int slot) { return CloseWaveDevice(false, slot); }
int CloseWaveInDevice(int slot) { return CloseWaveDevice(true, slot); }

// Does nothing in effect while the engine runs, since each close then refuses.
void CloseAllWaveDevices() {
  for (int s = 0; s < kWaveSlotCount; s++) {
    CloseWaveInDevice(s);
    CloseWaveOutDevice(s);
  }
}

// Fixes the sizes, counts and starting positions of a run. It belongs after the opens, because it
// reads the slots' handles, and before priming, because it resets the offsets that priming
// advances.
void InitStreamBuffers(uint32_t outFrames, uint32_t outBytes, uint32_t inFrames, uint32_t inBytes) {
  WaveRun.hiPerformance = Prefs.hiPerformanceDriver;
  WaveRun.wdm24Bit = Prefs.wdm24BitMode;
  // Keeps at least one header in use and never more than a slot owns.
  auto clampCount = [](int32_t n) { return n < 1 ? 1 : n > kWaveMaxHeaders ? kWaveMaxHeaders : n; };
  WaveRun.outHeaderCount = clampCount(Prefs.outputPreloadCount);
  WaveRun.inHeaderCount = clampCount(Prefs.inputPreloadCount);
  WaveRun.outFrames = outFrames;
  WaveRun.outBytes = outBytes;
  WaveRun.inFrames = inFrames;
  WaveRun.inBytes = inBytes;
  const bool asio = AsioModel();
  if (!asio && outBytes) {
    // A ring too short for the queued buffers and the engine's lead would be
    // written over under the device: the run queues fewer buffers instead.
    for (int s = 0; s < kWaveSlotCount; s++) {
      const WaveDeviceSlot& slot = WaveOutSlots[s];
      if (!slot.ring || !slot.ringBytes) continue;
      int32_t fits = OutHeadersRingHolds(slot.ringBytes, outBytes);
      // The shortest ring among the slots decides for all of them. A result of 0 still becomes one
      // header.
      if (WaveRun.outHeaderCount > fits) WaveRun.outHeaderCount = clampCount(fits);
    }
  }
  // Computed after the reduction above, so that the threshold matches the headers really queued.
  WaveRun.outThreshold = outBytes * (uint32_t)WaveRun.outHeaderCount;
  WaveRun.inThreshold = asio ? 0 : inBytes * (uint32_t)WaveRun.inHeaderCount;
  // The queued input buffers are not filled yet: the live and return copies
  // leave them alone, as the record capture does.
  InputCaptureMarginBytes = WaveRun.inThreshold;
  // The run's devices are open by now: the in-use flags follow the slots that
  // took the Tavix register message, so that a stale flag of an earlier run
  // goes and the Tavix start and position steps see this run's devices.
  WaveRun.tavixOutInUse = WaveRun.tavixInInUse = 0;
  for (int s = 0; s < kWaveSlotCount; s++) {
    if (WaveOutSlots[s].handle && WaveOutSlots[s].tavix) WaveRun.tavixOutInUse = 1;
    if (WaveInSlots[s].handle && WaveInSlots[s].tavix) WaveRun.tavixInInUse = 1;
  }
  // Events left from an earlier run are discarded. This happens outside WaveEventRingLock, so no
  // device may be returning buffers at this point.
  WaveEventWriteIndex = 0;
  WaveEventReadIndex = 0;
  // The Tavix counters have to pass one full buffer before the first position step.
  WaveRun.nextTavixOutBoundary = outFrames;
  WaveRun.nextTavixInBoundary = inFrames;
  WaveRun.devicePlayPosition = 0;
  WaveRun.deviceRecordPosition = 0;
  for (int d = 0; d < 2; d++)
    for (int s = 0; s < kWaveSlotCount; s++) {
      WaveDeviceSlot& slot = d ? WaveInSlots[s] : WaveOutSlots[s];
      slot.buffersDone = 0;
      slot.emptyBuffers = 0;
      slot.readOffset = 0;
      slot.writeOffset = 0;
      std::memset(slot.status, 0, sizeof *slot.status);
      // Set after the clearing, which would otherwise wipe the ring description the driver needs.
      slot.status->ringBase = (uint32_t)(uintptr_t)slot.ring;
      slot.status->ringBytes = slot.ringBytes;
    }
  const uint32_t shortBuffer = asio ? 512 : 256;
  SetRunMeterFallOffSteps(outFrames < shortBuffer, inFrames < shortBuffer);
}

// Finds the largest n for which 2n + 1 buffers fit the ring, limited to kWaveMaxHeaders. A ring of
// 65536 bytes with buffers of 4096 gives 61440 / 8192 = 7, taking 15 buffers or 61440 bytes. A
// zero buffer size, or a ring shorter than one buffer, gives 0.
int32_t OutHeadersRingHolds(uint32_t ringBytes, uint32_t outBytes) {
  if (!outBytes || ringBytes < outBytes) return 0;
  uint64_t n = (ringBytes - outBytes) / (2ull * outBytes);
  return n > kWaveMaxHeaders ? kWaveMaxHeaders : (int32_t)n;
}

// Prepares one header for the next stretch of its slot's ring and gives it to the device. Used for
// priming only; later rounds go through HandleWaveBufferDone.
void QueueWaveBuffer(HANDLE handle, UINT message, WAVEHDR* header) {
  int s = (int)header->dwUser;
  assert(s >= 0 && s < kWaveSlotCount);
  if (message == WIM_DATA) {
    WaveDeviceSlot& slot = WaveInSlots[s];
    // A header left prepared by an earlier run must be unprepared before its address and length
    // change.
    if (header->dwFlags & WHDR_PREPARED) WaveCalls.inUnprepare((HWAVEIN)handle, header, sizeof *header);
    header->lpData = (LPSTR)(slot.ring + slot.writeOffset);
    header->dwBufferLength = WaveRun.inBytes;
    header->dwFlags = 0;
    // Clears old audio from the stretch, so that it reads as silence until the device fills it.
    std::memset(header->lpData, 0, WaveRun.inBytes & ~3u);
    WaveCalls.inPrepare((HWAVEIN)handle, header, sizeof *header);
    WaveCalls.inAddBuffer((HWAVEIN)handle, header, sizeof *header);
    slot.writeOffset = Advance(slot.writeOffset, WaveRun.inBytes, slot.ringBytes);
  } else {
    WaveDeviceSlot& slot = WaveOutSlots[s];
    if (header->dwFlags & WHDR_PREPARED) WaveCalls.outUnprepare((HWAVEOUT)handle, header, sizeof *header);
    header->lpData = (LPSTR)(slot.ring + slot.readOffset);
    header->dwBufferLength = WaveRun.outBytes;
    header->dwFlags = 0;
    WaveCalls.outPrepare((HWAVEOUT)handle, header, sizeof *header);
    WaveCalls.outWrite((HWAVEOUT)handle, header, sizeof *header);
    slot.readOffset = Advance(slot.readOffset, WaveRun.outBytes, slot.ringBytes);
  }
}

void PrimeWaveDevices(int slot) {
  // Devices already running would have their headers queued twice.
  if (WaveRun.engineRunningCount) return;
  if (AsioModel()) {
    PrimeAsio();
    return;
  }
  // While this is set, WaveDeviceCallback and HandleWaveBufferDone ignore buffers, so none is
  // queued again before every slot is primed.
  WaveRun.priming = 1;
  int first = slot < 0 ? 0 : slot, last = slot < 0 ? kWaveSlotCount - 1 : slot;
  for (int s = first; s <= last; s++) {
    PrimeInputSlot(s);
    PrimeOutputSlot(s);
  }
  WaveRun.priming = 0;
  // With a trigger pending the devices stay primed but stopped, and StartWaveDevices has to be
  // called separately.
  if (!SyncTriggerPending) StartWaveDevices(slot);
}

void StartWaveDevices(int slot) {
  if (AsioModel()) {
    StartAsio();
    return;
  }
  auto startIn = [](int s) {
    WaveDeviceSlot& in = WaveInSlots[s];
    if (!in.active || !in.handle) return;
    if (in.tavix) WaveCalls.inMessage(In(in), kTavixInStart, 0, 0);
    else WaveCalls.inStart(In(in));
  };
  auto startOut = [](int s) {
    WaveDeviceSlot& out = WaveOutSlots[s];
    if (!out.active || !out.handle) return;
    if (out.tavix) WaveCalls.outMessage(Out(out), kTavixOutStart, 0, 0);
    else WaveCalls.outRestart(Out(out));
  };
  // A single slot is started by itself; a negative slot means all, where the Tavix branches send
  // one message through the master instead of one per slot.
  if (slot >= 0) {
    startIn(slot);
    startOut(slot);
  } else if (WaveRun.tavixOutInUse) {
    // The parameter is 2 when Tavix inputs are in use as well and 1 for outputs alone.
    WaveCalls.outMessage(Out(WaveOutSlots[WaveRun.masterOut]), kTavixOutStart, WaveRun.tavixInInUse ? 2 : 1, 0);
  } else if (WaveRun.tavixInInUse) {
    WaveCalls.inMessage(In(WaveInSlots[WaveRun.masterIn]), kTavixInStart, 1, 0);
  } else {
    for (int s = 0; s < kWaveSlotCount; s++) {
      startIn(s);
      startOut(s);
    }
  }
  if (TimeCodeGenerating) ShowSyncGenerateIndicator();
  ResumeTransportThreads();
}

void StopWaveDevices(int slot) {
  if (!WaveRun.engineRunningCount) return;
  if (AsioModel()) {
    StopAsio();
    return;
  }
  // The transport threads are halted before the first device stops, the reverse of
  // StartWaveDevices, which resumes them last.
  SuspendTransportThreads();
  int first = slot < 0 ? 0 : slot, last = slot < 0 ? kWaveSlotCount - 1 : slot;
  for (int s = first; s <= last; s++) {
    WaveDeviceSlot& out = WaveOutSlots[s];
    // Testing running keeps a second stop from lowering the count twice for the same slot.
    if (out.active && out.handle && out.running && WaveRun.engineRunningCount > 0) {
      out.running = 0;   // before the reset: the buffers it returns are not queued again
      if (out.tavix) WaveCalls.outMessage(Out(out), kTavixOutStop, 0, 0);
      else WaveCalls.outReset(Out(out));
      WaveRun.engineRunningCount--;
    }
    WaveDeviceSlot& in = WaveInSlots[s];
    if (in.active && in.handle && in.running && WaveRun.engineRunningCount > 0) {
      in.running = 0;
      if (in.tavix) WaveCalls.inMessage(In(in), kTavixInStop, 0, 0);
      else WaveCalls.inReset(In(in));
      WaveRun.engineRunningCount--;
    }
  }
  // Stopping one slot while others still run leaves the sync state and the indicator alone.
  if (WaveRun.engineRunningCount == 0) {
    SyncTriggerPending = 0;
    if (TimeCodeGenerating) HideSyncGenerateIndicator();
  }
}

// Runs on a thread of the driver, where calling wave functions can deadlock. It therefore only
// stores the event and wakes the service thread, which makes those calls.
void CALLBACK WaveDeviceCallback(HANDLE handle, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2) {
  // Open and close notices carry no header in param1 and need no service.
  if (!param1 || WaveRun.priming) return;
  // Several devices may call back at once; the lock keeps them from writing the same entry.
  EnterLock(WaveEventRingLock);
  int32_t w = WaveEventWriteIndex.load(std::memory_order_relaxed);
  int32_t next = (w + 1) % kWaveEventRingSize;
  if (next == WaveEventReadIndex.load(std::memory_order_acquire)) {
    // Full: the unread events stay as they are; this one is counted.
    WaveEventsDropped++;
  } else {
    WaveEventRing[w] = {handle, message, instance, param1, param2};
    // Published after the entry is filled, so that the reader, which takes no lock, never sees a
    // half-written event.
    WaveEventWriteIndex.store(next, std::memory_order_release);
  }
  LeaveLock(WaveEventRingLock);
  ResumeMmeBufferServiceThread();
}

// Handles events in order of arrival and returns how many. A negative limit means until the ring
// is empty, and 0 handles none. Only one thread may call it at a time, as the read index is kept
// in a local variable.
int ServiceWaveEventRing(int limit) {
  int handled = 0;
  int32_t r = WaveEventReadIndex.load(std::memory_order_relaxed);
  while (r != WaveEventWriteIndex.load(std::memory_order_acquire) && (limit < 0 || handled < limit)) {
    // Copied out before the read index moves, because the callback may reuse the entry from then
    // on.
    WaveEvent e = WaveEventRing[r];
    r = (r + 1) % kWaveEventRingSize;
    WaveEventReadIndex.store(r, std::memory_order_release);
    HandleWaveBufferDone(e.handle, e.message, e.instance, (WAVEHDR*)e.param1, e.param2);
    handled++;
  }
  return handled;
}

// Compares the device's position, as a timeline position, with the transport clock and changes the
// adjustment by a fixed 50 frames whatever the size of the gap. With device position 48000, start
// 0, adjustment 0 and latency 1024, d is 46976; against a clock of 46900 the adjustment becomes
// 50.
void WaveDriftStep(uint32_t devicePosition, std::atomic<int32_t>& adjust) {
  int64_t d = (int64_t)devicePosition + PlayClock.startPosition + adjust.load() - PlayClock.latency;
  int64_t clock = TransportPosition.load();
  // A negative d means the device has not yet played past the latency, so there is nothing to
  // compare.
  if (d < 0 || d == clock) return;
  adjust += d > clock ? 50 : -50;
}

void HandleWaveBufferDone(HANDLE handle, UINT message, DWORD_PTR instance, WAVEHDR* header, DWORD_PTR param2) {
  // Events can outlive the state they were recorded in, so the run, the slot number and the slot's
  // flags are checked again here.
  if (WaveRun.priming || !WaveRun.engineRunningCount || !header) return;
  if (message != WOM_DONE && message != WIM_DATA) return;
  int s = (int)header->dwUser;
  if (s < 0 || s >= kWaveSlotCount) return;
  const bool standard = !WaveRun.hiPerformance;
  if (message == WOM_DONE) {
    WaveDeviceSlot& slot = WaveOutSlots[s];
    // StopWaveDevices clears running before its reset, so the buffers that reset returns end here
    // and are not queued again.
    if (!slot.active || !slot.handle || !slot.running) return;
    HWAVEOUT h = Out(slot);
    // The engine writes whole blocks from wherever the run's latency put its
    // write offset, which need not fall on a buffer's edge: a ring holding
    // less than a buffer is empty to the device, which would otherwise play
    // what lies past the engine's writing and leave the reader ahead of it.
    const bool empty = RingDistance(slot.writeOffset.load(), slot.readOffset.load(), slot.ringBytes) < WaveRun.outBytes;
    // Outside the high-performance mode a header is unprepared and prepared again on every round.
    // In that mode it stays prepared and keeps its length and slot number from QueueWaveBuffer.
    if (standard) WaveCalls.outUnprepare(h, header, sizeof *header);
    if (empty) {
      // The header still points at the stretch it played last, so the silence is written there and
      // readOffset stays put.
      std::memset(header->lpData, 0, WaveRun.outBytes);
      slot.emptyBuffers++;
    } else {
      slot.emptyBuffers = 0;
      header->lpData = (LPSTR)(slot.ring + slot.readOffset);
    }
    slot.buffersDone++;
    if (standard) {
      header->dwBufferLength = WaveRun.outBytes;
      header->dwUser = (DWORD_PTR)s;
      header->dwFlags = 0;
      WaveCalls.outPrepare(h, header, sizeof *header);
    }
    WaveCalls.outWrite(h, header, sizeof *header);
    // A silent buffer moves neither the read offset nor the play position, and gives no drift step
    // and no wake-up of the mix engine.
    if (empty) return;
    slot.readOffset = Advance(slot.readOffset, WaveRun.outBytes, slot.ringBytes);
    // Only the master slot drives the mix engine and the clock; otherwise each extra device would
    // advance the position again.
    if (s == WaveRun.masterOut) {
      ResumeMixEngineThreadIfRunning();
      WaveRun.devicePlayPosition += WaveRun.outFrames;
      WaveDriftStep(WaveRun.devicePlayPosition, PlayClock.outputDriftAdjustment);
    }
  } else {
    WaveDeviceSlot& slot = WaveInSlots[s];
    if (!slot.active || !slot.handle || !slot.running) return;
    HWAVEIN h = In(slot);
    slot.buffersDone++;
    if (standard) WaveCalls.inUnprepare(h, header, sizeof *header);
    // The header takes the next free stretch, behind those still queued. The audio just recorded
    // ends InputCaptureMarginBytes before the write offset.
    header->lpData = (LPSTR)(slot.ring + slot.writeOffset);
    if (standard) {
      header->dwBufferLength = WaveRun.inBytes;
      header->dwUser = (DWORD_PTR)s;
      header->dwFlags = 0;
      WaveCalls.inPrepare(h, header, sizeof *header);
    }
    WaveCalls.inAddBuffer(h, header, sizeof *header);
    slot.writeOffset = Advance(slot.writeOffset, WaveRun.inBytes, slot.ringBytes);
    if (s == WaveRun.masterIn) {
      WaveRun.deviceRecordPosition += WaveRun.inFrames;
      WaveDriftStep(WaveRun.deviceRecordPosition, PlayClock.inputDriftAdjustment);
    }
  }
}

// Does for Tavix devices what finished buffers do for the others, from the master slots' counters.
// Each call advances a direction by one buffer at most: with 512 frames and a counter of 1100, the
// first call gives position 512 and boundary 1024, the second 1024 and 1536.
void UpdateTavixPositionAndDrift() {
  if (WaveRun.tavixOutInUse) {
    WaveDeviceSlot& m = WaveOutSlots[WaveRun.masterOut];
    if (m.status->underrunFlag) {
      // Cleared once counted, so that one report from the driver is not counted again on the next
      // call.
      m.status->underrunFlag = 0;
      m.emptyBuffers++;
    }
    if (m.status->sampleCounter >= WaveRun.nextTavixOutBoundary) {
      WaveRun.devicePlayPosition += WaveRun.outFrames;
      WaveDriftStep(WaveRun.devicePlayPosition, PlayClock.outputDriftAdjustment);
      WaveRun.nextTavixOutBoundary = WaveRun.devicePlayPosition + WaveRun.outFrames;
      m.buffersDone++;
    }
  }
  if (WaveRun.tavixInInUse) {
    WaveDeviceSlot& m = WaveInSlots[WaveRun.masterIn];
    if (m.status->sampleCounter >= WaveRun.nextTavixInBoundary) {
      WaveRun.deviceRecordPosition += WaveRun.inFrames;
      WaveDriftStep(WaveRun.deviceRecordPosition, PlayClock.inputDriftAdjustment);
      WaveRun.nextTavixInBoundary = WaveRun.deviceRecordPosition + WaveRun.inFrames;
      m.buffersDone++;
    }
  }
}

// Sends one message to each open input slot that a record track uses. Both sides start at 1, and
// action 1 sets the sides its record tracks take to 0; any other action sends 1 for both.
void SendZlmMonitorMessages(int action) {
  if (Prefs.audioMonitorSwitching != kMonitorSwitchingZlm) return;
  int left[kWaveSlotCount], right[kWaveSlotCount], used[kWaveSlotCount];
  for (int s = 0; s < kWaveSlotCount; s++) left[s] = right[s] = 1, used[s] = 0;
  for (int t = 0; t < kInputTracks; t++) {
    int32_t code = 0;
    int s = RecordTrackInputSlot(t, &code);
    if (s < 0 || s >= kWaveSlotCount) continue;
    // Set for every action, so that slots changed by action 1 are also reached when the values go
    // back to 1.
    used[s] = 1;
    if (action != 1) continue;
    // Tracks sharing a slot add up: one that clears the left side and one that clears the right
    // leave both at 0.
    if (code == 0 || code == 0x30000000) left[s] = right[s] = 0;
    else if (code == 0x10000000 || code == 0x40000000) left[s] = 0;
    else if (code == 0x20000000 || code == 0x50000000) right[s] = 0;
  }
  for (int s = 0; s < kWaveSlotCount; s++) {
    if (!used[s] || !WaveInSlots[s].handle) continue;
    // The right side goes in the upper 16 bits: left 0 and right 1 send 0x10000, both at 1 send
    // 0x10001.
    WaveCalls.inMessage(In(WaveInSlots[s]), kZlmMonitorMessage, (DWORD_PTR)((right[s] << 16) | left[s]), 0);
  }
}

void ShowSyncGenerateIndicator() { DrawMtSyncIndicator(kMtSyncImagePressed); }
void HideSyncGenerateIndicator() { DrawMtSyncIndicator(kMtSyncImageNormal); }
