// Midi-Control template files (.mct): the control-surface mapping (the input
// and output tables) saved, opened and cleared from the File menu's
// "Midi-Control Template File" submenu, and opened again at start-up from the
// path the preferences keep.
//
// The file, little-endian, written whole:
//
// | offset | size    | field                                                   |
// |--------|---------|---------------------------------------------------------|
// | 0      | 128     | "KELVARION - VIRTUAL - MIDI_CONTROL TEMPLATE", NUL-padded (any case) |
// | 128    | 4       | version, 11 (files up to 11 are read)                   |
// | 132    | 4       | input records n, the end record included                |
// | 136    | 4       | input record size, 112                                  |
// | 140    | 4       | output records m, the end record included               |
// | 144    | 4       | output record size, 112                                 |
// | 148    | 108     | zero                                                    |
// | 256    | 16      | "CTRL IN DATA   " (blank-padded, NUL)                   |
// | 272    | 112 x n | MidiCtrlInRecord, the last the end record               |
// | then   | 16      | "CTRL OUT DATA  "                                       |
// | then   | 112 x m | MidiCtrlOutRecord, the last the end record              |
//
// A file is read into tables of its own and becomes the mapping in use only
// when every part of it checks out: a count of 0 or above 0x7FFFFFFF is no
// count, at most 399 input and 749 output records are read (the rest of a
// table, such as a full table's end record, is passed over), and each table
// gets an end record after the records read.
//
// User-interface thread.
#include "mixer/control_surface.h"
#include <cstring>
#include <vector>
#include "engine/midi_devices.h"
#include "mixer/mixer_services.h"
#include "session/edl_file.h"
#include "shell/critical_sections.h"
#include "shell/file_dialogs.h"
#include "shell/little_endian.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/held_files.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"

