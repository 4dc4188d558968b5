// The record meter slots: arming and disarming, the input sources with
// their claims (both sides of a device for a stereo pair, one side for a
// mono meter, an input channel for a mixer source), the record file names
// of every meter, the record input levels and the record template that
// Ctrl-arming rebuilds. User-interface thread.
#include <cstdio>
#include <cstring>
#include "editing/editing_services.h"
#include "editing/multitrack_view.h"
#include "engine/engine_services.h"
#include "engine/engine_state.h"
#include "engine/engine_stop.h"
#include "engine/record_files.h"
#include "engine/record_multitake.h"
#include "engine/wave_devices.h"
#include "mixer/mixer_labels.h"
#include "mixer/mixer_params.h"
#include "mixer/mixer_services.h"
#include "session/session_format.h"
#include "session/edl_file.h"
#include "session/session_services.h"
#include "session/wave_files.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "shell/view_windows.h"

// Binds tracks to record meters. ArmRecordTrack takes a free slot, claims an input source for it,
// derives and resolves its file name and gets its buffers; DisarmRecordTrack remembers the source
// and gives everything back. RecordMeters (a slot is free while its track is -1), ActiveMeterSlots
// (armed slots in row order, padded with -1) and the claim tables describe the same arming and
// must change together. Track -2 stands for the SoundFile meter, which excludes track meters. A
// name is derived first, then resolved against the other meters and the file on disk.
char SoundFileRecordName[MAX_PATH];
uint32_t SoundFileRecordRate = 44100;
int32_t SoundFileRecordBits = 16;
RecordSetupWorkingRecord RecordSetupWorking = {"", 44100, 16, 2};

// Nonzero while a meter holds that side. A stereo meter sets both sides, so two mono meters can
// share a device but a stereo one needs it whole.
static int32_t DeviceClaims[kWaveSlotCount][2];   // left, right
// One claim per channel, whatever its stereo or mono code: two meters cannot record the two sides
// of one channel.
static int32_t ChannelClaims[kInputTracks];
// The source claimed last, where AssignMeterSource goes on searching when the requested one is not
// free.
static int32_t LastSourceCode = -1, LastSourceIndex = -1;
// The source each track (and, last, the SoundFile meter) had when disarmed.
static int32_t RememberedCode[25] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                     -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
// Indexed through LevelIndexOf, like the codes; -1 in either table means that nothing is
// remembered.
static int32_t RememberedIndex[25] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                      -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
static int32_t ArmedTracks[kInputTracks];

static const char kRecordNameTooLong[] = "Record File Name Is Too Long!\nShorten The Track Label Or The Record Path.";

// Gives the SoundFile meter, whose track number -2 is no array index, its own place in the
// 25-entry tables.
static int LevelIndexOf(int track) { return track == -2 ? kSfMeterLevel : track; }
static bool IsTrackOrSf(int track) { return track == -2 || (track >= 0 && track < kInputTracks); }

bool SoundFileRecordMode() { return FindMeterSlotOfTrack(-2) >= 0; }

// Also the range check in front of the claim tables. The "no source" pair -1, -1 falls to the
// default and counts as invalid.
bool IsValidMeterSource(int32_t code, int32_t index) {
  switch (code) {
    case kSourceDeviceStereo: case kSourceDeviceLeft: case kSourceDeviceRight:
      return index >= 0 && index < kWaveSlotCount;
    case kSourceChannelStereo: case kSourceChannelLeft: case kSourceChannelRight:
      return index >= 0 && index < kInputTracks;
    default:
      return false;
  }
}

// Needs room for 8 bytes in out. Indexes are shown from 1: the left side of device index 4 becomes
// "D-05L".
void FormatMeterSource(int32_t code, int32_t index, char* out) {
  const char* f = nullptr;
  switch (code) {
    case kSourceDeviceStereo: f = "D-%02uS"; break;
    case kSourceDeviceLeft: f = "D-%02uL"; break;
    case kSourceDeviceRight: f = "D-%02uR"; break;
    case kSourceChannelStereo: f = "C-%02uS"; break;
    case kSourceChannelLeft: f = "C-%02uL"; break;
    case kSourceChannelRight: f = "C-%02uR"; break;
  }
  if (!f || !IsValidMeterSource(code, index)) { strcpy(out, "- - -"); return; }
  snprintf(out, 8, f, static_cast<unsigned>(index + 1));
}

