// "Save And Trim Session File": a compact copy of the session. For every
// Region an entry plays, the part of its sound file it covers (with the
// entries' largest SoftEdges and a chosen margin, the Region handles) is
// appended to a new sound file named after the old one with "_Trim", between
// two 200 ms stretches of silence; Regions no entry plays are deleted; the
// session is saved under the chosen name with the new files and opened again
// from there.
//
// All the audio is copied before the session changes: a copy that fails
// leaves the session as it was and takes its new files away again. No file
// the session itself uses is ever deleted or written to (a trimmed name
// that would be one gets another "_Trim"). When the final save fails the
// session gets its own tables back. User-interface thread only.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "session/edl_file.h"
#include "session/edl_file_sections.h"
#include "session/region_audio_copy.h"
#include "session/save_and_trim.h"
#include "shell/path_helpers.h"
#include "shell/shell_services.h"

int (*OpenTrimmedSession)(const char* path, int remember) = OpenSessionFile;

namespace {

constexpr int kTrimTableStart = 100, kTrimTableStep = 52;
constexpr int kTrimGapMs = 200;

// The sound files of the trimmed session: filled with -1, its own counter.
struct TrimTable {
  SoundFileRecord* records = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
  ~TrimTable() { std::free(records); }
};

bool IsUsedRecord(const SoundFileRecord& r) { return r.state == 1; }

// True when the path names a sound file of the session.
bool SessionUsesFile(const char* path) {
  const EdlTableSet& t = EdlTables;
  for (int i = 0; t.soundFiles && i < t.soundFileCapacity && t.soundFiles[i].state != kEndRecord; i++)
    if (IsUsedRecord(t.soundFiles[i]) && _stricmp(t.soundFiles[i].path, path) == 0) return true;
  return false;
}

// The trimmed file of a sound file: the folder, then its name with "_Trim"
// before its extension (once more while that names a file of the session).
bool TrimmedPath(const char* folder, const char* source, char* out) {
  char name[MAX_PATH];
  GetFileNamePart(source, name);
  std::string stem = name, extension;
  const size_t dot = stem.rfind('.');
  if (dot != std::string::npos) {
    extension = stem.substr(dot);
    stem.resize(dot);
  }
  for (int tries = 0; tries < 8; tries++) {
    stem += "_Trim";
    const std::string path = std::string(folder) + stem + extension;
    if (path.size() >= MAX_PATH) return false;
    if (!SessionUsesFile(path.c_str())) {
      strcpy(out, path.c_str());
      return true;
    }
  }
  return false;
}

void DeleteWithPeakData(const char* path) {
  if (SessionUsesFile(path)) return;
  DeleteFileA(path);
  char peak[MAX_PATH];
  if (MakePeakDataPath(path, peak)) DeleteFileA(peak);
}

// Index of the trimmed file in the table, added when new; -1 after "Max
// File Limit Reached!" (the table cannot grow).
int AddTrimSoundFile(TrimTable& table, const char* path) {
  for (int i = 0; i < table.count; i++)
    if (IsUsedRecord(table.records[i]) && _stricmp(table.records[i].path, path) == 0) return i;
  if (strlen(path) >= sizeof(SoundFileRecord::path)) {
    ShowWarning("Max File Limit Reached!");
    return -1;
  }
  if (table.count + 2 >= table.capacity) {
    const int32_t grown = table.count + kTrimTableStep;
    void* block = EdlRealloc(table.records, static_cast<size_t>(grown) * sizeof(SoundFileRecord));
    if (!block) {
      ShowWarning("Max File Limit Reached!");
      return -1;
    }
    table.records = static_cast<SoundFileRecord*>(block);
    memset(table.records + table.capacity, 0xFF, static_cast<size_t>(grown - table.capacity) * sizeof(SoundFileRecord));
    table.capacity = grown;
  }
  const int slot = table.count;
  SoundFileRecord& r = table.records[slot];
  memset(&r, 0, sizeof r);
  r.state = 1;
  strcpy(r.path, path);
  ReadSoundFileRecordHeader(&r, path);
  // Handles are not kept: the files open again when the session re-opens.
  r.streamHandle = r.readHandle = kMissing;
  for (int32_t& word : r.reserved) word = -1;
  memset(&table.records[slot + 1], 0xFF, sizeof(SoundFileRecord));
  table.count++;
  return slot;
}

// What the walk decided for one Region of the table.
struct TrimmedRegion {
  int region;
  bool used;
  int32_t soundFile;     // index in the trim table
  uint32_t start, end;   // the Region's place in its trimmed file
};

// The session's tables as they were, for a save that does not happen.
struct KeptTables {
  std::vector<SoundFileRecord> soundFiles;
  int32_t soundFileCount = 0;
  std::vector<RegionRecord> regions;
  int32_t regionCount = 0;
  void Take() {
    const EdlTableSet& t = EdlTables;
    soundFiles.assign(t.soundFiles, t.soundFiles + t.soundFileCapacity);
    soundFileCount = t.soundFileCount;
    regions.assign(t.regions, t.regions + t.regionCapacity);
    regionCount = t.regionCount;
  }
  void PutBack(const char* sessionPath) {
    EdlTableSet& t = EdlTables;
    CloseSoundFileHandles();
    EnterLock(EdlLock);
    ClearTableBytes(t.soundFiles, t.soundFileCapacity * sizeof(SoundFileRecord));
    memcpy(t.soundFiles, soundFiles.data(), soundFiles.size() * sizeof(SoundFileRecord));
    t.soundFileCount = soundFileCount;
    memcpy(t.regions, regions.data(), regions.size() * sizeof(RegionRecord));
    t.regionCount = regionCount;
    LeaveLock(EdlLock);
    ReopenSoundFiles(sessionPath);
    RebuildRegionsList();
    DrawRegionsTitle(1, 1);
  }
};

// The chosen session file, from the save dialog; false on cancel.
bool ChooseTrimmedSession(char* chosen) {
  char folder[MAX_PATH], proposed[MAX_PATH];
  if (SessionPath[0]) {
    lstrcpynA(folder, SessionPath, MAX_PATH);
    StripToFolder(folder);
    GetFileNamePart(SessionPath, proposed);
  } else {
    if (LastSessionFolder[0]) lstrcpynA(folder, LastSessionFolder, MAX_PATH);
    else snprintf(folder, sizeof folder, "%sAudio\\", Shell.programFolder);
    strcpy(proposed, "Untitled.edl");
  }
  char* dot = strrchr(proposed, '.');
  if (dot) *dot = 0;
  if (strlen(proposed) + sizeof "_Trim.edl" > MAX_PATH) return false;
  strcat(proposed, "_Trim.edl");
  lstrcpynA(DialogTitleText, "Save And Trim Session File", sizeof DialogTitleText);
  if (!SaveFileDialog(proposed, folder, kDialogFilterList, 1, ".edl", true, Shell.mainWindow, true, -1, -1) ||
      !DialogSaveFileName[0])
    return false;
  lstrcpynA(chosen, DialogSaveFileName, MAX_PATH);
  return true;
}

// Copies the used part of every Region into its trimmed file. false after
// a failure (its message shown).
bool CopyUsedAudio(const char* folder, uint32_t marginMs, TrimTable& table, std::vector<TrimmedRegion>* out) {
  const EdlTableSet& t = EdlTables;
  for (int r = 0; t.regions && r < t.regionCapacity && t.regions[r].state != kEndRecord; r++) {
    if (t.regions[r].state != 2) continue;
    SelectRegionInList(r);
    TrimmedRegion trimmed = {r, false, -1, 0, 0};
    // The SoftEdge ramps the entries read on each side of the Region (a
    // reversed entry's fade-in lies after its end), in timeline frames.
    int32_t edgeBefore = 0, edgeAfter = 0;
    if (!GetRegionSoftEdgeReach(r, &edgeBefore, &edgeAfter)) {
      out->push_back(trimmed);
      continue;
    }
    RegionInfo info = {};
    info.index = r;
    info.region = t.regions[r];
    WaveFileInfo source = {};
    source.tableIndex = info.region.soundFile;
    if (GetSoundFileInfo(&source) != 0) return false;
    if (source.handle == kMissing || source.dataOffset <= 0 || source.dataBytes == 0 || source.bytesPerFrame <= 0) {
      ShowWarning(source.handle == kMissing ? "Trouble Opening File!\n(File Possibly No Longer Exists)"
                                            : "Trouble Reading File!");
      return false;
    }
    const uint32_t rate = source.sampleRate ? source.sampleRate : SessionSampleRate;
    const uint32_t sessionRate = SessionSampleRate ? SessionSampleRate : rate;
    // Timeline frames to file frames, rounded up: the engine reads no more
    // than that many file frames for a ramp.
    const uint64_t in = ScaleRoundedUp(static_cast<uint32_t>(edgeBefore), rate, sessionRate);
    const uint64_t outEdge = ScaleRoundedUp(static_cast<uint32_t>(edgeAfter), rate, sessionRate);
    const uint64_t margin = static_cast<uint64_t>(marginMs) * rate / 1000;
    const uint32_t start = info.region.start, end = info.region.end;
    const uint32_t lastFrame = source.bytesPerFrame > 0 ? source.dataBytes / source.bytesPerFrame : 0;
    const uint32_t before = static_cast<uint32_t>(in + margin < start ? in + margin : start);
    const uint32_t room = lastFrame > end ? lastFrame - end : 0;
    const uint32_t after = static_cast<uint32_t>(outEdge + margin < room ? outEdge + margin : room);
    char destination[MAX_PATH];
    if (!TrimmedPath(folder, source.path, destination)) {
      ShowWarning(kTroubleCreatingText);
      return false;
    }
    info.region.start = start - before;
    info.region.end = end + after;
    if (CopyRegionAudioToFile(&info, &source, destination, kTrimGapMs) != 0) {
      // A name of its own given to the copy still belongs to the clean-up.
      AddTrimSoundFile(table, destination);
      return false;
    }
    trimmed.soundFile = AddTrimSoundFile(table, destination);
    if (trimmed.soundFile < 0) return false;
    trimmed.used = true;
    trimmed.start = info.region.start + before;
    trimmed.end = info.region.end - after;
    out->push_back(trimmed);
  }
  return true;
}

void DeleteTrimmedFiles(const TrimTable& table) {
  for (int i = 0; i < table.count; i++)
    if (IsUsedRecord(table.records[i])) DeleteWithPeakData(table.records[i].path);
}

}  // namespace

