// Mix templates (.mxt): the console without the timeline, saved and opened
// from the mixer menu, and the default template "Kelvarion.mxt" in the
// program folder that every reset of the mixer loads.
//
// MixTemplateFile, int32 little-endian:
//   0    magic "KELVARION - VIRTUAL - MIX TEMPLATE", NUL-padded to 128 bytes
//   128  version 11, 1, channels 38, parameters 120, static-mix bytes 18240,
//        label bytes 1056, track rows 39, 1, signal-flow pairs 24 (0 in older
//        templates), the record-tap option; zero-filled to 256
//   256  "MIXER TEMPLATE " and the static mix; "MIXER LABELS   " and the
//        labels; "MIXER CHN ORDER" and 38 strip positions; "MT TRACK TXTURE"
//        and 39 textures (no count or length fields: the header gives them)
//   then the sections the session file carries in the same layout (FX PARAM
//   DATA, FX PATCH DATA, RECORD TEMPLATE, RT TRACK OFFSET, MT MIXER GROUPS,
//   MX SIGNAL FLOW), read and written by the session file's own code; the
//   file may end after FX PATCH DATA or after any later section.
//
// A template is checked whole before anything changes; an open that is
// applied is one undo step. User-interface thread only.
#include <cstdio>
#include <cstring>
#include <vector>
#include "session/edl_file.h"
#include "session/edl_file_sections.h"
#include "shell/path_helpers.h"
#include "shell/held_files.h"
#include "shell/shell_services.h"

char MixTemplateName[MAX_PATH];

