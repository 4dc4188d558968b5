// A native FX plug-in of the tests' own. What it does comes from a settings
// file beside the DLL (same name, ".cfg"), one "key value" a line:
//   name TEXT          display name written at FxInit
//   gain N/D           every sample times N/D
//   length MODE        after processing: shorter (half), zero, longer (+1 frame)
//   sidechain C        asks for channel C's key at start and adds it to the block
//   stopatstart 1      asks the run to stop at start
//   create CODES       host functions called while creating an instance (code 8),
//   process CODES      ... or once from the first processed block,
//   thread CODES       ... or from a thread of its own, started at the first create
//                      ("thread script done" is logged at its end);
//   automation CODES   ... or once from the first automation value set (101); CODES is
//                      "code:arg,code:arg" and arg "self" is its own number;
//                      an item "e" sets the event "FxTestPlugInInsideCall";
//                      "wN=V" sets block word +N to V (V "self" too); "tN=TEXT" points +N
//                      at a text of its own (N 92-104); "map=COUNT" points
//                      +92 at 600 tempo-map records of its own (start i*1000,
//                      tempo 100000+i, 3/4, +60 = COUNT); "sN" logs the text
//                      and "iN" the first word at the address in +N; "lN"
//                      logs word +N
//   data N             N bytes of saved data (only the first 1 MB are written)
// Everything it is told is appended (and the first block of each instance) to a log beside the DLL (".log").
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
int32_t* Block = nullptr;
HMODULE Self = nullptr;
CRITICAL_SECTION LogLock;
std::string Base;   // path without ".dll"
std::string Name = "Test FX";
int GainNum = 1, GainDen = 1;
std::string LengthMode;
int SideChain = -1;
int StopAtStart = 0;
std::string CreateScript, ProcessScript, AutomationScript, ThreadScript;
HANDLE ScriptThread = nullptr;
int DataBytes = 0;
int NextInstance = 100;
int Number = -1;
int PositionsLogged = 0;
bool ProcessScriptDone = false;
bool AutomationScriptDone = false;
int32_t Key[65536];
char Texts[4][260];
int32_t Map[600 * 9];
bool BlockSeen[256];

int32_t& W(int offset) { return Block[offset / 4]; }

void Log(const char* format, ...) {
  char line[512];
  va_list a;
  va_start(a, format);
  vsnprintf(line, sizeof line, format, a);
  va_end(a);
  EnterCriticalSection(&LogLock);
  HANDLE f = CreateFileA((Base + ".log").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, 0, nullptr);
  if (f != INVALID_HANDLE_VALUE) {
    DWORD done;
    WriteFile(f, line, (DWORD)strlen(line), &done, nullptr);
    WriteFile(f, "\n", 1, &done, nullptr);
    CloseHandle(f);
  }
  LeaveCriticalSection(&LogLock);
}

void ReadSettings() {
  FILE* f = fopen((Base + ".cfg").c_str(), "r");
  if (!f) return;
  char line[512];
  while (fgets(line, sizeof line, f)) {
    char key[64] = {}, value[440] = {};
    if (sscanf(line, "%63s %439[^\r\n]", key, value) < 1) continue;
    std::string k = key;
    if (k == "name") Name = value;
    else if (k == "gain") sscanf(value, "%d/%d", &GainNum, &GainDen);
    else if (k == "length") LengthMode = value;
    else if (k == "sidechain") SideChain = atoi(value);
    else if (k == "stopatstart") StopAtStart = atoi(value);
    else if (k == "create") CreateScript = value;
    else if (k == "process") ProcessScript = value;
    else if (k == "automation") AutomationScript = value;
    else if (k == "thread") ThreadScript = value;
    else if (k == "data") DataBytes = atoi(value);
  }
  fclose(f);
}