bool DeviceSideClaimed(int device, int right) {
  return device >= 0 && device < kWaveSlotCount && DeviceClaims[device][right ? 1 : 0] != 0;
}
bool ChannelClaimed(int channel) { return channel >= 0 && channel < kInputTracks && ChannelClaims[channel] != 0; }

// Returns the slot number, not the position in the active list. The SoundFile meter is looked for
// in slot 0 alone: it is armed only when no other meter is, and AllocateMeterSlot hands out the
// lowest free slot.
int FindMeterSlotOfTrack(int track) {
  if (track == -2) return RecordMeters[0].track == -2 ? 0 : -1;
  for (int i = 0; i < ArmedMeterCount(); i++)
    if (RecordMeters[ActiveMeterSlots[i]].track == track) return ActiveMeterSlots[i];
  return -1;
}
bool TrackArmedForRecord(int track) { return track >= 0 && FindMeterSlotOfTrack(track) >= 0; }
int IsMtTrackRecordArmed(int track) { return TrackArmedForRecord(track) ? 1 : 0; }
int RecordMetersInUse() { return ArmedMeterCount(); }
// Gives -2 when the SoundFile meter is the armed one, and -1 when nothing is armed.
int FirstArmedRecordTrack() { return ActiveMeterSlots[0] >= 0 ? RecordMeters[ActiveMeterSlots[0]].track : -1; }

// The slot is listed as active here but still looks free until the caller sets its track, so that
// must happen before anything else allocates or searches.
int AllocateMeterSlot() {
  const int n = ArmedMeterCount();
  if (n >= kRecordMeterSlots) return -1;
  for (int s = 0; s < kRecordMeterSlots; s++)
    if (RecordMeters[s].track == -1) {
      // Appended at the end for now; SortActiveMeterSlots puts it in row order afterwards.
      ActiveMeterSlots[n] = s;
      return s;
    }
  return -1;
}

// Works from the source stored in the slot, so it must run before that source is cleared or
// overwritten; otherwise the claim would stay set with no meter holding it.
static void ReleaseSourceClaim(RecordMeterSlot& m) {
  const int32_t c = m.sourceCode, i = m.sourceIndex;
  if (!IsValidMeterSource(c, i)) return;
  if (c == kSourceDeviceStereo) DeviceClaims[i][0] = DeviceClaims[i][1] = 0;
  else if (c == kSourceDeviceLeft) DeviceClaims[i][0] = 0;
  else if (c == kSourceDeviceRight) DeviceClaims[i][1] = 0;
  else ChannelClaims[i] = 0;
}

// Releases the claim and the slot only. Files and buffers must be closed by the caller first, as
// DisarmRecordTrack does.
void FreeMeterSlot(int slot) {
  RecordMeterSlot& m = RecordMeters[slot];
  ReleaseSourceClaim(m);
  for (int i = 0; i < kRecordMeterSlots; i++)
    if (ActiveMeterSlots[i] == slot) {
      // Closes the gap so that the armed slots stay at the front. Freeing slot 0 in {2, 0, 1, -1}
      // moves the entries behind it down and leaves {2, 1, -1, -1}.
      memmove(ActiveMeterSlots + i, ActiveMeterSlots + i + 1, (kRecordMeterSlots - 1 - i) * sizeof(int32_t));
      ActiveMeterSlots[kRecordMeterSlots - 1] = -1;
      break;
    }
  // Track -1 makes the slot available to AllocateMeterSlot again.
  m.track = m.sourceCode = m.sourceIndex = -1;
  m.path[0] = m.setupPath[0] = 0;
  ArmedRecordSlotCount = ArmedMeterCount();
}

// Rebuilds the list from the meters' tracks instead of reordering it, walking the MultiTrack rows
// from the top. A track meter gets into the list only through a row that shows its track.
void SortActiveMeterSlots() {
  int32_t sorted[kRecordMeterSlots];
  int n = 0;
  if (RecordMeters[0].track == -2) sorted[n++] = 0;
  for (int row = 0; row < kMtRowCount && n < kRecordMeterSlots; row++) {
    const int track = MtTrackOrder[row];
    // Rows without an input track cannot have a meter.
    if (track < 0 || track >= kInputTracks) continue;
    for (int s = 0; s < kRecordMeterSlots; s++)
      if (RecordMeters[s].track == track) { sorted[n++] = s; break; }
  }
  for (int i = 0; i < kRecordMeterSlots; i++) ActiveMeterSlots[i] = i < n ? sorted[i] : -1;
}

