// Export of Regions and tracks (see track_export.h).
#include "engine/track_export.h"
#include <windows.h>
#include <cstdio>
#include <cstring>
#include <vector>
#include "editing/editing_services.h"
#include "engine/build_mix.h"
#include "engine/build_mix_writers.h"
#include "engine/engine_state.h"
#include "engine/engine_services.h"
#include "engine/gain_loader.h"
#include "engine/multitrack_play.h"
#include "engine/processing_passes.h"
#include "engine/run_setup.h"
#include "engine/source_refill.h"
#include "engine/strip_stages.h"
#include "engine/track_chains.h"
#include "engine/track_streams.h"
#include "mixer/mixer_labels.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "session/edl_tables.h"
#include "session/region_audio_copy.h"
#include "session/region_table.h"
#include "session/regions_view.h"
#include "session/session_services.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "session/sound_file_table.h"
#include "session/wave_files.h"
#include "shell/critical_sections.h"
#include "shell/file_dialogs.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/progress_bar.h"
#include "shell/shell_state.h"
#include "shell/string_helpers.h"
#include "shell/worker_threads.h"

// Renders single tracks offline into wave files and copies the selected Regions into a folder as
// files of their own. ExportTracksToSoundFiles asks for a base name and calls ExportTrackToFile
// for each wanted track, which sets up a run holding that one play track and then repeats passes
// until the range is filled. Frames go from the track's source ring through the optional strip
// into ExportBlock, gather in a buffer, and reach the file by WriteExportAudio. The Export record
// and the static blocks are shared by these steps, so one export runs at a time and the set-up
// must come before the passes.
char LastRegionExportFolder[260];
char LastTrackExportFolder[260];

namespace {

// What the steps of one export share: the set-up names the track, ExportTrackToFile fills in
// format and file, and the pass and WriteExportAudio read them.
struct TrackExportRecord {
  int32_t track;               // the run's only play track, -1 none
  int32_t withMixer;
  int32_t formatCode;
  HANDLE file;
  bool writeFailed;
};
TrackExportRecord Export = {-1, 0, 3, nullptr, false};

// One engine block of the strip's output, and room behind it for the
// longest block the strip may leave (a bypassed latent plug-in gives its
// frames back).
AudioFrame ExportBlock[kMaxEngineBlockFrames + kLongestStageFrames];
// WriteExportAudio converts at most a chunk's worth of mix frames at a time, so a piece fits as
// long as a file frame is no longer than a mix frame.
uint8_t ExportConvert[kExportWriteChunkBytes + kMaxEngineBlockFrames * 8];

// Asks for the attributes alone, so a folder of that name counts as existing too.
bool FileExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

void Notice(const char* text, UINT icon) { ShowMessageBox(Shell.mainWindow, text, "NOTICE!", icon, kMbOk, -1, -1); }

// The remembered folder wins, then the session's folder, then Audio under the program folder. The
// out buffer must hold MAX_PATH characters.
void StartFolder(char* out, const char* remembered) {
  if (remembered[0]) lstrcpynA(out, remembered, MAX_PATH);
  else if (Working.sessionFolder[0]) lstrcpynA(out, Working.sessionFolder, MAX_PATH);
  else std::snprintf(out, MAX_PATH, "%sAudio\\", Shell.programFolder);
}

// Keeps the closing backslash so that a file name can be appended directly; a path without a
// backslash gives an empty string.
void FolderOf(const char* path, char* out) {
  lstrcpynA(out, path, MAX_PATH);
  char* slash = std::strrchr(out, '\\');
  if (slash) slash[1] = 0;
  else out[0] = 0;
}

bool EqualNoCase(const char* a, const char* b) { return lstrcmpiA(a, b) == 0; }

// The first entry of the track whose end lies at or after start and whose
// start lies before end; null when none.
const MtEntry* FirstEntryInRange(int track, SamplePosition start, SamplePosition end) {
  const MtEntry* list = EdlTables.mt[track];
  // The list ends at its count or at an entry of kind -1, whichever comes first; a track without a
  // list gives null.
  for (int i = 0; list && i < EdlTables.mtCount[track] && list[i].kind != -1; i++)
    if (list[i].end >= start && list[i].start < end) return &list[i];
  return nullptr;
}

// The sound file of an entry is mono.
bool EntryIsMono(const MtEntry* e) {
  // Goes from the entry to its Region and from there to the sound file; when either lookup fails
  // the answer is false, so the export is then not mono.
  RegionInfo info = {};
  info.index = e->region;
  if (GetRegionInfo(&info)) return false;
  WaveFileInfo file = {};
  file.tableIndex = info.region.soundFile;
  if (GetSoundFileInfo(&file)) return false;
  return file.channels == 1;
}

void ReportTrouble(const char* text, const char* path) {
  char message[MAX_PATH + 256];
  std::snprintf(message, sizeof message, "%s\n%s", text, path);
  ShowWarning(message);
}

// Appends the frames to the export buffer; writes it when it holds a chunk
// (or when flush is set). False when a write failed.
bool GatherExport(std::vector<AudioFrame>& buffer, const AudioFrame* frames, uint32_t count, bool flush) {
  buffer.insert(buffer.end(), frames, frames + count);
  if (!flush && buffer.size() * kAudioFrameBytes < kExportWriteChunkBytes) return true;
  // An empty buffer counts as written. A flush with a count of 0 therefore writes just what is
  // left over, or nothing.
  bool ok = buffer.empty() || WriteExportAudio(buffer.data(), (uint32_t)(buffer.size() * kAudioFrameBytes)) >= 0;
  buffer.clear();
  return ok;
}

}  // namespace

