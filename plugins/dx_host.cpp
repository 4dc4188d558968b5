// The DirectX host: the filter scan at load, the 128 instance slots with
// their graphs and format negotiation, start and stop, the processing call
// with its conversions and output-length bookkeeping, the rate and
// resolution changes, and the bypass with its automation codes.
// User-interface thread, except ProcessDirectXBuffer and the automation
// codes 104 and 105 (see dx_host.h).
#include "plugins/dx_host.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include "plugins/fx_dispatch.h"
#include "plugins/fx_patches.h"
#include "mixer/mixer_services.h"
#include "session/session_format.h"
#include "shell/shell_services.h"

// Runs DirectShow audio filters as engine plug-ins, one graph per slot: a source filter fed with
// blocks, the plug-in's filter, and a sink that collects its output in the slot's buffer. Control
// codes enter at DirectXMainHandler, audio at ProcessDirectXBuffer, which converts a block to the
// slot's stream format, pushes it and writes the result back over the same block. Both sides share
// the slots, DxHost and FxHost. InitDirectXHost must succeed before a slot can be taken, a slot is
// free while its plugIn is -1, and a connected graph is run by the start code.
DxInstance DxInstances[kDxSlots];
DxHostRecord DxHost;
CLSID DxFilterClassIds[kFxMaxPlugIns];
// Indexed by plug-in number like DxFilterClassIds, in step with FxPlugInList. The scan empties
// every text first, so an entry of another plug-in kind keeps an empty one.
char DxFilterClassTexts[kFxMaxPlugIns][kDxClassTextBytes];

namespace {

// The call under way (the calls of one pass are sequential).
struct DxCall {
  // Copied from FxHost->blockBytes before the push, because RunThroughGraph overwrites that field
  // with the new length while it still needs the old one.
  int32_t length;          // L, the block's bytes
  int32_t bytesPerSample;  // 4 or 2
};

void ReleaseInterface(IUnknown* p) {
  if (p) p->Release();
}
// Clearing the pointer makes a second release harmless and lets BuildDirectXGraph see that the
// object has to be created again.
template <typename T> void ReleaseAndClear(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

bool SlotInRange(int slot) { return slot >= 0 && slot < kDxSlots; }

// ---------------------------------------------------------------------------
// The filter scan

bool KeyOpens(const char* path) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

// A pin key of the filter's CLSID lists the audio type.
bool PinListsAudio(const char* name, const char* pin, const char* otherPin) {
  // The pin may be registered under either of two key names, so the second is tried when the first
  // has no audio type below it.
  char path[512];
  std::snprintf(path, sizeof path, "CLSID\\%s\\Pins\\%s\\Types\\%s", name, pin, kDxAudioTypeKey);
  if (KeyOpens(path)) return true;
  std::snprintf(path, sizeof path, "CLSID\\%s\\Pins\\%s\\Types\\%s", name, otherPin, kDxAudioTypeKey);
  return KeyOpens(path);
}

// The merit allows listing: no CLSID key, no "Merit" value, or one of at most kDxMaxMerit.
bool MeritAllows(const char* name) {
  char path[300];
  std::snprintf(path, sizeof path, "CLSID\\%s", name);
  HKEY k = nullptr;
  // A key that does not open counts as allowed, so a filter without a CLSID entry is not turned
  // away for its merit.
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &k) != ERROR_SUCCESS) return true;
  DWORD merit = 0, type = 0, size = sizeof merit;
  const LONG r = RegQueryValueExA(k, "Merit", nullptr, &type, reinterpret_cast<BYTE*>(&merit), &size);
  RegCloseKey(k);
  // A value that is absent, or too long for the four bytes of merit, also lets the filter pass.
  if (r != ERROR_SUCCESS) return true;
  return merit <= kDxMaxMerit;
}

// The conversion fails when the text and its terminator do not fit in the wide buffer, which then
// gives false like a malformed identifier.
bool ClassFromText(const char* text, CLSID* id) {
  WCHAR wide[kDxClassTextBytes];
  if (!MultiByteToWideChar(CP_ACP, 0, text, -1, wide, kDxClassTextBytes)) return false;
  return SUCCEEDED(CLSIDFromString(wide, id));
}