// The code of a mixer-channel source from the channel's mono mode.
static int32_t ChannelSourceCode(int channel) {
  // The channel's mono mode decides the code: 0 is stereo, 4 is right, and each other value counts
  // as left.
  const int32_t mode = MixerParams.live[channel][kInMonoMode];
  if (mode == 0) return kSourceChannelStereo;
  return mode == 4 ? kSourceChannelRight : kSourceChannelLeft;
}

// Expects a source that is free and a slot that holds no claim: an earlier claim of the slot is
// not released here.
static void Claim(RecordMeterSlot& m, int32_t code, int32_t index) {
  if (code == kSourceDeviceStereo) DeviceClaims[index][0] = DeviceClaims[index][1] = 1;
  else if (code == kSourceDeviceLeft) DeviceClaims[index][0] = 1;
  else if (code == kSourceDeviceRight) DeviceClaims[index][1] = 1;
  else ChannelClaims[index] = 1;
  m.sourceCode = code;
  m.sourceIndex = index;
  m.mono = IsMonoSource(code) ? 1 : 0;
  LastSourceCode = code;
  LastSourceIndex = index;
}

// With the left side of a device claimed, its right side is still free but its stereo pair is not.
static bool SourceFree(int32_t code, int32_t index) {
  if (!IsValidMeterSource(code, index)) return false;
  if (code == kSourceDeviceStereo) return !DeviceClaims[index][0] && !DeviceClaims[index][1];
  if (code == kSourceDeviceLeft) return !DeviceClaims[index][0];
  if (code == kSourceDeviceRight) return !DeviceClaims[index][1];
  return !ChannelClaims[index];
}

// Tries the requested source, then searches upward from the last claimed one for a free source of
// the same kind. The search does not wrap round, and the slot keeps -1, -1 when nothing is found.
// The caller must have released the slot's old claim, because clearing the source here does not.
void AssignMeterSource(int slot, int32_t code, int32_t index) {
  RecordMeterSlot& m = RecordMeters[slot];
  m.sourceCode = m.sourceIndex = -1;
  if (SourceFree(code, index)) {
    // For a channel the side asked for is ignored and taken from its current mono mode. A
    // requested device is not tested for being assigned; AssignMeterInputDevices refuses an
    // unassigned one when a run starts.
    Claim(m, IsChannelSource(code) ? ChannelSourceCode(index) : code, index);
    return;
  }
  const int32_t last = LastSourceCode;
  const int32_t from = LastSourceIndex < 0 ? 0 : LastSourceIndex;
  // Mono meters fill a device's left side, then its right, then go on. If device 2 left was
  // claimed last and its right side is free, the next meter gets device 2 right, and the one after
  // it looks from device 3.
  if (last == kSourceDeviceLeft || last == kSourceDeviceRight) {
    for (int d = from; d < kWaveSlotCount; d++) {
      if (!IsWaveSlotAssigned(1, d)) continue;
      if (!DeviceClaims[d][0]) { Claim(m, kSourceDeviceLeft, d); return; }
      if (!DeviceClaims[d][1]) { Claim(m, kSourceDeviceRight, d); return; }
    }
  } else if (IsChannelSource(last)) {
    for (int c = from; c < kInputTracks; c++)
      if (!ChannelClaims[c]) { Claim(m, ChannelSourceCode(c), c); return; }
  } else {
    // Reached after a stereo device or before the first claim; it needs a device with both sides
    // free.
    for (int d = last == -1 ? 0 : from; d < kWaveSlotCount; d++)
      if (IsWaveSlotAssigned(1, d) && !DeviceClaims[d][0] && !DeviceClaims[d][1]) {
        Claim(m, kSourceDeviceStereo, d);
        return;
      }
  }
}

void SetMeterSource(int slot, int32_t code, int32_t index) {
  RecordMeterSlot& m = RecordMeters[slot];
  // Released first, so that the meter's own source counts as free and can be chosen again, for
  // instance when changing from stereo to one side of the same device.
  ReleaseSourceClaim(m);
  m.sourceCode = m.sourceIndex = -1;
  AssignMeterSource(slot, code, index);
  // A change between stereo and mono changes the expected file format, so the name is worked out
  // afresh and checked against the file on disk.
  DeriveRecordFileName(slot, 0);
  ResolveRecordFileName(slot, 0);
  RepaintRecordView();
  RecordTransport.retakeAvailable = 0;
}