// Returns the bytes written in the file's format, which may differ from the bytes passed in, or
// -1. After -1 some earlier pieces may already be in the file.
int WriteExportAudio(const AudioFrame* data, uint32_t bytes) {
  uint32_t frames = bytes / kAudioFrameBytes;
  int written = 0;
  for (uint32_t done = 0; done < frames;) {
    uint32_t n = frames - done;
    if (n > kExportWriteChunkBytes / kAudioFrameBytes) n = kExportWriteChunkBytes / kAudioFrameBytes;
    uint32_t out = ConvertMixFrames(Export.formatCode, data + done, n, ExportConvert);
    if (!out) return -1;
    DWORD got = 0;
    // A short write, as on a full disk, fails just like a refused one.
    if (!Export.file || !MixFileWrite(Export.file, ExportConvert, out, &got) || got != out) return -1;
    written += (int)out;
    done += n;
  }
  return written;
}

// The general run set-up comes first and its lists are then overwritten, so that this track is the
// run's only source and no live input, Rtn, aux or output takes part.
void SetupTrackExportRun(int track, uint32_t blockFrames, uint32_t inputFrames) {
  PendingEngineStopReason.store(kStopNone);
  SetupEngineRun(blockFrames, inputFrames, 0, 1, 0);
  EngineRunListsRecord& r = EngineRunLists;
  AllocTrackSourceBuffer(0, track, 0);
  // The loops run one past the last track because the lists end at -1; with only entry 0 filled
  // afterwards, entry 1 closes the play list.
  for (int i = 0; i <= kInputTracks; i++) r.playTracks[i] = r.liveTracks[i] = -1;
  for (int i = 0; i <= kRtnTracks; i++) r.rtnFromAux[i] = r.rtnLiveInputs[i] = r.auxBuses[i] = -1;
  for (int i = 0; i <= kOutputTracks; i++) r.usedOutputs[i] = -1;
  r.playTracks[0] = track;
  r.playTrackCount = 1;
  r.hasLiveSources = r.rtnLiveInputsPresent = r.xyPanOutputsPresent = 0;
  for (int t = 0; t < kInputTracks; t++) r.liveHandled[t] = 0;
  EngineRunSizes.latencyFrames = EngineRunSizes.latencyBytes = 0;
  MtPlay.outSlotList[0] = -1;
  Export.track = track;
}