// Appends to FxPlugInList from its present count, so plug-ins already listed keep their numbers. A
// filter is listed when both its input and output pins register the audio type, its merit allows
// it, and its display name and class identifier can be read.
void ScanDirectXFilters() {
  for (int i = 0; i < kFxMaxPlugIns; i++) DxFilterClassTexts[i][0] = 0;
  HKEY filters = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "Filter", 0, KEY_READ, &filters) != ERROR_SUCCESS) return;
  DWORD count = 0;
  if (RegQueryInfoKeyA(filters, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr) != ERROR_SUCCESS)
    count = 0;
  for (DWORD i = 0; i < count; i++) {
    char name[256];
    // Set again in every round, because RegEnumKeyExA replaces it with the length of the name it
    // returned.
    DWORD length = sizeof name;
    if (RegEnumKeyExA(filters, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) continue;
    if (!PinListsAudio(name, "InPut", "In") || !PinListsAudio(name, "Output", "Out") || !MeritAllows(name)) continue;
    char friendly[512];
    LONG size = sizeof friendly;
    if (RegQueryValueA(filters, name, friendly, &size) != ERROR_SUCCESS) continue;
    // Registry text need not be stored with a terminator, so the last byte is forced to zero.
    friendly[sizeof friendly - 1] = 0;
    // A key name that is no class identifier names a filter nothing can create.
    CLSID id;
    // The length test also guarantees that the copy into DxFilterClassTexts below is not cut
    // short.
    if (std::strlen(name) >= (size_t)kDxClassTextBytes || !ClassFromText(name, &id)) continue;
    const int k = FxPlugInList.count;
    if (k >= kFxMaxPlugIns) continue;
    lstrcpynA(FxPlugInList.name[k], friendly, kFxNameBytes);
    FxPlugInList.dllName[k][0] = 0;
    FxPlugInList.kind[k] = kFxDirectX;
    FxPlugInList.groupMask[k] = 0;
    FxPlugInList.module[k] = nullptr;
    lstrcpynA(DxFilterClassTexts[k], name, kDxClassTextBytes);
    DxFilterClassIds[k] = id;
    // Raised last, once every field of entry k is filled in.
    FxPlugInList.count = k + 1;
  }
  RegCloseKey(filters);
}

// ---------------------------------------------------------------------------
// Graphs

// The stream format of the slot's width and choice.
void BuildDxStreamFormat(DxInstance& d) {
  WAVEFORMATEX& f = d.streamFormat;
  std::memset(&f, 0, sizeof f);
  const bool pcm = d.sampleWidth == 2 || d.pcm16;
  // A 16-bit slot has no float form. A 32-bit slot uses float until the negotiation falls back by
  // setting pcm16.
  f.wFormatTag = pcm ? WAVE_FORMAT_PCM : 3;   // 3: IEEE float
  f.nChannels = d.mono ? 1 : 2;
  f.nSamplesPerSec = SessionSampleRate;
  f.wBitsPerSample = pcm ? 16 : 32;
  // Float stereo gives 2 * 32 / 8 = 8 bytes a frame, PCM mono 1 * 16 / 8 = 2. RunThroughGraph cuts
  // pieces of output on this size.
  f.nBlockAlign = (WORD)(f.nChannels * f.wBitsPerSample / 8);
  f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
  f.cbSize = 0;
}

// Engine bytes one stream byte stands for.
int32_t ExpansionFactor(const DxInstance& d, int32_t bytesPerSample) {
  // The ratio of the engine's stereo frame to the stream's frame. With 32-bit blocks the engine
  // frame is 8 bytes: float stereo 8 / 8 = 1, float mono 8 / 4 = 2, PCM stereo 8 / 4 = 2, PCM mono
  // 8 / 2 = 4. With 16-bit blocks it is 4 bytes, giving 1 or 2.
  const bool pcm = d.streamFormat.wFormatTag == WAVE_FORMAT_PCM;
  if (bytesPerSample == 2) return d.mono ? 2 : 1;
  if (!pcm) return d.mono ? 2 : 1;
  return d.mono ? 4 : 2;
}

// The first input and the first output pin of a filter (referenced), or false.
bool FindPlugInPins(IBaseFilter* filter, IPin** in, IPin** out) {
  *in = *out = nullptr;
  IEnumPins* e = nullptr;
  if (FAILED(filter->EnumPins(&e)) || !e) return false;
  IPin* p = nullptr;
  ULONG got = 0;
  while (e->Next(1, &p, &got) == S_OK && got == 1 && p) {
    PIN_DIRECTION dir;
    if (SUCCEEDED(p->QueryDirection(&dir))) {
      IPin** want = dir == PINDIR_INPUT ? in : out;
      if (!*want) {
        *want = p;
        // The pin kept here takes over the enumerator's reference, so the Release below must be
        // skipped; the caller gives it back.
        continue;
      }
    }
    p->Release();
  }
  e->Release();
  // True means only that the pins could be enumerated. Either pin may still be null, which
  // ConnectDirectXGraph tests.
  return true;
}

// Stops the graph before touching a pin, since DirectShow pins refuse to disconnect while their
// filter runs. The filters stay in the graph, ready for another ConnectDirectXGraph. graphReady
// goes first, so that blocks pass unchanged from here on.
void DisconnectDirectXGraph(DxInstance& d) {
  if (!d.graph) return;
  d.graphReady = 0;
  if (d.control) d.control->Stop();
  if (d.source && d.source->GetPin(0)) d.graph->Disconnect(d.source->GetPin(0));
  if (d.sink && d.sink->GetPin(0)) d.graph->Disconnect(d.sink->GetPin(0));
  if (!d.plugInFilter) return;
  IEnumPins* e = nullptr;
  if (FAILED(d.plugInFilter->EnumPins(&e)) || !e) {
    ShowWarning("Trouble Finding Filter Pins!");
    return;
  }
  IPin* p = nullptr;
  ULONG got = 0;
  while (e->Next(1, &p, &got) == S_OK && got == 1 && p) {
    // The graph's Disconnect undoes one end of a connection, so the plug-in's own pins need it as
    // well as the source's and the sink's.
    d.graph->Disconnect(p);
    p->Release();
  }
  e->Release();
}

