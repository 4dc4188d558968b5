// Automation preset files (see automation_presets.h). User-interface thread.
#include "mixer/automation_presets.h"
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include "editing/editing_services.h"
#include "mixer/automation_edits.h"
#include "mixer/automation_entries.h"
#include "mixer/mixer_services.h"
#include "mixer/mixer_setter.h"
#include "session/edl_file.h"
#include "session/edl_tables.h"
#include "shell/critical_sections.h"
#include "shell/file_dialogs.h"
#include "shell/little_endian.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/held_files.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"

namespace {

// Turns the marked automation of one track into a preset file and reads such a file back into
// records. A save first copies the matching entries out of the live list under the track lock,
// then asks for a file name and writes header and records as one block built in memory. A read
// checks the header, loads the records, checks them too, and fills the caller's preset last.
// Records travel as raw AutomationEntry bytes both ways, so a change to that struct's layout is a
// change to the file format.
constexpr int kPresetFilterIndex = 14;   // "Automation Preset File  *.aut"

// A reader's failure: the warning for the insert, nothing for the preview.
void ReadFailure(bool withMessages, const char* text) {
  if (withMessages) ShowWarning(text);
}
void Notice(const char* text) { ShowMessageBox(Shell.mainWindow, text, "NOTICE!", MB_ICONQUESTION, kMbOk, -1, -1); }

// Reads exactly bytes bytes; false on a failure or a short read.
bool ReadAll(HANDLE file, void* to, uint32_t bytes) {
  DWORD done = 0;
  // ReadFile also succeeds when it meets the end of the file early, so the byte count is compared
  // as well; this is how a truncated preset is caught.
  return ReadFile(file, to, bytes, &done, nullptr) && done == bytes;
}
bool WriteAll(HANDLE file, const void* from, uint32_t bytes) {
  DWORD done = 0;
  return WriteFile(file, from, bytes, &done, nullptr) && done == bytes;
}

// The HotTrack's marked entries through the data-type filter, their
// positions made relative; the track's channel in *channel (-1 none).
std::vector<AutomationEntry> MarkedEntries(int* channel) {
  std::vector<AutomationEntry> taken;
  *channel = -1;
  // Without a usable row or channel the result is empty and *channel stays -1;
  // SaveAutomationPreset then stops at its empty check, before the channel is used.
  if (HotTrackRow < 0 || HotTrackRow >= kMtRowCount) return taken;
  const int c = MtTrackOrder[HotTrackRow];
  if (c < 0 || c >= kMixerChannelCount) return taken;
  *channel = c;
  SamplePosition in = MtMarkedArea.markIn, out = MtMarkedArea.markOut;
  // The marks may stand in either order; the range test below needs the lower one first.
  if (in > out) std::swap(in, out);
  const int filterType = ActiveFilterDataType(), filterChannelType = ActiveFilterChannelType();
  // The lock covers the copying alone. The caller gets its own vector, so the save dialog and the
  // disk write run without holding up the lock's other users.
  EnterLockServingSentMessages(&TrackProcessLock);
  int32_t count = 0;
  const AutomationEntry* list = AutomationListOf(c, &count);
  for (int32_t i = 0; list && i < count && list[i].kind != kEndRecord; i++) {
    const AutomationEntry& e = list[i];
    // Both ends count as inside: an entry exactly on either mark is taken.
    if (e.position < in || e.position > out) continue;
    if (!AutomationEntryTakesPart(c, e, filterType, filterChannelType)) continue;
    taken.push_back(e);
  }
  LeaveLock(TrackProcessLock);
  // Runs from the last entry to the first because taken[0] is the base for the others and must be
  // zeroed last. Positions 1000, 1500, 1800 become 800, then 500, then 0; going forwards, the base
  // would be 0 after the first step and the rest would stay absolute.
  for (size_t i = taken.size(); i-- > 0;) taken[i].position -= taken[0].position;
  return taken;
}

}  // namespace

