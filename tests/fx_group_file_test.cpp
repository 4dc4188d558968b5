// The FX Choices group file and the custom-control file on real files in a
// scratch program folder: round trips, matching of moved and renamed
// plug-ins, and short, oversized and foreign files refused with nothing changed.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include "session/edl_tables.h"
#include "shell/fx_group_file.h"
#include "plugins/plugin_services.h"
#include "shell/shell_state.h"
#include "tests/support/session_test_setup.h"
#include "tests/support/test_paths.h"

namespace {

// Stores v at byte offset at, lowest byte first, so 501 becomes F5 01 00 00 and -1 becomes four FF
// bytes. The tests use it to damage single header or record fields of a saved file. The string
// must already hold at + 4 bytes, because nothing is appended.
void PutLe32(std::string* s, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) (*s)[at + i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
}
// The inverse of PutLe32. Each char goes through uint8_t first: where char is signed, a byte such
// as F5 would otherwise widen to FFFFFFF5 and overwrite the higher bytes.
int32_t GetLe32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(s[at + i])) << (8 * i);
  return static_cast<int32_t>(v);
}

// Points the program folder at a scratch folder and starts each test with a zeroed plug-in list
// and a new command list. The tests fill those global tables, save, change the file or the tables,
// load again and compare. The tables outlive a test, so SetUp has to reset them.
class UserFiles : public ::testing::Test {
 protected:
  std::string folder;
  void SetUp() override {
    folder = MakeScratchFolder("user_files");
    lstrcpynA(Shell.programFolder, folder.c_str(), MAX_PATH);
    std::memset(&FxPlugInList, 0, sizeof FxPlugInList);
    std::memset(FxPlugInIdentifiers, 0, sizeof FxPlugInIdentifiers);
    ASSERT_EQ(AllocCustomCueList(), 0);
  }
  void TearDown() override { FreeCustomCueList(); }
  // Replaces the plug-ins and clears the groups of the listed slots, but leaves group names and
  // the default group alone. Calling it after a save therefore imitates a changed plug-in list
  // whose masks can only come back from the file.
  void SetPlugIns(std::initializer_list<std::pair<const char*, int32_t>> list) {
    FxPlugInList.count = 0;
    for (auto& [name, id] : list) {
      lstrcpynA(FxPlugInList.name[FxPlugInList.count], name, kFxNameBytes);
      FxPlugInList.groupMask[FxPlugInList.count] = 0;
      // The count goes up last, so name, mask and identifier all land in the same slot.
      FxPlugInIdentifiers[FxPlugInList.count++] = id;
    }
  }
  std::string GroupPath() { return folder + kFxGroupFileName; }
  std::string CtrlPath() { return folder + kCustomCtrlFileName; }
  // Appends one command and keeps the list closed by a record of kind -1, which is not counted:
  // after the first add, entry 0 is the command and entry 1 the end. A failed ASSERT here leaves
  // only this helper, and the calling test goes on.
  void AddCommand(const char* name, int32_t command) {
    ASSERT_EQ(GrowCustomCueList(EdlTables.customCueCount + 1), 0);
    ControlTrackEntry& e = EdlTables.customCues[EdlTables.customCueCount++];
    std::memset(&e, 0, sizeof e);
    e.kind = 4;
    lstrcpynA(e.name, name, sizeof e.name);
    e.command = command;
    e.triggerNote = -1;
    EdlTables.customCues[EdlTables.customCueCount].kind = -1;
  }
};

