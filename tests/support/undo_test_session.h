// A session for the undo tests: a scratch folder with a named session
// "song.edl", WAV files to add, and edits that write their undo state first
// as every edit of the program does.
#pragma once
#include <string>

struct UndoTestSession {
  std::string folder;        // trailing backslash
  std::string wav[4];        // sound files the edits add
};

// Fresh tables, Auto EDL Undo on, the given level count and an empty ring.
void StartUndoTestSession(UndoTestSession* s, const char* name, int levels);
void EndUndoTestSession();
// Edit i: label "_Test-Edit-i", its undo state, then the change. By i % 4:
// 0 a new sound file with a Region and an entry (kind 5), 1 an entry's
// SoftEdge (kind 1), 2 an entry moved (kind 6), 3 a Region renamed and a
// second entry (kind 5).
void MakeUndoTestEdit(UndoTestSession* s, int i);
// The session's tables as bytes (sound-file paths, Regions without their RAM
// fields, the MT entry lists and counts), for comparing states.
std::string SessionSnapshot();