// Passing a meter its own source again is not idle: AssignMeterSource reads the channel's mono
// mode anew and so turns, for example, a stereo code into a left one.
void ReassignChannelMeterSources() {
  // The capture and the writer read the slot's mono flag block by block: a
  // code changed under a running take would write a stereo file with mono
  // frames. The run keeps the source it started with.
  if (RecordButtons.runActive) return;
  for (int i = 0; i < ArmedMeterCount(); i++) {
    const int s = ActiveMeterSlots[i];
    if (IsChannelSource(RecordMeters[s].sourceCode))
      SetMeterSource(s, RecordMeters[s].sourceCode, RecordMeters[s].sourceIndex);
  }
}

// Also forgets the remembered sources, so the next arming without a given source searches for one.
void ResetRecordInputLevels() {
  for (int i = 0; i < 25; i++) {
    RecordInputLevels[i] = 320;
    RememberedCode[i] = RememberedIndex[i] = -1;
  }
}

static void RedrawArmButton(int track) {
  if (track == -2) {
    if (Views.soundFile) InvalidateRect(Views.soundFile, nullptr, FALSE);
    return;
  }
  // The row's header shows the button pressed while the track is armed.
  const int row = FindMtRowOfTrack(track);
  // A track that is on no row has no button to draw.
  if (row >= 0 && row < kMtRowCount) DrawMtRow(row, 1);
}

// Returns the slot, or -1 when refused. A track that is already armed returns its slot unchanged,
// and the source passed in is ignored. Passing -1, -1 asks for the remembered source or, without
// one, for the next free source.
int ArmRecordTrack(int track, int32_t code, int32_t index) {
  if (!IsTrackOrSf(track)) return -1;
  const int armed = FindMeterSlotOfTrack(track);
  if (armed >= 0) return armed;
  // The SoundFile meter and track meters exclude each other in both directions.
  if (track == -2 ? ArmedMeterCount() > 0 : SoundFileRecordMode()) return -1;
  // Counted before the allocation: 0 means that this is the first meter armed.
  const int n = ArmedMeterCount();
  const int slot = AllocateMeterSlot();
  if (slot < 0) return -1;
  // The first meter starts the search at index 0 again. The kind of the last source is kept, so
  // after mono devices the search still gives out mono sides.
  if (n == 0) LastSourceIndex = 0;
  RecordMeterSlot& m = RecordMeters[slot];
  // Marks the slot as taken; the file name and the sorting below depend on it.
  m.track = track;
  if (track >= 0) ArmedTracks[track] = 1;
  RedrawArmButton(track);
  const int li = LevelIndexOf(track);
  if (code == -1 && index == -1 && RememberedCode[li] != -1 && RememberedIndex[li] != -1) {
    code = RememberedCode[li];
    index = RememberedIndex[li];
  }
  AssignMeterSource(slot, code, index);
  // Stays -1 for a mixer channel here; AssignMeterInputDevices fills in the channel's own device
  // when a run starts.
  m.inputDevice = IsValidMeterSource(m.sourceCode, m.sourceIndex) && !IsChannelSource(m.sourceCode) ? m.sourceIndex : -1;
  m.lastTakeRegion = -1;
  DeriveRecordFileName(slot, 0);
  ResolveRecordFileName(slot, 0);
  AllocateRecordBuffers(slot);
  // Changes only the order of the active list; the slot number stays good.
  if (track >= 0) SortActiveMeterSlots();
  RecordViewMeterArmed();
  RecordTransport.retakeAvailable = 0;
  QueueControllerOut(0, track, 1017, 0);
  if (n == 0) QueueControllerOut(0, 0, kSurfaceLoopRecord, MultiTakeSettings.loopRecord);
  ArmedRecordSlotCount = ArmedMeterCount();
  return slot;
}

