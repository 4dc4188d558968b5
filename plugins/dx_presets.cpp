// DirectX presets (.dxp files) and the instances' state in sessions: the
// plug-in's IPersistStream bytes behind a header of the host's, written and
// read byte by byte, little-endian. A state block from a session is checked
// whole before anything of it is taken: a damaged one is refused and changes
// nothing. User-interface thread, while the engine is stopped.
#include <cstdio>
#include <cstring>
#include <vector>
#include "plugins/dx_host.h"
#include "shell/file_dialogs.h"
#include "shell/little_endian.h"
#include "shell/held_files.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"

namespace {

constexpr int32_t kMaxStreamBytes = 524288;   // larger plug-in state is saved without data
constexpr int32_t kTagBytes = 32;

// DxPresetFile: a 512-byte header, then the plug-in's stream data.
//   0   4   N, int32: bytes of stream data after the header
//   4  12   0
//  16  31   "DIRECTX PRESET" padded with spaces to 30 characters, then NUL
//  47   1   0
//  48 128   the plug-in's list name, NUL-terminated
//  ... 0 to 511
// 512   N   the IPersistStream data
constexpr int32_t kPresetHeaderBytes = 512;
constexpr int32_t kPresetTagAt = 16;
constexpr int32_t kPresetNameAt = 48;

// DxStateBlock, all instances (instance -1):
//   0  32   "DIRECTX PRESETS 001" padded with spaces to 31 characters, then NUL
//  32       one record per slot holding the plug-in, in slot order
//  ..   4   int32 -1
// Record (224 + N bytes):
//   0   slot number          4   manual bypass        8   channel 0-37
//  12   sample width 4 or 2 16   window visible      20   window left
//  24   window top          28   current page        32   31 int32 of -1
// 156   CLSID text (64, NUL-terminated)             220   N
// 224   the IPersistStream data
constexpr int32_t kRecordBytes = 224;
constexpr int32_t kRecordClassAt = 156;
constexpr int32_t kRecordStreamBytesAt = 220;
// DxStateBlock, one instance (instance 0-127):
//   0  32   "DIRECTX PRESET 001" padded with spaces to 31 characters, then NUL
//  32   4   manual bypass       36   4  current page    40 124  31 int32 of -1
// 164  64   CLSID text          228   4  N              232   N  the data
// 232+N 4   int32 -1
constexpr int32_t kOneClassAt = 164;
constexpr int32_t kOneStreamBytesAt = 228;
constexpr int32_t kOneStreamAt = 232;
static_assert(kRecordClassAt + kDxClassTextBytes == kRecordStreamBytesAt, "record layout");
static_assert(kOneClassAt + kDxClassTextBytes == kOneStreamBytesAt, "one-instance layout");

// A tag: the text padded with spaces to width characters, then NUL.
void PutTag(uint8_t* at, const char* text, int width) {
  std::memset(at, ' ', (size_t)width);
  std::memcpy(at, text, std::strlen(text));
  at[width] = 0;
}
bool TagIs(const uint8_t* at, const char* text, int width) {
  uint8_t want[kTagBytes] = {};
  PutTag(want, text, width);
  return std::memcmp(at, want, (size_t)width + 1) == 0;
}

void PutReserved(uint8_t* at) {
  for (int i = 0; i < 31; i++) WriteLe32(at + 4 * i, 0xFFFFFFFFu);
}

// A position of the window to keep: the shown window's own, else the remembered one.
void WindowPosition(const DxInstance& d, int32_t* left, int32_t* top) {
  *left = d.left;
  *top = d.top;
  RECT r;
  if (d.window && IsWindowVisible(d.window) && GetWindowRect(d.window, &r)) {
    *left = r.left;
    *top = r.top;
  }
}

IPersistStream* PersistOf(IBaseFilter* filter) {
  void* p = nullptr;
  if (!filter || FAILED(filter->QueryInterface(IID_IPersistStream, &p))) return nullptr;
  return static_cast<IPersistStream*>(p);
}

// What one saved record or block claims, read without trust.
struct SavedRecord {
  int32_t slot, manualBypass, channel, width, visible, left, top, page, streamBytes;
  const uint8_t* stream;
};

// The filter's stream data at `at` (n bytes at most, as its size said) and
// the count of what was kept at countAt; that count.
int32_t PutStreamData(IBaseFilter* filter, uint8_t* at, int32_t n, uint8_t* countAt) {
  const int32_t got = n > 0 ? SaveDirectXFilterStream(filter, at, n) : 0;
  const int32_t kept = got > 0 ? got : 0;
  WriteLe32(countAt, (uint32_t)kept);
  return kept;
}

bool PageValid(int32_t page) { return page == -1 || (page >= 0 && page < kDxMaxPages); }

}  // namespace

