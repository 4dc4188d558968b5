// Mix templates through the mixer menu's commands and their file dialogs: a
// template saved, opened and saved again is the same file byte for byte;
// opening one changes the console, keeps the timeline and is one undo step;
// "Open Without Labels" keeps the labels; a template of the older form
// (no signal-flow pairs) keeps the signal flow; a damaged template changes
// nothing (not the console, not the plug-ins, no undo step); Save Default,
// Clear Mixer To Default with and without "Kelvarion.mxt", Clear Default.
// And the input-pair usage tables every loader refreshes.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include <vector>
#include "engine/record_files.h"
#include "mixer/mixer_labels.h"
#include "mixer/mixer_params.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "resources/resource_ids.h"
#include "session/edl_file.h"
#include "session/edl_file_sections.h"
#include "session/edl_undo.h"
#include "session/session_services.h"
#include "shell/main_window.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "tests/support/dialog_user.h"
#include "tests/support/render_session.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"

using namespace rendertest;

namespace {

constexpr int kMissingVerb = 3;   // a plug-in named in the session but not installed

struct ConsoleState {
  std::vector<int32_t> staticMix;
  std::string labels;
  std::vector<int32_t> order, textures, slots;
  MixerSignalFlowRecord flow;
  RecordTemplateRecord recordTemplate;
  std::string missingName;
  // The parts that differ from o, by name; empty when none does.
  std::string Diff(const ConsoleState& o) const {
    std::string d;
    for (size_t i = 0; i < staticMix.size() && i < o.staticMix.size(); i++)
      if (staticMix[i] != o.staticMix[i]) {
        d += "static mix " + std::to_string(i / kMixerParamCount) + "/" + std::to_string(i % kMixerParamCount) + " " +
             std::to_string(staticMix[i]) + " not " + std::to_string(o.staticMix[i]) + "; ";
        break;
      }
    if (labels != o.labels) d += "labels; ";
    if (order != o.order) d += "strip order; ";
    if (textures != o.textures) d += "textures; ";
    if (slots != o.slots) d += "patch slots; ";
    if (memcmp(&flow, &o.flow, sizeof flow) != 0) d += "signal flow; ";
    bool sameTemplate = recordTemplate.count == o.recordTemplate.count;
    for (int i = 0; sameTemplate && i < recordTemplate.count && i < kRecordTemplateMax; i++)
      sameTemplate = recordTemplate.sourceCode[i] == o.recordTemplate.sourceCode[i] &&
                     recordTemplate.sourceIndex[i] == o.recordTemplate.sourceIndex[i] &&
                     recordTemplate.trackOffset[i] == o.recordTemplate.trackOffset[i];
    if (!sameTemplate) d += "record template; ";
    if (missingName != o.missingName) d += "missing plug-in name; ";
    return d;
  }
};
ConsoleState Console() {
  ConsoleState s;
  const int32_t* mix = &MixerParams.staticMix[0][0];
  s.staticMix.assign(mix, mix + kMixerChannelCount * kMixerParamCount);
  s.labels.assign(reinterpret_cast<const char*>(MixerLabels), sizeof MixerLabels);
  s.order.assign(MixerStripOrder, MixerStripOrder + kMixerChannelCount);
  s.textures.assign(MtTrackTexture, MtTrackTexture + kMtRowCount);
  s.slots.assign(FxPrePatchSlots.plugIn, FxPrePatchSlots.plugIn + 4);
  s.flow = MixerSignalFlow;
  s.recordTemplate = RecordTemplate;
  s.missingName = MissingFxPlugInNames[kMissingVerb];
  return s;
}

class MixTemplates : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRenderSession();
    folder_ = FreshScratchFolder("mixtpl");
    lstrcpynA(savedProgramFolder_, Shell.programFolder, MAX_PATH);
    lstrcpynA(Shell.programFolder, folder_.c_str(), MAX_PATH);
    CreateDirectoryA((folder_ + "Mix").c_str(), nullptr);
    Working.mixTemplateFolder[0] = 0;
    StartupComplete = true;   // a reset of the running program also resets the track textures
    ClearAllFxPatches();
    LoadMixerParamTables();
    ResetAllMixerChannels();
    ClearUnsetMixerValues();
    std::memcpy(MixerParams.live, MixerParams.staticMix, sizeof MixerParams.live);
    ResetMixerChannelOrder();
    ClearMixerSignalFlow();
    std::memset(&MixerGroups, 0, sizeof MixerGroups);
    std::memset(&RecordTemplate, 0, sizeof RecordTemplate);
    for (int r = 0; r < kMtRowCount; r++) MtTrackTexture[r] = 0;
    // A timeline the templates must leave alone, and undo as a user has it.
    WavFixture f;
    f.frames = 8000;
    ASSERT_TRUE(WriteWavFile(folder_ + "take.wav", f));
    ASSERT_GE(PlaceFile(2, folder_ + "take.wav", 1000), 0);
    lstrcpynA(SessionPath, (folder_ + "song.edl").c_str(), MAX_PATH);
    Prefs.autoEdlUndo = 1;
    Prefs.edlUndoFolder[0] = 0;
    Working.edlUndoLevels = 10;
    std::memset(&EdlUndo, 0, sizeof EdlUndo);
    ResetEdlUndoHistory();
  }
  void TearDown() override {
    ClearAllFxPatches();
    CloseSoundFileHandles();
    SessionPath[0] = 0;
    lstrcpynA(Shell.programFolder, savedProgramFolder_, MAX_PATH);
    StartupComplete = false;
  }
  // A console unlike the defaults in every part a template holds.
  void ShapeConsole() {
    MixerParams.staticMix[3][kInFader] = 250;
    MixerParams.staticMix[31][kOutPan] = 40;
    lstrcpynA(MixerLabels[3], "Kick In", kMixerLabelBytes);
    lstrcpynA(MixerLabels[kMixerChannelCount + 1], "Verb Send", kMixerLabelBytes);
    std::swap(MixerStripOrder[0], MixerStripOrder[5]);
    MtTrackTexture[4] = 7;
    MixerSignalFlow.dynBeforeEq[6] = 1;
    RecordTapBeforeEqDyn = 1;
    RecordTemplate.count = 2;
    RecordTemplate.sourceCode[0] = kSourceDeviceStereo;
    RecordTemplate.sourceIndex[0] = 0;
    RecordTemplate.sourceCode[1] = kSourceDeviceLeft;
    RecordTemplate.sourceIndex[1] = 1;
    RecordTemplate.trackOffset[1] = 3;
    MixerGroups.values[2][7] = 1;
    lstrcpynA(MixerGroups.names[2], "Drums", kGroupNameBytes);
    std::memcpy(MixerParams.live, MixerParams.staticMix, sizeof MixerParams.live);
  }
  void Choose(UINT id, const char* dialogTitle, const std::string& path) {
    DialogUser user;
    user.Answer(dialogTitle, path);
    MainWndProc(Shell.mainWindow, WM_COMMAND, id, 0);
    EXPECT_EQ(user.Dialogs(), std::vector<std::string>{dialogTitle});
    EXPECT_EQ(user.Boxes(), std::vector<std::string>{});
  }
  int EntriesOnTrack2() const { return EdlTables.mtCount[2]; }
  std::string folder_;
  char savedProgramFolder_[MAX_PATH] = {};
};

}  // namespace

