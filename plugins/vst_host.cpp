// The VST 2 host's instances and processing: the folder scan at start-up,
// loading an effect into a slot, codes 2, 3, 8, 9 and 13, the processing call
// with its latency cut and the soft synths' MIDI and multi-outs, the host
// callback and its time-info record, and the bypass and automation codes.
// User-interface thread, except ProcessVstBuffer (pass thread, under
// FxPatchRunLock) and the automation codes 104 and 105.
#include "plugins/vst_host.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/multitrack_play.h"
#include "engine/strip_stages.h"
#include "engine/track_chains.h"
#include "mixer/mixer_services.h"
#include "plugins/fx_dispatch.h"
#include "plugins/fx_patches.h"
#include "session/session_format.h"
#include "session/tempo_map.h"
#include "session/time_base.h"
#include "session/time_displays.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"
#include "shell/little_endian.h"
#include "shell/shell_state.h"

// Loads effects into a fixed table of slots, runs audio and MIDI through them and answers their
// callbacks. CallVstHost turns the dispatcher's codes into calls here. A slot goes from
// CreateVstInstance through StartVstInstance, ProcessVstBuffer for each block and StopVstInstance
// to DestroyVstInstance, and VstDispatch reaches its effect. The slots share one set of channel
// buffers, one event list and one time record in VstHost, so they have to be processed one at a
// time. Bypass is kept as separate values for what is set, heard, shown and chosen by hand.
VstInstance VstInstances[kVstSlots];
VstHostRecord VstHost;

