// The MultiTrack's row height keys: rows 20 pixels taller or lower, or at
// the tallest or lowest height, with the window resized to whole rows (the
// bottom edge moves by the rows' change, within the working screen and never
// below the minimum window height). User-interface thread.
#pragma once

void GrowMtRows();       // Page Up
void MaximizeMtRows();   // Ctrl+Page Up
void ShrinkMtRows();     // Page Down
void MinimizeMtRows();   // Ctrl+Page Down

// Shift+Ctrl+Down / Shift+Ctrl+Up: the first track of the next / previous
// track group (inputs, Rtns, outputs, Control Track) shown at the top.
void ShowNextMtTrackGroup();
void ShowPreviousMtTrackGroup();
