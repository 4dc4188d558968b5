// The EDL session file writer, SaveSessionFile, and the "&Save And Update
// Session" command. The header and the sections are built in the first large
// work buffer and written in large writes; table records that would overflow
// it go to the file straight from their table. The file is written beside
// its target under a temporary name and put in place only when every write
// succeeded, so a failed save never leaves a half-written session where the
// good one was. User-interface thread only.
#include "session/edl_file.h"
#include <cstdio>
#include <cstring>
#include <vector>
#include "session/edl_file_sections.h"
#include "shell/held_files.h"
#include "shell/shell_services.h"

SessionLoadFlagsRecord SessionLoadFlags = {0, 0, 0, 0};
char LastSessionFolder[MAX_PATH];
char SessionFileTitle[MAX_PATH];
int EdlRestoreFailed = 0;

EdlPlugInCallTable EdlPlugInCalls = {WriteFxPlugInData, ReadFxPlugInData, SaveMidiModuleData, LoadMidiModuleData};

namespace {

const char kWriteFailText[] = "Trouble Writing File!";
constexpr uint32_t kFlushMargin = 8192;

// The output: the work buffer, how much of it is filled, the file.
struct EdlOut {
  HANDLE file;
  uint8_t* buffer;
  uint32_t capacity;
  uint32_t used;
  bool failed;
};

bool WriteRaw(EdlOut& o, const void* data, uint32_t bytes) {
  if (o.failed) return false;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (bytes) {
    DWORD chunk = bytes > (1u << 24) ? (1u << 24) : bytes, done = 0;
    if (!WriteFile(o.file, p, chunk, &done, nullptr) || done != chunk) { o.failed = true; return false; }
    p += chunk;
    bytes -= chunk;
  }
  return true;
}
void Flush(EdlOut& o) {
  if (o.used && WriteRaw(o, o.buffer, o.used)) o.used = 0;
}
// Room for small sections is kept by the margin; a flush check follows each.
void FlushIfFull(EdlOut& o) { if (o.used >= o.capacity - kFlushMargin) Flush(o); }
void Put(EdlOut& o, const void* data, uint32_t bytes) {
  if (o.failed) return;
  if (bytes > o.capacity - o.used) { Flush(o); if (bytes > o.capacity) { WriteRaw(o, data, bytes); return; } }
  memcpy(o.buffer + o.used, data, bytes);
  o.used += bytes;
}
void PutWord(EdlOut& o, int32_t v) { uint8_t b[4]; WriteLe32(b, v); Put(o, b, 4); }
void PutTag(EdlOut& o, const char* name) { uint8_t t[kEdlTagBytes]; EdlMakeTag(t, name); Put(o, t, kEdlTagBytes); }
void PutWords(EdlOut& o, const int32_t* v, int n) { for (int i = 0; i < n; i++) PutWord(o, v[i]); }
void PutZeros(EdlOut& o, uint32_t bytes) { static const uint8_t z[64] = {}; while (bytes) { uint32_t c = bytes < 64 ? bytes : 64; Put(o, z, c); bytes -= c; } }
// A text in a fixed field: NUL-filled after the text, never unterminated.
void PutText(EdlOut& o, const char* text, uint32_t field) {
  size_t n = strnlen(text, field - 1);
  Put(o, text, static_cast<uint32_t>(n));
  PutZeros(o, field - static_cast<uint32_t>(n));
}
// Records of a table: into the buffer while it stays below its limit, else
// the buffer so far and then the records straight from the table.
void PutTable(EdlOut& o, const void* records, uint32_t bytes) {
  if (o.used + static_cast<uint64_t>(bytes) < o.capacity - kFlushMargin) { Put(o, records, bytes); return; }
  Flush(o);
  WriteRaw(o, records, bytes);
}
void PutEndOfList(EdlOut& o) {
  PutTag(o, "END OF LIST");
  for (int i = 0; i < 4; i++) PutWord(o, -1);
  Flush(o);
}

// Records before the first end record within the capacity, plus one.
template <typename R> int32_t TableCount(const R* table, int32_t capacity) {
  int32_t n = 0;
  while (table && n < capacity && *reinterpret_cast<const int32_t*>(&table[n]) != kEndRecord) n++;
  return n + 1;
}
// Writes n records of a table whose capacity may lack the end record.
template <typename R> void PutRecords(EdlOut& o, const R* table, int32_t capacity, int32_t n) {
  int32_t fromTable = n < capacity ? n : capacity;
  if (fromTable > 0) PutTable(o, table, static_cast<uint32_t>(fromTable) * sizeof(R));
  for (int32_t i = fromTable; i < n; i++) { R end; memset(&end, 0xFF, sizeof end); Put(o, &end, sizeof end); }
}

// One section a non-empty list (the MultiTrack entries of a track, the
// automation of a channel), tagged from tagFormat with layer 1 and the list's
// number from 1: {tag, count + 1, record size, 0, list} then the records and
// their end record; then the END OF LIST section.
template <typename R>
void PutListSections(EdlOut& o, const char* tagFormat, int lists, R* const* table, const int32_t* capacity,
                     const int32_t* count) {
  for (int list = 0; list < lists; list++) {
    if (count[list] <= 0 || !table[list]) continue;
    uint8_t tag[kEdlTagBytes] = {};
    snprintf(reinterpret_cast<char*>(tag), sizeof tag, tagFormat, 1u, static_cast<unsigned>(list + 1));
    Put(o, tag, sizeof tag);
    PutWord(o, count[list] + 1);
    PutWord(o, sizeof(R));
    PutWord(o, 0);
    PutWord(o, list);
    PutRecords(o, table[list], capacity[list], count[list] + 1);
    FlushIfFull(o);
  }
  PutEndOfList(o);
}

void PutHeader(EdlOut& o, int undoKind) {
  uint8_t h[kEdlHeaderBytes] = {};
  memcpy(h, kEdlMagic, sizeof kEdlMagic - 1);
  auto w = [&](int word, int32_t v) { WriteLe32(h + word * 4, v); };
  w(kEdlWordVersion, kEdlVersion);
  w(kEdlWordInputs, 24); w(kEdlWordReturns, 6); w(kEdlWordOutputs, 8); w(kEdlWordVideo, 0); w(kEdlWordControl, 1);
  w(kEdlWordOne, 1); w(kEdlWordChannels, 38); w(kEdlWordParams, 120);
  w(kEdlWordZeroLocate, static_cast<int32_t>(ZeroLocatePoint));
  w(kEdlWordTextureValues, 1); w(kEdlWordLibraries, 1);
  w(kEdlWordMarkIn, static_cast<int32_t>(MtMarkedArea.markIn));
  w(kEdlWordMarkOut, static_cast<int32_t>(MtMarkedArea.markOut));
  w(kEdlWordCtReceiveChannel, ControlTrackTriggerSettings.receiveChannel);
  w(kEdlWordCtPlayNote, ControlTrackTriggerSettings.globalPlayNote);
  w(kEdlWordCtStopNote, ControlTrackTriggerSettings.globalStopNote);
  w(kEdlWordCtTriggerActive, ControlTrackTriggerSettings.receiveActive);
  w(kEdlWordCursor, static_cast<int32_t>(MtCursor));
  w(kEdlWordKeyStart, static_cast<int32_t>(MtKeyEntry.start));
  w(kEdlWordKeyEnd, static_cast<int32_t>(MtKeyEntry.end));
  w(kEdlWordKeyOffset, MtKeyEntry.offset);
  w(kEdlWordKeyRow, MtKeyEntry.row);
  w(kEdlWordCtLayer, 0);
  w(kEdlWordUndoKind, undoKind);
  w(kEdlWordRecordTap, RecordTapBeforeEqDyn ? 1 : 0);
  Put(o, h, sizeof h);
}

// The sections the session file and the mix template both carry.

// FX PARAM DATA and FX PATCH DATA: every active plug-in's data, the kept
// data of plug-ins named but not installed, and the patch rows.
void PutFxSections(EdlOut& o, const char* targetPath) {
  // Each plug-in writes its data straight behind its record header; the
  // buffer is emptied first so that it has the whole buffer to write into.
  PutTag(o, "FX PARAM DATA");
  for (int i = 0; i < FxActiveListLength && i < kFxMaxPlugIns && FxActiveList[i] != -1 && !o.failed; i++) {
    FxPlugInNumber plugIn = FxActiveList[i];
    if (plugIn < 0 || plugIn >= kFxMaxPlugIns) continue;
    Flush(o);
    PutWord(o, plugIn);
    PutText(o, FxPlugInList.name[plugIn], kEdlFxNameBytes);
    uint32_t countAt = o.used;
    PutWord(o, 0);
    uint32_t room = o.capacity - o.used;
    int bytes = EdlPlugInCalls.writeFxData(plugIn, o.buffer + o.used, -1, targetPath);
    if (bytes < 0 || static_cast<uint32_t>(bytes) > room) { o.failed = true; break; }   // would not fit: refuse
    WriteLe32(o.buffer + countAt, bytes);
    o.used += static_cast<uint32_t>(bytes);
    Flush(o);
  }
  // Slots naming a plug-in that is not installed keep its name and data:
  // each is saved under a number no present plug-in uses (its own when
  // free).
  int32_t missingNumber[kFxMaxPlugIns];
  bool numberUsed[kFxMaxPlugIns] = {};
  for (int i = 0; i < FxActiveListLength && i < kFxMaxPlugIns && FxActiveList[i] != -1; i++)
    if (FxActiveList[i] >= 0 && FxActiveList[i] < kFxMaxPlugIns) numberUsed[FxActiveList[i]] = true;
  for (int k = 0; k < kFxMaxPlugIns; k++) missingNumber[k] = -1;
  auto notePresent = [&](const FxPlugInNumber* plugIns, int patches) {
    for (int i = 0; i < patches * kFxSlotsPerPatch; i++)
      if (plugIns[i] >= 0 && plugIns[i] < kFxMaxPlugIns) numberUsed[plugIns[i]] = true;
  };
  notePresent(FxPrePatchSlots.plugIn, kMixerChannelCount);
  notePresent(FxPostPatchSlots.plugIn, kMixerChannelCount);
  notePresent(FxFResPatchSlots.plugIn, kOutputTracks);
  auto noteMissing = [&](const FxPlugInNumber* plugIns, int patches) {
    for (int i = 0; i < patches * kFxSlotsPerPatch; i++) {
      const FxPlugInNumber p = plugIns[i];
      if (!IsMissingFxPlugIn(p) || p - kFxMissingPlugInBase >= kFxMaxPlugIns) continue;
      const int k = p - kFxMissingPlugInBase;
      if (missingNumber[k] != -1) continue;
      int n = k;
      if (numberUsed[n])
        for (n = 0; n < kFxMaxPlugIns && numberUsed[n]; n++) {}
      if (n >= kFxMaxPlugIns) continue;
      numberUsed[n] = true;
      missingNumber[k] = n;
    }
  };
  noteMissing(FxPrePatchSlots.plugIn, kMixerChannelCount);
  noteMissing(FxPostPatchSlots.plugIn, kMixerChannelCount);
  noteMissing(FxFResPatchSlots.plugIn, kOutputTracks);
  for (int k = 0; k < kFxMaxPlugIns && !o.failed; k++) {
    if (missingNumber[k] == -1) continue;
    int bytes = 0;
    const uint8_t* data = MissingFxPlugInData(k, &bytes);
    PutWord(o, missingNumber[k]);
    PutText(o, MissingFxPlugInNames[k], kEdlFxNameBytes);
    PutWord(o, bytes);
    if (bytes > 0) Put(o, data, static_cast<uint32_t>(bytes));
    FlushIfFull(o);
  }
  PutWord(o, -1);

  PutTag(o, "FX PATCH DATA");
  auto patchRows = [&](int kind, int patch, const FxPlugInNumber* plugIns, const int32_t* instances) {
    for (int slot = 0; slot < kFxSlotsPerPatch; slot++) {
      FxPlugInNumber p = plugIns[patch * kFxSlotsPerPatch + slot];
      if (p == -1) break;
      if (p < 0) continue;
      if (IsMissingFxPlugIn(p)) {
        p = p - kFxMissingPlugInBase < kFxMaxPlugIns ? missingNumber[p - kFxMissingPlugInBase] : -1;
        if (p < 0) continue;
      }
      PutWord(o, kind); PutWord(o, patch); PutWord(o, slot); PutWord(o, p);
      PutWord(o, instances[patch * kFxSlotsPerPatch + slot]);
    }
  };
  for (int channel = 0; channel < kMixerChannelCount; channel++) {
    patchRows(0, channel, FxPrePatchSlots.plugIn, FxPrePatchSlots.instance);
    patchRows(1, channel, FxPostPatchSlots.plugIn, FxPostPatchSlots.instance);
  }
  for (int output = 0; output < kOutputTracks; output++)
    patchRows(2, output, FxFResPatchSlots.plugIn, FxFResPatchSlots.instance);
  PutWord(o, -1);
  FlushIfFull(o);
}

// RECORD TEMPLATE: the count, its pairs and -1; returns the count written.
int32_t PutRecordTemplate(EdlOut& o) {
  int32_t c = RecordTemplate.count;
  if (c < 0) c = 0;
  if (c > kRecordTemplateMax) c = kRecordTemplateMax;
  PutTag(o, "RECORD TEMPLATE");
  PutWord(o, c);
  for (int i = 0; i < c; i++) { PutWord(o, RecordTemplate.sourceCode[i]); PutWord(o, RecordTemplate.sourceIndex[i]); }
  PutWord(o, -1);
  return c;
}

// RT TRACK OFFSET: the c track offsets and -1.
void PutRecordTemplateOffsets(EdlOut& o, int32_t c) {
  PutTag(o, "RT TRACK OFFSET");
  PutWords(o, RecordTemplate.trackOffset, c);
  PutWord(o, -1);
  Flush(o);
}

void PutMixerGroups(EdlOut& o) {
  PutTag(o, "MT MIXER GROUPS");
  PutWord(o, kEdlMixerGroups);
  PutWord(o, kEdlMixerGroupValues);
  for (int g = 0; g < kEdlMixerGroups; g++) PutWords(o, MixerGroups.values[g], kEdlMixerGroupValues);
  for (int g = 0; g < kEdlMixerGroups; g++) PutText(o, MixerGroups.names[g], kGroupNameBytes);
  PutWord(o, -1);
  Flush(o);
}

void PutSignalFlow(EdlOut& o) {
  PutTag(o, "MX SIGNAL FLOW");
  for (int i = 0; i < kInputTracks; i++) {
    PutWord(o, MixerSignalFlow.preFxBeforeEqDyn[i]);
    PutWord(o, MixerSignalFlow.dynBeforeEq[i]);
  }
  Flush(o);
}

}  // namespace