// The format negotiation: float stereo, float mono, PCM stereo, PCM mono
// from 32-bit blocks; PCM stereo, PCM mono from 16-bit ones.
bool ConnectDirectXGraph(DxInstance& d) {
  // Each negotiation starts again from the best format, whatever an earlier one had settled for.
  d.mono = d.pcm16 = 0;
  for (;;) {
    BuildDxStreamFormat(d);
    if (!d.source->SetStreamFormat(&d.streamFormat) || !d.sink->SetStreamFormat(&d.streamFormat)) {
      d.mono = d.pcm16 = 0;
      d.graphReady = 0;
      ShowWarning("Trouble Connecting Filter Pins!");
      return false;
    }
    // These two come from the slot's own filters through GetPin and are not released here, unlike
    // the plug-in's pins below.
    IPin* sourceOut = d.source->GetPin(0);
    IPin* sinkIn = d.sink->GetPin(0);
    IPin *plugInIn = nullptr, *plugInOut = nullptr;
    if (!FindPlugInPins(d.plugInFilter, &plugInIn, &plugInOut)) {
      ShowWarning("Trouble Finding Filter Pins!");
      d.mono = d.pcm16 = 0;
      d.graphReady = 0;
      return false;
    }
    // ConnectDirect puts no converter filter in between, so success means the plug-in itself takes
    // and gives the stream format. The sink side is tried only once the source side is joined.
    bool connected = sourceOut && sinkIn && plugInIn && plugInOut &&
                     SUCCEEDED(d.graph->ConnectDirect(sourceOut, plugInIn, nullptr)) &&
                     SUCCEEDED(d.graph->ConnectDirect(plugInOut, sinkIn, nullptr));
    ReleaseInterface(plugInIn);
    ReleaseInterface(plugInOut);
    if (connected) {
      d.graphReady = 1;
      return true;
    }
    // Undoes a half-made connection, such as a source that joined while the sink side refused,
    // before the next format is tried.
    DisconnectDirectXGraph(d);
    // The flags step like a counter. A 32-bit slot goes through mono/pcm16 as 0/0, 1/0, 0/1, 1/1
    // and then fails; a 16-bit slot goes through 0/0 and 1/0 and then fails.
    if (!d.mono) {
      d.mono = 1;
    } else if (d.sampleWidth == 4 && !d.pcm16) {
      d.mono = 0;
      d.pcm16 = 1;
    } else {
      ShowWarning("Trouble Connecting Filter Pins!");
      d.mono = d.pcm16 = 0;
      d.graphReady = 0;
      return false;
    }
  }
}

// Leaves the graph stopped even when it connects, so a run is needed before blocks flow again. A
// failed connection shows only in graphReady being 0.
void Reconnect(DxInstance& d) {
  BuildDxStreamFormat(d);
  DisconnectDirectXGraph(d);
  ConnectDirectXGraph(d);
}

// Drops the slot's two references to each of its own filters, the interface and the object, and
// the graph last. The plug-in filter is not touched, so callers remove and release it first.
void ReleaseDirectXGraph(DxInstance& d) {
  if (!d.graph) return;
  if (d.control) d.control->Stop();
  ReleaseAndClear(d.sourceFilter);
  if (d.source) d.source->Release();
  d.source = nullptr;
  ReleaseAndClear(d.sinkFilter);
  if (d.sink) d.sink->Release();
  d.sink = nullptr;
  ReleaseAndClear(d.control);
  ReleaseAndClear(d.graph);
  d.graphReady = 0;
}

// Takes a new object and a reference to its IBaseFilter and adds it to the graph.
template <typename F>
bool AddOwnFilter(DxInstance& d, F*& object, IBaseFilter*& filter, const WCHAR* name, const char* makeFailure,
                  const char* queryFailure, const char* addFailure) {
  object = new (std::nothrow) F();
  if (!object) {
    ShowWarning(makeFailure);
    return false;
  }
  // DxUnknown counts from 0, so this first reference must be held before QueryInterface; otherwise
  // a matching release would delete the object.
  object->AddRef();
  void* p = nullptr;
  if (FAILED(object->QueryInterface(IID_IBaseFilter, &p)) || !p) {
    ShowWarning(queryFailure);
    object->Release();
    object = nullptr;
    return false;
  }
  filter = static_cast<IBaseFilter*>(p);
  if (FAILED(d.graph->AddFilter(filter, name))) {
    ShowWarning(addFailure);
    // Both references go back and both pointers end null, so the slot never points at a filter its
    // graph does not hold.
    ReleaseAndClear(filter);
    object->Release();
    object = nullptr;
    return false;
  }
  return true;
}

