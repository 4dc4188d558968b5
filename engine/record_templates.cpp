// Record template files (.mrt): the arrangement of record meters (their
// sources and the rows between their tracks) saved and opened from the
// main menu. A file is read whole into a temporary template and becomes the
// template in use only when every part of it checks out.
#include <cstdio>
#include <cstring>
#include "engine/engine_services.h"
#include "engine/record_files.h"
#include "session/edl_file.h"
#include "session/wave_files.h"
#include "shell/file_dialogs.h"
#include "shell/popups.h"
#include "shell/held_files.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"

namespace {

// Turns the record template into a small binary file and back. Saving builds the bytes from
// RecordTemplate in one buffer and writes them at once; opening reads a 256-byte header and a
// body, then parses them into a local template. BuildRecordTemplateFile and
// ParseRecordTemplateFile share one layout and must change together. Both commands take a path or,
// given null, ask with a dialog that starts in the folder used last.
constexpr char kTemplateText[] = "KELVARION - VIRTUAL - RECORD TEMPLATE";
// The highest version the parser accepts; lower ones are read too.
constexpr int32_t kTemplateVersion = 10;
constexpr uint32_t kHeaderBytes = 256;
// A body takes 40 bytes plus 12 per meter, so this has room for 82 meters.
constexpr uint32_t kBodyMaxBytes = 1024;

char TemplateFolder[MAX_PATH];   // of the last template opened or saved

// Keeps the trailing backslash. A path without a folder, or with one that is too long, leaves the
// earlier folder in place.
void RememberFolder(const char* path) {
  const char* slash = strrchr(path, '\\');
  if (!slash || static_cast<size_t>(slash - path) + 1 >= sizeof TemplateFolder) return;
  memcpy(TemplateFolder, path, slash - path + 1);
  TemplateFolder[slash - path + 1] = 0;
}

// The result may point into buffer, which must outlive the dialog call; it is null when the
// default folder does not fit.
const char* DialogFolder(char* buffer) {
  if (TemplateFolder[0]) return TemplateFolder;
  if (JoinRecordPath(buffer, Shell.programFolder, "Mix", "")) return nullptr;
  return buffer;
}

}  // namespace

// Returns the size written; out must hold 296 bytes plus 12 per meter.
uint32_t BuildRecordTemplateFile(const RecordTemplateRecord& t, uint8_t* out) {
  const int32_t c = t.count < 0 ? 0 : t.count > kRecordTemplateMax ? kRecordTemplateMax : t.count;
  // For two meters this is 320: pairs from 272, the -1 word at 288, the second tag at 292, gaps
  // from 308 and the last -1 word at 316.
  const uint32_t size = 296 + 12 * static_cast<uint32_t>(c);
  // The zeros also end the header text, which is copied without its terminator.
  memset(out, 0, size);
  memcpy(out, kTemplateText, sizeof kTemplateText - 1);
  WriteLe32(out + 128, kTemplateVersion);
  WriteLe32(out + 132, static_cast<uint32_t>(c));
  // Fifteen characters and their terminator; the parser compares all 16 bytes.
  memcpy(out + 256, "RECORD TEMPLATE", 16);
  uint32_t at = 272;
  for (int i = 0; i < c; i++, at += 8) {
    WriteLe32(out + at, static_cast<uint32_t>(t.sourceCode[i]));
    WriteLe32(out + at + 4, static_cast<uint32_t>(t.sourceIndex[i]));
  }
  WriteLe32(out + at, 0xFFFFFFFFu);
  memcpy(out + at + 4, "RT TRACK OFFSET", 16);
  at += 20;
  // The last meter has no follower, so its gap is written as 0.
  for (int i = 0; i < c; i++, at += 4) WriteLe32(out + at, static_cast<uint32_t>(i + 1 < c ? t.trackOffset[i] : 0));
  WriteLe32(out + at, 0xFFFFFFFFu);
  return size;
}

