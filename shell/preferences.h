// The Preferences record kept in .prf files. (Stand-in until it lands.)
#pragma once

// Loads the named .prf (a name inside the Configuration folder), or the default
// file when name is null or empty; defaults when neither can be read.
void LoadPreferences(const char* name);
// True when the default preferences file exists in the Configuration folder.
bool DefaultPreferencesFileExists();
void OpenPreferencesFile();
void SavePreferences(bool asDefault);
void ClearDefaultPreferences();