// Takes up to one engine block from the source ring, in pieces cut at automation points, and
// returns the frames left in ExportBlock. 0 means either no data yet or the end of the source; the
// finished flag tells the two apart.
int32_t ProcessExportTrack() {
  const int t = Export.track;
  if (t < 0 || t >= kInputTracks) return 0;
  EnterLock(TrackProcessLock);
  TrackStream& s = TrackStreams[t];
  uint8_t* ring = TrackSources[t].sourceRing;
  int32_t block = (int32_t)EngineRunSizes.engineFrames;
  if (block > kMaxEngineBlockFrames) block = kMaxEngineBlockFrames;
  // Frames taken from the source, and frames the strip left in ExportBlock:
  // with mixer processing a plug-in may shorten or lengthen its block.
  int32_t taken = 0, produced = 0;
  // Testing produced as well keeps ExportBlock from overrunning: a piece starts below one block,
  // and the room behind that holds the longest block a strip can leave.
  while (taken < block && produced < block && !s.finished.load() && ring) {
    uint32_t available = TrackRingFillBytes(&s) / kAudioFrameBytes;
    int32_t frames = block - taken;
    if ((int32_t)available < frames) {
      // The fill is read again after the end flag, because the disk thread may have added its last
      // frames between the first reading and the flag. Only an unchanged fill proves that nothing
      // more will come.
      if (s.sourceAtEnd.load() && TrackRingFillBytes(&s) / kAudioFrameBytes == available) {
        if (available == 0) {
          s.finished.store(1);
          break;
        }
      } else if (available < 1) {
        break;   // nothing yet: the disk thread is refilling
      }
      frames = (int32_t)available;
    }
    bool reached = false;
    if (Export.withMixer) {
      SamplePosition next = EngineAutomationCursor.nextPosition[t];
      if (next != kNoPosition && CurrentEngineState.load() == kEngineOffline) {
        int64_t room = (int64_t)next - (int64_t)s.processedPosition.load();
        // Cuts the piece at the next automation point: at position 48000 with a point at 48100, a
        // piece of 512 becomes 100. A point already passed gives 0 frames. A point exactly at the
        // piece's end is not cut here; the next piece finds no room and plays it.
        if (room < frames) {
          reached = true;
          frames = room < 0 ? 0 : (int32_t)room;
        }
      }
    }
    AudioFrame* out = ExportBlock + produced;
    if (frames > 0) CopyFromRing(ring, kTrackSourceRingBytes, s.readOffset.load(), out, (uint32_t)frames * kAudioFrameBytes);
    int32_t left = frames;
    if (Export.withMixer && frames > 0) {
      // The steps read their work from Stage and a patch may change its frame count, so it is set
      // anew for each piece. Steady gains are applied at once here, so the finished frames stand
      // in ExportBlock without a flush.
      Stage.channel = t;
      Stage.frames = frames;
      Stage.bytes = frames * (int32_t)kAudioFrameBytes;
      Stage.block = out;
      Stage.position = s.processedPosition.load();
      ApplyInputTrim(t, kInAttenuator);
      ApplyPhaseInvert(t, kInPhase);
      ApplySwapLeftRight(t, kInSwapLR);
      ApplyMonoMode(t, kInMonoMode);
      // EQ and dynamics run once, before or after the Pre patch as the track's signal flow says.
      if (!MixerSignalFlow.preFxBeforeEqDyn[t]) RunEqAndDynamics(t);
      RunPrePatch(t);
      if (MixerSignalFlow.preFxBeforeEqDyn[t]) RunEqAndDynamics(t);
      ApplyInputMuteSolo(t);
      ApplyFaderGain(t);
      ApplyPanBalance(t);
      RunPostPatch(t);
      // A plug-in may hold frames back or give them out later, so the output is counted apart from
      // the frames taken.
      left = Stage.frames;
    }
    // Played after the frames before the point have passed the strip, so the new values begin
    // exactly at that point.
    if (reached) PlayAutomationForTrack(t);
    // The ring and the timeline move by the frames taken, not by those the strip left; otherwise a
    // plug-in's latency would shift the source and its automation.
    s.readOffset.store((s.readOffset.load() + (uint32_t)frames * kAudioFrameBytes) % kTrackSourceRingBytes);
    s.processedPosition += (SamplePosition)frames;
    EngineRunPositions.channelProcessed[t] = s.processedPosition.load();
    taken += frames;
    produced += left;
    // A piece of 0 frames goes round again only when it played automation, which relies on that
    // call moving the next point on.
    if (frames == 0 && !reached) break;
  }
  LeaveLock(TrackProcessLock);
  return produced;
}

// The refill comes first, so that this pass can already use what it brings.
int32_t RunTrackExportPass() {
  RefillSourceRingsIfLow();
  return ProcessExportTrack();
}