// Returns how many meters are still armed. A track that is not armed changes nothing.
int DisarmRecordTrack(int track) {
  const int slot = FindMeterSlotOfTrack(track);
  if (slot < 0) return ArmedMeterCount();
  RecordMeterSlot& m = RecordMeters[slot];
  const int li = LevelIndexOf(track);
  // Read before FreeMeterSlot sets the source to -1. A later ArmRecordTrack without a source tries
  // this one first.
  RememberedCode[li] = m.sourceCode;
  RememberedIndex[li] = m.sourceIndex;
  // Files and buffers go while the slot still has its track and path, which FreeMeterSlot clears.
  CloseMeterRecordFiles(slot);
  FreeRecordBuffers(slot);
  FreeMeterSlot(slot);
  if (track >= 0) {
    ArmedTracks[track] = 0;
    SortActiveMeterSlots();
  }
  RedrawArmButton(track);
  RecordViewMeterDisarmed();
  QueueControllerOut(0, track, 1017, 0);
  if (ArmedMeterCount() == 0) QueueControllerOut(0, 0, kSurfaceReturnToStart, Prefs.returnToStart);
  ArmedRecordSlotCount = ArmedMeterCount();
  return ArmedMeterCount();
}

// The meter keeps its slot, source and buffers; the track, input level, file name and place in the
// list change. A target that is already armed is refused, so no track gets two meters.
void MoveMeterToTrack(int slot, int track) {
  if (slot < 0 || slot >= kRecordMeterSlots || track < 0 || track >= kInputTracks) return;
  RecordMeterSlot& m = RecordMeters[slot];
  if (m.track < 0 || m.track == track || TrackArmedForRecord(track)) return;
  // A running record engine is stopped first, with the slot and track left as arguments for the
  // follow-up action. Any other engine activity makes the call do nothing.
  if (!EngineAtRest()) {
    if (!RecordButtons.runActive) return;
    EngineControl.resumeState = CurrentEngineState.load();
    PendingFollowUpAction = kFollowMoveMeter;
    EngineControl.followUpArgument[0] = slot;
    EngineControl.followUpArgument[1] = track;
    StopEngine(1);
    return;
  }
  const int old = m.track;
  ArmedTracks[old] = 0;
  RedrawArmButton(old);
  m.track = track;
  // The level goes with the meter, replacing the one the new track had.
  RecordInputLevels[track] = RecordInputLevels[old];
  ArmedTracks[track] = 1;
  RedrawArmButton(track);
  SortActiveMeterSlots();
  DeriveRecordFileName(slot, 0);
  ResolveRecordFileName(slot, 0);
  RepaintRecordView();
  RecordTransport.retakeAvailable = 0;
}

// The path's folder replaced by the SoundFile Record Path when that is set;
// 1 when the result would not fit.
static int MoveIntoRecordFolder(char* path) {
  if (!Prefs.newSoundFileFolder[0]) return 0;
  const char* name = strrchr(path, '\\');
  // A path without a backslash is all name.
  name = name ? name + 1 : path;
  const size_t n = strlen(Prefs.newSoundFileFolder);
  char moved[MAX_PATH];
  // Joined in a separate buffer because name points into path. With the folder D:\Takes,
  // C:\Songs\Mix.wav becomes D:\Takes\Mix.wav; the separator is added only when the folder does
  // not end in one.
  if (JoinRecordPath(moved, Prefs.newSoundFileFolder, n && Prefs.newSoundFileFolder[n - 1] != '\\' ? "\\" : "", name))
    return 1;
  strcpy(path, moved);
  return 0;
}

// The record base name (Record Setup's working copy for setupCopy), derived
// from the session when empty; 0, or 1 when it does not fit.
static int RecordBaseName(int setupCopy, char* out) {
  const char* set = setupCopy ? RecordSetupWorking.baseName : RecordFileBaseName;
  // A base name set by the user is taken as it stands and is not moved into the record folder.
  if (set[0]) return JoinRecordPath(out, set, "", "");
  char session[MAX_PATH] = "";
  if (SessionPath[0]) {
    if (JoinRecordPath(session, SessionPath, "", "")) return 1;
  } else if (Prefs.sessionFolder[0]) {
    const size_t n = strlen(Prefs.sessionFolder);
    // The name of an unsaved session; its extension is cut off below, so only the stem counts.
    if (JoinRecordPath(session, Prefs.sessionFolder, n && Prefs.sessionFolder[n - 1] != '\\' ? "\\" : "", "Untitled.wav"))
      return 1;
  } else if (JoinRecordPath(session, Shell.programFolder, "Audio\\Untitled.wav", "")) {
    return 1;
  }
  if (MoveIntoRecordFolder(session)) return 1;
  // Cut after the move, leaving a stem to which BuildTrackRecordPath adds the track's part.
  session[RecordPathExtensionAt(session)] = 0;
  return JoinRecordPath(out, session, "", "");
}

