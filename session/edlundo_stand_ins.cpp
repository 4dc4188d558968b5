// Stand-ins for the EDL session file's writer and readers, until they land
// (see edl_file.h). They write and read a reduced EdlFile: the 256-byte
// header, FILE DATA, REGION DATA, the MT entry sections and END OF LIST, in
// the layout of the finished format, so that undo states written now hold
// the sound files, Regions and entries. User-interface thread only.
//
// Layout written (offsets from the section's tag):
//   header   256 bytes: magic, version 11, 24/6/8/0/1/1/38/120, word 56 = undo kind
//   "SESSION FORMAT "   +16 rate, +20 bits, +24 .. +52 0 (56 bytes)
//   "FILE DATA      "   +16 n, +20 340, +24 n SoundFileRecord
//   "REGION DATA    "   +16 n, +20 204, +24 running number, +28 n RegionRecord
//   "LAYER01 TRK%.2u"   +16 n, +20 84, +24 layer 0, +28 track, +32 n MtEntry
//   "END OF LIST    "   four int32 -1
//   "MT TRACK ORDER " 39 int32, "MT TRACK LAYER " 24 int32,
//   "MIXER LABELS   " +16 1056 and the labels, "MIXER TEMPLATE " +16 18240 and the static mix
#include "session/edl_file.h"
#include <cstdio>
#include <cstring>
#include <string>
#include "session/edl_tables.h"
#include "session/edl_undo.h"
#include "session/region_table.h"
#include "session/session_stand_ins.h"
#include "session/sound_file_table.h"
#include "shell/shell_state.h"
#include "editing/editing_services.h"
#include "mixer/mixer_services.h"
#include "session/time_base_stand_ins.h"

// Writes the session tables to an EDL file and reads them back, for plain sessions and for undo
// states alike. SaveSessionFile builds the whole file in memory and writes it with one call;
// OpenSessionFile and RestoreEdlUndoState both lead to ReadEdl, which checks the header, clears
// the tables and lets ReadSections fill them. The undo kind in the header decides whether the
// sound-file records in memory are kept or replaced. Writer and reader must agree on section
// order, record sizes and the end records.
int UndoLoadCounter = 0;

