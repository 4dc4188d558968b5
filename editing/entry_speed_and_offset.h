// Vari-speed, vari-pitch, sweeps, the offset position and reverse of MT
// entries: the prompts and their parse and format, the length changes with
// the push or pull of the following entries and the time-scaling of the
// automation under the entry, and the upgrade of ratios stored in the older
// scale. The entry is the one at the MT cursor on the HotTrack unless stated.
// User-interface thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include "editing/editing_services.h"

constexpr int32_t kVariSpeedMin = 50000000, kVariSpeedMax = 200000000;
extern const int32_t VariPitchRatioTable[25];   // -12..+12 semitones
// The conflict question and the warnings (a MessageBoxType; the box's result); tests replace it.
extern int (*VariSpeedMessage)(const char* text, int type);

// Parses a typed percentage ("99.1234") or semitone text ("-1.50"), limited to
// 50 %..200 %; 1 with the ratio in *ratio, 0 when the text holds no value.
int ParseVariSpeedPercent(const char* text, int32_t* ratio);
int ParseVariPitchSemitones(const char* text, int32_t* ratio);
void FormatVariSpeedPercent(int32_t ratio, char* text, size_t size, int withUnit);
void FormatVariPitchSemitones(int32_t ratio, char* text, size_t size, int withUnit);

void PromptVariSpeed(MtEntryInfo* entry, int sweep);
void PromptVariPitch(MtEntryInfo* entry, int sweep);
void FitVariSpeedToMarkEnd(MtEntryInfo* entry);
void ClearEntryVariSpeed(MtEntryInfo* entry);
void ClearSelectedEntriesVariSpeed();
// 1 when the user declined to move the following entries (the ratio was limited).
int SetEntryVariSpeed(MtEntryInfo* entry, int32_t ratio);
void SetSelectedEntriesVariSpeed(int32_t ratio);
void SweepEntryVariSpeed(MtEntryInfo* entry, int32_t destination);
void SetEntryOffsetToMarkIn(MtEntryInfo* entry);
void JumpToEntryOffset(MtEntryInfo* entry);
void ClearEntryOffset(MtEntryInfo* entry);
void ToggleEntryReverse(MtEntryInfo* entry);
void SetEntryReverse(MtEntryInfo* entry, int32_t value);
void SetSelectedEntriesReverse(int32_t value);
