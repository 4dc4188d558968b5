// The sound-file table and the sound-file commands (see sound_file_table.h).
// User-interface thread only.
#include "session/sound_file_table.h"
#include <cstdio>
#include <cstring>
#include <string>
#include "editing/soundfile_view.h"
#include "session/edl_tables.h"
#include "session/peak_data.h"
#include "session/recent_lists.h"
#include "session/region_table.h"
#include "shell/file_dialogs.h"
#include "session/session_services.h"
#include "shell/shell_services.h"
#include "shell/drawing_helpers.h"
#include "session/session_format.h"
#include "engine/rate_helpers.h"
#include "session/wave_files.h"
#include "shell/popups.h"
#include "shell/shell_state.h"
#include "shell/view_windows.h"

// Keeps a table of open sound files that Regions refer to by index, and runs the one file shown in
// the SoundFile view. A path is opened, its header parsed into a WaveFileInfo, and the result
// copied into a record or kept by the view. A freed record stays behind as a hole, so the indexes
// of the others hold. After a session load ReopenSoundFiles must run before
// RecheckSoundFileHeaders, which compares the stored header fields with the files and adjusts
// Regions and MT entries. The Open and Add commands check a file before they close the view's file
// or save an undo state.
RepathState Repath;
int SoundFileBatch = 0;

// The key is polled where a warning is due, not remembered: a load that keeps finding Ctrl down
// passes over the later warnings, and letting go brings them back.
static const char kSkipLine[] = "\n\nPress {Ctrl} And Click OK To Skip All Similar Warnings";
static const char kNoFileName[] = "(Can Not Determine FileName)";
static const char kOpenTrouble[] = "Trouble Opening File!\n(File Possibly No Longer Exists)";

const char* HeaderProblemText(int dataOffset) {
  if (dataOffset == -1) return "\nIs An Un-Supported File Format!";
  if (dataOffset == 0) return "\nHas An Un-Recognized Header Type!";
  return nullptr;
}

static void SaveUndo(const char* label, int kind) {
  snprintf(EdlUndoLabel, sizeof EdlUndoLabel, "%s", label);
  SaveEdlUndoState(0, kind);
}

// The result needs head + 4 bytes: the path through the dot, one letter, "pd" and the terminator.
// "C:\a\kick.wav" has head 10 and becomes "C:\a\kick.wpd", 14 bytes. A dot before the last
// backslash belongs to a folder name and does not count. peakPath must hold MAX_PATH characters
// and is left untouched on false.
bool MakePeakDataPath(const char* soundPath, char* peakPath) {
  const char* dot = strrchr(soundPath, '.');
  const char* slash = strrchr(soundPath, '\\');
  if (!dot || (slash && dot < slash) || !dot[1]) return false;   // no extension: no PeakData name
  size_t head = static_cast<size_t>(dot - soundPath) + 1;
  if (head + 4 > MAX_PATH) return false;
  memcpy(peakPath, soundPath, head);
  peakPath[head] = dot[1];
  strcpy(peakPath + head + 1, "pd");
  return true;
}

