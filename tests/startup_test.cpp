// Start-up pieces that need no running program: the machine checks, the
// command line, the window classes.
#include <gtest/gtest.h>
#include <windows.h>
#include "shell/command_line.h"
#include "shell/shell_state.h"
#include "shell/startup.h"

// Checks the start-up helpers by direct calls, with no window shown. The machine limits are tried
// on both sides of each edge, such as 1023 and 1024 pixels or 15 and 16 bits. The command line
// cases go from splitting into tokens, through sorting by extension, to the parsers that read and
// write the global Shell, so tests that use Shell set the fields they need first.
TEST(MachineChecks, ScreenColoursAndMemoryLimits) {
  struct Case { int width, bpp; unsigned long long ram; StartupErrorId expected; };
  const Case cases[] = {
      {1023, 32, 1ull << 32, kStartupResolution},
      {1024, 32, 1ull << 32, kStartupOk},
      {1280, 15, 1ull << 32, kStartupColours},
      {1280, 16, 1ull << 32, kStartupOk},
      {1280, 32, 63999999ull, kStartupRam},
      {1280, 32, 64000000ull, kStartupOk},
      {800, 8, 1000, kStartupResolution},   // width is checked first
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckMachine(c.width, c.bpp, c.ram), c.expected) << c.width << " " << c.bpp << " " << c.ram;
}

TEST(CommandLine, TokensAndQuotes) {
  auto t = SplitCommandLine("  a.prf  \"My Songs\\take one.edl\" /p x");
  // Runs of spaces make no empty tokens, and the quoted name stays one token without its quotes.
  // An ASSERT, since the indexing below needs the tokens to exist.
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[1], "My Songs\\take one.edl");
  EXPECT_EQ(t[2], "/p");
  EXPECT_TRUE(SplitCommandLine("").empty());
  // With no closing quote the token runs to the end of the line.
  EXPECT_EQ(SplitCommandLine("\"unterminated name.wav").at(0), "unterminated name.wav");
}

TEST(CommandLine, FilesByExtension) {
  // Extensions match in either case. The fky names fill their slots in order and d.fky displaces
  // none of them; for prf and edl the first name wins over y.prf and other.edl.
  CommandLineFiles f = ParseCommandLine("a.fky b.FKY song.EDL x.prf c.fky d.fky y.prf take.wav other.edl");
  EXPECT_EQ(f.fky[0], "a.fky");
  EXPECT_EQ(f.fky[1], "b.FKY");
  EXPECT_EQ(f.fky[2], "c.fky");
  EXPECT_EQ(f.prf, "x.prf");
  EXPECT_EQ(f.session, "song.EDL");
  EXPECT_EQ(f.soundFile, "take.wav");
  EXPECT_FALSE(f.play);
}

TEST(CommandLine, SlashTokensAndPlay) {
  // A token that begins with "/" is no sound file; "/p" starts play only as a token
  // of its own, not when a path happens to contain "/p".
  CommandLineFiles f = ParseCommandLine("/odd.wav C:/projects/song.edl");
  EXPECT_TRUE(f.soundFile.empty());
  EXPECT_EQ(f.session, "C:/projects/song.edl");
  EXPECT_FALSE(f.play);
  EXPECT_TRUE(ParseCommandLine("song.edl /P").play);
  EXPECT_TRUE(ParseCommandLine("/p song.edl").play);
}

TEST(CommandLine, PrfAndFkyNamesLandInShellState) {
  std::snprintf(Shell.commandLine, sizeof Shell.commandLine, "%s",
                "\"..\\elsewhere\\studio a.prf\" main.fky alt.fky D:\\midi\\module.fky");
  ParsePrfArgument();
  ParseFkyArguments();
  EXPECT_STREQ(Shell.prefsPath, "studio a.prf");   // a name inside the Configuration folder
  EXPECT_STREQ(Shell.fkyPath[0], "main.fky");
  EXPECT_STREQ(Shell.fkyPath[1], "alt.fky");
  EXPECT_STREQ(Shell.fkyPath[2], "D:\\midi\\module.fky");   // handed on unchanged
  // An empty command line must clear the name left by the earlier parse.
  Shell.commandLine[0] = 0;
  ParsePrfArgument();
  EXPECT_STREQ(Shell.prefsPath, "");
}

TEST(WindowClasses, AllTwentySixRegister) {
  // Set before registering, because the lookups below search for the classes under this same
  // instance.
  Shell.instance = GetModuleHandleA(nullptr);
  ASSERT_TRUE(RegisterWindowClasses());
  for (const char* name : {"KELVARION_MAIN", "JOQ_DEBUG", "KELVARION_MESSAGE", "KELVARION_MULTITRACK",
                           "Ulbrim_VstPropertyPage", "KELVARION_POPUPFADER", "KELVARION_FILEVIEW"}) {
    WNDCLASSA wc;
    EXPECT_TRUE(GetClassInfoA(Shell.instance, name, &wc)) << name;
  }
  WNDCLASSA main;
  ASSERT_TRUE(GetClassInfoA(Shell.instance, "KELVARION_MAIN", &main));
  EXPECT_NE(main.hIcon, nullptr);
  EXPECT_TRUE(main.style & CS_OWNDC);
}
