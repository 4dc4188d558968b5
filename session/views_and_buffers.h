// Start-up and shut-down of the session subsystem: the track layout and its
// start values, the session tables, the engine's fixed work buffers, the
// device rings, wave headers and Tavix status blocks, and the view windows
// created in their fixed order. User-interface thread only; the engine
// threads use the buffers between these two calls.
#pragma once
#include <windows.h>
#include <mmsystem.h>
#include <cstdint>
#include "shell/shell_state.h"
#include "session/track_layout.h"

constexpr int kWaveSlots = 8;             // output slots and input slots each
constexpr int kWaveHeadersPerSlot = 20;
constexpr uint32_t kProcessBlockBytes = 262144;
constexpr uint32_t kSoloRingBytes = 655360;
constexpr uint32_t kConverterInputBytes = 1048576;
constexpr uint32_t kOutputBusBytes = 1769472;
constexpr uint32_t kDeviceBlockBytes = 655360;
constexpr uint32_t kBusRingBytes = 655360;
constexpr uint32_t kMeterBlockBytes = 8192;
constexpr uint32_t kSmallBlockBytes = 12288;
constexpr uint32_t kReadBlockBytes = 65536;
constexpr uint32_t kSoundFileSourceBytes = 2097152;
constexpr uint32_t kDeviceRingBytes = 1572864;
constexpr uint32_t kConverterInputLimit = 0x100000;

// The engine's per-run work blocks, made once at start-up.
struct AudioWorkBufferSet {
  void* processBlock[3];
  void* soloRing;
  void* converterInput[5];          // [0] is twice the size of the others
  void* block196k;
  void* block128k;
  void* outputBus[kWaveSlots];
  void* outputDevice[kWaveSlots];
  void* auxRing[kAuxBuses];
  void* sendRing[kAuxBuses];
  void* meterBlock[44];
  void* smallBlock[24];
  void* readBlock[16];
  void* soundFileSource;            // the SoundFile view's source buffer
};
extern AudioWorkBufferSet AudioWorkBuffers;

// Device rings, wave headers and Tavix status blocks per wave slot.
struct WaveSlotBufferSet {
  void* outputRing[kWaveSlots];
  void* inputRing[kWaveSlots];
  WAVEHDR* outputHeaders[kWaveSlots];   // 20 each
  WAVEHDR* inputHeaders[kWaveSlots];
  void* tavixBlocks[2];                 // two 256-byte blocks carved into 32-byte status blocks
  void* outputTavix[kWaveSlots];
  void* inputTavix[kWaveSlots];
};
extern WaveSlotBufferSet WaveSlotBuffers;

// The start values that InitViewsAndBuffers sets.
struct SessionLayoutSet {
  int recordInputLevel[kInputTracks];   // level index, 320 = 0 dB
  int soundFileRecordLevel;
  int recordSource[kInputTracks];       // remembered record sources, -1 none
  int recordState[kInputTracks];
  int trackLayer[kInputTracks];
  int32_t mixerValues[kMixerChannelCount][120];
  int32_t* mixerRows[kMixerChannelCount];
  HDC memoryDc[2];              // compatible with the main window
  uint32_t trackRefillThreshold;
  uint32_t soundFileRefillThreshold;
};
extern SessionLayoutSet SessionLayout;

StartupErrorId InitViewsAndBuffers();   // 0, or the first error: 5 memory, 2 window, 3 plug-ins
void ShutdownViewsAndBuffers();

int AllocAudioWorkBuffers();      // 0 or 5
void FreeAudioWorkBuffers();
int AllocWaveSlotBuffers();       // 0 or 5
void FreeWaveSlotBuffers();
int ReallocOutputWorkBuffers();   // 0 or 5: rings follow the device assignments
int AllocWaveHeaders();           // 0 or 5
void FreeWaveHeaders();
int AllocTavixStatusBlocks();     // 0 or 5
void FreeTavixStatusBlocks();
// Destroys the view windows made by InitViewsAndBuffers in shut-down order
// (called by shut-down after ShutdownViewsAndBuffers; the mixers are not ours).
void DestroyViewWindows();