TEST_F(UserFiles, GroupFileRoundTripWithLayout) {
  SetPlugIns({{"Reverb", 11}, {"Delay", 22}, {"Eq", 33}});
  FxPlugInList.groupMask[0] = 0x5;
  FxPlugInList.groupMask[2] = 0x40000000;
  lstrcpynA(FxPlugInList.groupNames[0], "All PlugIns", kFxGroupNameBytes);
  lstrcpynA(FxPlugInList.groupNames[2], "Vocals", kFxGroupNameBytes);
  FxPlugInList.defaultGroup = 2;
  FxPlugInList.shownGroup = 5;   // the group shown for now is not the one kept
  ASSERT_EQ(SaveFxChoicesGroupFile(), 0);
  std::string bytes = ReadWholeFile(GroupPath());
  // A 256-byte header, 136 bytes per plug-in (128 name, 4 mask, 4 identifier) and 31 group names
  // of 48 bytes, which make 1488. With three plug-ins that is 2152 bytes.
  ASSERT_EQ(bytes.size(), 256u + 136u * 3 + 1488u);
  EXPECT_EQ(bytes.compare(0, std::strlen(kFxGroupFileMagic), kFxGroupFileMagic), 0);
  EXPECT_EQ(GetLe32(bytes, 128), 3);
  EXPECT_EQ(GetLe32(bytes, 132), 31);
  EXPECT_EQ(GetLe32(bytes, 136), 2);
  // The fields are stored as whole arrays, not plug-in by plug-in: all names, then all masks, then
  // all identifiers. The masks therefore start after three names.
  EXPECT_EQ(GetLe32(bytes, 256 + 128 * 3), 5);            // mask of plug-in 0
  EXPECT_EQ(GetLe32(bytes, 256 + 132 * 3 + 8), 33);       // identifier of plug-in 2
  // Group names follow the plug-in arrays, and 96 is two names of 48 bytes, which gives group 2.
  EXPECT_EQ(bytes.compare(256 + 136 * 3 + 96, 6, "Vocals"), 0);

  // Only the groups are wiped. Plug-in names and identifiers must stay, since loading matches the
  // file's entries against them.
  std::memset(FxPlugInList.groupMask, 0, sizeof FxPlugInList.groupMask);
  std::memset(FxPlugInList.groupNames, 0, sizeof FxPlugInList.groupNames);
  FxPlugInList.shownGroup = FxPlugInList.defaultGroup = 0;
  ASSERT_EQ(LoadFxChoicesGroupFile(), 0);
  EXPECT_EQ(FxPlugInList.groupMask[0], 0x5u);
  EXPECT_EQ(FxPlugInList.groupMask[1], 0u);
  EXPECT_EQ(FxPlugInList.groupMask[2], 0x40000000u);
  EXPECT_STREQ(FxPlugInList.groupNames[2], "Vocals");
  EXPECT_EQ(FxPlugInList.defaultGroup, 2);
  EXPECT_EQ(FxPlugInList.shownGroup, 2);   // the default group is shown when the file is read
}

TEST_F(UserFiles, GroupsFollowPlugInsByNameAndIdentifier) {
  SetPlugIns({{"Reverb", 11}, {"Comp", 22}, {"Comp", 23}, {"Old Name", 44}});
  // A different bit for each plug-in (1, 2, 4, 8) shows which saved entry every mask came from.
  for (int i = 0; i < 4; ++i) FxPlugInList.groupMask[i] = 1u << i;
  ASSERT_EQ(SaveFxChoicesGroupFile(), 0);
  // Reverb moved to the end, the two Comps swapped, one plug-in renamed.
  SetPlugIns({{"COMP", 23}, {"Comp", 22}, {"New Name", 44}, {"Reverb", 11}});
  ASSERT_EQ(LoadFxChoicesGroupFile(), 0);
  EXPECT_EQ(FxPlugInList.groupMask[3], 1u);       // Reverb by name and identifier
  EXPECT_EQ(FxPlugInList.groupMask[1], 2u);       // same position and name: Comp 22's groups
  EXPECT_EQ(FxPlugInList.groupMask[0], 4u);       // Comp 23 by name and identifier (case aside)
  // The identifier 44 still agrees, but that alone is no match, so the saved mask 8 goes nowhere.
  EXPECT_EQ(FxPlugInList.groupMask[2], 0u);       // renamed: its groups are lost
}

TEST_F(UserFiles, LowerCaseMagicIsAccepted) {
  SetPlugIns({{"Reverb", 11}});
  FxPlugInList.groupMask[0] = 7;
  ASSERT_EQ(SaveFxChoicesGroupFile(), 0);
  std::string bytes = ReadWholeFile(GroupPath());
  for (size_t i = 0; i < std::strlen(kFxGroupFileMagic); ++i) bytes[i] = static_cast<char>(tolower(bytes[i]));
  ASSERT_TRUE(WriteWholeFile(GroupPath(), bytes));
  FxPlugInList.groupMask[0] = 0;
  EXPECT_EQ(LoadFxChoicesGroupFile(), 0);
  EXPECT_EQ(FxPlugInList.groupMask[0], 7u);
}

