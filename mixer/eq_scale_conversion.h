// The conversion of input EQ Q and gain values stored by files older than
// version 11 (sessions, undo states, mix templates) to the present scales.
//
// Threads: the user-interface thread, while a file is being loaded.
#pragma once
#include <cstdint>

// One band's older gain index (0-60, 30 = 0 dB) on the present scale.
int32_t ConvertLegacyEqGain(int32_t gain);
// One band's older Q on the present scale, with the band's gain (older scale)
// telling the conversion; the result lies in the Q range 0-29.
int32_t ConvertLegacyEqQ(int32_t q, int32_t gain);
// ConvertLegacyEqValues(withEntries) is declared in mixer/mixer_services.h.
