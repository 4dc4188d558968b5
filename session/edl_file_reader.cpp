// The EDL session file readers: OpenSessionFile and RestoreEdlUndoState.
// The whole file is read into memory and walked twice by one routine: first
// only checking every tag, count, record size and index, then applying it.
// A file that fails the checks is refused with its message before the
// current session is touched. Files of another track layout are converted
// on the way in. User-interface thread only.
#include "session/edl_file.h"
#include <cstdio>
#include <cstring>
#include "session/edl_file_sections.h"
#include "session/session_format.h"
#include "engine/record_files.h"
#include "engine/ram_preload.h"
#include "shell/shell_services.h"

namespace {

// LoadFileImage hands these arrays out by address and ReadLibraryEdlFile compares those addresses,
// not the words, to choose its result code. A copy of the same text would not match.
const char kReadText[] = "Trouble Reading File!";
const char kOpenText[] = "Trouble Opening File!\n(File Possibly No Longer Exists)";
const char kAllocText[] = "Trouble Allocating Edl Buffers!";
const char kCorruptText[] =
    " Has Corrupted Data Settings!\nPlease Reset Parameters For All Instances Of This PlugIn In This EDL!";

// Why a walk stopped: kEdlAlloc leads to the allocation message, and kEdlFormat to the
// incorrect-format one.
enum EdlProblem : int { kEdlFine = 0, kEdlFormat = 1, kEdlAlloc = 2 };

// One walk over a file image.
struct EdlLoad {
  // Borrowed from the caller's vector. The image must outlive the load, and a reload of the vector
  // must be followed by a new SetupLoad, because its storage may have moved.
  const uint8_t* data;
  uint32_t size;
  uint32_t pos;                 // start of the next section
  const char* path;
  bool apply;                   // false: checks only
  bool undo;                    // an undo state (RestoreEdlUndoState)
  // These narrow an apply walk. A section whose flag is clear is still checked and stepped over,
  // because later sections are found by their place after it and may be checked against its
  // counts.
  bool loadFiles, loadFx, loadModule;
  int problem;
  // The file's layout.
  uint32_t version;
  // True when the file's layout differs from this program's, so tracks and channels go through
  // ConvertTrack and ConvertChannel. CheckHeader sets it from the counts; ReadMixer can still turn
  // it on when a mixer block has another length.
  bool conversion;
  int32_t inputs, returns, outputs, video, control, tracks, channels, textureValues, libraries;
  // What later sections check against.
  int32_t fileSoundFiles;       // FILE DATA n
  // Both counts include the closing end record, so a valid index is below n - 1: with n = 5 the
  // usable slots are 0 to 3.
  int32_t fileRegions;          // REGION DATA n
  const uint8_t* regionRecords;
  // RT TRACK OFFSET carries no count of its own, so ReadRecordTemplateOffsets sizes its section by
  // this one. ReadRecordTemplate must run before it.
  int32_t recordTemplateCount;  // c of RECORD TEMPLATE
  bool groupNamesRead;
  // Starts with each plug-in as a missing-plug-in placeholder. ReadFxParamData replaces the
  // entries it can match by name, and ReadFxPatchData reads the result.
  FxPlugInNumber map[kFxMaxPlugIns];   // saved -> current
  // Mutable so that Has can set it on a const load. It lets ReadLibraryEdlFile tell a file that
  // ends too early from one with wrong contents; the other readers treat both as a format problem.
  mutable bool ranOut;          // a check found the file ending before what it needs
  std::vector<ControlTrackEntry>* cuesOut;   // a blend's: the cue sections' cues, end records left out
};

// Keeps the first problem, so an allocation failure is not turned into a format error by a later
// Fail on the way out. The false result lets a check end with "return Fail(L)".
bool Fail(EdlLoad& L, int problem = kEdlFormat) { if (!L.problem) L.problem = problem; return false; }
// The size is 64-bit so that a count from the file times a record size cannot wrap. Position is
// tested first, which keeps the subtraction from going below zero: with size 1000 and pos 990, 10
// bytes remain and a request for 32 fails.
bool Has(const EdlLoad& L, uint64_t bytes) {
  const bool fits = L.pos <= L.size && bytes <= L.size - L.pos;
  if (!fits) L.ranOut = true;
  return fits;
}
// W and At do no range check. The caller must already have covered the offset with Has or Section.
int32_t W(const EdlLoad& L, uint32_t offset) { return ReadLeInt32(L.data + L.pos + offset); }
const uint8_t* At(const EdlLoad& L, uint32_t offset) { return L.data + L.pos + offset; }
// A section of at least fixed bytes with this tag, or a format problem.
bool Section(EdlLoad& L, const char* tag, uint64_t fixed) {
  // The size is tested before the tag is read, so a file that stops here is not read past its end.
  // Callers pass at least 16 bytes as the fixed part, which covers the tag.
  if (!Has(L, fixed) || !EdlTagIs(At(L, 0), tag)) return Fail(L);
  return true;
}
bool AtEnd(const EdlLoad& L) { return L.pos >= L.size; }
// The target must hold the whole field. Its last byte is overwritten with NUL, so text that fills
// the field loses its final character but is always terminated.
void CopyText(char* to, const uint8_t* from, size_t field) {
  memcpy(to, from, field);
  to[field - 1] = 0;
}

// File track t -> this layout's track, -1 when it cannot be placed.
int ConvertTrack(const EdlLoad& L, int32_t t) {
  // Without conversion a track keeps its number. Otherwise each group's size is taken off in turn
  // until t falls inside a group. For a file with 32 inputs, 4 returns, 8 outputs, 1 video and 1
  // control track, track 34 becomes return 2 and lands on 26, track 30 is dropped as an input
  // above 23, and track 45 is the Control Track.
  if (t < 0) return -1;
  if (!L.conversion) return t < kMtRowCount ? t : -1;
  if (t < L.inputs) return t <= 23 ? t : -1;
  t -= L.inputs;
  if (t < L.returns) return t <= 5 ? 24 + t : -1;
  t -= L.returns;
  if (t < L.outputs) return t <= 7 ? 30 + t : -1;
  t -= L.outputs;
  if (t < L.video) return -1;
  t -= L.video;
  if (t < L.control) return t == 0 ? kControlTrack : -1;
  return -1;
}
// File mixer channel c (inputs, Rtn, outputs) -> channel 0-37, -1 when dropped.
int ConvertChannel(const EdlLoad& L, int32_t c) {
  if (c < 0) return -1;
  if (!L.conversion) return c < kMixerChannelCount ? c : -1;
  // Mixer channels are numbered like the first tracks. The bound stops a number beyond the outputs
  // from reaching ConvertTrack, where it could come back as the Control Track.
  int t = c < L.inputs + L.returns + L.outputs ? ConvertTrack(L, c) : -1;
  return t >= 0 && t < kMixerChannelCount ? t : -1;
}

bool GrowOrFail(EdlLoad& L, int table, int32_t index, int track) {
  if (GrowEdlTable(table, index, 0, track) != 0) return Fail(L, kEdlAlloc);
  return true;
}

// ---------------------------------------------------------------------------
// The header (256 bytes): checked for every walk, applied by ApplyHeader.

bool CheckHeader(EdlLoad& L) {
  // Has is not used here, so ranOut is set by hand; a Library then reports a file this short as a
  // failed read.
  if (L.size < kEdlHeaderBytes) {
    L.ranOut = true;
    return Fail(L);
  }
  // The magic fills the 128 bytes before the version word. The extra byte guarantees a terminator
  // for the string compare, which ignores case and whatever follows the text's own NUL.
  char magic[129];
  memcpy(magic, L.data, 128);
  magic[128] = 0;
  if (lstrcmpiA(magic, kEdlMagic) != 0) return Fail(L);
  const uint8_t* h = L.data;
  // Read as unsigned, so a negative version becomes a huge number and fails the test against
  // kEdlVersion. Older versions pass.
  L.version = static_cast<uint32_t>(ReadLeInt32(h + kEdlWordVersion * 4));
  if (L.version > kEdlVersion || ReadLeInt32(h + kEdlWordOne * 4) != 1 || ReadLeInt32(h + kEdlWordParams * 4) != 120)
    return Fail(L);
  L.inputs = ReadLeInt32(h + kEdlWordInputs * 4);
  L.returns = ReadLeInt32(h + kEdlWordReturns * 4);
  L.outputs = ReadLeInt32(h + kEdlWordOutputs * 4);
  L.video = ReadLeInt32(h + kEdlWordVideo * 4);
  L.control = ReadLeInt32(h + kEdlWordControl * 4);
  L.channels = ReadLeInt32(h + kEdlWordChannels * 4);
  L.textureValues = ReadLeInt32(h + kEdlWordTextureValues * 4);
  L.libraries = ReadLeInt32(h + kEdlWordLibraries * 4);
  // Counts drive loops and section sizes: each must be a sane small number.
  const int32_t counts[] = {L.inputs, L.returns, L.outputs, L.video, L.control, L.channels, L.textureValues,
                            L.libraries};
  // The 4096 limit also keeps later 32-bit sums in range: five groups give at most 20480 tracks,
  // and 20480 * 4096 texture values * 4 bytes is 335544320.
  for (int32_t c : counts)
    if (c < 0 || c > 4096) return Fail(L);
  L.tracks = L.inputs + L.returns + L.outputs + L.video + L.control;
  // Decided before the two zero counts below are replaced, so a header with 0 texture values or 0
  // libraries counts as another layout.
  L.conversion = L.inputs != 24 || L.returns != 6 || L.outputs != 8 || L.video != 0 || L.control != 1 ||
                 L.tracks > 39 || L.channels != 38 || L.textureValues != 1 || L.libraries != 1;
  // A zero here stands for a fixed count, not for none: the texture section is then sized with 8
  // values per track, and up to 7 library rows are accepted.
  if (L.textureValues == 0) L.textureValues = 8;
  if (L.libraries == 0) L.libraries = 6;
  int32_t kind = ReadLeInt32(h + kEdlWordUndoKind * 4);
  if (kind < 0 || kind > 255) return Fail(L);
  return true;
}

void ApplyHeader(EdlLoad& L) {
  const uint8_t* h = L.data;
  auto w = [&](int word) { return ReadLeInt32(h + word * 4); };
  SamplePosition zero = static_cast<SamplePosition>(w(kEdlWordZeroLocate));
  // An undo state puts back its Zero Locate Point even when it is 0.
  if (zero != 0 || L.undo) {
    ZeroLocatePoint = zero;
    RedrawRulers();
  }
  // An ordinary open leaves the marked area alone; the marks are put back for undo loads.
  if (UndoLoadCounter != 0 || L.undo) {
    MtMarkedArea.markIn = static_cast<SamplePosition>(w(kEdlWordMarkIn));
    MtMarkedArea.markOut = static_cast<SamplePosition>(w(kEdlWordMarkOut));
  }
  ControlTrackTriggerRecord& ct = ControlTrackTriggerSettings;
  ct.receiveChannel = w(kEdlWordCtReceiveChannel) & 15;
  ct.globalPlayNote = w(kEdlWordCtPlayNote);
  ct.globalStopNote = w(kEdlWordCtStopNote);
  // Two zeros are taken as no notes set and both become -1. A zero beside a non-zero note is kept
  // as note 0. The range tests below then turn anything outside -1 to 127 into -1.
  if (ct.globalPlayNote == 0 && ct.globalStopNote == 0) ct.globalPlayNote = ct.globalStopNote = -1;
  if (ct.globalPlayNote < -1 || ct.globalPlayNote > 127) ct.globalPlayNote = -1;
  if (ct.globalStopNote < -1 || ct.globalStopNote > 127) ct.globalStopNote = -1;
  ct.receiveActive = w(kEdlWordCtTriggerActive) ? 1 : 0;
  RecordTapBeforeEqDyn = w(kEdlWordRecordTap) ? 1 : 0;
  SetRecordTapBeforeEqDyn(RecordTapBeforeEqDyn);
}

// The cursor and key entry of the header (applied at the end of undo loads).
void ApplyHeaderCursor(EdlLoad& L) {
  const uint8_t* h = L.data;
  auto w = [&](int word) { return ReadLeInt32(h + word * 4); };
  SamplePosition cursor = static_cast<SamplePosition>(w(kEdlWordCursor));
  if (cursor != MtCursor) {
    MtCursor = cursor;
    UpdateMtCursorPosition();
    SelectControlTrackEntriesAtPosition(cursor, 0);
  }
  MtKeyEntry.start = static_cast<SamplePosition>(w(kEdlWordKeyStart));
  MtKeyEntry.end = static_cast<SamplePosition>(w(kEdlWordKeyEnd));
  MtKeyEntry.offset = w(kEdlWordKeyOffset);
  int32_t row = w(kEdlWordKeyRow);
  // A row outside the MultiTrack becomes -1 instead of being stored as it came.
  MtKeyEntry.row = row >= -1 && row < kMtRowCount ? row : -1;
}

// ---------------------------------------------------------------------------
// The fixed part: SESSION FORMAT to MIXER TEMPLATE.

// The bits and the dither type a session (and a Build Mix, which starts
// from the session's) can have: 16, 20 or 24 bits; dither 0 (off) to 3.
bool FormatBitsValid(int32_t bits) { return bits == 16 || bits == 20 || bits == 24; }
bool DitherTypeValid(int32_t type) { return type >= 0 && type <= 3; }

bool ReadSessionFormat(EdlLoad& L) {
  // The position is set outright because SetupLoad and CheckHeader leave it at 0; from here on
  // each reader moves it to the start of the next section.
  L.pos = kEdlSessionFormatOffset;
  if (!Section(L, "SESSION FORMAT", kEdlSessionFormatBytes)) return false;
  int32_t rate = W(L, 16);
  if (rate < 1000 || rate > 1000000 || !FormatBitsValid(W(L, 20)) || !DitherTypeValid(W(L, 24))) return Fail(L);
  if (L.apply) {
    // Taken as it stands: the rate setter would rescale the header's
    // positions (applied above, already at the file's rate), and a setter
    // that refuses (a rescale past the timeline end) would leave the loaded
    // session at another rate than its positions.
    TakeSessionFormat(static_cast<uint32_t>(rate), W(L, 20), W(L, 24));
    SetSmpteFrameRate(W(L, 28));
    TimeBase.startOffset.subframe = W(L, 32);
    TimeBase.startOffset.frames = W(L, 36);
    TimeBase.startOffset.seconds = W(L, 40);
    TimeBase.startOffset.minutes = W(L, 44);
    TimeBase.startOffset.hours = W(L, 48);
    SetSyncMode(W(L, 52));
  }
  L.pos = kEdlFileDataOffset;
  return true;
}

// A table section's count n and record size; n records follow at +first.
bool TableSection(EdlLoad& L, const char* tag, uint32_t first, uint32_t recordBytes, int32_t* n) {
  if (!Section(L, tag, first)) return false;
  *n = W(L, 16);
  // The stored record size must equal the size of this program's struct, because the records are
  // copied into the tables byte for byte.
  if (*n < 0 || W(L, 20) != static_cast<int32_t>(recordBytes)) return Fail(L);
  return Has(L, first + static_cast<uint64_t>(*n) * recordBytes) || Fail(L);
}

bool ReadFileData(EdlLoad& L) {
  int32_t n;
  if (!TableSection(L, "FILE DATA", 24, sizeof(SoundFileRecord), &n)) return false;
  const uint8_t* records = At(L, 24);
  for (int32_t i = 0; i < n; i++) {
    int32_t state = ReadLeInt32(records + i * sizeof(SoundFileRecord));
    // Slots after the end record are not checked, and the counting loop of the apply step stops at
    // the same place.
    if (state == kEndRecord) break;
    if (state != 1 && state != kFreeSlot) return Fail(L);
  }
  // Set even when the files are not loaded, because ReadRegionData checks its sound-file indexes
  // against it.
  L.fileSoundFiles = n;
  if (L.apply && L.loadFiles) {
    EdlTableSet& t = EdlTables;
    if (!GrowOrFail(L, kTableSoundFiles, n, 0)) return false;
    // The whole capacity is cleared, not just n records, so nothing of a longer earlier table
    // stays behind the new end.
    ClearTableBytes(t.soundFiles, t.soundFileCapacity * sizeof(SoundFileRecord));
    ClearTableBytes(t.soundFileList, t.soundFileCapacity * sizeof(int32_t));
    memcpy(t.soundFiles, records, static_cast<size_t>(n) * sizeof(SoundFileRecord));
    // The count covers used slots, not all slots: a table of used, free, used and end record has n
    // = 4 and a count of 2.
    t.soundFileCount = 0;
    for (int32_t i = 0; i < n && t.soundFiles[i].state != kEndRecord; i++) {
      SoundFileRecord& r = t.soundFiles[i];
      if (r.state != 1) continue;
      r.path[sizeof r.path - 1] = 0;
      r.streamHandle = r.readHandle = kMissing;   // handles of another run mean nothing
      t.soundFileCount++;
    }
    // Runs after the stored handles are set to kMissing, so the files are opened afresh from their
    // paths.
    ReopenSoundFiles(L.path);
  }
  L.pos += 24 + static_cast<uint32_t>(n) * sizeof(SoundFileRecord);
  return true;
}

bool ReadRegionData(EdlLoad& L) {
  int32_t n;
  if (!TableSection(L, "REGION DATA", 28, sizeof(RegionRecord), &n)) return false;
  const uint8_t* records = At(L, 28);
  for (int32_t i = 0; i < n; i++) {
    RegionRecord r;
    // Copied into a local record because nothing aligns the bytes of the image for a RegionRecord.
    memcpy(&r, records + i * sizeof r, sizeof r);
    if (r.state == kEndRecord) break;
    if (r.state == kFreeSlot) continue;
    if (r.state != 2 || r.start > r.end) return Fail(L);
    // A Region may have no sound file (kMissing). Otherwise its index must lie before the end
    // record of the file's FILE DATA, so that section has to be read first.
    if (r.soundFile != kMissing && (r.soundFile < 0 || r.soundFile >= L.fileSoundFiles - 1)) return Fail(L);
  }
  L.fileRegions = n;
  // Kept for IsFileRegion, which looks up the Regions that MT entries name in the image itself.
  // During a check walk the tables do not hold this file's Regions.
  L.regionRecords = records;
  if (L.apply) {
    EdlTableSet& t = EdlTables;
    t.regionNumber = static_cast<uint32_t>(W(L, 24));
    // Growing, copying and counting happen under one hold of EdlLock, so another holder never sees
    // a half-filled table. The lock is released before the failure return and before the list is
    // rebuilt.
    EnterLock(EdlLock);
    bool grown = GrowEdlTable(kTableRegions, n, 0, 0) == 0;
    if (grown) {
      memcpy(t.regions, records, static_cast<size_t>(n) * sizeof(RegionRecord));
      t.regionCount = 0;
      for (int32_t i = 0; i < n && t.regions[i].state != kEndRecord; i++) {
        RegionRecord& r = t.regions[i];
        if (r.state != 2) continue;
        r.name[sizeof r.name - 1] = 0;
        r.ramAudio = r.ramPeaks = 0;   // RAM copies belong to a run, not to the file
        r.framesInRam = 0;
        // When an undo state leaves the sound files alone, the table in memory is not the one the
        // index was checked against. An index beyond its capacity becomes kMissing instead of
        // pointing outside the table.
        if (r.soundFile >= t.soundFileCapacity) r.soundFile = kMissing;
        t.regionCount++;
      }
    }
    LeaveLock(EdlLock);
    if (!grown) return Fail(L, kEdlAlloc);
    RebuildRegionsList();
  }
  L.pos += 28 + static_cast<uint32_t>(n) * sizeof(RegionRecord);
  return true;
}

// True when the file's Region index names a used Region of the file.
bool IsFileRegion(const EdlLoad& L, int32_t region) {
  // The last record is the end record, so it never counts as a Region. Free slots fail the state
  // test below.
  if (region < 0 || region >= L.fileRegions - 1) return false;
  return ReadLeInt32(L.regionRecords + region * sizeof(RegionRecord)) == 2;
}

// MT entry sections (table 3) or automation sections (table 5) up to END OF LIST.
bool ReadListSections(EdlLoad& L, int table) {
  const uint32_t recordBytes = table == kTableMtEntries ? sizeof(MtEntry) : sizeof(AutomationEntry);
  for (;;) {
    if (!Has(L, 32)) return Fail(L);
    int32_t n = W(L, 16);
    if (n == -1) { L.pos += 32; return true; }
    if (n < 0 || W(L, 20) != static_cast<int32_t>(recordBytes)) return Fail(L);
    if (!Has(L, 32 + static_cast<uint64_t>(n) * recordBytes)) return Fail(L);
    int32_t layer = W(L, 24), index = W(L, 28);
    int target;
    if (table == kTableMtEntries) {
      // Track indexes are input tracks of the file.
      if (index < 0 || (!L.conversion && index >= kInputTracks)) return Fail(L);
      // A target of -1 means the block's size is checked and its records are skipped. When
      // converting, an input must exist both in the file and here: a file with 16 inputs drops
      // index 16, one with 32 drops index 24.
      target = index < kInputTracks && index < (L.conversion ? L.inputs : kInputTracks) ? index : -1;
    } else {
      if (index < 0 || (!L.conversion && index >= kMixerChannelCount)) return Fail(L);
      target = ConvertChannel(L, index);
    }
    if (layer != 0) target = -1;
    const uint8_t* records = At(L, 32);
    if (target >= 0) {
      // The last of the n records is the end record, hence i + 1 < n. An MT entry must name a used
      // Region of the file, and an automation entry's type must be below the 120 parameters the
      // header promises.
      for (int32_t i = 0; i + 1 < n; i++) {
        const uint8_t* r = records + i * recordBytes;
        if (table == kTableMtEntries) {
          if (ReadLeInt32(r) != 3 || !IsFileRegion(L, ReadLeInt32(r + 4))) return Fail(L);
        } else {
          int32_t type = ReadLeInt32(r + 20);
          if (ReadLeInt32(r) != 5 || type < 0 || type > 119) return Fail(L);
        }
      }
    }
    if (L.apply && target >= 0) {
      EdlTableSet& t = EdlTables;
      if (table == kTableMtEntries) {
        EnterLock(EdlLock);
        bool grown = GrowEdlTable(kTableMtEntries, n, 0, target) == 0;
        if (grown) {
          memcpy(t.mt[target], records, static_cast<size_t>(n) * recordBytes);
          // The end record is copied with the others but not counted; the test keeps an empty
          // block from giving -1.
          t.mtCount[target] = n > 0 ? n - 1 : 0;
        }
        LeaveLock(EdlLock);
        if (!grown) return Fail(L, kEdlAlloc);
        AllocTrackSourceBuffer(0, target, 1);
      } else {
        if (!GrowOrFail(L, kTableAutomation, n, target)) return false;
        memcpy(t.automation[target], records, static_cast<size_t>(n) * recordBytes);
        t.automationCount[target] = n > 0 ? n - 1 : 0;
      }
    }
    L.pos += 32 + static_cast<uint32_t>(n) * recordBytes;
  }
}

bool ReadTrackOrderAndLayers(EdlLoad& L) {
  if (!Section(L, "MT TRACK ORDER", 16 + static_cast<uint64_t>(L.tracks) * 4)) return false;
  int32_t order[kMtRowCount];
  int used = 0;
  bool present[kMtRowCount] = {};
  for (int32_t row = 0; row < L.tracks; row++) {
    int32_t t = W(L, 16 + row * 4);
    if (!L.conversion) {
      // In the current layout the order must be a true permutation, so a track out of range or
      // listed twice refuses the file.
      if (t < 0 || t >= kMtRowCount || present[t]) return Fail(L);
    }
    int placed = L.conversion ? ConvertTrack(L, t) : t;
    // When converting, a track without a place here is passed over. The present flags also keep
    // order within its kMtRowCount entries, and the loop below then fills it to exactly that many.
    if (placed < 0 || present[placed]) continue;
    present[placed] = true;
    order[used++] = placed;
  }
  // Tracks the file lacked follow in order (inputs, Rtn, outputs, the Control Track).
  for (int t = 0; t < kMtRowCount; t++)
    if (!present[t]) order[used++] = t;
  if (L.apply) memcpy(MtTrackOrder, order, sizeof order);
  L.pos += 16 + static_cast<uint32_t>(L.tracks) * 4;

  if (!Section(L, "MT TRACK LAYER", 16 + static_cast<uint64_t>(L.inputs) * 4)) return false;
  // One edit layer: every track's layer is 0 whatever the file says.
  if (L.apply)
    for (int i = 0; i < kInputTracks; i++) SessionLayout.trackLayer[i] = 0;
  L.pos += 16 + static_cast<uint32_t>(L.inputs) * 4;
  return true;
}

bool ReadMixer(EdlLoad& L) {
  if (!Section(L, "MIXER LABELS", 20)) return false;
  int32_t length = W(L, 16);
  if (length < 0 || !Has(L, 20 + static_cast<uint64_t>(length))) return Fail(L);
  // From here on the rest of the walk converts, even if the header's counts match. The sections
  // before this one were read under the header's own decision.
  if (length != static_cast<int32_t>(kEdlMixerLabelBytes)) L.conversion = true;
  if (L.apply) {
    const uint8_t* labels = At(L, 20);
    if (!L.conversion) {
      memcpy(MixerLabels, labels, sizeof MixerLabels);
    } else {
      // After one label per channel, the file may carry a second run for its returns, which goes
      // behind the channel labels here. With 32 inputs, 4 returns and 8 outputs, strips is 44, so
      // label 44 goes to kMixerChannelCount and label 45 to the one after it.
      int32_t count = length / kMixerLabelBytes, strips = L.inputs + L.returns + L.outputs;
      for (int32_t k = 0; k < count; k++) {
        int to = k < strips ? ConvertChannel(L, k) : -1;
        if (k >= strips && k - strips < L.returns && k - strips < 6) to = kMixerChannelCount + (k - strips);
        if (to >= 0) memcpy(MixerLabels[to], labels + k * kMixerLabelBytes, kMixerLabelBytes);
      }
    }
    for (int i = 0; i < kMixerLabelCount; i++) MixerLabels[i][kMixerLabelBytes - 1] = 0;
  }
  L.pos += 20 + static_cast<uint32_t>(length);

  if (!Section(L, "MIXER TEMPLATE", 20)) return false;
  length = W(L, 16);
  if (length < 0 || !Has(L, 20 + static_cast<uint64_t>(length))) return Fail(L);
  if (length != static_cast<int32_t>(kEdlMixerTemplateBytes)) L.conversion = true;
  if (L.apply) {
    const uint8_t* values = At(L, 20);
    const uint32_t rowBytes = kMixerParamCount * 4;
    if (!L.conversion) {
      memcpy(MixerParams.staticMix, values, sizeof MixerParams.staticMix);
    } else {
      // Whole rows only; a remainder shorter than a row is stepped over with the block. Channels
      // for which the file has no row keep their present values.
      int32_t rows = length / static_cast<int32_t>(rowBytes);
      for (int32_t c = 0; c < rows; c++) {
        int to = ConvertChannel(L, c);
        if (to >= 0) memcpy(MixerParams.staticMix[to], values + c * rowBytes, rowBytes);
      }
    }
    ClearUnsetMixerValues();
  }
  L.pos += 20 + static_cast<uint32_t>(length);
  return true;
}

// ---------------------------------------------------------------------------
// The optional part: each section is read while the file extends beyond its
// start.

bool ReadNames(EdlLoad& L, const char* tag, int32_t count, char (*names)[kGroupNameBytes]) {
  // The number of names must match exactly, even for a file of another layout, since the callers'
  // arrays have that fixed size.
  if (!Section(L, tag, 24) || W(L, 16) != count || W(L, 20) != kGroupNameBytes) return Fail(L);
  if (!Has(L, 24 + static_cast<uint64_t>(count) * kGroupNameBytes)) return Fail(L);
  if (L.apply && names)
    for (int32_t i = 0; i < count; i++) CopyText(names[i], At(L, 24 + i * kGroupNameBytes), kGroupNameBytes);
  L.pos += 24 + static_cast<uint32_t>(count) * kGroupNameBytes;
  return true;
}

// Per-input-track words (MT TRK DISABLE, MT TRK FXABYPSS).
bool ReadTrackFlags(EdlLoad& L, const char* tag, int32_t* flags) {
  if (!Section(L, tag, 16 + static_cast<uint64_t>(L.inputs) * 4)) return false;
  // Inputs beyond kInputTracks are stepped over, and tracks the file does not have keep their
  // present flag.
  if (L.apply)
    for (int32_t i = 0; i < L.inputs && i < kInputTracks; i++) flags[i] = W(L, 16 + i * 4);
  L.pos += 16 + static_cast<uint32_t>(L.inputs) * 4;
  return true;
}

// Each row holds the saved plug-in number, a 128-byte name, a byte count and that many bytes of
// data. A lone -1 in place of a number ends the list, which is why 4 bytes are checked before the
// rest of a row.
bool ReadFxParamData(EdlLoad& L) {
  if (!Section(L, "FX PARAM DATA", 16)) return false;
  L.pos += 16;
  const bool apply = L.apply && L.loadFx;
  for (;;) {
    if (!Has(L, 4)) return Fail(L);
    int32_t saved = W(L, 0);
    if (saved == -1) { L.pos += 4; return true; }
    if (saved < 0 || saved >= kFxMaxPlugIns || !Has(L, 4 + kEdlFxNameBytes + 4)) return Fail(L);
    int32_t bytes = W(L, 4 + kEdlFxNameBytes);
    if (bytes < 0 || !Has(L, 8 + kEdlFxNameBytes + static_cast<uint64_t>(bytes))) return Fail(L);
    if (apply) {
      char name[kEdlFxNameBytes];
      CopyText(name, At(L, 4), kEdlFxNameBytes);
      lstrcpynA(MissingFxPlugInNames[saved], name, kFxNameBytes);
      // The plug-in may have another number now. Its saved number is tried first, then the first
      // listed plug-in of the same name, compared without case. If plug-in 3 of the file is now
      // listed as 5, map[3] becomes 5; if it is not listed, it stays a placeholder built from 3.
      FxPlugInNumber current = kFxMissingPlugInBase + saved;
      int32_t listed = FxPlugInList.count < kFxMaxPlugIns ? FxPlugInList.count : kFxMaxPlugIns;
      if (saved < listed && lstrcmpiA(FxPlugInList.name[saved], name) == 0) {
        current = saved;
      } else {
        for (int32_t i = 0; i < listed; i++)
          if (lstrcmpiA(FxPlugInList.name[i], name) == 0) { current = i; break; }
      }
      L.map[saved] = current;
      // The map lasts as long as this load; this copy remains after the walk.
      FxPlugInRemap[saved] = current;
      // Blocks of any size go to the plug-in whole.
      if (IsMissingFxPlugIn(current)) KeepMissingFxPlugInData(saved, At(L, 8 + kEdlFxNameBytes), bytes);
      // A plug-in that rejects its data causes a warning, not a failed load; the walk goes on with
      // the next row. Data of a missing plug-in was kept above under its saved number instead.
      if (bytes > 0 && !IsMissingFxPlugIn(current) &&
          EdlPlugInCalls.readFxData(current, At(L, 8 + kEdlFxNameBytes), bytes, -1) != 0)
        ShowWarning((std::string(name) + kCorruptText).c_str());
    }
    L.pos += 8 + kEdlFxNameBytes + static_cast<uint32_t>(bytes);
  }
}

// Rows fill each patch from its first slot in the order they come: a list
// ends at its first empty slot, so a row number skipped in the file (a
// plug-in left out when it was saved) must not leave a hole that would hide
// the plug-ins after it from the runs and from their destruction. A patch
// holds at most kFxSlotsPerPatch - 1 plug-ins, as when they are added by hand.
bool ReadFxPatchData(EdlLoad& L) {
  if (!Section(L, "FX PATCH DATA", 16)) return false;
  L.pos += 16;
  const bool apply = L.apply && L.loadFx;
  // Counted in the check walk as well, so an overfull patch is refused before the session is
  // touched.
  int32_t filled[3][kMixerChannelCount] = {};   // plug-ins placed in each patch so far
  for (;;) {
    if (!Has(L, 4)) return Fail(L);
    int32_t kind = W(L, 0);
    if (kind == -1) { L.pos += 4; return true; }
    if (!Has(L, kEdlFxPatchRowBytes)) return Fail(L);
    int32_t channel = W(L, 4), slot = W(L, 8), saved = W(L, 12), instance = W(L, 16);
    // Kind 2 rows number the output tracks from 0, while kinds 0 and 1 number mixer channels. The
    // limit and the conversion below therefore differ by kind.
    int32_t channelLimit = kind == 2 ? (L.conversion ? L.outputs : kOutputTracks)
                                     : (L.conversion ? L.inputs + L.returns + L.outputs : kMixerChannelCount);
    if (kind < 0 || kind > 2 || channel < 0 || channel >= channelLimit || slot < 0 || slot >= kFxSlotsPerPatch ||
        saved < 0 || saved >= kFxMaxPlugIns || instance < 0)
      return Fail(L);
    int to = kind == 2 ? (channel < kOutputTracks ? channel : -1) : ConvertChannel(L, channel);
    if (to >= 0 && filled[kind][to] >= kFxSlotsPerPatch - 1) return Fail(L);
    // The file's slot number is range-checked but not used as the place: rows with slots 0, 2 and
    // 3 go into 0, 1 and 2.
    const int32_t placed = to >= 0 ? filled[kind][to]++ : 0;
    if (apply && to >= 0) {
      // Needs FX PARAM DATA to have been read first. A plug-in number without a row there still
      // maps to its missing placeholder.
      FxPlugInNumber current = L.map[saved];
      int i = to * kFxSlotsPerPatch + placed;
      if (kind == 0) { FxPrePatchSlots.plugIn[i] = current; FxPrePatchSlots.instance[i] = instance; }
      else if (kind == 1) { FxPostPatchSlots.plugIn[i] = current; FxPostPatchSlots.instance[i] = instance; }
      else { FxFResPatchSlots.plugIn[i] = current; FxFResPatchSlots.instance[i] = instance; }
      // One reference for each slot filled. RestoreEdlUndoState clears the patches before such a
      // walk, so these are added to empty ones.
      AddFxPlugInReference(current);
    }
    L.pos += kEdlFxPatchRowBytes;
  }
}

// A Build Mix setting the setup window can hold: a rate of 3000-400000 Hz,
// packing 2 (packed) or 3, a mode 0 (Stereo), 1 (Mono) or 4 (None).
bool BuildMixRateValid(int32_t rate) { return rate >= 3000 && rate <= 400000; }
bool BuildMixModeValid(int32_t mode) { return mode == 0 || mode == 1 || mode == 4; }

bool ReadBuildMixData(EdlLoad& L) {
  if (!Section(L, "BUILDMIX DATA", kEdlBuildMixFixedBytes)) return false;
  // Every value is checked: a render reads them as they stand.
  const int32_t packing = W(L, 24), mono = W(L, 292);
  if (!BuildMixRateValid(W(L, 16)) || !FormatBitsValid(W(L, 20)) || (packing != 2 && packing != 3) ||
      !DitherTypeValid(W(L, 28)) || (mono != 0 && mono != 1))
    return Fail(L);
  if (L.apply) {
    BuildMixSettingsRecord& b = BuildMixSettings;
    b.rate = W(L, 16);
    b.bits = W(L, 20);
    b.packing = W(L, 24);
    b.ditherType = W(L, 28);
    CopyText(b.baseName, At(L, 32), kEdlPathBytes);
    b.baseMono = W(L, 292);
    // All names are emptied first, because the rows that follow need not cover each slot.
    for (int s = 0; s < kBuildMixSlots; s++) b.fileName[s][0] = 0;
  }
  L.pos += kEdlBuildMixFixedBytes;
  for (;;) {
    if (!Has(L, 4)) return Fail(L);
    int32_t slot = W(L, 0);
    if (slot == -1) { L.pos += 4; return true; }
    // A row is the slot number, a 260-byte path and the mode, 268 bytes in all. In a converted
    // file a slot beyond kBuildMixSlots is allowed but skipped.
    if (!Has(L, kEdlBuildMixRowBytes) || slot < 0 || (!L.conversion && slot >= kBuildMixSlots) ||
        !BuildMixModeValid(W(L, 264)))
      return Fail(L);
    if (L.apply && slot < kBuildMixSlots) {
      CopyText(BuildMixSettings.fileName[slot], At(L, 4), kEdlPathBytes);
      BuildMixSettings.mode[slot] = W(L, 264);
    }
    L.pos += kEdlBuildMixRowBytes;
  }
}

bool ReadLocatePoints(EdlLoad& L) {
  if (!Section(L, "LOCATE DATA", 20)) return false;
  int32_t count = W(L, 16);
  // Fewer points than the table holds are accepted, and the remaining ones keep their values. More
  // are refused.
  if (count < 0 || count > kLocatePointCount || !Has(L, 20 + static_cast<uint64_t>(count) * 4)) return Fail(L);
  if (L.apply)
    for (int32_t i = 0; i < count; i++) LocatePointTable.position[i] = static_cast<SamplePosition>(W(L, 20 + i * 4));
  L.pos += 20 + static_cast<uint32_t>(count) * 4;
  // A file may end between the points and their names; the names then stay as they are.
  if (AtEnd(L)) return true;
  if (!Section(L, "LOCATE NAMES", 24)) return false;
  count = W(L, 16);
  if (count < 0 || count > kLocatePointCount || W(L, 20) != kLocateNameBytes ||
      !Has(L, 24 + static_cast<uint64_t>(count) * kLocateNameBytes))
    return Fail(L);
  if (L.apply)
    for (int32_t i = 0; i < count; i++) CopyText(LocatePointTable.name[i], At(L, 24 + i * kLocateNameBytes), kLocateNameBytes);
  L.pos += 24 + static_cast<uint32_t>(count) * kLocateNameBytes;
  return true;
}

bool ReadLibraryData(EdlLoad& L) {
  if (!Section(L, "LIBRARY DATA", 16)) return false;
  L.pos += 16;
  // The number of rows is limited as well as their contents: 2 in the current layout, otherwise
  // one more than the file's library count.
  int32_t limit = L.conversion ? L.libraries + 1 : 2;
  for (int32_t rows = 0;; rows++) {
    if (!Has(L, 4)) return Fail(L);
    int32_t library = W(L, 0);
    if (library == -1) { L.pos += 4; return true; }
    if (rows >= limit || library < 0 || !Has(L, kEdlLibraryRowBytes)) return Fail(L);
    // Just the first library is opened, and not for undo loads, so undo and redo leave the open
    // library alone.
    if (L.apply && library == 0 && UndoLoadCounter == 0 && !L.undo) {
      char path[kEdlPathBytes];
      CopyText(path, At(L, 8), kEdlPathBytes);
      if (W(L, 4) == 1) OpenLibraryEdl(path, 0);
      else OpenLibraryFolder(path, 0);
    }
    L.pos += kEdlLibraryRowBytes;
  }
}

bool ReadCueSections(EdlLoad& L) {
  for (;;) {
    // A cue section's head is 24 bytes, without the layer and index words of the other lists, but
    // the closing block is 32. Since that block must still follow, 32 bytes have to remain at each
    // turn.
    if (!Has(L, 32)) return Fail(L);
    int32_t n = W(L, 16);
    if (n == -1) { L.pos += 32; break; }
    if (n < 0 || W(L, 20) != static_cast<int32_t>(sizeof(ControlTrackEntry)) ||
        !Has(L, 24 + static_cast<uint64_t>(n) * sizeof(ControlTrackEntry)))
      return Fail(L);
    const uint8_t* records = At(L, 24);
    for (int32_t i = 0; i + 1 < n; i++) {
      ControlTrackEntry e;
      memcpy(&e, records + i * sizeof e, sizeof e);
      if (e.kind != 4 || e.parameterCount < 0 || e.parameterCount > 64) return Fail(L);
    }
    // For a blend: the cues are collected with terminated names, and the tables stay untouched
    // because its walk does not apply.
    if (L.cuesOut) {
      for (int32_t i = 0; i + 1 < n; i++) {
        ControlTrackEntry e;
        memcpy(&e, records + i * sizeof e, sizeof e);
        e.name[sizeof e.name - 1] = 0;
        L.cuesOut->push_back(e);
      }
    }
    if (L.apply) {
      EdlTableSet& t = EdlTables;
      // Each cue section replaces the table from its start, so with more than one the last sets
      // the count.
      if (!GrowOrFail(L, kTableCues, n, 0)) return false;
      memcpy(t.cues, records, static_cast<size_t>(n) * sizeof(ControlTrackEntry));
      t.cueCount = n > 0 ? n - 1 : 0;
      for (int32_t i = 0; i < t.cueCount; i++) t.cues[i].name[sizeof t.cues[i].name - 1] = 0;
    }
    L.pos += 24 + static_cast<uint32_t>(n) * sizeof(ControlTrackEntry);
  }
  // Done once, after all cue sections are in, since both calls work from the finished cue table.
  if (L.apply) {
    FillControlTrackList(-1);
    BuildControlTrackTriggerMap();
  }
  return true;
}

bool ReadRecordTemplate(EdlLoad& L) {
  if (!Section(L, "RECORD TEMPLATE", 20)) return false;
  int32_t c = W(L, 16);
  // The closing 4 bytes are one more word after the rows; it must be present, but its value is not
  // checked.
  if (c < 0 || (!L.conversion && c > kRecordTemplateMax) || !Has(L, 20 + static_cast<uint64_t>(c) * 8 + 4))
    return Fail(L);
  L.recordTemplateCount = c;
  if (L.apply) {
    RecordTemplate.count = c < kRecordTemplateMax ? c : kRecordTemplateMax;
    for (int32_t i = 0; i < RecordTemplate.count; i++) {
      RecordTemplate.sourceCode[i] = W(L, 20 + i * 8);
      RecordTemplate.sourceIndex[i] = W(L, 24 + i * 8);
    }
    // The offsets come in a much later section that a file may lack, so they start at 0 here.
    // ReadRecordTemplateOffsets fills them in and validates the template again.
    for (int i = 0; i < kRecordTemplateMax; i++) RecordTemplate.trackOffset[i] = 0;
    ValidateRecordTemplate(RecordTemplate);
  }
  L.pos += 20 + static_cast<uint32_t>(c) * 8 + 4;
  return true;
}

bool ReadTempo(EdlLoad& L) {
  if (!Section(L, "TEMPO DATA", 32)) return false;
  // The single tempo goes into row 0 of the map and into the current cursor, so a file that ends
  // after this section still has a tempo. A map section that follows overwrites row 0 with its own
  // first row.
  if (L.apply) {
    TempoMap.tempo[0] = W(L, 16);
    TempoMap.numerator[0] = W(L, 20);
    TempoMap.denominator[0] = W(L, 24);
    CurrentTempoCursor.tempo = static_cast<uint32_t>(W(L, 16));
    CurrentTempoCursor.numerator = static_cast<uint32_t>(W(L, 20));
    CurrentTempoCursor.denominator = static_cast<uint32_t>(W(L, 24));
    CurrentTempoCursor.ticksPerQuarterX10 = static_cast<uint32_t>(W(L, 28));
  }
  L.pos += 32;
  if (AtEnd(L)) return true;
  if (!Section(L, "TEMPO MAP DATA", 20)) return false;
  int32_t rows = W(L, 16);
  const uint32_t rowBytes = kEdlTempoRowWords * 4;
  if (rows < 0 || !Has(L, 20 + static_cast<uint64_t>(rows) * rowBytes)) return Fail(L);
  if (L.apply) {
    // The order of these arrays is the order of the nine words in a file row, so it must not be
    // changed.
    int32_t* arrays[9] = {TempoMap.start, TempoMap.measureOffset, TempoMap.measure, TempoMap.beat, TempoMap.tick,
                          TempoMap.tempo, TempoMap.numerator, TempoMap.denominator, TempoMap.renumber};
    for (int32_t i = 0; i < rows && i < kTempoMapSlots; i++)
      for (int k = 0; k < 9; k++) arrays[k][i] = W(L, 20 + i * rowBytes + k * 4);
    // A start of -1 marks the slots the file did not fill. If the file has more rows than slots,
    // the extra ones are dropped above and this loop does nothing.
    for (int32_t i = rows; i < kTempoMapSlots; i++) TempoMap.start[i] = -1;
    RepairTempoMap();
  }
  L.pos += 20 + static_cast<uint32_t>(rows) * rowBytes;
  return true;
}

// VTV PARAM DATA and ZUQ PARAM DATA: a name, a byte count, the bytes, -1.
bool ReadModuleBlock(EdlLoad& L, const char* tag, bool load) {
  if (!Section(L, tag, 16 + kEdlFxNameBytes + 4)) return false;
  int32_t bytes = W(L, 16 + kEdlFxNameBytes);
  // The 8 extra bytes are the byte count and the closing word. Section has covered the name and
  // the count, so this adds the data and that last word.
  if (bytes < 0 || !Has(L, 16 + kEdlFxNameBytes + 8 + static_cast<uint64_t>(bytes))) return Fail(L);
  if (load && L.apply && L.loadModule) {
    // An undo load has not gone through CloseSession, so the module's present session is reset
    // before the saved data is given to it.
    if (L.undo) ResetMidiModuleSession();
    char name[kEdlFxNameBytes];
    CopyText(name, At(L, 16), kEdlFxNameBytes);
    if (bytes > 0 && EdlPlugInCalls.loadModuleData(At(L, 20 + kEdlFxNameBytes), bytes, L.path) != 0)
      ShowWarning((std::string(name) + kCorruptText).c_str());
  }
  L.pos += 16 + kEdlFxNameBytes + 8 + static_cast<uint32_t>(bytes);
  return true;
}

bool ReadRecordTemplateOffsets(EdlLoad& L) {
  int32_t c = L.recordTemplateCount;
  if (!Section(L, "RT TRACK OFFSET", 16 + static_cast<uint64_t>(c) * 4 + 4)) return false;
  if (L.apply)
  {
    // All c offsets of the file are stepped over, but those beyond kRecordTemplateMax are not
    // stored.
    for (int32_t i = 0; i < c && i < kRecordTemplateMax; i++) RecordTemplate.trackOffset[i] = W(L, 16 + i * 4);
    ValidateRecordTemplate(RecordTemplate);
  }
  L.pos += 16 + static_cast<uint32_t>(c) * 4 + 4;
  return true;
}

bool ReadMixerGroups(EdlLoad& L) {
  if (!Section(L, "MT MIXER GROUPS", 24)) return false;
  int32_t groups = W(L, 16), values = W(L, 20);
  // The limits keep the arithmetic in range: 4096 * 4096 * 4 is 67108864 bytes, which fits 32
  // bits.
  if (groups < 0 || values < 0 || groups > 4096 || values > 4096) return Fail(L);
  uint64_t bytes = 24 + static_cast<uint64_t>(groups) * values * 4 + static_cast<uint64_t>(groups) * kGroupNameBytes + 4;
  if (!Has(L, bytes)) return Fail(L);
  if (L.apply) {
    // Zeroed first, so groups and values the file does not carry end up empty rather than left
    // from before.
    memset(&MixerGroups, 0, sizeof MixerGroups);
    for (int32_t g = 0; g < groups && g < kEdlMixerGroups; g++)
      for (int32_t v = 0; v < values && v < kEdlMixerGroupValues; v++)
        MixerGroups.values[g][v] = W(L, 24 + (g * values + v) * 4);
    // The names follow the whole value table as the file sizes it, not as this program does: 32
    // groups of 39 values put them at 24 + 1248 * 4 = 5016.
    uint32_t names = 24 + static_cast<uint32_t>(groups * values) * 4;
    for (int32_t g = 0; g < groups && g < kEdlMixerGroups; g++)
      CopyText(MixerGroups.names[g], At(L, names + g * kGroupNameBytes), kGroupNameBytes);
  }
  L.pos += static_cast<uint32_t>(bytes);
  return true;
}

bool ReadSignalFlow(EdlLoad& L) {
  // Two words for each input track. The mix template walk has no header and puts its pair count
  // into L.inputs to size this section.
  if (!Section(L, "MX SIGNAL FLOW", 16 + static_cast<uint64_t>(L.inputs) * 8)) return false;
  if (L.apply)
    for (int32_t i = 0; i < L.inputs && i < kInputTracks; i++) {
      MixerSignalFlow.preFxBeforeEqDyn[i] = W(L, 16 + i * 8);
      MixerSignalFlow.dynBeforeEq[i] = W(L, 20 + i * 8);
    }
  L.pos += 16 + static_cast<uint32_t>(L.inputs) * 8;
  return true;
}

bool ReadTrackTextures(EdlLoad& L) {
  const uint32_t textureBytes = static_cast<uint32_t>(L.tracks) * static_cast<uint32_t>(L.textureValues) * 4;
  if (!Section(L, "MT TRACK TXTURE", 16 + static_cast<uint64_t>(textureBytes))) return false;
  if (L.apply)
    for (int32_t t = 0; t < L.tracks; t++) {
      int to = ConvertTrack(L, t);
      if (to < 0) continue;
      // Of a track's textureValues words the first is used. A value outside 0 to 20 becomes 0
      // rather than refusing the file.
      int32_t texture = W(L, 16 + t * L.textureValues * 4);
      MtTrackTexture[to] = texture >= 0 && texture <= 20 ? texture : 0;
    }
  L.pos += 16 + textureBytes;
  return true;
}

// Every section after the header, in file order. False with L.problem set.
bool ReadEdlSections(EdlLoad& L) {
  if (!ReadSessionFormat(L) || !ReadFileData(L) || !ReadRegionData(L)) return false;
  if (!ReadListSections(L, kTableMtEntries) || !ReadTrackOrderAndLayers(L) || !ReadMixer(L)) return false;

  // From here on the file may end after any complete section and still be valid; what it does not
  // carry is not applied. The order is fixed, so a section cannot be left out in the middle. The
  // flag is cleared again for the second walk.
  L.groupNamesRead = false;
  if (AtEnd(L)) return true;
  if (!ReadTrackTextures(L)) return false;
  if (AtEnd(L)) return true;
  if (!ReadNames(L, "REG GRP NAMES", kRegionGroupNames, EdlTables.regionGroupNames)) return false;
  L.groupNamesRead = true;
  if (AtEnd(L)) return true;
  if (!ReadNames(L, "SEL GRP NAMES", kSelectGroupNames, EdlTables.selectGroupNames)) return false;
  if (AtEnd(L)) return true;
  if (!ReadListSections(L, kTableAutomation)) return false;
  if (AtEnd(L)) return true;
  if (!ReadFxParamData(L)) return false;
  if (AtEnd(L)) return true;
  if (!ReadFxPatchData(L)) return false;
  if (AtEnd(L)) return true;
  if (!ReadBuildMixData(L)) return false;
  if (AtEnd(L)) return true;
  if (!Section(L, "TIMELINE DATA", 20)) return false;
  if (L.apply) SetTimeMode(W(L, 16));
  L.pos += 20;
  if (AtEnd(L)) return true;
  if (!ReadLocatePoints(L)) return false;
  if (AtEnd(L)) return true;
  if (!ReadLibraryData(L)) return false;
  if (AtEnd(L)) return true;
  if (!ReadCueSections(L)) return false;
  if (AtEnd(L)) return true;
  if (!ReadRecordTemplate(L)) return false;
  if (AtEnd(L)) return true;
  if (!ReadTempo(L)) return false;
  if (AtEnd(L)) return true;
  if (!ReadModuleBlock(L, "VTV PARAM DATA", false)) return false;
  if (AtEnd(L)) return true;
  if (!ReadTrackFlags(L, "MT TRK DISABLE", EdlTables.trackDisabled)) return false;
  if (AtEnd(L)) return true;
  if (!ReadModuleBlock(L, "ZUQ PARAM DATA", true)) return false;
  if (AtEnd(L)) return true;
  if (!ReadTrackFlags(L, "MT TRK FXABYPSS", EdlTables.trackFxBypass)) return false;
  if (AtEnd(L)) return true;
  if (!ReadRecordTemplateOffsets(L)) return false;
  if (AtEnd(L)) return true;
  if (!ReadMixerGroups(L)) return false;
  if (AtEnd(L)) return true;
  return ReadSignalFlow(L);
}

// The whole file in memory; 0, or the message to show.
const char* LoadFileImage(const char* path, std::vector<uint8_t>* image) {
  // Other programs may read the file meanwhile, but the open fails while one holds it for writing.
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kOpenText;
  DWORD high = 0, low = GetFileSize(file, &high);
  const char* problem = nullptr;
  // INVALID_FILE_SIZE can also be a real low half of a size, so the last error decides. Files of 2
  // GB or more are refused, which keeps the 32-bit positions of the walk in range.
  if ((low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || high != 0 || low > 0x7FFFFFFFu) problem = kReadText;
  if (!problem) {
    try { image->resize(low); } catch (...) { problem = kAllocText; }
  }
  DWORD done = 0;
  // A read that succeeds but returns fewer bytes than the size counts as failed. An empty file
  // gets through here and is refused by CheckHeader.
  if (!problem && low && (!ReadFile(file, image->data(), low, &done, nullptr) || done != low)) problem = kReadText;
  CloseHandle(file);
  return problem;
}

const char* ProblemText(int problem) { return problem == kEdlAlloc ? kAllocText : kIncorrectFormatText; }

void SetupLoad(EdlLoad& L, const std::vector<uint8_t>& image, const char* path) {
  // Clearing makes a new load check-only, an ordinary open rather than undo, and free of problems.
  // Callers raise apply and undo themselves once the checks have passed.
  memset(&L, 0, sizeof L);
  L.data = image.data();
  L.size = static_cast<uint32_t>(image.size());
  L.path = path;
  L.loadFiles = L.loadFx = L.loadModule = true;
  for (int i = 0; i < kFxMaxPlugIns; i++) L.map[i] = kFxMissingPlugInBase + i;
}

// Checks the whole file without touching anything.
bool CheckEdlImage(EdlLoad& L) {
  L.apply = false;
  return CheckHeader(L) && ReadEdlSections(L);
}

// The steps after the last section of both readers.
void FinishLoad(EdlLoad& L, bool fxRestored) {
  ClearRegionRamPointers();
  UpgradeLegacyVariSpeedFactors();
  RecheckSoundFileHeaders();
  // Without group names in the file, the group data of the previous state must not remain with the
  // new Regions.
  if (!L.groupNamesRead) ClearRegionGroup(0);
  RemapPlugInAutomationSlots();
  SortAllAutomationLists();
  int entries = TempoMapEntryCount();
  // The active entry can date from a longer map than the one just read; if it lies outside, entry
  // 0 is loaded.
  int active = static_cast<int>(CurrentTempoCursor.activeEntry);
  LoadTempoEntry(active >= 0 && active < entries ? active : 0, &CurrentTempoCursor, 0, 0);
  if (fxRestored) {
    RefreshFxPatchLists(HotTrackChannel());
    NotifyFxHotTrackChanged(HotTrackChannel());
  }
  if (UndoLoadCounter != 0 || L.undo) ApplyHeaderCursor(L);
  RedrawMtView();
  DrawMultiTrackTitle(0);
  RefreshTimeDisplaysNow();
  RedrawRulers();
  UpdateUsedSelectGroupsMask();
  SetMixerOrderToMTTrackOrder();
  DrawRegionsTitle(1, 1);
  RecomputeUsedRegionGroups();
  UpdateReservedOutputFlags();
  RefreshBusUsageTables();
  // Files below version 11 have their EQ values converted before the mixer is brought in line with
  // the automation.
  if (L.version < kEdlVersion) ConvertLegacyEqValues(1);
  ResyncMixerWithAutomation(1);
  RecomputeMixerSolos();
  NotifyFxBitResolutionChanged(Working.sessionBits);
  NotifyFxSampleRateChanged(static_cast<int>(SessionSampleRate));
  NotifyFxSyncSettingsChanged();
  NotifyFxTempoChanged(0);
  NotifyFxTempoMapChanged();
  // Reads by SessionPath, so an open that is to be remembered must have set the path before it
  // gets here.
  ReadUndoIndexFile(SessionPath);
  // Cleared last, so whatever the steps above did to the flag, a freshly loaded session starts as
  // unmodified.
  SessionModified = false;
}

// The failure path of an apply walk: the message, an empty session.
void FailLoad(EdlLoad& L, const char* text) {
  ShowWarning(text);
  EdlTables.regionCount = 0;
  CloseSession(1, 1, 1);
  if (L.undo || UndoLoadCounter != 0) {
    // The emptied session must not be saved over the file it came from.
    SessionPath[0] = 0;
    SessionFileTitle[0] = 0;
    EdlRestoreFailed = 1;
    DrawMultiTrackTitle(0);
  }
}

// The apply walk with the MultiTrack held: no whole-view redraw while the
// tables are half read, and, for an open, no cursor line. FinishLoad then
// draws the loaded session once.
bool ReadSectionsHeld(EdlLoad& L, bool opening) {
  // The earlier values are put back instead of zeros, so a caller that already held the view keeps
  // it held. This happens on failure too, before FailLoad runs.
  const SessionLoadFlagsRecord before = SessionLoadFlags;
  SessionLoadFlags.wholeViewRedrawInhibit = 1;
  if (opening) SessionLoadFlags.sessionOpening = 1;
  bool ok = ReadEdlSections(L);
  SessionLoadFlags.wholeViewRedrawInhibit = before.wholeViewRedrawInhibit;
  SessionLoadFlags.sessionOpening = before.sessionOpening;
  return ok;
}

}  // namespace

const char* ReadEdlFileImage(const char* path, std::vector<uint8_t>* image) { return LoadFileImage(path, image); }

int WalkMixTemplateSharedSections(const uint8_t* data, uint32_t size, uint32_t pos, int32_t signalFlowPairs,
                                  bool apply, const char* path) {
  EdlLoad L;
  // No header is read here, so conversion stays false and the sections are held to the current
  // layout's limits.
  memset(&L, 0, sizeof L);
  L.data = data;
  L.size = size;
  L.pos = pos;
  L.path = path;
  L.apply = apply;
  L.loadFx = true;
  L.inputs = signalFlowPairs;
  for (int i = 0; i < kFxMaxPlugIns; i++) L.map[i] = kFxMissingPlugInBase + i;
  // The plug-in sections are required. The later ones are optional, but keep their order: the
  // track offsets depend on the count that RECORD TEMPLATE leaves in L.
  bool ok = ReadFxParamData(L) && ReadFxPatchData(L);
  if (ok && !AtEnd(L)) ok = ReadRecordTemplate(L);
  if (ok && !AtEnd(L)) ok = ReadRecordTemplateOffsets(L);
  if (ok && !AtEnd(L)) ok = ReadMixerGroups(L);
  if (ok && !AtEnd(L)) ok = ReadSignalFlow(L);
  return ok ? 0 : 1;
}

int WalkBlendSectionsToCues(const uint8_t* data, uint32_t size, uint32_t pos, std::vector<ControlTrackEntry>* cues) {
  EdlLoad L;
  memset(&L, 0, sizeof L);
  L.data = data;
  L.size = size;
  if (!CheckHeader(L)) return 1;   // the file's layout, for the patch rows
  L.pos = pos;
  // Apply stays false, so the sections on the way are just checked. Cues are added as each cue
  // section passes, so after a result of 1 the vector may already hold some of them.
  L.cuesOut = cues;
  for (int i = 0; i < kFxMaxPlugIns; i++) L.map[i] = kFxMissingPlugInBase + i;
  if (AtEnd(L)) return 0;
  if (!ReadFxParamData(L)) return 1;
  if (AtEnd(L)) return 0;
  if (!ReadFxPatchData(L)) return 1;
  if (AtEnd(L)) return 0;
  if (!ReadBuildMixData(L)) return 1;
  if (AtEnd(L)) return 0;
  if (!Section(L, "TIMELINE DATA", 20)) return 1;
  L.pos += 20;
  if (AtEnd(L)) return 0;
  if (!ReadLocatePoints(L)) return 1;
  if (AtEnd(L)) return 0;
  if (!ReadLibraryData(L)) return 1;
  if (AtEnd(L)) return 0;
  return ReadCueSections(L) ? 0 : 1;
}

int OpenSessionFile(const char* path, int remember) {
  char chosen[MAX_PATH];
  if (!path) {
    char folder[MAX_PATH];
    if (LastSessionFolder[0]) lstrcpynA(folder, LastSessionFolder, MAX_PATH);
    else snprintf(folder, sizeof folder, "%sAudio\\", Shell.programFolder);
    chosen[0] = 0;
    if (!RunSessionOpenDialog("Open Session File", folder, chosen)) {
      ActivateMainView();
      return 1;
    }
    path = chosen;
  } else {
    // Works on its own copy, so the name stays the same even if the caller's buffer changes while
    // the old session is closed.
    lstrcpynA(chosen, path, MAX_PATH);
    path = chosen;
  }

  // A file that cannot be read or fails its checks leaves the session as it is.
  HCURSOR oldCursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  std::vector<uint8_t> image;
  const char* problem = LoadFileImage(path, &image);
  EdlLoad L;
  SetupLoad(L, image, path);
  if (!problem && !CheckEdlImage(L)) problem = ProblemText(L.problem);
  SetCursor(oldCursor);
  if (problem) {
    ShowWarning(problem);
    return 1;
  }

  // A non-zero result ends the open here, before anything of the new file is applied.
  if (CloseSession(1, 0, 0) != 0) return 1;
  // Closing may have saved the session, even into this very file: read it again.
  oldCursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  image.clear();
  problem = LoadFileImage(path, &image);
  SetupLoad(L, image, path);
  if (!problem && !CheckEdlImage(L)) problem = ProblemText(L.problem);
  if (problem) {
    SetCursor(oldCursor);
    // The old session is already closed at this point, so a failure can no longer leave it in
    // place as the first check did; FailLoad ends with an empty one.
    FailLoad(L, problem);
    return 1;
  }
  if (remember) {
    RememberSessionPath(path);
    AddRecentSession(path);
  }
  EdlRestoreFailed = 0;
  L.apply = true;
  L.problem = 0;
  // Run again to reset what the check walk left in L. ReadMixer may have turned conversion on
  // late, and the sections before the mixer must be applied under the same rule they were checked
  // with.
  CheckHeader(L);
  ApplyHeader(L);
  bool ok = ReadSectionsHeld(L, true);
  SetCursor(oldCursor);
  if (!ok) {
    FailLoad(L, ProblemText(L.problem));
    return 1;
  }
  FinishLoad(L, true);
  return 0;
}

int RestoreEdlUndoState(const char* path) {
  char file[MAX_PATH];
  lstrcpynA(file, path, MAX_PATH);
  std::vector<uint8_t> image;
  const char* problem = LoadFileImage(file, &image);
  EdlLoad L;
  SetupLoad(L, image, file);
  if (!problem && !CheckEdlImage(L)) problem = ProblemText(L.problem);
  if (problem) {
    ShowWarning(problem);
    return 1;
  }
  int kind = ReadLeInt32(image.data() + kEdlWordUndoKind * 4);
  // Kind 0 is an ordinary session file, so it is opened whole, without becoming the remembered
  // session.
  if (kind == 0) return OpenSessionFile(file, 0);

  bool soloFollowed = MixerSolo.followsHotTrack != 0;
  // Raised for the whole restore, so that code testing the counter knows an undo load is running.
  // It is lowered by the same amount on both ways out, after FailLoad or FinishLoad has tested it.
  UndoLoadCounter += kind;
  HCURSOR oldCursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  ClearEdlTablesKeepFiles();
  L.apply = true;
  L.undo = true;
  L.problem = 0;
  // Kind 2 brings back the effects, kind 4 the module data, kinds 5 and 6 the sound files, and 7
  // and above all three. Other kinds load none of them; the remaining sections are applied in each
  // case.
  L.loadFiles = kind >= 5;
  L.loadFx = kind == 2 || kind >= 7;
  L.loadModule = kind == 4 || kind >= 7;
  // Handles are closed before the walk, because ReadFileData overwrites the records that hold them
  // and they could not be closed afterwards.
  if (L.loadFiles) CloseSoundFileHandles();
  if (L.loadFx) ClearAllFxPatches();
  CheckHeader(L);
  ApplyHeader(L);
  bool ok = ReadSectionsHeld(L, false);
  SetCursor(oldCursor);
  if (!ok) {
    FailLoad(L, ProblemText(L.problem));
    UndoLoadCounter -= kind;
    return 1;
  }
  FinishLoad(L, L.loadFx);
  // Solo-follows-hot-track is started anew if it was on before the restore, after clearing the
  // solos the load may have left.
  if (soloFollowed) {
    ClearAllMixerSolos(1);
    StartSoloFollowsHotTrack();
  }
  UndoLoadCounter -= kind;
  return 0;
}

// ---------------------------------------------------------------------------
// A session file read for a Library: the check walk of the opener over the
// sections up to REG GRP NAMES, then the two tables copied out of the image.

int ReadLibraryEdlFile(const char* path, int library, char (*groupNames)[kGroupNameBytes]) {
  std::vector<uint8_t> image;
  const char* problem = LoadFileImage(path, &image);
  if (problem == kOpenText) return kLibraryEdlOpen;
  if (problem == kAllocText) return kLibraryEdlAlloc;
  if (problem) return kLibraryEdlRead;
  EdlLoad L;
  SetupLoad(L, image, path);
  L.apply = false;
  // A file that ends before the group names is a failed read; a wrong tag,
  // size or value is the format's.
  auto failed = [&L] {
    return L.problem == kEdlAlloc ? kLibraryEdlAlloc : L.ranOut ? kLibraryEdlRead : kLibraryEdlFormat;
  };
  if (!CheckHeader(L) || !ReadSessionFormat(L)) return failed();
  // The walk moves on past each section, so the starts of the two wanted ones are noted for
  // copying after the checks.
  const uint32_t fileData = L.pos;
  if (!ReadFileData(L)) return failed();
  const uint32_t regionData = L.pos;
  // With apply false, ReadRegionData and the list reader leave the current session's tables alone.
  // The MT entries, order and mixer are walked because the group names can be found only by
  // stepping over them.
  if (!ReadRegionData(L) || !ReadListSections(L, kTableMtEntries) || !ReadTrackOrderAndLayers(L) ||
      !ReadMixer(L))
    return failed();
  if (AtEnd(L)) return kLibraryEdlRead;
  const uint32_t textureBytes = static_cast<uint32_t>(L.tracks) * static_cast<uint32_t>(L.textureValues) * 4;
  if (!Section(L, "MT TRACK TXTURE", 16 + static_cast<uint64_t>(textureBytes))) return failed();
  L.pos += 16 + textureBytes;
  if (AtEnd(L)) return kLibraryEdlRead;
  // Read into a local array, so the caller's names are not changed if a later step fails.
  char names[kRegionGroupNames][kGroupNameBytes];
  L.apply = true;   // ReadNames writes only the names given to it
  if (!ReadNames(L, "REG GRP NAMES", kRegionGroupNames, names)) return failed();

  // The checks passed: counts and every index are sound.
  const int32_t files = ReadLeInt32(image.data() + fileData + 16);
  const int32_t regions = ReadLeInt32(image.data() + regionData + 16);
  // Both tables are grown before either is cleared, so a failed allocation returns before the
  // Library's old records are wiped.
  if (GrowLibraryTable(kTableSoundFiles, files + 1, library) != 0 ||
      GrowLibraryTable(kTableRegions, regions + 1, library) != 0)
    return kLibraryEdlAlloc;
  LibraryTableSet& t = LibraryTables[library];
  ClearTableBytes(t.soundFiles, t.soundFileCapacity * sizeof(SoundFileRecord));
  ClearTableBytes(t.soundFileList, t.soundFileCapacity * sizeof(int32_t));
  ClearTableBytes(t.regions, t.regionCapacity * sizeof(RegionRecord));
  ClearTableBytes(t.regionList, t.regionCapacity * sizeof(int32_t));
  memcpy(t.soundFiles, image.data() + fileData + 24, static_cast<size_t>(files) * sizeof(SoundFileRecord));
  memcpy(t.regions, image.data() + regionData + 28, static_cast<size_t>(regions) * sizeof(RegionRecord));
  // As in the opener, the counts cover used slots up to the end record, while free slots keep
  // their places so that the indexes in the Regions still fit.
  t.soundFileCount = t.regionCount = 0;
  for (int32_t i = 0; i < files && t.soundFiles[i].state != kEndRecord; i++) {
    SoundFileRecord& r = t.soundFiles[i];
    if (r.state != 1) continue;
    r.path[sizeof r.path - 1] = 0;
    r.streamHandle = r.readHandle = kMissing;   // handles of another run mean nothing
    t.soundFileCount++;
  }
  for (int32_t i = 0; i < regions && t.regions[i].state != kEndRecord; i++) {
    RegionRecord& r = t.regions[i];
    if (r.state != 2) continue;
    r.name[sizeof r.name - 1] = 0;
    r.ramAudio = r.ramPeaks = r.framesInRam = 0;
    t.regionCount++;
  }
  memcpy(groupNames, names, sizeof names);
  return 0;
}