void RunScript(const std::string& script) {
  UINT message = RegisterWindowMessageA("VekFxExecuteFunction");
  HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(static_cast<uint32_t>(W(0))));
  size_t at = 0;
  while (at < script.size()) {
    size_t end = script.find(',', at);
    if (end == std::string::npos) end = script.size();
    std::string item = script.substr(at, end - at);
    if (item == "e") {   // tells the test it is inside the call, right before the next request
      HANDLE e = OpenEventA(EVENT_MODIFY_STATE, FALSE, "FxTestPlugInInsideCall");
      if (e) { SetEvent(e); CloseHandle(e); }
      at = end + 1;
      continue;
    }
    const size_t equals = item.find('=');
    if (item[0] == 'w' && equals != std::string::npos) {
      const std::string v = item.substr(equals + 1);
      W(atoi(item.c_str() + 1)) = v == "self" ? Number : (int32_t)atol(v.c_str());
      at = end + 1;
      continue;
    }
    if (item[0] == 't' && equals != std::string::npos) {
      const int n = atoi(item.c_str() + 1);
      char* text = Texts[((n - 92) / 4) & 3];
      lstrcpynA(text, item.c_str() + equals + 1, 260);
      W(n) = (int32_t)(uint32_t)(uintptr_t)text;
      at = end + 1;
      continue;
    }
    if (item.compare(0, 4, "map=") == 0) {
      for (int i = 0; i < 600; i++) {
        int32_t* r = Map + i * 9;
        r[0] = i * 1000; r[1] = i; r[2] = 0; r[3] = 0; r[4] = 100000 + i; r[5] = 3; r[6] = 4; r[7] = 0; r[8] = 0;
      }
      W(92) = (int32_t)(uint32_t)(uintptr_t)Map;
      W(60) = atoi(item.c_str() + 4);
      at = end + 1;
      continue;
    }
    if (item[0] == 'l') {
      Log("word %d = %d", atoi(item.c_str() + 1), W(atoi(item.c_str() + 1)));
      at = end + 1;
      continue;
    }
    if (item[0] == 's' || item[0] == 'i') {
      const int n = atoi(item.c_str() + 1);
      const void* p = reinterpret_cast<const void*>(static_cast<uintptr_t>(static_cast<uint32_t>(W(n))));
      if (!p) Log("at %d null", n);
      else if (item[0] == 's') Log("at %d text %s", n, static_cast<const char*>(p));
      else Log("at %d word %d", n, *static_cast<const int32_t*>(p));
      at = end + 1;
      continue;
    }
    size_t colon = item.find(':');
    int code = atoi(item.c_str());
    std::string arg = colon == std::string::npos ? "0" : item.substr(colon + 1);
    long value = arg == "self" ? Number : atol(arg.c_str());
    LRESULT r = SendMessageA(window, message, (WPARAM)code, (LPARAM)value);
    Log("called %d:%ld result %ld int60 %d int72 %d", code, value, (long)r, W(60), W(72));
    at = end + 1;
  }
}

DWORD WINAPI RunThreadScript(LPVOID) {
  RunScript(ThreadScript);
  Log("thread script done");
  return 0;
}

uint8_t Pattern(int i) { return (uint8_t)(i * 7 + 3); }
}  // namespace

