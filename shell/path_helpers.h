// Path text helpers over the program's fixed paths: NUL-terminated
// single-byte strings of at most 260 characters (buffers of MAX_PATH bytes,
// the terminating NUL included); a folder path ends with a backslash.
// Every helper that writes a path keeps it inside MAX_PATH bytes: where the
// result would not fit it leaves the text as it was. The UNC helpers use the
// network-station tables below, which stay empty on a single station.
// Any thread (they touch only the caller's buffers and the tables).
#pragma once
#include <windows.h>

constexpr int kStationNameChars = 64;
extern char StationHostName[kStationNameChars];        // empty on a single station
extern char StationShareNames[26][kStationNameChars];  // share of drive A-Z, empty when none

// out (MAX_PATH bytes) := the program file's folder with a trailing backslash.
void GetModuleFolder(char* out);
// Appends a backslash unless the path ends with one or is empty; returns a
// pointer to the last character (the backslash), or to the path itself when
// empty. A path of 259 characters gets none (no room) and is returned as is.
char* AppendBackslash(char* path);
// Cuts the path after its last backslash (one in the first position does not
// count): "C:\a\b.wav" -> "C:\a\"; an empty path becomes "C:\"; a path with no
// backslash keeps its text and gets one appended (when there is room).
// Returns a pointer to the last character.
char* StripToFolder(char* path);
// out (MAX_PATH bytes) := the part after the last backslash or colon at
// position 1 or later; the whole path when it has none; empty for an empty path.
void GetFileNamePart(const char* path, char* out);
// out (MAX_PATH bytes) := "\\host\share\" of a UNC path (up to and including
// its fourth backslash; empty when it has fewer), else the first three
// characters ("C:\").
void GetUncRoot(const char* path, char* out);
// out (MAX_PATH bytes) := the path after that root (the whole path when a UNC
// path has no root).
void GetUncRemainder(const char* path, char* out);
// "C:\rest" -> "\\host\share-of-C\rest" in place; left alone when it begins
// with a backslash, has no drive letter, when the station tables give no host
// or share for its drive, or when the result would not fit.
void DrivePathToUnc(char* path);
// "\\host\share\rest" -> "X:\rest" in place, X the drive whose share matches
// (without regard to case); left alone when no non-empty share matches, the
// path does not begin with a backslash, or the result would not fit.
void UncPathToDrive(char* path);
