// The host of the optional MIDI editing module, "Ulbrim_Midi_Tessarin.dll"
// in the Native_PlugIns folder: a DLL with the native plug-in's four exports
// and the same FxHostBlock, outside the plug-in list. The host tells it about
// sessions, runs, the transport, tempo and recording through handler codes
// (MidiModuleMessage), keeps its data in the session, and hands it 16 port
// buffers in which it lists the MIDI events of each block for the soft
// synths listening on its ports. Every call does nothing (0) while no
// module is loaded.
//
// Threads: the messages go out on the user-interface thread under
// FxDispatchLock; the position call on the transport clock thread (under
// FxActiveListLock); the port events on the processing pass's thread,
// inside a soft synth's block.
#include <cstring>
#include "plugins/fx_dispatch.h"
#include "plugins/vst_host.h"
#include "resources/resource_ids.h"
#include "session/edl_file.h"
#include "session/edl_file_sections.h"
#include "session/session_format.h"
#include "shell/little_endian.h"
#include "shell/shell_state.h"

namespace {
// Drives one optional DLL through a single record that holds its handle, exports, names and port
// buffers. LoadMidiModule fills the record and UnloadMidiModule clears it, so the other calls test
// it to learn whether there is a module to reach. Handler messages pass through Send, which writes
// argument words into the shared host block, calls the handler and reads the answer in one hold of
// the lock. The position and port-event calls go straight to the module's exports without that
// lock. Loading needs the host block and exchange area in place first, because the module is given
// 32-bit addresses.
const char kModuleFile[] = "Ulbrim_Midi_Tessarin.dll";

// These values are the contract with a separately built DLL: new codes may be added, but changing
// an existing number would make the module act on the wrong message.
enum MidiModuleMessage : int32_t {
  kModuleUnload = 1, kModuleRunStart = 2, kModuleRunEnd = 3, kModuleOpenWindow = 6, kModuleHideWindows = 7,
  kModuleLoadData = 10, kModuleSaveData = 11, kModuleSessionReset = 12, kModuleSampleRate = 13,
  kModuleSync = 17, kModuleTempo = 18, kModuleTempoMap = 19, kModuleWindowsDisabled = 50,
  kModuleWindowsEnabled = 51, kModuleDataEnd = 400, kModuleZeroLocate = 401, kModuleRecordStart = 402,
  kModuleRecordStop = 403, kModulePortBuffer = 404, kModuleFKey = 405, kModuleFilePath = 406,
  kModulePortName = 407,
};

// All zero means no module. An export the DLL lacks stays null while the module still counts as
// loaded, so callers test the pointer they use as well as the handle.
struct MidiModuleRecord {
  HMODULE module;
  FxInitProc init;
  FxMainHandlerProc handler;
  FxProcessBufferProc process;
  FxChangePositionProc changePosition;
  char fileName[MAX_PATH];
  char displayName[kFxNameBytes];
  uint8_t* portArea;                                      // the 16 port buffers, below 4 GB
  uint8_t* port[kMidiModulePorts];                        // kMidiModulePortBytes each, null when none
  char portName[kMidiModulePorts][kMidiModulePortNameBytes];
};
MidiModuleRecord Module;

void EnableModuleMenuItem(bool on) {
  if (Shell.mainMenu) EnableMenuItem(Shell.mainMenu, IDM_VIEW_MIDI_MODULE, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

// Fill, send and read the answer under the dispatch lock.
template <typename Fill, typename Read> void Send(int32_t code, Fill fill, Read read) {
  // Without a module or handler neither fill nor read runs, so a caller's result variable keeps
  // its starting value. Plug-in requests use the same argument words, so the answer has to be read
  // before the lock is left.
  if (!Module.module || !Module.handler) return;
  EnterFxHostLock(&FxDispatchLock);
  fill();
  Module.handler(code);
  read();
  LeaveLock(FxDispatchLock);
}
template <typename Fill> void Send(int32_t code, Fill fill) { Send(code, fill, [] {}); }
void Send(int32_t code) { Send(code, [] {}); }

// A name the module hands over by address: at most 63 characters are taken,
// and none past the first NUL.
void CopyPortName(int p, uint32_t address) {
  // Address 0 becomes a null pointer here and ends as an empty name.
  const char* from = static_cast<const char*>(FxAddressFromBlock(address));
  char* to = Module.portName[p];
  int n = 0;
  if (from)
    for (; n < kMidiModulePortNameBytes - 1 && from[n]; n++) to[n] = from[n];
  to[n] = 0;
}

int32_t UndoRestoring() { return SessionLoadFlags.undoRestore != 0; }
}  // namespace

bool MidiModuleLoaded() { return Module.module != nullptr; }

// Takes the host block as already set up. A missing or unloadable DLL leaves the record zeroed and
// the menu item grey. A loaded one is initialised first and only then told of its port buffers.
void LoadMidiModule() {
  // The module sees the main window as request window during its loading; the last line puts back
  // the one the plug-ins were given.
  FxHost->requestWindow = FxHandleWord(Shell.mainWindow);
  std::memset(&Module, 0, sizeof Module);
  EnableModuleMenuItem(false);
  char path[MAX_PATH];
  lstrcpynA(path, Shell.programFolder, MAX_PATH);
  const size_t n = std::strlen(path);
  // The room passed on shrinks by what is already in path, so the joined text is cut at MAX_PATH
  // with its NUL instead of running past the array.
  lstrcpynA(path + n, "Native_PlugIns\\", MAX_PATH - (int)n);
  lstrcpynA(path + std::strlen(path), kModuleFile, MAX_PATH - (int)std::strlen(path));
  HMODULE m = GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES ? LoadLibraryA(path) : nullptr;
  if (m) {
    Module.module = m;
    Module.init = reinterpret_cast<FxInitProc>(reinterpret_cast<void*>(GetProcAddress(m, "FxInit")));
    Module.handler = reinterpret_cast<FxMainHandlerProc>(reinterpret_cast<void*>(GetProcAddress(m, "FxMainHandler")));
    Module.process = reinterpret_cast<FxProcessBufferProc>(reinterpret_cast<void*>(GetProcAddress(m, "FxProcessBuffer")));
    Module.changePosition =
        reinterpret_cast<FxChangePositionProc>(reinterpret_cast<void*>(GetProcAddress(m, "FxChangePosition")));
    // The module has no place in the plug-in list, so it gets a fixed number, which also replaces
    // the index left by the last native plug-in.
    FxHost->plugInNumber = 0;
    if (Module.init) {
      Module.init(FxHost);
      lstrcpynA(Module.fileName, kModuleFile, sizeof Module.fileName);
      // One byte longer than the block's field and zeroed, so the copy ends in a NUL even when the
      // module fills the whole field.
      char name[sizeof FxHost->plugInName + 1] = {};
      std::memcpy(name, FxHost->plugInName, sizeof FxHost->plugInName);
      lstrcpynA(Module.displayName, name, sizeof Module.displayName);
    }
    EnableModuleMenuItem(true);
    // One allocation serves all ports, each at p times the buffer size. If it fails the loop does
    // not run: the module stays loaded, with null ports and empty names.
    Module.portArea = static_cast<uint8_t*>(FxAllocateLow(kMidiModulePorts * kMidiModulePortBytes));
    for (int p = 0; p < kMidiModulePorts && Module.portArea; p++) {
      uint8_t* buffer = Module.portArea + p * kMidiModulePortBytes;
      WriteLe32(buffer, 0xFFFFFFFFu);
      Module.port[p] = buffer;
      Send(kModulePortBuffer, [&] {
        FxArg(kFxArgPort) = p;
        FxArg(kFxArgByteCount) = kMidiModulePortBytes;
        FxArg(kFxArgAddress) = static_cast<int32_t>(FxBlockAddress(buffer));
      });
      Send(kModulePortName, [&] {
        FxArg(kFxArgPort) = p;
        // Cleared before the call so that a module which does not answer is read as having no
        // name, not as naming the buffer address left by the message before.
        FxArg(kFxArgAddress) = 0;
      }, [&] {
        // The cast to unsigned comes before the widening to a pointer; an address of 0x80000000 or
        // more would otherwise be sign-extended on 64-bit Windows.
        if (FxArg(kFxArgAddress) != 0) CopyPortName(p, static_cast<uint32_t>(FxArg(kFxArgAddress)));
        FxArg(kFxArgAddress) = 0;
      });
    }
  }
  FxHost->requestWindow = FxHandleWord(Shell.mainAlt);
}

// The order matters: the handler is code inside the DLL, so the unload message must precede
// FreeLibrary, and the port buffers are freed only when the module can no longer write to them.
// Clearing the record then turns later calls into no-ops.
void UnloadMidiModule() {
  if (!Module.module) return;
  if (Module.handler) Send(kModuleUnload, [] { FxArg(kFxArgInstance) = 0; });
  FreeLibrary(Module.module);
  FxFreeLow(Module.portArea);
  std::memset(&Module, 0, sizeof Module);
  EnableModuleMenuItem(false);
}

// The buffer must hold kFxNameBytes. It receives an empty string when no module is loaded or the
// DLL had no FxInit to supply a name.
void GetMidiModuleName(char* name) {
  if (!name) return;
  lstrcpynA(name, Module.module ? Module.displayName : "", kFxNameBytes);
}

void OpenMidiModuleWindow() {
  Send(kModuleOpenWindow, [] {
    FxArg(kFxArgInstance) = 0;
    FxArg(kFxArgChannel) = HotTrackChannel();
    FxArg(kFxArgOwner) = 0;
    // Sessions of up to 16 bits give 2, deeper ones 4: 16 gives 2 and 24 gives 4.
    FxArg(kFxArgEditorWidth) = Working.sessionBits < 17 ? 2 : 4;
  });
}
void HideMidiModuleWindows() { Send(kModuleHideWindows); }
void ResetMidiModuleSession() {
  Send(kModuleSessionReset, [] {
    FxArg(kFxArgInstance) = 0;
    FxArg(kFxArgUndoRestore) = UndoRestoring();
  });
}

// Returns 0 when there is nothing to load or no module to take it, 1 when no low copy can be had,
// and otherwise the module's own result word.
int LoadMidiModuleData(const void* data, int byteCount, const char* filePath) {
  if (!Module.module || !Module.handler || !data || byteCount <= 0) return 0;
  // The module reads the data by a 32-bit address: a copy below 4 GB when
  // the session image lies above.
  void* low = FxBlockAddress(data) ? nullptr : FxAllocateLow((size_t)byteCount);
  if (!FxBlockAddress(data) && !low) return 1;
  if (low) std::memcpy(low, data, (size_t)byteCount);
  int result = 0;
  Send(kModuleLoadData, [&] {
    FxArg(kFxArgInstance) = 0;
    FxArg(kFxArgByteCount) = byteCount;
    // Preset to 1, the same value as the failed copy above, so a handler that ignores the message
    // does not pass for one that loaded the data.
    FxArg(kFxArgResult) = 1;
    FxArg(kFxArgLoadUndoRestore) = UndoRestoring();
    FxArg(kFxArgAddress) = static_cast<int32_t>(FxBlockAddress(low ? low : data));
    lstrcpynA(FxExchange->path, filePath ? filePath : "", sizeof FxExchange->path);
    FxArg(kFxArgPathAddress) = static_cast<int32_t>(FxBlockAddress(FxExchange->path));
  }, [&] { result = FxArg(kFxArgResult); });
  // The copy lasts only for the call, so the module has to take what it needs before its handler
  // returns.
  FxFreeLow(low);
  return result;
}

int SaveMidiModuleData(void* buffer, uint32_t room, const char* filePath) {
  if (!Module.module || !Module.handler || !buffer) return 0;
  // The size is unknown until the module has written its data, so the substitute buffer is a full
  // work buffer.
  void* low = FxBlockAddress(buffer) ? nullptr : FxAllocateLow(kLargeWorkBufferBytes);
  if (!FxBlockAddress(buffer) && !low) return -1;   // the save fails rather than lose the data
  int bytes = 0;
  Send(kModuleSaveData, [&] {
    FxArg(kFxArgInstance) = 0;
    FxArg(kFxArgByteCount) = 0;
    FxArg(kFxArgUndoSave) = SessionLoadFlags.undoSave != 0;
    FxArg(kFxArgAddress) = static_cast<int32_t>(FxBlockAddress(low ? low : buffer));
    lstrcpynA(FxExchange->filePath, filePath ? filePath : "", sizeof FxExchange->filePath);
    FxArg(kFxArgPathAddress) = static_cast<int32_t>(FxBlockAddress(FxExchange->filePath));
  }, [&] { bytes = FxArg(kFxArgByteCount); });
  if (low) {
    // The count is the module's word, so it is checked against both the low buffer and the
    // caller's room before copying. With a room of 1000, an answer of 1500 copies nothing and
    // becomes -1; 0 or a negative answer passes through unchanged.
    if (bytes > 0 && (uint32_t)bytes <= kLargeWorkBufferBytes && (uint32_t)bytes <= room) std::memcpy(buffer, low, (size_t)bytes);
    else if (bytes > 0) bytes = -1;
    FxFreeLow(low);
  }
  return bytes;
}

void StartMidiModuleRun() { Send(kModuleRunStart); }
void StopMidiModuleRun() { Send(kModuleRunEnd, [] { FxArg(kFxArgInstance) = 0; }); }
void NotifyMidiModuleSampleRate(int rate) { Send(kModuleSampleRate, [&] { FxArg(kFxArgNotified) = rate; }); }
void NotifyMidiModuleSync() { Send(kModuleSync); }
void NotifyMidiModuleTempo() { Send(kModuleTempo); }
void NotifyMidiModuleTempoMap() { Send(kModuleTempoMap); }
void NotifyMidiModuleWindowsDisabled() { Send(kModuleWindowsDisabled); }
void NotifyMidiModuleWindowsEnabled() { Send(kModuleWindowsEnabled); }
void NotifyMidiModuleZeroLocate(SamplePosition position) { Send(kModuleZeroLocate, [&] { FxArg(kFxArgPosition) = (int32_t)position; }); }
void NotifyMidiModuleRecordStart(SamplePosition position) { Send(kModuleRecordStart, [&] { FxArg(kFxArgPosition) = (int32_t)position; }); }
void NotifyMidiModuleRecordStop(SamplePosition position) { Send(kModuleRecordStop, [&] { FxArg(kFxArgPosition) = (int32_t)position; }); }
void NotifyMidiModuleFKey(int key, int alt, int shift, int ctrl) {
  Send(kModuleFKey, [&] {
    FxArg(kFxArgKey) = key;
    // The modifiers are reduced to 0 or 1, so a caller may pass raw key-state bits.
    FxArg(kFxArgAlt) = alt != 0;
    FxArg(kFxArgShift) = shift != 0;
    FxArg(kFxArgCtrl) = ctrl != 0;
  });
}

// Moves the end later but never earlier. From 48000, an answer of 96000 gives 96000, while 20000
// leaves 48000. The -1 written beforehand stands if the module does not reply.
void ExtendEndByMidiModuleData(SamplePosition* position) {
  if (!position) return;
  int32_t end = -1;
  Send(kModuleDataEnd, [] { FxArg(kFxArgPosition) = -1; }, [&] { end = FxArg(kFxArgPosition); });
  // A negative answer names no data end.
  if (end >= 0 && (SamplePosition)end > *position) *position = (SamplePosition)end;
}

// The buffer must hold MAX_PATH characters and is emptied first, so it reads as no path when no
// module answers.
void GetMidiModuleFilePath(char* buffer) {
  if (!buffer) return;
  buffer[0] = 0;
  Send(kModuleFilePath, [] {
    // LoadMidiModuleData puts the session path in this same field; without clearing it, an
    // unanswered request would return that old path.
    FxExchange->path[0] = 0;
    FxArg(kFxArgAddress) = static_cast<int32_t>(FxBlockAddress(FxExchange->path));
  }, [&] {
    FxExchange->path[sizeof FxExchange->path - 1] = 0;
    lstrcpynA(buffer, FxExchange->path, MAX_PATH);
  });
}

void CallMidiModuleChangePosition() {
  if (Module.module && Module.changePosition) Module.changePosition();
}

// Takes the port number as the synth knows it: kVstModulePortBase + 3 selects buffer 3. The module
// receives the unshifted number and a null block, and fills the buffer it was given at load. Null
// means no such port or no buffer; without a process export the buffer is returned as it stands.
const uint8_t* RequestMidiModulePortEvents(int port, int32_t blockBytes, SamplePosition blockPosition) {
  const int p = port - kVstModulePortBase;
  if (!Module.module || p < 0 || p >= kMidiModulePorts || !Module.port[p]) return nullptr;
  if (Module.process) {
    // This runs inside another plug-in's block, so the surrounding size and position are kept and
    // put back; otherwise the rest of that pass would work with the values of this request.
    const int32_t bytes = FxHost->blockBytes;
    const SamplePosition at = FxHost->blockPosition;
    FxHost->blockBytes = blockBytes;
    FxHost->blockPosition = blockPosition;
    Module.process(port, nullptr);
    FxHost->blockBytes = bytes;
    FxHost->blockPosition = at;
  }
  return Module.port[p];
}

// Unlike RequestMidiModulePortEvents, this takes the plain index from 0 and does not ask the
// module for new events.
uint8_t* MidiModulePortEvents(int p) { return p >= 0 && p < kMidiModulePorts ? Module.port[p] : nullptr; }
// The pointer leads into the module record, so its text is gone once the module is unloaded.
const char* MidiModulePortName(int p) { return p >= 0 && p < kMidiModulePorts ? Module.portName[p] : ""; }
