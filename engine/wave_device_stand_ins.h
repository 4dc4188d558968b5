// What the wave device layer calls in parts of the program that are not
// built yet, with their final names. Bodies in wave_device_stand_ins.cpp;
// each declaration moves to its owner's header when that code lands.
#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>

// Shared lock of the wave event ring (the worker-thread code creates it
// with the others at start-up).
extern CRITICAL_SECTION WaveEventRingLock;
void ResumeMmeBufferServiceThread();      // worker threads
void ResumeMixEngineThreadIfRunning();    // worker threads: only when marked running

// Play clock terms (time base).
struct PlayClockTerms {
  uint32_t startPosition;                 // SamplePosition where the run started
  int32_t latency;                        // frames
  std::atomic<int32_t> outputAdjust;      // drift adjustments moved by the device layers
  std::atomic<int32_t> inputAdjust;
};
extern PlayClockTerms PlayClock;
extern std::atomic<uint32_t> TransportPosition;

// Sync (trigger and time-code generators).
extern int32_t SyncTriggerPending;        // the trigger starts the devices itself
extern int32_t TimeCodeGenerating;

// ASIO layer: what the wave operations forward to under the ASIO model.
int AsioOpenDevice(bool input, int rate, int bits, int slot);
void AsioCloseDirection(bool input);
void AsioPrimeDevices(int slot);
void AsioStartDevices(int slot);
void AsioStopDevices(int slot);
void FillAsioChannelCombos(HWND combos[4], bool input, int pageOffset, const int32_t assignment[8]);

// Meters: the run's fall-off steps, halved for short buffers.
void SetRunMeterFallOffSteps(bool halveOutput, bool halveInput);
// Record tracks: the input slot (0-7) a record track records from and its
// MeterSourceCode, or -1 when its source is no device.
constexpr int kRecordTrackCount = 24;
int RecordTrackInputSlot(int track, int32_t* meterSourceCode);
// MultiTrack toolbar: the sync indicator pressed or normal.
void DrawMtSyncIndicator(bool pressed);

// Audio driver models: the ASIO host library's driver list (names of up to
// `capacity` installed drivers; -1 when the list object cannot be made),
// the sync mode and the popup framework's mouse flush.
int ReadAsioDriverNames(char names[][32], int capacity);
void SetSyncMode(int mode);
void FlushMouseMessages();
