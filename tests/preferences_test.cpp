// The preferences file on real files in a scratch folder: defaults, the
// save-load round trip, short, long, outdated and corrupted files, the
// default file and first-run check, and the File menu's "Open". The message
// box and the file dialogs are answered through PrefsCalls.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include <vector>
#include "session/tempo_map.h"
#include "shell/preferences.h"
#include "editing/editing_services.h"
#include "session/session_services.h"
#include "shell/file_dialogs.h"
#include "shell/shell_state.h"
#include "tests/support/test_paths.h"

namespace {

// One recorded message-box call. The window and the last two numbers that FakeMessageBox receives
// are not kept, so no test can check them.
struct ShownBox { std::string text, caption; UINT icon; int type; };
std::vector<ShownBox> Boxes;
// The same answer goes to each box shown until a test changes it. The tests use 2 for cancelling,
// which makes SavePreferences and ClearDefaultPreferences return 1.
int BoxAnswer = 1;                 // OK
std::string DialogChoice;          // empty: the dialog is cancelled
// Both fakes add one entry to each list per call, so equal positions belong to the same dialog and
// back() is the latest one.
std::vector<std::string> DialogTitles, DialogFolders;

// Boxes are kept in the order shown, so Boxes[0] is the confirming question and Boxes[1] the
// warning when a confirmed save fails.
int FakeMessageBox(HWND, const char* text, const char* caption, UINT icon, int type, int, int) {
  Boxes.push_back({text, caption, icon, type});
  return BoxAnswer;
}
// The title is not a parameter, so it is read from the shared DialogTitleText, which the caller
// has to set before the call. An empty DialogChoice returns 0 for a cancel. Otherwise the path
// goes into DialogOpenFileName and the result is 1.
int FakeOpenDialog(const char*, const char* folder, const char*, int, const char* extension, bool, HWND, bool) {
  DialogTitles.push_back(DialogTitleText);
  // Building a std::string from a null pointer is undefined, so a missing folder is recorded as an
  // empty text.
  DialogFolders.push_back(folder ? folder : "");
  EXPECT_STREQ(extension, ".prf");
  if (DialogChoice.empty()) return 0;
  std::snprintf(DialogOpenFileName, sizeof DialogOpenFileName, "%s", DialogChoice.c_str());
  return 1;
}
// Works like FakeOpenDialog but hands the path back in DialogSaveFileName, and it fails the test
// if the caller does not ask for the overwrite question.
int FakeSaveDialog(const char*, const char* folder, const char*, int, const char* extension, bool askOverwrite, HWND,
                   bool, int, int) {
  DialogTitles.push_back(DialogTitleText);
  DialogFolders.push_back(folder ? folder : "");
  EXPECT_STREQ(extension, ".prf");
  EXPECT_TRUE(askOverwrite);
  if (DialogChoice.empty()) return 0;
  std::snprintf(DialogSaveFileName, sizeof DialogSaveFileName, "%s", DialogChoice.c_str());
  return 1;
}

// The copy is made during the first call and later calls return that same copy, so the first call
// must come before anything writes to Working.
const WorkingSettings& InitialWorking() {
  static const WorkingSettings initial = Working;   // taken before any test changes it
  return initial;
}

// Makes a file image of any length from a record. A small size cuts the record off, so 36 leaves
// just the 32-byte magic and the 4-byte version. A size past the record's end is filled up with
// 0x5a bytes, so that reading too far would bring in non-zero data.
std::string Bytes(const Preferences& p, size_t size) {
  std::string s(reinterpret_cast<const char*>(&p), size < sizeof p ? size : sizeof p);
  if (size > s.size()) s.append(size - s.size(), '\x5a');
  return s;
}

// The preferences code works on globals, so SetUp puts them back before each test and there is no
// TearDown. The tempo map is not among them: a test that changes it has to reset it itself.
class PreferencesFile : public ::testing::Test {
 protected:
  std::string folder, defaultFile;
  void SetUp() override {
    InitialWorking();
    Working = InitialWorking();
    // Scratch names repeat across runs under a fresh process id, so each
    // test takes a sub-folder of its own that cannot hold an earlier run's files.
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    folder = MakeScratchFolder("prefs") + std::to_string(now.QuadPart);
    // CreateDirectoryA fails on a folder that already exists, so this also proves that the folder
    // is new and holds no preferences file yet.
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    // The backslash is added after the folder is made, because paths are built from here on by
    // plain joining, as in folder + "Configuration".
    folder += "\\";
    std::snprintf(Shell.programFolder, sizeof Shell.programFolder, "%s", folder.c_str());
    CreateDirectoryA((folder + "Configuration").c_str(), nullptr);
    std::snprintf(Shell.configurationFolder, sizeof Shell.configurationFolder, "%sConfiguration\\", folder.c_str());
    defaultFile = folder + "Kelvarion.prf";
    // A size that differs from the override sizes used below, so a replaced screen size can be
    // told from an untouched one.
    Shell.screen.width = 1600;
    Shell.screen.height = 1200;
    // With PrefsFolder empty the dialogs start in the program folder. A folder left from an
    // earlier test would change what DialogFolders records.
    PrefsFolder[0] = PrefsDialogName[0] = PrefsFilePath[0] = 0;
    // The whole table is assigned, so a function put in by an earlier test does not stay in place.
    PrefsCalls = {FakeMessageBox, FakeOpenDialog, FakeSaveDialog};
    Boxes.clear();
    DialogTitles.clear();
    DialogFolders.clear();
    BoxAnswer = 1;
    DialogChoice.clear();
    // This has to come last: the default folders are built from Shell.programFolder, and some
    // defaults, such as the session rate, are the current values in Working.
    SetPreferencesDefaults(&Prefs);
  }
  // A valid record, written by the program itself.
  Preferences Saved() {
    // Part of the record comes from Working at the time of the call. A test that sets
    // Working.sessionRate to 48000 first therefore gets 48000 in the record too.
    Preferences p;
    SetPreferencesDefaults(&p);
    return p;
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> t;
    for (auto& b : Boxes) t.push_back(b.text);
    return t;
  }
};

TEST_F(PreferencesFile, MissingDefaultFileGivesDefaultsSilentlyAndCountsAsFirstRun) {
  EXPECT_FALSE(DefaultPreferencesFileExists());
  // With true as second argument the default file is read without a dialog. A missing file is a
  // normal first run and shows no box, unlike a file that exists but cannot be opened.
  EXPECT_EQ(LoadPreferences(nullptr, true), kPrefsDefaults);
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(std::string(PrefsFilePath), defaultFile);
  for (int i = 0; i < 8; i++) EXPECT_EQ(Prefs.waveOutId[i], -1);
  EXPECT_EQ(Prefs.outputBufferSize, 1024);
  EXPECT_EQ(Prefs.inputPreloadCount, 6);
  EXPECT_EQ(std::string(Prefs.soundFileFolder), folder + "Audio\\");
  EXPECT_EQ(std::string(Prefs.altPeakDataFolder), folder + "AltPeakData\\");
  EXPECT_EQ(std::string(Prefs.mixTemplateFolder), folder + "Mix\\");
  EXPECT_EQ(std::string(Working.sessionFolder), folder + "Audio\\");
  EXPECT_STREQ(Prefs.endMarker, "KELVARION END STRUCT           ");
  // Entries 6 to 11 of the table are the rising percents, so entry 9 is the fourth of them. Entry
  // 3 lies in the first half, where 320 would be no percent.
  EXPECT_EQ(Prefs.customTaper[3], 320);
  EXPECT_EQ(Prefs.customTaper[9], 80);
}

// A save gathers its values from two places, the fields of Prefs and the working settings, so both
// are given unusual values here. A field taken from the wrong place would come back with another
// value.
TEST_F(PreferencesFile, SavedDefaultLoadsBackByteForByte) {
  // Non-default values in direct fields, working settings and reserved fields.
  Prefs.waveOutId[3] = 2;
  std::strcpy(Prefs.waveOutName[3], "Speakers (Deck 2)");
  Prefs.outputBufferSize = 256;
  Prefs.priorityClass = 128;
  // ResetTempoMap starts the map from the tempo in Prefs. Without that step the save would replace
  // 98500 with whatever tempo the map still held.
  Prefs.tempo = 98500;
  ResetTempoMap();   // the session's tempo is what the save keeps
  std::strcpy(Prefs.edlUndoFolder, "D:\\Undo\\");
  std::strcpy(Prefs.reservedText, "kept as it was");
  Prefs.reservedDcc = 7;
  Prefs.reservedF58 = 99;
  // Filled with non-zero bytes so that the check of the 28 bytes at 0xcec shows that the save
  // clears them. The other reserved fields are expected to keep their values.
  std::memset(Prefs.reservedCec, 0x33, sizeof Prefs.reservedCec);
  Working.sessionRate = 48000;
  Working.soloBusLevel = 200;
  std::strcpy(Working.shadesPath, "C:\\Shades\\Night.shd");
  Working.customTaper[2] = 250;
  Working.playRateConversionQuality = 3;
  Working.timeMode = 2;
  Working.smpteRateCode = 5;
  Working.controlTrackComPortOpen = 2;   // COM2 open at save time

  // SavePreferences returns 0 when the file is written, 1 when the user cancels and 2 when the
  // file cannot be made or written.
  ASSERT_EQ(SavePreferences(true), 0);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].text, "Save Current Preference Settings As The Default?");
  EXPECT_EQ(Boxes[0].caption, "NOTICE!");
  EXPECT_EQ(Boxes[0].icon, static_cast<UINT>(MB_ICONQUESTION));
  EXPECT_EQ(Boxes[0].type, 1);
  EXPECT_TRUE(DefaultPreferencesFileExists());

  std::string file = ReadWholeFile(defaultFile);
  // The 32 bytes of the end marker are not written: 4072 + 32 = 4104, the length at which a file's
  // own marker is read.
  ASSERT_EQ(file.size(), 4072u);
  // The length is given because the text contains a zero byte, which would otherwise end it at 31
  // characters and make the comparison fail.
  EXPECT_EQ(file.substr(0, 32), std::string("KELVARION PREFERENCES STRUCT   \0", 32));
  // Version 10 as a 32-bit number with its lowest byte first, directly after the 32-byte magic.
  EXPECT_EQ(file.substr(0x20, 4), std::string("\x0a\0\0\0", 4));
  EXPECT_EQ(file.substr(0xcec, 28), std::string(28, '\0'));          // reserved area zeroed
  int32_t port;
  std::memcpy(&port, file.data() + 0xf64, 4);
  EXPECT_EQ(port, 2);

  // Both the record and the working settings are wiped, so the values checked after the load can
  // only have come from the file.
  SetPreferencesDefaults(&Prefs);
  Working = InitialWorking();
  Boxes.clear();
  ASSERT_EQ(LoadPreferences(nullptr, true), kPrefsLoaded);
  EXPECT_TRUE(Boxes.empty());
  // Comparing the whole saved length also covers the reserved fields, and shows that the range
  // checks of the load leave valid values alone.
  EXPECT_EQ(std::memcmp(&Prefs, file.data(), 4072), 0);
  EXPECT_EQ(Working.sessionRate, 48000);
  EXPECT_EQ(Working.soloBusLevel, 200);
  EXPECT_STREQ(Working.shadesPath, "C:\\Shades\\Night.shd");
  EXPECT_EQ(Working.customTaper[2], 250);
  EXPECT_EQ(Working.playRateConversionQuality, 3);
  // The load puts these two in Prefs. They are applied to the running program by the separate
  // calls below.
  EXPECT_EQ(Prefs.timeMode, 2);
  EXPECT_EQ(Prefs.smpteRateCode, 5);

  // Start-up applies the frame rate, time mode and serial port; saved again
  // through the dialog, the bytes are the same and the folder is remembered.
  SetSmpteFrameRate(Prefs.smpteRateCode);
  SetTimeMode(Prefs.timeMode);
  // The save takes the time mode, frame rate and open port from the working side. If these three
  // calls were left out, the second file would hold the reset values and differ from the first.
  OpenControlTrackComPort(Prefs.controlTrackComPort);
  DialogChoice = folder + "Configuration\\Again.prf";
  ASSERT_EQ(SavePreferences(false), 0);
  EXPECT_EQ(DialogTitles.back(), "Save Preferences File");
  EXPECT_EQ(DialogFolders.back(), folder);                          // program folder: none set before
  EXPECT_EQ(std::string(PrefsFolder), folder + "Configuration\\");
  EXPECT_EQ(ReadWholeFile(DialogChoice), file);
}

