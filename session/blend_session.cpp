// Blending another session file into the current one (see close_and_blend.h).
// User-interface thread only.
//
// The file is read whole and walked section by section (the layout is the
// EdlFile's, beside its writer); every count, record size, index and offset
// is checked against the bytes actually read before it is used.
#include "session/close_and_blend.h"
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "editing/editing_services.h"
#include "mixer/mixer_services.h"
#include "session/edl_file.h"
#include "session/session_records.h"
#include "session/edl_undo.h"
#include "session/edl_undo_calls.h"
#include "session/region_groups.h"
#include "session/region_table.h"
#include "session/sound_file_table.h"
#include "session/views_and_buffers.h"
#include "shell/shell_services.h"

// Merges a session file into the open session: the file's tracks go to rows counted from the
// HotTrack row, and its times move later by the MT cursor. BlendSessionFile reads the file into
// one BlendReader, checks header and sample rate, then runs the steps in file order, because they
// share one read cursor. BlendState carries results between steps: the new region numbers, and
// which tracks were empty before or received a section. A failing step stops the rest, and
// FinishBlend still brings mixer, automation and views in line with what was merged.
int BlendInProgress = 0;

// The product is formed in 64 bits because the top of the older scale does not fit once raised:
// 21,474,836 becomes 2,147,483,600, while 21,474,837 and above give the int32 maximum.
int32_t BlendedVariSpeed(int32_t factor) {
  if (factor <= 0 || factor >= 50000000) return factor;
  int64_t raised = int64_t(factor) * 100;
  return raised > INT32_MAX ? INT32_MAX : int32_t(raised);
}

