// The FX Choices group file and the custom-control file (see fx_group_file.h).
// Each file is read whole into memory and checked before anything is taken
// from it: magic, counts against their limits and the file size, texts
// terminated. User-interface thread only.
#include "shell/fx_group_file.h"
#include <windows.h>
#include <cstring>
#include <vector>
#include "session/edl_tables.h"
#include "plugins/plugin_services.h"
#include "shell/little_endian.h"
#include "shell/popups.h"
#include "shell/held_files.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"

// Both files follow one path. A save builds the complete image in a byte vector, header first, and
// hands it to WriteWholeFile; a load gets the image from ReadWholeFile, matches the magic and
// checks the counts before copying into FxPlugInList or EdlTables. Loading the groups needs the
// plug-in names and identifiers already in place, because it matches stored masks against them,
// while loading the custom commands replaces that list outright. An absent file counts as success.
const char kFxGroupFileName[] = "KelvarionFx.grp";
const char kFxGroupFileMagic[] = "KELVARION - VIRTUAL - FX CHOICES GROUP DATA";
const char kCustomCtrlFileName[] = "KelvarionCustomCtrl.dat";
const char kCustomCtrlFileMagic[] = "KELVARION - VIRTUAL - CUSTOM CTRL DATA";

namespace {

// The larger format sets the limit: 256 + 10000 * 248 = 2,480,256 bytes. The assertion keeps a
// full group file below it, so one limit serves both.
constexpr uint32_t kMaxUserFileBytes = kUserFileHeaderBytes + kCustomCueListMaxRecords * 248u;
static_assert(kUserFileHeaderBytes + kFxMaxPlugIns * 136u + kFxGroupCount * 48u < kMaxUserFileBytes, "");


// No separator is added, so Shell.programFolder must already end in a backslash; an overlong path
// is cut to fit.
void UserFilePath(const char* name, char out[MAX_PATH]) {
  lstrcpynA(out, Shell.programFolder, MAX_PATH);
  size_t n = std::strlen(out);
  lstrcpynA(out + n, name, static_cast<int>(MAX_PATH - n));
}

// 0 read, 1 absent, 2 unreadable or larger than any valid file.
int ReadWholeFile(const char* name, std::vector<uint8_t>* data) {
  char path[MAX_PATH];
  UserFilePath(name, path);
  HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Only a missing file is "absent"; a missing folder or a sharing violation gives 2, which the
  // loaders refuse.
  if (f == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND ? 1 : 2;
  LARGE_INTEGER size;
  int result = 2;
  // The size is tested before the resize, so an oversized file costs no memory. An empty file
  // returns 0 here and is turned down by MagicMatches for lacking a header.
  if (GetFileSizeEx(f, &size) && size.QuadPart <= kMaxUserFileBytes) {
    data->resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    if (data->empty() || (ReadFile(f, data->data(), static_cast<DWORD>(data->size()), &got, nullptr) &&
                          got == data->size()))
      result = 0;
  }
  CloseHandle(f);
  return result;
}

// Writes the whole file new beside the old one ("<name>.new", write-through)
// and only then puts it in the old one's place: a failed write leaves the old
// file as it was, deletes the half-written one and says so.
int WriteWholeFile(const char* name, const std::vector<uint8_t>& data) {
  char path[MAX_PATH], fresh[MAX_PATH];
  UserFilePath(name, path);
  // Keeps four characters free for ".new": at most 255 characters and a NUL are copied, so the
  // result just fits in MAX_PATH.
  lstrcpynA(fresh, path, MAX_PATH - 4);
  lstrcatA(fresh, ".new");
  bool ok = false;
  HANDLE f = CreateFileA(fresh, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
  if (f != INVALID_HANDLE_VALUE) {
    DWORD put = 0;
    ok = WriteFile(f, data.data(), static_cast<DWORD>(data.size()), &put, nullptr) && put == data.size();
    // CloseHandle stands first so that the handle is closed even after a failed write. It must
    // also precede the replace, since this handle shares the file with nobody.
    ok = CloseHandle(f) && ok;
    ok = ok && ReplaceWithFreshFile(fresh, path);
    if (!ok) DeleteFileA(fresh);
  }
  if (!ok) {
    char text[MAX_PATH + 64];
    wsprintfA(text, "Cannot Save %s!\nThe Previous File Is Kept.", name);
    ShowWarning(text);
  }
  return ok ? 0 : 1;
}

// The header's magic, compared without regard to case within its 128 bytes.
bool MagicMatches(const std::vector<uint8_t>& data, const char* magic) {
  if (data.size() < kUserFileHeaderBytes) return false;
  char text[129];
  std::memcpy(text, data.data(), 128);
  text[128] = 0;
  // The comparison ends at the first NUL, so bytes after the magic text do not matter.
  return lstrcmpiA(text, magic) == 0;
}

void PutHeader(std::vector<uint8_t>* data, const char* magic, int32_t count) {
  data->assign(kUserFileHeaderBytes, 0);
  std::memcpy(data->data(), magic, std::strlen(magic));
  WriteLe32(data->data() + kUserFileCountOffset, count);
}

// A fixed text field copied out NUL-terminated.
void CopyText(char* out, const uint8_t* field, size_t bytes) {
  std::memcpy(out, field, bytes);
  out[bytes - 1] = 0;
}

}  // namespace

int LoadFxChoicesGroupFile() {
  std::vector<uint8_t> data;
  int read = ReadWholeFile(kFxGroupFileName, &data);
  if (read == 1) return 0;
  bool ok = read == 0 && MagicMatches(data, kFxGroupFileMagic);
  int32_t n = 0, g = 0, shown = 0;
  if (ok) {
    n = ReadLeInt32(data.data() + 128);
    g = ReadLeInt32(data.data() + 132);
    shown = ReadLeInt32(data.data() + 136);
    // The order matters: n and g are bounded before they enter the unsigned size sum, so a
    // negative count cannot wrap it. With n = 2 and g = 31 the file needs 256 + 272 + 1488 = 2016
    // bytes; a longer one is accepted.
    ok = n >= 0 && n <= kFxMaxPlugIns && g >= 0 && g <= kFxGroupCount &&
         data.size() >= kUserFileHeaderBytes + 136u * n + 48u * g;
  }
  if (!ok) {
    FxPlugInList.shownGroup = FxPlugInList.defaultGroup = 0;
    return 1;
  }
  const uint8_t* names = data.data() + kUserFileHeaderBytes;
  // Each array starts where the one before it ends: for n = 2 the masks are at byte 512, the
  // identifiers at 520 and the group names at 528.
  const uint8_t* masks = names + 128u * n;
  const uint8_t* ids = masks + 4u * n;
  const uint8_t* groupNames = ids + 4u * n;
  int count = FxPlugInList.count;
  if (count < 0) count = 0;
  if (count > kFxMaxPlugIns) count = kFxMaxPlugIns;
  // Masks are gathered here and stored together afterwards. A plug-in with no match in the file
  // ends with mask 0, losing any mask it had.
  std::vector<uint32_t> newMasks(static_cast<size_t>(count), 0);
  for (int i = 0; i < n; ++i) {
    char name[kFxNameBytes];
    CopyText(name, names + 128u * i, kFxNameBytes);
    int32_t id = ReadLeInt32(ids + 4u * i);
    int match = -1;
    // The same position and name suffice, whatever the identifier. A plug-in that moved, say from
    // 3 to 5, is found by the search below only if name and identifier both agree.
    if (i < count && lstrcmpiA(FxPlugInList.name[i], name) == 0) {
      match = i;
    } else {
      for (int j = 0; j < count && match < 0; ++j)
        if (FxPlugInIdentifiers[j] == id && lstrcmpiA(FxPlugInList.name[j], name) == 0) match = j;
    }
    if (match >= 0) newMasks[match] = static_cast<uint32_t>(ReadLeInt32(masks + 4u * i));
  }
  for (int j = 0; j < count; ++j) FxPlugInList.groupMask[j] = newMasks[j];
  // Group 0 is "All PlugIns" whatever the file holds.
  for (int k = 1; k < g; ++k) CopyText(FxPlugInList.groupNames[k], groupNames + 48u * k, kFxGroupNameBytes);
  UpdateUsedFxChoicesGroupsMask();
  // The stored group is the default one, and the one shown from now on.
  FxPlugInList.defaultGroup = shown >= 0 && shown < kFxGroupCount ? shown : 0;
  FxPlugInList.shownGroup = FxPlugInList.defaultGroup;
  return 0;
}

int SaveFxChoicesGroupFile() {
  int32_t n = FxPlugInList.count;
  if (n < 0) n = 0;
  if (n > kFxMaxPlugIns) n = kFxMaxPlugIns;
  std::vector<uint8_t> data;
  PutHeader(&data, kFxGroupFileMagic, n);
  WriteLe32(data.data() + 132, kFxGroupCount);
  WriteLe32(data.data() + 136, FxPlugInList.defaultGroup);
  // The resize may move the buffer, so the array pointers are taken only after it.
  data.resize(kUserFileHeaderBytes + 136u * n + 48u * kFxGroupCount, 0);
  uint8_t* names = data.data() + kUserFileHeaderBytes;
  uint8_t* masks = names + 128u * n;
  uint8_t* ids = masks + 4u * n;
  uint8_t* groupNames = ids + 4u * n;
  for (int i = 0; i < n; ++i) {
    std::memcpy(names + 128u * i, FxPlugInList.name[i], kFxNameBytes);
    names[128u * i + 127] = 0;
    WriteLe32(masks + 4u * i, static_cast<int32_t>(FxPlugInList.groupMask[i]));
    WriteLe32(ids + 4u * i, FxPlugInIdentifiers[i]);
  }
  for (int k = 0; k < kFxGroupCount; ++k) {
    std::memcpy(groupNames + 48u * k, FxPlugInList.groupNames[k], kFxGroupNameBytes);
    groupNames[48u * k + 47] = 0;
  }
  return WriteWholeFile(kFxGroupFileName, data);
}

int LoadCustomCtrlFile() {
  std::vector<uint8_t> data;
  int read = ReadWholeFile(kCustomCtrlFileName, &data);
  if (read == 1) return 0;
  if (read != 0 || !MagicMatches(data, kCustomCtrlFileMagic)) return 1;
  int32_t m = ReadLeInt32(data.data() + kUserFileCountOffset);
  // m counts the end record, so even an empty list has m = 1, and the check of record m - 1 below
  // stays inside the data. Three records need 256 + 744 = 1000 bytes.
  if (m < 1 || m > kCustomCueListMaxRecords || data.size() < kUserFileHeaderBytes + 248u * m) return 1;
  const uint8_t* records = data.data() + kUserFileHeaderBytes;
  if (ReadLeInt32(records + 248u * (m - 1)) != -1) return 1;   // the end record must close the list
  // The last step that can refuse the file, taken before any entry is overwritten. The loop below
  // also writes the end record, so the list must have room for m entries, one more than the number
  // passed.
  if (GrowCustomCueList(m - 1) != 0) return 1;
  for (int i = 0; i < m; ++i) {
    ControlTrackEntry* e = &EdlTables.customCues[i];
    std::memcpy(e, records + 248u * i, sizeof *e);
    e->name[sizeof e->name - 1] = 0;
    // The count may not exceed the bytes of the parameters field; an entry with a bad count is
    // kept, but with no parameters.
    if (e->parameterCount < 0 || e->parameterCount > static_cast<int32_t>(sizeof e->parameters))
      e->parameterCount = 0;
  }
  EdlTables.customCueCount = m - 1;
  return 0;
}

int SaveCustomCtrlFile() {
  // Without a list the file still gets its end record: 256 + 248 = 504 bytes, which loads as zero
  // commands.
  int32_t commands = EdlTables.customCues ? EdlTables.customCueCount : 0;
  int32_t m = commands + 1;
  std::vector<uint8_t> data;
  PutHeader(&data, kCustomCtrlFileMagic, m);
  data.resize(kUserFileHeaderBytes + 248u * m, 0);
  if (commands > 0) std::memcpy(data.data() + kUserFileHeaderBytes, EdlTables.customCues, 248u * commands);
  // The end record is all -1, as the list's own in memory.
  std::memset(data.data() + kUserFileHeaderBytes + 248u * commands, 0xFF, 248u);
  return WriteWholeFile(kCustomCtrlFileName, data);
}