// Each question and dialog is first cancelled and then, except for the open dialog, accepted, so
// the unchanged state is known to come from the cancel.
TEST_F(PreferencesFile, CancelledQuestionsAndDialogsChangeNothing) {
  BoxAnswer = 2;
  EXPECT_EQ(SavePreferences(true), 1);
  EXPECT_FALSE(DefaultPreferencesFileExists());
  BoxAnswer = 1;
  EXPECT_EQ(SavePreferences(false), 1);                              // dialog cancelled
  ASSERT_EQ(SavePreferences(true), 0);

  // A marker value: if the load set defaults before asking for a file, a cancel would leave 1024
  // here.
  Prefs.outputBufferSize = 512;
  EXPECT_EQ(LoadPreferences(nullptr, false), kPrefsCancelled);
  EXPECT_EQ(DialogTitles.back(), "Open Preferences File");
  EXPECT_EQ(Prefs.outputBufferSize, 512);

  BoxAnswer = 2;
  EXPECT_EQ(ClearDefaultPreferences(), 1);
  EXPECT_TRUE(DefaultPreferencesFileExists());
  BoxAnswer = 1;
  Boxes.clear();
  EXPECT_EQ(ClearDefaultPreferences(), 0);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].text, "Clear The Default Preference File?");
  EXPECT_EQ(Boxes[0].caption, "NOTICE!");
  EXPECT_FALSE(DefaultPreferencesFileExists());                      // next start is a first run
}

