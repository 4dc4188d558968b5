// The check marks, greyed states and option texts of the main menu
// (Shell.mainMenu), set from the settings in Prefs and Working.
// User-interface thread only.
#pragma once

// Start-up: every mark and option text from the settings; greys Undo and Redo
// (no undo state yet), "Asio Driver Setup" unless the ASIO model is on, and
// every command whose work is not built yet.
void InitMenuChecks();
// After another preferences file was opened: the same marks and texts, every
// member of each group explicitly checked or cleared.
void RefreshMenuChecks();
// The Sample Rate, Resolution and Dither groups alone, after the session's
// format changed.
void CheckSessionFormatMenuItems();

// The marks of one group, from its settings: what a setter of the group
// calls after it changed one.
void CheckSoloModeMarks();        // Solo Mode
void CheckSnapMarks();            // snap-to-grid and the two auto snaps
void CheckMidiControlMarks();     // Midi-Control in and out and their filters
void CheckSyncOptionMarks();      // sync trigger auto format, auto stop, record = SRP
void CheckOptionsMarks();         // the Options toggles, serial port, popup position, monitors, resolution
