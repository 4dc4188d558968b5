// The ASIO driver layer (see asio_driver_layer.h for the threads).
#include "engine/asio_driver_layer.h"
#include <cstdio>
#include <cstring>
#include "engine/audio_driver_models.h"
#include "engine/wave_device_calls.h"
#include "engine/engine_services.h"
#include "engine/wave_devices.h"
#include "session/time_displays.h"
#include "session/views_and_buffers.h"
#include "shell/main_window.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/worker_threads.h"

AsioDriverState AsioDriver;

namespace {

const char kAsioRegistryKey[] = "SOFTWARE\\ASIO";

// Resets both forms of the lists together: the -1 that ends each one and the count that the loops
// here use.
void ClearPairLists() {
  AsioDriver.outPairs[0] = AsioDriver.inPairs[0] = -1;
  AsioDriver.outPairCount = AsioDriver.inPairCount = 0;
}

// Creates the driver object of the named driver from its registry entry.
IAsio* CreateDriver(const char* name) {
  // Each failure below returns null, so the caller sees a missing key, a malformed CLSID and a
  // failed creation alike.
  HKEY list;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAsioRegistryKey, 0, KEY_READ, &list) != ERROR_SUCCESS) return nullptr;
  HKEY entry;
  LONG opened = RegOpenKeyExA(list, name, 0, KEY_READ, &entry);
  RegCloseKey(list);
  if (opened != ERROR_SUCCESS) return nullptr;
  char text[64] = {};
  // One byte less than the buffer is offered, because a registry string may come back without its
  // terminator; the last byte stays free for it.
  DWORD type = 0, size = sizeof text - 1;
  LONG read = RegQueryValueExA(entry, "CLSID", nullptr, &type, (BYTE*)text, &size);
  RegCloseKey(entry);
  if (read != ERROR_SUCCESS || type != REG_SZ) return nullptr;
  text[sizeof text - 1] = 0;
  WCHAR wide[64];
  if (!MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 64)) return nullptr;
  CLSID clsid;
  if (FAILED(CLSIDFromString(wide, &clsid))) return nullptr;
  void* object = nullptr;
  HRESULT r = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, clsid, &object);
  // COM may not yet be initialized on the calling thread; in that case it is initialized here and
  // the creation tried once more.
  if (r == CO_E_NOTINITIALIZED && SUCCEEDED(CoInitialize(nullptr)))
    r = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, clsid, &object);
  return SUCCEEDED(r) ? static_cast<IAsio*>(object) : nullptr;
}

// Drops the object and the state that depends on it. It does not dispose of driver buffers, so a
// caller that has created them must do that first. The saved buffer sizes survive, which
// StopAsioDriver relies on.
void ReleaseDriver() {
  if (AsioDriver.driver) AsioDriver.driver->Release();
  AsioDriver.driver = nullptr;
  AsioDriver.loaded = 0;
  AsioDriver.usedInputs = AsioDriver.usedOutputs = 0;
}

// Bytes of one sample of a type the layer converts; 0 for any other type.
uint32_t SampleBytes(AsioSampleType type) {
  switch (type) {
    case kAsioInt16Lsb: return 2;
    case kAsioInt24Lsb: return 3;
    case kAsioInt32Lsb: return 4;
    default: return 0;
  }
}

// A change of sample rate reported by the driver is ignored. The working copy below exists because
// createBuffers takes a non-const pointer, and it has static storage because the driver calls
// through it long after that call returns.
const AsioCallbacks kCallbacks = {AsioBufferSwitch, [](AsioSampleRate) {}, AsioMessage, AsioBufferSwitchTimeInfo};
AsioCallbacks Callbacks = kCallbacks;

// The buffer-list index of the left channel of used pair j of a direction.
int PairIndex(bool input, int pair) { return input ? 2 * pair : AsioDriver.usedInputs + 2 * pair; }

int UsedPairs(bool input) { return (input ? AsioDriver.usedInputs : AsioDriver.usedOutputs) / 2; }