int32_t DirectXFilterStreamSize(IBaseFilter* filter) {
  IPersistStream* ps = PersistOf(filter);
  if (!ps) return 0;
  ULARGE_INTEGER size = {};
  const HRESULT hr = ps->GetSizeMax(&size);
  ps->Release();
  if (FAILED(hr) || size.HighPart != 0 || size.LowPart > (ULONG)kMaxStreamBytes) return 0;
  return (int32_t)size.LowPart;
}

int32_t SaveDirectXFilterStream(IBaseFilter* filter, uint8_t* destination, int32_t room) {
  const int32_t size = DirectXFilterStreamSize(filter);
  if (size <= 0) return 0;
  if (size > room) return -1;
  IPersistStream* ps = PersistOf(filter);
  if (!ps) return 0;
  int32_t written = 0;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (SIZE_T)size);
  IStream* stream = nullptr;
  if (memory && SUCCEEDED(CreateStreamOnHGlobal(memory, TRUE, &stream)) && stream) {
    memory = nullptr;   // the stream frees it
    if (SUCCEEDED(ps->Save(stream, TRUE))) {
      HGLOBAL now = nullptr;
      if (SUCCEEDED(GetHGlobalFromStream(stream, &now)) && now) {
        const void* bytes = GlobalLock(now);
        if (bytes && GlobalSize(now) >= (SIZE_T)size) {
          std::memcpy(destination, bytes, (size_t)size);
          written = size;
        }
        if (bytes) GlobalUnlock(now);
      }
    }
    stream->Release();
  }
  if (memory) GlobalFree(memory);
  ps->Release();
  return written;
}

int LoadDirectXFilterStream(IBaseFilter* filter, const uint8_t* source, int32_t count) {
  IPersistStream* ps = PersistOf(filter);
  if (!ps) return 1;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (SIZE_T)(count > 0 ? count : 1));
  void* bytes = memory ? GlobalLock(memory) : nullptr;
  IStream* stream = nullptr;
  if (bytes) {
    if (count > 0) std::memcpy(bytes, source, (size_t)count);
    GlobalUnlock(memory);
    if (SUCCEEDED(CreateStreamOnHGlobal(memory, TRUE, &stream)) && stream) {
      memory = nullptr;
      ULARGE_INTEGER size;
      size.QuadPart = (ULONGLONG)(count > 0 ? count : 0);
      stream->SetSize(size);
      ps->Load(stream);
      stream->Release();
    }
  }
  if (memory) GlobalFree(memory);
  ps->Release();
  return 0;
}

// ---------------------------------------------------------------------------
// Session state