// How much of a file is read, and when it is refused as outdated.
TEST_F(PreferencesFile, FileLengthsAndVersions) {
  // The version decides whether a file is accepted, while the magic is not compared. Below 10 it
  // is refused and 11 is accepted. A file of 35 bytes ends inside the version word (32 + 4 = 36)
  // and is treated as outdated.
  struct Case { const char* what; size_t size; int32_t version; const char* magic; int result; bool outdatedBox; };
  const Case cases[] = {
      {"exactly 4,072 bytes", 4072, 10, nullptr, kPrefsLoaded, false},
      {"4,104 bytes with the end marker", 4104, 10, nullptr, kPrefsLoaded, false},
      {"longer than the record", 6000, 10, nullptr, kPrefsLoaded, false},
      {"another magic, version 11", 4072, 11, "SOMEONE ELSE'S STRUCT", kPrefsLoaded, false},
      {"version 9", 4072, 9, nullptr, kPrefsDefaults, true},
      {"negative version", 4072, -20, nullptr, kPrefsDefaults, true},
      {"only magic and version", 36, 10, nullptr, kPrefsLoaded, false},
      {"35 bytes: no version word", 35, 10, nullptr, kPrefsDefaults, true},
      {"empty file", 0, 10, nullptr, kPrefsDefaults, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Preferences p = Saved();
    p.version = c.version;
    if (c.magic) std::snprintf(p.magic, sizeof p.magic, "%s", c.magic);
    p.waveOutId[0] = 1;
    p.outputBufferSize = 2048;
    std::strcpy(p.endMarker, "FROM THE FILE");
    ASSERT_TRUE(WriteWholeFile(defaultFile, Bytes(p, c.size)));
    // Each case starts from defaults, so values loaded by the case before cannot pass for values
    // of this one.
    SetPreferencesDefaults(&Prefs);
    Boxes.clear();
    EXPECT_EQ(LoadPreferences(nullptr, true), c.result);
    // A short file can load successfully and still change nothing here. With 36 bytes the result
    // is kPrefsLoaded, but outputBufferSize at 0x340 (832) lies past the end and stays 1024.
    bool whole = c.result == kPrefsLoaded && c.size >= 4072;
    EXPECT_EQ(Prefs.waveOutId[0], whole ? 1 : -1);
    EXPECT_EQ(Prefs.outputBufferSize, whole ? 2048 : 1024);
    // The marker lies behind the 4,072 bytes that a save writes. It is taken from files of 4,104
    // and 6,000 bytes and keeps its default for the shorter ones.
    EXPECT_STREQ(Prefs.endMarker, c.size >= 4104 ? "FROM THE FILE" : "KELVARION END STRUCT           ");
    if (c.outdatedBox) {
      ASSERT_EQ(Boxes.size(), 1u);
      EXPECT_EQ(Boxes[0].text, "Preferences File Is Outdated!\nPlease Reset Preferences and Re-Save.");
      EXPECT_EQ(Boxes[0].caption, "WARNING!");
      EXPECT_EQ(Boxes[0].icon, static_cast<UINT>(MB_ICONEXCLAMATION));
    } else {
      EXPECT_TRUE(Boxes.empty());
    }
  }
}

// The file ends at byte 1000. The buffer size at 832 is read from it, while the session rate at
// 0xaa0 (2720) falls back to the current 48000 and not to the 22050 that was cut off.
TEST_F(PreferencesFile, ShortFileSetsWhatItCoversAndKeepsCurrentWorkingSettings) {
  Working.sessionRate = 48000;     // another subsystem's setting: its current value is the default
  Working.muteSlope = 500;
  // Unlike the rate, this folder is not kept from Working: its default is built from the program
  // folder, so neither E: nor F: may show up after the load.
  std::strcpy(Working.sessionFolder, "E:\\Elsewhere\\");
  Preferences p = Saved();
  p.outputBufferSize = 256;        // 0x340, inside the first 1,000 bytes
  p.sessionRate = 22050;           // 0xaa0, beyond them
  std::strcpy(p.sessionFolder, "F:\\Sessions\\");
  ASSERT_TRUE(WriteWholeFile(defaultFile, Bytes(p, 1000)));
  EXPECT_EQ(LoadPreferences(nullptr, true), kPrefsLoaded);
  EXPECT_EQ(Prefs.outputBufferSize, 256);
  EXPECT_EQ(Prefs.sessionRate, 48000);
  EXPECT_EQ(Working.sessionRate, 48000);
  EXPECT_EQ(Working.muteSlope, 500);
  EXPECT_EQ(std::string(Working.sessionFolder), folder + "Audio\\");   // a table default
  // The text cut by the file's end is still a terminated text.
  EXPECT_LT(std::strlen(Prefs.soundFileFolder), 260u);
}

TEST_F(PreferencesFile, UnreadableFileWarnsAndKeepsDefaults) {
  Preferences p = Saved();
  p.outputBufferSize = 256;
  ASSERT_TRUE(WriteWholeFile(defaultFile, Bytes(p, 4072)));
  // Share mode 0 refuses every other open while this handle lives, so the file exists but the load
  // cannot open it.
  HANDLE lock = CreateFileA(defaultFile.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  EXPECT_EQ(LoadPreferences(nullptr, true), kPrefsDefaults);
  // Closed before the ASSERT lines, because a failing ASSERT leaves the test at once and would
  // keep the file locked.
  CloseHandle(lock);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].text, "Trouble Reading File!");
  EXPECT_EQ(Boxes[0].caption, "WARNING!");
  EXPECT_EQ(Prefs.outputBufferSize, 1024);
}

