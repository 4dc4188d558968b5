// A VST 2 gain effect of the tests' own: two inputs and two outputs (or one
// output), every sample times parameter 0 (default 0.5) and delayed by its
// reported latency, with an editor and three programs. Settings
// (test_vst_gain.cfg beside the DLL, or the name of its copy):
//   latency N     initialDelay N frames; the output is the input N frames late
//   chunks 1      its state is a chunk (effFlagsProgramChunks), else parameters
//   chunkbytes N  the chunk's size (default 64)
//   params N      numParams (default 4)
//   outputs N     numOutputs, 1 or 2 (default 2)
//   editor W H    the editor's size (default 200 100); "noeditor 1": none
//   replacing 0   no processReplacing (the host must accumulate)
// Exports "VSTPluginMain". Logged: open, close, rate, block size,
// mains, programs, parameters and chunks set, editor calls (the first idle),
// and the host's answers to a few questions at open.
#include "tests/programs/vst_test_plugin.h"

namespace {
using vsttest::Log;
using vsttest::Setting;

constexpr int kMaxDelay = 1 << 20;
constexpr int kPrograms = 3;
const char* kProgramNames[kPrograms] = {"Alpha", "", "Gamma"};

struct Gain {
  AEffect effect;
  VstHostCallbackProc host;
  float params[64];
  int program;
  char programName[kPrograms][64];
  int latency;
  float* delay[2];      // ring of kMaxDelay frames per side
  int at;
  VstEditorRect rect;
  HWND editor;
  bool idleLogged;
  char chunk[1 << 16];
  int chunkBytes;
};

Gain* Of(AEffect* e) { return static_cast<Gain*>(e->object); }

float Delayed(Gain* g, int side, float in) {
  if (g->latency <= 0) return in;
  float* r = g->delay[side];
  const int read = (g->at - g->latency + kMaxDelay) % kMaxDelay;
  const float out = r[read];
  r[g->at] = in;
  return out;
}

void Run(AEffect* e, float** in, float** out, int32_t frames, bool replace) {
  Gain* g = Of(e);
  const float gain = g->params[0];
  for (int32_t i = 0; i < frames; i++) {
    const float l = Delayed(g, 0, in[0][i] * gain), r = Delayed(g, 1, in[1][i] * gain);
    g->at = (g->at + 1) % kMaxDelay;
    if (replace) {
      out[0][i] = l;
      if (e->numOutputs > 1) out[1][i] = r;
    } else {
      out[0][i] += l;
      if (e->numOutputs > 1) out[1][i] += r;
    }
  }
}
void __cdecl ProcessReplacing(AEffect* e, float** in, float** out, int32_t n) { Run(e, in, out, n, true); }
void __cdecl ProcessAccumulating(AEffect* e, float** in, float** out, int32_t n) { Run(e, in, out, n, false); }
void __cdecl SetParameter(AEffect* e, int32_t i, float v) {
  if (i >= 0 && i < 64) Of(e)->params[i] = v;
  Log("set parameter %d %.4f", i, v);
}
float __cdecl GetParameter(AEffect* e, int32_t i) { return i >= 0 && i < 64 ? Of(e)->params[i] : 0.f; }

intptr_t __cdecl Dispatcher(AEffect* e, int32_t op, int32_t index, intptr_t value, void* ptr, float opt) {
  Gain* g = Of(e);
  switch (op) {
    case effOpen: {
      char vendor[64] = {}, product[64] = {};
      g->host(e, audioMasterGetVendorString, 0, 0, vendor, 0);
      g->host(e, audioMasterGetProductString, 0, 0, product, 0);
      Log("open version %d id %x vendor %s product %s pins %d %d %d cando %d %d %d", (int)g->host(e, audioMasterVersion, 0, 0, nullptr, 0),
          (unsigned)g->host(e, audioMasterCurrentId, 0, 0, nullptr, 0), vendor, product,
          (int)g->host(e, audioMasterPinConnected, 0, 0, nullptr, 0), (int)g->host(e, audioMasterPinConnected, 1, 0, nullptr, 0),
          (int)g->host(e, audioMasterPinConnected, 2, 0, nullptr, 0),
          (int)g->host(e, audioMasterCanDo, 0, 0, (void*)"sendVstMidiEvent", 0),
          (int)g->host(e, audioMasterCanDo, 0, 0, (void*)"sendVstTimeInfo", 0),
          (int)g->host(e, audioMasterCanDo, 0, 0, (void*)"receiveVstEvents", 0));
      return 0;
    }
    case effClose:
      Log("close");
      delete[] g->delay[0];
      delete[] g->delay[1];
      delete g;
      return 0;
    case effSetProgram:
      if (value >= 0 && value < kPrograms) g->program = (int)value;
      Log("set program %d", (int)value);
      return 0;
    case effGetProgram: return g->program;
    case effSetProgramName:
      lstrcpynA(g->programName[g->program], static_cast<const char*>(ptr), 64);
      Log("set program name %s", static_cast<const char*>(ptr));
      return 0;
    case effGetProgramName: lstrcpynA(static_cast<char*>(ptr), g->programName[g->program], 24); return 0;
    case effGetProgramNameIndexed:
      if (index < 0 || index >= kPrograms) return 0;
      lstrcpynA(static_cast<char*>(ptr), g->programName[index], 24);
      return 1;
    case effSetSampleRate: Log("sample rate %.0f", opt); return 0;
    case effSetBlockSize: Log("block size %d", (int)value); return 0;
    case effMainsChanged: Log("mains %d", (int)value); return 0;
    case effEditGetRect: *static_cast<VstEditorRect**>(ptr) = &g->rect; return 1;
    case effEditOpen:
      g->editor = vsttest::OpenEditor(static_cast<HWND>(ptr), g->rect);
      Log("edit open %s", g->editor ? "ok" : "failed");
      return 1;
    case effEditClose:
      if (g->editor) DestroyWindow(g->editor);
      g->editor = nullptr;
      Log("edit close");
      return 0;
    case effEditIdle:
      if (!g->idleLogged) Log("edit idle");
      g->idleLogged = true;
      return 0;
    case effGetChunk: {
      // The parameters, then a pattern up to the chunk's size.
      std::memset(g->chunk, 0, sizeof g->chunk);
      std::memcpy(g->chunk, "GAINCHNK", 8);
      std::memcpy(g->chunk + 8, g->params, sizeof g->params);
      for (int i = 8 + (int)sizeof g->params; i < g->chunkBytes && i < (int)sizeof g->chunk; i++) g->chunk[i] = (char)(i * 7);
      *static_cast<void**>(ptr) = g->chunk;
      return g->chunkBytes > (int)sizeof g->chunk ? 0x200000 : g->chunkBytes;
    }
    case effSetChunk: {
      const char* c = static_cast<const char*>(ptr);
      const bool ok = value >= 8 + (intptr_t)sizeof g->params && std::memcmp(c, "GAINCHNK", 8) == 0;
      if (ok) std::memcpy(g->params, c + 8, sizeof g->params);
      Log("set chunk %d %s gain %.4f", (int)value, ok ? "ok" : "bad", g->params[0]);
      return 0;
    }
    case effGetOutputProperties: {
      VstPinProperties* p = static_cast<VstPinProperties*>(ptr);
      std::memset(p, 0, sizeof *p);
      p->flags = kVstPinIsActive | kVstPinIsStereo;
      return 1;
    }
    case effGetPlugCategory: return 1;   // an effect
    default: return 0;
  }
}

AEffect* Create(VstHostCallbackProc host) {
  if (vsttest::Base().empty()) vsttest::ReadSettings();
  Gain* g = new Gain();
  AEffect& e = g->effect;
  e.magic = kVstEffectMagic;
  e.dispatcher = Dispatcher;
  e.process = ProcessAccumulating;
  e.processReplacing = Setting("replacing", 1) ? ProcessReplacing : nullptr;
  e.setParameter = SetParameter;
  e.getParameter = GetParameter;
  e.numPrograms = kPrograms;
  e.numParams = Setting("params", 4);
  e.numInputs = 2;
  e.numOutputs = Setting("outputs", 2);
  e.flags = (Setting("noeditor", 0) ? 0 : kVstFlagHasEditor) | (Setting("replacing", 1) ? kVstFlagCanReplacing : 0) |
            (Setting("chunks", 0) ? kVstFlagProgramChunks : 0);
  e.initialDelay = Setting("latency", 0);
  e.object = g;
  e.uniqueID = 0x54476E31;
  g->host = host;
  g->params[0] = 0.5f;
  for (int i = 1; i < 64; i++) g->params[i] = i / 100.f;
  for (int i = 0; i < kPrograms; i++) lstrcpynA(g->programName[i], kProgramNames[i], 64);
  g->latency = e.initialDelay > 0 && e.initialDelay < kMaxDelay ? e.initialDelay : 0;
  if (g->latency) {
    g->delay[0] = new float[kMaxDelay]();
    g->delay[1] = new float[kMaxDelay]();
  }
  g->chunkBytes = Setting("chunkbytes", 64 + (int)sizeof g->params);
  int w = 200, h = 100;
  auto i = vsttest::Settings().find("editor");
  if (i != vsttest::Settings().end()) sscanf(i->second.c_str(), "%d %d", &w, &h);
  g->rect = {0, 0, (int16_t)h, (int16_t)w};
  // A host that answers the version before any effect exists (null effect).
  host(nullptr, audioMasterVersion, 0, 0, nullptr, 0);
  return &e;
}
}  // namespace

extern "C" __declspec(dllexport) AEffect* __cdecl VSTPluginMain(VstHostCallbackProc host) { return Create(host); }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) vsttest::Self() = instance;
  if (reason == DLL_PROCESS_DETACH) vsttest::UnregisterEditorClass();
  return TRUE;
}
