// The program's default preferences file written for an end-to-end test: the
// defaults as the program makes them for that program folder, changed by the
// test, and saved with the file's magic, version and end marker.
#pragma once
#include <functional>
#include <string>
#include "shell/preferences.h"

bool WriteDefaultPreferencesFile(const std::string& folder, const std::function<void(Preferences&)>& change);
// Wave-out slot `slot` on device `id`, saved under the device's name as the
// program's own save does; false when the device does not exist.
bool AssignWaveOutSlot(Preferences& p, int slot, int id);