TEST_F(MixTemplates, SavedOpenedAndSavedAgainIsTheSameFileAndTheOpenIsOneUndoStep) {
  ShapeConsole();
  const ConsoleState shaped = Console();
  const std::string first = folder_ + "Mix\\shaped.mxt", second = folder_ + "Mix\\again.mxt";
  Choose(IDM_MIXTPL_SAVE, "Save Mix Template File", first);
  const std::string bytes = ReadFileBytes(first);
  ASSERT_GT(bytes.size(), 256u + 18240 + 1056);
  EXPECT_EQ(bytes.compare(0, 34, "KELVARION - VIRTUAL - MIX TEMPLATE"), 0);
  EXPECT_EQ(std::string(Working.mixTemplateFolder), folder_ + "Mix\\");

  // Back to the built-in console, then the template opened from the menu.
  ResetAllMixerChannels();
  ClearUnsetMixerValues();
  std::memset(MixerLabels, 0, sizeof MixerLabels);
  ResetMixerChannelOrder();
  ClearMixerSignalFlow();
  std::memset(&RecordTemplate, 0, sizeof RecordTemplate);
  std::memset(&MixerGroups, 0, sizeof MixerGroups);
  MtTrackTexture[4] = 0;
  ResyncMixerWithAutomation(1);
  const ConsoleState plain = Console();
  const int undoBefore = EdlUndo.current;
  SessionModified = false;
  Choose(IDM_MIXTPL_OPEN, "Open Mix Template File", first);
  EXPECT_EQ(Console().Diff(shaped), "") << "the template's console";
  EXPECT_EQ(MixerParams.live[3][kInFader], 250) << "the live values follow";
  EXPECT_EQ(RecordTapBeforeEqDyn, 1);
  EXPECT_STREQ(MixerGroups.names[2], "Drums");
  EXPECT_EQ(EntriesOnTrack2(), 1) << "the timeline stays";
  EXPECT_TRUE(SessionModified);
  EXPECT_EQ(EdlUndo.current, undoBefore + 1) << "one undo step";
  EXPECT_STREQ(MixTemplateName, first.c_str());

  Choose(IDM_MIXTPL_SAVE, "Save Mix Template File", second);
  EXPECT_EQ(ReadFileBytes(second), bytes) << "saved again, the same bytes";

  UndoEdl(1);
  EXPECT_EQ(Console().Diff(plain), "") << "the undo brings the console back";
  EXPECT_EQ(EntriesOnTrack2(), 1);
}