int SaveDirectXInstanceState(FxPlugInNumber plugIn, int instance, void* buffer, int32_t room) {
  if (DxHost.instancesInUse == 0 || !buffer) return 0;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  if (instance >= 0) {
    if (!DirectXSlotHolds(instance, plugIn)) return 0;
    const DxInstance& d = DxInstances[instance];
    const int32_t n = DirectXFilterStreamSize(d.plugInFilter);
    if ((int64_t)kOneStreamAt + n + 4 > room) return -1;
    std::memset(out, 0, kOneStreamAt);
    PutTag(out, "DIRECTX PRESET 001", 31);
    WriteLe32(out + 32, (uint32_t)d.manualBypass);
    WriteLe32(out + 36, (uint32_t)d.page);
    PutReserved(out + 40);
    lstrcpynA(reinterpret_cast<char*>(out + kOneClassAt), DxFilterClassTexts[plugIn], kDxClassTextBytes);
    const int32_t kept = PutStreamData(d.plugInFilter, out + kOneStreamAt, n, out + kOneStreamBytesAt);
    WriteLe32(out + kOneStreamAt + kept, 0xFFFFFFFFu);
    return kOneStreamAt + kept + 4;
  }
  if (room < kTagBytes + 4) return -1;
  std::memset(out, 0, kTagBytes);
  PutTag(out, "DIRECTX PRESETS 001", 31);
  int32_t at = kTagBytes;
  for (int s = 0; s < kDxSlots; s++) {
    if (!DirectXSlotHolds(s, plugIn)) continue;
    const DxInstance& d = DxInstances[s];
    const int32_t n = DirectXFilterStreamSize(d.plugInFilter);
    if ((int64_t)at + kRecordBytes + n + 4 > room) return -1;
    uint8_t* r = out + at;
    std::memset(r, 0, kRecordBytes);
    int32_t left, top;
    WindowPosition(d, &left, &top);
    WriteLe32(r + 0, (uint32_t)s);
    WriteLe32(r + 4, (uint32_t)d.manualBypass);
    WriteLe32(r + 8, (uint32_t)d.channel);
    WriteLe32(r + 12, (uint32_t)d.sampleWidth);
    WriteLe32(r + 16, d.window && IsWindowVisible(d.window) ? 1u : 0u);
    WriteLe32(r + 20, (uint32_t)left);
    WriteLe32(r + 24, (uint32_t)top);
    WriteLe32(r + 28, (uint32_t)d.page);
    PutReserved(r + 32);
    lstrcpynA(reinterpret_cast<char*>(r + kRecordClassAt), DxFilterClassTexts[plugIn], kDxClassTextBytes);
    const int32_t kept = PutStreamData(d.plugInFilter, r + kRecordBytes, n, r + kRecordStreamBytesAt);
    at += kRecordBytes + kept;
  }
  WriteLe32(out + at, 0xFFFFFFFFu);
  return at + 4;
}

namespace {

// Reads and checks every record of an all-instances block: at most 128, each
// within the block, for a slot 0-127 that no other plug-in holds and that
// no earlier record named, with a channel 0-37, a width of 4 or 2 and a page
// of -1 or 0-15. False when anything is wrong.
bool ReadStateRecords(FxPlugInNumber plugIn, const uint8_t* block, int32_t count, std::vector<SavedRecord>* records) {
  bool named[kDxSlots] = {};
  int32_t at = kTagBytes;
  while ((int)records->size() < kDxSlots && at < count) {
    if (count - at < 4) return false;
    const int32_t slot = ReadLeInt32(block + at);
    if (slot == -1) return true;
    if (slot < 0 || slot >= kDxSlots || named[slot]) return false;
    if (count - at < kRecordBytes) return false;
    const uint8_t* r = block + at;
    SavedRecord s = {slot,
                     ReadLeInt32(r + 4),
                     ReadLeInt32(r + 8),
                     ReadLeInt32(r + 12),
                     ReadLeInt32(r + 16),
                     ReadLeInt32(r + 20),
                     ReadLeInt32(r + 24),
                     ReadLeInt32(r + 28),
                     ReadLeInt32(r + kRecordStreamBytesAt),
                     r + kRecordBytes};
    if (s.streamBytes < 0 || s.streamBytes > count - at - kRecordBytes) return false;
    if (s.channel < 0 || s.channel >= kMixerChannelCount || (s.width != 4 && s.width != 2) || !PageValid(s.page))
      return false;
    if (DxInstances[slot].plugIn != -1 && DxInstances[slot].plugIn != plugIn) return false;
    named[slot] = true;
    records->push_back(s);
    at += kRecordBytes + s.streamBytes;
  }
  return true;
}

}  // namespace