namespace {


// The file, read whole, and a cursor over it.
struct BlendReader {
  std::string bytes;
  size_t at = 0;
  // The first test keeps the subtraction from wrapping when a caller has set the cursor past the
  // end. Left(0) therefore asks just whether the cursor is still within the file.
  bool Left(size_t n) const { return at <= bytes.size() && bytes.size() - at >= n; }
  // On failure neither the output nor the cursor changes, so a caller can still try something else
  // at the same place.
  bool Take(void* out, size_t n) {
    if (!Left(n)) return false;
    memcpy(out, bytes.data() + at, n);
    at += n;
    return true;
  }
  bool Int(int32_t* v) { return Take(v, 4); }
  bool Skip(size_t n) {
    if (!Left(n)) return false;
    at += n;
    return true;
  }
  // The 16-byte tag at the cursor is text (15 characters compared).
  bool TagIs(const char* text) const {
    return Left(16) && memcmp(bytes.data() + at, text, 15) == 0;
  }
  // The cursor moves only on a match, which lets BlendAutomation probe for an optional section and
  // go on to the next tag if it is absent. The sixteenth byte is passed over without being
  // compared.
  bool TakeTag(const char* text) {
    if (!TagIs(text)) return false;
    at += 16;
    return true;
  }
  bool AtEnd() const { return at >= bytes.size(); }
};

// Succeeds only if every byte arrived; a short read counts as failure. Files of 1 GiB (0x40000000
// bytes) or more are refused before memory is taken. An empty file succeeds here and is turned
// down later, when the header cannot be read.
bool ReadWhole(const char* path, std::string* out) {
  HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  bool ok = GetFileSizeEx(f, &size) && size.QuadPart < 0x40000000;
  if (ok) {
    out->resize(size_t(size.QuadPart));
    DWORD got = 0;
    ok = out->empty() || (ReadFile(f, &(*out)[0], DWORD(out->size()), &got, nullptr) && got == out->size());
  }
  CloseHandle(f);
  return ok;
}

// The greatest end plus SoftEdge-out of the last entry of any input track.
SamplePosition SessionEnd() {
  uint32_t end = 0;
  for (int t = 0; t < kInputTracks; ++t) {
    int n = EdlTables.mtCount[t];
    if (n <= 0 || !EdlTables.mt[t]) continue;
    const MtEntry& e = EdlTables.mt[t][n - 1];
    uint32_t v = e.end + uint32_t(e.softEdgeOut > 0 ? e.softEdgeOut : 0);
    if (v > end) end = v;
  }
  return end;
}

enum BlendError { kBlendOk, kBlendReadError, kBlendFormat, kBlendMemory, kBlendRate, kBlendConflict };

const char* BlendErrorText(BlendError e) {
  switch (e) {
    case kBlendReadError: return "Trouble Reading File!";
    case kBlendFormat: return kIncorrectFormatText;
    case kBlendMemory: return "Trouble Allocating Edl Buffers!";
    case kBlendRate: return "SampleRate Mismatch!\nOperation Canceled.";
    case kBlendConflict: return "Sequence Entry Conflict!\nOperation Cancelled.";
    default: return "";
  }
}

// Everything the steps share besides the reader. The positions and emptyBefore describe the
// session as it was before the merge and must not be refreshed during it.
struct BlendState {
  int hotRow;
  SamplePosition cursor;
  SamplePosition sessionEnd;
  int fileInputs, fileRtns, fileOutputs, fileVideo, fileControl;
  std::vector<int> regionMap;   // file Region -> new Region, -1 none
  // Tracks that had no entries before the merge. Only these take the file's label and texture and
  // have their layer set to 0; a track already in use keeps its own.
  bool emptyBefore[kInputTracks];
  // Set by BlendEntries for each target whose section was walked, even if all its entries were
  // skipped. Labels, mix and automation go only to these tracks.
  bool received[kInputTracks];
};

// The input track that file input k goes to, or -1.
int TargetTrack(const BlendState& s, int k) {
  int row = s.hotRow + k;
  if (k < 0 || row < 0 || row >= kTrackRows) return -1;
  int track = MtTrackOrder[row];
  return track >= 0 && track < kInputTracks ? track : -1;
}

// Adds the file's regions to the session and records the index each one received. The file records
// themselves are kept only long enough to look up each region's path.
BlendError BlendFilesAndRegions(BlendReader* r, BlendState* s) {
  int32_t n, size;
  r->at = kEdlFileDataOffset;
  if (!r->TakeTag("FILE DATA      ") || !r->Int(&n) || !r->Int(&size) || size != 340 || n < 0) return kBlendFormat;
  // The count is held against the bytes present before the vector is sized, so a wrong count
  // cannot ask for a huge allocation.
  if (!r->Left(size_t(n) * 340)) return kBlendReadError;
  std::vector<SoundFileRecord> files(static_cast<size_t>(n));
  if (n) r->Take(files.data(), size_t(n) * 340);
  int32_t number;
  if (!r->TakeTag("REGION DATA    ") || !r->Int(&n) || !r->Int(&size) || !r->Int(&number) || size != 204 || n < 0)
    return kBlendFormat;
  if (!r->Left(size_t(n) * 204)) return kBlendReadError;
  std::vector<RegionRecord> regions(static_cast<size_t>(n));
  if (n) r->Take(regions.data(), size_t(n) * 204);
  // Every region starts as -1. Those skipped below, those after the end record and those AddRegion
  // turns down stay that way, and BlendEntries then leaves out the entries that use them.
  s->regionMap.assign(regions.size(), -1);
  for (size_t i = 0; i < regions.size(); ++i) {
    RegionRecord& g = regions[i];
    if (g.state == kEndRecord) break;
    if (g.state != 2 || g.soundFile == kMissing) continue;
    if (g.soundFile < 0 || size_t(g.soundFile) >= files.size() || files[size_t(g.soundFile)].state != 1) continue;
    SoundFileRecord& f = files[size_t(g.soundFile)];
    // Path and name are raw file bytes, so both are terminated before they are used as strings.
    f.path[sizeof f.path - 1] = 0;
    g.name[sizeof g.name - 1] = 0;
    // A position of -1 is a marker rather than a time and must not be shifted by the cursor.
    int32_t position = g.timelinePosition == -1 ? -1 : int32_t(uint32_t(g.timelinePosition) + s->cursor);
    int index = -1;
    if (AddRegion(f.path, g.name, g.start, g.end, position, &index) == 0) s->regionMap[i] = index;
  }
  return kBlendOk;
}

// Walks the track sections up to the closing one. A section header is 32 bytes: a 16-byte tag,
// which is not compared, then count, record size, layer and track.
BlendError BlendEntries(BlendReader* r, BlendState* s) {
  for (;;) {
    size_t start = r->at;
    int32_t n, size, layer, track;
    if (!r->Skip(16) || !r->Int(&n)) return kBlendFormat;
    if (n == -1) {
      // The closing section takes a full 32 bytes although only its count is read. Left(0) then
      // confirms that the file holds all of it.
      r->at = start + 32;
      if (!r->Left(0)) return kBlendFormat;
      return kBlendOk;
    }
    if (!r->Int(&size) || !r->Int(&layer) || !r->Int(&track) || size != 84 || n < 0) return kBlendFormat;
    if (!r->Left(size_t(n) * 84)) return kBlendReadError;
    const MtEntry* entries = reinterpret_cast<const MtEntry*>(r->bytes.data() + r->at);
    // The cursor passes the records before any test that may skip the section, so each continue
    // below lands on the next header.
    r->at += size_t(n) * 84;
    if (layer != 0 || track < 0 || track >= kInputTracks) continue;
    int target = TargetTrack(*s, track);
    if (target < 0) continue;
    // A track that already has entries is acceptable only when the blend starts at or after the
    // session's end. With a session end of 1050, a cursor at 1000 is a conflict and one at 1050 is
    // not.
    if (EdlTables.mtCount[target] > 0 && s->cursor < s->sessionEnd) return kBlendConflict;
    int row = s->hotRow + track;
    for (int32_t i = 0; i < n; ++i) {
      MtEntry e;
      // The records lie at an arbitrary byte offset in the file, so each is copied out rather than
      // read in place, where it might be misaligned.
      memcpy(&e, entries + i, sizeof e);
      if (e.kind == kEndRecord) break;
      if (e.region < 0 || size_t(e.region) >= s->regionMap.size() || s->regionMap[size_t(e.region)] < 0) continue;
      // AddMtEntry is given the row, not the track. The file's region number is replaced by the
      // new one, and an entry at 48000 blended at cursor 96000 starts at 144000.
      if (AddMtEntry(0, row, e.start + s->cursor, s->regionMap[size_t(e.region)], 0, 0, 0, e.softEdgeIn,
                     e.softEdgeOut, BlendedVariSpeed(e.variSpeed), e.offset, e.reverse, 1))
        return kBlendConflict;
    }
    AllocTrackSourceBuffer(0, target, 1);
    s->received[target] = true;
  }
}

// Track order, layers, labels and the static mix of the blended inputs.
BlendError BlendMixer(BlendReader* r, BlendState* s) {
  int tracks = s->fileInputs + s->fileRtns + s->fileOutputs + s->fileVideo + s->fileControl;
  if (!r->TakeTag("MT TRACK ORDER ") || !r->Skip(size_t(tracks) * 4)) return kBlendFormat;
  if (!r->TakeTag("MT TRACK LAYER ")) return kBlendFormat;
  // The file's layer numbers are read only to move the cursor. Only layer 0 entries are blended,
  // so a track that was empty is set to layer 0.
  for (int k = 0; k < s->fileInputs; ++k) {
    int32_t layer;
    if (!r->Int(&layer)) return kBlendFormat;
    int t = TargetTrack(*s, k);
    if (t >= 0 && s->emptyBefore[t]) SessionLayout.trackLayer[t] = 0;
  }
  int32_t length;
  if (!r->TakeTag("MIXER LABELS   ") || !r->Int(&length) || length < 0 || !r->Left(size_t(length)))
    return kBlendFormat;
  const char* labels = r->bytes.data() + r->at;
  // The length stored in the file limits the loop as well: a shorter block leaves the remaining
  // labels alone, and a longer one is passed over by the jump after the loop.
  for (int k = 0; k < s->fileInputs && size_t(k + 1) * kMixerLabelBytes <= size_t(length); ++k) {
    int t = TargetTrack(*s, k);
    if (t < 0 || !s->emptyBefore[t] || !s->received[t]) continue;
    memcpy(MixerLabels[t], labels + size_t(k) * kMixerLabelBytes, kMixerLabelBytes);
    MixerLabels[t][kMixerLabelBytes - 1] = 0;
  }
  r->at += size_t(length);
  if (!r->TakeTag("MIXER TEMPLATE ") || !r->Int(&length) || length < 0 || !r->Left(size_t(length)))
    return kBlendFormat;
  const char* mix = r->bytes.data() + r->at;
  constexpr size_t kRowBytes = kMixerParamCount * 4;
  for (int k = 0; k < s->fileInputs && k < kMixerChannelCount && size_t(k + 1) * kRowBytes <= size_t(length); ++k) {
    int t = TargetTrack(*s, k);
    if (t < 0 || !s->received[t]) continue;
    // The file's row is placed in mixerValues under the file input k, while the static mix is
    // addressed by the session track t. The two differ whenever the target is not track k.
    memcpy(SessionLayout.mixerValues[k], mix + size_t(k) * kRowBytes, kRowBytes);
    // The last argument is 100 for a track that was empty before the blend and 103 for one that
    // already had entries.
    CopyMixerChannelSettings(t, s->cursor, MixerParams.staticMix[t], SessionLayout.mixerValues[k],
                             s->emptyBefore[t] ? 100 : 103);
  }
  r->at += size_t(length);
  ClearUnsetMixerValues();
  return kBlendOk;
}

// The optional part: textures and group names, automation. The file may end
// before any of them.
BlendError BlendAutomation(BlendReader* r, BlendState* s) {
  if (r->AtEnd()) {
    // Without group names in the file, ClearRegionGroup runs; the same happens when the file ends
    // right after the textures.
    ClearRegionGroup(0);
    return kBlendOk;
  }
  if (r->TakeTag("MT TRACK TXTURE")) {
    int values = 1;
    int tracks = s->fileInputs + s->fileRtns + s->fileOutputs + s->fileVideo + s->fileControl;
    for (int k = 0; k < tracks; ++k) {
      int32_t texture;
      if (!r->Int(&texture) || !r->Skip(size_t(values - 1) * 4)) return kBlendFormat;
      // All tracks in the file have a texture value that must be read to reach the next section,
      // but only inputs have a target. Values outside 0 to 20 are ignored.
      int t = k < s->fileInputs ? TargetTrack(*s, k) : -1;
      if (t >= 0 && s->emptyBefore[t] && texture >= 0 && texture <= 20) MtTrackTexture[t] = texture;
    }
  }
  if (r->AtEnd()) {
    ClearRegionGroup(0);
    return kBlendOk;
  }
  int32_t count, width;
  // Both blocks of group names are checked for their exact size and then skipped; the session's
  // own names stay.
  if (!r->TakeTag("REG GRP NAMES  ") || !r->Int(&count) || !r->Int(&width) || count != 31 || width != 48 ||
      !r->Skip(31 * 48))
    return kBlendFormat;
  if (r->AtEnd()) return kBlendOk;
  if (!r->TakeTag("SEL GRP NAMES  ") || !r->Int(&count) || !r->Int(&width) || count != 30 || width != 48 ||
      !r->Skip(30 * 48))
    return kBlendFormat;
  if (r->AtEnd()) return kBlendOk;
  for (;;) {
    size_t start = r->at;
    int32_t n, size, layer, channel;
    if (!r->Skip(16) || !r->Int(&n)) return kBlendFormat;
    if (n == -1) {
      r->at = start + 32;
      return r->Left(0) ? kBlendOk : kBlendFormat;
    }
    if (!r->Int(&size) || !r->Int(&layer) || !r->Int(&channel) || size != 64 || n < 1) return kBlendFormat;
    if (!r->Left(size_t(n) * 64)) return kBlendReadError;
    const char* records = r->bytes.data() + r->at;
    r->at += size_t(n) * 64;
    if (layer != 0 || channel < 0 || channel >= s->fileInputs) continue;
    int t = TargetTrack(*s, channel);
    if (t < 0 || !s->received[t]) continue;
    // New entries go behind the existing ones and are put in order later by FinishBlend. With 10
    // present and 5 in the file, of which the fourth is an end record, the count becomes 13.
    int have = EdlTables.automationCount[t];
    if (GrowEdlTable(kTableAutomation, have + n, 0, t)) return kBlendMemory;
    // Fetched after the table has grown, so that the pointer is right even if growing moved the
    // list.
    AutomationEntry* list = EdlTables.automation[t];
    int added = 0;
    for (int32_t i = 0; i < n; ++i) {
      AutomationEntry a;
      memcpy(&a, records + size_t(i) * 64, 64);
      if (a.kind == kEndRecord) break;
      a.position += s->cursor;
      list[have + added++] = a;
    }
    memset(&list[have + added], 0xFF, sizeof(AutomationEntry));
    EdlTables.automationCount[t] = have + added;
  }
}

// The file's cues at p on (the sections between are passed over), appended
// and sorted with the session's.
BlendError BlendCues(BlendReader* r, BlendState* s) {
  if (r->bytes.size() > UINT32_MAX) return kBlendFormat;
  std::vector<ControlTrackEntry> cues;
  if (WalkBlendSectionsToCues(reinterpret_cast<const uint8_t*>(r->bytes.data()), static_cast<uint32_t>(r->bytes.size()),
                              static_cast<uint32_t>(r->at), &cues) != 0)
    return kBlendFormat;
  r->at = r->bytes.size();
  for (ControlTrackEntry& e : cues) {
    // The sum is made in 64 bits so that a cue pushed beyond the timeline stops at kTimelineEnd
    // instead of wrapping round to an early position.
    const uint64_t at = uint64_t(e.position) + s->cursor;
    e.position = static_cast<SamplePosition>(at < kTimelineEnd ? at : kTimelineEnd);
  }
  return AppendControlTrackEntries(cues.data(), static_cast<int>(cues.size())) == 0 ? kBlendOk : kBlendMemory;
}

// Also runs after a merge that failed part way, since tables have changed by then. Automation is
// sorted before the mixer is matched to it, because the blend appended entries without regard to
// their time.
void FinishBlend() {
  RecheckSoundFileHeaders();
  RemapPlugInAutomationSlots();
  SortAllAutomationLists();
  RedrawMtView();
  UpdateReservedOutputFlags();
  ResyncMixerWithAutomation(1);
  RecomputeMixerSolos();
}

}  // namespace

