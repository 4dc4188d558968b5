// A MIDI editing module of the tests' own, installed as
// Native_PlugIns\Ulbrim_Midi_Tessarin.dll: the native plug-in's four exports
// and the module's messages. Settings (its .cfg beside the DLL):
//   name TEXT           display name written at FxInit
//   portname P TEXT     the name message 407 hands over for port P (0-15)
//   event P POS S D1 D2 an event of port P at timeline position POS
//   flood P             port P's list is filled to the buffer's end with
//                       events at the block's position and no end mark
//   stray P             port P's list carries every event of the port in
//                       each block, whatever its position
//   dataend N           the answer to message 400
//   data N              message 11 writes N bytes (i * 3 + 1)
//   refuse 1            message 10 refuses the data
// Logged (".log"): every message with the words it reads, "port P block B at
// POS" for each list filled, and the position calls.
#include <cstdint>
#include <vector>
#include "tests/programs/vst_test_plugin.h"

namespace {
using vsttest::Log;
int32_t* Block = nullptr;
std::string Name = "Test Midi Module";
char PortNames[16][300];
uint8_t* Ports[16];
int PortBytes[16];
struct Event { int port; int32_t position; uint8_t status, d1, d2; };
std::vector<Event> Events;
bool Flood[16];
bool Stray[16];
int32_t DataEnd = 0;
int DataBytes = 0;
int Refuse = 0;
int Positions = 0;

int32_t& W(int offset) { return Block[offset / 4]; }

void ReadSettings() {
  vsttest::ReadSettingLines([](const std::string& k, const char* value) {
    if (k == "name") Name = value;
    else if (k == "portname") {
      int p = -1, used = 0;
      if (sscanf(value, "%d %n", &p, &used) >= 1 && p >= 0 && p < 16) lstrcpynA(PortNames[p], value + used, 300);
    } else if (k == "event") {
      Event e = {};
      unsigned s = 0, a = 0, b = 0;
      if (sscanf(value, "%d %d %x %u %u", &e.port, &e.position, &s, &a, &b) == 5) {
        e.status = (uint8_t)s; e.d1 = (uint8_t)a; e.d2 = (uint8_t)b;
        Events.push_back(e);
      }
    } else if (k == "flood") {
      int p = atoi(value);
      if (p >= 0 && p < 16) Flood[p] = true;
    } else if (k == "stray") {
      int p = atoi(value);
      if (p >= 0 && p < 16) Stray[p] = true;
    } else if (k == "dataend") DataEnd = atoi(value);
    else if (k == "data") DataBytes = atoi(value);
    else if (k == "refuse") Refuse = atoi(value);
  });
}

void* Address(int offset) { return reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(W(offset)))); }
}  // namespace

extern "C" __declspec(dllexport) void WINAPI FxInit(int32_t* block) {
  Block = block;
  ReadSettings();
  lstrcpynA(reinterpret_cast<char*>(block) + 156, Name.c_str(), 48);
  Log("init window %s number %d", W(0) ? "set" : "none", W(204));
}

extern "C" __declspec(dllexport) int32_t WINAPI FxMainHandler(int32_t code) {
  switch (code) {
    case 404: {
      const int p = W(12);
      if (p >= 0 && p < 16) { Ports[p] = static_cast<uint8_t*>(Address(44)); PortBytes[p] = W(16); }
      Log("msg 404 port %d size %d", p, W(16));
      break;
    }
    case 407: {
      const int p = W(12);
      if (p >= 0 && p < 16 && PortNames[p][0]) W(44) = (int32_t)(uintptr_t)PortNames[p];
      break;
    }
    case 2: Log("msg 2 mode %d start %d", W(232), W(260)); break;
    case 6: Log("msg 6 channel %d width %d", W(16), W(24)); break;
    case 10: {
      const uint8_t* d = static_cast<const uint8_t*>(Address(44));
      bool ok = d != nullptr;
      for (int i = 0; ok && i < W(16); i++) ok = d[i] == (uint8_t)(i * 3 + 1);
      Log("msg 10 bytes %d %s undo %d path %s", W(16), ok ? "ok" : "bad", W(24), static_cast<const char*>(Address(48)));
      W(20) = Refuse ? 1 : 0;
      break;
    }
    case 11: {
      uint8_t* d = static_cast<uint8_t*>(Address(44));
      for (int i = 0; d && i < DataBytes; i++) d[i] = (uint8_t)(i * 3 + 1);
      W(16) = d ? DataBytes : 0;
      Log("msg 11 bytes %d path %s", DataBytes, static_cast<const char*>(Address(48)));
      break;
    }
    case 12: Log("msg 12 undo %d", W(16)); break;
    case 13: Log("msg 13 rate %d", W(12)); break;
    case 400: W(12) = DataEnd; break;
    case 401: case 402: case 403: Log("msg %d position %d", code, W(12)); break;
    case 405: Log("msg 405 key %d alt %d shift %d ctrl %d", W(12), W(16), W(20), W(24)); break;
    case 406: {
      char* out = static_cast<char*>(Address(44));
      if (out) lstrcpynA(out, "C:\\Module\\song.mid", 260);
      break;
    }
    default: Log("msg %d", code); break;
  }
  return 0;
}

// A port's list for the block at +252 of +236 bytes (8-byte frames).
extern "C" __declspec(dllexport) void WINAPI FxProcessBuffer(int32_t port, void*) {
  const int p = port - 100;
  if (p < 0 || p >= 16 || !Ports[p]) return;
  const int32_t at = W(252), frames = W(236) / 8;
  uint8_t* list = Ports[p];
  const int capacity = PortBytes[p] / 8;
  int n = 0;
  if (Flood[p]) {
    for (; n < capacity; n++) {
      const int32_t t = at + (n % (frames > 0 ? frames : 1));
      std::memcpy(list + n * 8, &t, 4);
      const uint8_t m[4] = {0x90, (uint8_t)(n & 0x7F), 100, 0};
      std::memcpy(list + n * 8 + 4, m, 4);
    }
  } else {
    for (const Event& e : Events) {
      if (e.port != p || n >= capacity - 1) continue;
      if (!Stray[p] && (e.position < at || e.position >= at + frames)) continue;
      std::memcpy(list + n * 8, &e.position, 4);
      const uint8_t m[4] = {e.status, e.d1, e.d2, 0};
      std::memcpy(list + n * 8 + 4, m, 4);
      n++;
    }
    const int32_t end = -1;
    std::memcpy(list + n * 8, &end, 4);
  }
  if (n) Log("port %d block %d at %d: %d events", p, frames, at, n);
}

extern "C" __declspec(dllexport) void WINAPI FxChangePosition() {
  if (Positions++ < 3) Log("position %d", W(256));
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) vsttest::Self() = instance;
  return TRUE;
}