// Returns 0 when the track is done or was passed over, 1 when cancelled and 2 when the write
// failed. The caller ends the whole command on anything but 0.
int ExportTrackToFile(const char* path, int track, int withMixer) {
  // 1, 2. The range.
  if (!EngineAtRest()) return 0;
  if (track < 0 || track >= kInputTracks) return 0;
  SamplePosition sequenceEnd = ComputeSequenceEnd(track);
  if (sequenceEnd == 0) return 0;
  SamplePosition start = 0, end = sequenceEnd;
  // Two different marks replace the whole-track range; equal marks mean there is no marked area.
  if (MtMarkedArea.markIn != MtMarkedArea.markOut) {
    start = MtMarkedArea.markIn;
    end = MtMarkedArea.markOut;
  }
  if (start >= sequenceEnd) return 0;
  // 3, 4.
  MtPlay.engineRate = SessionSampleRate;
  MtPlay.engineBits = Working.sessionBits;
  MtPlay.engineDither = Working.ditherType;
  const MtEntry* first = FirstEntryInRange(track, start, end);
  if (!first) return 0;
  // The first entry in the range decides between mono and stereo for the whole file, whatever
  // follows it.
  const bool mono = EntryIsMono(first);
  SetupTrackExportRun(track, (uint32_t)Prefs.outputBufferSize, (uint32_t)Prefs.inputBufferSize);
  // 5. The file.
  Export.withMixer = withMixer;
  Export.formatCode = GetSampleFormatCode(Working.sessionBits, mono ? 1 : 0, 2);
  Export.writeFailed = false;
  Export.file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
  // CreateFileA reports failure as INVALID_HANDLE_VALUE, while WriteExportAudio tests for null, so
  // the handle is turned into null here.
  if (Export.file == INVALID_HANDLE_VALUE) {
    Export.file = nullptr;
    Export.track = -1;
    // This track's file alone: the command goes on with the next track.
    ReportTrouble("Trouble Creating Or Opening File For Write Operation!\nCheck Track Label For Illegal FileName "
                  "Characters.",
                  path);
    return 0;
  }
  WaveFileInfo info = {};
  info.handle = StoreHandle(Export.file);
  info.formatCode = Export.formatCode;
  info.sampleRate = SessionSampleRate;
  // The header has to stand before the audio; it is brought up to date once the audio is written.
  bool failed = WriteWaveHeader(&info) != 0;
  // 6. The run.
  bool cancelled = false;
  if (!failed) {
    std::snprintf(ProgressText, sizeof ProgressText, "Exporting [T%02u]... {Esc} To Cancel", (unsigned)(track + 1));
    CreateProgressBarWindow();
    ShowProgressBar(start, end);
    PrepareBuildMixRender(start, end);
    FlushKeyboardMessages();
    DiskIoIntervalMs = 1;
    PrefillCounter = 1;
    // ProcessExportTrack cuts its pieces at automation points only in this state, so it must be
    // set before the first pass.
    CurrentEngineState.store(kEngineOffline);
    ResumeWorkerThread(kDiskIoThread);
    // 7. The loop.
    std::vector<AudioFrame> buffer;
    // The buffer is written once it holds a chunk, so it never exceeds a chunk plus one pass's
    // output, and this reserve spares it from growing during the run.
    buffer.reserve(kExportWriteChunkBytes / kAudioFrameBytes + kMaxEngineBlockFrames + kLongestStageFrames);
    int idle = 0;
    for (SamplePosition p = start;;) {
      int32_t got = RunTrackExportPass();
      if (got > 0) {
        idle = 0;
        // Added in 64 bits so that a position near the top of its range can't wrap. With p at
        // 9000, end at 10000 and 4096 frames got, this is the last block: 1000 frames are kept and
        // the rest dropped.
        bool last = (uint64_t)p + (uint32_t)got >= end;
        uint32_t take = last ? end - p : (uint32_t)got;
        if (!GatherExport(buffer, ExportBlock, take, last)) failed = true;
        p = last ? end : p + (uint32_t)got;
        UpdateProgressBar(p);
        if (last || failed) break;
      } else if (TrackStreams[track].finished.load()) {
        if (!GatherExport(buffer, ExportBlock, 0, true)) failed = true;
        // Counts passes in a row without frames; any frames reset it. From the ninth on each waits
        // at least 1 ms, so giving up takes some 20 seconds or more.
        break;
      } else if (++idle > 20000) {
        failed = true;   // the source can no longer be read
        break;
      } else {
        Sleep(idle > 8 ? 1 : 0);
      }
      // A cancelled export keeps its file: the gathered frames are written, the header is updated
      // below, and the result is 1.
      if (PollForCancel()) {
        cancelled = true;
        GatherExport(buffer, ExportBlock, 0, true);
        break;
      }
    }
    // 8. The end of the run.
    RequestWorkerThreadSuspend(kDiskIoThread);
    PrefillCounter = 0;
    CurrentEngineState.store(kEngineIdle);
    PendingEngineStopReason.store(kStopNone);
    StopFxProcessing();
  }
  // A header the updater could not update it has reported itself.
  bool reported = false;
  if (!failed) {
    const int header = UpdateWaveHeader(Export.file);
    failed = header != 0;
    reported = header == 1;
  }
  // Closed before the delete below, since the file was opened without delete sharing and
  // DeleteFileA would fail on the open handle.
  CloseHandle(Export.file);
  Export.file = nullptr;
  Export.track = -1;
  HideProgressBar();
  ClearBufferLengthPlugInFlag();
  if (failed) {
    // A truncated file must not pass for a finished export.
    DeleteFileA(path);
    if (!reported)
      ReportTrouble("Trouble Writing Export File!\nMake Sure There Is Enough Disk Space For The Operation.", path);
    return 2;
  }
  return cancelled ? 1 : 0;
}