// A name set for the SoundFile record wins. Otherwise the session's stem gets "_SF.wav":
// C:\Songs\Mix gives C:\Songs\Mix_SF.wav.
static int SoundFileRecordPath(char* out) {
  if (SoundFileRecordName[0]) return JoinRecordPath(out, SoundFileRecordName, "", "");
  char session[MAX_PATH] = "";
  if (SessionPath[0] ? JoinRecordPath(session, SessionPath, "", "")
                     : JoinRecordPath(session, Shell.programFolder, "Audio\\Untitled.wav", ""))
    return 1;
  if (MoveIntoRecordFolder(session)) return 1;
  session[RecordPathExtensionAt(session)] = 0;
  return JoinRecordPath(out, session, "_SF", ".wav");
}

// Builds the path in a local buffer and stores it only when it fits. The slot's files are closed
// first, since they belong to the old name. Nothing is compared with other meters or the disk
// here; ResolveRecordFileName must follow.
int DeriveRecordFileName(int slot, int setupCopy) {
  RecordMeterSlot& m = RecordMeters[slot];
  CloseMeterRecordFiles(slot);
  char* target = setupCopy ? m.setupPath : m.path;
  char base[MAX_PATH], path[MAX_PATH];
  int bad;
  if (m.track == -2) {
    bad = SoundFileRecordPath(path);
  } else {
    const char* label = m.track >= 0 && m.track < kMixerLabelCount ? MixerLabels[m.track] : "";
    bad = RecordBaseName(setupCopy, base) || BuildTrackRecordPath(base, label, m.track, path);
  }
  if (bad) {
    ShowWarning(kRecordNameTooLong);
    // An empty path marks the slot as having no usable name, and ResolveRecordFileName then
    // returns at once.
    target[0] = 0;
    return 1;
  }
  strcpy(target, path);
  return 0;
}

// Inserts "_a" before the extension; 1 when the result would not fit.
static int InsertA(char* path) {
  char stem[MAX_PATH], ext[MAX_PATH];
  // Stem and extension are copied out first because the result is written over path.
  const size_t e = RecordPathExtensionAt(path);
  strcpy(ext, path + e);
  memcpy(stem, path, e);
  stem[e] = 0;
  return JoinRecordPath(path, stem, "_a", ext);
}

// Another armed meter records into path (compared without regard to case).
static bool PathTakenByOther(int slot, const char* path, int setupCopy) {
  for (int i = 0; i < ArmedMeterCount(); i++) {
    const int s = ActiveMeterSlots[i];
    // The slot's own path would match itself and keep the renaming loop going.
    if (s == slot) continue;
    const char* other = setupCopy ? RecordMeters[s].setupPath : RecordMeters[s].path;
    if (other[0] && lstrcmpiA(other, path) == 0) return true;
  }
  return false;
}

// Rate and format code the slot's file is expected to have.
static void ExpectedFormat(const RecordMeterSlot& m, int setupCopy, uint32_t* rate, SampleFormatCode* code) {
  int bits = Working.sessionBits, packing = RecordPacking;
  *rate = SessionSampleRate;
  // Tested first, so the Record Setup values apply to the SoundFile meter too when the setup copy
  // is resolved.
  if (setupCopy) {
    bits = RecordSetupWorking.bits;
    packing = RecordSetupWorking.packing;
    *rate = RecordSetupWorking.rate;
  } else if (m.track == -2) {
    bits = SoundFileRecordBits;
    *rate = SoundFileRecordRate;
  }
  *code = GetSampleFormatCode(bits, IsMonoSource(m.sourceCode) ? 1 : 0, packing);
}

// The header of an existing WAV file at path: 1 read (rate and code set),
// 0 no file (or an empty one), -1 a header the WAV reader rejects.
static int ExistingFileFormat(const char* path, uint32_t* rate, SampleFormatCode* code, int* packing) {
  // Sharing for writing lets the header be read while another handle has the file open for
  // writing.
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  // Any failure to open counts as no file, not just a missing one.
  if (h == INVALID_HANDLE_VALUE) return 0;
  WaveFileInfo info = {};
  info.handle = StoreHandle(h);
  // Cut to the field's size; the zeroed struct supplies the terminator.
  const size_t n = strlen(path) < sizeof info.path - 1 ? strlen(path) : sizeof info.path - 1;
  memcpy(info.path, path, n);
  ParseWaveFileHeader(&info);
  CloseHandle(h);
  if (info.dataOffset == 0) return 0;   // empty: written as a new file
  if (info.dataOffset < 0) return -1;
  *rate = info.sampleRate;
  *code = info.formatCode;
  if (packing) *packing = info.formatCode >= 9 && info.formatCode <= 12 ? 3 : 2;
  return 1;
}