// Creates only what the slot does not have yet. On failure the parts already made stay in the
// slot, and TakeDirectXSlot clears them. True means the filters are in the graph, not that they
// are connected: graphReady tells that.
bool BuildDirectXGraph(FxPlugInNumber plugIn, DxInstance& d) {
  if (!d.graph) {
    void* p = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, &p)) || !p) {
      ShowWarning("Trouble Creating Filter Graph!");
      return false;
    }
    d.graph = static_cast<IGraphBuilder*>(p);
  }
  if (!d.control) {
    void* p = nullptr;
    if (FAILED(d.graph->QueryInterface(IID_IMediaControl, &p)) || !p) {
      ShowWarning("Trouble Obtaining Media Control Inerface!");
      return false;
    }
    d.control = static_cast<IMediaControl*>(p);
  }
  if (!d.source && !AddOwnFilter(d, d.source, d.sourceFilter, L"DirXLinker Source", "Trouble Instantiating Source Filter!",
                                 "Trouble Accessing Source Filter!", "Trouble Adding Source Filter!"))
    return false;
  if (!d.sink && !AddOwnFilter(d, d.sink, d.sinkFilter, L"DirXLinker Sink", "Trouble Instantiating Sink Filter!",
                               "Trouble Adding Sink Filter!", "Trouble Adding Sink Filter!"))
    return false;
  if (!d.plugInFilter) {
    void* p = nullptr;
    if (FAILED(CoCreateInstance(DxFilterClassIds[plugIn], nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, &p)) || !p) {
      ShowWarning("Trouble Accessing Filter!");
      return false;
    }
    d.plugInFilter = static_cast<IBaseFilter*>(p);
    WCHAR name[kFxNameBytes];
    // A name that does not convert becomes an empty one; it serves only as the filter's label in
    // the graph.
    if (!MultiByteToWideChar(CP_ACP, 0, FxPlugInList.name[plugIn], -1, name, kFxNameBytes)) name[0] = 0;
    if (FAILED(d.graph->AddFilter(d.plugInFilter, name))) {
      ShowWarning("Trouble Adding Selected Filter! Filter may already be patched!");
      ReleaseAndClear(d.plugInFilter);
      return false;
    }
  }
  d.sink->SetTarget(&d.output, 0);
  ConnectDirectXGraph(d);   // a failed connection leaves the slot held, its blocks unchanged
  return true;
}

// Takes the plug-in filter out of the slot's graph.
void RemoveDirectXPlugInFilter(int slot) {
  DxInstance& d = DxInstances[slot];
  HideDirectXPropertyWindow(slot);
  // The pins are disconnected before the filter leaves the graph. The slot's reference is dropped
  // even if RemoveFilter fails.
  DisconnectDirectXGraph(d);
  if (d.plugInFilter) {
    if (d.graph && FAILED(d.graph->RemoveFilter(d.plugInFilter))) ShowWarning("Trouble Removing Filter!");
    ReleaseAndClear(d.plugInFilter);
  }
  d.mono = d.pcm16 = 0;
  d.pageCount = d.page = 0;
}

// Makes the slot free again. The output buffer is freed before its record is cleared, since
// clearing loses the pointer. Where a graph was built, it must be released first, because its sink
// was given the address of this output record.
void ResetSlot(DxInstance& d) {
  d.plugIn = -1;
  d.channel = -1;
  d.manualBypass = d.currentBypass = d.processingBypass = d.shownBypass = 0;
  FreeDxOutputBytes(d.output.bytes);
  d.output = {};
  d.excess = d.excessPosition = 0;
  d.faulted = 0;
}

// ---------------------------------------------------------------------------
// Processing

