// The check marks, greyed states and option texts of the main menu
// (Shell.mainMenu), set from the settings in Prefs and Working.
// User-interface thread only.
#pragma once

// Start-up: every mark and option text from the settings; greys Undo and Redo
// (no undo state yet) and "Asio Driver Setup" unless the ASIO model is on.
void InitMenuChecks();
// After another preferences file was opened: the same marks and texts, every
// member of each group explicitly checked or cleared.
void RefreshMenuChecks();
// The Sample Rate, Resolution and Dither groups alone, after the session's
// format changed.
void CheckSessionFormatMenuItems();
