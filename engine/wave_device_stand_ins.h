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


extern int32_t SyncTriggerPending;        // the trigger starts the devices itself
extern int32_t TimeCodeGenerating;


void SetRunMeterFallOffSteps(bool halveOutput, bool halveInput);
constexpr int kRecordTrackCount = 24;
int RecordTrackInputSlot(int track, int32_t* meterSourceCode);
void DrawMtSyncIndicator(bool pressed);