namespace {

constexpr char kMixTemplateMagic[] = "KELVARION - VIRTUAL - MIX TEMPLATE";
constexpr uint32_t kMixTemplateVersion = 11;
constexpr char kDefaultTemplateName[] = "Kelvarion.mxt";
constexpr int kWordVersion = 32, kWordOne = 33, kWordChannels = 34, kWordParams = 35, kWordMixBytes = 36,
              kWordLabelBytes = 37, kWordRows = 38, kWordOneAgain = 39, kWordFlowPairs = 40, kWordRecordTap = 41;


// Where the template's own sections lie in a file, after the header.
constexpr uint32_t kMixAt = kEdlHeaderBytes + kEdlTagBytes;
constexpr uint32_t kLabelsTagAt = kMixAt + kEdlMixerTemplateBytes;
constexpr uint32_t kLabelsAt = kLabelsTagAt + kEdlTagBytes;
constexpr uint32_t kOrderTagAt = kLabelsAt + kEdlMixerLabelBytes;
constexpr uint32_t kOrderAt = kOrderTagAt + kEdlTagBytes;
constexpr uint32_t kTextureTagAt = kOrderAt + kMixerChannelCount * 4;
constexpr uint32_t kTextureAt = kTextureTagAt + kEdlTagBytes;
constexpr uint32_t kSharedAt = kTextureAt + kMtRowCount * 4;
static_assert(sizeof MixerParams.staticMix == kEdlMixerTemplateBytes, "the static mix is 38 x 120 int32");
static_assert(sizeof MixerLabels == kEdlMixerLabelBytes, "the labels are 1056 bytes");

void TemplateFolder(char* folder) {
  if (Working.mixTemplateFolder[0]) lstrcpynA(folder, Working.mixTemplateFolder, MAX_PATH);
  else snprintf(folder, MAX_PATH, "%sMix\\", Shell.programFolder);
}
void RememberTemplateFolder(const char* path) {
  lstrcpynA(Working.mixTemplateFolder, path, sizeof Working.mixTemplateFolder);
  StripToFolder(Working.mixTemplateFolder);
}
void DefaultTemplatePath(char* path) { snprintf(path, MAX_PATH, "%s%s", Shell.programFolder, kDefaultTemplateName); }

void PutWord(std::vector<uint8_t>& b, int32_t v) {
  uint8_t w[4];
  WriteLe32(w, v);
  b.insert(b.end(), w, w + 4);
}
void PutTag(std::vector<uint8_t>& b, const char* name) {
  uint8_t t[kEdlTagBytes];
  EdlMakeTag(t, name);
  b.insert(b.end(), t, t + kEdlTagBytes);
}

// The header and the template's own sections, as they go into the file.
std::vector<uint8_t> TemplateHead() {
  std::vector<uint8_t> b(kEdlHeaderBytes, 0);
  memcpy(b.data(), kMixTemplateMagic, sizeof kMixTemplateMagic - 1);
  const int32_t words[] = {kMixTemplateVersion, 1, kMixerChannelCount, kMixerParamCount, kEdlMixerTemplateBytes,
                           kEdlMixerLabelBytes, kMtRowCount, 1, kInputTracks, RecordTapBeforeEqDyn ? 1 : 0};
  for (int i = 0; i < 10; i++) WriteLe32(b.data() + (kWordVersion + i) * 4, words[i]);
  PutTag(b, "MIXER TEMPLATE");
  const uint8_t* mix = reinterpret_cast<const uint8_t*>(MixerParams.staticMix);
  b.insert(b.end(), mix, mix + kEdlMixerTemplateBytes);
  PutTag(b, "MIXER LABELS");
  const uint8_t* labels = reinterpret_cast<const uint8_t*>(MixerLabels);
  b.insert(b.end(), labels, labels + kEdlMixerLabelBytes);
  PutTag(b, "MIXER CHN ORDER");
  for (int i = 0; i < kMixerChannelCount; i++) PutWord(b, MixerStripOrder[i]);
  PutTag(b, "MT TRACK TXTURE");
  for (int i = 0; i < kMtRowCount; i++) PutWord(b, MtTrackTexture[i]);
  return b;
}

// Writes the template beside its target and puts it in place only when
// every write succeeded: a failed save leaves an older template whole.
void WriteTemplateFile(const char* target) {
  char temp[MAX_PATH + 16];
  snprintf(temp, sizeof temp, "%s.~sv", target);
  HANDLE probe = CreateFileWaitingOutHolds(target, GENERIC_WRITE, 0, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  HANDLE file = INVALID_HANDLE_VALUE;
  bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    file = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH,
                       nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) {
    if (probe != INVALID_HANDLE_VALUE && !existed) DeleteFileA(target);
    ShowWarning(kTroubleCreatingText);
    return;
  }
  HCURSOR oldCursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const std::vector<uint8_t> head = TemplateHead();
  int failed = WriteMixTemplateBody(file, head.data(), static_cast<uint32_t>(head.size()), target);
  CloseHandle(file);
  if (!failed && !ReplaceWithFreshFile(temp, target)) failed = 1;
  SetCursor(oldCursor);
  if (failed) {
    DeleteFileA(temp);
    if (!existed) DeleteFileA(target);
    ShowWarning("Trouble Writing File!");
  }
}

// The header's layout check; the version through *version.
bool HeaderAccepted(const std::vector<uint8_t>& image, uint32_t* version) {
  if (image.size() < kSharedAt) return false;
  char magic[129];
  memcpy(magic, image.data(), 128);
  magic[128] = 0;
  if (lstrcmpiA(magic, kMixTemplateMagic) != 0) return false;
  auto w = [&](int word) { return ReadLeInt32(image.data() + word * 4); };
  *version = static_cast<uint32_t>(w(kWordVersion));
  const int32_t pairs = w(kWordFlowPairs);
  return *version <= kMixTemplateVersion && w(kWordOne) == 1 && w(kWordChannels) == kMixerChannelCount &&
         w(kWordParams) == kMixerParamCount && w(kWordMixBytes) == static_cast<int32_t>(kEdlMixerTemplateBytes) &&
         w(kWordLabelBytes) == static_cast<int32_t>(kEdlMixerLabelBytes) && w(kWordRows) == kMtRowCount &&
         w(kWordOneAgain) == 1 && (pairs == kInputTracks || pairs == 0);
}

// The whole template checked: header, tags, a strip order that places every
// channel once, and the shared sections. Nothing is changed.
bool TemplateAccepted(const std::vector<uint8_t>& image, const char* path, uint32_t* version) {
  if (!HeaderAccepted(image, version)) return false;
  const uint8_t* d = image.data();
  if (!EdlTagIs(d + kEdlHeaderBytes, "MIXER TEMPLATE") || !EdlTagIs(d + kLabelsTagAt, "MIXER LABELS") ||
      !EdlTagIs(d + kOrderTagAt, "MIXER CHN ORDER") || !EdlTagIs(d + kTextureTagAt, "MT TRACK TXTURE"))
    return false;
  bool placed[kMixerChannelCount] = {};
  for (int i = 0; i < kMixerChannelCount; i++) {
    const int32_t channel = ReadLeInt32(d + kOrderAt + i * 4);
    if (channel < 0 || channel >= kMixerChannelCount || placed[channel]) return false;
    placed[channel] = true;
  }
  return WalkMixTemplateSharedSections(d, static_cast<uint32_t>(image.size()), kSharedAt,
                                       ReadLeInt32(d + kWordFlowPairs * 4), false, path) == 0;
}

bool AnySoloOn() {
  for (int c = 0; c < kMixerChannelCount; c++)
    if (MixerSolo.count[c]) return true;
  return MixerSolo.muteTotal != 0 || MixerSolo.rtnSolos != 0 || MixerSolo.outputSolos != 0;
}

void RedrawMixerTitles() {
  DrawFullMixerTitle(0);
  DrawZoomMixerTitle(0);
}

// Reads, checks and applies a template. undoLabel names the undo step
// written before the console changes (null: none, as for the default
// template at start-up and at a session's close). 0 applied, 1 not (after
// its message; the console is as it was).
int ApplyMixTemplate(const char* path, int withoutLabels, const char* undoLabel) {
  std::vector<uint8_t> image;
  if (const char* problem = ReadEdlFileImage(path, &image)) {
    ShowWarning(problem);
    return 1;
  }
  uint32_t version = 0;
  if (!TemplateAccepted(image, path, &version)) {
    ShowWarning(kIncorrectFormatText);
    return 1;
  }
  PauseRamPreloadThread();
  if (undoLabel) {
    lstrcpynA(EdlUndoLabel, undoLabel, sizeof EdlUndoLabel);
    SaveEdlUndoState(0, kUndoFxPatches);
  }
  HCURSOR oldCursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  lstrcpynA(MixTemplateName, path, MAX_PATH);
  if (AnySoloOn()) ClearAllMixerSolos(1);
  const uint8_t* d = image.data();
  SetRecordTapBeforeEqDyn(ReadLeInt32(d + kWordRecordTap * 4) ? 1 : 0);
  ClearAllFxPatches();
  memcpy(MixerParams.staticMix, d + kMixAt, kEdlMixerTemplateBytes);
  ClearUnsetMixerValues();
  if (!withoutLabels) {
    memcpy(MixerLabels, d + kLabelsAt, kEdlMixerLabelBytes);
    for (int i = 0; i < kMixerLabelCount; i++) MixerLabels[i][kMixerLabelBytes - 1] = 0;
  }
  for (int i = 0; i < kMixerChannelCount; i++) MixerStripOrder[i] = ReadLeInt32(d + kOrderAt + i * 4);
  for (int i = 0; i < kMtRowCount; i++) {
    const int32_t texture = ReadLeInt32(d + kTextureAt + i * 4);
    MtTrackTexture[i] = texture >= 0 && texture <= 20 ? texture : 0;
  }
  WalkMixTemplateSharedSections(d, static_cast<uint32_t>(image.size()), kSharedAt, ReadLeInt32(d + kWordFlowPairs * 4),
                                true, path);

  RemapPlugInAutomationSlots();
  SortAllAutomationLists();
  ClampMixerViewOffsets();
  UpdateReservedOutputFlags();
  RefreshBusUsageTables();
  if (version < kMixTemplateVersion) ConvertLegacyEqValues(0);
  ResyncMixerWithAutomation(1);
  RestoreMtTrackOrderForView();
  RecomputeMixerSolos();
  RedrawMixerLabelAreas();
  RedrawMixerTitles();
  RefreshFxPatchLists(HotTrackChannel());
  NotifyFxHotTrackChanged(HotTrackChannel());
  NotifyFxBitResolutionChanged(Working.sessionBits);
  NotifyFxSampleRateChanged(static_cast<int>(SessionSampleRate));
  NotifyFxSyncSettingsChanged();
  NotifyFxTempoChanged(0);
  SendMixerBankToController(-1, -1);
  if (undoLabel) SessionModified = true;
  SetCursor(oldCursor);
  ResumeRamPreloadThread();
  return 0;
}

// The built-in console: every channel at its type's defaults, labels
// cleared, no plug-ins, the plain strip order.
void ResetToBuiltInConsole() {
  ClearAllFxPatches();
  ResetAllMixerChannels();
  RefreshBusUsageTables();
  ResyncMixerWithAutomation(1);
  ResetMixerChannelOrder();
  if (StartupComplete) {
    SetAllTrackTexturesToDefault();
    RestoreMtTrackOrderForView();
  }
  RecomputeMixerSolos();
  RedrawMixerLabelAreas();
}

}  // namespace