static bool FileExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// Without system buffering, reads through this handle must start at sector-aligned offsets and
// have sector-multiple lengths. A record therefore also keeps a second, ordinary handle from
// OpenForReading. Both share reading and writing, so the same file can be open in the table and in
// the view at once.
static HANDLE OpenForStreaming(const char* path) {
  return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_NO_BUFFERING, nullptr);
}
static HANDLE OpenForReading(const char* path) {
  return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Marks the field missing after the close, so a second call on the same record does nothing.
static void CloseStored(StoredHandle* h) {
  if (IsOpenStoredHandle(*h)) CloseHandle(HandleFromStored(*h));
  *h = kMissing;
}

// Leaves dataOffset alone. The callers set it to the parse result, so a record with default fields
// still tells an unsupported format (-1) from an unknown header (0).
static void SetDefaultHeader(SoundFileRecord& r) {
  r.fileSizeLow = r.fileSizeHigh = 0;
  r.dataBytes = 0;
  r.formatCode = 3;
  r.sampleRate = 44100;
  r.bits = 16;
  r.channels = 2;
  r.bytesPerFrame = 4;
}

static void CopyParsed(SoundFileRecord& r, const WaveFileInfo& w) {
  r.dataOffset = w.dataOffset;
  r.fileSizeLow = w.fileSizeLow;
  r.fileSizeHigh = w.fileSizeHigh;
  r.dataBytes = w.dataBytes;
  r.formatCode = w.formatCode;
  r.sampleRate = w.sampleRate;
  r.bits = w.bits;
  r.channels = w.channels;
  r.bytesPerFrame = w.bytesPerFrame;
}

// Parses the file behind an open handle into a fresh WaveFileInfo.
static WaveFileInfo ParseHandle(HANDLE h) {
  // The handle stays the caller's to close, and the returned info merely carries a copy of it. A
  // failed open is passed on to the parser as kMissing.
  WaveFileInfo w = {};
  w.handle = h == INVALID_HANDLE_VALUE ? kMissing : StoreHandle(h);
  ParseWaveFileHeader(&w);
  return w;
}

// Touches the header fields alone; the record's state, path and handles keep their values, and the
// handle opened here is closed before the result is looked at.
void ReadSoundFileRecordHeader(SoundFileRecord* r, const char* path) {
  HANDLE h = OpenForStreaming(path);
  const WaveFileInfo w = ParseHandle(h);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  if (w.dataOffset > 0) {
    CopyParsed(*r, w);
    return;
  }
  SetDefaultHeader(*r);
  r->dataOffset = w.dataOffset;
}

// Header fields stored in a record (from a session file) that describe a
// sample format this program can stream.
static bool StoredHeaderIsSound(const SoundFileRecord& r) {
  // The stored frame size must equal that of the format's layout, because later code divides by it
  // and steps through the data with it. Values that disagree are replaced from the file itself.
  const SampleFormatLayout* f = GetSampleFormatLayout(r.formatCode);
  return f && r.formatCode >= 3 && r.bytesPerFrame == f->frameBytes && r.sampleRate != 0 && r.dataOffset > 0;
}

// Returns the existing index when the path is already in the table, compared without regard to
// case; that record is not re-read and no PeakData is made for it. A new file that cannot be
// opened or parsed still gets a record and an index, but without handles, so an index alone does
// not mean that the file can be streamed.
int AddSoundFile(const char* path, int makePeakData) {
  EdlTableSet& t = EdlTables;
  if (!t.soundFiles || !path || !*path) return -1;
  int freeSlot = -1, endSlot = -1;
  // The scan goes on past the first free slot to the end record, because the same path may still
  // follow further on.
  for (int i = 0; i < t.soundFileCapacity; i++) {
    SoundFileRecord& r = t.soundFiles[i];
    if (r.state == kEndRecord) { endSlot = i; break; }
    if (r.state == kFreeSlot) { if (freeSlot < 0) freeSlot = i; continue; }
    if (_stricmp(r.path, path) == 0) return i;
  }
  if (strlen(path) >= sizeof(SoundFileRecord::path)) {
    ShowWarning("Trouble Adding Region File To Edl!");
    return -1;
  }
  // Grow so that the slot taken and the end record after it both fit.
  int slot = freeSlot >= 0 ? freeSlot : endSlot;
  // The count leaves out holes and may be lower than the slot number calls for. With a count of 2
  // and the end record in slot 4, need becomes 5 instead of 3.
  int need = t.soundFileCount + 1;
  if (slot >= 0 && slot + 1 > need) need = slot + 1;
  if (GrowEdlTable(kTableSoundFiles, need, 0, 0) != 0) {
    ShowWarning("Max File Limit Reached!");
    return -1;
  }
  // Slot + 1 must exist as well, since it holds the end record. A slot below 0 means that the scan
  // found neither a hole nor an end.
  if (slot < 0 || slot + 1 >= t.soundFileCapacity) {
    ShowWarning("Max File Limit Reached!");
    return -1;
  }
  // The reference is taken after GrowEdlTable, as one taken earlier would dangle if growing
  // replaced the array. Taking the end slot first clears the slot behind it as the new end record,
  // so walks still find a stop; reusing a hole leaves the end where it is.
  SoundFileRecord& r = t.soundFiles[slot];
  if (slot == endSlot) ClearTableBytes(&t.soundFiles[slot + 1], sizeof(SoundFileRecord));

  HANDLE stream = OpenForStreaming(path);
  if (stream == INVALID_HANDLE_VALUE && !IsKeyDown(VK_CONTROL))
    ShowWarning((std::string("Trouble Adding Region File To Edl!") + kSkipLine).c_str());
  memset(&r, 0, sizeof r);
  r.state = 1;
  strcpy(r.path, path);
  r.streamHandle = stream == INVALID_HANDLE_VALUE ? kMissing : StoreHandle(stream);
  WaveFileInfo w = ParseHandle(stream);
  if (w.dataOffset > 0) {
    // The second handle is opened just for files whose header parsed. If that open fails, the
    // record keeps its stream handle and the read handle stays missing.
    HANDLE read = OpenForReading(path);
    r.readHandle = read == INVALID_HANDLE_VALUE ? kMissing : StoreHandle(read);
    CopyParsed(r, w);
  } else {
    if (stream != INVALID_HANDLE_VALUE && !IsKeyDown(VK_CONTROL))
      ShowWarning((std::string("The File ") + path + HeaderProblemText(w.dataOffset)).c_str());
    CloseStored(&r.streamHandle);
    r.readHandle = kMissing;
    r.dataOffset = w.dataOffset;
    SetDefaultHeader(r);
  }
  for (auto& v : r.reserved) v = -1;
  t.soundFileCount++;

  char peak[MAX_PATH];
  // PeakData is built by opening the file into the SoundFile view, which replaces the file shown
  // there. SoundFileBatch keeps the window from being brought up meanwhile, and the 1 skips the
  // confirmation.
  if (makePeakData && MakePeakDataPath(path, peak) && !FileExists(peak)) {
    SoundFileBatch = 1;
    RefreshPeakData(path, 1);
    SoundFileBatch = 0;
  }
  SessionModified = true;
  return slot;
}

// An index of kMissing is no error: the info gets the defaults and the result is 0. Other indexes
// outside the table are refused before the record is touched.
int GetSoundFileInfo(WaveFileInfo* info) {
  EdlTableSet& t = EdlTables;
  int i = info->tableIndex;
  if (i != kMissing && (i < 0 || i >= t.soundFileCapacity)) {
    ShowWarning("Corrupted File Data!");
    return 1;
  }
  const SoundFileRecord* r = i == kMissing ? nullptr : &t.soundFiles[i];
  const bool usable = r && r->state == 1 && r->streamHandle != kMissing;
  // The conversion sets the info's handle to kMissing, so the record's handle has to be copied in
  // afterwards. It still belongs to the record, and closing it through the info would leave the
  // record with a dead handle.
  SoundFileRecordToInfo(r, usable, info);
  if (usable) info->handle = r->streamHandle;
  return 0;
}

void SoundFileRecordToInfo(const SoundFileRecord* r, bool usable, WaveFileInfo* info) {
  info->state = 1;
  info->handle = kMissing;
  info->fileSizeHigh = 0;
  // The path depends on the record being used, not on usable, so a file that failed to open can
  // still be named beside its default header fields.
  if (r && r->state == 1) snprintf(info->path, sizeof info->path, "%s", r->path);
  else strcpy(info->path, kNoFileName);
  if (!usable || !r) {
    info->dataOffset = 0;
    info->fileSizeLow = 0;
    info->dataBytes = 0;
    info->formatCode = 3;
    info->sampleRate = 44100;
    info->bits = 16;
    info->channels = 2;
    info->bytesPerFrame = 4;
    return;
  }
  info->dataOffset = r->dataOffset;
  info->fileSizeLow = r->fileSizeLow;
  info->dataBytes = r->dataBytes;
  info->formatCode = r->formatCode;
  info->sampleRate = r->sampleRate;
  info->bits = r->bits;
  info->channels = r->channels;
  info->bytesPerFrame = r->bytesPerFrame;
}

static int FindSoundFile(const char* path) {
  EdlTableSet& t = EdlTables;
  for (int i = 0; t.soundFiles && i < t.soundFileCapacity && t.soundFiles[i].state != kEndRecord; i++)
    if (t.soundFiles[i].state == 1 && _stricmp(t.soundFiles[i].path, path) == 0) return i;
  return -1;
}

// Parses through the stream handle already open, which stays open. A path not in the table, or a
// record without a stream, is passed over.
void RereadSoundFileHeader(const char* path) {
  int i = FindSoundFile(path);
  if (i < 0) return;
  SoundFileRecord& r = EdlTables.soundFiles[i];
  if (r.streamHandle == kMissing) return;
  WaveFileInfo w = ParseHandle(HandleFromStored(r.streamHandle));
  if (w.dataOffset > 0) CopyParsed(r, w);   // a failed re-read keeps the header the engine streams by
}

// kMissing counts as in use, so a caller that goes by the answer does not try to free it. Regions
// count while their state is 2; one such reference is enough.
int IsSoundFileUnused(int index) {
  if (index == kMissing) return 0;
  EdlTableSet& t = EdlTables;
  for (int i = 0; t.regions && i < t.regionCapacity && t.regions[i].state != kEndRecord; i++)
    if (t.regions[i].state == 2 && t.regions[i].soundFile == index) return 0;
  return 1;
}

// Meant for after a Region has let go of its file, since a Region still pointing here keeps the
// record. The record becomes a free slot and the later ones are not moved down, because Regions
// hold their indexes; AddSoundFile fills the hole again.
void FreeSoundFileIfUnused(int index) {
  EdlTableSet& t = EdlTables;
  if (index < 0 || index >= t.soundFileCapacity || t.soundFiles[index].state != 1) return;
  if (!IsSoundFileUnused(index)) return;
  SoundFileRecord& r = t.soundFiles[index];
  CloseStored(&r.streamHandle);
  CloseStored(&r.readHandle);
  FillFreeSlot(&r, sizeof r);
  if (t.soundFileCount > 0) t.soundFileCount--;
}

// The records, their paths and their header fields stay, so only the link to the open files is
// dropped.
void CloseSoundFileHandles() {
  EdlTableSet& t = EdlTables;
  for (int i = 0; t.soundFiles && i < t.soundFileCapacity && t.soundFiles[i].state != kEndRecord; i++) {
    SoundFileRecord& r = t.soundFiles[i];
    if (r.state != 1) continue;
    CloseStored(&r.streamHandle);
    CloseStored(&r.readHandle);
  }
}

// The length of the drive or network root at the start of path ("X:\" or
// "\\host\share\"), 0 when it has none.
static size_t RootLength(const char* path) {
  // "D:\a" gives 3, "D:a" gives 2, "\\host\share\a" gives 13 and a bare "\\host" gives 0. A share
  // with no backslash after it counts in full.
  if (path[0] && path[1] == ':') return path[2] == '\\' ? 3 : 2;
  if (path[0] == '\\' && path[1] == '\\') {
    const char* host = strchr(path + 2, '\\');
    if (!host) return 0;
    const char* share = strchr(host + 1, '\\');
    return share ? static_cast<size_t>(share - path) + 1 : strlen(path);
  }
  return 0;
}

// The result points into path itself, and is empty when path ends in a separator. Callers that own
// the buffer write a 0 there to cut the path down to its folder.
static const char* FileNamePart(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; p++)
    if (*p == '\\' || *p == ':' || *p == '/') name = p + 1;
  return name;
}

