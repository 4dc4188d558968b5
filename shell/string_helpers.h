// Small text, memory and number helpers: character search, block fill and
// copy, 32-bit loads and stores, rounding of doubles, the date-and-time text
// and file-name sanitising. Any thread: they touch only the caller's memory
// (FormatDateTimeText reads the clock and the user's locale).
#pragma once
#include <cstddef>
#include <cstdint>

// First occurrence of c in s, or the terminating NUL.
char* FindChar(char* s, char c);
// Last occurrence of c in s, or null; an empty s gives s itself.
char* FindLastChar(char* s, char c);

void FillBytes(void* dst, uint8_t value, size_t count);
void FillDwords(void* dst, uint32_t value, size_t byteCount);       // byteCount / 4 words
void CopyBytes(void* dst, const void* src, size_t count);           // forward
void CopyDwords(void* dst, const void* src, size_t byteCount);      // byteCount / 4 words, forward
void CopyBytesBackward(void* dst, const void* src, size_t count);   // last byte first (overlap to higher address)
int32_t LoadInt(const void* p);                                     // any alignment
void StoreInt(void* p, int32_t value);                              // any alignment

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
