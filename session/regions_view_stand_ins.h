// Calls of the Regions view into parts not built yet: the SoundFile view's
// list play and open, and the transport. Replaced when their owners land.
#pragma once

void PlaySoundFileFromList();                                  // SoundFile view: plays the selected Region's file
void OpenSoundFileInView(int soundFile, int position, int outputDevice);
#include "engine/engine_stop.h"                                  // StopEngine: the engine stop path
