// A VST 2 instrument of the tests' own: every note-on becomes a click, one
// frame at the event's deltaFrames in the block that follows it: left =
// note / 128, right = velocity / 128, on output item c for MIDI channel c + 1
// (item 0 the main pair, item 1 outputs 3 and 4 ...). Settings
// (test_vst_synth.cfg beside the DLL, or the name of its copy):
//   outputs N     numOutputs (default 4: two stereo pairs)
//   mono 1        every output a mono pin (a click's left value only)
//   category 0    effGetPlugCategory answers 0 and the flags carry effFlagsIsSynth
//   sustain 1     after the first note a constant 0.25 on the main pair that never decays
//   sustain 2     the same on every output
//   programs N    numPrograms (default 2)
// Exports only "main" (the host's second choice of entry point). Logged:
// each effProcessEvents ("events N: channel note velocity at delta; ..."),
// mains on and off with the process calls since the last mains on.
#include "tests/programs/vst_test_plugin.h"
#include <vector>

namespace {
using vsttest::Log;
using vsttest::Setting;

struct Click {
  int output;   // first channel
  int frame;
  float left, right;
};

struct Synth {
  AEffect effect;
  VstHostCallbackProc host;
  std::vector<Click> pending;
  bool mono;
  int sustain;
  bool sounding;
  int processCalls;
  int program;
  VstEditorRect rect;
  HWND editor;
};
Synth* Of(AEffect* e) { return static_cast<Synth*>(e->object); }

void Run(AEffect* e, float** out, int32_t frames, bool replace) {
  Synth* s = Of(e);
  s->processCalls++;
  if (replace)
    for (int c = 0; c < e->numOutputs; c++) std::memset(out[c], 0, sizeof(float) * (size_t)frames);
  if (s->sounding) {
    const int sounding = s->sustain == 2 ? e->numOutputs : s->mono ? 1 : e->numOutputs > 1 ? 2 : 1;
    for (int c = 0; c < sounding; c++)
      for (int32_t i = 0; i < frames; i++) out[c][i] += 0.25f;
  }
  for (const Click& c : s->pending) {
    if (c.frame < 0 || c.frame >= frames || c.output >= e->numOutputs) continue;
    out[c.output][c.frame] += c.left;
    if (!s->mono && c.output + 1 < e->numOutputs) out[c.output + 1][c.frame] += c.right;
  }
  s->pending.clear();
}
void __cdecl ProcessReplacing(AEffect* e, float**, float** out, int32_t n) { Run(e, out, n, true); }
void __cdecl ProcessAccumulating(AEffect* e, float**, float** out, int32_t n) { Run(e, out, n, false); }
void __cdecl SetParameter(AEffect*, int32_t, float) {}
float __cdecl GetParameter(AEffect*, int32_t) { return 0.f; }

intptr_t __cdecl Dispatcher(AEffect* e, int32_t op, int32_t index, intptr_t value, void* ptr, float) {
  Synth* s = Of(e);
  switch (op) {
    case effClose:
      Log("close");
      delete s;
      return 0;
    case effMainsChanged:
      Log("mains %d after %d process calls", (int)value, s->processCalls);
      s->processCalls = 0;
      return 0;
    case effSetProgram: s->program = (int)value; return 0;
    case effGetProgram: return s->program;
    case effGetProgramNameIndexed: lstrcpynA(static_cast<char*>(ptr), index == 0 ? "Clicks" : "", 24); return 1;
    case effProcessEvents: {
      const VstEvents* ev = static_cast<const VstEvents*>(ptr);
      std::string line = "events " + std::to_string(ev->numEvents) + ":";
      for (int i = 0; i < ev->numEvents; i++) {
        const VstMidiEvent* m = ev->events[i];
        const int status = m->midiData[0], channel = status & 15;
        char item[64];
        snprintf(item, sizeof item, " %d %d %d at %d;", channel + 1, m->midiData[1], m->midiData[2], m->deltaFrames);
        line += item;
        if ((status & 0xF0) != 0x90 || m->midiData[2] == 0) continue;
        const int output = s->mono ? channel : 2 * channel;
        s->pending.push_back({output, m->deltaFrames, m->midiData[1] / 128.f, m->midiData[2] / 128.f});
        if (s->sustain) s->sounding = true;
      }
      Log("%s", line.c_str());
      return 1;
    }
    case effEditGetRect: *static_cast<VstEditorRect**>(ptr) = &s->rect; return 1;
    case effEditOpen: s->editor = vsttest::OpenEditor(static_cast<HWND>(ptr), s->rect); return 1;
    case effEditClose:
      if (s->editor) DestroyWindow(s->editor);
      s->editor = nullptr;
      return 0;
    case effGetOutputProperties: {
      VstPinProperties* p = static_cast<VstPinProperties*>(ptr);
      std::memset(p, 0, sizeof *p);
      p->flags = kVstPinIsActive | (s->mono ? 0 : kVstPinIsStereo);
      return 1;
    }
    case effGetPlugCategory: return Setting("category", kVstPlugCategorySynth);
    default: return 0;
  }
}
}  // namespace

// The entry point is exported under the name "main" (a function of that
// name would be the program's main to the compiler).
__asm__(".section .drectve\n\t.ascii \" -export:main=TestSynthMain\"\n\t.text");
extern "C" AEffect* __cdecl TestSynthMain(VstHostCallbackProc host) {
  if (vsttest::Base().empty()) vsttest::ReadSettings();
  Synth* s = new Synth();
  AEffect& e = s->effect;
  e.magic = kVstEffectMagic;
  e.dispatcher = Dispatcher;
  e.process = ProcessAccumulating;
  e.processReplacing = ProcessReplacing;
  e.setParameter = SetParameter;
  e.getParameter = GetParameter;
  e.numPrograms = Setting("programs", 2);
  e.numParams = 0;
  e.numInputs = 0;
  e.numOutputs = Setting("outputs", 4);
  e.flags = kVstFlagHasEditor | kVstFlagCanReplacing | (Setting("category", 2) == 2 ? 0 : kVstFlagIsSynth);
  e.object = s;
  s->host = host;
  s->mono = Setting("mono", 0) != 0;
  s->sustain = Setting("sustain", 0);
  s->rect = {0, 0, 60, 420};
  return &e;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) vsttest::Self() = instance;
  if (reason == DLL_PROCESS_DETACH) vsttest::UnregisterEditorClass();
  return TRUE;
}