void ExportTracksToSoundFiles(int withMixer) {
  if (EngineRuns()) return;
  // 1. Path and base name.
  char folder[MAX_PATH], name[MAX_PATH], chosen[MAX_PATH];
  // Asks again until the chosen name differs from the session's own; cancelling the dialog leaves
  // before anything has been paused or changed.
  for (;;) {
    if (SessionPath[0]) {
      if (LastTrackExportFolder[0]) lstrcpynA(folder, LastTrackExportFolder, MAX_PATH);
      else FolderOf(SessionPath, folder);
      const char* slash = std::strrchr(SessionPath, '\\');
      lstrcpynA(name, slash ? slash + 1 : SessionPath, MAX_PATH);
    } else {
      StartFolder(folder, LastTrackExportFolder);
      lstrcpynA(name, "Untitled.edl", MAX_PATH);
    }
    char* dot = std::strrchr(name, '.');
    if (dot) *dot = 0;
    std::strncat(name, ".wav", MAX_PATH - std::strlen(name) - 1);
    lstrcpynA(DialogTitleText, "Export Path And Base Name", sizeof DialogTitleText);
    if (!SaveFileDialog(name, folder, "Wave File  *.wav\0*.wav\0", 1, ".wav", true, Shell.mainWindow, true, -1, -1))
      return;
    lstrcpynA(chosen, DialogSaveFileName, MAX_PATH);
    char sessionWav[MAX_PATH];
    lstrcpynA(sessionWav, SessionPath, MAX_PATH);
    char* sdot = std::strrchr(sessionWav, '.');
    if (sdot) lstrcpynA(sdot, ".wav", (int)(MAX_PATH - (sdot - sessionWav)));
    // Compared without case, as Windows file names are: a session Song.edl refuses song.wav in the
    // same folder.
    if (SessionPath[0] && EqualNoCase(chosen, sessionWav)) {
      Notice("Export Name And/Or Path Must Be Different From Current Session Name And/Or Path!", MB_ICONEXCLAMATION);
      continue;
    }
    break;
  }
  // 2.
  PauseRamPreloadThread();
  FolderOf(chosen, LastTrackExportFolder);
  CloseSoundFile(1);
  // 3. Which tracks.
  bool some = false;
  // With any track flagged in either list only flagged tracks are exported; with none flagged, all
  // are candidates.
  for (int t = 0; t < kInputTracks; t++) some = some || TrackSelectFlags.flag[t] || TrackSecondaryFlags[t];
  char base[MAX_PATH];
  lstrcpynA(base, chosen, MAX_PATH);
  char* bdot = std::strrchr(base, '.');
  char* bslash = std::strrchr(base, '\\');
  // Only a dot after the last backslash starts an extension, so a folder name such as Mix.v2 is
  // left whole.
  if (bdot && (!bslash || bdot > bslash)) *bdot = 0;
  // 4. One file per track.
  for (int t = 0; t < kInputTracks; t++) {
    if (some && !TrackSelectFlags.flag[t] && !TrackSecondaryFlags[t]) continue;
    if (EdlTables.trackDisabled[t] || EdlTables.mtCount[t] <= 0 || !EdlTables.mt[t] || EdlTables.mt[t][0].kind == -1)
      continue;
    ShowMtTrack(t, 0);
    char part[64], label[kMixerLabelBytes + 8];
    LabelForFileName(MixerLabels[t], label, sizeof label);
    // A track with a label gives base_Label.wav; without one, track index 4 gives
    // base_Track_05.wav.
    if (label[0]) std::snprintf(part, sizeof part, "_%s", label);
    else std::snprintf(part, sizeof part, "_Track_%02u", (unsigned)(t + 1));
    char path[MAX_PATH * 2];
    std::snprintf(path, sizeof path, "%s%s.wav", base, part);
    // A path too long for MAX_PATH skips the track rather than writing under a shortened name.
    if (std::strlen(path) >= MAX_PATH) continue;
    char peak[MAX_PATH];
    // Peak data left from an earlier file of this name would not match the new audio, so it goes
    // before the export.
    if (MakePeakDataPath(path, peak)) DeleteFileA(peak);
    if (ExportTrackToFile(path, t, withMixer)) break;
  }
  // 5.
  ResumeRamPreloadThread();
}