// New sessions start at the tempo, time signature and ticks of the session
// that was current when the preferences were saved.
TEST_F(PreferencesFile, SavedTempoOfTheSessionIsWhereNewTempoMapsStart) {
  ResetTempoMap();
  TempoMap.tempo[0] = 98500;
  TempoMap.numerator[0] = 3;
  TempoMap.denominator[0] = 8;
  // Ticks are stored in tenths, so 960 is checked below as 9600 and the default of 4800 means 480
  // ticks.
  SetTicksPerQuarter(960);
  LoadTempoEntry(0, &CurrentTempoCursor, 0, 0);
  ASSERT_EQ(SavePreferences(true), 0);

  // Clears the tempo from the record, so the 98500 that ResetTempoMap picks up from Prefs must
  // have come through the file.
  SetPreferencesDefaults(&Prefs);
  ASSERT_EQ(LoadPreferences(nullptr, true), kPrefsLoaded);
  ResetTempoMap();
  EXPECT_EQ(TempoMap.tempo[0], 98500);
  EXPECT_EQ(TempoMap.numerator[0], 3);
  EXPECT_EQ(TempoMap.denominator[0], 8);
  EXPECT_EQ(CurrentTempoCursor.ticksPerQuarterX10, 9600u);
  // The map outlives the test and SetUp does not touch it. The defaults must be back in Prefs
  // before ResetTempoMap, which would otherwise start the map at 98500 again.
  SetPreferencesDefaults(&Prefs);
  ResetTempoMap();
  SessionModified = false;   // the tick change marked the session
}