int SaveAndTrimSession(int marginMs) {
  EdlTableSet& t = EdlTables;
  if (t.regionCount <= 0 || EngineRunning) return 1;
  char chosen[MAX_PATH];
  if (!ChooseTrimmedSession(chosen)) return 1;
  char folder[MAX_PATH];
  lstrcpynA(folder, chosen, MAX_PATH);
  StripToFolder(folder);
  lstrcpynA(LastSessionFolder, folder, MAX_PATH);
  PauseRamPreloadThread();
  CloseSoundFile(1);

  // Trimmed files left from an earlier trim into this folder go first.
  for (int i = 0; t.soundFiles && i < t.soundFileCapacity && t.soundFiles[i].state != kEndRecord; i++) {
    char trimmed[MAX_PATH];
    if (IsUsedRecord(t.soundFiles[i]) && TrimmedPath(folder, t.soundFiles[i].path, trimmed)) DeleteWithPeakData(trimmed);
  }

  TrimTable table;
  table.records = static_cast<SoundFileRecord*>(EdlRealloc(nullptr, kTrimTableStart * sizeof(SoundFileRecord)));
  if (!table.records) {
    ResumeRamPreloadThread();
    return 1;
  }
  table.capacity = kTrimTableStart;
  memset(table.records, 0xFF, kTrimTableStart * sizeof(SoundFileRecord));

  // Every Region of the table takes part, whatever group the Regions list
  // shows; the walk selects each in the list, which shows its group, and
  // the list shows the user's group again afterwards.
  struct KeptGroupFilter {
    int group = RegionGroupFilter;
    ~KeptGroupFilter() {
      if (RegionGroupFilter != group) SetRegionGroupFilter(group);
    }
  } keptGroupFilter;
  MtRedrawSuspendCount++;
  std::vector<TrimmedRegion> regions;
  bool copied = CopyUsedAudio(folder, static_cast<uint32_t>(marginMs > 0 ? marginMs : 0), table, &regions);
  MtRedrawSuspendCount--;
  if (!copied || GrowEdlTable(kTableSoundFiles, table.count, 0, 0) != 0) {
    if (copied) ShowWarning("Max File Limit Reached!");
    CloseSoundFile(1);
    DeleteTrimmedFiles(table);
    ResumeRamPreloadThread();
    return 1;
  }

  // The session becomes the trimmed one.
  KeptTables kept;
  kept.Take();
  const BuildMixSettingsRecord keptBuildMix = BuildMixSettings;
  for (const TrimmedRegion& r : regions)
    if (!r.used) DeleteRegion(r.region, 0);
  CloseSoundFileHandles();
  EnterLock(EdlLock);
  for (const TrimmedRegion& r : regions) {
    if (!r.used) continue;
    RegionRecord& record = t.regions[r.region];
    record.soundFile = r.soundFile;
    record.start = r.start;
    record.end = r.end;
  }
  ClearTableBytes(t.soundFiles, t.soundFileCapacity * sizeof(SoundFileRecord));
  memcpy(t.soundFiles, table.records, static_cast<size_t>(table.count) * sizeof(SoundFileRecord));
  t.soundFileCount = table.count;
  LeaveLock(EdlLock);
  BuildMixSettingsRecord& b = BuildMixSettings;
  b.baseName[0] = 0;
  b.baseMono = 0;
  for (int s = 0; s < kBuildMixSlots; s++) {
    b.fileName[s][0] = 0;
    b.mode[s] = 0;
    b.formatCode[s] = 3;
  }
  RedrawMtView();

  char sessionPath[MAX_PATH];
  lstrcpynA(sessionPath, SessionPath, MAX_PATH);
  if (SaveSessionFile(chosen, 1, 0, -1, -1) != 0) {
    kept.PutBack(sessionPath);
    BuildMixSettings = keptBuildMix;
    CloseSoundFile(1);
    DeleteTrimmedFiles(table);
    RedrawMtView();
    ResumeRamPreloadThread();
    return 1;
  }
  const int failed = OpenTrimmedSession(chosen, 1);
  // A trimmed file that does not open again leaves the trimmed session as it
  // was saved: its sound files are opened here instead.
  if (failed && _stricmp(SessionPath, chosen) == 0) {
    ReopenSoundFiles(chosen);
    RedrawMtView();
  }
  ResumeRamPreloadThread();
  return failed;
}
