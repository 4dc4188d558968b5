// See preferences_file.h.
#include "tests/support/preferences_file.h"
#include <windows.h>
#include <mmsystem.h>
#include <cstring>
#include "shell/shell_state.h"
#include "tests/support/test_paths.h"

// Produces a preferences file from the program's own defaults and fills single wave-out slots in
// such a record. The defaults depend on Shell.programFolder, so it is switched to the test's
// folder while they are made and restored before the caller's change runs. The identifying fields
// are written last.
bool WriteDefaultPreferencesFile(const std::string& folder, const std::function<void(Preferences&)>& change) {
  char saved[MAX_PATH];
  std::memcpy(saved, Shell.programFolder, MAX_PATH);
  lstrcpynA(Shell.programFolder, folder.c_str(), MAX_PATH);   // the defaults' folders are the program's
  Preferences p;
  SetPreferencesDefaults(&p);
  std::memcpy(Shell.programFolder, saved, MAX_PATH);
  change(p);
  std::memcpy(p.magic, kPrefsMagic, sizeof p.magic);
  p.version = kPrefsVersion;
  std::memcpy(p.endMarker, kPrefsEndMarker, sizeof p.endMarker);
  return WriteWholeFile(folder + kDefaultPrefsFileName, std::string(reinterpret_cast<const char*>(&p), kPrefsFileBytes));
}

bool AssignWaveOutSlot(Preferences& p, int slot, int id) {
  WAVEOUTCAPSA caps = {};
  // Asked before anything is stored, so an unknown device leaves the slot as it was.
  if (waveOutGetDevCapsA((UINT)id, &caps, sizeof caps) != MMSYSERR_NOERROR) return false;
  p.waveOutId[slot] = id;
  lstrcpynA(p.waveOutName[slot], caps.szPname, sizeof p.waveOutName[slot]);
  return true;
}