// Joins folder (with or without its backslash) and name into out; false when too long.
static bool JoinPath(const char* folder, const char* name, char* out) {
  // Nothing is written to out until the length has been checked, so a path that is too long leaves
  // it as it was.
  std::string s = folder;
  if (!s.empty() && s.back() != '\\') s += '\\';
  s += name;
  if (s.size() >= sizeof(SoundFileRecord::path)) return false;
  strcpy(out, s.c_str());
  return true;
}

void ResetRepathFolders(const char* sessionPath) {
  memset(&Repath, 0, sizeof Repath);
  // For a session at "D:\songs\x.edl" the first folder becomes "D:\". A root without its
  // backslash, such as "D:", gets one. With no root the folder stays empty and
  // AskRepathMissingFile goes straight to the browsed folders.
  size_t n = sessionPath ? RootLength(sessionPath) : 0;
  if (n && n < MAX_PATH) {
    memcpy(Repath.folders[0], sessionPath, n);
    Repath.folders[0][n] = 0;
    if (Repath.folders[0][n - 1] != '\\' && n + 1 < MAX_PATH) strcat(Repath.folders[0], "\\");
  }
  Repath.firstPromptPending = 1;
}

static std::string MissingText(const char* path, int isLibrary, bool withRepathLine) {
  std::string s = std::string("The File ") + path +
                  (isLibrary ? "\nReferenced In This Library Cannot Be Found!" : "\nReferenced In This EditList Cannot Be Found!");
  if (withRepathLine) s += "\n\nClick OK To Automatically Re-Path To The EDL Drive";
  s += kSkipLine;
  s += "\n\nPress {Shft} And Click OK To Browse For File";
  return s;
}