// The used channels of one direction: every assigned slot from the first up
// to the first unassigned one gives its pair (whole pairs of the driver
// only); with the first slot unassigned, the first pairs of the driver, up
// to eight. Returns true when the assignments are to be rebuilt.
bool ChooseChannels(bool input, int32_t* channelsOut, int32_t* count) {
  const int32_t* ids = input ? Prefs.waveInId : Prefs.waveOutId;
  const int32_t pairs = (input ? AsioDriver.inputChannels : AsioDriver.outputChannels) / 2;
  *count = 0;
  if (ids[0] < 0) {
    for (int32_t p = 0; p < pairs && p < kWaveSlotCount; p++) {
      channelsOut[(*count)++] = 2 * p;
      channelsOut[(*count)++] = 2 * p + 1;
    }
    return true;
  }
  for (int s = 0; s < kWaveSlotCount && ids[s] >= 0 && ids[s] < pairs; s++) {
    channelsOut[(*count)++] = 2 * ids[s];
    channelsOut[(*count)++] = 2 * ids[s] + 1;
  }
  return false;
}

// The driver's name field may fill its 32 bytes with no terminator, hence the longer copy. The
// prefix takes 7 characters, so at most 24 of the channel name fit in the result.
void PairName(const AsioChannelInfo& first, char out[32]) {
  char name[33];
  std::memcpy(name, first.name, 32);
  name[32] = 0;
  std::snprintf(out, 32, "Asio - %s", name);
}

// Used when ChooseChannels fell back to the driver's first pairs, where slot s is pair s. The
// names come from AsioDriver.channels, so the channel information must have been read before this
// runs.
void RebuildAssignments(bool input) {
  int32_t* ids = input ? Prefs.waveInId : Prefs.waveOutId;
  char (*names)[32] = input ? Prefs.waveInName : Prefs.waveOutName;
  for (int s = 0; s < kWaveSlotCount; s++) {
    if (s < UsedPairs(input)) {
      ids[s] = s;
      PairName(AsioDriver.channels[PairIndex(input, s)], names[s]);
    } else {
      ids[s] = -1;
      names[s][0] = 0;
    }
  }
}

// Zero bytes are silence for the signed integer types. A half of a type with no known sample size
// is left as it is.
void SilenceHalf(const AsioBufferInfo& b, const AsioChannelInfo& c, int half, uint32_t frames) {
  if (uint32_t bytes = SampleBytes(c.type))
    if (b.buffers[half]) std::memset(b.buffers[half], 0, (size_t)bytes * frames);
}

// Size of one stereo frame in the device format: 4096 bytes for 512 frames give 8, the wide form.
// The fallback of 4 covers a format not set yet and avoids a division by zero.
uint32_t FrameBytes() { return WaveRun.outFrames ? WaveRun.outBytes / WaveRun.outFrames : 4; }
uint32_t InFrameBytes() { return WaveRun.inFrames ? WaveRun.inBytes / WaveRun.inFrames : 4; }

// The sum arrives as 64 bits so that offset plus step cannot overflow before the remainder is
// taken; an absent ring gives 0.
uint32_t Wrap(uint64_t offset, uint32_t ringBytes) { return ringBytes ? (uint32_t)(offset % ringBytes) : 0; }

// Both channels of an open output pair from its slot's ring into one half;
// the read offset advances by what was taken (one engine buffer for a type
// that is not converted).
void FillOutputHalf(int slot, int half, uint32_t frames) {
  WaveDeviceSlot& ring = WaveOutSlots[slot];
  const int at = PairIndex(false, slot);
  const uint32_t frameBytes = FrameBytes();
  const bool wide = frameBytes == 8;
  const uint32_t read = ring.readOffset.load();
  bool converted = true;
  for (int c = 0; c < 2; c++)
    converted &= ConvertRingToAsio(ring.ring, ring.ringBytes, read, wide, c, AsioDriver.channels[at + c].type,
                                   AsioDriver.buffers[at + c].buffers[half], frames);
  const uint32_t step = converted ? frames * frameBytes : WaveRun.outBytes;
  // Stored after both channels are copied, so the space is not given back while it is still being
  // read. With a ring of 16384 bytes, offset 14336 and 512 wide frames, 14336 + 4096 wraps to
  // 2048.
  ring.readOffset.store(Wrap((uint64_t)read + step, ring.ringBytes));
}