namespace {

constexpr char kMagic[] = "KELVARION - VIRTUAL - MIDI_CONTROL TEMPLATE";
constexpr int32_t kVersion = 11;
constexpr uint32_t kHeaderBytes = 256;
constexpr uint32_t kTagBytes = 16;
constexpr char kInTag[kTagBytes] = "CTRL IN DATA   ";
constexpr char kOutTag[kTagBytes] = "CTRL OUT DATA  ";
constexpr int kInReadMax = kSurfaceInRecords - 1;     // 399: the last slot is the end record's
constexpr int kOutReadMax = kSurfaceOutRecords - 1;   // 749
constexpr uint32_t kWords = kSurfaceRecordBytes / 4;

char TemplateFolder[MAX_PATH];   // of the last template opened or saved
char TemplateName[MAX_PATH];     // the dialogs' file name, empty none

void Remember(const char* path) {
  const char* slash = std::strrchr(path, '\\');
  if (!slash || (size_t)(slash - path) + 1 >= sizeof TemplateFolder) return;
  std::memcpy(TemplateFolder, path, (size_t)(slash - path) + 1);
  TemplateFolder[slash - path + 1] = 0;
  lstrcpynA(TemplateName, slash + 1, sizeof TemplateName);
}

// Records up to and including the end record (the table's size when none).
template <class R> uint32_t RecordsWithEnd(const R* table, int size, int32_t R::*first) {
  for (int i = 0; i < size; i++)
    if (table[i].*first == -1) return (uint32_t)i + 1;
  return (uint32_t)size;
}

void WriteRecords(std::vector<uint8_t>& out, const void* records, uint32_t count) {
  const int32_t* words = static_cast<const int32_t*>(records);
  for (uint32_t i = 0; i < count * kWords; i++) {
    uint8_t b[4];
    WriteLe32(b, (uint32_t)words[i]);
    out.insert(out.end(), b, b + 4);
  }
}

void ReadRecords(const uint8_t* bytes, void* records, uint32_t count) {
  int32_t* words = static_cast<int32_t*>(records);
  for (uint32_t i = 0; i < count * kWords; i++) words[i] = ReadLeInt32(bytes + 4 * i);
}

// A count as the file gives it, or -1 when it is no count (0, or negative).
int64_t CountOf(const uint8_t* p) {
  const uint32_t n = ReadLe32(p);
  return n == 0 || n > 0x7FFFFFFFu ? -1 : (int64_t)n;
}

bool ReadExactly(HANDLE f, void* into, DWORD bytes) {
  DWORD got = 0;
  return ReadFile(f, into, bytes, &got, nullptr) && got == bytes;
}

// A table's records as the file gives count of them: at most readMax go into
// records, and those beyond (a full table's end record, or records of a
// larger table) are passed over, so that the next tag is read where it lies.
// The number read, or -1 when the file ends before the table does.
int64_t ReadTable(HANDLE f, std::vector<uint8_t>& bytes, int64_t count, int readMax, void* records) {
  const uint32_t n = (uint32_t)std::min<int64_t>(count, readMax);
  if (!ReadExactly(f, bytes.data(), n * kSurfaceRecordBytes)) return -1;
  ReadRecords(bytes.data(), records, n);
  LARGE_INTEGER skip, at;
  skip.QuadPart = (count - n) * (int64_t)kSurfaceRecordBytes;
  if (skip.QuadPart && !SetFilePointerEx(f, skip, &at, FILE_CURRENT)) return -1;
  return n;
}

// The tables a file gives; replaced in use only when all of it checks out.
struct TemplateTables {
  MidiCtrlInRecord in[kSurfaceInRecords];
  MidiCtrlOutRecord out[kSurfaceOutRecords];
};

enum ReadResult { kReadOk = 0, kReadFailed = 1, kReadBadFormat = 2 };

ReadResult ReadTemplate(HANDLE f, TemplateTables* t) {
  uint8_t header[kHeaderBytes];
  if (!ReadExactly(f, header, kHeaderBytes)) return kReadFailed;
  char magic[129];
  std::memcpy(magic, header, 128);
  magic[128] = 0;
  const uint32_t version = ReadLe32(header + 128);   // a negative one is no older file
  const int64_t inCount = CountOf(header + 132), outCount = CountOf(header + 140);
  if (lstrcmpiA(magic, kMagic) != 0 || version > (uint32_t)kVersion || ReadLe32(header + 136) != kSurfaceRecordBytes ||
      ReadLe32(header + 144) != kSurfaceRecordBytes || inCount < 0 || outCount < 0)
    return kReadBadFormat;
  char tag[kTagBytes];
  if (!ReadExactly(f, tag, kTagBytes)) return kReadFailed;
  if (std::memcmp(tag, kInTag, kTagBytes) != 0) return kReadBadFormat;
  std::vector<uint8_t> bytes((size_t)kOutReadMax * kSurfaceRecordBytes);
  std::memset(t, 0, sizeof *t);
  const int64_t n = ReadTable(f, bytes, inCount, kInReadMax, t->in);
  if (n < 0) return kReadFailed;
  t->in[n].byteCount = -1;
  if (!ReadExactly(f, tag, kTagBytes)) return kReadFailed;
  if (std::memcmp(tag, kOutTag, kTagBytes) != 0) return kReadBadFormat;
  const int64_t m = ReadTable(f, bytes, outCount, kOutReadMax, t->out);
  if (m < 0) return kReadFailed;
  t->out[m].templateLength = -1;
  return kReadOk;
}

// The open ports closed, so that no MIDI thread reads a table being
// replaced (the output sends its final state first).
struct OpenPorts { bool in, out; };
OpenPorts CloseActivePorts() {
  const OpenPorts open = {Working.midiControlInActive != 0, Working.midiControlOutActive != 0};
  if (open.in) ToggleMidiControlIn();
  if (open.out) ToggleMidiControlOut();
  return open;
}

// The ports read the new mapping: the input reopened, the output reopened
// (its features scanned, the whole state sent).
void ReopenPorts(OpenPorts open) {
  if (open.in && !Working.midiControlInActive) ToggleMidiControlIn();
  if (open.out && !Working.midiControlOutActive) ToggleMidiControlOut();
}

}  // namespace