// On success path holds the chosen folder with the old file name, and the folder is kept in slot
// for the files that follow. Attempt moves to slot + 1, so if this candidate fails too, the next
// call goes on to the next folder. Cancelling leaves path and attempt alone.
static int BrowseIntoSlot(char* path, int* attempt, HWND owner, int slot) {
  char folder[MAX_PATH] = {};
  snprintf(folder, sizeof folder, "%s", path);
  char* name = const_cast<char*>(FileNamePart(folder));
  std::string fileName = name;
  *name = 0;
  char chosen[MAX_PATH] = {};
  if (!ChooseFolder((std::string("Browse For ") + path).c_str(), folder, fileName.c_str(), chosen)) return 0;
  char candidate[MAX_PATH];
  if (!JoinPath(chosen, fileName.c_str(), candidate)) return 0;
  snprintf(Repath.folders[slot], MAX_PATH, "%s", chosen);
  strcpy(path, candidate);
  *attempt = slot + 1;
  return 1;
}

// Each call offers one candidate, and attempt records how far the stages have come. Stage 0 swaps
// the root: with "D:\" as the session root, "C:\music\kick.wav" becomes "D:\music\kick.wav". The
// later stages put the bare file name behind each browsed folder, and when those run out the user
// is asked. Path must come in as the original path, since the stages are built from it.
int AskRepathMissingFile(char* path, int* attempt, HWND owner, int isLibrary) {
  if (IsKeyDown(VK_CONTROL) || *attempt >= 10) return 0;
  int slot = *attempt < 1 ? 1 : *attempt;
  if (*attempt == 0 && Repath.folders[0][0]) {
    bool browse = false;
    if (Repath.firstPromptPending) {
      Repath.firstPromptPending = 0;
      snprintf(Repath.lastPrompted, MAX_PATH, "%s", path);
      ShowWarning(MissingText(path, isLibrary, true).c_str());
      browse = IsKeyDown(VK_SHIFT) != 0;
    }
    if (browse) {
      // Browsing at the first prompt drops the session root, so later missing files go straight to
      // the browsed folders.
      Repath.folders[0][0] = 0;
      return BrowseIntoSlot(path, attempt, owner, 1);
    }
    char candidate[MAX_PATH];
    if (!JoinPath(Repath.folders[0], path + RootLength(path), candidate)) return 0;
    strcpy(path, candidate);
    *attempt = 1;
    return 1;
  }
  if (slot < 10 && Repath.folders[slot][0]) {
    char candidate[MAX_PATH];
    if (!JoinPath(Repath.folders[slot], FileNamePart(path), candidate)) return 0;
    strcpy(path, candidate);
    *attempt = slot + 1;
    return 1;
  }
  // The file named in the first prompt is not asked about a second time once its candidates have
  // failed.
  if (_stricmp(path, Repath.lastPrompted) == 0) return 0;
  ShowWarning(MissingText(path, isLibrary, false).c_str());
  if (slot < 10 && IsKeyDown(VK_SHIFT)) return BrowseIntoSlot(path, attempt, owner, slot);
  return 0;
}