void ResolveRecordFileName(int slot, int setupCopy) {
  RecordMeterSlot& m = RecordMeters[slot];
  char* path = setupCopy ? m.setupPath : m.path;
  if (!path[0]) return;
  // Each pass makes the path longer, so the loop ends at a free name or at one that no longer
  // fits. If Mix_Vox.wav and Mix_Vox_a.wav are taken, the result is Mix_Vox_a_a.wav.
  while (PathTakenByOther(slot, path, setupCopy))
    if (InsertA(path)) {
      ShowWarning(kRecordNameTooLong);
      path[0] = 0;
      return;
    }
  CloseMeterRecordFiles(slot);
  uint32_t rate = 0, wantRate = 0;
  SampleFormatCode code = 0, want = 0;
  ExpectedFormat(m, setupCopy, &wantRate, &want);
  const int found = ExistingFileFormat(path, &rate, &code, nullptr);
  if (found != 1) return;   // a rejected header is the opening's message
  // Both must agree: a file with the right sample format at 44100 is still another format for a
  // session at 48000.
  if (code == want && rate == wantRate) return;   // the take is appended
  // Another format: the format-suffixed name once; whatever is there then is
  // the opening's business.
  if (AppendFormatToRecordFileName(path, want, wantRate) != 0) {
    ShowWarning(kRecordNameTooLong);
    path[0] = 0;
  }
}

// Takes the format of an existing file over into Record Setup's working values. They stay as they
// were when there is no readable file or its format code has no layout.
void ReadRecordFileFormat(int slot, int setupCopy) {
  const RecordMeterSlot& m = RecordMeters[slot];
  uint32_t rate = 0;
  SampleFormatCode code = 0;
  int packing = 2;
  if (ExistingFileFormat(setupCopy ? m.setupPath : m.path, &rate, &code, &packing) != 1) return;
  const SampleFormatLayout* f = GetSampleFormatLayout(code);
  if (!f) return;
  RecordSetupWorking.rate = rate;
  RecordSetupWorking.bits = f->bits;
  RecordSetupWorking.packing = packing;
}

// Gives an armed track's meter a fresh name; a track that is not armed is left alone.
void RenameMeterRecordFile(int track) {
  // Not while the engine streams: the rename closes the meter's files.
  const int state = CurrentEngineState.load();
  if (state != kEngineIdle && state != kEngineRecordReady) return;
  const int slot = FindMeterSlotOfTrack(track);
  if (slot < 0) return;
  DeriveRecordFileName(slot, 0);
  ResolveRecordFileName(slot, 0);
  RepaintRecordView();
  RecordTransport.retakeAvailable = 0;
}

void RenameAllRecordFiles(int useSetupCopies) {
  // Each meter is derived and resolved before the next, so clashes are judged against the new
  // names of earlier meters and the present names of later ones.
  for (int i = 0; i < ArmedMeterCount(); i++) {
    DeriveRecordFileName(ActiveMeterSlots[i], useSetupCopies);
    ResolveRecordFileName(ActiveMeterSlots[i], useSetupCopies);
  }
  RepaintRecordView();
}

// ---- The record template --------------------------------------------------

void ValidateRecordTemplate(RecordTemplateRecord& t) {
  // The count is limited first because it bounds the loop over the sources.
  if (t.count < 0) t.count = 0;
  if (t.count > kRecordTemplateMax) t.count = kRecordTemplateMax;
  for (int i = 0; i < t.count; i++)
    if (!IsValidMeterSource(t.sourceCode[i], t.sourceIndex[i])) t.sourceCode[i] = t.sourceIndex[i] = -1;
  // Covers every entry, not just those within count, so no gap outside the row range remains.
  for (int i = 0; i < kRecordTemplateMax; i++)
    if (t.trackOffset[i] < 0 || t.trackOffset[i] >= kMtRowCount) t.trackOffset[i] = 0;
}