// The mirror of FillOutputHalf: it moves the write offset once both channels are in the ring, so a
// reader that follows the offset finds complete stereo frames. An unconverted type still advances,
// by one engine buffer.
void ReadInputHalf(int slot, int half, uint32_t frames) {
  WaveDeviceSlot& ring = WaveInSlots[slot];
  const int at = PairIndex(true, slot);
  const uint32_t frameBytes = InFrameBytes();
  const bool wide = frameBytes == 8;
  const uint32_t write = ring.writeOffset.load();
  bool converted = true;
  for (int c = 0; c < 2; c++)
    converted &= ConvertAsioToRing(AsioDriver.buffers[at + c].buffers[half], AsioDriver.channels[at + c].type,
                                   frames, ring.ring, ring.ringBytes, write, wide, c);
  const uint32_t step = converted ? frames * frameBytes : WaveRun.inBytes;
  ring.writeOffset.store(Wrap((uint64_t)write + step, ring.ringBytes));
}

// Opening a pair of one direction for a run.
int OpenPair(bool input, int rate, int pair) {
  const char* trouble = input ? kTroubleOpeningIn : kTroubleOpeningOut;
  if (!AsioDriver.loaded || !AsioDriver.driver || pair < 0 || pair >= UsedPairs(input)) {
    ShowWarning(trouble, WaveCalls.messageBox);
    return 1;
  }
  // The driver is asked for a new rate only when it differs from the last known one, and the
  // record changes only after the driver accepts.
  if (rate != (int)AsioDriver.sampleRate) {
    if (AsioDriver.driver->setSampleRate((double)rate) != kAsioOk) {
      ShowWarning(trouble, WaveCalls.messageBox);
      return 1;
    }
    AsioDriver.sampleRate = rate;
  }
  int32_t* list = input ? AsioDriver.inPairs : AsioDriver.outPairs;
  int32_t& count = input ? AsioDriver.inPairCount : AsioDriver.outPairCount;
  // A pair opened twice stays listed once; a second entry would make each switch move that slot's
  // ring twice.
  for (int i = 0; i < count; i++)
    if (list[i] == pair) return 0;
  if (count >= kWaveSlotCount) {
    ShowWarning(trouble, WaveCalls.messageBox);
    return 1;
  }
  list[count++] = pair;
  // The lists have nine places, so the end mark still fits after eight open pairs.
  list[count] = -1;
  return 0;
}

// Every channel pair of the loaded driver in one direction, as the driver
// names it (entry p + 1 is pair p, the assignment the setup popups store),
// after "Not Assigned"; the assigned pair selected.
void FillPairCombo(HWND combo, bool input, int32_t selected) {
  if (!combo) return;
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM) "Not Assigned");
  const int32_t channels = input ? AsioDriver.inputChannels : AsioDriver.outputChannels;
  // Without a loaded driver the list keeps just its first entry.
  const int pairs = AsioDriver.loaded && AsioDriver.driver ? channels / 2 : 0;
  for (int p = 0; p < pairs; p++) {
    AsioChannelInfo first = {};
    first.channel = 2 * p;
    first.isInput = input ? 1 : 0;
    // If the driver gives no information, the number of the left channel, counted from 1, serves
    // as the name: pair 1 becomes "Asio - 3".
    if (AsioDriver.driver->getChannelInfo(&first) != kAsioOk) std::snprintf(first.name, sizeof first.name, "%d", 2 * p + 1);
    first.name[31] = 0;
    char name[32];
    PairName(first, name);
    SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)name);
  }
  // An assignment the driver has no pair for falls back to -1, which selects entry 0, "Not
  // Assigned".
  if (selected < -1 || selected >= pairs) selected = -1;
  SendMessageA(combo, CB_SETCURSEL, (WPARAM)(selected + 1), 0);
}

}  // namespace

