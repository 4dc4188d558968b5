// The session's sound-file table (records in EdlTables): adding a file,
// reading a record out as a WaveFileInfo, re-reading headers, re-opening
// every file when a session loads (with the staged re-path prompt), and the
// user commands that open a sound file into the SoundFile view or add it to
// the session as a Region or an MT entry. User-interface thread only; the
// engine reads the stream handles and header fields while a run is active.
#pragma once
#include <windows.h>
#include "session/session_records.h"

// Re-path state used while a session or library loads.
struct RepathState {
  char folders[10][MAX_PATH];     // 0 the session's drive or network root, 1-9 browsed folders
  char lastPrompted[MAX_PATH];    // the last path the user was prompted for
  int firstPromptPending;         // set until the first prompt has been shown
};
extern RepathState Repath;
extern int SoundFileBatch;        // while set, OpenSoundFile does not show the SoundFile view

// The PeakData path of a sound file: its path up to and including the last
// ".", the extension's first letter, then "pd". False when it has none.
bool MakePeakDataPath(const char* soundPath, char* peakPath);

int AddSoundFile(const char* path, int makePeakData);   // index, or -1
// The header fields of a record from the file at path, opened for a moment:
// those parsed, or for a header not recognised its data offset (0 or -1)
// and the defaults (code 3, 44,100 Hz, 16 bits, stereo, no data).
void ReadSoundFileRecordHeader(SoundFileRecord* r, const char* path);
int GetSoundFileInfo(WaveFileInfo* info);               // 0, or 1 after "Corrupted File Data!"
// A record's fields as WaveFileInfo (handle -3): its path, or "(Can Not
// Determine FileName)" when it is no used record; when usable its header,
// else the defaults (44,100 Hz, 16 bits, 2 channels, 4 bytes a frame, no data).
void SoundFileRecordToInfo(const SoundFileRecord* record, bool usable, WaveFileInfo* info);
void RereadSoundFileHeader(const char* path);
int IsSoundFileUnused(int index);                       // 1 when no Region refers to it
void FreeSoundFileIfUnused(int index);                  // closes and frees an unused record
void CloseSoundFileHandles();
void ReopenSoundFiles(const char* sessionPath);
void RecheckSoundFileHeaders();
void RepathAllSoundFiles(const char* folder);           // folder with a trailing backslash
void ResetRepathFolders(const char* sessionPath);
int AskRepathMissingFile(char* path, int* attempt, HWND owner, int isLibrary);   // 1 new candidate, 0 give up

// Commands (path null = ask with the open-file dialog).
int OpenSoundFile(const char* path, int rebuildPeakData, int showView);   // 0 opened, 1 failed or cancelled
int OpenSoundFileQuiet(const char* path);
int RefreshPeakData(const char* path, int noConfirm);
int OpenSoundFileToRegion(const char* path);
int OpenSoundFileToMT(const char* path);
int AddSoundFileToMT(const char* path);
int AddSoundFileAsRegion(const char* path);
int AutoAddSoundFileToMT(const char* path, int track, SamplePosition position);
void CloseSoundFile(int redraw);

// The unsupported and unrecognised texts of a parse result (0 or -1), or null.
const char* HeaderProblemText(int dataOffset);
