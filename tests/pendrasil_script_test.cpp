// SETUP.INI: the forward-only section rules, read in the order the setup
// program reads them, over a table of scripts.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "setup/setup_install.h"
#include "setup/setup_script.h"

namespace {

// What the program reads from a script, section by section in its own order.
struct ScriptView {
  std::string title, background, dialogBackground;
  std::string installText, pathText, groupText, completeText;
  // Starts true to match the "0," that opens the PROGRAM_DIRECTORY line in Full(); a "1," turns it
  // false.
  bool mayCreate = true;
  std::string folder;
  std::vector<std::string> subs;
  std::vector<std::string> sources;   // "d f name -> destination"
  std::vector<std::string> windows, system;  // "d name"
  std::vector<std::string> fx;
  std::string groupName;
  std::vector<std::string> icons;
};

// A single SetupScript serves each read, because its place in the text moves forward with them.
// The calls below therefore can't be reordered without changing what is found. CheckSetupScript
// runs first, yet TITLE_BITMAP is still found after it, so the check must leave that place at the
// start.
ScriptView ReadInProgramOrder(const std::string& text) {
  SetupScript s;
  EXPECT_TRUE(s.Load(text.data(), text.size()));
  EXPECT_TRUE(CheckSetupScript(s));
  ScriptView v;
  EXPECT_EQ(s.ReadIniSectionLine(v.title, "TITLE_BITMAP"), ScriptRead::Ok);
  EXPECT_EQ(s.ReadIniSectionLine(v.background, "BACKGROUND_BITMAP"), ScriptRead::Ok);
  // Full() gives this section just a blank line, which has to come back as an empty string with
  // Ok, not as an error.
  EXPECT_EQ(s.ReadIniSectionLine(v.dialogBackground, "MSG_BACKGROUND_BITMAP"), ScriptRead::Ok);
  s.ReadIniQuotedText(v.installText, "INSTALL_NEW_TEXT");
  s.ReadIniQuotedText(v.pathText, "PATH_TEXT");
  s.ReadIniQuotedText(v.groupText, "GROUP_TEXT");
  s.ReadIniQuotedText(v.completeText, "COMPLETE_TEXT");
  // Ok is expected here and in the list reads below even when a case has lost the section: a
  // section that isn't found counts as empty, not as a failure.
  EXPECT_EQ(s.ReadProgramDirectorySection(v.mayCreate, v.folder, v.subs), ScriptRead::Ok);
  std::vector<SetupSourceFile> sources;
  EXPECT_EQ(s.ReadSourceDestinationLines(sources), ScriptRead::Ok);
  // Folds disk, flag, name and destination into one string so that a single comparison covers the
  // pairing. A '>' marks onlyIfMissing and a space its absence, as in "2>B.IN_ -> sub\b.ini".
  for (const auto& f : sources)
    v.sources.push_back(std::string(1, f.source.disk) + (f.source.onlyIfMissing ? ">" : " ") + f.source.name +
                        " -> " + f.destination);
  std::vector<SetupFileLine> files;
  EXPECT_EQ(s.ReadFileListSection(files, "WINDOWS_DIR_FILES"), ScriptRead::Ok);
  for (const auto& f : files) v.windows.push_back(std::string(1, f.disk) + " " + f.name);
  // The same vector is passed again, so the read has to replace the entries of WINDOWS_DIR_FILES;
  // if it added to them, v.system would also hold "1 W.TXT".
  EXPECT_EQ(s.ReadFileListSection(files, "WINDOWS_SYSTEM_DIR_FILES"), ScriptRead::Ok);
  for (const auto& f : files) v.system.push_back(std::string(1, f.disk) + " " + f.name);
  // This read is the exception to the forward-only rule: the cases below expect GROUP_NAME to be
  // found afterwards even if FX_INI_UPDATE is absent or stands behind it.
  s.ReadFxIniUpdateLines(v.fx);
  EXPECT_EQ(s.ReadGroupName(v.groupName), ScriptRead::Ok);
  s.ReadGroupIconLines(v.icons);
  return v;
}

using Sections = std::vector<std::pair<std::string, std::string>>;  // name line (or free text), body lines

// A script from sections; a name without brackets is free text put as it stands.
std::string Script(const Sections& sections) {
  std::string out;
  for (const auto& [name, body] : sections) {
    // Free text gets no line end added, so it must bring its own "\r\n", or the next heading would
    // be glued to its last line.
    if (!name.empty() && name[0] != '[') {
      out += name;
      continue;
    }
    out += name + "\r\n";
    std::string lines = body;
    // Steps by 2 to pass the "\r\n" just written. In "a\nb" the feed at 1 becomes "\r\n" and the
    // search goes on at 3; a step of 1 would find the same feed again and never end.
    for (std::size_t p = 0; (p = lines.find('\n', p)) != std::string::npos; p += 2) lines.replace(p, 1, "\r\n");
    // Adds a blank line after a body that ends in a line feed. An empty body leaves the heading
    // and one blank line, so the section is present but has no content.
    out += lines + "\r\n";
  }
  return out;
}

// Every section in order with one recognisable value each.
Sections Full() {
  // The order matches the reads in ReadInProgramOrder, and FullView() holds the values expected
  // from it. A change here needs the same change there, and the case that picks sections by index
  // depends on the positions.
  return {
      {"[TITLE_BITMAP]", "TITLE.BMP\n"},
      {"[BACKGROUND_BITMAP]", "BACK.BMP\n"},
      {"[MSG_BACKGROUND_BITMAP]", "\n"},
      {"[INSTALL_NEW_TEXT]", "\"Welcome\"\n\"\"\n\"Press Install\"\n"},
      {"[PATH_TEXT]", "\"Where?\"\n"},
      {"[GROUP_TEXT]", "\"Group?\"\n"},
      {"[COMPLETE_TEXT]", "\"Done\"\n"},
      {"[PROGRAM_DIRECTORY]", "0,C:\\Prog\n"},
      {"[SUB_DIRECTORIES]", "Native_PlugIns\nConfiguration\n"},
      {"[SOURCE_FILES]", "1 A.EX_\n2>B.IN_\n"},
      {"[DESTINATION_FILES]", "a.exe\nsub\\b.ini\n"},
      {"[WINDOWS_DIR_FILES]", "1 W.TXT\n"},
      {"[WINDOWS_SYSTEM_DIR_FILES]", "2 S.DL_\n"},
      {"[FX_INI_UPDATE]", "Fx1.dll\nFx2.dll\n"},
      {"[GROUP_NAME]", "My Group\n"},
      {"[GROUP_ICONS]", "a.exe\",Alpha\n"},
  };
}

ScriptView FullView() {
  ScriptView v;
  v.title = "TITLE.BMP";
  v.background = "BACK.BMP";
  // The middle quoted line is empty and gives the single line feed; the quoted lines add none of
  // their own.
  v.installText = "Welcome\nPress Install";
  v.pathText = "Where?";
  v.groupText = "Group?";
  v.completeText = "Done";
  v.folder = "C:\\Prog";
  v.subs = {"Native_PlugIns", "Configuration"};
  v.sources = {"1 A.EX_ -> a.exe", "2>B.IN_ -> sub\\b.ini"};
  v.windows = {"1 W.TXT"};
  v.system = {"2 S.DL_"};
  v.fx = {"Fx1.dll", "Fx2.dll"};
  v.groupName = "My Group";
  // The icon line is expected back unparsed, with its quote and comma.
  v.icons = {"a.exe\",Alpha"};
  return v;
}

// Takes a copy, so the caller's list is untouched. The name must match exactly, brackets and
// letter case included, or the list comes back unchanged.
Sections Without(Sections s, const std::string& name) {
  for (auto it = s.begin(); it != s.end(); ++it)
    if (it->first == name) {
      s.erase(it);
      // Erasing invalidates the iterator, so the loop has to stop here.
      break;
    }
  return s;
}

// Keeps the heading in its place and changes just the body. With an empty body the section can
// still be found, unlike after Without().
Sections Replace(Sections s, const std::string& name, const std::string& body) {
  for (auto& sec : s)
    if (sec.first == name) sec.second = body;
  return s;
}

// Both names must be in the list: an index that finds no match stays 0 and would move the first
// section instead.
Sections Swap(Sections s, const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  for (std::size_t k = 0; k < s.size(); ++k) {
    if (s[k].first == a) i = k;
    if (s[k].first == b) j = k;
  }
  std::swap(s[i], s[j]);
  return s;
}

Sections Insert(Sections s, const std::string& before, const std::string& freeText) {
  for (auto it = s.begin(); it != s.end(); ++it)
    if (it->first == before) {
      // The text goes in as a name with no body. It must not begin with '[', or Script() would
      // write it as a heading.
      s.insert(it, {freeText, ""});
      break;
    }
  return s;
}

struct ScriptCase {
  const char* label;
  std::string script;
  ScriptView expected;
};

// Most cases change one thing in Full() and clear from FullView() just the fields that change
// should cost, so the untouched fields also prove that the reader kept its place.
std::vector<ScriptCase> Cases() {
  std::vector<ScriptCase> cases;
  cases.push_back({"every section in order", Script(Full()), FullView()});
  {
    Sections s = Full();
    s[0].first = "[title_bitmap]";
    // Index 14 is GROUP_NAME, counting TITLE_BITMAP as 0; a section added before it in Full()
    // would shift it.
    s[14].first = "[Group_Name]";
    cases.push_back({"names in another letter case", Script(s), FullView()});
  }
  {
    // Standing right before PATH_TEXT, this makes the search for that section pass a bracketed
    // phrase inside a line, an unknown heading and a stray line.
    Sections s = Insert(Full(), "[PATH_TEXT]", "; a comment [with brackets] and\r\n[UNKNOWN]\r\nstray\r\n\r\n");
    cases.push_back({"other text and sections between them are skipped", Script(s), FullView()});
  }
  {
    ScriptView v = FullView();
    // The search for the missing heading runs to the end of the text, which leaves nothing for the
    // reads after it, though their sections are there.
    v.windows.clear();
    v.system.clear();
    v.fx.clear();
    v.groupName.clear();
    v.icons.clear();
    cases.push_back({"no WINDOWS_DIR_FILES: nothing later is found", Script(Without(Full(), "[WINDOWS_DIR_FILES]")), v});
  }
  {
    ScriptView v = FullView();
    // The heading is found here, so the reader stops at it and the later sections remain within
    // reach.
    v.windows.clear();
    cases.push_back({"an empty WINDOWS_DIR_FILES keeps the rest",
                     Script(Replace(Full(), "[WINDOWS_DIR_FILES]", "")), v});
  }
  {
    // GROUP_TEXT stands before PATH_TEXT: reading PATH_TEXT passes it, so
    // GROUP_TEXT and everything after it read as empty.
    ScriptView v;
    v.title = "TITLE.BMP";
    v.background = "BACK.BMP";
    v.installText = "Welcome\nPress Install";
    v.pathText = "Where?";
    // This path stands nowhere in the script: it is the folder expected from
    // ReadProgramDirectorySection when its section isn't found.
    v.folder = "C:\\JOQ";
    cases.push_back({"sections out of order", Script(Swap(Full(), "[PATH_TEXT]", "[GROUP_TEXT]")), v});
  }
  // GROUP_NAME now comes first. The search for FX_INI_UPDATE passes over it, and GROUP_NAME must
  // still be found after that.
  cases.push_back({"FX_INI_UPDATE after GROUP_NAME is found too",
                   Script(Swap(Full(), "[FX_INI_UPDATE]", "[GROUP_NAME]")), FullView()});
  {
    ScriptView v = FullView();
    // Reading GROUP_NAME passes the icons, and unlike FX_INI_UPDATE they aren't looked for until
    // after it.
    v.icons.clear();
    cases.push_back({"GROUP_ICONS before GROUP_NAME is not found",
                     Script(Swap(Full(), "[GROUP_ICONS]", "[GROUP_NAME]")), v});
  }
  {
    ScriptView v = FullView();
    v.fx.clear();
    cases.push_back({"FX_INI_UPDATE left out", Script(Without(Full(), "[FX_INI_UPDATE]")), v});
  }
  {
    ScriptView v = FullView();
    v.icons.clear();
    cases.push_back({"GROUP_ICONS left out", Script(Without(Full(), "[GROUP_ICONS]")), v});
  }
  {
    ScriptView v = FullView();
    // The icons stay expected: an empty section must not take the next heading as its value or
    // swallow the section that follows.
    v.groupName.clear();
    cases.push_back({"an empty GROUP_NAME", Script(Replace(Full(), "[GROUP_NAME]", "")), v});
  }
  {
    ScriptView v = FullView();
    // Sources and destinations pair by position, and the shorter list sets the count. Here
    // "2>B.IN_" has no partner and is dropped.
    v.sources = {"1 A.EX_ -> a.exe"};
    cases.push_back({"fewer destinations than sources",
                     Script(Replace(Full(), "[DESTINATION_FILES]", "a.exe\n")), v});
  }
  {
    ScriptView v = FullView();
    v.sources = {"1 A.EX_ -> a.exe"};
    cases.push_back({"more destinations than sources",
                     Script(Replace(Replace(Full(), "[SOURCE_FILES]", "1 A.EX_\n"), "[DESTINATION_FILES]",
                                    "a.exe\nb.exe\nc.exe\n")),
                     v});
  }
  {
    ScriptView v = FullView();
    // The tenth line, s10, is dropped without an error, and SOURCE_FILES must still be found after
    // it.
    v.subs = {"s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9"};
    cases.push_back({"at most nine sub-folders are read",
                     Script(Replace(Full(), "[SUB_DIRECTORIES]", "s1\ns2\ns3\ns4\ns5\ns6\ns7\ns8\ns9\ns10\n")), v});
  }
  {
    ScriptView v = FullView();
    v.mayCreate = false;
    v.folder = "D:\\Existing";
    cases.push_back({"a folder that must exist", Script(Replace(Full(), "[PROGRAM_DIRECTORY]", "1,D:\\Existing\n")), v});
  }
  {
    ScriptView v = FullView();
    // Each "" gives one line feed, so the five lines make two feeds, "Two", one feed and "lines".
    // Text after the closing quote is dropped.
    v.installText = "\n\nTwo\nlines";
    cases.push_back({"empty quoted lines give line feeds",
                     Script(Replace(Full(), "[INSTALL_NEW_TEXT]", "\"\"\n\"\"\n\"Two\"\n\"\"\n\"lines\" ignored\n")),
                     v});
  }
  return cases;
}

// Takes the view read first and the expected one second. The fields are compared one by one so
// that a failure names its field; a field added to ScriptView goes unchecked until it is added
// here.
void ExpectSame(const ScriptView& a, const ScriptView& e) {
  EXPECT_EQ(a.title, e.title);
  EXPECT_EQ(a.background, e.background);
  EXPECT_EQ(a.dialogBackground, e.dialogBackground);
  EXPECT_EQ(a.installText, e.installText);
  EXPECT_EQ(a.pathText, e.pathText);
  EXPECT_EQ(a.groupText, e.groupText);
  EXPECT_EQ(a.completeText, e.completeText);
  EXPECT_EQ(a.mayCreate, e.mayCreate);
  EXPECT_EQ(a.folder, e.folder);
  EXPECT_EQ(a.subs, e.subs);
  EXPECT_EQ(a.sources, e.sources);
  EXPECT_EQ(a.windows, e.windows);
  EXPECT_EQ(a.system, e.system);
  EXPECT_EQ(a.fx, e.fx);
  EXPECT_EQ(a.groupName, e.groupName);
  EXPECT_EQ(a.icons, e.icons);
}

TEST(PendrasilScript, SectionsAreReadForwardOnly) {
  for (const ScriptCase& c : Cases()) {
    SCOPED_TRACE(c.label);
    ExpectSame(ReadInProgramOrder(c.script), c.expected);
  }
}

// Lines and fields that do not fit are refused before anything is used.
TEST(PendrasilScript, OverlongLinesAndFieldsAreRefused) {
  // Both strings are built from the program's own limits, so each pair of cases sits exactly on a
  // limit and one past it. The line limit is tested in FX_INI_UPDATE, where a line longer than a
  // field still passes the check.
  const std::string longest(SetupMaxLineLength, 'x');
  const std::string field(SetupMaxFieldLength, 'p');
  struct Case {
    const char* label;
    std::string script;
    // Load refuses an overlong line, while CheckSetupScript refuses an overlong or malformed field
    // in a script that did load.
    bool loads, passesCheck;
  } cases[] = {
      {"a line of the longest length", Script(Replace(Full(), "[FX_INI_UPDATE]", longest + "\n")), true, true},
      {"a line one character longer", Script(Replace(Full(), "[FX_INI_UPDATE]", longest + "y\n")), false, false},
      {"a bitmap path of the longest length", Script(Replace(Full(), "[TITLE_BITMAP]", field + "\n")), true, true},
      {"a bitmap path one longer", Script(Replace(Full(), "[TITLE_BITMAP]", field + "q\n")), true, false},
      {"a program folder of the longest length", Script(Replace(Full(), "[PROGRAM_DIRECTORY]", "0," + field + "\n")), true, true},
      {"a program folder one longer", Script(Replace(Full(), "[PROGRAM_DIRECTORY]", "0," + field + "q\n")), true, false},
      {"a sub-folder one longer", Script(Replace(Full(), "[SUB_DIRECTORIES]", field + "q\n")), true, false},
      {"a source name one longer", Script(Replace(Full(), "[SOURCE_FILES]", "1 " + field + "q\n2>B\n")), true, false},
      {"a destination one longer", Script(Replace(Full(), "[DESTINATION_FILES]", "a\n" + field + "q\n")), true, false},
      {"a system file name one longer", Script(Replace(Full(), "[WINDOWS_SYSTEM_DIR_FILES]", "1 " + field + "q\n")), true, false},
      {"a group name one longer", Script(Replace(Full(), "[GROUP_NAME]", field + "q\n")), true, false},
      {"a file line without its disk digit", Script(Replace(Full(), "[WINDOWS_DIR_FILES]", "x W.TXT\n")), true, false},
      {"a file line without a name", Script(Replace(Full(), "[WINDOWS_DIR_FILES]", "1 \n")), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SetupScript s;
    EXPECT_EQ(s.Load(c.script.data(), c.script.size()), c.loads);
    // A script that Load refused isn't checked further, so passesCheck has no effect in that case.
    if (c.loads) {
      EXPECT_EQ(CheckSetupScript(s), c.passesCheck);
    }
  }
  // The longest program folder is read whole.
  const std::string text = Script(Replace(Full(), "[PROGRAM_DIRECTORY]", "1," + field + "\n"));
  SetupScript s;
  ASSERT_TRUE(s.Load(text.data(), text.size()));
  std::string line, folder;
  // Reads the sections ahead of the folder as the program does, but leaves out the four quoted
  // texts; the folder read has to skip over those.
  for (const char* name : {"TITLE_BITMAP", "BACKGROUND_BITMAP", "MSG_BACKGROUND_BITMAP"}) s.ReadIniSectionLine(line, name);
  // Starts true so that the false expected below can come only from the "1," in the script.
  bool mayCreate = true;
  std::vector<std::string> subs;
  ASSERT_EQ(s.ReadProgramDirectorySection(mayCreate, folder, subs), ScriptRead::Ok);
  EXPECT_EQ(folder, field);
  EXPECT_FALSE(mayCreate);
}

// A path the script names for a folder of the install stays in that folder;
// every form that would reach outside it is refused.
TEST(PendrasilScript, PathsStayInsideTheirFolder) {
  // What counts is whether the path climbs above its start at some point. "Help\..\Ostrevan.chm"
  // goes one down and one up and stays inside, while "Help\..\..\win.ini" goes one up too many.
  // Dots within a name are harmless, but a part of only dots, or dots and a space, is refused,
  // since Windows drops trailing dots and spaces. A colon is refused both as a drive and as a
  // stream.
  struct Case {
    const char* path;
    bool inside;
  } cases[] = {
      {"Ostrevan.exe", true},
      {"Native_PlugIns\\KelvarionFX_Native.ini", true},
      {"Configuration/KelvarionData.dat", true},
      {"Help\\..\\Ostrevan.chm", true},
      {".\\Ostrevan.chm", true},
      {"Sub\\..", true},
      {"file..name.txt", true},
      {"..\\..\\..\\windows\\win.ini", false},
      {"..", false},
      {"Help\\..\\..\\win.ini", false},
      {"Help/../../win.ini", false},
      {"C:\\windows\\win.ini", false},
      {"C:win.ini", false},
      {"\\windows\\win.ini", false},
      {"/windows/win.ini", false},
      {"\\\\server\\share\\win.ini", false},
      {"Ostrevan.chm:stream", false},
      {"...\\win.ini", false},
      {".. \\win.ini", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(StaysInsideItsFolder(c.path), c.inside);
  }
}

// Only the first 61,440 bytes count: a section past them is not found.
TEST(PendrasilScript, ReadsAtMostTheScriptBuffer) {
  std::string padding;
  while (padding.size() < SetupScriptMaxBytes) padding += "; padding line of the script\r\n";
  // A complete script, so BACKGROUND_BITMAP is missed only because of where it lies.
  std::string script = Script(Replace(Full(), "[GROUP_ICONS]", "x\",Late\n"));
  std::string early = Script({{"[TITLE_BITMAP]", "T.BMP\n"}});
  // The early section takes 25 bytes and the padding, in lines of 30, fills 61,440, so the full
  // script begins at byte 61,465, past the limit.
  std::string text = early + padding + script;
  SetupScript s;
  // Text beyond the limit is expected to be left out, not to make Load fail.
  ASSERT_TRUE(s.Load(text.data(), text.size()));
  std::string line;
  s.ReadIniSectionLine(line, "TITLE_BITMAP");
  EXPECT_EQ(line, "T.BMP");
  // The string still holds "T.BMP" from the read before, so the empty result also shows that a
  // section not found clears it.
  s.ReadIniSectionLine(line, "BACKGROUND_BITMAP");
  EXPECT_EQ(line, "");
}

}  // namespace