TEST_F(MixTemplates, WithoutLabelsKeepsTheLabelsAndAnOlderTemplateKeepsTheSignalFlow) {
  ShapeConsole();
  const std::string path = folder_ + "Mix\\shaped.mxt";
  SaveMixTemplate(path.c_str());
  std::memset(MixerLabels, 0, sizeof MixerLabels);
  lstrcpynA(MixerLabels[3], "Snare", kMixerLabelBytes);
  MixerParams.staticMix[3][kInFader] = 320;
  Choose(IDM_MIXTPL_OPEN_NO_LABELS, "Open Mix Template File [No Labels]", path);
  EXPECT_STREQ(MixerLabels[3], "Snare");
  EXPECT_STREQ(MixerLabels[kMixerChannelCount + 1], "");
  EXPECT_EQ(MixerParams.staticMix[3][kInFader], 250) << "everything else applies";

  // Header word 40 = 0: an older template, its signal-flow pairs not read.
  std::string older = ReadFileBytes(path);
  older[160] = older[161] = older[162] = older[163] = 0;
  const std::string olderPath = folder_ + "older.mxt";
  ASSERT_TRUE(WriteWholeFile(olderPath, older));
  std::memset(&MixerSignalFlow, 0, sizeof MixerSignalFlow);
  MixerSignalFlow.preFxBeforeEqDyn[2] = 1;
  const MixerSignalFlowRecord flow = MixerSignalFlow;
  MessageBoxCatcher boxes;
  OpenMixTemplate(olderPath.c_str(), 0);
  EXPECT_TRUE(boxes.texts.empty()) << boxes.Last();
  EXPECT_EQ(std::memcmp(&MixerSignalFlow, &flow, sizeof flow), 0);
  EXPECT_STREQ(MixerLabels[kMixerChannelCount + 1], "Verb Send");
}