TEST_F(UserFiles, BadGroupFilesChangeNothing) {
  SetPlugIns({{"Reverb", 11}, {"Delay", 22}});
  FxPlugInList.groupMask[0] = 3;
  lstrcpynA(FxPlugInList.groupNames[1], "Drums", kFxGroupNameBytes);
  ASSERT_EQ(SaveFxChoicesGroupFile(), 0);
  const std::string good = ReadWholeFile(GroupPath());
  struct Case { const char* what; std::string bytes; };
  std::string bigN = good, bigG = good, negN = good, foreign = good;
  PutLe32(&bigN, 128, 501);
  // One more than the 31 groups the file is written with.
  PutLe32(&bigG, 132, 32);
  PutLe32(&negN, 128, -1);
  foreign[0] = 'X';
  const Case cases[] = {
    {"truncated header", good.substr(0, 200)},
    {"truncated arrays", good.substr(0, good.size() - 1)},
    {"too many plug-ins", bigN},
    {"too many groups", bigG},
    {"negative count", negN},
    {"foreign magic", foreign},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteWholeFile(GroupPath(), c.bytes));
    // These values differ from the saved masks 3 and 0, and "Keep" from the saved "Drums", so a
    // load that copied anything before refusing the file would show.
    FxPlugInList.groupMask[0] = 9;
    FxPlugInList.groupMask[1] = 6;
    lstrcpynA(FxPlugInList.groupNames[1], "Keep", kFxGroupNameBytes);
    // A refused file gives 1, unlike a missing one, which gives 0.
    EXPECT_EQ(LoadFxChoicesGroupFile(), 1) << c.what;
    EXPECT_EQ(FxPlugInList.groupMask[0], 9u) << c.what;
    EXPECT_EQ(FxPlugInList.groupMask[1], 6u) << c.what;
    EXPECT_STREQ(FxPlugInList.groupNames[1], "Keep") << c.what;
  }
}

TEST_F(UserFiles, UnterminatedNamesAreCutToTheirFields) {
  SetPlugIns({{"Reverb", 11}});
  ASSERT_EQ(SaveFxChoicesGroupFile(), 0);
  std::string bytes = ReadWholeFile(GroupPath());
  size_t groups = 256 + 136;
  // Overwrites all 31 names including their terminators, so no zero byte is left to end any of
  // them.
  for (size_t i = groups; i < groups + 48 * 31; ++i) bytes[i] = 'A';
  ASSERT_TRUE(WriteWholeFile(GroupPath(), bytes));
  ASSERT_EQ(LoadFxChoicesGroupFile(), 0);
  // The last group is checked: 47 characters stay and the 48th byte becomes the terminator.
  EXPECT_EQ(std::strlen(FxPlugInList.groupNames[30]), 47u);
}

TEST_F(UserFiles, MissingFilesLeaveDefaults) {
  SetPlugIns({{"Reverb", 11}});
  FxPlugInList.groupMask[0] = 2;
  EXPECT_EQ(LoadFxChoicesGroupFile(), 0);
  EXPECT_EQ(FxPlugInList.groupMask[0], 2u);
  EXPECT_EQ(LoadCustomCtrlFile(), 0);
  EXPECT_EQ(EdlTables.customCueCount, 0);
}

TEST_F(UserFiles, CustomCommandsRoundTrip) {
  for (int i = 0; i < 25; ++i) AddCommand(("Cue " + std::to_string(i)).c_str(), 100 + i % 9);
  ASSERT_EQ(SaveCustomCtrlFile(), 0);
  std::string bytes = ReadWholeFile(CtrlPath());
  // 25 commands plus the end record make 26 records of 248 bytes, and the count in the header
  // includes the end record.
  ASSERT_EQ(bytes.size(), 256u + 26u * 248u);
  EXPECT_EQ(bytes.compare(0, std::strlen(kCustomCtrlFileMagic), kCustomCtrlFileMagic), 0);
  EXPECT_EQ(GetLe32(bytes, 128), 26);
  EXPECT_EQ(GetLe32(bytes, 256 + 25 * 248), -1);
  ASSERT_EQ(AllocCustomCueList(), 0);
  ASSERT_EQ(LoadCustomCtrlFile(), 0);
  ASSERT_EQ(EdlTables.customCueCount, 25);
  EXPECT_STREQ(EdlTables.customCues[24].name, "Cue 24");
  EXPECT_EQ(EdlTables.customCues[24].command, 100 + 24 % 9);
  EXPECT_EQ(EdlTables.customCues[25].kind, -1);
}