void ReopenSoundFiles(const char* sessionPath) {
  ResetRepathFolders(sessionPath);
  EdlTableSet& t = EdlTables;
  for (int i = 0; t.soundFiles && i < t.soundFileCapacity && t.soundFiles[i].state != kEndRecord; i++) {
    SoundFileRecord& r = t.soundFiles[i];
    if (r.state != 1) continue;
    r.path[sizeof r.path - 1] = 0;   // the path came from a file
    // Handle values read from a session file belong to an earlier run, so they are dropped before
    // anything could use or close them.
    r.streamHandle = r.readHandle = kMissing;
    int attempt = 0;
    char candidate[MAX_PATH];
    strcpy(candidate, r.path);
    // Each candidate that AskRepathMissingFile hands out raises attempt, and it stops at 10, so
    // the loop ends. A file that is given up keeps its original path and has no handles. The new
    // path is stored once it opens, even if its header then turns out to be bad.
    for (;;) {
      HANDLE stream = OpenForStreaming(candidate);
      if (stream != INVALID_HANDLE_VALUE) {
        strcpy(r.path, candidate);
        WaveFileInfo w = ParseHandle(stream);
        if (w.dataOffset <= 0) {
          if (!IsKeyDown(VK_CONTROL))
            ShowWarning((std::string("The File ") + r.path + HeaderProblemText(w.dataOffset) + kSkipLine).c_str());
          CloseHandle(stream);
          break;
        }
        HANDLE read = OpenForReading(r.path);
        r.streamHandle = StoreHandle(stream);
        r.readHandle = read == INVALID_HANDLE_VALUE ? kMissing : StoreHandle(read);
        // Stored fields stay (the re-check compares them); only fields that
        // do not describe a streamable format are replaced at once.
        if (r.dataOffset == -1 || !StoredHeaderIsSound(r)) CopyParsed(r, w);
        break;
      }
      // The next candidate must start from the stored path. Built on the failed one it would carry
      // the wrong root, and the comparison with the last prompted path would miss.
      strcpy(candidate, r.path);
      if (!AskRepathMissingFile(candidate, &attempt, Shell.mainWindow, 0)) break;
    }
  }
}