int BlendSessionFile(const char* path) {
  char chosen[MAX_PATH];
  if (!path) {
    char folder[MAX_PATH];
    lstrcpynA(folder, Working.sessionFolder, MAX_PATH);
    if (!folder[0]) snprintf(folder, sizeof folder, "%sAudio", Shell.programFolder);
    lstrcpyA(DialogTitleText, "Blend Session File");
    if (!OpenFileDialog("", folder, kDialogFilterList, 3, ".edl", false, Shell.mainWindow, true)) return 1;
    lstrcpynA(chosen, DialogOpenFileName, MAX_PATH);
    path = chosen;
  }
  ActivateView(Shell.mainWindow);
  BlendState s = {};
  // Measured before anything is added; taken later, it would include the blended entries and upset
  // the conflict test.
  s.sessionEnd = SessionEnd();
  // The undo state is what takes a failed blend back: it is written whatever
  // the Auto EDL Undo option, and the blend does not start without it.
  lstrcpynA(EdlUndoLabel, "_Blend-Session", sizeof EdlUndoLabel);
  if (!SaveEdlUndoStateForced(0, kUndoWholeSession)) return 1;

  BlendReader r;
  if (!ReadWhole(path, &r.bytes)) {
    ShowWarning("Trouble Opening File!\n(File Possibly No Longer Exists)");
    return 1;
  }
  BlendError error = kBlendOk;
  int32_t words[kEdlHeaderBytes / 4];
  if (!r.Take(words, kEdlHeaderBytes)) error = kBlendReadError;
  else if (_strnicmp(r.bytes.data(), kEdlMagic, sizeof kEdlMagic - 1) != 0 ||
           uint32_t(words[kEdlWordVersion]) > kEdlVersion || words[kEdlWordOne] != 1 || words[kEdlWordParams] != 120)
    error = kBlendFormat;
  if (!error) {
    s.fileInputs = words[33];
    s.fileRtns = words[34];
    s.fileOutputs = words[35];
    s.fileVideo = words[36];
    s.fileControl = words[37];
    if (s.fileInputs < 0 || s.fileRtns < 0 || s.fileOutputs < 0 || s.fileVideo < 0 || s.fileControl < 0 ||
        s.fileInputs + s.fileRtns + s.fileOutputs + s.fileVideo + s.fileControl > 256)
      error = kBlendFormat;
  }
  int32_t rate = 0;
  if (!error && (!r.TakeTag("SESSION FORMAT ") || !r.Int(&rate))) error = kBlendFormat;
  // Positions are counted in samples and are not converted, so the rates must be equal. This is
  // settled before the merge begins, while the session is still untouched.
  if (!error && uint32_t(rate) != SessionSampleRate) error = kBlendRate;
  // Tells the error path whether session tables may have changed; if not, FinishBlend is not
  // needed.
  bool merging = false;
  if (!error) {
    merging = true;
    s.hotRow = HotTrackRow;
    s.cursor = MtCursor;
    BlendInProgress = 1;
    // Has to come before BlendEntries, which fills these tracks.
    for (int t = 0; t < kInputTracks; ++t) s.emptyBefore[t] = EdlTables.mtCount[t] <= 0;
    ++MtRedrawSuspendCount;
    error = BlendFilesAndRegions(&r, &s);
    if (!error) error = BlendEntries(&r, &s);
    // Reached whether or not the two steps succeeded, so the suspend count stays balanced.
    --MtRedrawSuspendCount;
    if (!error) error = BlendMixer(&r, &s);
    if (!error) error = BlendAutomation(&r, &s);
    // Bytes left after the automation hold the cues; a file that ends earlier simply has none.
    if (!error && !r.AtEnd()) error = BlendCues(&r, &s);
  }
  if (error) {
    ShowWarning(BlendErrorText(error));
    BlendInProgress = 0;
    if (merging) FinishBlend();
    DrawMtCursorLine(-1);
    return 1;
  }
  FinishBlend();
  BlendInProgress = 0;
  DrawMtCursorLine(-1);
  SessionModified = true;
  return 0;
}