void SaveMixTemplate(const char* path) {
  char target[MAX_PATH];
  if (!path) {
    char folder[MAX_PATH];
    TemplateFolder(folder);
    lstrcpynA(DialogTitleText, "Save Mix Template File", sizeof DialogTitleText);
    if (!SaveFileDialog("", folder, kDialogFilterList, 1, ".mxt", true, Shell.mainWindow, true, -1, -1) ||
        !DialogSaveFileName[0])
      return;
    lstrcpynA(target, DialogSaveFileName, MAX_PATH);
    RememberTemplateFolder(target);
  } else {
    lstrcpynA(target, path, MAX_PATH);
  }
  lstrcpynA(MixTemplateName, target, MAX_PATH);
  WriteTemplateFile(target);
}

void OpenMixTemplate(const char* path, int withoutLabels) {
  char chosen[MAX_PATH];
  if (!path) {
    char folder[MAX_PATH];
    TemplateFolder(folder);
    snprintf(DialogTitleText, sizeof DialogTitleText, "Open Mix Template File%s", withoutLabels ? " [No Labels]" : "");
    if (!OpenFileDialog("", folder, kDialogFilterList, 1, ".mxt", false, Shell.mainWindow, true) ||
        !DialogOpenFileName[0])
      return;
    lstrcpynA(chosen, DialogOpenFileName, MAX_PATH);
    RememberTemplateFolder(chosen);
  } else {
    lstrcpynA(chosen, path, MAX_PATH);
  }
  ApplyMixTemplate(chosen, withoutLabels, withoutLabels ? "_Open-Mix-Template-No-Labels" : "_Open-Mix-Template");
}