// The MTC trigger advance runs from 0 to 10 seconds: a saved 0 stays 0.
TEST_F(PreferencesFile, NoMtcTriggerAdvanceLoadsBackAsNone) {
  // Zero is a legal value for this field, whereas a zero in the time grid or the meter block
  // factor is replaced by the default on loading.
  Working.mtcTriggerAdvanceSeconds = 0;
  ASSERT_EQ(SavePreferences(true), 0);
  Working = InitialWorking();
  ASSERT_EQ(LoadPreferences(nullptr, true), kPrefsLoaded);
  EXPECT_EQ(Working.mtcTriggerAdvanceSeconds, 0);
}

// A write that fails half way (a full disk) leaves the saved preferences
// as they were, and no half-written file beside them.
BOOL WINAPI WriteHalfAndFail(HANDLE file, LPCVOID data, DWORD bytes, LPDWORD written, LPOVERLAPPED) {
  // Half the data really reaches the disk: of 4072 bytes, 2036 are written. A save that wrote
  // straight into the default file would leave it cut short.
  WriteFile(file, data, bytes / 2, written, nullptr);
  // Set after the real write, which may change the thread's last error itself.
  SetLastError(ERROR_DISK_FULL);
  return FALSE;
}

// The two rates, 48000 and then 96000, make the two files differ, so equal bytes at the end prove
// that the first one was kept.
TEST_F(PreferencesFile, FailedWriteKeepsThePreviousFile) {
  Working.sessionRate = 48000;
  ASSERT_EQ(SavePreferences(true), 0);
  const std::string before = ReadWholeFile(defaultFile);
  ASSERT_EQ(before.size(), 4072u);
  Working.sessionRate = 96000;
  Boxes.clear();
  PrefsCalls.writeFile = WriteHalfAndFail;
  EXPECT_EQ(SavePreferences(true), 2);
  // Put back before the first ASSERT, so a failure there does not leave the failing function in
  // the table.
  PrefsCalls.writeFile = WriteFile;
  // The first box is the question whether to save as the default, the second the warning about the
  // failed write.
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[1].text, "Trouble Writing File!");
  EXPECT_EQ(Boxes[1].caption, "WARNING!");
  EXPECT_EQ(ReadWholeFile(defaultFile), before);
  EXPECT_EQ(GetFileAttributesA((defaultFile + ".new").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(PreferencesFile, SaveIntoMissingFolderWarns) {
  DialogChoice = folder + "no such folder\\x.prf";
  // Saving through the dialog asks no question of its own, so the warning is the one box expected.
  EXPECT_EQ(SavePreferences(false), 2);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].text,
            "Trouble Creating Or Opening File For Write Operation!\nCheck Track Label For Illegal FileName "
            "Characters.\nMake Sure There Is Enough Disk Space For The Operation.");
  EXPECT_EQ(Boxes[0].caption, "WARNING!");
}