int ReadAsioDriverNames(char names[][32], int capacity) {
  HKEY list;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAsioRegistryKey, 0, KEY_READ, &list) != ERROR_SUCCESS) return 0;
  int count = 0;
  // The registry index and the result count run separately: an entry that cannot be read is
  // skipped and leaves no gap in the names.
  for (DWORD i = 0; count < capacity; i++) {
    char name[256];
    DWORD size = sizeof name;
    LONG r = RegEnumKeyExA(list, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r != ERROR_SUCCESS) continue;
    lstrcpynA(names[count++], name, 32);
  }
  RegCloseKey(list);
  return count;
}

// For example, 441 gives 512, 512 stays 512 and 10 gives 64. Doubling stops at 1048576, so a huge
// request cannot overflow the integer.
int32_t AsioEngineBufferFrames(int32_t preferred) {
  int32_t frames = 64;
  while (frames < preferred && frames < (1 << 20)) frames *= 2;
  return frames;
}

void StartAsioDriver() {
  if (!Prefs.asioDriver) return;
  // A loaded driver is stopped first so that the user's own buffer sizes are back in Prefs;
  // otherwise the sizes set for the old driver would be saved below as the user's.
  if (AsioDriver.loaded || AsioDriver.driver) StopAsioDriver();
  ClearPairLists();
  char name[33];
  std::memcpy(name, Prefs.asioDriverName, 32);
  name[32] = 0;
  IAsio* d = name[0] ? CreateDriver(name) : nullptr;
  if (!d) return;
  AsioDriver.driver = d;
  AsioDriverInfo info = {};
  info.asioVersion = 2;
  info.sysRef = nullptr;
  // Unlike the other driver calls, init returns a boolean, so zero means failure here.
  if (!d->init(info.sysRef)) {
    ReleaseDriver();
    return;
  }
  int32_t ins = 0, outs = 0;
  // The preferred size becomes the length of the buffer halves and the frame count of each switch,
  // so zero or less is refused.
  if (d->getChannels(&ins, &outs) != kAsioOk ||
      d->getBufferSize(&AsioDriver.minSize, &AsioDriver.maxSize, &AsioDriver.preferredSize, &AsioDriver.granularity) !=
          kAsioOk ||
      d->getSampleRate(&AsioDriver.sampleRate) != kAsioOk || AsioDriver.preferredSize <= 0) {
    ReleaseDriver();
    return;
  }
  AsioDriver.inputChannels = ins < 0 ? 0 : ins;
  AsioDriver.outputChannels = outs < 0 ? 0 : outs;
  // Asked once as a probe: a driver that accepts the call is then told at the end of each switch
  // that its output half is filled.
  AsioDriver.outputReadySupported = d->outputReady() == kAsioOk;
  Callbacks = kCallbacks;

  int32_t inChannels[kAsioMaxUsedChannels], outChannels[kAsioMaxUsedChannels];
  const bool rebuildIn = ChooseChannels(true, inChannels, &AsioDriver.usedInputs);
  const bool rebuildOut = ChooseChannels(false, outChannels, &AsioDriver.usedOutputs);
  const int total = AsioDriver.usedInputs + AsioDriver.usedOutputs;
  std::memset(AsioDriver.buffers, 0, sizeof AsioDriver.buffers);
  std::memset(AsioDriver.channels, 0, sizeof AsioDriver.channels);
  // With 4 used inputs and 2 used outputs, entries 0 to 3 are inputs and entries 4 and 5 take
  // outChannels[0] and [1]. PairIndex depends on this layout.
  for (int i = 0; i < total; i++) {
    const bool input = i < AsioDriver.usedInputs;
    AsioDriver.buffers[i].isInput = input;
    AsioDriver.buffers[i].channelNum = input ? inChannels[i] : outChannels[i - AsioDriver.usedInputs];
  }
  // With no usable pair in either direction the load fails and the driver is released.
  bool ok = total > 0 &&
            d->createBuffers(AsioDriver.buffers, total, AsioDriver.preferredSize, &Callbacks) == kAsioOk;
  if (ok) {
    for (int i = 0; i < total && ok; i++) {
      AsioChannelInfo& c = AsioDriver.channels[i];
      c.channel = AsioDriver.buffers[i].channelNum;
      c.isInput = AsioDriver.buffers[i].isInput;
      ok = d->getChannelInfo(&c) == kAsioOk;
      c.name[31] = 0;
      // Both halves must exist, because the switch writes to whichever one the driver names.
      ok = ok && AsioDriver.buffers[i].buffers[0] && AsioDriver.buffers[i].buffers[1];
    }
    ok = ok && d->getLatencies(&AsioDriver.inputLatency, &AsioDriver.outputLatency) == kAsioOk;
    // Buffers are disposed of only where createBuffers succeeded, and before the driver object is
    // released.
    if (!ok) d->disposeBuffers();
  }
  if (!ok) {
    ReleaseDriver();
    return;
  }
  // Prefs is changed only from here on, after the last step that can fail, so a failed load leaves
  // the user's sizes and assignments alone.
  AsioDriver.savedOutBufferSize = Prefs.outputBufferSize;
  AsioDriver.savedInBufferSize = Prefs.inputBufferSize;
  Prefs.outputBufferSize = Prefs.inputBufferSize = AsioEngineBufferFrames(AsioDriver.preferredSize);
  if (rebuildIn) RebuildAssignments(true);
  if (rebuildOut) RebuildAssignments(false);
  if (rebuildIn || rebuildOut) ReallocOutputWorkBuffers();
  // Set last, since opening pairs and the buffer switch take this flag as proof that buffers and
  // channel records are complete.
  AsioDriver.loaded = 1;
  UpdateAsioProtocolMenuText();
}

