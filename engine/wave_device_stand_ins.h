// What the wave device layer calls in parts of the program that are not
// built yet, with their final names. Bodies in wave_device_stand_ins.cpp;
// each declaration moves to its owner's header when that code lands.
#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include "shell/critical_sections.h"
#include "shell/menu_stand_ins.h"
#include "shell/popups.h"
#include "session/time_displays.h"
#include "shell/worker_threads.h"


#include "engine/sync_modes.h"

int AsioOpenDevice(bool input, int rate, int bits, int slot);
void AsioCloseDirection(bool input);
void AsioPrimeDevices(int slot);
void AsioStartDevices(int slot);
void AsioStopDevices(int slot);
void FillAsioChannelCombos(HWND combos[4], bool input, int pageOffset, const int32_t assignment[8]);

void SetRunMeterFallOffSteps(bool halveOutput, bool halveInput);
constexpr int kRecordTrackCount = 24;
int RecordTrackInputSlot(int track, int32_t* meterSourceCode);
void DrawMtSyncIndicator(bool pressed);

int ReadAsioDriverNames(char names[][32], int capacity);