// Returns 0 when read, 1 for a short header and 2 for wrong content; out is written only with 0.
int ParseRecordTemplateFile(const uint8_t* header, uint32_t headerBytes, const uint8_t* body, uint32_t bodyBytes,
                            RecordTemplateRecord* out) {
  if (headerBytes < kHeaderBytes) return 1;
  char text[129];
  memcpy(text, header, 128);
  text[128] = 0;
  const int32_t version = static_cast<int32_t>(ReadLe32(header + 128));
  const int32_t count = static_cast<int32_t>(ReadLe32(header + 132));
  // The count is checked before it is used in sizes and indexes below.
  if (lstrcmpiA(text, kTemplateText) != 0 || version > kTemplateVersion || count < 0 || count > kRecordTemplateMax)
    return 2;
  RecordTemplateRecord t = {};
  t.count = count;
  // Offsets here count from the body's start, 256 less than in the file.
  const uint32_t pairsEnd = 16 + 8 * static_cast<uint32_t>(count);
  if (bodyBytes < pairsEnd || memcmp(body, "RECORD TEMPLATE", 16) != 0) return 2;
  for (int i = 0; i < count; i++) {
    t.sourceCode[i] = static_cast<int32_t>(ReadLe32(body + 16 + 8 * i));
    t.sourceIndex[i] = static_cast<int32_t>(ReadLe32(body + 20 + 8 * i));
  }
  // An older file ends with the pairs (and their -1 word): no row gaps.
  if (bodyBytes > pairsEnd + 4) {
    const uint32_t tag = pairsEnd + 4;
    // The closing -1 word is not required: two meters need 60 bytes of the 64 written.
    if (bodyBytes < tag + 16 + 4 * static_cast<uint32_t>(count) || memcmp(body + tag, "RT TRACK OFFSET", 16) != 0)
      return 2;
    for (int i = 0; i < count; i++) t.trackOffset[i] = static_cast<int32_t>(ReadLe32(body + tag + 16 + 4 * i));
  }
  // Invalid sources and gaps are reset and do not make the file fail.
  ValidateRecordTemplate(t);
  *out = t;
  return 0;
}

void SaveRecordTemplateFile(const char* path) {
  char chosen[MAX_PATH];
  if (!path) {
    char folder[MAX_PATH];
    strcpy(DialogTitleText, "Save Record Template File");
    if (!SaveFileDialog(nullptr, DialogFolder(folder), kDialogFilterList, 8, ".mrt", true, Shell.mainWindow, true, -1, -1))
      return;
    strcpy(chosen, DialogSaveFileName);
    RememberFolder(chosen);
  } else {
    if (JoinRecordPath(chosen, path, "", "")) return;
  }
  HANDLE f = CreateFileWaitingOutHolds(chosen, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_FLAG_WRITE_THROUGH);
  if (f == INVALID_HANDLE_VALUE) {
    ShowWarning(kTroubleCreatingText);
    return;
  }
  uint8_t bytes[296 + 12 * kRecordTemplateMax];
  const uint32_t size = BuildRecordTemplateFile(RecordTemplate, bytes);
  DWORD wrote = 0;
  // A short write is reported like a failed one.
  if (!WriteFile(f, bytes, size, &wrote, nullptr) || wrote != size) ShowWarning("Trouble Writing File!");
  CloseHandle(f);
}

void OpenRecordTemplateFile(const char* path) {
  char chosen[MAX_PATH];
  if (!path) {
    char folder[MAX_PATH];
    strcpy(DialogTitleText, "Open Record Template File");
    if (!OpenFileDialog(nullptr, DialogFolder(folder), kDialogFilterList, 8, ".mrt", false, Shell.mainWindow, true))
      return;
    strcpy(chosen, DialogOpenFileName);
    RememberFolder(chosen);
  } else {
    if (JoinRecordPath(chosen, path, "", "")) return;
  }
  HANDLE f = CreateFileA(chosen, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    ShowWarning("Trouble Opening File!\n(File Possibly No Longer Exists)");
    return;
  }
  uint8_t header[kHeaderBytes], body[kBodyMaxBytes];
  DWORD got = 0, gotBody = 0;
  // The header must be complete, while the body may be shorter than the buffer; the parser judges
  // its length.
  if (!ReadFile(f, header, kHeaderBytes, &got, nullptr) || got != kHeaderBytes ||
      !ReadFile(f, body, kBodyMaxBytes, &gotBody, nullptr)) {
    CloseHandle(f);
    ShowWarning("Trouble Reading File!");
    return;
  }
  CloseHandle(f);
  RecordTemplateRecord t;
  if (ParseRecordTemplateFile(header, got, body, gotBody, &t) != 0) {
    ShowWarning(kIncorrectFormatText);
    return;
  }
  // Reached only after a successful parse, so a bad file leaves the template in use as it was.
  RecordTemplate = t;
}
