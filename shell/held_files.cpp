/*
 * Both public calls wrap one Win32 call in a lambda and pass it to TryWhileHeld, which repeats it
 * while the last error means the file is held. Only the replace also treats "access denied" as a
 * hold.
 */
#include "shell/held_files.h"

namespace {

// Wine answers a replace of an open file with "access denied", Windows with
// a sharing violation.
bool HeldByAnother(DWORD error, bool deniedCounts) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         (deniedCounts && error == ERROR_ACCESS_DENIED);
}

template <typename Attempt>
bool TryWhileHeld(Attempt attempt, bool deniedCounts) {
  // Unsigned subtraction keeps the elapsed time right when the tick count wraps: from 0xFFFFFFF0
  // to 0x10 is 32 ms.
  const DWORD start = GetTickCount();
  for (;;) {
    if (attempt()) return true;
    const DWORD error = GetLastError();
    if (!HeldByAnother(error, deniedCounts) || GetTickCount() - start >= kFileHoldWaitMs) {
      // Puts the attempt's own error back for the caller, whatever was called since.
      SetLastError(error);
      return false;
    }
    Sleep(kFileHoldRetryMs);
  }
}

}  // namespace

HANDLE CreateFileWaitingOutHolds(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  HANDLE h = INVALID_HANDLE_VALUE;
  TryWhileHeld(
      [&] { return (h = CreateFileA(path, access, share, nullptr, disposition, flags, nullptr)) != INVALID_HANDLE_VALUE; },
      false);
  return h;
}

bool ReplaceWithFreshFile(const char* fresh, const char* target) {
  return TryWhileHeld(
      [&] { return MoveFileExA(fresh, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0; }, true);
}