void ResetMixerToDefaultTemplate(int ask) {
  // The resets of a close and of start-up leave the session-modified flag as it was.
  const bool wasModified = SessionModified;
  if (ask) {
    if (ShowMessageBox(Shell.mainWindow, "Clear All Mixer Settings To Default!\nAre You Sure?", "WARNING!",
                       MB_ICONQUESTION, kMbOkCancel, -1, -1) != kMbResultOk)
      return;
    lstrcpynA(EdlUndoLabel, "_Clear-Mixer-To-Default", sizeof EdlUndoLabel);
    SaveEdlUndoState(0, kUndoFxPatches);
  }
  ClearMixerSignalFlow();
  char defaultPath[MAX_PATH];
  DefaultTemplatePath(defaultPath);
  // A default template that cannot be used (after its message) leaves the built-in console.
  if (GetFileAttributesA(defaultPath) == INVALID_FILE_ATTRIBUTES || ApplyMixTemplate(defaultPath, 0, nullptr) != 0)
    ResetToBuiltInConsole();
  // A reset console has no template name, also when the default one was loaded.
  MixTemplateName[0] = 0;
  RedrawMixerTitles();
  SessionModified = ask || wasModified;
}

void SaveDefaultMixTemplate() {
  if (ShowMessageBox(Shell.mainWindow, "Save Current Mixer Settings As The Default?", "NOTICE!", MB_ICONQUESTION,
                     kMbOkCancel, -1, -1) != kMbResultOk)
    return;
  char path[MAX_PATH];
  DefaultTemplatePath(path);
  SaveMixTemplate(path);
}

void ClearDefaultMixTemplate() {
  if (ShowMessageBox(Shell.mainWindow, "Clear The Default Mix Template?", "NOTICE!", MB_ICONQUESTION, kMbOkCancel, -1,
                     -1) != kMbResultOk)
    return;
  char path[MAX_PATH];
  DefaultTemplatePath(path);
  DeleteFileA(path);
}