namespace {

const char kEdlMagic[] = "KELVARION - VIRTUAL - EDL FILE";

// Writes a 16-byte tag field: the text cut to 15 characters, padded with spaces, then a zero byte.
// Reader::Tag counts on this fixed width.
void Tag(std::string* out, const char* text) {
  char field[16];
  memset(field, ' ', 15);
  field[15] = 0;
  memcpy(field, text, strlen(text) < 15 ? strlen(text) : 15);
  out->append(field, 16);
}
void Int(std::string* out, int32_t v) { out->append(reinterpret_cast<const char*>(&v), 4); }

// Gives the number of records to write, the end record included: with the end record at index 3
// the result is 4. The end mark is looked for in a record's first four bytes. When none turns up
// within capacity, the result is capacity.
int CountTo(const void* table, int capacity, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(table);
  int n = 0;
  while (n < capacity) {
    int32_t first;
    memcpy(&first, p + size_t(n) * size, 4);
    if (first == kEndRecord) break;
    ++n;
  }
  return n < capacity ? n + 1 : n;
}

struct Reader {
  std::string bytes;
  size_t at = 0;
  bool Take(void* out, size_t n) {
    if (at + n > bytes.size()) return false;
    memcpy(out, bytes.data() + at, n);
    at += n;
    return true;
  }
  bool Int(int32_t* v) { return Take(v, 4); }
  // Compares only the length of text, so the padding spaces do not matter; once 16 bytes could be
  // taken, the position moves past them even when the tag differs.
  bool Tag(const char* text) {
    char field[16];
    if (!Take(field, 16)) return false;
    return strncmp(field, text, strlen(text)) == 0;
  }
};

bool ReadFileBytes(const char* path, std::string* out) {
  HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD size = GetFileSize(f, nullptr);
  out->resize(size);
  DWORD got = 0;
  BOOL ok = size == 0 || ReadFile(f, &(*out)[0], size, &got, nullptr);
  CloseHandle(f);
  return ok && got == size;
}

// The sections after the header into the tables; keepFiles skips FILE DATA's records.
int ReadSections(Reader* r, bool keepFiles) {
  EdlTableSet& t = EdlTables;
  // 312 is the 256-byte header plus the 56-byte SESSION FORMAT section (16 tag, 4 rate, 4 bits, 32
  // zeros), which is skipped unread.
  r->at = 312;
  int32_t n, size;
  if (!r->Tag("FILE DATA") || !r->Int(&n) || !r->Int(&size) || size != 340 || n < 1 || n > 1000000) return 1;
  if (keepFiles) {
    // The records are stepped over, not read. A count that leads past the end of the file makes
    // the next Take fail.
    r->at += size_t(n) * 340;
  } else {
    if (GrowEdlTable(kTableSoundFiles, n, 0, 0)) return 1;
    if (!r->Take(t.soundFiles, size_t(n) * 340)) return 1;
    t.soundFileCount = 0;
    for (int i = 0; i < n && t.soundFiles[i].state != kEndRecord; ++i)
      if (t.soundFiles[i].state == 1) ++t.soundFileCount;
  }
  int32_t number;
  if (!r->Tag("REGION DATA") || !r->Int(&n) || !r->Int(&size) || !r->Int(&number) || size != 204 || n < 1 ||
      n > 1000000)
    return 1;
  if (GrowEdlTable(kTableRegions, n, 0, 0)) return 1;
  if (!r->Take(t.regions, size_t(n) * 204)) return 1;
  t.regionNumber = uint32_t(number);
  t.regionCount = 0;
  for (int i = 0; i < n && t.regions[i].state != kEndRecord; ++i) {
    t.regions[i].ramAudio = t.regions[i].ramPeaks = 0;
    if (t.regions[i].state == 2) ++t.regionCount;
  }
  for (;;) {
    size_t start = r->at;
    char tag[16];
    if (!r->Take(tag, 16) || !r->Int(&n)) return 1;
    // END OF LIST is known by the -1 where a track section has its count, not by its tag text. Its
    // 32 bytes are the tag and four int32.
    if (n == -1) {
      r->at = start + 32;
      break;
    }
    int32_t layer, track;
    if (!r->Int(&size) || !r->Int(&layer) || !r->Int(&track) || size != 84 || n < 1 || n > 1000000 || layer != 0 ||
        track < 0 || track >= kInputTracks)
      return 1;
    if (GrowEdlTable(kTableMtEntries, n, 0, track)) return 1;
    if (!r->Take(t.mt[track], size_t(n) * 84)) return 1;
    // The count leaves out the end record: a section of 5 records gives 4 entries. SaveSessionFile
    // adds the 1 again.
    t.mtCount[track] = n - 1;
    AllocTrackSourceBuffer(0, track, 1);
  }
  RebuildRegionsList();
  return 0;
}

int ReadEdl(const char* path, int kind) {
  Reader r;
  if (!ReadFileBytes(path, &r.bytes) || r.bytes.size() < 256) {
    ShowSessionWarning("Trouble Reading File!");
    return 1;
  }
  if (_strnicmp(r.bytes.data(), kEdlMagic, sizeof kEdlMagic - 1) != 0) {
    ShowSessionWarning("Incorrect File Format!\nPossibly A Newer EDL Version.");
    return 1;
  }
  // Kinds 1 to 4 leave the sound-file records in place. Kind 0, and a kind above 4, close the
  // handles, load the records from the file and reopen the sound files at the end.
  bool keepFiles = kind >= 1 && kind <= 4;
  if (keepFiles) {
    ClearEdlTablesKeepFiles();
  } else {
    CloseSoundFileHandles();
    ClearEdlTables();
    for (int i = 0; i < kInputTracks; ++i) EdlTables.mtCount[i] = 0;
    EdlTables.soundFileCount = EdlTables.regionCount = 0;
  }
  // By now the old tables have been cleared, so a bad section closes the session instead of
  // leaving half-filled tables; the two checks above return with the tables untouched.
  if (ReadSections(&r, keepFiles)) {
    ShowSessionWarning("Incorrect File Format!\nPossibly A Newer EDL Version.");
    EdlTables.regionCount = 0;
    CloseSession(1, 1, 1);
    return 1;
  }
  if (!keepFiles) ReopenSoundFiles(path);
  return 0;
}

}  // namespace