// Builds the whole file into o; the caller opens and closes the file.
static void WriteEdlSections(EdlOut& o, int undoKind, const char* targetPath) {
  EdlTableSet& t = EdlTables;
  PutHeader(o, undoKind);

  PutTag(o, "SESSION FORMAT");
  PutWord(o, static_cast<int32_t>(SessionSampleRate));
  PutWord(o, Working.sessionBits);
  PutWord(o, Working.ditherType);
  PutWord(o, TimeBase.rateCode);
  PutWord(o, TimeBase.startOffset.subframe);
  PutWord(o, TimeBase.startOffset.frames);
  PutWord(o, TimeBase.startOffset.seconds);
  PutWord(o, TimeBase.startOffset.minutes);
  PutWord(o, TimeBase.startOffset.hours);
  PutWord(o, SyncMode);

  int32_t n = TableCount(t.soundFiles, t.soundFileCapacity);
  PutTag(o, "FILE DATA");
  PutWord(o, n);
  PutWord(o, sizeof(SoundFileRecord));
  // Handles belong to this run: the file says "not open" and the reader re-opens.
  for (int32_t i = 0; i < n; i++) {
    SoundFileRecord r;
    if (i < t.soundFileCapacity) r = t.soundFiles[i];
    else memset(&r, 0xFF, sizeof r);
    if (r.state == 1) r.streamHandle = r.readHandle = kMissing;
    Put(o, &r, sizeof r);
  }
  FlushIfFull(o);

  n = TableCount(t.regions, t.regionCapacity);
  PutTag(o, "REGION DATA");
  PutWord(o, n);
  PutWord(o, sizeof(RegionRecord));
  PutWord(o, static_cast<int32_t>(t.regionNumber));
  // RAM copies belong to this run: their pointers never go into the file.
  for (int32_t i = 0; i < n; i++) {
    RegionRecord r;
    if (i < t.regionCapacity) r = t.regions[i];
    else memset(&r, 0xFF, sizeof r);
    if (r.state == 2) r.ramAudio = r.ramPeaks = r.framesInRam = 0;
    Put(o, &r, sizeof r);
  }
  FlushIfFull(o);

  PutListSections(o, "LAYER%.2u TRK%.2u", kInputTracks, t.mt, t.mtCapacity, t.mtCount);

  PutTag(o, "MT TRACK ORDER");
  PutWords(o, MtTrackOrder, kMtRowCount);
  PutTag(o, "MT TRACK LAYER");
  PutWords(o, SessionLayout.trackLayer, kInputTracks);
  PutTag(o, "MIXER LABELS");
  PutWord(o, sizeof MixerLabels);
  Put(o, MixerLabels, sizeof MixerLabels);
  PutTag(o, "MIXER TEMPLATE");
  PutWord(o, sizeof MixerParams.staticMix);
  Put(o, MixerParams.staticMix, sizeof MixerParams.staticMix);
  PutTag(o, "MT TRACK TXTURE");
  PutWords(o, MtTrackTexture, kMtRowCount);
  PutTag(o, "REG GRP NAMES");
  PutWord(o, kRegionGroupNames);
  PutWord(o, kGroupNameBytes);
  for (int i = 0; i < kRegionGroupNames; i++) PutText(o, t.regionGroupNames[i], kGroupNameBytes);
  PutTag(o, "SEL GRP NAMES");
  PutWord(o, kSelectGroupNames);
  PutWord(o, kGroupNameBytes);
  for (int i = 0; i < kSelectGroupNames; i++) PutText(o, t.selectGroupNames[i], kGroupNameBytes);
  FlushIfFull(o);

  PutListSections(o, "LAYER%.2u TRK%.2u A", kMixerChannelCount, t.automation, t.automationCapacity, t.automationCount);

  PutFxSections(o, targetPath);

  PutTag(o, "BUILDMIX DATA");
  PutWord(o, BuildMixSettings.rate);
  PutWord(o, BuildMixSettings.bits);
  PutWord(o, BuildMixSettings.packing);
  PutWord(o, BuildMixSettings.ditherType);
  PutText(o, BuildMixSettings.baseName, kEdlPathBytes);
  PutWord(o, BuildMixSettings.baseMono);
  for (int slot = 0; slot < kBuildMixSlots; slot++) {
    if (!BuildMixSettings.fileName[slot][0]) continue;
    PutWord(o, slot);
    PutText(o, BuildMixSettings.fileName[slot], kEdlPathBytes);
    PutWord(o, BuildMixSettings.mode[slot]);
  }
  PutWord(o, -1);

  PutTag(o, "TIMELINE DATA");
  PutWord(o, TimeModeState.mode);
  PutTag(o, "LOCATE DATA");
  PutWord(o, kLocatePointCount);
  for (int i = 0; i < kLocatePointCount; i++) PutWord(o, static_cast<int32_t>(LocatePointTable.position[i]));
  PutTag(o, "LOCATE NAMES");
  PutWord(o, kLocatePointCount);
  PutWord(o, kLocateNameBytes);
  for (int i = 0; i < kLocatePointCount; i++) PutText(o, LocatePointTable.name[i], kLocateNameBytes);
  Flush(o);

  PutTag(o, "LIBRARY DATA");
  if (LibraryShown[0].kind == 1 || LibraryShown[0].kind == 2) {
    PutWord(o, 0);
    PutWord(o, LibraryShown[0].kind);
    PutText(o, LibraryShown[0].path, kEdlPathBytes);
  }
  PutWord(o, -1);
  Flush(o);

  if (t.cueCount > 0 && t.cues) {
    PutTag(o, "CTRL DATA");
    PutWord(o, t.cueCount + 1);
    PutWord(o, sizeof(ControlTrackEntry));
    PutRecords(o, t.cues, t.cueCapacity, t.cueCount + 1);
  }
  PutEndOfList(o);

  const int32_t c = PutRecordTemplate(o);

  PutTag(o, "TEMPO DATA");
  PutWord(o, TempoMap.tempo[0]);
  PutWord(o, TempoMap.numerator[0]);
  PutWord(o, TempoMap.denominator[0]);
  PutWord(o, static_cast<int32_t>(CurrentTempoCursor.ticksPerQuarterX10));
  Flush(o);
  int32_t rows = TempoMapEntryCount() + 1;
  if (rows > kTempoMapSlots) rows = kTempoMapSlots;
  PutTag(o, "TEMPO MAP DATA");
  PutWord(o, rows);
  for (int i = 0; i < rows; i++) {
    bool end = i == rows - 1;
    PutWord(o, end ? -1 : TempoMap.start[i]);
    if (end && TempoMap.start[i] != -1) { for (int k = 1; k < 9; k++) PutWord(o, -1); continue; }
    PutWord(o, TempoMap.measureOffset[i]); PutWord(o, TempoMap.measure[i]); PutWord(o, TempoMap.beat[i]);
    PutWord(o, TempoMap.tick[i]); PutWord(o, TempoMap.tempo[i]); PutWord(o, TempoMap.numerator[i]);
    PutWord(o, TempoMap.denominator[i]); PutWord(o, TempoMap.renumber[i]);
  }
  Flush(o);

  PutTag(o, "VTV PARAM DATA");
  PutZeros(o, kEdlFxNameBytes);
  PutWord(o, 0);
  PutWord(o, -1);
  PutTag(o, "MT TRK DISABLE");
  PutWords(o, t.trackDisabled, kInputTracks);
  Flush(o);

  PutTag(o, "ZUQ PARAM DATA");
  char moduleName[kEdlFxNameBytes] = {};
  GetMidiModuleName(moduleName);
  PutText(o, moduleName, kEdlFxNameBytes);
  Flush(o);
  uint32_t countAt = o.used;
  PutWord(o, 0);
  uint32_t room = o.capacity - o.used;
  int bytes = EdlPlugInCalls.saveModuleData(o.buffer + o.used, room, targetPath);
  if (bytes < 0 || static_cast<uint32_t>(bytes) > room) o.failed = true;
  else {
    WriteLe32(o.buffer + countAt, bytes);
    o.used += static_cast<uint32_t>(bytes);
  }
  PutWord(o, -1);

  PutTag(o, "MT TRK FXABYPSS");
  PutWords(o, t.trackFxBypass, kInputTracks);
  PutRecordTemplateOffsets(o, c);

  PutMixerGroups(o);
  PutSignalFlow(o);
}