void StopAsioDriver() {
  if (!AsioDriver.loaded) {
    if (AsioDriver.driver) ReleaseDriver();
    return;
  }
  IAsio* d = AsioDriver.driver;
  // The order is fixed: stop the callbacks, free the buffers they use, then release the object.
  d->stop();
  d->disposeBuffers();
  ReleaseDriver();
  ClearPairLists();
  Prefs.outputBufferSize = AsioDriver.savedOutBufferSize;
  Prefs.inputBufferSize = AsioDriver.savedInBufferSize;
  UpdateAsioProtocolMenuText();
}

void UpdateAsioProtocolMenuText() {
  const char* text = "Asio Protocol";
  if (Prefs.asioDriver) {
    // The first used channel stands for the driver's format: an input if there is one, else the
    // first output. With no driver loaded the type is -1, which shows as unrecognized.
    const int first = AsioDriver.usedInputs > 0 ? 0 : AsioDriver.usedOutputs > 0 ? AsioDriver.usedInputs : -1;
    const AsioSampleType type = AsioDriver.loaded && first >= 0 ? AsioDriver.channels[first].type : -1;
    switch (type) {
      case kAsioInt16Lsb: text = "Asio Protocol\t{16 Bit Integer LSB Format}"; break;
      case kAsioInt24Lsb: text = "Asio Protocol\t{24 Bit Integer LSB Format}"; break;
      case kAsioInt32Lsb: text = "Asio Protocol\t{32 Bit Integer LSB Format}"; break;
      default: text = "Asio Protocol\t{Unrecognized Data Format}"; break;
    }
  }
  if (!Shell.mainMenu) return;
  // ModifyMenuA replaces the item's flags along with its text, so the check mark and grayed state
  // are read first and passed back.
  const UINT state = GetMenuState(Shell.mainMenu, kMenuAsio, MF_BYCOMMAND);
  ModifyMenuA(Shell.mainMenu, kMenuAsio, MF_BYCOMMAND | MF_STRING | (state & (MF_CHECKED | MF_GRAYED)), kMenuAsio,
              text);
}

void OpenAsioControlPanel() {
  if (!AsioDriver.loaded) return;
  if (AsioDriver.driver) AsioDriver.driver->controlPanel();
}