void SaveMidiControlTemplate(const char* path) {
  char chosen[MAX_PATH];
  if (!path) {
    std::strcpy(DialogTitleText, "Save Midi-Control Template");
    if (!SaveFileDialog(TemplateName[0] ? TemplateName : nullptr, TemplateFolder[0] ? TemplateFolder : nullptr,
                        kDialogFilterList, 1, ".mct", true, Shell.mainWindow, true, -1, -1))
      return;
    lstrcpynA(chosen, DialogSaveFileName, sizeof chosen);
    Remember(chosen);
  } else {
    lstrcpynA(chosen, path, sizeof chosen);
  }
  std::vector<uint8_t> out(kHeaderBytes, 0);
  const uint32_t n = RecordsWithEnd(SurfaceInTable, kSurfaceInRecords, &MidiCtrlInRecord::byteCount);
  const uint32_t m = RecordsWithEnd(SurfaceOutTable, kSurfaceOutRecords, &MidiCtrlOutRecord::templateLength);
  std::memcpy(out.data(), kMagic, sizeof kMagic - 1);
  WriteLe32(out.data() + 128, kVersion);
  WriteLe32(out.data() + 132, n);
  WriteLe32(out.data() + 136, kSurfaceRecordBytes);
  WriteLe32(out.data() + 140, m);
  WriteLe32(out.data() + 144, kSurfaceRecordBytes);
  out.insert(out.end(), kInTag, kInTag + kTagBytes);
  WriteRecords(out, SurfaceInTable, n);
  // A table without an end record (it filled every slot) is saved with one in its last.
  if (SurfaceInTable[n - 1].byteCount != -1) WriteLe32(out.data() + out.size() - kSurfaceRecordBytes, 0xFFFFFFFFu);
  out.insert(out.end(), kOutTag, kOutTag + kTagBytes);
  {
    LockGuard guard(ControllerOutLock);
    WriteRecords(out, SurfaceOutTable, m);
  }
  if (SurfaceOutTable[m - 1].templateLength != -1) WriteLe32(out.data() + out.size() - kSurfaceRecordBytes, 0xFFFFFFFFu);
  HANDLE f = CreateFileWaitingOutHolds(chosen, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_FLAG_WRITE_THROUGH);
  if (f == INVALID_HANDLE_VALUE) {
    ShowWarning(kTroubleCreatingText);
    return;
  }
  DWORD wrote = 0;
  const bool ok = WriteFile(f, out.data(), (DWORD)out.size(), &wrote, nullptr) && wrote == out.size();
  CloseHandle(f);
  if (!ok) {
    ShowWarning("Trouble Writing File!");
    return;
  }
  lstrcpynA(Working.midiControlTemplatePath, chosen, sizeof Working.midiControlTemplatePath);
}

void OpenMidiControlTemplate(const char* path) {
  char chosen[MAX_PATH];
  if (!path) {
    std::strcpy(DialogTitleText, "Open Midi-Control Template");
    if (!OpenFileDialog(TemplateName[0] ? TemplateName : nullptr, TemplateFolder[0] ? TemplateFolder : nullptr,
                        kDialogFilterList, 1, ".mct", false, Shell.mainWindow, true))
      return;
    lstrcpynA(chosen, DialogOpenFileName, sizeof chosen);
    Remember(chosen);
  } else {
    lstrcpynA(chosen, path, sizeof chosen);
  }
  HANDLE f = CreateFileA(chosen, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    ShowWarning("Trouble Opening File!\n(File Possibly No Longer Exists)");
    return;
  }
  std::vector<TemplateTables> read(1);
  const ReadResult result = ReadTemplate(f, &read[0]);
  CloseHandle(f);
  if (result != kReadOk) {
    ShowWarning(result == kReadBadFormat ? kIncorrectFormatText : "Trouble Reading File!");
    return;
  }
  const OpenPorts open = CloseActivePorts();
  std::memcpy(SurfaceInTable, read[0].in, sizeof SurfaceInTable);
  {
    LockGuard guard(ControllerOutLock);
    std::memcpy(SurfaceOutTable, read[0].out, sizeof SurfaceOutTable);
  }
  ControllerSurface.bankWidth = SurfaceBankWidthOfTable();
  lstrcpynA(Working.midiControlTemplatePath, chosen, sizeof Working.midiControlTemplatePath);
  ReopenPorts(open);
}

void ClearMidiControlTemplate() {
  if (ShowMessageBox(Shell.mainWindow, "Clear Midi-Control Template!\nAre You Sure?", "WARNING!", MB_ICONQUESTION,
                     kMbOkCancel, -1, -1) != kMbResultOk)
    return;
  CloseActivePorts();
  for (int direction = 0; direction < 2; direction++)
    for (int kind = 1; kind <= 3; kind++)
      if ((direction ? Working.midiControlOutFilter : Working.midiControlInFilter)[kind - 1])
        ToggleMidiControlFilter(direction, kind);
  Working.midiControlTemplatePath[0] = 0;
  TemplateName[0] = 0;
  ClearSurfaceTables();
}
