// The Build Mix settings the session file keeps, at their defaults until a
// session sets them: 44100 Hz, 16 bits, packed, no dither, format code 3 on
// every slot.
#include "session/edl_file_sections.h"

BuildMixSettingsRecord BuildMixSettings = {44100, 16, 2, 0, {}, 0, {}, {}, {3, 3, 3, 3, 3, 3, 3, 3}};