// The page offset selects which four of the eight slots are shown; it must not exceed 4, or the
// assignments would be read past their end.
void FillAsioDeviceCombos(HWND combos[4], bool input, int pageOffset, const int32_t assignment[8]) {
  for (int c = 0; c < 4; c++) FillPairCombo(combos[c], input, assignment[pageOffset + c]);
}

void FillAsioSyncCombos(HWND smpteIn, HWND smpteOut, int32_t inAssignment, int32_t outAssignment) {
  FillPairCombo(smpteIn, true, inAssignment);
  FillPairCombo(smpteOut, false, outAssignment);
}

// The bit depth is ignored, because the conversion follows the driver's own sample type.
int OpenAsioOutPair(int rate, int, int pair) { return OpenPair(false, rate, pair); }
int OpenAsioInPair(int rate, int, int pair) { return OpenPair(true, rate, pair); }

// Empties one direction's list without stopping the driver; buffers and the other direction stay
// as they are.
void CloseAsioPairs(bool input) {
  (input ? AsioDriver.inPairs : AsioDriver.outPairs)[0] = -1;
  (input ? AsioDriver.inPairCount : AsioDriver.outPairCount) = 0;
}

// Prepares a run from the pairs already opened; does nothing if one is running. Both halves of the
// used channels are silenced, including pairs that are not open, which the switch does not write
// to.
void PrimeAsio() {
  if (WaveRun.engineRunningCount.load()) return;
  if (!AsioDriver.loaded) return;
  const uint32_t frames = (uint32_t)AsioDriver.preferredSize;
  const int total = AsioDriver.usedInputs + AsioDriver.usedOutputs;
  for (int i = 0; i < total; i++)
    for (int h = 0; h < 2; h++) SilenceHalf(AsioDriver.buffers[i], AsioDriver.channels[i], h, frames);
  // An ASIO driver's first switch asks for half 0 while half 1 is already sounding, so the first
  // frames go into half 1 here.
  if (!Prefs.asioSkipFirstPreload) {
    const uint32_t frameBytes = FrameBytes();
    for (int i = 0; i < AsioDriver.outPairCount; i++) {
      const int slot = AsioDriver.outPairs[i];
      const WaveDeviceSlot& ring = WaveOutSlots[slot];
      const uint32_t fill = ring.ringBytes ? Wrap((uint64_t)ring.writeOffset.load() + ring.ringBytes -
                                                      ring.readOffset.load(), ring.ringBytes)
                                           : 0;
      // Only a complete half is preloaded. With a ring of 16384 bytes, write offset 1024 and read
      // offset 15360, the fill is 2048 bytes, or 512 frames of 4 bytes. Equal offsets count as
      // empty.
      if (fill / frameBytes >= frames) FillOutputHalf(slot, 1, frames);
    }
  }
  AsioDriver.switchCount = 0;
  // Both values must be set before the driver starts, since its thread may call the switch at once
  // and would return without work while the count is zero.
  AsioDriver.firstSwitch = 1;
  WaveRun.engineRunningCount = 1;
  // With a sync trigger pending, the run stays primed and counted as running, but the driver is
  // not started here.
  if (!SyncTriggerPending) StartAsio();
}

void StartAsio() {
  if (!AsioDriver.loaded || AsioDriver.driver->start() != kAsioOk) {
    // A driver that does not start would leave a run nothing ever paces.
    WaveRun.engineRunningCount = 0;
    // The opened pairs are dropped too, so the next attempt has to open them again.
    ClearPairLists();
    ShowWarning(kTroubleOpeningOut, WaveCalls.messageBox);
    return;
  }
  if (TimeCodeGenerating) ShowSyncGenerateIndicator();
  ResumeTransportThreads();
}

// Also cancels a run that is primed but still waiting for its trigger, as the running count is
// already set then. The pair lists are cleared after the driver has stopped, because the switch
// walks them on the driver's thread.
void StopAsio() {
  if (!WaveRun.engineRunningCount.load()) return;
  SuspendTransportThreads();
  if (AsioDriver.driver) AsioDriver.driver->stop();
  WaveRun.engineRunningCount = 0;
  SyncTriggerPending = 0;
  if (TimeCodeGenerating) HideSyncGenerateIndicator();
  ClearPairLists();
}