namespace {
constexpr uint32_t kChannelBytes = kVstChannelFrames * sizeof(float);   // 65,536
constexpr uint32_t kChannelSetBytes = kVstMaxChannels * kChannelBytes;  // 16 x 131,072
constexpr int32_t kTailLevel = 1000;     // a tail render below this peak ends the stop
constexpr int kPathChars = 127;

const char kTroubleLoading[] = "Trouble Loading PlugIn!";
const char kTroubleAccessing[] = "Trouble Accessing PlugIn!";
const char kTroubleInstantiating[] = "Trouble Instantiating PlugIn!";

// A synth's stop renders its tail here: the engine's block format.
AudioFrame TailBlock[kVstChannelFrames];

int32_t ClampFrames(int64_t f) { return f < 0 ? 0 : f > kVstChannelFrames ? kVstChannelFrames : (int32_t)f; }
int32_t Outputs(const VstInstance& v) { return v.outputs < 0 ? 0 : v.outputs < kVstMaxChannels ? v.outputs : kVstMaxChannels; }

// The engine's block in frames: the run's, or the one the next run takes.
int32_t EngineBlockFrames() {
  // While the engine has no size of its own, the preference is used, and 1024 if that is not set
  // either. The clamp at the end keeps a block within one channel buffer.
  int32_t f = (int32_t)EngineRunSizes.engineFrames;
  if (f <= 0) f = Prefs.outputBufferSize;
  if (f <= 0) f = 1024;
  return ClampFrames(f);
}

// Empties a slot but carries its window handles and device context over, since losing them would
// leave windows that could not be destroyed. The defaults set afterwards matter because 0 would be
// a valid plug-in, channel and MIDI port.
void ClearSlot(int s) {
  VstInstance& v = VstInstances[s];
  HWND frame = v.frame, child = v.child;
  HDC dc = v.dc;
  std::memset(&v, 0, sizeof v);
  v.plugIn = -1;
  v.channel = -1;
  v.midiPort = kVstNoMidiPort;
  v.frame = frame;
  v.child = child;
  v.dc = dc;
}

bool HeldBySomeOtherSlot(FxPlugInNumber p, int except) {
  for (int s = 0; s < kVstSlots; s++)
    if (s != except && VstInstances[s].plugIn == p && VstInstances[s].effect) return true;
  return false;
}

// Adds one plug-in at the end of the list, named after the file without its extension. The library
// is not loaded here: module and entry stay null until LoadVstPlugIn first needs them. A full list
// drops the entry.
void AppendListEntry(const char* dllPath, const char* fileName) {
  const int k = FxPlugInList.count;
  if (k >= kFxMaxPlugIns) return;
  char name[kFxNameBytes];
  lstrcpynA(name, fileName, kPathChars + 1);
  if (char* dot = std::strrchr(name, '.')) *dot = 0;
  lstrcpynA(FxPlugInList.name[k], name, kPathChars + 1);
  lstrcpynA(FxPlugInList.dllName[k], dllPath, kPathChars + 1);
  FxPlugInList.kind[k] = kFxVst;
  FxPlugInList.groupMask[k] = 0;
  FxPlugInList.module[k] = nullptr;
  VstHost.entry[k] = nullptr;
  FxPlugInList.count = k + 1;
}

// Every "*.dll" of the folder, then every "*.ini" naming a DLL elsewhere.
void ScanVstPlugInFolder() {
  char folder[MAX_PATH], pattern[MAX_PATH];
  std::snprintf(folder, sizeof folder, "%sVST_PlugIns\\", Shell.programFolder);
  bool popup = false;
  for (int pass = 0; pass < 2; pass++) {
    std::snprintf(pattern, sizeof pattern, "%s%s", folder, pass == 0 ? "*.dll" : "*.ini");
    WIN32_FIND_DATAA f;
    HANDLE h = FindFirstFileA(pattern, &f);
    if (h == INVALID_HANDLE_VALUE) continue;
    if (pass == 0) {
      lstrcpynA(PopupTitle, "", sizeof PopupTitle);
      lstrcpynA(PopupPrompt, "Initializing VST Plug-Ins", sizeof PopupPrompt);
      ShowMessagePopup(-1, -1, 200, 64, -1, -1);
      popup = true;
      Sleep(400);
    }
    do {
      // In this do-while loop, continue jumps to FindNextFileA, so a skipped file still moves the
      // search on.
      if (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      if (FxPlugInList.count >= kFxMaxPlugIns) break;
      char path[MAX_PATH];
      std::snprintf(path, sizeof path, "%s%s", folder, f.cFileName);
      if (pass == 0) {
        if (std::strlen(path) <= (size_t)kPathChars) AppendListEntry(path, f.cFileName);
        continue;
      }
      // An .ini names the DLL on its first line (up to its last CR).
      HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      if (file == INVALID_HANDLE_VALUE) continue;
      // One byte more than is read, so text[got] stays inside the array even when all 260 bytes
      // arrive.
      char text[261] = {};
      DWORD got = 0;
      const BOOL ok = ReadFile(file, text, 260, &got, nullptr);
      CloseHandle(file);
      if (!ok) continue;
      text[got] = 0;
      if (char* cr = std::strrchr(text, '\r')) *cr = 0;
      if (text[0] && std::strlen(text) <= (size_t)kPathChars) AppendListEntry(text, f.cFileName);
    } while (FindNextFileA(h, &f));
    FindClose(h);
  }
  if (popup) CloseMessagePopup();
}

// Makes one block for inputs and one for outputs and points the channels into them,
// kVstChannelFrames apart. If either allocation fails, start-up still goes on, and BuffersReady
// then keeps instances from being started or processed.
bool AllocateChannelSets() {
  VstHost.inputSet = static_cast<float*>(VirtualAlloc(nullptr, kChannelSetBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  VstHost.outputSet = static_cast<float*>(VirtualAlloc(nullptr, kChannelSetBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (!VstHost.inputSet || !VstHost.outputSet) return false;
  for (int c = 0; c < kVstMaxChannels; c++) {
    VstHost.inputs[c] = VstHost.inputSet + c * kVstChannelFrames;
    VstHost.outputs[c] = VstHost.outputSet + c * kVstChannelFrames;
  }
  return true;
}

void FreeChannelSets() {
  if (VstHost.inputSet) VirtualFree(VstHost.inputSet, 0, MEM_RELEASE);
  if (VstHost.outputSet) VirtualFree(VstHost.outputSet, 0, MEM_RELEASE);
  VstHost.inputSet = VstHost.outputSet = nullptr;
  for (int c = 0; c < kVstMaxChannels; c++) VstHost.inputs[c] = VstHost.outputs[c] = nullptr;
}

bool BuffersReady() { return VstHost.inputSet && VstHost.outputSet; }

void ResetTimeInfo() {
  VstTimeInfo& t = VstHost.timeInfo;
  std::memset(&t, 0, sizeof t);
  t.sampleRate = SessionSampleRate;
  t.tempo = 120.0;
  t.timeSigNumerator = 4;
  t.timeSigDenominator = 4;
  t.smpteFrameRate = 3;
}

void VstMainsOn(int s) {
  VstDispatch(s, effMainsChanged, 0, 1);
  VstInstances[s].canReplace = (VstInstances[s].effect->flags & kVstFlagCanReplacing) != 0;
}
void VstMainsOff(int s) { VstDispatch(s, effMainsChanged, 0, 0); }

// The size is remembered so that the processing paths can recognise a block longer than the effect
// was told to expect and announce it first.
void SendBlockSize(int s, int32_t frames) {
  VstDispatch(s, effSetBlockSize, 0, frames);
  VstInstances[s].blockSizeSent = frames;
}

// The override, when on, replaces the effect's own delay even if it is 0, which then means no cut
// at all. Negative values count as 0.
uint32_t LatencyToCut(const VstInstance& v) {
  if (v.latencyOverrideOn) return (uint32_t)(v.latencyOverrideValue < 0 ? 0 : v.latencyOverrideValue);
  return (uint32_t)(v.effect && v.effect->initialDelay > 0 ? v.effect->initialDelay : 0);
}

// A 16-bit sample from a plug-in's float, rounded and held to the 16-bit range.
int16_t FloatToSample16(float value) {
  // Full scale is 32768: 0.5 gives 16384, while 1.0 would give 32768, one too many, and is held at
  // 32767. A NaN is unequal to itself and becomes 0, because converting it to an integer is
  // undefined.
  const double x = std::nearbyint((double)value * 32768.0);
  if (!(x == x)) return 0;
  if (x >= 32767.0) return 32767;
  if (x <= -32768.0) return -32768;
  return (int16_t)x;
}

// In VST 2, processReplacing overwrites the outputs while the older process adds to them. The
// callers therefore clear the output buffers beforehand when canReplace is not set.
void CallProcess(VstInstance& v, int32_t frames) {
  AEffect* e = v.effect;
  if (v.canReplace && e->processReplacing) e->processReplacing(e, VstHost.inputs, VstHost.outputs, frames);
  else if (e->process) e->process(e, VstHost.inputs, VstHost.outputs, frames);
}

// A synth that gives its multi-outs nothing fresh (bypassed, disabled, not
// yet run): the tracks they feed keep their own blocks, not the last block
// the synth copied.
void MarkMultiOutsIdle(const VstInstance& v) {
  if (!v.synth) return;
  const int n = Outputs(v);
  for (int c = 0; c < n; c++)
    if (v.outputEnabled[c]) MultiOutIdle[c] = 1;
}

void ClearEnabledOutputs(const VstInstance& v, int32_t frames) {
  const int n = Outputs(v);
  for (int c = 0; c < n; c++)
    if (v.outputEnabled[c]) std::memset(VstHost.outputs[c], 0, (size_t)frames * sizeof(float));
}

// The main output back into the engine's frames.
void OutputsToBlock(const VstInstance& v, AudioFrame* f, int32_t frames) {
  const float* l = VstHost.outputs[0];
  const float* r = v.outputStereo[0] ? VstHost.outputs[1] : l;
  for (int32_t i = 0; i < frames; i++) {
    f[i].left = FloatToSample(l[i]);
    f[i].right = FloatToSample(r[i]);
  }
}

// Builds the slot's events for a block at position (kNoPosition: events
// pending at a stop, all at frame 0) and hands them over.
void BuildVstMidiEvents(int s, SamplePosition position, int32_t frames) {
  VstInstance& v = VstInstances[s];
  VstHost.events.numEvents = 0;
  if (v.midiPort == kVstNoMidiPort) return;
  int n = 0;
  auto add = [&](const uint8_t data[4], int32_t delta) {
    // The event records live in VstHost and not on the stack, because an effect may use the
    // pointers until the process call that follows.
    VstMidiEvent& e = VstHost.midiEvents[n];
    std::memset(&e, 0, sizeof e);
    e.type = kVstMidiType;
    e.byteSize = 24;
    e.deltaFrames = delta;
    std::memcpy(e.midiData, data, 4);
    VstHost.events.events[n] = &e;
    n++;
  };
  if (v.midiPort >= 0 && v.midiPort < kMidiRecordDevices) {
    // A device ring: every event since the last block, at its start; what
    // does not fit stays in the ring for the next block.
    MidiRecordEvent r;
    while (n < kVstMaxEvents && ReadMidiRecordEvent(v.midiPort, &v.midiReadPosition, &r)) {
      const uint8_t data[4] = {r.status, r.data1, r.data2, 0};
      add(data, 0);
    }
  } else if (v.midiPort >= kVstModulePortBase && v.midiPort < kVstModulePortBase + kMidiModulePorts) {
    uint8_t* list = const_cast<uint8_t*>(RequestMidiModulePortEvents(v.midiPort, frames * kAudioFrameBytes, position));
    if (!list) return;
    // Records of 8 bytes until a time of -1. The last record of the buffer
    // is kept for the end mark, so at most 511 are read and nothing is
    // touched past the buffer's end.
    constexpr int kMostRecords = kMidiModulePortBytes / 8 - 1;
    int i = 0;
    for (; i < kMostRecords && n < kVstMaxEvents; i++) {
      const int32_t time = ReadLeInt32(list + i * 8);
      if (time == -1) break;
      int64_t t = time;
      if (FxDisplayOffset != 0) t -= FxDisplayOffset;
      // The event's frame within the block. With position 1000 and 512 frames, time 1100 gives
      // 100, a late time of 900 gives 0, and 2000 lies past the end and is held at 511.
      int32_t delta = 0;
      if (position != kNoPosition && t > (int64_t)position) {
        const int64_t d = t - (int64_t)position;
        delta = d >= frames ? (frames > 0 ? frames - 1 : 0) : (int32_t)d;
      }
      add(list + i * 8 + 4, delta);
    }
    WriteLe32(list + i * 8, 0xFFFFFFFFu);
  }
  VstHost.events.numEvents = n;
  if (n > 0) VstDispatch(s, effProcessEvents, 0, 0, &VstHost.events);
}

// The 32-bit path over F frames of the engine's block.
void Process32(int s, AudioFrame* block, int32_t frames, SamplePosition position) {
  VstInstance& v = VstInstances[s];
  // A block longer than announced has to be announced before processing, since an effect may size
  // its own buffers by it. Shorter blocks need no message.
  if (frames > v.blockSizeSent) SendBlockSize(s, frames);
  if (v.synth) {
    BuildVstMidiEvents(s, position, frames);
  } else {
    float* l = VstHost.inputs[0];
    float* r = VstHost.inputs[1];
    for (int32_t i = 0; i < frames; i++) {
      // The 32-bit samples hold 24-bit values, so full scale is 2^23: 4194304 becomes 0.5.
      l[i] = (float)(block[i].left / 8388608.0);
      r[i] = (float)(block[i].right / 8388608.0);
    }
  }
  // A synth's enabled outputs are cleared even if it replaces, so one it leaves unwritten is
  // silent and does not repeat what the shared buffer held before.
  if (!v.canReplace || v.synth) ClearEnabledOutputs(v, frames);
  CallProcess(v, frames);
  OutputsToBlock(v, block, frames);
  if (!v.synth) return;
  const int n = Outputs(v);
  // Starts behind the main output and copies the enabled extra outputs into
  // SoftSynthOutputBuffers, marking them as fresh. With six outputs, pairs at 0 and 2 and single
  // ones at 4 and 5, c takes the values 2, 4 and 5.
  for (int c = v.outputStereo[0] ? 2 : 1; c < n;) {
    const int width = v.outputStereo[c] && c + 1 < n ? 2 : 1;
    if (v.outputEnabled[c]) {
      for (int k = c; k < c + width; k++) {
        std::memcpy(SoftSynthOutputBuffers[k], VstHost.outputs[k], (size_t)frames * sizeof(float));
        MultiOutIdle[k] = 0;
      }
    }
    c += width;
  }
}

// The 16-bit path (an F-Res patch at 16 bits or less); false for a synth,
// which leaves such a block as it is.
bool Process16(int s, int16_t* block, int32_t frames) {
  VstInstance& v = VstInstances[s];
  if (v.synth) return false;
  if (frames > v.blockSizeSent) SendBlockSize(s, frames);
  float* l = VstHost.inputs[0];
  float* r = VstHost.inputs[1];
  for (int32_t i = 0; i < frames; i++) {
    l[i] = (float)(block[2 * i] / 32768.0);
    r[i] = (float)(block[2 * i + 1] / 32768.0);
  }
  if (!v.canReplace) {
    std::memset(VstHost.outputs[0], 0, (size_t)frames * sizeof(float));
    std::memset(VstHost.outputs[1], 0, (size_t)frames * sizeof(float));
  }
  CallProcess(v, frames);
  if (Outputs(v) == 1) std::memcpy(VstHost.outputs[1], VstHost.outputs[0], (size_t)frames * sizeof(float));
  for (int32_t i = 0; i < frames; i++) {
    block[2 * i] = FloatToSample16(VstHost.outputs[0][i]);
    block[2 * i + 1] = FloatToSample16(VstHost.outputs[1][i]);
  }
  return true;
}

int32_t PeakOf(const AudioFrame* f, int32_t frames) {
  int64_t peak = 0;
  for (int32_t i = 0; i < frames; i++) {
    // Widened to 64 bits first, because the absolute value of the lowest 32-bit integer does not
    // fit in 32 bits.
    const int64_t a = std::llabs((int64_t)f[i].left), b = std::llabs((int64_t)f[i].right);
    if (a > peak) peak = a;
    if (b > peak) peak = b;
  }
  return peak > 0x7FFFFFFF ? 0x7FFFFFFF : (int32_t)peak;
}

// Runs f for the slot the words name (+12, and +16 its channel), or for
// every slot of the plug-in when +12 is -1 and all is allowed.
template <typename F> void ForCodeSlots(FxPlugInNumber p, bool all, F f) {
  // A single slot has to match in plug-in and channel as well as in number, so words that name an
  // instance since replaced by a different one reach nobody.
  const int32_t slot = FxArg(kFxArgInstance), channel = FxArg(kFxArgChannel);
  if (slot == -1) {
    if (!all) return;
    for (int s = 0; s < kVstSlots; s++)
      if (VstInstances[s].plugIn == p && VstInstances[s].effect) f(s);
    return;
  }
  if (VstSlotHeld(slot) && VstInstances[slot].plugIn == p && VstInstances[slot].channel == channel) f(slot);
}

bool FrameShown(int s) { return VstInstances[s].frame && IsWindowVisible(VstInstances[s].frame); }

void RedrawBypassIfChanged(int s) {
  VstInstance& v = VstInstances[s];
  if (v.currentBypass == v.shownBypass) return;
  if (FrameShown(s)) DrawVstBypassButton(s, v.currentBypass != 0);
  // Updated even when the frame is not shown: PaintVstTitleStrip works from currentBypass when the
  // editor opens, so no redraw is owed.
  v.shownBypass = v.currentBypass;
}
}  // namespace

// The library goes with its handle and its entry point: neither is kept once freed.
void ReleaseVstLibrary(FxPlugInNumber p) {
  if (p < 0 || p >= kFxMaxPlugIns) return;
  if (FxPlugInList.module[p]) FreeLibrary(FxPlugInList.module[p]);
  FxPlugInList.module[p] = nullptr;
  VstHost.entry[p] = nullptr;
}

void CallVstHost(FxPlugInNumber p, int code) {
  switch (code) {
    case kFxStart: StartVstInstance(); break;
    case kFxStop: StopVstInstance(FxArg(kFxArgInstance)); break;
    case kFxOpenEditor: {
      HWND owner = FxWindowFromWord(static_cast<uint32_t>(FxArg(kFxArgOwner)));
      OpenVstEditor(p, FxArg(kFxArgInstance), owner && owner != reinterpret_cast<HWND>(-1) && IsWindow(owner) ? owner : nullptr);
      break;
    }
    case kFxCreateInstance: CreateVstInstance(p); break;
    case kFxDestroyInstance: DestroyVstInstance(FxArg(kFxArgInstance)); break;
    case kFxSampleRate: VstSampleRateChanged(p); break;
    case kFxWindowsDisabled: DisableVstWindows(p); break;
    case kFxWindowsEnabled: EnableVstWindows(p); break;
    case kFxResetAutomation: ResetVstAutomation(p); break;
    case kFxSetAutomationValue: SetVstAutomationValue(p); break;
    case kFxRedrawChannelAutomation: RedrawVstChannelBypass(p); break;
    case kFxRedrawInstanceAutomation: ApplyVstInstanceBypass(p); break;
    case kFxPlayAutomationValue: PlayVstAutomationValue(p); break;
    case kFxDrawAutomationValue: DrawVstAutomationValue(p); break;
    default: break;   // unload, bit resolution, HotTrack, sync, tempo: nothing for VST
  }
}

// Calls the slot's effect. A slot that is out of range, empty or without a dispatcher answers 0,
// so callers can send opcodes without checking first but cannot tell that 0 from the effect's own.
intptr_t VstDispatch(int slot, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  if (slot < 0 || slot >= kVstSlots) return 0;
  AEffect* e = VstInstances[slot].effect;
  if (!e || !e->dispatcher) return 0;
  return e->dispatcher(e, opcode, index, value, ptr, opt);
}

void InitVstHost() {
  for (int p = 0; p < kFxMaxPlugIns; p++) VstHost.entry[p] = nullptr;
  for (int s = 0; s < kVstSlots; s++) {
    // ClearSlot alone would carry the window handles over, so the record is zeroed first.
    std::memset(&VstInstances[s], 0, sizeof VstInstances[s]);
    ClearSlot(s);
  }
  VstHost.instanceCount = 0;
  VstHost.titleText = RGB(190, 255, 190);
  std::memset(&MultiOutRoute, 0, sizeof MultiOutRoute);
  for (int c = 0; c < kMultiOutChannels; c++) MultiOutIdle[c] = 0;
  AllocateChannelSets();
  ResetTimeInfo();
  ScanVstPlugInFolder();
  VstHost.initialised = 1;
}

void ShutDownVstHost() {
  if (!VstHost.initialised) return;
  // Instances go first, so that their effects can still be told to close while windows and channel
  // buffers exist. The second loop then takes down windows left in slots that hold no plug-in.
  for (int s = 0; s < kVstSlots; s++)
    if (VstInstances[s].plugIn != -1) DestroyVstInstance(s);
  for (int s = 0; s < kVstSlots; s++) {
    VstInstance& v = VstInstances[s];
    if (v.child) DestroyWindow(v.child);
    if (v.dc && v.frame) ReleaseDC(v.frame, v.dc);
    if (v.frame) DestroyWindow(v.frame);
    v.child = v.frame = nullptr;
    v.dc = nullptr;
  }
  FreeChannelSets();
  VstHost.initialised = 0;
}

// Loads the library unless it is loaded already, makes an effect and fills the slot from it. The
// slot gets its effect and output layout only once the effect is accepted; a refusal warns and
// frees the library unless another slot uses it. Counting the instance and setting its channel are
// left to the caller.
bool LoadVstPlugIn(FxPlugInNumber p, int s) {
  if (p < 0 || p >= kFxMaxPlugIns || FxPlugInList.kind[p] != kFxVst || s < 0 || s >= kVstSlots) return false;
  if (!FxPlugInList.module[p]) {
    HMODULE m = LoadLibraryA(FxPlugInList.dllName[p]);
    if (!m) {
      ShowWarning(kTroubleLoading);
      return false;
    }
    const char* names[] = {"VSTPluginMain", "main", "Main"};
    VstEntryProc entry = nullptr;
    for (const char* n : names)
      if (!entry) entry = reinterpret_cast<VstEntryProc>(reinterpret_cast<void*>(GetProcAddress(m, n)));
    if (!entry) {
      FreeLibrary(m);
      ShowWarning(kTroubleAccessing);
      return false;
    }
    FxPlugInList.module[p] = m;
    VstHost.entry[p] = entry;
  }
  // The effect may call VstHostCallback from inside this call, before a slot holds it, so the
  // callback must not depend on finding its slot.
  AEffect* e = VstHost.entry[p] ? VstHost.entry[p](VstHostCallback) : nullptr;
  // An effect that is not one (no magic, no dispatcher) is refused as none.
  if (!e || e->magic != kVstEffectMagic || !e->dispatcher) {
    if (!HeldBySomeOtherSlot(p, s)) ReleaseVstLibrary(p);
    ShowWarning(kTroubleInstantiating);
    return false;
  }
  e->dispatcher(e, effOpen, 0, 0, nullptr, 0.f);
  if (!(e->flags & kVstFlagHasEditor)) {
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.f);
    if (!HeldBySomeOtherSlot(p, s)) ReleaseVstLibrary(p);
    ShowWarning(kTroubleAccessing);
    return false;
  }
  VstInstance& v = VstInstances[s];
  v.effect = e;
  v.plugIn = p;
  VstDispatch(s, effSetProgram, 0, 0);
  VstDispatch(s, effSetSampleRate, 0, 0, nullptr, (float)SessionSampleRate);
  SendBlockSize(s, EngineBlockFrames());
  v.inputs = e->numInputs;
  v.outputs = e->numOutputs;
  const int n = Outputs(v);
  for (int c = 0; c < kVstMaxChannels; c++) v.outputStereo[c] = v.outputEnabled[c] = 0;
  // Outputs count as stereo unless the effect describes the pin and leaves out the stereo flag, so
  // an effect that does not answer is taken as pairs. A lone output stays mono.
  if (v.outputs != 1) {
    for (int c = 0; c < n; c++) {
      v.outputStereo[c] = 1;
      VstPinProperties pin = {};
      if (VstDispatch(s, effGetOutputProperties, c, 0, &pin) == 1 && !(pin.flags & kVstPinIsStereo)) v.outputStereo[c] = 0;
    }
  }
  // Stereo pins pair with the next channel: the walks take them two at a time.
  v.outputEnabled[0] = 1;
  if (v.outputStereo[0] && n > 1) v.outputEnabled[1] = 1;
  if (n < 2) v.outputStereo[0] = 0;
  v.synth = VstDispatch(s, effGetPlugCategory) == kVstPlugCategorySynth || (e->flags & kVstFlagIsSynth) != 0;
  v.midiPort = kVstNoMidiPort;
  if (EngineIdle()) {
    VstMainsOn(s);
    VstMainsOff(s);
  }
  return true;
}

void UnloadVstInstance(int s) {
  if (s < 0 || s >= kVstSlots) return;
  VstInstance& v = VstInstances[s];
  // The editor closes while the effect can still be told, effClose follows, and the library goes
  // last and only if no other slot's effect comes from it. Freed earlier, it would take away the
  // code these calls run in.
  CloseVstEditor(s);
  const FxPlugInNumber p = v.plugIn;
  if (v.effect) VstDispatch(s, effClose);
  v.effect = nullptr;
  v.onTopCancelled = v.disabled = v.latencyOverrideOn = v.latencyOverrideValue = 0;
  v.midiPort = kVstNoMidiPort;
  v.running = 0;
  if (p >= 0 && p < kFxMaxPlugIns && FxPlugInList.kind[p] == kFxVst && !HeldBySomeOtherSlot(p, s)) ReleaseVstLibrary(p);
}

void CreateVstInstance(FxPlugInNumber p) {
  // Set first, so that the early returns below report failure; the slot number is stored only once
  // the effect is loaded.
  FxHost->newInstance = -1;
  if (VstHost.instanceCount >= kVstSlots) return;
  // A free slot is passed over while a patch still names its number, since that patch would
  // otherwise find a different plug-in there.
  int s = 0;
  while (s < kVstSlots && (VstInstances[s].plugIn != -1 || FxInstanceNamedByPatch(kFxVst, s))) s++;
  if (s >= kVstSlots) return;
  ClearSlot(s);
  VstInstances[s].sampleWidth = FxArg(kFxArgCreateWidth);
  VstInstances[s].channel = FxArg(kFxArgChannel);
  if (!LoadVstPlugIn(p, s)) {
    ClearSlot(s);
    return;
  }
  VstInstances[s].plugIn = p;
  VstHost.instanceCount++;
  FxHost->newInstance = s;
}

void DestroyVstInstance(int s) {
  if (s < 0 || s >= kVstSlots || VstInstances[s].plugIn == -1) return;
  VstInstance& v = VstInstances[s];
  // Port and routes are released before unloading: CloseVstMidiPort needs midiPort, which
  // UnloadVstInstance resets, and SetVstOutputItem needs the channel and output layout, which
  // ClearSlot wipes.
  if (v.synth) {
    CloseVstMidiPort(s);
    for (int k = 0; k < VstOutputItemCount(s); k++) SetVstOutputItem(s, k, false);
  }
  UnloadVstInstance(s);
  if (VstHost.instanceCount > 0) VstHost.instanceCount--;
  ClearSlot(s);
}

void StartVstInstance() {
  const int s = FxArg(kFxArgInstance);
  if (!BuffersReady() || !VstSlotHeld(s)) return;
  VstInstance& v = VstInstances[s];
  MarkMultiOutsIdle(v);   // until it renders in this run
  if (v.disabled) return;
  if (FxArg(kFxArgWidth) != v.sampleWidth && (FxArg(kFxArgWidth) == 2 || FxArg(kFxArgWidth) == 4)) {
    v.sampleWidth = FxArg(kFxArgWidth);
    SetVstSampleRate(s);
  }
  const int32_t frames = EngineBlockFrames();
  // The size is sent before the mains go on, as VST 2 effects expect to set up their buffers while
  // switched off.
  if (frames != v.blockSizeSent) SendBlockSize(s, frames);
  // Arm the run.
  v.processingBypass = v.currentBypass;
  // Each port's list gets the end mark, time -1, as its first record, so that events left from an
  // earlier run are not played.
  for (int port = 0; port < kMidiModulePorts; port++)
    if (uint8_t* list = MidiModulePortEvents(port)) WriteLe32(list, 0xFFFFFFFFu);
  v.latencyLeft = LatencyToCut(v);
  v.framesCut = 0;
  VstMainsOn(s);
  v.running = 1;
}

void StopVstInstance(int s) {
  if (!BuffersReady() || !VstSlotHeld(s) || VstInstances[s].disabled) return;
  VstInstance& v = VstInstances[s];
  if (!v.running) return;
  if (v.synth) {
    HCURSOR was = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    const int32_t frames = EngineBlockFrames();
    std::memset(TailBlock, 0, sizeof TailBlock);
    // The first render passes on pending events at frame 0. Up to kVstMaxTailRenders more follow
    // while the main output's peak is at least 1000, so a peak of 5000 renders again and one of
    // 800 ends the tail. The sound stays in TailBlock and is not passed on to the engine.
    Process32(s, TailBlock, frames, kNoPosition);
    for (int r = 0; r < kVstMaxTailRenders && PeakOf(TailBlock, frames) >= kTailLevel; r++) {
      ClearEnabledOutputs(v, frames);
      CallProcess(v, frames);
      OutputsToBlock(v, TailBlock, frames);
    }
    SetCursor(was ? was : LoadCursor(nullptr, IDC_ARROW));
    MarkMultiOutsIdle(v);   // the tail is not the next run's
  }
  VstMainsOff(s);
  v.running = 0;
}

void SkipVstBuffer(int s) {
  if (VstSlotHeld(s)) MarkMultiOutsIdle(VstInstances[s]);
}

// Processes the block in place and may change its length: blockBytes shrinks while latency is
// being cut and grows when cut frames are given back during bypass. Blocks that do not have two
// channels are left alone. A sample width other than 2 is treated as 4 bytes.
void ProcessVstBuffer(int s, void* block) {
  if (!BuffersReady() || !VstSlotHeld(s) || !block) return;
  VstInstance& v = VstInstances[s];
  if (v.disabled) MarkMultiOutsIdle(v);
  if (v.disabled || FxHost->blockChannels != 2) return;
  const int32_t L = FxHost->blockBytes;
  const int32_t bps = FxHost->bytesPerSample == 2 ? 2 : 4;
  const int32_t frameBytes = 2 * bps;
  if (L <= 0) return;
  uint8_t* bytes = static_cast<uint8_t*>(block);
  if (v.processingBypass) {
    if (v.synth) {
      MarkMultiOutsIdle(v);
      return;
    }
    if (v.framesCut != 0) {
      // Give the cut frames back in front of the block, as far as the block
      // can grow; what does not fit goes in front of the next bypassed
      // blocks. The cut starts over for what has been given back, so the
      // channel keeps its place whether the effect runs or not.
      const int64_t room = FxBlockRoomBytes > L ? (FxBlockRoomBytes - L) / frameBytes * frameBytes : 0;
      // Say 1000 frames have been cut, the latency is 1000 and there is room for 600. Then 600
      // silent frames go in front, framesCut falls to 400 and latencyLeft becomes 600, which the
      // next processed blocks cut again. Room is counted in whole frames, so a frame is not split.
      int64_t give = (int64_t)v.framesCut * frameBytes;
      if (give > room) give = room;
      if (give > 0) {
        std::memmove(bytes + give, bytes, (size_t)L);
        std::memset(bytes, 0, (size_t)give);
        FxHost->blockBytes = L + (int32_t)give;
      }
      v.framesCut -= (uint32_t)(give / frameBytes);
      const uint32_t latency = LatencyToCut(v);
      v.latencyLeft = latency > v.framesCut ? latency - v.framesCut : 0;
    }
    return;
  }
  // Blocks longer than a channel buffer: the first 16,384 frames are processed.
  const int32_t frames = ClampFrames(L / frameBytes);
  if (bps == 4) Process32(s, static_cast<AudioFrame*>(block), frames, FxHost->blockPosition);
  else if (!Process16(s, static_cast<int16_t*>(block), frames)) return;
  if (v.latencyLeft == 0) return;
  const uint32_t F = (uint32_t)(L / frameBytes);
  // With latencyLeft 1000 and blocks of 512 frames, the first block is dropped whole and leaves
  // 488 to cut; the second loses its first 488 frames and keeps 24, moved to the front. framesCut
  // then stands at 1000.
  if (v.latencyLeft > F) {
    FxHost->blockBytes = 0;
    v.latencyLeft -= F;
    v.framesCut += F;
  } else {
    const uint32_t N = v.latencyLeft;
    std::memmove(bytes, bytes + (size_t)N * frameBytes, (size_t)(F - N) * frameBytes);
    FxHost->blockBytes = (int32_t)((F - N) * frameBytes);
    v.framesCut += N;
    v.latencyLeft = 0;
  }
}

void SetVstSampleRate(int s) {
  VstDispatch(s, effSetSampleRate, 0, 0, nullptr, (float)SessionSampleRate);
  VstHost.timeInfo.sampleRate = SessionSampleRate;
}

void VstSampleRateChanged(FxPlugInNumber p) {
  for (int s = 0; s < kVstSlots; s++)
    if (VstInstances[s].plugIn == p && VstInstances[s].effect) SetVstSampleRate(s);
}

void DisableVstWindows(FxPlugInNumber p) {
  for (int s = 0; s < kVstSlots; s++)
    if (VstInstances[s].plugIn == p && VstInstances[s].frame) EnableWindow(VstInstances[s].frame, FALSE);
}
void EnableVstWindows(FxPlugInNumber p) {
  for (int s = 0; s < kVstSlots; s++)
    if (VstInstances[s].plugIn == p && VstInstances[s].frame) EnableWindow(VstInstances[s].frame, TRUE);
}

// ---------------------------------------------------------------------------
// Bypass and automation

void ResetVstAutomation(FxPlugInNumber p) {
  ForCodeSlots(p, true, [](int s) {
    VstInstance& v = VstInstances[s];
    // shownBypass takes the old value before the manual one comes in, so the next redraw code sees
    // a difference and repaints the button. processingBypass stays as it is.
    v.shownBypass = v.currentBypass;
    v.currentBypass = v.manualBypass;
  });
}

void SetVstAutomationValue(FxPlugInNumber p) {
  const int32_t value = FxArg(kFxArgValue);
  // Changes only the pending value; the sound follows when ApplyVstInstanceBypass copies it to
  // processingBypass, or at the next start.
  ForCodeSlots(p, false, [&](int s) { VstInstances[s].currentBypass = value != 0; });
}

void RedrawVstChannelBypass(FxPlugInNumber p) { ForCodeSlots(p, true, RedrawBypassIfChanged); }

void ApplyVstInstanceBypass(FxPlugInNumber p) {
  ForCodeSlots(p, false, [](int s) {
    VstInstance& v = VstInstances[s];
    if (v.currentBypass == v.shownBypass) return;
    v.processingBypass = v.currentBypass;
    RedrawBypassIfChanged(s);
  });
}

void PlayVstAutomationValue(FxPlugInNumber p) {
  // Bypass is parameter 0, the only one handled here. This call sets the pending and the heard
  // value together and draws nothing; DrawVstAutomationValue draws and leaves the values alone.
  if (FxArg(kFxArgParameter) != 0) return;
  const int32_t value = FxArg(kFxArgValue) != 0;
  ForCodeSlots(p, false, [&](int s) { VstInstances[s].currentBypass = VstInstances[s].processingBypass = value; });
}

void DrawVstAutomationValue(FxPlugInNumber p) {
  if (FxArg(kFxArgParameter) != 0) return;
  const bool pressed = FxArg(kFxArgValue) != 0;
  ForCodeSlots(p, false, [&](int s) {
    if (FrameShown(s)) DrawVstBypassButton(s, pressed);
  });
}

// A click acts on sound and button at once. SetVstManualBypass then either writes an automation
// entry or, with automation writing off, keeps the value as the one ResetVstAutomation goes back
// to.
void ToggleVstBypass(int s) {
  if (!VstSlotHeld(s)) return;
  VstInstance& v = VstInstances[s];
  const int value = v.currentBypass ? 0 : 1;
  v.currentBypass = v.processingBypass = value;
  DrawVstBypassButton(s, value != 0);
  v.shownBypass = value;
  SetVstManualBypass(s, value);
}

void SetVstManualBypass(int s, int value) {
  if (!VstSlotHeld(s)) return;
  VstInstance& v = VstInstances[s];
  if (AutomationWriteEnabled) WritePlugInAutomationEntry(v.plugIn, s, v.channel, 0, value, 0, 1);
  else v.manualBypass = value;
}

int VstInstanceManualBypass(FxPlugInNumber p, int s) {
  if (!VstSlotHeld(s) || VstInstances[s].plugIn != p) return 0;
  return VstInstances[s].manualBypass;
}

// ---------------------------------------------------------------------------
// The host callback

intptr_t __cdecl VstHostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float) {
  switch (opcode) {
    case audioMasterVersion: return 2400;
    case audioMasterCurrentId: return 0x00565354;
    case audioMasterPinConnected: return index == 0 || index == 1 ? 0 : 1;
    case audioMasterGetTime:
      BuildVstTimeInfo((int32_t)value);
      return reinterpret_cast<intptr_t>(&VstHost.timeInfo);
    case audioMasterGetBlockSize:
      if (effect && effect->dispatcher) effect->dispatcher(effect, effSetBlockSize, 0, EngineBlockFrames(), nullptr, 0.f);
      return 0;
    case audioMasterSetOutputSampleRate: return 1;
    case audioMasterGetVendorString:
      if (ptr) std::strcpy(static_cast<char*>(ptr), "DYM Labs");
      return 1;
    case audioMasterGetProductString:
      if (ptr) std::strcpy(static_cast<char*>(ptr), "Kelvarion");
      return 1;
    case audioMasterGetVendorVersion: return 1;
    case audioMasterCanDo: {
      const char* s = static_cast<const char*>(ptr);
      if (!s) return 0;
      // Two abilities are confirmed. Other strings answer 0, which in VST 2 means "don't know"; a
      // plain no would be -1.
      return std::strcmp(s, "sendVstMidiEvent") == 0 || std::strcmp(s, "sendVstTimeInfo") == 0 ? 1 : 0;
    }
    default: return 0;
  }
}

// Fills the requested fields of the shared record and says in flags which of them count.
// Nanoseconds, cycle and clock are not supplied: they are set to 0 and their request bits cleared,
// so the effect is told not to use them.
void BuildVstTimeInfo(int32_t request) {
  VstTimeInfo& t = VstHost.timeInfo;
  const TempoCursor& c = CurrentTempoCursor;
  const SamplePosition position = TransportPosition.load();
  if (request & kVstNanosValid) {
    t.nanoSeconds = 0;
    request &= ~kVstNanosValid;
  }
  if (request & kVstPpqPosValid) {
    const uint32_t e = c.activeEntry < (uint32_t)kTempoMapSlots ? c.activeEntry : 0;
    const double perBeat = c.samplesPerBeat > 0 ? c.samplesPerBeat : 1.0;
    // Beats up to the tempo entry's start plus the beats since then. Measure 2 with numerator 4,
    // beat 1 and a position 12000 samples past the start, at 24000 samples per beat, gives 8 + 1 +
    // 0.5 = 9.5.
    t.ppqPos = (double)TempoMap.measure[e] * c.numerator + TempoMap.beat[e] +
               ((double)position - (double)(uint32_t)TempoMap.start[e]) / perBeat;
  }
  // The cursor holds the tempo in thousandths: 120000 becomes 120.0.
  if (request & kVstTempoValid) t.tempo = c.tempo * 0.001;
  if (request & kVstBarsValid) t.barStartPos = 0;
  if (request & kVstCyclePosValid) {
    t.cycleStartPos = t.cycleEndPos = 0;
    request &= ~kVstCyclePosValid;
  }
  if (request & kVstTimeSigValid) {
    t.timeSigNumerator = (int32_t)c.numerator;
    t.timeSigDenominator = (int32_t)c.denominator;
  }
  if (request & kVstSmpteValid) {
    static const int32_t kRates[] = {3, 3, 5, 2, 4, 1, 0};   // by SmpteRateCode 1-6
    const int code = TimeBase.rateCode;
    t.smpteOffset = 0;
    t.smpteFrameRate = code >= 1 && code <= 6 ? kRates[code] : 3;
  }
  if (request & kVstClockValid) {
    t.samplesToNextClock = 0;
    request &= ~kVstClockValid;
  }
  t.samplePos = position;
  t.sampleRate = EngineIdle() ? SessionSampleRate : MtPlay.engineRate;
  // The low byte of the flags holds transport states, not validity marks, so it is dropped from
  // the request. The playing flag is put back only if it was asked for and the engine runs or
  // renders offline.
  int32_t flags = request & ~0xFF;
  if ((EngineRuns() || CurrentEngineState.load() == kEngineOffline) && (request & kVstTransportPlaying))
    flags |= kVstTransportPlaying;
  t.flags = flags;
}

// ---------------------------------------------------------------------------
// Multi-outs and MIDI-in ports

int VstOutputItemCount(int s) {
  // An item is what the multi-out menu lists, a stereo pair or a single channel. Six outputs with
  // pairs at 0 and 2 and single ones at 4 and 5 give four items, starting at channels 0, 2, 4 and
  // 5. VstOutputItemChannel has to step in the same way.
  if (s < 0 || s >= kVstSlots) return 0;
  const VstInstance& v = VstInstances[s];
  const int n = Outputs(v);
  int items = 0;
  for (int c = 0; c < n; c += v.outputStereo[c] && c + 1 < n ? 2 : 1) items++;
  return items;
}

int VstOutputItemChannel(int s, int item) {
  if (s < 0 || s >= kVstSlots || item < 0) return -1;
  const VstInstance& v = VstInstances[s];
  const int n = Outputs(v);
  int k = 0;
  for (int c = 0; c < n; c += v.outputStereo[c] && c + 1 < n ? 2 : 1, k++)
    if (k == item) return c;
  return -1;
}

// An item feeds the track that many places after the synth's own: channel 2 and item 3 give track
// 5, which must lie below kInputTracks. Item 0 is refused because it is the main output.
bool VstOutputItemRoutable(int s, int item) {
  if (s < 0 || s >= kVstSlots || item < 1 || VstOutputItemChannel(s, item) < 0) return false;
  const int track = VstInstances[s].channel + item;
  return VstInstances[s].channel >= 0 && track < kInputTracks;
}

void SetVstOutputItem(int s, int item, bool enabled) {
  const int c = VstOutputItemChannel(s, item);
  if (c < 0) return;
  VstInstance& v = VstInstances[s];
  const int n = Outputs(v);
  const bool pair = v.outputStereo[c] && c + 1 < n;
  v.outputEnabled[c] = enabled;
  if (pair) v.outputEnabled[c + 1] = enabled;
  if (item == 0) return;   // the main output feeds the synth's own track
  const int track = v.channel + item;
  if (v.channel < 0 || track < 0 || track >= kInputTracks) return;
  // Only the route this item set is cleared: another synth's stays.
  if (enabled) {
    // The route is stored as the output channel, and 0 stands for no route. That works because
    // items after the main one start at channel 1 or higher.
    MultiOutRoute.output[track] = c;
    MultiOutRoute.stereo[track] = pair;
  } else if (MultiOutRoute.output[track] == c) {
    MultiOutRoute.output[track] = 0;
    MultiOutRoute.stereo[track] = 0;
  }
}

void ClearVstMultiOuts(int s) {
  for (int k = 1; k < VstOutputItemCount(s); k++) SetVstOutputItem(s, k, false);
}

// Bit c stands for output channel c: with 0, 1 and 4 enabled the result is 1 + 2 + 16 = 19. The
// caller has to pass a slot number in range.
uint32_t VstMultiOutBits(int s) {
  uint32_t bits = 0;
  for (int c = 0; c < kVstMaxChannels; c++)
    if (VstInstances[s].outputEnabled[c]) bits |= 1u << c;
  return bits;
}

bool VstMidiPortTaken(int port, int except) {
  if (port == kVstNoMidiPort) return false;
  for (int s = 0; s < kVstSlots; s++)
    if (s != except && VstInstances[s].plugIn != -1 && VstInstances[s].midiPort == port) return true;
  return false;
}

void CloseVstMidiPort(int s) {
  if (s < 0 || s >= kVstSlots) return;
  VstInstance& v = VstInstances[s];
  // A record device can serve several slots, so its input is closed only when no other slot uses
  // it. Module ports have nothing to close. midiPort is reset last, because the test and the close
  // still read it.
  if (v.midiPort >= 0 && v.midiPort < kMidiRecordDevices && !VstMidiPortTaken(v.midiPort, s))
    CloseMidiRecordInput(v.midiPort, &v.midiReadPosition);
  v.midiPort = kVstNoMidiPort;
}

// A number that is neither a record device nor a module port leaves the slot without a port. A
// device is opened with this slot's own read position. The previous port is not closed here, so
// CloseVstMidiPort has to come first.
void OpenVstMidiPort(int s, int port) {
  if (s < 0 || s >= kVstSlots) return;
  VstInstance& v = VstInstances[s];
  const bool device = port >= 0 && port < kMidiRecordDevices;
  const bool module = port >= kVstModulePortBase && port < kVstModulePortBase + kMidiModulePorts;
  if (!device && !module) {
    v.midiPort = kVstNoMidiPort;
    return;
  }
  v.midiPort = port;
  if (device) OpenMidiRecordInput(port, &v.midiReadPosition);
}

// ---------------------------------------------------------------------------
// Soft synths as the engine's run set-up asks about them

bool TrackSoftSynthFed(int track) {
  if (track < 0 || track >= kInputTracks) return false;
  // A track is fed either by a synth's extra output, for which a non-zero route is enough, or by a
  // synth that sits on the track itself and is not disabled.
  if (MultiOutRoute.output[track] != 0) return true;
  for (int s = 0; s < kVstSlots; s++) {
    const VstInstance& v = VstInstances[s];
    if (v.effect && v.synth && !v.disabled && v.channel == track) return true;
  }
  return false;
}