// Raw bytes from a file: texts without terminator and values out of range
// never reach the program.
TEST_F(PreferencesFile, CorruptedFieldsAreTerminatedOrGivenTheirDefaults) {
  Working.sessionRate = 96000;     // the default a bad rate falls back to
  Preferences p = Saved();
  // The whole field is filled, leaving no terminator. The load must end the text in its last byte,
  // giving 259 characters for a 260-byte field and 31 for a 32-byte one.
  std::memset(p.shadesPath, 'A', sizeof p.shadesPath);
  std::memset(p.waveOutName[7], 'B', sizeof p.waveOutName[7]);
  std::memset(p.asioDriverName, 'C', sizeof p.asioDriverName);
  std::memset(p.midiControlTemplatePath, 'D', sizeof p.midiControlTemplatePath);
  std::memset(p.mtcInName, 'E', sizeof p.mtcInName);
  // One bad value per field. A bad value gets the field's default and not the nearest limit: a
  // solo bus level of 401 becomes 320, not 400. The buffer size 1000 lies between 64 and 4096 but
  // is refused because it is no power of two.
  struct Bad { const char* what; int32_t* field; int32_t value; int32_t expected; };
  const Bad bad[] = {
      {"time mode", &p.timeMode, 7, 0},
      {"frame rate", &p.smpteRateCode, 0, 1},
      {"solo bus device", &p.soloBusDevice, 8, 0},
      {"solo bus level", &p.soloBusLevel, 401, 320},
      {"popup position", &p.popupPosition, -1, 4},
      {"session rate", &p.sessionRate, 0, 96000},
      {"output buffer size", &p.outputBufferSize, 1000, 1024},
      {"output preload count", &p.outputPreloadCount, 0, 4},
      {"undo levels", &p.edlUndoLevels, 100, 10},
      {"wave-out id", &p.waveOutId[2], -5, -1},
      {"dither", &p.ditherType, 4, 0},
      {"SoundFile output slot", &p.soundFileOutputSlot, 0x7fffffff, 0},
      {"time grid", &p.timeGridMs, 0, 1000},
      {"denominator", &p.timeSigDenominator, 3, 4},
      {"ticks", &p.ticksPerQuarter, 0, 4800},
      {"meter block factor", &p.meterResponseBlock, 0, 8},
      {"rate-conversion quality", &p.playRateConversionQuality, 5, 0},
      {"scroll step", &p.arrowScrollStep, 0, 8},
      {"override width", &p.overrideWidth, 0, 1024},
  };
  // The pointers lead into p, so this changes the record that is about to be written as the file.
  for (const Bad& b : bad) *b.field = b.value;
  p.customTaper[7] = 60;           // percents no longer rising (0, 60, 58 ...)
  p.resolutionOverride = 1;
  // A good height beside a bad width: the width falls back to 1024 on its own, so the screen
  // becomes 1024 by 900.
  p.overrideHeight = 900;
  p.tempo = 140000;                // good values beside the bad ones stay
  p.comParity = 2;
  ASSERT_TRUE(WriteWholeFile(defaultFile, Bytes(p, 4072)));

  EXPECT_EQ(LoadPreferences(nullptr, true), kPrefsLoaded);
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(std::strlen(Prefs.shadesPath), 259u);
  EXPECT_EQ(std::strlen(Working.shadesPath), 259u);
  EXPECT_EQ(std::strlen(Prefs.waveOutName[7]), 31u);
  EXPECT_EQ(std::strlen(Prefs.asioDriverName), 31u);
  EXPECT_EQ(std::strlen(Working.midiControlTemplatePath), 259u);
  EXPECT_EQ(std::strlen(Prefs.mtcInName), 31u);
  Preferences loaded = Prefs;
  for (const Bad& b : bad) {
    // The field pointers belong to p, so the distance from its start is used to find the same
    // field in the loaded record.
    size_t offset = reinterpret_cast<char*>(b.field) - reinterpret_cast<char*>(&p);
    int32_t v;
    std::memcpy(&v, reinterpret_cast<char*>(&loaded) + offset, 4);
    EXPECT_EQ(v, b.expected) << b.what;
  }
  EXPECT_EQ(Prefs.customTaper[7], 40);
  EXPECT_EQ(Prefs.tempo, 140000);
  EXPECT_EQ(Prefs.comParity, 2);
  EXPECT_EQ(Working.sessionRate, 96000);
  EXPECT_EQ(Working.soloBusLevel, 320);
  EXPECT_EQ(Shell.screen.width, 1024);
  EXPECT_EQ(Shell.screen.height, 900);
}

