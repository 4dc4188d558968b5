// The command line: tokens, the .prf and .fky names, the sound file and the
// session to open, and "/p". User-interface thread only.
#pragma once
#include <string>
#include <vector>

// Splits a command line: tokens are separated by blanks; a token that begins
// with a double quote runs to the next double quote (the quotes are dropped).
std::vector<std::string> SplitCommandLine(const char* commandLine);
// True when the token's extension (the text after its last ".") begins with
// prefix, compared without regard to case.
bool TokenExtensionBegins(const std::string& token, const char* prefix);

struct CommandLineFiles {
  std::string prf;           // first .prf token, empty when none
  std::string fky[3];        // first three .fky tokens in order
  std::string soundFile;     // first "w" token not beginning with "/"
  std::string session;       // first "e" token
  bool play = false;         // "/p" or "/P" given as a token of its own
};
CommandLineFiles ParseCommandLine(const char* commandLine);

// Fill Shell.prefsPath and Shell.fkyPath from Shell.commandLine.
void ParsePrfArgument();
void ParseFkyArguments();
// Opens the command line's sound file and session; "/p" then starts play.
void OpenCommandLineFiles();