// A template that fails its checks anywhere, even after the console
// sections, is refused before anything changes: the plug-ins stay, the
// console stays, no undo step is written.
TEST_F(MixTemplates, ADamagedTemplateChangesNothing) {
  ShapeConsole();
  const std::string good = folder_ + "good.mxt";
  SaveMixTemplate(good.c_str());
  const std::string bytes = ReadFileBytes(good);
  const size_t orderAt = 256 + 16 + 18240 + 16 + 1056 + 16;
  const size_t patchEnd = bytes.find("RECORD TEMPLATE");
  ASSERT_NE(patchEnd, std::string::npos);
  auto with = [&](size_t at, int32_t v) {
    std::string b = bytes;
    std::memcpy(&b[at], &v, 4);
    return b;
  };
  struct Case { const char* what; std::string file; };
  const Case cases[] = {
      {"another magic", "KELVARION - VIRTUAL - EDL FILE" + bytes.substr(30)},
      {"a newer version", with(128, 12)},
      {"12 signal-flow pairs", with(160, 12)},
      {"a channel twice in the strip order", with(orderAt + 4, 0)},
      {"a strip position of 38", with(orderAt, 38)},
      {"a record template of 17", with(patchEnd + 16, 17)},
      {"a file ending inside the patch rows", bytes.substr(0, patchEnd - 10)},
      {"labels under another tag", [&] { std::string b = bytes; b[256 + 16 + 18240 + 3] = 'X'; return b; }()},
  };
  // The console as it is now, with a plug-in in input 1's Pre patch.
  ResetAllMixerChannels();
  ClearUnsetMixerValues();
  lstrcpynA(MixerLabels[0], "Stays", kMixerLabelBytes);
  FxPrePatchSlots.plugIn[0] = kFxMissingPlugInBase + kMissingVerb;
  FxPrePatchSlots.instance[0] = 0;
  FxPrePatchSlots.plugIn[1] = -1;
  lstrcpynA(MissingFxPlugInNames[kMissingVerb], "Gone Verb", kFxNameBytes);
  const ConsoleState before = Console();
  const int undoBefore = EdlUndo.current;
  for (const Case& c : cases) {
    const std::string path = folder_ + "bad.mxt";
    ASSERT_TRUE(WriteWholeFile(path, c.file));
    MessageBoxCatcher boxes;
    OpenMixTemplate(path.c_str(), 0);
    ASSERT_EQ(boxes.texts.size(), 1u) << c.what;
    EXPECT_EQ(boxes.texts[0], "Incorrect File Format!\nPossibly A Newer EDL Version.") << c.what;
    EXPECT_EQ(Console().Diff(before), "") << c.what;
    EXPECT_EQ(EdlUndo.current, undoBefore) << c.what;
  }
  MessageBoxCatcher boxes;
  OpenMixTemplate((folder_ + "no such.mxt").c_str(), 0);
  EXPECT_EQ(boxes.Last(), "Trouble Opening File!\n(File Possibly No Longer Exists)");
  EXPECT_EQ(Console().Diff(before), "");
  FxPrePatchSlots.plugIn[0] = -1;
}

TEST_F(MixTemplates, SaveDefaultClearToDefaultAndClearDefault) {
  const std::string defaultPath = folder_ + "Kelvarion.mxt";
  ShapeConsole();
  {
    MessageBoxCatcher boxes(IDOK);
    MainWndProc(Shell.mainWindow, WM_COMMAND, IDM_MIXTPL_SAVE_DEFAULT, 0);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Save Current Mixer Settings As The Default?");
  }
  ASSERT_NE(GetFileAttributesA(defaultPath.c_str()), INVALID_FILE_ATTRIBUTES);
  const ConsoleState shaped = Console();

  // Clear Mixer To Default loads the default template, labels and all.
  ResetAllMixerChannels();
  ClearUnsetMixerValues();
  std::memset(MixerLabels, 0, sizeof MixerLabels);
  {
    MessageBoxCatcher boxes(IDCANCEL);
    MainWndProc(Shell.mainWindow, WM_COMMAND, IDM_MIXER_CLEAR_TO_DEFAULT, 0);
    EXPECT_EQ(boxes.Last(), "Clear All Mixer Settings To Default!\nAre You Sure?");
  }
  EXPECT_STREQ(MixerLabels[3], "") << "Cancel changes nothing";
  {
    MessageBoxCatcher boxes(IDOK);
    MainWndProc(Shell.mainWindow, WM_COMMAND, IDM_MIXER_CLEAR_TO_DEFAULT, 0);
    EXPECT_EQ(boxes.texts.size(), 1u);
  }
  // The reset clears the signal flow first; the template brings its own.
  EXPECT_EQ(Console().Diff(shaped), "");
  EXPECT_STREQ(MixTemplateName, "") << "a reset console has no template name, also from the default";

  // Without the default template: the built-in console, the plug-ins gone.
  {
    MessageBoxCatcher boxes(IDOK);
    MainWndProc(Shell.mainWindow, WM_COMMAND, IDM_MIXTPL_CLEAR_DEFAULT, 0);
    EXPECT_EQ(boxes.Last(), "Clear The Default Mix Template?");
  }
  EXPECT_EQ(GetFileAttributesA(defaultPath.c_str()), INVALID_FILE_ATTRIBUTES);
  FxPrePatchSlots.plugIn[0] = kFxMissingPlugInBase + kMissingVerb;
  FxPrePatchSlots.plugIn[1] = -1;
  {
    MessageBoxCatcher boxes(IDOK);
    MainWndProc(Shell.mainWindow, WM_COMMAND, IDM_MIXER_CLEAR_TO_DEFAULT, 0);
  }
  EXPECT_EQ(MixerParams.staticMix[3][kInFader], 320);
  EXPECT_STREQ(MixerLabels[3], "");
  EXPECT_EQ(MixerStripOrder[0], 0);
  EXPECT_EQ(MtTrackTexture[4], 0);
  EXPECT_EQ(FxPrePatchSlots.plugIn[0], -1);
  EXPECT_STREQ(MixTemplateName, "");
  // A close and start-up reset leave the session-modified flag alone.
  SessionModified = false;
  ResetMixerToDefaultTemplate(0);
  EXPECT_FALSE(SessionModified);
}