int ReadAutomationPreset(const char* path, AutomationPreset* out, bool withMessages) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    ReadFailure(withMessages, "Trouble Opening File!\n(File Possibly No Longer Exists)");
    return kPresetOpenFailed;
  }
  uint8_t header[kAutomationPresetHeaderBytes];
  if (!ReadAll(file, header, sizeof header)) {
    CloseHandle(file);
    ReadFailure(withMessages, "Trouble Reading File!");
    return kPresetReadFailed;
  }
  // The extra byte ends the string even if the file's 128 magic bytes hold no NUL, so the compare
  // below cannot run past the buffer.
  char magic[kAutomationPresetMagicBytes + 1];
  memcpy(magic, header, kAutomationPresetMagicBytes);
  magic[kAutomationPresetMagicBytes] = 0;
  const int32_t version = ReadLeInt32(header + kAutomationPresetOffsetVersion);
  // The count is taken as unsigned and bounded before anything is sized by
  // it: a negative count, or one whose byte size overflows, is a bad file.
  const uint32_t count = ReadLe32(header + kAutomationPresetOffsetCount);
  const int32_t entryBytes = ReadLeInt32(header + kAutomationPresetOffsetEntrySize);
  const int32_t channelType = ReadLeInt32(header + kAutomationPresetOffsetChannelType);
  // Older version numbers pass. The entry size must match exactly because the records are loaded
  // straight into the struct. The count limit is 2096128 / 64 = 32752, which also keeps the byte
  // size computed below within 32 bits.
  if (lstrcmpiA(magic, kAutomationPresetMagic) != 0 || version > kAutomationPresetVersion ||
      entryBytes != static_cast<int32_t>(sizeof(AutomationEntry)) || count > kAutomationPresetMaxEntries ||
      channelType < kMixerInput || channelType > kMixerOutput) {
    CloseHandle(file);
    ReadFailure(withMessages, kIncorrectFormatText);
    return kPresetBadFormat;
  }
  std::vector<AutomationEntry> records(count);
  // A count of zero is a valid, empty preset; the read is skipped since there is nothing to fetch
  // and an empty vector's data() may be null.
  const bool read = count == 0 || ReadAll(file, records.data(), count * static_cast<uint32_t>(sizeof(AutomationEntry)));
  CloseHandle(file);
  if (!read) {
    ReadFailure(withMessages, "Trouble Reading File!");
    return kPresetReadFailed;
  }
  // A record is a point of automation: its kind and data type must be one.
  for (const AutomationEntry& e : records)
    if (e.kind != kAutomationEntryKind || e.dataType < 0 || e.dataType > kAutomationPlugInType) {
      ReadFailure(withMessages, kIncorrectFormatText);
      return kPresetBadFormat;
    }
  // The output is touched here for the first time, after the last check, so a failed read leaves
  // the caller's preset as it was.
  out->channelType = channelType;
  out->records.swap(records);
  return kPresetRead;
}

int SaveAutomationPreset() {
  if (MixerTransportRunning() || !AutomationMode) return 1;
  if (MtMarkedArea.markIn == MtMarkedArea.markOut) {
    Notice("No Currently Marked MT Area!");
    return 1;
  }
  int channel = -1;
  const std::vector<AutomationEntry> entries = MarkedEntries(&channel);
  if (entries.empty()) {
    Notice("No Active Automation Entries In Range!");
    return 1;
  }
  if (entries.size() > kAutomationPresetMaxEntries) {
    ShowWarning("Max Automation Entry Limit Reached!");
    return 1;
  }

  char folder[MAX_PATH];
  if (Working.mixTemplateFolder[0]) std::snprintf(folder, sizeof folder, "%s", Working.mixTemplateFolder);
  else std::snprintf(folder, sizeof folder, "%sMix", Shell.programFolder);
  std::snprintf(DialogTitleText, sizeof DialogTitleText, "%s", "Save Automation Preset File");
  if (!SaveFileDialog("", folder, kDialogFilterList, kPresetFilterIndex, ".aut", true, Shell.mainWindow, true, -1, -1))
    return 1;
  char path[MAX_PATH];
  std::snprintf(path, sizeof path, "%s", DialogSaveFileName);
  // The folder is remembered as soon as a name is chosen, even if the write then fails. The text
  // is cut after the last backslash: "C:\Mix\Rise.aut" leaves "C:\Mix\".
  std::snprintf(Working.mixTemplateFolder, sizeof Working.mixTemplateFolder, "%s", path);
  if (char* slash = strrchr(Working.mixTemplateFolder, '\\')) slash[1] = 0;

  HANDLE file = CreateFileWaitingOutHolds(path, GENERIC_WRITE, 0, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH);
  if (file == INVALID_HANDLE_VALUE) {
    ShowWarning(kTroubleCreatingText);
    return 1;
  }
  // The zero fill supplies the rest of the magic field and the unused header bytes after the
  // channel type, so no stray memory reaches the file.
  std::vector<uint8_t> image(kAutomationPresetHeaderBytes + entries.size() * sizeof(AutomationEntry), 0);
  memcpy(image.data(), kAutomationPresetMagic, sizeof kAutomationPresetMagic);
  WriteLe32(image.data() + kAutomationPresetOffsetVersion, kAutomationPresetVersion);
  WriteLe32(image.data() + kAutomationPresetOffsetCount, static_cast<uint32_t>(entries.size()));
  WriteLe32(image.data() + kAutomationPresetOffsetEntrySize, sizeof(AutomationEntry));
  WriteLe32(image.data() + kAutomationPresetOffsetChannelType, MixerChannelTypeOfChannel(channel));
  memcpy(image.data() + kAutomationPresetHeaderBytes, entries.data(), entries.size() * sizeof(AutomationEntry));
  const bool written = WriteAll(file, image.data(), static_cast<uint32_t>(image.size()));
  CloseHandle(file);
  if (!written) {
    // A part of a preset is no preset: the gallery would refuse it.
    DeleteFileA(path);
    ShowWarning("Trouble Writing File!");
    return 1;
  }
  if (Working.automationGalleryFolder[0]) {
    // Opens the gallery's folder again so that a new preset saved there is listed. The pattern
    // goes in as a local copy, so the argument does not point into the preference itself.
    char pattern[MAX_PATH];
    std::snprintf(pattern, sizeof pattern, "%s", Working.automationGalleryFolder);
    OpenAutomationGalleryFolder(pattern);
  }
  return 0;
}