void ExportSoundFilesToFolder() {
  // 1.
  int count = GetSelectedRegions(RegionsListBox);
  if (count <= 0) return;
  // A copy of the selection, because the loop below deselects Regions as it goes and must not
  // depend on the shared array meanwhile.
  std::vector<int> regions(SelectionArray, SelectionArray + count);
  // 2.
  char start[MAX_PATH];
  if (LastRegionExportFolder[0]) lstrcpynA(start, LastRegionExportFolder, MAX_PATH);
  else if (Working.sessionFolder[0]) lstrcpynA(start, Working.sessionFolder, MAX_PATH);
  else if (Working.newSoundFileFolder[0]) lstrcpynA(start, Working.newSoundFileFolder, MAX_PATH);
  else std::snprintf(start, sizeof start, "%sAudio\\", Shell.programFolder);
  lstrcpynA(DialogTitleText, "Select Destination Folder", sizeof DialogTitleText);
  POINT cursor;
  GetCursorPos(&cursor);
  if (!BrowseForFolder("Destination Folder", start, kFolderFilterList, 1, Shell.mainWindow, cursor.x + 20, cursor.y + 20,
                       true))
    return;
  // The dialog gives the folder it ended in with the name field's text after
  // it ("Destination Folder"): the folder is what stands before that name.
  char folder[MAX_PATH];
  FolderOf(DialogOpenFileName, folder);
  lstrcpynA(LastRegionExportFolder, folder, MAX_PATH);
  // 3.
  const int withPeak = ShowMessageBox(Shell.mainWindow, "Create Kelvarion PeakData Files Also?", "NOTICE!",
                                      MB_ICONQUESTION, kMbYesNo, -1, -1) == kMbResultYes;
  // 4.
  bool skipQuestion = false;
  // A failed lookup, an overlong path, a refused overwrite or a failed export ends the whole
  // command. Finished Regions are deselected one by one, so those still selected are the ones not
  // exported.
  for (int region : regions) {
    RegionInfo info = {};
    info.index = region;
    if (GetRegionInfo(&info)) return;
    WaveFileInfo source = {};
    source.tableIndex = info.region.soundFile;
    if (GetSoundFileInfo(&source)) return;
    char name[160];
    // Works on a copy, so cleaning the name for the file system leaves the Region's own name
    // alone.
    lstrcpynA(name, info.region.name, sizeof name);
    SanitizeFileName(name);
    char path[MAX_PATH * 2];
    std::snprintf(path, sizeof path, "%s%s.wav", folder, name);
    if (std::strlen(path) >= MAX_PATH) return;
    if (FileExists(path) && !skipQuestion) {
      int answer = ShowMessageBox(Shell.mainWindow,
                                  "File Already Exists!\nWould You Like To Overwrite The Existing File?\n\nPress "
                                  "{Ctrl} And Click OK To Skip All Similar Warnings",
                                  "NOTICE!", MB_ICONQUESTION, kMbOkCancel, -1, -1);
      if (answer != kMbResultOk) return;
      // Ctrl is read once the box has been answered, so it must still be down then; later existing
      // files are overwritten without a question.
      if (IsKeyDown(VK_CONTROL)) skipQuestion = true;
    }
    if (ExportRegionToFile(&info, &source, path, withPeak)) return;
    DeselectRegionInList(region);
  }
}
