// A VST plug-in's settings: its data (the plug-in's own chunk, or its
// program name, program and parameters), the host's options beside it, in
// preset files (.vsp, from the editor's options menu) and in the session's
// plug-in data (codes 10 and 11, all instances of a plug-in or one). Every
// reader takes its bytes as untrusted: a record that does not lie inside
// its block, a slot number outside 0-127 or a parameter count that does
// not fit refuses the block, which then changes nothing.
// User-interface thread.
#include "plugins/vst_host.h"
#include <cstdio>
#include <cstring>
#include "engine/midi_devices.h"
#include "plugins/fx_dispatch.h"
#include "session/edl_file.h"
#include "session/edl_file_sections.h"
#include "session/track_layout.h"
#include "shell/file_dialogs.h"
#include "shell/little_endian.h"
#include "shell/held_files.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/window_helpers.h"

namespace {
// Markers before the multi-out bits and before the current program.
constexpr uint32_t kMultiOutMarker = 0x4F4D534B;   // 'KSMO'
constexpr uint32_t kProgramMarker = 0x43505247;    // 'GRPC'
constexpr int32_t kUnset = -1;

// VstPlugInData, parameter form:
//   0  256  current program name, NUL-terminated, rest 0
//   256  4  current program
//   260  4  parameter count
//   264  4 x count  each parameter's value, 32-bit float
constexpr uint32_t kProgramNameBytes = 256;
constexpr uint32_t kParameterFormFixed = 264;

// VstPresetFile: a 512-byte header, then N bytes of VstPlugInData.
//   0    4  N           16  31  "VST PRESET" padded to 30, NUL
//   48 128  list name   176  4  'KSMO'   180  4  multi-out bits   184  4  0
//   188  4  latency override on    192  4  latency override value
//   196  4  'GRPC'      200  4  current program   204 308  0
constexpr uint32_t kPresetHeaderBytes = 512;
constexpr char kPresetTag[] = "VST PRESET";

// VstStateBlock, all instances: a 32-byte tag, records of 160 + N bytes
// (below), int32 -1.
//   0 slot   4 manual bypass   8 channel   12 sample width   16 editor visible
//   20 left  24 top   28 MIDI-in port   32 'KSMO'   36 multi-out bits
//   40 on-top cancelled   44 disabled   48 latency override on   52 its value
//   56 'GRPC'   60 current program   64 23 x int32 -1   156 N   160 data
// One instance: a 32-byte tag, then
//   32 manual bypass   36 MIDI-in port   40 'KSMO'   44 multi-out bits
//   48 on-top cancelled   52 disabled   56 latency override on   60 its value
//   64 'GRPC'   68 current program   72 23 x int32 -1   164 N   168 data
//   168 + N  int32 -1
constexpr char kAllInstancesTag[] = "VST PRESETS 001";
constexpr char kOneInstanceTag[] = "VST PRESET 001";
constexpr uint32_t kTagBytes = 32;
constexpr uint32_t kRecordFixed = 160;
constexpr uint32_t kOneInstanceFixed = 168;
constexpr int kReservedWords = 23;

const char kTooLargeText[] = "PlugIn Data Too Large To Be Saved!";
const char kBadDataText[] = "Incorrect Preset Data Format!";

// A tag padded with spaces to 31 characters, then NUL.
void PutTag(uint8_t* at, const char* tag, uint32_t padTo) {
  std::memset(at, ' ', padTo);
  std::memcpy(at, tag, std::strlen(tag));
  std::memset(at + padTo, 0, kTagBytes - padTo);
}
bool TagIs(const uint8_t* at, const char* tag) {
  uint8_t want[kTagBytes];
  PutTag(want, tag, 31);
  return std::memcmp(at, want, kTagBytes) == 0;
}

int32_t I32(const uint8_t* p) { return ReadLeInt32(p); }
void Put32(uint8_t* p, int32_t v) { WriteLe32(p, static_cast<uint32_t>(v)); }

// Bytes left in the large work buffer that holds p (the session writer's),
// else the size of one.
uint32_t RoomAfter(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  const uint8_t* bases[kLargeWorkBufferCount + 1];
  for (int i = 0; i < kLargeWorkBufferCount; i++) bases[i] = static_cast<const uint8_t*>(Shell.largeWorkBuffers[i]);
  bases[kLargeWorkBufferCount] = static_cast<const uint8_t*>(EdlWorkBuffer());
  for (const uint8_t* base : bases)
    if (base && b >= base && b < base + kLargeWorkBufferBytes) return static_cast<uint32_t>(base + kLargeWorkBufferBytes - b);
  return kLargeWorkBufferBytes;
}

uint8_t* PresetWorkBuffer() {
  static uint8_t* own = nullptr;
  if (Shell.largeWorkBuffers[0]) return static_cast<uint8_t*>(Shell.largeWorkBuffers[0]);
  if (!own) own = static_cast<uint8_t*>(VirtualAlloc(nullptr, kLargeWorkBufferBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  return own;
}

bool ChunkPlugIn(int s) { return VstInstances[s].effect && (VstInstances[s].effect->flags & kVstFlagProgramChunks); }

int32_t ValidPort(int32_t port) {
  if (port >= 0 && port < kMidiRecordDevices) return port;
  if (port >= kVstModulePortBase && port < kVstModulePortBase + kMidiModulePorts) return port;
  return kVstNoMidiPort;
}
int32_t ValidLatency(int32_t v) { return v < 0 ? 0 : v > kVstLatencyOverrideMax ? kVstLatencyOverrideMax : v; }
int32_t Flag(int32_t v) { return v != 0; }

void EditorPosition(int s, int32_t* left, int32_t* top) {
  VstInstance& v = VstInstances[s];
  RECT r;
  if (v.frame && IsWindowVisible(v.frame) && GetWindowRect(v.frame, &r)) {
    v.left = r.left;
    v.top = r.top;
  }
  *left = v.left;
  *top = v.top;
}

// The options of an instance block (one-instance offsets: on-top at +48 ...).
struct StoredOptions {
  int32_t onTopCancelled, disabled, latencyOn, latencyValue, program;
};
void ApplyStoredOptions(int s, const StoredOptions& o) {
  VstInstance& v = VstInstances[s];
  if (o.onTopCancelled != kUnset) v.onTopCancelled = Flag(o.onTopCancelled);
  if (o.disabled != kUnset) v.disabled = Flag(o.disabled);
  if (o.latencyOn != kUnset) v.latencyOverrideOn = Flag(o.latencyOn);
  if (o.latencyValue != kUnset) v.latencyOverrideValue = ValidLatency(o.latencyValue);
}
void SelectStoredProgram(int s, int32_t program) {
  if (program != kUnset && program != (int32_t)VstDispatch(s, effGetProgram)) VstDispatch(s, effSetProgram, 0, program);
}
void TakeStoredPort(int s, int32_t port) {
  CloseVstMidiPort(s);
  port = ValidPort(port);
  if (port == kVstNoMidiPort) return;
  if (VstInstances[s].synth && !VstMidiPortTaken(port, s)) OpenVstMidiPort(s, port);
}

// The plug-in's data checked against its bytes: 0, or the refusal.
bool ParameterDataFits(int s, const uint8_t* data, int32_t count) {
  if (count < (int32_t)kParameterFormFixed) return false;
  const int32_t stored = I32(data + 260);
  const int32_t have = VstInstances[s].effect ? VstInstances[s].effect->numParams : 0;
  return stored >= 0 && stored <= have && (int64_t)kParameterFormFixed + 4 * (int64_t)stored <= count;
}

// The preset folder: VST_Presets\ + the list name with every character but
// A-Z, a-z, 0-9, space and backslash made '_' + "\".
void PresetFolder(int s, char* out, size_t size) {
  char name[kFxNameBytes] = {};
  const FxPlugInNumber p = VstInstances[s].plugIn;
  if (p >= 0 && p < kFxMaxPlugIns) lstrcpynA(name, FxPlugInList.name[p], sizeof name);
  for (int i = 0; name[i] && i < 256; i++) {
    const char c = name[i];
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '\\';
    if (!keep) name[i] = '_';
  }
  std::snprintf(out, size, "%s%s\\", Shell.vstPresetFolder, name);
}

bool EnsureFolder(const char* folder) {
  const DWORD a = GetFileAttributesA(folder);
  if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) return true;
  return CreateDirectoryA(folder, nullptr) != 0;
}

bool ReadExactly(HANDLE f, uint8_t* to, uint32_t bytes) {
  DWORD got = 0;
  return ReadFile(f, to, bytes, &got, nullptr) && got == bytes;
}
}  // namespace

int SaveVstPlugInData(int s, uint8_t* destination, uint32_t room) {
  if (!VstSlotHeld(s) || !destination) return 0;
  if (ChunkPlugIn(s)) {
    void* chunk = nullptr;
    const intptr_t length = VstDispatch(s, effGetChunk, 0, 0, &chunk);
    const uint64_t bytes = static_cast<uint64_t>(static_cast<uintptr_t>(length));
    if (bytes == 0 || !chunk) return 0;
    if (bytes >= kLargeWorkBufferBytes) return kVstChunkTooLarge;
    if (bytes > room) return -1;
    std::memcpy(destination, chunk, static_cast<size_t>(bytes));
    return static_cast<int>(bytes);
  }
  int32_t count = VstInstances[s].effect->numParams;
  if (count < 0) count = 0;
  const uint64_t bytes = kParameterFormFixed + 4ull * (uint32_t)count;
  if (bytes > room) return -1;
  std::memset(destination, 0, kProgramNameBytes);
  char name[kProgramNameBytes + 8] = {};
  VstDispatch(s, effGetProgramName, 0, 0, name);
  name[kProgramNameBytes - 1] = 0;
  std::memcpy(destination, name, std::strlen(name));
  Put32(destination + 256, (int32_t)VstDispatch(s, effGetProgram));
  Put32(destination + 260, count);
  AEffect* e = VstInstances[s].effect;
  for (int32_t i = 0; i < count; i++) {
    const float value = e->getParameter ? e->getParameter(e, i) : 0.f;
    uint32_t word;
    std::memcpy(&word, &value, 4);
    WriteLe32(destination + kParameterFormFixed + 4 * i, word);
  }
  return static_cast<int>(bytes);
}

int LoadVstPlugInData(int s, const uint8_t* data, int32_t count, bool olderForm) {
  if (!VstSlotHeld(s) || !data || count <= 0) return 1;
  if (ChunkPlugIn(s) && !olderForm) {
    VstDispatch(s, effSetChunk, 0, count, const_cast<uint8_t*>(data));
    return 0;
  }
  if (!ParameterDataFits(s, data, count)) {
    ShowWarning(kBadDataText);
    return 1;
  }
  char name[kProgramNameBytes + 1];
  std::memcpy(name, data, kProgramNameBytes);
  name[kProgramNameBytes] = 0;
  VstDispatch(s, effSetProgramName, 0, 0, name);
  VstDispatch(s, effSetProgram, 0, I32(data + 256));
  AEffect* e = VstInstances[s].effect;
  const int32_t stored = I32(data + 260);
  for (int32_t i = 0; i < stored && e->setParameter; i++) {
    const uint32_t word = ReadLe32(data + kParameterFormFixed + 4 * i);
    float value;
    std::memcpy(&value, &word, 4);
    e->setParameter(e, i, value);
  }
  return 0;
}

void ApplyVstMultiOutBits(int s, uint32_t bits) {
  if (!VstSlotHeld(s)) return;
  VstInstance& v = VstInstances[s];
  const int n = v.outputs < kVstMaxChannels ? v.outputs : kVstMaxChannels;
  for (int c = 0; c < n; c++)
    if (bits & (1u << c)) v.outputEnabled[c] = 1;
  const int items = VstOutputItemCount(s);
  for (int k = 1; k < items; k++) {
    const int c = VstOutputItemChannel(s, k);
    if (c >= 0 && v.outputEnabled[c]) SetVstOutputItem(s, k, true);
  }
}

void SaveVstInstanceState(FxPlugInNumber p, int instance, void* buffer) {
  FxArg(kFxArgByteCount) = 0;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  if (!out || VstHost.instanceCount <= 0) return;
  const uint32_t room = RoomAfter(out);
  uint32_t at = 0;
  bool tooLarge = false, chunkLeftOut = false;
  auto options = [&](int s, uint8_t* o) {
    const VstInstance& v = VstInstances[s];
    Put32(o + 0, kMultiOutMarker);
    Put32(o + 4, (int32_t)VstMultiOutBits(s));
    Put32(o + 8, v.onTopCancelled);
    Put32(o + 12, v.disabled);
    Put32(o + 16, v.latencyOverrideOn);
    Put32(o + 20, v.latencyOverrideValue);
    Put32(o + 24, kProgramMarker);
    Put32(o + 28, (int32_t)VstDispatch(s, effGetProgram));
    for (int i = 0; i < kReservedWords; i++) Put32(o + 32 + 4 * i, -1);
  };
  if (instance == -1) {
    if (room < kTagBytes + 4) return;
    PutTag(out, kAllInstancesTag, 31);
    at = kTagBytes;
    for (int s = 0; s < kVstSlots && !tooLarge; s++) {
      if (VstInstances[s].plugIn != p || !VstInstances[s].effect) continue;
      if (room - at < kRecordFixed + 4) { tooLarge = true; break; }
      uint8_t* r = out + at;
      const VstInstance& v = VstInstances[s];
      int32_t left = 0, top = 0;
      EditorPosition(s, &left, &top);
      Put32(r + 0, s);
      Put32(r + 4, v.manualBypass);
      Put32(r + 8, v.channel);
      Put32(r + 12, v.sampleWidth);
      Put32(r + 16, v.frame && IsWindowVisible(v.frame) ? 1 : 0);
      Put32(r + 20, left);
      Put32(r + 24, top);
      Put32(r + 28, v.midiPort);
      options(s, r + 32);
      int n = SaveVstPlugInData(s, r + kRecordFixed, room - at - kRecordFixed - 4);
      if (n == kVstChunkTooLarge) {
        n = 0;
        chunkLeftOut = true;
      }
      if (n < 0) { tooLarge = true; break; }
      Put32(r + 156, n);
      at += kRecordFixed + (uint32_t)n;
    }
    if (!tooLarge) {
      Put32(out + at, -1);
      at += 4;
    }
  } else {
    if (!VstSlotHeld(instance) || VstInstances[instance].plugIn != p) return;
    if (room < kOneInstanceFixed + 4) return;
    PutTag(out, kOneInstanceTag, 31);
    const VstInstance& v = VstInstances[instance];
    Put32(out + 32, v.manualBypass);
    Put32(out + 36, v.midiPort);
    options(instance, out + 40);
    int n = SaveVstPlugInData(instance, out + kOneInstanceFixed, room - kOneInstanceFixed - 4);
    if (n == kVstChunkTooLarge) {
      n = 0;
      chunkLeftOut = true;
    }
    if (n < 0) tooLarge = true;
    else {
      Put32(out + 164, n);
      Put32(out + kOneInstanceFixed + n, -1);
      at = kOneInstanceFixed + (uint32_t)n + 4;
    }
  }
  if (tooLarge) {
    // Saving less than the plug-in holds would lose its settings without a word.
    ShowWarning(kTooLargeText);
    FxArg(kFxArgByteCount) = -1;
    return;
  }
  // A chunk too large to keep: the instance is saved without its data and
  // the rest of the session saves (an undo state too, without a word).
  if (chunkLeftOut && !SessionLoadFlags.undoSave) ShowWarning(kTooLargeText);
  FxArg(kFxArgByteCount) = (int32_t)at;
}

void LoadVstInstanceState(FxPlugInNumber p, int instance, int count, const void* buffer) {
  FxArg(kFxArgResult) = 1;
  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  if (!in || count < (int)kTagBytes || p < 0 || p >= kFxMaxPlugIns || FxPlugInList.kind[p] != kFxVst) return;
  const uint32_t size = (uint32_t)count;
  if (instance == -1) {
    if (!TagIs(in, kAllInstancesTag)) return;
    // Every record inside the block, each slot named once and valid, before
    // anything changes.
    bool named[kVstSlots] = {};
    uint32_t at = kTagBytes;
    for (int k = 0; k < kVstSlots && at + 4 <= size; k++) {
      const int32_t slot = I32(in + at);
      if (slot == -1) break;
      if (slot < 0 || slot >= kVstSlots || named[slot] || size - at < kRecordFixed) return;
      const int32_t n = I32(in + at + 156), channel = I32(in + at + 8);
      if (n < 0 || (uint64_t)n > size - at - kRecordFixed || channel < 0 || channel >= kMixerChannelCount) return;
      named[slot] = true;
      at += kRecordFixed + (uint32_t)n;
    }
    at = kTagBytes;
    for (int k = 0; k < kVstSlots && at + 4 <= size; k++) {
      const uint8_t* r = in + at;
      const int32_t slot = I32(r);
      if (slot == -1) break;
      const int32_t n = I32(r + 156);
      at += kRecordFixed + (uint32_t)n;
      if (VstInstances[slot].plugIn != -1) DestroyVstInstance(slot);
      VstInstance& v = VstInstances[slot];
      v.plugIn = p;
      v.manualBypass = v.processingBypass = Flag(I32(r + 4));
      v.channel = I32(r + 8);
      v.sampleWidth = I32(r + 12) == 2 ? 2 : 4;
      v.left = I32(r + 20);
      v.top = I32(r + 24);
      const StoredOptions o = {I32(r + 40), I32(r + 44), I32(r + 48), I32(r + 52),
                               (uint32_t)I32(r + 56) == kProgramMarker ? I32(r + 60) : kUnset};
      ApplyStoredOptions(slot, o);
      if (!LoadVstPlugIn(p, slot)) {
        v.plugIn = -1;
        v.channel = -1;
        continue;
      }
      // LoadVstPlugIn clears the options the effect does not bring: set them again.
      ApplyStoredOptions(slot, o);
      VstHost.instanceCount++;
      const bool current = (uint32_t)I32(r + 32) == kMultiOutMarker;
      if (n > 0) LoadVstPlugInData(slot, r + kRecordFixed, n, !current);
      if (I32(r + 16) == 1) OpenVstEditor(p, slot, nullptr);
      TakeStoredPort(slot, I32(r + 28));
      if (current) ApplyVstMultiOutBits(slot, (uint32_t)I32(r + 36));
      SelectStoredProgram(slot, o.program);
    }
    FxArg(kFxArgResult) = 0;
    return;
  }
  if (instance < 0 || instance >= kVstSlots || !VstSlotHeld(instance) || VstInstances[instance].plugIn != p) return;
  if (size < kOneInstanceFixed || !TagIs(in, kOneInstanceTag)) return;
  const int32_t n = I32(in + 164);
  if (n < 0 || (uint64_t)n > size - kOneInstanceFixed) return;
  VstInstance& v = VstInstances[instance];
  v.manualBypass = v.processingBypass = v.currentBypass = Flag(I32(in + 32));
  const StoredOptions o = {I32(in + 48), I32(in + 52), I32(in + 56), I32(in + 60),
                           (uint32_t)I32(in + 64) == kProgramMarker ? I32(in + 68) : kUnset};
  ApplyStoredOptions(instance, o);
  const bool current = (uint32_t)I32(in + 40) == kMultiOutMarker;
  if (n > 0) LoadVstPlugInData(instance, in + kOneInstanceFixed, n, !current);
  TakeStoredPort(instance, I32(in + 36));
  if (current) ApplyVstMultiOutBits(instance, (uint32_t)I32(in + 44));
  SelectStoredProgram(instance, o.program);
  FxArg(kFxArgResult) = 0;
}

void SaveVstPreset(int s) {
  if (!VstSlotHeld(s)) return;
  VstInstance& v = VstInstances[s];
  char folder[MAX_PATH];
  PresetFolder(s, folder, sizeof folder);
  if (!EnsureFolder(folder)) {
    ShowWarning("Trouble Creating Folder!");
    return;
  }
  lstrcpynA(DialogTitleText, "Save Preset FileName", sizeof DialogTitleText);
  if (!SaveFileDialog("", folder, kDialogFilterList, 12, ".vsp", true, v.frame, true, -1, -1)) return;
  uint8_t* b = PresetWorkBuffer();
  if (!b) return;
  std::memset(b, 0, kPresetHeaderBytes);
  const int n = SaveVstPlugInData(s, b + kPresetHeaderBytes, kLargeWorkBufferBytes - kPresetHeaderBytes);
  if (n < 0) {   // a preset without its data would be no preset
    ShowWarning(kTooLargeText);
    return;
  }
  HANDLE f = CreateFileWaitingOutHolds(DialogSaveFileName, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_FLAG_WRITE_THROUGH);
  if (f == INVALID_HANDLE_VALUE) {
    ShowWarning(kTroubleCreatingText);
    return;
  }
  Put32(b + 0, n);
  std::memset(b + 16, ' ', 30);
  std::memcpy(b + 16, kPresetTag, sizeof kPresetTag - 1);
  lstrcpynA(reinterpret_cast<char*>(b + 48), FxPlugInList.name[v.plugIn], 128);
  Put32(b + 176, (int32_t)kMultiOutMarker);
  Put32(b + 180, (int32_t)VstMultiOutBits(s));
  Put32(b + 188, v.latencyOverrideOn);
  Put32(b + 192, v.latencyOverrideValue);
  Put32(b + 196, (int32_t)kProgramMarker);
  Put32(b + 200, (int32_t)VstDispatch(s, effGetProgram));
  DWORD done = 0;
  const DWORD total = kPresetHeaderBytes + (DWORD)n;
  const BOOL ok = WriteFile(f, b, total, &done, nullptr) && done == total;
  CloseHandle(f);
  if (!ok) {
    DeleteFileA(DialogSaveFileName);
    ShowWarning("Trouble Writing File!");
  }
}

void LoadVstPreset(int s) {
  if (!VstSlotHeld(s)) return;
  VstInstance& v = VstInstances[s];
  char folder[MAX_PATH];
  PresetFolder(s, folder, sizeof folder);
  lstrcpynA(DialogTitleText, "Load Preset FileName", sizeof DialogTitleText);
  if (!OpenFileDialog("", folder, kDialogFilterList, 12, ".vsp", false, v.frame, true)) return;
  UpdateAllViews();
  HANDLE f = CreateFileA(DialogOpenFileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    ShowWarning("Trouble Opening File!\n(File Possibly No Longer Exists)");
    return;
  }
  uint8_t* b = PresetWorkBuffer();
  if (!b || !ReadExactly(f, b, kPresetHeaderBytes)) {
    CloseHandle(f);
    ShowWarning("Trouble Reading File!");
    return;
  }
  char name[129];
  std::memcpy(name, b + 48, 128);
  name[128] = 0;
  const int32_t n = I32(b);
  if (std::strcmp(name, FxPlugInList.name[v.plugIn]) != 0) {
    CloseHandle(f);
    ShowWarning("Incorrect Preset Format For This PlugIn!");
    return;
  }
  // The data is read in full before anything of the preset is applied.
  if (n < 0 || (uint32_t)n > kLargeWorkBufferBytes - kPresetHeaderBytes ||
      (n > 0 && !ReadExactly(f, b + kPresetHeaderBytes, (uint32_t)n))) {
    CloseHandle(f);
    ShowWarning("Trouble Reading File!");
    return;
  }
  CloseHandle(f);
  const bool current = (uint32_t)I32(b + 176) == kMultiOutMarker;
  // Data the plug-in would refuse refuses the whole preset: its routes and
  // latency override stay as they were.
  if (n > 0 && !(ChunkPlugIn(s) && current) && !ParameterDataFits(s, b + kPresetHeaderBytes, n)) {
    ShowWarning(kBadDataText);
    return;
  }
  if (current) ApplyVstMultiOutBits(s, (uint32_t)I32(b + 180));
  if (I32(b + 188) != kUnset) {
    v.latencyOverrideOn = Flag(I32(b + 188));
    v.latencyOverrideValue = ValidLatency(I32(b + 192));
  }
  const int32_t program = (uint32_t)I32(b + 196) == kProgramMarker ? I32(b + 200) : kUnset;
  if (n > 0) LoadVstPlugInData(s, b + kPresetHeaderBytes, n, !current);
  VstDispatch(s, effSetProgram, 0, program == kUnset ? VstDispatch(s, effGetProgram) : program);
}