inline int16_t Saturate16(int32_t v) { return (int16_t)(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

// A float sample at full scale 1.0 as a 24-bit-scale engine sample: rounded
// to the nearest (ties to even), saturated at the 32-bit limits, NaN as 0.
inline int32_t FloatToEngineSample(float f) {
  // 0.5 becomes 4194304. Values above full scale survive up to the 32-bit limit, so 2.0 gives
  // 16777216, while 256.0 reaches 2147483648 and is held at INT32_MAX.
  const float v = f * 8388608.0f;
  // NaN is the only value unequal to itself, and it would pass both limit tests below.
  if (!(v == v)) return 0;
  if (v >= 2147483648.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return (int32_t)std::lrint(v);
}

// Engine block → stream bytes in the conversion buffer (32-bit blocks).
int32_t ConvertFromEngine(const DxInstance& d, const int32_t* block, int32_t frames, uint8_t* out) {
  // Returns the number of bytes written to out, which must hold them all: 8, 4 or 2 a frame,
  // depending on the format.
  const bool pcm = d.streamFormat.wFormatTag == WAVE_FORMAT_PCM;
  if (!pcm) {
    float* f = reinterpret_cast<float*>(out);
    if (!d.mono) {
      for (int32_t i = 0; i < frames * 2; i++) f[i] = (float)block[i] * (1.0f / 8388608.0f);
      return frames * 8;
    }
    // The channels are added in 64 bits because two large samples can exceed 32. The shift halves
    // the sum rounding down, so 3 and 4 give 3.
    for (int32_t i = 0; i < frames; i++)
      f[i] = (float)(((int64_t)block[2 * i] + block[2 * i + 1]) >> 1) * (1.0f / 8388608.0f);
    return frames * 4;
  }
  int16_t* s = reinterpret_cast<int16_t*>(out);
  if (!d.mono) {
    // Dropping 8 bits takes the 24-bit scale to 16: 8388607 gives 32767. Engine samples may exceed
    // 24 bits, so 8388608 gives 32768 and is saturated.
    for (int32_t i = 0; i < frames * 2; i++) s[i] = Saturate16(block[i] >> 8);
    return frames * 4;
  }
  for (int32_t i = 0; i < frames; i++)
    s[i] = Saturate16((int32_t)((((int64_t)block[2 * i] + block[2 * i + 1]) >> 1) >> 8));
  return frames * 2;
}

// Stream bytes → engine block (32-bit blocks); count whole stream frames.
void ConvertToEngine(const DxInstance& d, const uint8_t* in, int32_t count, int32_t* block) {
  const bool pcm = d.streamFormat.wFormatTag == WAVE_FORMAT_PCM;
  if (!pcm) {
    const float* f = reinterpret_cast<const float*>(in);
    // Counts samples, not frames: for stereo they are copied one to one, for mono each is written
    // to both channels, so the block receives 2 * n samples.
    const int32_t n = count / 4;
    if (!d.mono) {
      for (int32_t i = 0; i < n; i++) block[i] = FloatToEngineSample(f[i]);
    } else {
      for (int32_t i = 0; i < n; i++) block[2 * i] = block[2 * i + 1] = FloatToEngineSample(f[i]);
    }
    return;
  }
  const int16_t* s = reinterpret_cast<const int16_t*>(in);
  const int32_t n = count / 2;
  if (!d.mono) {
    // Multiplying rather than shifting keeps negative samples well defined. 32767 becomes 8388352.
    for (int32_t i = 0; i < n; i++) block[i] = (int32_t)s[i] * 256;
  } else {
    for (int32_t i = 0; i < n; i++) block[2 * i] = block[2 * i + 1] = (int32_t)s[i] * 256;
  }
}

// After a push: a fault, or output larger than the engine accepts kept as excess.
bool CheckDirectXOutput(DxInstance& d, int32_t received, int32_t factor) {
  // No output is no fault: the plug-in may be holding samples back, or a kept excess may still be
  // running out.
  if (received == 0) return true;
  // New output while excess is pending is a fault, because both use the same buffer. The slot then
  // passes blocks unchanged until StartDirectXInstance clears faulted.
  if (d.output.overflowMark || d.excess) {
    d.output.overflowMark = 0;
    d.excess = d.excessPosition = 0;
    d.faulted = 1;
    return false;
  }
  // Compared in engine bytes but kept in stream bytes. With a largest block of 65536 and factor 2,
  // 40000 received bytes stand for 80000, so all 40000 are recorded as excess and RunThroughGraph
  // hands them out in pieces.
  if ((int64_t)received * factor > DxHost.largestBlock) {
    d.excess = (uint32_t)received;
    d.excessPosition = 0;
  }
  return true;
}

// Pushes one block through the slot's graph and replaces it with the output, which may be shorter,
// longer or absent. FxHost->blockBytes carries the new length back to the engine.
void RunThroughGraph(DxInstance& d, void* block, const DxCall& call) {
  const bool wide = call.bytesPerSample == 4;
  const int32_t frameBytes = wide ? 8 : 4;
  // For a 4096-byte block of 32-bit samples this is 512 frames; with PCM mono, factor 4,
  // streamBytes below becomes 1024.
  const int32_t frames = call.length / frameBytes;
  const int32_t factor = ExpansionFactor(d, call.bytesPerSample);
  const bool pcm = d.streamFormat.wFormatTag == WAVE_FORMAT_PCM;
  // 1. Into the stream format. A block longer than the conversion buffer
  // (the engine's never are) passes unchanged.
  const int32_t streamBytes = frames * frameBytes / factor;
  if (streamBytes <= 0 || streamBytes > kDxConversionBytes) return;
  const uint8_t* pushed = DxHost.conversion;
  if (wide) {
    ConvertFromEngine(d, static_cast<const int32_t*>(block), frames, DxHost.conversion);
  } else if (!d.mono) {
    // 16-bit stereo is already the stream format, so the block itself is pushed without a copy.
    pushed = static_cast<const uint8_t*>(block);
  } else {
    const int16_t* b = static_cast<const int16_t*>(block);
    int16_t* s = reinterpret_cast<int16_t*>(DxHost.conversion);
    for (int32_t i = 0; i < frames; i++) s[i] = (int16_t)(((int32_t)b[2 * i] + b[2 * i + 1]) >> 1);
  }
  // 2. Through the graph.
  d.sink->SetTarget(&d.output, streamBytes);
  d.source->PushBlock(pushed, streamBytes);
  int32_t received = d.sink->Received();
  // A fault returns before anything is written, so the block and its length stay as they came.
  if (!CheckDirectXOutput(d, received, factor)) return;
  // 3. Output of another length: the excess first, when there is some, a
  // piece of at most what the block can hold.
  const int32_t room = FxBlockRoomBytes > call.length ? FxBlockRoomBytes : call.length;
  const int32_t streamFrame = d.streamFormat.nBlockAlign > 0 ? d.streamFormat.nBlockAlign : 1;
  uint32_t readAt = 0;
  if (received != streamBytes) {
    if (d.excess) {
      // Take 40000 bytes of excess, factor 2, a largest block of 65536 and at least that much
      // room. This call hands out 32768 bytes and moves the position there. The next, if the graph
      // returns nothing, hands out the remaining 7232 and clears the excess.
      const uint32_t rest = d.excess - d.excessPosition;
      int32_t largest = DxHost.largestBlock > 0 ? DxHost.largestBlock : call.length;
      if (largest > room) largest = room;
      uint32_t most = (uint32_t)(largest / factor);
      // Rounded down to whole stream frames, so that a piece never splits a frame and swaps the
      // channels of the next one.
      most -= most % (uint32_t)streamFrame;
      readAt = d.excessPosition;
      received = (int32_t)(rest < most ? rest : most);
      if (rest <= most) d.excess = 0;
    }
    // With neither output nor excess this sets the length to 0, and the block's contents are left
    // alone.
    FxHost->blockBytes = received * factor;
    if (received == 0) {
      d.excessPosition = 0;
      return;
    }
  }
  // 4. Back into the block, in whole stream frames: never past its room.
  // Output the block cannot hold (only an F-Res block, which keeps its
  // size, has less room than the excess pieces) leaves its whole length in
  // +236, which stops the run.
  int32_t back = received;
  if ((int64_t)back * factor > room) back = room / factor;
  back -= back % streamFrame;
  const uint8_t* from = d.output.bytes + readAt;
  if (wide) {
    ConvertToEngine(d, from, back, static_cast<int32_t*>(block));
  } else if (!d.mono) {
    std::memcpy(block, from, (size_t)back);
  } else {
    const int16_t* s = reinterpret_cast<const int16_t*>(from);
    int16_t* b = static_cast<int16_t*>(block);
    // Each 16-bit mono sample goes to both channels, so the block grows to twice the stream bytes.
    for (int32_t i = 0; i < back / 2; i++) b[2 * i] = b[2 * i + 1] = s[i];
  }
  // Float output of unchanged length leaves the engine's own figure in place; otherwise the length
  // is set from what was written.
  if (received != streamBytes || pcm) FxHost->blockBytes = (int64_t)received * factor > room ? received * factor : back * factor;
  // 5. Excess bookkeeping: the position moves on by what the block took.
  if (d.excess) d.excessPosition = readAt + (uint32_t)back;
  else d.excessPosition = 0;
}

// ---------------------------------------------------------------------------
// The codes

void CreateDirectXInstance(FxPlugInNumber plugIn) {
  // Set first, so that every early return reports that no instance was made.
  FxHost->newInstance = -1;
  if (DxHost.instancesInUse >= kDxSlots || !DxHost.initialised) return;
  // A slot without a plug-in is still passed over while a patch names it.
  int slot = 0;
  while (slot < kDxSlots && (DxInstances[slot].plugIn != -1 || FxInstanceNamedByPatch(kFxDirectX, slot))) slot++;
  if (slot >= kDxSlots) return;
  DxInstance& d = DxInstances[slot];
  // The width must be in place before TakeDirectXSlot, which builds the stream format from it.
  d.sampleWidth = FxArg(kFxArgCreateWidth) == 2 ? 2 : 4;
  d.channel = FxArg(kFxArgChannel);
  if (!TakeDirectXSlot(slot, plugIn)) return;
  FxHost->newInstance = slot;
}

void StartDirectXInstance(FxPlugInNumber plugIn) {
  const int slot = FxArg(kFxArgInstance);
  if (!DirectXSlotHolds(slot, plugIn)) return;
  DxInstance& d = DxInstances[slot];
  DxHost.largestBlock = FxHost->largestBlockBytes;
  const int32_t width = FxArg(kFxArgWidth) == 2 ? 2 : 4;
  // Reconnecting stops the graph, so a change of width is handled before Run.
  if (width != d.sampleWidth) {
    d.sampleWidth = width;
    if (d.graph && d.plugInFilter) Reconnect(d);
  }
  // Takes over a bypass that automation set in currentBypass alone, so the first block already
  // follows it.
  d.processingBypass = d.currentBypass;
  d.faulted = 0;
  d.excess = d.excessPosition = 0;
  d.output.overflowMark = 0;
  if (d.graphReady) {
    d.source->ResetSampleTime();
    d.control->Run();
  }
}

void StopDirectXInstance(FxPlugInNumber plugIn, int slot) {
  if (!DirectXSlotHolds(slot, plugIn)) return;
  DxInstance& d = DxInstances[slot];
  if (d.graphReady) d.control->Stop();
}

// bits of 0 means a sample-rate change: widths stay, and connected slots reconnect to pick up
// SessionSampleRate. Otherwise 16 or fewer bits choose 2-byte samples and more choose 4.
// Reconnected graphs stay stopped until the next start.
void ReconnectEverySlot(FxPlugInNumber plugIn, int bits) {
  for (int s = 0; s < kDxSlots; s++) {
    DxInstance& d = DxInstances[s];
    if (d.plugIn != plugIn) continue;
    // A slot that could not connect tries again only at a new width: at the
    // same one it would fail (and warn) again at every session open.
    const int32_t width = bits <= 16 ? 2 : 4;
    const bool newWidth = bits && d.sampleWidth != width;
    if (bits) d.sampleWidth = width;
    if (d.graphReady || (newWidth && d.graph && d.plugInFilter)) Reconnect(d);
  }
}

void EnableEveryWindow(FxPlugInNumber plugIn, BOOL enable) {
  for (int s = 0; s < kDxSlots; s++)
    if (DxInstances[s].plugIn == plugIn && DxInstances[s].window) EnableWindow(DxInstances[s].window, enable);
}

bool WindowShown(const DxInstance& d) { return d.window && IsWindowVisible(d.window); }

// The automation codes: +12 slot (-1 every slot for 100 and 102), +16
// channel, +20 parameter, +28 value. The bypass is parameter 0.
void BypassAutomation(FxPlugInNumber plugIn, int code) {
  const int slot = FxArg(kFxArgInstance), channel = FxArg(kFxArgChannel), parameter = FxArg(kFxArgParameter);
  const int32_t value = FxArg(kFxArgValue) != 0;
  const bool every = slot == -1 && (code == kFxResetAutomation || code == kFxRedrawChannelAutomation);
  // Visits all slots, or makes a single pass for the named one. A slot of -1 with any other code
  // fails DirectXSlotHolds and does nothing.
  for (int s = every ? 0 : slot; every ? s < kDxSlots : s == slot; s++) {
    if (!DirectXSlotHolds(s, plugIn)) continue;
    DxInstance& d = DxInstances[s];
    if (!every && d.channel != channel) continue;
    switch (code) {
      case kFxResetAutomation:
        // Saved before the reset so that a later redraw can tell whether the button is out of
        // date. With current 1 and manual 0, shown becomes 1 and current 0, and the redraw codes
        // see the difference.
        d.shownBypass = d.currentBypass;
        d.currentBypass = d.manualBypass;
        break;
      case kFxSetAutomationValue:
        // Changes the logical state only. The audio follows at the redraw-instance code or the
        // next start, whereas the play code below sets both at once.
        if (parameter == 0) d.currentBypass = value;
        break;
      case kFxRedrawChannelAutomation:
        if (WindowShown(d) && d.currentBypass != d.shownBypass) DrawDirectXBypassButton(s, d.currentBypass);
        break;
      case kFxRedrawInstanceAutomation:
        if (d.currentBypass != d.shownBypass) {
          d.processingBypass = d.currentBypass;
          if (WindowShown(d)) DrawDirectXBypassButton(s, d.currentBypass);
        }
        break;
      case kFxPlayAutomationValue:
        if (parameter == 0) d.currentBypass = d.processingBypass = value;
        break;
      case kFxDrawAutomationValue:
        if (parameter == 0 && WindowShown(d)) DrawDirectXBypassButton(s, value);
        break;
    }
  }
}

}  // namespace

bool DirectXSlotHolds(int slot, FxPlugInNumber plugIn) {
  // The test for a negative number matters because free slots hold -1 and would otherwise match a
  // plugIn of -1.
  return SlotInRange(slot) && plugIn >= 0 && DxInstances[slot].plugIn == plugIn;
}

int DirectXInstanceManualBypass(FxPlugInNumber plugIn, int slot) {
  return DirectXSlotHolds(slot, plugIn) ? DxInstances[slot].manualBypass : 0;
}

// The caller sets sampleWidth beforehand. plugIn and the instance count are written only after
// everything has succeeded, so a failed attempt leaves the slot free and the count unchanged.
bool TakeDirectXSlot(int slot, FxPlugInNumber plugIn) {
  if (!SlotInRange(slot) || DxInstances[slot].plugIn != -1 || plugIn < 0 || plugIn >= FxPlugInList.count ||
      FxPlugInList.kind[plugIn] != kFxDirectX || !DxHost.initialised)
    return false;
  DxInstance& d = DxInstances[slot];
  d.output.bytes = AllocateDxOutputBytes(kDxOutputBufferBytes);
  d.output.capacity = d.output.bytes ? kDxOutputBufferBytes : 0;
  d.output.overflowMark = 0;
  if (!d.output.bytes) {
    ShowWarning("Max DirX Patch Limit Reached!");
    ResetSlot(d);
    return false;
  }
  if (!BuildDirectXGraph(plugIn, d)) {
    // Nothing of a failed build stays behind in the slot.
    if (d.plugInFilter && d.graph) d.graph->RemoveFilter(d.plugInFilter);
    ReleaseAndClear(d.plugInFilter);
    ReleaseDirectXGraph(d);
    ResetSlot(d);
    return false;
  }
  d.plugIn = plugIn;
  d.faulted = 0;
  d.excess = d.excessPosition = 0;
  DxHost.instancesInUse++;
  return true;
}

// Works inwards: the plug-in filter leaves first, then the graph and the slot's own filters go,
// and the output buffer is freed last. The property window is only hidden here;
// ShutDownDirectXHost destroys it.
void DestroyDirectXSlot(int slot) {
  if (!SlotInRange(slot) || DxInstances[slot].plugIn == -1) return;
  DxInstance& d = DxInstances[slot];
  RemoveDirectXPlugInFilter(slot);
  ReleaseDirectXGraph(d);
  if (DxHost.instancesInUse > 0) DxHost.instancesInUse--;
  ResetSlot(d);
  d.left = d.top = 0;
}

void InitDirectXHost() {
  for (int s = 0; s < kDxSlots; s++) {
    DxInstance& d = DxInstances[s];
    // Wipes the slots without releasing anything, so this must not run while a slot holds a graph.
    std::memset(&d, 0, sizeof d);
    // 0 is a valid plug-in number, so the zeroed record has to be marked free explicitly.
    d.plugIn = -1;
    d.channel = -1;
  }
  DxHost = {};
  DxHost.conversion = static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, kDxConversionBytes));
  if (!DxHost.conversion) return;
  DxHost.largestBlock = FxHost->largestBlockBytes;
  void* p = nullptr;
  // A trial creation that shows whether filter graphs can be made at all; the object is released
  // at once. If it fails, initialised stays 0 and the control codes are ignored.
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, &p)) || !p) {
    HeapFree(GetProcessHeap(), 0, DxHost.conversion);
    DxHost.conversion = nullptr;
    return;
  }
  static_cast<IUnknown*>(p)->Release();
  ScanDirectXFilters();
  DxHost.initialised = 1;
}

