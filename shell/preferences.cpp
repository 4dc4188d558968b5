// Stand-in for the preferences file until it lands.
#include "shell/preferences.h"
void LoadPreferences(const char*) {}
bool DefaultPreferencesFileExists() { return false; }
void OpenPreferencesFile() {}
void SavePreferences(bool) {}
void ClearDefaultPreferences() {}