// Every 32-bit word of a real file set to an extreme in turn: the values
// that index tables and divide stay within their ranges, texts terminated.
TEST_F(PreferencesFile, EveryWordAtAnExtremeLeavesAUsableRecord) {
  // One valid image is made once and copied for each try, so each file has a single damaged word.
  const std::string good = Bytes(Saved(), 4072);
  for (int32_t extreme : {INT32_MIN, INT32_MAX, 0}) {
    // Starts at 36, just after the magic and the version, so no file is refused as outdated. That
    // gives (4072 - 36) / 4 = 1009 words for each of the three extremes.
    for (size_t offset = 0x24; offset + 4 <= 4072; offset += 4) {
      std::string file = good;
      std::memcpy(&file[offset], &extreme, 4);
      ASSERT_TRUE(WriteWholeFile(defaultFile, file));
      ASSERT_EQ(LoadPreferences(nullptr, true), kPrefsLoaded);
      const Preferences& r = Prefs;
      SCOPED_TRACE(offset);
      ASSERT_TRUE(r.timeMode >= 0 && r.timeMode <= 3);
      ASSERT_TRUE(r.smpteRateCode >= 1 && r.smpteRateCode <= 6);
      ASSERT_TRUE(r.popupPosition >= 0 && r.popupPosition <= 9);
      ASSERT_TRUE(r.soloBusDevice >= 0 && r.soloBusDevice <= 7 && r.soundFileOutputSlot >= 0 &&
                  r.soundFileOutputSlot <= 7);
      ASSERT_TRUE(r.soloBusLevel >= 0 && r.soloBusLevel <= 400);
      ASSERT_TRUE(r.ditherType >= 0 && r.ditherType <= 3 && r.faderTaper >= 0 && r.faderTaper <= 4);
      ASSERT_TRUE(r.playRateConversionQuality >= 0 && r.playRateConversionQuality <= 4);
      // A power of two shares no bit with the number below it: 1024 & 1023 is 0, while 1000 & 999
      // is 992.
      ASSERT_TRUE(r.outputBufferSize >= 64 && r.outputBufferSize <= 4096 &&
                  (r.outputBufferSize & (r.outputBufferSize - 1)) == 0);
      ASSERT_TRUE(r.outputPreloadCount >= 1 && r.outputPreloadCount <= 10);
      ASSERT_TRUE(r.sessionRate >= 3000 && r.timeSigNumerator >= 1 && r.timeSigDenominator >= 2 &&
                  r.ticksPerQuarter >= 480 && r.tempo >= 20000);
      ASSERT_TRUE(r.samplesGrid >= 1 && r.timeGridMs >= 1 && r.smpteGridFrames >= 1 && r.tempoGridTicks >= 1);
      ASSERT_TRUE(r.muteSlope >= 1 && r.faderSlope >= 1 && r.panSlope >= 1 && r.arrowScrollStep >= 1);
      // Compares neighbours from entries 6 and 7 up to 10 and 11. They must differ as well as
      // rise, so two equal percents also fail.
      for (int i = 1; i < 6; i++) ASSERT_GT(r.customTaper[6 + i], r.customTaper[5 + i]);
      // -1 is the default id and the lowest one allowed.
      for (int i = 0; i < 8; i++) ASSERT_GE(r.waveOutId[i], -1);
      ASSERT_LT(std::strlen(r.sessionFolder), 260u);
    }
  }
}