void ShutDownDirectXHost() {
  if (!DxHost.initialised) return;
  // Slots are emptied before the conversion buffer is freed. Free slots are passed over by
  // DestroyDirectXSlot, but their windows are still destroyed.
  for (int s = 0; s < kDxSlots; s++) {
    DestroyDirectXSlot(s);
    DestroyDirectXPropertyWindow(s);
  }
  HeapFree(GetProcessHeap(), 0, DxHost.conversion);
  DxHost.conversion = nullptr;
  DxHost.instancesInUse = 0;
  DxHost.initialised = 0;
}

void DirectXMainHandler(FxPlugInNumber plugIn, int code) {
  if (plugIn < 0 || plugIn >= FxPlugInList.count || FxPlugInList.kind[plugIn] != kFxDirectX || !DxHost.initialised)
    return;
  switch (code) {
    case kFxCreateInstance: CreateDirectXInstance(plugIn); break;
    case kFxDestroyInstance:
      if (DirectXSlotHolds(FxArg(kFxArgInstance), plugIn)) DestroyDirectXSlot(FxArg(kFxArgInstance));
      break;
    case kFxStart: StartDirectXInstance(plugIn); break;
    case kFxStop: StopDirectXInstance(plugIn, FxArg(kFxArgInstance)); break;
    case kFxOpenEditor:
      OpenDirectXPropertyWindow(plugIn, FxArg(kFxArgInstance), FxWindowFromWord((uint32_t)FxArg(kFxArgOwner)));
      break;
    case kFxSampleRate: ReconnectEverySlot(plugIn, 0); break;
    // Without a positive resolution in the argument, 24 is assumed, which selects 4-byte samples.
    case kFxBitResolution: ReconnectEverySlot(plugIn, FxArg(kFxArgNotified) > 0 ? FxArg(kFxArgNotified) : 24); break;
    case kFxWindowsDisabled: EnableEveryWindow(plugIn, FALSE); break;
    case kFxWindowsEnabled: EnableEveryWindow(plugIn, TRUE); break;
    case kFxResetAutomation:
    case kFxSetAutomationValue:
    case kFxRedrawChannelAutomation:
    case kFxRedrawInstanceAutomation:
    case kFxPlayAutomationValue:
    case kFxDrawAutomationValue: BypassAutomation(plugIn, code); break;
    default: break;   // 1, 15, 17, 18, 19: nothing for a DirectX plug-in
  }
}