TEST_F(UserFiles, RemovingTheLastCommandLeavesTheEndRecordAlone) {
  AddCommand("Only", 101);
  ASSERT_EQ(SaveCustomCtrlFile(), 0);
  // Empties the list by hand, which takes both steps: the count goes to 0 and the end record moves
  // to entry 0.
  EdlTables.customCueCount = 0;
  EdlTables.customCues[0].kind = -1;
  ASSERT_EQ(SaveCustomCtrlFile(), 0);
  std::string bytes = ReadWholeFile(CtrlPath());
  // The earlier file had two records, so this also shows that the shorter save leaves no old bytes
  // behind.
  EXPECT_EQ(bytes.size(), 256u + 248u);
  EXPECT_EQ(GetLe32(bytes, 128), 1);
  // Something for the load to remove: an empty file must replace the list in memory, not leave it
  // alone.
  AddCommand("Stale", 102);
  ASSERT_EQ(LoadCustomCtrlFile(), 0);
  EXPECT_EQ(EdlTables.customCueCount, 0);
  EXPECT_EQ(EdlTables.customCues[0].kind, -1);
}

TEST_F(UserFiles, BadCustomFilesChangeNothing) {
  AddCommand("A", 101);
  AddCommand("B", 102);
  ASSERT_EQ(SaveCustomCtrlFile(), 0);
  const std::string good = ReadWholeFile(CtrlPath());
  std::string zero = good, huge = good, noEnd = good, foreign = good;
  // Even an empty list is saved with a count of 1 for its end record, so 0 cannot be valid.
  PutLe32(&zero, 128, 0);
  PutLe32(&huge, 128, kCustomCueListMaxRecords + 1);
  // Records 0 and 1 are A and B. Record 2 is the end, and turning its kind from -1 into 4 leaves
  // the list unclosed.
  PutLe32(&noEnd, 256 + 2 * 248, 4);
  foreign.replace(0, 9, "OSTREVAN!");
  struct Case { const char* what; std::string bytes; };
  const Case cases[] = {
    {"truncated header", good.substr(0, 100)},
    {"truncated records", good.substr(0, good.size() - 10)},
    {"no records", zero},
    {"too many records", huge},
    {"no end record", noEnd},
    {"foreign magic", foreign},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteWholeFile(CtrlPath(), c.bytes));
    EXPECT_EQ(LoadCustomCtrlFile(), 1) << c.what;
    // An ASSERT, because the next line reads entry 1.
    ASSERT_EQ(EdlTables.customCueCount, 2) << c.what;
    EXPECT_STREQ(EdlTables.customCues[1].name, "B") << c.what;
  }
}

// A save that cannot be written keeps the previous file whole, leaves no
// half-written file and warns; with no folder at all there is nothing to keep.
TEST_F(UserFiles, FailedSaveKeepsThePreviousFileAndWarns) {
  PrepareSessionProcess();
  for (const char* name : {kFxGroupFileName, kCustomCtrlFileName}) {
    const std::string path = folder + name;
    const std::string old = "the previous file";
    ASSERT_TRUE(WriteWholeFile(path, old));
    ASSERT_TRUE(CreateDirectoryA((path + ".new").c_str(), nullptr));   // the new file cannot be made
    MessageBoxCatcher boxes;
    // Compares addresses, not text, which works because name is taken from these same constants.
    EXPECT_EQ(name == kFxGroupFileName ? SaveFxChoicesGroupFile() : SaveCustomCtrlFile(), 1) << name;
    EXPECT_EQ(ReadWholeFile(path), old) << name;
    ASSERT_EQ(boxes.texts.size(), 1u) << name;
    EXPECT_EQ(boxes.texts[0], std::string("Cannot Save ") + name + "!\nThe Previous File Is Kept.");
    RemoveDirectoryA((path + ".new").c_str());
    // Drops the first warning so that the check below sees only boxes from the save that should
    // succeed.
    boxes.texts.clear();
    EXPECT_EQ(name == kFxGroupFileName ? SaveFxChoicesGroupFile() : SaveCustomCtrlFile(), 0) << name;
    EXPECT_NE(ReadWholeFile(path), old) << name;
    EXPECT_EQ(GetFileAttributesA((path + ".new").c_str()), INVALID_FILE_ATTRIBUTES) << name;
    EXPECT_TRUE(boxes.texts.empty()) << name;
  }
  // The folder does not exist, and the last check shows that a failed save does not create it.
  lstrcpynA(Shell.programFolder, (folder + "missing\\").c_str(), MAX_PATH);
  MessageBoxCatcher boxes;
  EXPECT_EQ(SaveFxChoicesGroupFile(), 1);
  EXPECT_EQ(SaveCustomCtrlFile(), 1);
  EXPECT_EQ(boxes.texts.size(), 2u);
  EXPECT_EQ(GetFileAttributesA((folder + "missing").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