void RecheckSoundFileHeaders() {
  EdlTableSet& t = EdlTables;
  for (int i = 0; t.soundFiles && i < t.soundFileCapacity && t.soundFiles[i].state != kEndRecord; i++) {
    SoundFileRecord& r = t.soundFiles[i];
    if (r.state != 1 || r.streamHandle == kMissing) continue;
    WaveFileInfo w = ParseHandle(HandleFromStored(r.streamHandle));
    if (w.dataOffset <= 0) continue;
    // The old values are saved because CopyParsed overwrites them. If rate and length both match,
    // the Regions still fit and are left alone.
    uint32_t oldRate = r.sampleRate, oldBytes = r.dataBytes;
    CopyParsed(r, w);
    if (oldRate == r.sampleRate && oldBytes == r.dataBytes) continue;
    uint32_t frames = r.dataBytes / static_cast<uint32_t>(r.bytesPerFrame);
    for (int g = 0; t.regions && g < t.regionCapacity && t.regions[g].state != kEndRecord; g++) {
      RegionRecord& reg = t.regions[g];
      if (reg.state != 2 || reg.soundFile != i) continue;
      uint32_t start = reg.start, end = reg.end;
      // Region bounds are frames of the file, so a new rate moves them: 44,100 to 88,200 in a file
      // that went from 44,100 to 48,000 Hz becomes 48,000 to 96,000. The clipping to the file's
      // length comes after this, as that length is in new frames.
      if (oldRate != r.sampleRate && oldRate != 0) {
        start = ScaleRounded(start, oldRate, r.sampleRate);
        end = ScaleRounded(end, oldRate, r.sampleRate);
      }
      if (start > frames) start = frames ? frames - 1 : frames;
      if (end > frames) end = frames;
      if (start == reg.start && end == reg.end) continue;
      // The Region and the MT entries that play it change under one lock, so a holder of the lock
      // does not see new bounds with old entry ends.
      EnterLock(EdlLock);
      reg.start = start;
      reg.end = end;
      for (int track = 0; track < kInputTracks; track++) {
        MtEntry* e = t.mt[track];
        for (int k = 0; e && k < t.mtCapacity[track] && e[k].kind != kEndRecord; k++) {
          if (e[k].region != g) continue;
          // Entries count in session samples, so the Region's length is converted from the file's
          // rate: 48,000 frames at 48,000 Hz last 44,100 samples in a 44,100 Hz session. A
          // variSpeed other than -1 alters the file's rate first. The entry's start stays in
          // place.
          uint32_t fileRate = r.sampleRate;
          if (e[k].variSpeed != -1) fileRate = ScaleRoundedInverse(fileRate, static_cast<uint32_t>(e[k].variSpeed), 100000000);
          e[k].end = e[k].start + ScaleRounded(end >= start ? end - start : 0, fileRate, SessionSampleRate);
        }
      }
      LeaveLock(EdlLock);
    }
  }
}

// Changes the stored text alone; open handles go on reading the file they were opened on. A path
// that would become too long keeps its old value.
void RepathAllSoundFiles(const char* folder) {
  EdlTableSet& t = EdlTables;
  for (int i = 0; t.soundFiles && i < t.soundFileCapacity && t.soundFiles[i].state != kEndRecord; i++) {
    SoundFileRecord& r = t.soundFiles[i];
    char moved[MAX_PATH];
    if (r.state == 1 && JoinPath(folder, FileNamePart(r.path), moved)) strcpy(r.path, moved);
  }
}

// ---- The SoundFile view's file ----

void CloseSoundFile(int redraw) {
  SoundFileViewState& v = SoundFileView;
  if (IsOpenStoredHandle(SoundFileInfo()->handle)) CloseHandle(HandleFromStored(SoundFileInfo()->handle));
  SoundFileInfo()->handle = kMissing;
  if (IsOpenStoredHandle(static_cast<StoredHandle>(v.peakHandle))) CloseHandle(HandleFromStored(static_cast<StoredHandle>(v.peakHandle)));
  v.peakHandle = 0;
  v.path[0] = 0;
  v.peakPath[0] = 0;
  v.markBegin = v.markEnd = 0;
  SoundFileMtLinkFlag = 0;   // the MultiTrack entry it came from is no longer shown
  DrawSoundFileTitle(1);
  if (!v.keepZoom) ResetSoundFileZoom();
  RedrawSoundFileWaveform(redraw);
  RefreshSampleInfo();
}

static void RememberFolderOf(const char* path) {
  snprintf(Working.soundFileFolder, sizeof Working.soundFileFolder, "%s", path);
  char* name = const_cast<char*>(FileNamePart(Working.soundFileFolder));
  *name = 0;
}

static std::string AudioFolder() { return std::string(Shell.programFolder) + "Audio"; }

// Opens and parses a file without touching the view: false after its message.
// The openings check first so that a bad or missing file leaves the view's
// file open as it was.
static bool CheckSoundFile(const char* path, WaveFileInfo* w) {
  // The info's handle is already closed when this returns, so just the header fields may be used.
  // True also means that there is sample data.
  HANDLE h = OpenForReading(path);
  if (h == INVALID_HANDLE_VALUE) { ShowWarning(kOpenTrouble); return false; }
  *w = ParseHandle(h);
  CloseHandle(h);
  const char* problem = HeaderProblemText(w->dataOffset);
  if (problem) { ShowWarning((std::string("The File ") + path + problem).c_str()); return false; }
  if ((w->fileSizeLow == 0 && w->fileSizeHigh == 0) || w->dataBytes == 0) {
    ShowWarning("This File Has Zero Length!");
    return false;
  }
  return true;
}