int LoadDirectXInstanceState(FxPlugInNumber plugIn, int instance, int count, const void* buffer) {
  const uint8_t* block = static_cast<const uint8_t*>(buffer);
  if (!block || count < kTagBytes || !DxHost.initialised || plugIn < 0 || plugIn >= FxPlugInList.count ||
      FxPlugInList.kind[plugIn] != kFxDirectX)
    return 1;
  if (instance >= 0) {
    if (!DirectXSlotHolds(instance, plugIn) || count < kOneStreamAt || !TagIs(block, "DIRECTX PRESET 001", 31))
      return 1;
    const int32_t bypass = ReadLeInt32(block + 32), page = ReadLeInt32(block + 36);
    const int32_t n = ReadLeInt32(block + kOneStreamBytesAt);
    if (!PageValid(page) || n < 0 || n > count - kOneStreamAt) return 1;
    DxInstance& d = DxInstances[instance];
    d.manualBypass = d.processingBypass = d.currentBypass = bypass != 0;
    if (page != -1) d.page = page;
    if (n > 0) LoadDirectXFilterStream(d.plugInFilter, block + kOneStreamAt, n);
    return 0;
  }
  if (instance != -1 || !TagIs(block, "DIRECTX PRESETS 001", 31)) return 1;
  std::vector<SavedRecord> records;
  if (!ReadStateRecords(plugIn, block, count, &records)) return 1;
  for (const SavedRecord& s : records) {
    // An instance of the plug-in already in the slot is made again from the record.
    DestroyDirectXSlot(s.slot);
    DxInstance& d = DxInstances[s.slot];
    d.sampleWidth = s.width;
    d.channel = s.channel;
    if (!TakeDirectXSlot(s.slot, plugIn)) continue;   // skipped; the rest is still read
    d.manualBypass = d.processingBypass = d.currentBypass = d.shownBypass = s.manualBypass != 0;
    d.left = s.left;
    d.top = s.top;
    if (s.page != -1) d.page = s.page;
    if (s.streamBytes > 0) LoadDirectXFilterStream(d.plugInFilter, s.stream, s.streamBytes);
    if (s.visible) OpenDirectXPropertyWindow(plugIn, s.slot, nullptr);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Preset files

void DirectXPresetFolder(FxPlugInNumber plugIn, char* folder, int size) {
  char name[kFxNameBytes] = {};
  if (plugIn >= 0 && plugIn < FxPlugInList.count) lstrcpynA(name, FxPlugInList.name[plugIn], kFxNameBytes);
  for (int i = 0; name[i] && i < 512; i++) {
    const char c = name[i];
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '\\';
    if (!keep) name[i] = '_';
  }
  std::snprintf(folder, (size_t)size, "%s%s\\", Shell.directXPresetFolder, name);
}

namespace {

// The folder and every folder above it that is missing; false when one cannot be made.
bool MakePresetFolder(const char* folder) {
  char path[MAX_PATH];
  lstrcpynA(path, folder, MAX_PATH);
  for (char* p = path; *p; p++) {
    if (*p != '\\' || p == path || p[-1] == ':' || p[-1] == '\\') continue;
    *p = 0;
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES && !CreateDirectoryA(path, nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
      return false;
    }
    *p = '\\';
  }
  const DWORD a = GetFileAttributesA(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool PresetFolderReady(int slot, char* folder) {
  DirectXPresetFolder(DxInstances[slot].plugIn, folder, MAX_PATH);
  if (MakePresetFolder(folder)) return true;
  ShowWarning("Trouble Creating Folder!");
  return false;
}

}  // namespace

void SaveDirectXPreset(int slot) {
  if (slot < 0 || slot >= kDxSlots || DxInstances[slot].plugIn == -1) return;
  DxInstance& d = DxInstances[slot];
  char folder[MAX_PATH];
  if (!PresetFolderReady(slot, folder)) return;
  lstrcpynA(DialogTitleText, "Save Preset FileName", sizeof DialogTitleText);
  if (!SaveFileDialog("", folder, kDialogFilterList, 11, ".dxp", true, d.window, true, -1, -1)) return;
  HANDLE f = CreateFileWaitingOutHolds(DialogSaveFileName, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_FLAG_WRITE_THROUGH);
  if (f == INVALID_HANDLE_VALUE) {
    ShowWarning(
        kTroubleCreatingText);
    return;
  }
  const int32_t n = DirectXFilterStreamSize(d.plugInFilter);
  std::vector<uint8_t> file((size_t)kPresetHeaderBytes + (size_t)n, 0);
  const int32_t kept = PutStreamData(d.plugInFilter, file.data() + kPresetHeaderBytes, n, file.data());
  PutTag(file.data() + kPresetTagAt, "DIRECTX PRESET", 30);
  lstrcpynA(reinterpret_cast<char*>(file.data() + kPresetNameAt), FxPlugInList.name[d.plugIn], kFxNameBytes);
  DWORD done = 0;
  const DWORD bytes = (DWORD)(kPresetHeaderBytes + kept);
  const bool ok = WriteFile(f, file.data(), bytes, &done, nullptr) && done == bytes;
  CloseHandle(f);
  if (!ok) {
    DeleteFileA(DialogSaveFileName);
    ShowWarning("Trouble Writing File!");
  }
}

void LoadDirectXPreset(int slot) {
  if (slot < 0 || slot >= kDxSlots || DxInstances[slot].plugIn == -1) return;
  DxInstance& d = DxInstances[slot];
  char folder[MAX_PATH];
  if (!PresetFolderReady(slot, folder)) return;
  lstrcpynA(DialogTitleText, "Load Preset FileName", sizeof DialogTitleText);
  if (!OpenFileDialog("", folder, kDialogFilterList, 11, ".dxp", false, d.window, true)) return;
  HANDLE f = CreateFileA(DialogOpenFileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    ShowWarning("Trouble Opening File!\n(File Possibly No Longer Exists)");
    return;
  }
  uint8_t header[kPresetHeaderBytes];
  DWORD got = 0;
  LARGE_INTEGER fileBytes = {};
  if (!ReadFile(f, header, kPresetHeaderBytes, &got, nullptr) || got != (DWORD)kPresetHeaderBytes ||
      !GetFileSizeEx(f, &fileBytes)) {
    CloseHandle(f);
    ShowWarning("Trouble Reading File!");
    return;
  }
  char name[kFxNameBytes + 1] = {};
  std::memcpy(name, header + kPresetNameAt, kFxNameBytes);
  if (std::strcmp(name, FxPlugInList.name[d.plugIn]) != 0) {
    CloseHandle(f);
    ShowWarning("Incorrect Preset Format For This Filter!");
    return;
  }
  const int32_t n = ReadLeInt32(header);
  if (n == 0) {
    CloseHandle(f);
    return;
  }
  // A count the file cannot hold is a damaged file.
  if (n < 0 || n > kMaxStreamBytes || (int64_t)n > fileBytes.QuadPart - kPresetHeaderBytes) {
    CloseHandle(f);
    ShowWarning("Trouble Reading File!");
    return;
  }
  std::vector<uint8_t> data((size_t)n);
  const bool ok = ReadFile(f, data.data(), (DWORD)n, &got, nullptr) && got == (DWORD)n;
  CloseHandle(f);
  if (!ok) {
    ShowWarning("Trouble Reading File!");
    return;
  }
  LoadDirectXFilterStream(d.plugInFilter, data.data(), n);
}