// The entry for drivers that pass no time information: it gathers the position itself and hands
// over to the other form. The flags stay zero if the driver cannot give a position.
void AsioBufferSwitch(int32_t half, AsioBool directProcess) {
  AsioTime& t = AsioDriver.timeInfo;
  std::memset(&t, 0, sizeof t);
  if (AsioDriver.driver &&
      AsioDriver.driver->getSamplePosition(&t.timeInfo.samplePosition, &t.timeInfo.systemTime) == kAsioOk)
    t.timeInfo.flags = kAsioSystemTimeValid | kAsioSamplePositionValid;
  AsioBufferSwitchTimeInfo(&t, half, directProcess);
}

// One switch: input first, then output, then the clocks and the wake-up. The time record is not
// used, and null is returned on each path.
AsioTime* AsioBufferSwitchTimeInfo(AsioTime*, int32_t half, AsioBool) {
  if (!WaveRun.engineRunningCount.load() || !AsioDriver.loaded) return nullptr;
  // The half indexes a two-element array, so other values are turned away.
  if (half != 0 && half != 1) return nullptr;
  const uint32_t frames = (uint32_t)AsioDriver.preferredSize;
  // One reading of the flag serves the whole switch: the first switch after
  // priming converts no input and counts no empty buffer.
  const bool first = AsioDriver.firstSwitch.exchange(0) != 0;
  if (!first)
    for (int i = 0; i < AsioDriver.inPairCount; i++) ReadInputHalf(AsioDriver.inPairs[i], half, frames);
  const uint32_t frameBytes = FrameBytes();
  for (int i = 0; i < AsioDriver.outPairCount; i++) {
    const int slot = AsioDriver.outPairs[i];
    WaveDeviceSlot& ring = WaveOutSlots[slot];
    const uint32_t fill =
        ring.ringBytes ? Wrap((uint64_t)ring.writeOffset.load() + ring.ringBytes - ring.readOffset.load(), ring.ringBytes)
                       : 0;
    // With less than one half waiting, the half is silenced and the read offset stays, so the
    // partial data is kept for a later switch.
    if (fill / frameBytes < frames) {
      const int at = PairIndex(false, slot);
      for (int c = 0; c < 2; c++) SilenceHalf(AsioDriver.buffers[at + c], AsioDriver.channels[at + c], half, frames);
      // Counts empty buffers in a row; the branch below sets it back to 0 as soon as a half can be
      // filled.
      if (!first) ring.emptyBuffers++;
    } else {
      ring.emptyBuffers = 0;
      FillOutputHalf(slot, half, frames);
    }
  }
  // Must come after the output halves are written, as it tells the driver that they are ready.
  if (AsioDriver.outputReadySupported) AsioDriver.driver->outputReady();
  // The positions advance by a full half even when silence was played or no input was taken, so
  // they follow the device's time and not the ring's contents.
  WaveRun.devicePlayPosition += frames;
  WaveDriftStep(WaveRun.devicePlayPosition, PlayClock.outputDriftAdjustment);
  WaveRun.deviceRecordPosition += frames;
  WaveDriftStep(WaveRun.deviceRecordPosition, PlayClock.inputDriftAdjustment);
  AsioDriver.switchCount++;
  // Woken last, when the ring offsets and positions already show this switch's work.
  ResumeMixEngineThreadIfRunning();
  return nullptr;
}

int32_t AsioMessage(int32_t selector, int32_t value, void*, double*) {
  switch (selector) {
    case kAsioSelectorSupported:
      // Lists the selectors answered below; a change of buffer size is not among them, so the
      // driver is told it is unsupported.
      return value == kAsioEngineVersion || value == kAsioResetRequest || value == kAsioResyncRequest ||
             value == kAsioLatenciesChanged || value == kAsioSupportsTimeInfo;
    case kAsioEngineVersion: return 2;
    case kAsioResetRequest:
      // Posted, not handled here: this runs on the driver's thread, and a reset inside the
      // callback would tear down the driver that is still calling.
      if (Shell.mainWindow) PostMessageA(Shell.mainWindow, kMsgAsioReset, 0, 0);
      return 1;
    case kAsioResyncRequest:
    case kAsioLatenciesChanged:
    // Answering 1 to the time-info question leads the driver to call AsioBufferSwitchTimeInfo
    // instead of the plain form.
    case kAsioSupportsTimeInfo: return 1;
    default: return 0;
  }
}