int SaveSessionFile(const char* path, int saveAs, int undoKindPlusOne, int, int) {
  if (!path) return 1;
  EdlTableSet& t = EdlTables;
  std::string out(256, '\0');
  memcpy(&out[0], kEdlMagic, sizeof kEdlMagic - 1);
  const int32_t words[] = {11, 24, 6, 8, 0, 1, 1, 38, 120};
  memcpy(&out[128], words, sizeof words);
  // A plain save passes 0 and stores kind 0; a value of 3 stores kind 2. RestoreEdlUndoState reads
  // this word back from offset 224.
  int32_t kind = undoKindPlusOne > 0 ? undoKindPlusOne - 1 : 0;
  memcpy(&out[224], &kind, 4);
  Tag(&out, "SESSION FORMAT");
  Int(&out, int32_t(SessionSampleRate));
  Int(&out, 24);
  for (int i = 0; i < 8; ++i) Int(&out, 0);
  int n = CountTo(t.soundFiles, t.soundFileCapacity, 340);
  Tag(&out, "FILE DATA");
  Int(&out, n);
  Int(&out, 340);
  out.append(reinterpret_cast<const char*>(t.soundFiles), size_t(n) * 340);
  n = CountTo(t.regions, t.regionCapacity, 204);
  Tag(&out, "REGION DATA");
  Int(&out, n);
  Int(&out, 204);
  Int(&out, int32_t(t.regionNumber));
  out.append(reinterpret_cast<const char*>(t.regions), size_t(n) * 204);
  for (int track = 0; track < kInputTracks; ++track) {
    if (t.mtCount[track] <= 0) continue;
    char tag[16];
    snprintf(tag, sizeof tag, "LAYER%.2u TRK%.2u", 1u, unsigned(track + 1));
    Tag(&out, tag);
    Int(&out, t.mtCount[track] + 1);
    Int(&out, 84);
    Int(&out, 0);
    Int(&out, track);
    out.append(reinterpret_cast<const char*>(t.mt[track]), size_t(t.mtCount[track] + 1) * 84);
  }
  Tag(&out, "END OF LIST");
  for (int i = 0; i < 4; ++i) Int(&out, -1);
  Tag(&out, "MT TRACK ORDER");
  for (int i = 0; i < 39; ++i) Int(&out, MtTrackOrder[i]);
  Tag(&out, "MT TRACK LAYER");
  for (int i = 0; i < 24; ++i) Int(&out, 0);
  Tag(&out, "MIXER LABELS");
  Int(&out, 1056);
  out.append(reinterpret_cast<const char*>(MixerLabels), 1056);
  Tag(&out, "MIXER TEMPLATE");
  Int(&out, 18240);
  out.append(reinterpret_cast<const char*>(MixerParams.staticMix), 18240);
  HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_WRITE_THROUGH, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    ShowSessionWarning("Trouble Creating Or Opening File For Write Operation!\nCheck Track Label For Illegal FileName "
                       "Characters.\nMake Sure There Is Enough Disk Space For The Operation.");
    return 1;
  }
  DWORD put = 0;
  BOOL ok = WriteFile(f, out.data(), DWORD(out.size()), &put, nullptr) && put == out.size();
  CloseHandle(f);
  if (!ok) {
    ShowSessionWarning("Trouble Writing File!");
    return 1;
  }
  if (saveAs) lstrcpynA(SessionPath, path, MAX_PATH);
  // Only a plain save clears the modified flag; writing an undo state leaves the session as
  // unsaved as it was.
  if (undoKindPlusOne == 0) SessionModified = false;
  return 0;
}

int OpenSessionFile(const char* path, bool remember) {
  if (!path) return 1;
  if (CloseSession(1, 0, 0)) return 1;
  // With remember false SessionPath is not set to path, so an undo state's file does not become
  // the session's own.
  if (remember) lstrcpynA(SessionPath, path, MAX_PATH);
  if (ReadEdl(path, 0)) return 1;
  ReadUndoIndexFile(SessionPath);
  SessionModified = false;
  return 0;
}

int RestoreEdlUndoState(const char* path) {
  std::string bytes;
  if (!ReadFileBytes(path, &bytes) || bytes.size() < 256) {
    ShowSessionWarning("Trouble Reading File!");
    return 1;
  }
  int32_t kind;
  memcpy(&kind, bytes.data() + 224, 4);
  if (kind == 0) return OpenSessionFile(path, false);
  // The counter is raised by the kind only while the tables are being read, and is lowered again
  // whatever ReadEdl returns.
  UndoLoadCounter += kind;
  int result = ReadEdl(path, kind);
  UndoLoadCounter -= kind;
  return result;
}