// Each input channel, return and armed record track marks the sides of its
// input pair; a pair is free for a strip kind when both sides are free or
// its own.
TEST(InputPairUsage, EachStripMarksTheSidesItTakes) {
  LoadMixerParamTables();
  struct Case { int channel, source, mono; int pair; int32_t left, right; };
  const Case cases[] = {
      {0, 3, 0, 3, 1, 1},    // mono Off: both sides
      {1, 3, 3, 3, 1, 0},    // L Only: the left side
      {2, 4, 4, 4, 0, 1},    // R Only: the right side
      {3, 5, 6, 5, 1, 0},    // another mono mode: the left side
      {24, 6, 0, 6, 2, 2},   // a return: both sides
      {5, 0, 0, 1, 0, 0},    // the MultiTrack: no pair
  };
  for (const Case& c : cases) {
    std::memset(MixerParams.staticMix, 0, sizeof MixerParams.staticMix);
    MixerParams.staticMix[c.channel][c.channel < kInputTracks ? kInSource : kRtnReturnInput] = c.source;
    if (c.channel < kInputTracks) MixerParams.staticMix[c.channel][kInMonoMode] = c.mono;
    RefreshBusUsageTables();
    EXPECT_EQ(InputPairUsageTables.left[c.pair], c.left) << c.channel;
    EXPECT_EQ(InputPairUsageTables.right[c.pair], c.right) << c.channel;
    for (int p = 1; p <= 8; p++)
      if (p != c.pair) EXPECT_EQ(InputPairUsageTables.left[p] | InputPairUsageTables.right[p], 0) << c.channel << " " << p;
  }
  // An armed record track recording the left side of device pair 2.
  std::memset(MixerParams.staticMix, 0, sizeof MixerParams.staticMix);
  MixerParams.staticMix[0][kInSource] = 2;
  MixerParams.staticMix[0][kInMonoMode] = 4;
  RecordMeters[0].track = 0;
  RecordMeters[0].sourceCode = kSourceDeviceLeft;
  RecordMeters[0].sourceIndex = 1;
  ActiveMeterSlots[0] = 0;
  ActiveMeterSlots[1] = -1;
  RefreshBusUsageTables();
  EXPECT_EQ(InputPairUsageTables.left[2], kPairRecordTrack);
  EXPECT_EQ(InputPairUsageTables.right[2], kPairInputChannel);
  EXPECT_FALSE(InputPairFreeFor(2, kPairInputChannel));
  EXPECT_FALSE(InputPairFreeFor(2, kPairReturn));
  EXPECT_TRUE(InputPairFreeFor(3, kPairReturn));
  EXPECT_FALSE(InputPairFreeFor(9, kPairReturn));
  ActiveMeterSlots[0] = -1;
  RecordMeters[0].track = RecordMeters[0].sourceCode = RecordMeters[0].sourceIndex = -1;
}