extern "C" {

__declspec(dllexport) void WINAPI FxInit(int32_t* block) {
  Block = block;
  Number = W(204);
  ReadSettings();
  lstrcpynA(reinterpret_cast<char*>(block) + 156, Name.c_str(), 48);
  Log("init number %d window %d font %d const %d rtn %d out %d channels %d video %d control %d rate %d bits %d "
      "fullscale %d ratio %d %d chans %d width %d largest %d mode %d",
      W(204), W(0) != 0, W(4) != 0, W(8), W(108), W(112), W(116), W(120), W(124), W(132), W(136), W(144), W(216),
      W(220), W(240), W(244), W(248), W(232));
}

__declspec(dllexport) int32_t WINAPI FxMainHandler(int32_t code) {
  switch (code) {
    case 1:
      if (ScriptThread) {   // a script still sending cannot be answered from here: not waited for long
        WaitForSingleObject(ScriptThread, 2000);
        CloseHandle(ScriptThread);
        ScriptThread = nullptr;
      }
      Log("unload");
      break;
    case 2:
      Log("start instance %d width %d channels %d length %d slot %d", W(12), W(16), W(20), W(24), W(28));
      if (SideChain >= 0) {
        W(224) = 1;
        W(28) = SideChain;
        W(44) = (int32_t)(uint32_t)(uintptr_t)Key;
      }
      if (StopAtStart) W(228) = 1;
      break;
    case 3: Log("stop instance %d", W(12)); break;
    case 8:
      W(208) = NextInstance++;
      Log("create instance %d width %d channel %d", W(208), W(12), W(16));
      if (!CreateScript.empty()) RunScript(CreateScript);
      if (!ThreadScript.empty() && !ScriptThread) ScriptThread = CreateThread(nullptr, 0, RunThreadScript, nullptr, 0, nullptr);
      break;
    case 9: Log("destroy instance %d", W(12)); break;
    case 10: {
      const uint8_t* data = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(static_cast<uint32_t>(W(44))));
      int n = W(16);
      bool ok = data != nullptr;
      for (int i = 0; ok && i < n && i < (1 << 20); i++) ok = data[i] == Pattern(i);
      Log("read data %d instance %d %s", n, W(12), ok ? "ok" : "bad");
      W(20) = ok ? 0 : 1;
      break;
    }
    case 11: {
      uint8_t* out = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(static_cast<uint32_t>(W(44))));
      int n = DataBytes;
      for (int i = 0; out && i < n && i < (1 << 20); i++) out[i] = Pattern(i);
      W(16) = out ? n : 0;
      Log("write data %d instance %d", W(16), W(12));
      break;
    }
    case 19: {
      const int32_t* map = reinterpret_cast<const int32_t*>(static_cast<uintptr_t>(static_cast<uint32_t>(W(44))));
      Log("tempo map %d entries first start %d tempo %d numerator %d denominator %d", W(12), map ? map[0] : -9,
          map ? map[4] : -9, map ? map[5] : -9, map ? map[6] : -9);
      break;
    }
    case 101:
      Log("code %d args %d %d", code, W(12), W(16));
      if (!AutomationScriptDone && !AutomationScript.empty()) {
        AutomationScriptDone = true;
        RunScript(AutomationScript);
      }
      break;
    default: Log("code %d args %d %d", code, W(12), W(16)); break;
  }
  return 0;
}

__declspec(dllexport) void WINAPI FxProcessBuffer(int32_t instance, int32_t* block) {
  const int bytes = W(236);
  const int samples = bytes / W(244);
  if (instance >= 100 && instance < 356 && !BlockSeen[instance - 100]) {
    BlockSeen[instance - 100] = true;
    Log("first block instance %d length %d width %d position %d", instance, bytes, W(244), W(252));
  }
  if (W(244) == 4) {
    for (int i = 0; i < samples; i++) {
      int64_t v = (int64_t)block[i] * GainNum / GainDen;
      if (SideChain >= 0 && i < 65536) v += Key[i];
      block[i] = (int32_t)v;
    }
  } else {
    int16_t* s = reinterpret_cast<int16_t*>(block);
    for (int i = 0; i < samples; i++) s[i] = (int16_t)((int32_t)s[i] * GainNum / GainDen);
  }
  if (LengthMode == "shorter") W(236) = bytes / 16 * 8;
  else if (LengthMode == "zero") W(236) = 0;
  else if (LengthMode == "longer") W(236) = bytes + 8;
  if (!ProcessScriptDone && !ProcessScript.empty()) {
    ProcessScriptDone = true;
    RunScript(ProcessScript);
    Log("process script done instance %d", instance);
  }
}

__declspec(dllexport) void WINAPI FxChangePosition() {
  if (PositionsLogged < 20) {
    PositionsLogged++;
    Log("position %d", W(256));
  }
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    Self = instance;
    InitializeCriticalSection(&LogLock);
    char path[MAX_PATH];
    GetModuleFileNameA(instance, path, MAX_PATH);
    Base = path;
    size_t dot = Base.rfind('.');
    if (dot != std::string::npos) Base.erase(dot);
  }
  return TRUE;
}
}