namespace {
// The folder part of a path, with its trailing backslash.
void FolderOf(const char* path, char* folder) {
  const char* slash = strrchr(path, '\\');
  const char* fwd = strrchr(path, '/');
  if (fwd > slash) slash = fwd;
  size_t n = slash ? static_cast<size_t>(slash - path + 1) : 0;
  memcpy(folder, path, n);
  folder[n] = 0;
}
const char* NamePart(const char* path) {
  const char* slash = strrchr(path, '\\');
  const char* fwd = strrchr(path, '/');
  if (fwd > slash) slash = fwd;
  return slash ? slash + 1 : path;
}
}  // namespace

void RememberSessionPath(const char* path) {
  lstrcpynA(SessionPath, path, MAX_PATH);
  FolderOf(path, LastSessionFolder);
  lstrcpynA(SessionFileTitle, NamePart(path), MAX_PATH);
}

int SaveSessionFile(const char* path, int saveAs, int undoKindPlusOne, int x, int y) {
  char previousPath[MAX_PATH], previousTitle[MAX_PATH];
  lstrcpynA(previousPath, SessionPath, MAX_PATH);
  lstrcpynA(previousTitle, SessionFileTitle, MAX_PATH);
  char target[MAX_PATH];
  if (!path) {
    const char* title = saveAs ? "Save Session File As..." : "Save Session File Copy As...";
    char folder[MAX_PATH];
    if (LastSessionFolder[0]) lstrcpynA(folder, LastSessionFolder, MAX_PATH);
    else snprintf(folder, sizeof folder, "%sAudio\\", Shell.programFolder);
    target[0] = 0;
    if (!RunSessionSaveDialog(title, folder, x, y, target)) return 1;
    FolderOf(target, LastSessionFolder);
  } else {
    lstrcpynA(target, path, MAX_PATH);
  }
  if (saveAs) {
    RememberSessionPath(target);
    AddRecentSession(target);
    RecordFileBaseName[0] = 0;
    if (!path) {
      BuildMixSettings.baseName[0] = 0;
      for (int s = 0; s < kBuildMixSlots; s++) BuildMixSettings.fileName[s][0] = 0;
    }
  }
  // A copy made through the dialog writes the Build Mix names empty but keeps them.
  BuildMixSettingsRecord keptBuildMix;
  bool restoreBuildMix = !saveAs && !path;
  if (restoreBuildMix) {
    keptBuildMix = BuildMixSettings;
    BuildMixSettings.baseName[0] = 0;
    for (int s = 0; s < kBuildMixSlots; s++) BuildMixSettings.fileName[s][0] = 0;
  }

  HCURSOR oldCursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // The target must be writable before anything is built.
  bool existed = GetFileAttributesA(target) != INVALID_FILE_ATTRIBUTES;
  HANDLE probe = CreateFileWaitingOutHolds(target, GENERIC_WRITE, 0, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  char temp[MAX_PATH + 16];
  HANDLE file = INVALID_HANDLE_VALUE;
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    snprintf(temp, sizeof temp, "%s.~sv", target);
    file = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH,
                       nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) {
    if (probe != INVALID_HANDLE_VALUE && !existed) DeleteFileA(target);
    if (restoreBuildMix) BuildMixSettings = keptBuildMix;
    SetCursor(oldCursor);
    ShowWarning(kTroubleCreatingText);
    lstrcpynA(SessionPath, previousPath, MAX_PATH);
    lstrcpynA(SessionFileTitle, previousTitle, MAX_PATH);
    return 1;
  }
  EdlOut o = {file, static_cast<uint8_t*>(EdlWorkBuffer()), kLargeWorkBufferBytes, 0, false};
  WriteEdlSections(o, undoKindPlusOne > 0 ? undoKindPlusOne - 1 : 0, target);
  Flush(o);
  CloseHandle(file);
  if (restoreBuildMix) BuildMixSettings = keptBuildMix;
  bool ok = !o.failed && ReplaceWithFreshFile(temp, target);
  SetCursor(oldCursor);
  if (!ok) {
    DeleteFileA(temp);
    if (!existed) DeleteFileA(target);
    ShowWarning(kWriteFailText);
    lstrcpynA(SessionPath, previousPath, MAX_PATH);
    lstrcpynA(SessionFileTitle, previousTitle, MAX_PATH);
    return 1;
  }
  DrawMultiTrackTitle(0);
  if (undoKindPlusOne == 0) {
    // Saved before the popup shows: its wait takes messages, and a close
    // taken then must not ask to update a session that is on disk.
    SessionModified = false;
    EdlRestoreFailed = 0;
    QueueControllerOut(0, 0, 1028, 0);
    PopupTitle[0] = 0;
    lstrcpynA(PopupPrompt, "Session Saved Succesfully", sizeof PopupPrompt);
    ShowMessagePopup(-1, -1, 200, 64, 800, 0);
    QueueControllerOut(0, 0, 1026, 0);
  }
  return 0;
}

