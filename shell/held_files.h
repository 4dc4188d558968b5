// Files that another program holds open for a moment. A backup, a virus
// scanner or an indexer reads a file the program has just written, and while
// it does, the file cannot be opened alone or replaced. A save waits such a
// hold out, up to kFileHoldWaitMs, before it reports the trouble; any other
// failure is reported at once.
// Any thread; the calls block the caller while they wait.
#pragma once
#include <windows.h>

constexpr DWORD kFileHoldWaitMs = 3000;
constexpr DWORD kFileHoldRetryMs = 50;

// CreateFileA, tried again while the file is held by another opener (a
// sharing or lock violation).
HANDLE CreateFileWaitingOutHolds(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags);
// Puts the finished file fresh in target's place (replacing it, written
// through), tried again while target is held; false with the last error set
// when it could not be done.
bool ReplaceWithFreshFile(const char* fresh, const char* target);
