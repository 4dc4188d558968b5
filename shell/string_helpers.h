// Small text and number helpers: rounding of doubles, the date-and-time text
// and file-name sanitising. Any thread: they touch only the caller's memory
// (FormatDateTimeText reads the clock and the user's locale).
#pragma once
#include <cstdint>

// Floor with a tolerance: a value less than 1e-9 below an integer counts as
// that integer (2.9999999999 -> 3, -0.5 -> -1). Low 32 bits of the result;
// 0 for NaN and for values outside the 64-bit range.
int32_t FloorToInt(double x);
// Rounds halves up: FloorToInt, plus one when the fraction is 0.5 or more.
int32_t RoundToInt(double x);

// out (at least 64 bytes) := the local date and time in the user's default
// locale. Compact, for file names: "MMddyy-HHmmss"; else
// "ddd-MMM dd yyyy - hh:mm:ss tt".
void FormatDateTimeText(char* out, bool compact);

// Replaces \ / : * ? " < > | by '-' in place, up to the NUL or 512 characters.
void SanitizeFileName(char* text);