int WriteMixTemplateBody(HANDLE file, const void* head, uint32_t headBytes, const char* targetPath) {
  EdlOut o = {file, static_cast<uint8_t*>(EdlWorkBuffer()), kLargeWorkBufferBytes, 0, false};
  WriteRaw(o, head, headBytes);
  PutFxSections(o, targetPath);
  Flush(o);
  PutRecordTemplateOffsets(o, PutRecordTemplate(o));
  PutMixerGroups(o);
  PutSignalFlow(o);
  Flush(o);
  return o.failed ? 1 : 0;
}

int SaveAndUpdateSession() {
  if (EngineRunning) return 1;
  if (!SessionPath[0] || EdlRestoreFailed) return SaveSessionFile(nullptr, 1, 0, -1, -1);
  char path[MAX_PATH];
  lstrcpynA(path, SessionPath, MAX_PATH);
  return SaveSessionFile(path, 0, 0, -1, -1);
}

void* EdlWorkBuffer() {
  if (Shell.largeWorkBuffers[0]) return Shell.largeWorkBuffers[0];
  static void* own = VirtualAlloc(nullptr, kLargeWorkBufferBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  return own;
}

int RunSessionSaveDialog(const char* title, const char* folder, int x, int y, char* path) {
  lstrcpynA(DialogTitleText, title, sizeof DialogTitleText);
  if (!SaveFileDialog("", folder, kDialogFilterList, 3, ".edl", true, Shell.mainWindow, true, x, y)) return 0;
  lstrcpynA(path, DialogSaveFileName, MAX_PATH);
  return path[0] != 0;
}

int RunSessionOpenDialog(const char* title, const char* folder, char* path) {
  lstrcpynA(DialogTitleText, title, sizeof DialogTitleText);
  if (!OpenFileDialog("", folder, kDialogFilterList, 3, ".edl", false, Shell.mainWindow, true)) return 0;
  lstrcpynA(path, DialogOpenFileName, MAX_PATH);
  return path[0] != 0;
}

void ActivateMainView() {
  if (Shell.mainWindow) SetActiveWindow(Shell.mainWindow);
}

int HotTrackChannel() {
  if (HotTrackRow < 0 || HotTrackRow >= kMtRowCount) return 0;
  int track = MtTrackOrder[HotTrackRow];
  return track >= 0 && track < kMixerChannelCount ? track : 0;
}

int SaveSessionCommand(int mode) {
  if (mode == 1) return SaveSessionFile(nullptr, 1, 0, -1, -1);
  if (mode == 2) return SaveSessionFile(nullptr, 0, 0, -1, -1);
  return SaveAndUpdateSession();
}