void ProcessDirectXBuffer(FxPlugInNumber plugIn, int slot, void* block) {
  if (!DirectXSlotHolds(slot, plugIn) || !block || !DxHost.conversion) return;
  DxInstance& d = DxInstances[slot];
  const DxCall call = {FxHost->blockBytes, FxHost->bytesPerSample == 2 ? 2 : 4};
  // Any of these leaves the block and its length unchanged. The conversions assume interleaved
  // stereo, so blocks with another channel count are not processed.
  if (d.processingBypass || d.faulted || !d.graphReady || call.length <= 0 || FxHost->blockChannels != 2) return;
  RunThroughGraph(d, block, call);
}

void ToggleDirectXBypass(int slot) {
  if (!SlotInRange(slot) || DxInstances[slot].plugIn == -1) return;
  DxInstance& d = DxInstances[slot];
  const int32_t value = !d.currentBypass;
  d.currentBypass = d.processingBypass = value;
  DrawDirectXBypassButton(slot, value);
  // While automation is being written the toggle is recorded and manualBypass keeps its value,
  // which the reset code later restores. Otherwise the toggle becomes the new manual value.
  if (AutomationWriteEnabled) WritePlugInAutomationEntry(d.plugIn, slot, d.channel, 0, value, 0, 1);
  else d.manualBypass = value;
}

HWND DirectXEditorWindow(int index) { return SlotInRange(index) ? DxInstances[index].window : nullptr; }