TEST_F(PreferencesFile, OverrideResolutionReplacesTheScreenSize) {
  Preferences p = Saved();
  p.resolutionOverride = 1;
  p.overrideWidth = 1280;
  p.overrideHeight = 1024;
  ASSERT_TRUE(WriteWholeFile(defaultFile, Bytes(p, 4072)));
  // The load itself changes Shell.screen from the 1600 by 1200 of SetUp, with no further call.
  LoadPreferences(nullptr, true);
  EXPECT_EQ(Shell.screen.width, 1280);
  EXPECT_EQ(Shell.screen.height, 1024);
}

TEST_F(PreferencesFile, StartupNameIsReadInTheConfigurationFolder) {
  Preferences p = Saved();
  p.outputBufferSize = 128;
  ASSERT_TRUE(WriteWholeFile(folder + "Configuration\\Studio B.prf", Bytes(p, 4072)));
  // Without the second argument the name is joined to the configuration folder. The folder and the
  // name are then remembered for the dialogs.
  LoadPreferences("Studio B.prf");
  EXPECT_EQ(Prefs.outputBufferSize, 128);
  EXPECT_EQ(std::string(PrefsFolder), folder + "Configuration\\");
  EXPECT_STREQ(PrefsDialogName, "Studio B.prf");

  p.outputBufferSize = 4096;
  ASSERT_TRUE(WriteWholeFile(defaultFile, Bytes(p, 4072)));
  // An empty name means the default file in the program folder, even though PrefsFolder now points
  // to the configuration folder.
  LoadPreferences("");
  EXPECT_EQ(Prefs.outputBufferSize, 4096);
  EXPECT_EQ(std::string(PrefsFilePath), defaultFile);

  // A name too long for a path is not read cut short.
  EXPECT_TRUE(Boxes.empty());
  // The name has 304 characters and a path buffer MAX_PATH, 260. The load warns and goes back to
  // defaults, which is why the buffer size drops from 4096 to 1024.
  LoadPreferences((std::string(300, 'x') + ".prf").c_str());
  EXPECT_EQ(Texts(), std::vector<std::string>{"Trouble Reading File!"});
  EXPECT_EQ(Prefs.outputBufferSize, 1024);
}

TEST_F(PreferencesFile, OpenAppliesTheChosenFile) {
  Working.controlTrackComPortOpen = 2;
  Working.midiControlInActive = 1;
  Working.timeMode = 3;
  ASSERT_EQ(SavePreferences(true), 0);
  Working.controlTrackComPortOpen = 0;
  Working.timeMode = 0;
  Working.midiControlInActive = 0;
  // Changed after the save, so the file still holds the starting rate of 44100 and opening it must
  // replace 32000.
  Working.sessionRate = 32000;

  DialogChoice = defaultFile;
  // Goes further than LoadPreferences, which leaves the time mode in the record: here the port,
  // the time mode and the MIDI input are also put into effect.
  OpenPreferencesFile();
  EXPECT_EQ(DialogTitles.back(), "Open Preferences File");
  EXPECT_EQ(Working.controlTrackComPortOpen, 2);   // the file's COM2 is opened
  EXPECT_EQ(Working.timeMode, 3);
  EXPECT_EQ(Working.midiControlInActive, 1);
  EXPECT_EQ(Working.sessionRate, 44100);
}

// Prefs and Working are made to disagree on purpose. If Open applied the record after a cancel,
// the port would change from COM1 to COM2 and the test would notice.
TEST_F(PreferencesFile, OpenCancelledKeepsTheRunningSettings) {
  Working.midiControlInActive = 1;
  Working.midiControlOutActive = 1;
  Working.timeMode = 2;            // changed since the record was loaded
  Working.smpteRateCode = 4;
  Working.controlTrackComPortOpen = 1;
  Prefs.controlTrackComPort = 2;   // as last loaded; COM1 was opened since
  Prefs.outputBufferSize = 512;
  // DialogChoice is still empty from SetUp, so the fake dialog returns 0.
  OpenPreferencesFile();           // dialog cancelled
  EXPECT_EQ(Working.midiControlInActive, 1);
  EXPECT_EQ(Working.midiControlOutActive, 1);
  EXPECT_EQ(Working.timeMode, 2);
  EXPECT_EQ(Working.smpteRateCode, 4);
  EXPECT_EQ(Working.controlTrackComPortOpen, 1);
  EXPECT_EQ(Prefs.outputBufferSize, 512);
}

}  // namespace