// Opens path as the view's file and parses it; steps 3-5 of OpenSoundFile.
static int OpenIntoView(const char* path, int rebuildPeakData, int showView, bool quiet) {
  // The view's previous file must be closed by now, since the memset below would lose its handle.
  // The file opened here belongs to the view, not to the table, which is why tableIndex is set to
  // kMissing.
  SoundFileViewState& v = SoundFileView;
  HANDLE h = OpenForReading(path);
  if (h == INVALID_HANDLE_VALUE) {
    ShowWarning(kOpenTrouble);
    v.path[0] = 0;
    DrawSoundFileTitle(1);
    return 1;
  }
  memset(SoundFileInfo(), 0, sizeof(WaveFileInfo));
  SoundFileInfo()->tableIndex = kMissing;
  SoundFileInfo()->handle = StoreHandle(h);
  snprintf(SoundFileInfo()->path, sizeof SoundFileInfo()->path, "%s", path);
  ParseWaveFileHeader(SoundFileInfo());
  SoundFileInfo()->state = 1;
  const char* problem = HeaderProblemText(SoundFileInfo()->dataOffset);
  bool fail = true;
  if (problem) ShowWarning((std::string("The File ") + path + problem).c_str());
  else if ((SoundFileInfo()->fileSizeLow == 0 && SoundFileInfo()->fileSizeHigh == 0) || SoundFileInfo()->dataBytes == 0)
    ShowWarning("This File Has Zero Length!");
  else fail = false;
  if (fail) {
    CloseHandle(h);
    SoundFileInfo()->handle = kMissing;
    v.path[0] = 0;
    DrawSoundFileTitle(1);
    return 1;
  }
  v.rate = SoundFileInfo()->sampleRate;
  v.bits = SoundFileInfo()->bits;
  v.cursor = 0;
  if (OpenPeakData(path, rebuildPeakData) != 0) return 1;   // it has closed the view's file
  DrawSoundFileTitle(1);
  if (quiet) { RedrawSoundFileWaveform(0); return 0; }
  if (showView) ZoomSoundFileToFit();
  RedrawSoundFileWaveform(1);
  // The window is not brought up during a batch or while the main window is minimised. SW_SHOWNA
  // shows it without taking the focus; ActivateView then makes it the active view.
  if (!SoundFileBatch && showView && !(Shell.mainWindow && IsIconic(Shell.mainWindow)) && Views.soundFile) {
    if (!IsWindowVisible(Views.soundFile)) {
      ShowWindow(Views.soundFile, SW_SHOWNA);
      SetWindowPos(Views.soundFile, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      InvalidateRect(Views.soundFile, nullptr, TRUE);
      if (Shell.mainMenu) CheckMenuItem(Shell.mainMenu, 40122, MF_CHECKED);
      if (Views.soundFileInfo) ShowWindow(Views.soundFileInfo, SW_SHOWNA);
    }
    ActivateView(Views.soundFile);
  }
  return 0;
}

// The path is copied first because it may be the view's own. An open that does not show the view
// sets keepZoom around the close, so the zoom survives it.
int OpenSoundFile(const char* path, int rebuildPeakData, int showView) {
  char chosen[MAX_PATH] = {};
  if (path) {
    if (strlen(path) >= MAX_PATH) return 1;
    strcpy(chosen, path);
  } else {
    std::string start = Working.soundFileFolder[0] ? Working.soundFileFolder : AudioFolder();
    if (!ChooseOpenFile("Open Sound File", start.c_str(), chosen)) return 1;
    RememberFolderOf(chosen);
  }
  WaveFileInfo w;
  if (!CheckSoundFile(chosen, &w)) return 1;
  if (showView || !path) CloseSoundFile(1);
  else { SoundFileView.keepZoom = 1; CloseSoundFile(0); SoundFileView.keepZoom = 0; }
  strcpy(SoundFileView.path, chosen);
  AddRecentSoundFile(chosen);
  return OpenIntoView(chosen, rebuildPeakData, showView, false);
}

int OpenSoundFileQuiet(const char* path) {
  if (!path || strlen(path) >= MAX_PATH) return 1;
  char copy[MAX_PATH];
  strcpy(copy, path);   // path may be the view's own, which the close clears
  WaveFileInfo w;
  if (!CheckSoundFile(copy, &w)) return 1;
  CloseSoundFile(0);
  strcpy(SoundFileView.path, copy);
  return OpenIntoView(copy, 0, 0, true);
}

// The rebuilt file also becomes the file shown in the view. Cancelling the question returns 1, the
// same as a failed open.
int RefreshPeakData(const char* path, int noConfirm) {
  if (!noConfirm &&
      ShowMessageBox(Shell.mainWindow, "Refresh PeakData File!\nAre You Sure?", "WARNING!", MB_ICONQUESTION,
                     kMbOkCancel, -1, -1) == kMbResultCancel)
    return 1;
  return OpenSoundFile(path, 1, 1);
}

static uint32_t ViewFrames() {
  return (*SoundFileInfo()).bytesPerFrame > 0 ? (*SoundFileInfo()).dataBytes / (*SoundFileInfo()).bytesPerFrame : 0;
}

// The undo state is saved after the open has succeeded, so a failed or cancelled open leaves no
// undo step. The path is copied out because closing the view's file would empty it.
int OpenSoundFileToRegion(const char* path) {
  if (OpenSoundFile(path, 0, 1) != 0) return 1;
  SaveUndo("_Open-SoundFile-To-Region", 5);
  char p[MAX_PATH];
  strcpy(p, SoundFileView.path);
  return AddRegion(p, nullptr, 0, ViewFrames(), -1, nullptr);
}

int OpenSoundFileToMT(const char* path) {
  if (OpenSoundFile(path, 0, 1) != 0) return 1;
  SaveUndo("_Open-SoundFile-To-MT", 5);
  ActivateView(Views.multiTrack);
  char p[MAX_PATH];
  strcpy(p, SoundFileView.path);
  int region = -1;
  if (AddRegion(p, nullptr, 0, ViewFrames(), -1, &region) != 0) return 1;
  AddMtEntry(0, HotTrackRow, MtCursor, region, 0, 0, 0, 0, 0, -1, -1, -1, 0);
  return 0;
}

// Works from the checked header and does not open the file in the view itself. The dialog starts
// in the last sound-file folder, then for the MT in the session's folder, then in the Audio
// folder.
static int AddFileCommand(const char* path, bool toMt) {
  char chosen[MAX_PATH] = {};
  if (path) {
    if (strlen(path) >= MAX_PATH) return 1;
    strcpy(chosen, path);
  } else {
    std::string start = Working.soundFileFolder;
    if (start.empty() && toMt && SessionPath[0]) {
      start = SessionPath;
      start.resize(static_cast<size_t>(FileNamePart(SessionPath) - SessionPath));
    }
    if (start.empty()) start = AudioFolder();
    if (!ChooseOpenFile(toMt ? "Add Sound File To MT" : "Add Sound File As Region", start.c_str(), chosen))
      return 1;
    RememberFolderOf(chosen);
  }
  WaveFileInfo w;
  if (!CheckSoundFile(chosen, &w)) return 1;
  SaveUndo(toMt ? "_Add-SoundFile-To-MT" : "_Add-SoundFile-As-Region", 5);
  ActivateView(toMt ? Views.multiTrack : Views.regions);
  int region = -1;
  // Region lengths are in frames: 400,000 data bytes at 4 bytes a frame give 100,000.
  if (AddRegion(chosen, nullptr, 0, w.dataBytes / w.bytesPerFrame, -1, &region) != 0) return 1;
  if (toMt) AddMtEntry(0, HotTrackRow, MtCursor, region, 0, 0, 0, 0, 0, -1, -1, -1, 0);
  return 0;
}

int AddSoundFileToMT(const char* path) { return AddFileCommand(path, true); }
int AddSoundFileAsRegion(const char* path) { return AddFileCommand(path, false); }

// An empty path returns 0 without doing anything, a path that is too long or cannot be opened
// returns -1, and a bad header, track or Region returns 1. The first open exists to tell the last
// two groups apart. Otherwise the result is that of AddMtEntry.
int AutoAddSoundFileToMT(const char* path, int track, SamplePosition position) {
  if (!path || !*path) return 0;
  if (strlen(path) >= MAX_PATH) return -1;
  HANDLE h = OpenForReading(path);
  if (h == INVALID_HANDLE_VALUE) { ShowWarning(kOpenTrouble); return -1; }
  CloseHandle(h);
  WaveFileInfo w;
  if (!CheckSoundFile(path, &w)) return 1;
  if (track < 0 || track >= kInputTracks) return 1;
  SaveUndo("_Add-Auto-SoundFile-To-MT", 5);
  ActivateView(Views.multiTrack);
  int region = -1;
  if (AddRegion(path, nullptr, 0, w.dataBytes / w.bytesPerFrame, -1, &region) != 0) return 1;
  return AddMtEntry(0, FindMtRowOfTrack(track), position, region, 0, 0, 0, 0, 0, -1, -1, -1, 0);
}