// Stores the rows between neighbouring meters, not the tracks, so the arrangement can be rebuilt
// from any starting track. Meters on rows 2, 3 and 6 give the gaps 0 and 2.
void CaptureRecordTemplate() {
  RecordTemplateRecord t = {};
  const int n = ArmedMeterCount();
  int previousRow = -1;
  for (int k = 0; k < n && k < kRecordTemplateMax; k++) {
    const RecordMeterSlot& m = RecordMeters[ActiveMeterSlots[k]];
    t.sourceCode[k] = m.sourceCode;
    t.sourceIndex[k] = m.sourceIndex;
    const int row = m.track >= 0 ? FindMtRowOfTrack(m.track) : 0;
    if (k > 0) t.trackOffset[k - 1] = row - previousRow - 1 > 0 ? row - previousRow - 1 : 0;
    previousRow = row;
    t.count = k + 1;
  }
  RecordTemplate = t;
}

const char kSaveSessionBeforeArming[] =
    "The Session Must Be Saved Before A Track Is Armed!\nIts Record Files Are Named After The Session File.";

// The range test lets callers pass a row beyond the last one.
static bool RowHoldsInputTrack(int row) {
  if (row < 0 || row >= kMtRowCount) return false;
  const int track = MtTrackOrder[row];
  return track >= 0 && track < kInputTracks;
}

// Lays the whole template out from the given track downward, but only when nothing is armed;
// otherwise just this track is armed. An empty template arms no track, while the SoundFile meter
// is then armed without a given source.
void ArmTrackFromTemplate(int track) {
  if (track == -2) {
    if (!SoundFileRecordMode())
      ArmRecordTrack(-2, RecordTemplate.count > 0 ? RecordTemplate.sourceCode[0] : -1,
                     RecordTemplate.count > 0 ? RecordTemplate.sourceIndex[0] : -1);
    return;
  }
  if (TrackArmedForRecord(track)) return;
  if (ArmedMeterCount() > 0) {
    ArmRecordTrack(track, -1, -1);
    return;
  }
  const int count = RecordTemplate.count < kRecordTemplateMax ? RecordTemplate.count : kRecordTemplateMax;
  int t = track;
  for (int i = 0; i < count; i++) {
    // A refusal ends the layout; the meters armed so far stay armed.
    if (ArmRecordTrack(t, RecordTemplate.sourceCode[i], RecordTemplate.sourceIndex[i]) < 0) return;
    if (i + 1 == count) return;
    const int gap = RecordTemplate.trackOffset[i] > 0 ? RecordTemplate.trackOffset[i] : 0;
    // The row the gap names, or, when it holds no input track, the first
    // input track below the row of t.
    const int from = FindMtRowOfTrack(t);
    // The reverse of CaptureRecordTemplate: from row 3 with a gap of 2 this is row 6.
    int row = from + 1 + gap;
    if (row < kMtRowCount && !RowHoldsInputTrack(row))
      for (row = from + 1; row < kMtRowCount && !RowHoldsInputTrack(row);) row++;
    // The template reaches below the last row, so its remaining meters are dropped.
    if (row >= kMtRowCount) return;
    t = MtTrackOrder[row];
  }
}

void ClickTrackRecordArm(int track) {
  if (track < 0 || track >= kInputTracks || SoundFileRecordMode()) return;
  // The capture thread walks the meters and writes their rings while a run
  // holds the devices (REC/RDY as well): a meter freed or added under it
  // would be written after it is gone. Stop the run to change the arming.
  if (RecordButtons.runActive) return;
  if (TrackArmedForRecord(track)) {
    DisarmRecordTrack(track);
    return;
  }
  // The record files are named after the session and its takes become its
  // Regions: a session without a file is saved first, and the user is told
  // why before the save dialog opens.
  if (!SessionPath[0]) {
    if (ShowMessageBox(Shell.mainWindow, kSaveSessionBeforeArming, "NOTICE!", MB_ICONINFORMATION, kMbOkCancel, -1, -1) !=
        kMbResultOk)
      return;
    // The path is tested as well as the result, because the record names are built from it.
    if (SaveSessionFile(nullptr, 1, 0, -1, -1) != 0 || !SessionPath[0]) return;
  }
  // Before the arming, so that it no longer finds a remembered source. Shift and Ctrl can be
  // combined.
  if (IsKeyDown(VK_SHIFT)) ResetRecordInputLevels();
  if (IsKeyDown(VK_CONTROL)) ArmTrackFromTemplate(track);
  else ArmRecordTrack(track, -1, -1);
}