bool ConvertRingToAsio(const uint8_t* ring, uint32_t ringBytes, uint32_t offset, bool wide, int channel,
                       AsioSampleType type, void* buffer, uint32_t frames) {
  const uint32_t bytes = SampleBytes(type);
  if (!bytes || !ring || !ringBytes || !buffer) return false;
  const uint32_t frameBytes = wide ? 8 : 4;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  for (uint32_t f = 0; f < frames; f++) {
    // Wrapped for each frame, not within one: the ring length and offset must be multiples of the
    // frame size, or a frame could run past the end. In a ring of 4096 bytes, wide frame 1 from
    // offset 4088 is at 0.
    const uint32_t at = Wrap((uint64_t)offset + (uint64_t)f * frameBytes, ringBytes);
    uint32_t v;   // the sample as a 32-bit value, left-aligned
    if (wide) {
      std::memcpy(&v, ring + at + 4 * channel, 4);
    } else {
      uint16_t s;
      std::memcpy(&s, ring + at + 2 * channel, 2);
      // A 16-bit sample moves to the top, so 0x1234 becomes 0x12340000 and keeps its level in a
      // wider type.
      v = (uint32_t)s << 16;
    }
    uint8_t* o = out + (size_t)f * bytes;
    if (bytes == 4) {
      std::memcpy(o, &v, 4);
    } else if (bytes == 3) {
      // Drops the lowest byte and writes the rest low byte first: 0x12345600 becomes 56 34 12.
      o[0] = (uint8_t)(v >> 8);
      o[1] = (uint8_t)(v >> 16);
      o[2] = (uint8_t)(v >> 24);
    } else {
      // Keeps the top 16 bits without rounding: 0x12345600 becomes 0x1234.
      const uint16_t s = (uint16_t)(v >> 16);
      std::memcpy(o, &s, 2);
    }
  }
  return true;
}

// The reverse path, through the same left-aligned 32-bit value. It writes just the given channel's
// part of each frame, so two calls, one per channel, complete the stereo frames.
bool ConvertAsioToRing(const void* buffer, AsioSampleType type, uint32_t frames, uint8_t* ring, uint32_t ringBytes,
                       uint32_t offset, bool wide, int channel) {
  const uint32_t bytes = SampleBytes(type);
  if (!bytes || !ring || !ringBytes || !buffer) return false;
  const uint32_t frameBytes = wide ? 8 : 4;
  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  for (uint32_t f = 0; f < frames; f++) {
    const uint8_t* i = in + (size_t)f * bytes;
    uint32_t v;
    if (bytes == 4) {
      std::memcpy(&v, i, 4);
    } else if (bytes == 3) {
      // The bytes are widened before shifting so that the top one cannot reach a sign bit; 56 34
      // 12 becomes 0x12345600.
      v = (uint32_t)i[0] << 8 | (uint32_t)i[1] << 16 | (uint32_t)i[2] << 24;
    } else {
      uint16_t s;
      std::memcpy(&s, i, 2);
      v = (uint32_t)s << 16;
    }
    const uint32_t at = Wrap((uint64_t)offset + (uint64_t)f * frameBytes, ringBytes);
    if (wide) {
      std::memcpy(ring + at + 4 * channel, &v, 4);
    } else {
      // A narrow ring keeps the upper half, so the lower bits of a 24-bit or 32-bit sample are cut
      // off here.
      const uint16_t s = (uint16_t)(v >> 16);
      std::memcpy(ring + at + 2 * channel, &s, 2);
    }
  }
  return true;
}
