// The ASIO driver layer: with the Asio Protocol driver model one ASIO driver
// stands for all wave devices. Each of the eight output and input
// WaveDeviceSlots stands for a pair of the driver's channels (used pair j is
// slot j); the wave layer forwards opening, priming, start and stop here, and
// the driver's buffer switch moves frames between the slots' rings and the
// driver's two buffer halves, converting between the engine's device format
// and the driver's integer sample types exactly.
//
// Threads: everything runs on the user-interface thread except the driver's
// callbacks (AsioBufferSwitch, AsioBufferSwitchTimeInfo, AsioMessage), which
// run on the driver's own thread; they read the running count, the open pair
// lists and the ring offsets, own the output read and input write offsets,
// and only wake MixEngineThread or post to the main window.
#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include "engine/asio_interface.h"

constexpr int kAsioMaxUsedChannels = 16;   // per direction: eight pairs
constexpr int kAsioDriverListCapacity = 24;

struct AsioDriverState {
  int32_t loaded;
  IAsio* driver;                   // null when no driver object is held
  int32_t inputChannels, outputChannels;   // as the driver reports them
  int32_t minSize, maxSize, preferredSize, granularity;
  double sampleRate;
  int32_t outputReadySupported;
  int32_t inputLatency, outputLatency;
  // Inputs first, then outputs; always whole pairs.
  AsioBufferInfo buffers[2 * kAsioMaxUsedChannels];
  AsioChannelInfo channels[2 * kAsioMaxUsedChannels];
  int32_t usedInputs, usedOutputs;
  // Slots opened for the run, each list ended by -1.
  int32_t outPairs[9], inPairs[9];
  int32_t outPairCount, inPairCount;
  int32_t savedOutBufferSize, savedInBufferSize;
  std::atomic<int32_t> firstSwitch;
  std::atomic<uint32_t> switchCount;
  AsioTime timeInfo;
};
extern AsioDriverState AsioDriver;

// Names of the drivers listed in the registry (cut to 31 characters); the count.
int ReadAsioDriverNames(char names[][32], int capacity);

void StartAsioDriver();   // nothing unless the ASIO model is chosen
void StopAsioDriver();    // nothing when no driver is loaded
void UpdateAsioProtocolMenuText();
void OpenAsioControlPanel();

// The Audio Device Setup and Sync Device Setup lists of the loaded driver's
// channel pairs: "Not Assigned" and "Asio - <first channel name>".
void FillAsioDeviceCombos(HWND combos[4], bool input, int pageOffset, const int32_t assignment[8]);
void FillAsioSyncCombos(HWND smpteIn, HWND smpteOut, int32_t inAssignment, int32_t outAssignment);

// The ASIO forms of the wave layer's calls (0 success, 1 failure after the
// Trouble Opening message).
int OpenAsioOutPair(int rate, int bits, int pair);
int OpenAsioInPair(int rate, int bits, int pair);
void CloseAsioPairs(bool input);
void PrimeAsio();
void StartAsio();
void StopAsio();

// The callbacks handed to the driver.
void AsioBufferSwitch(int32_t half, AsioBool directProcess);
AsioTime* AsioBufferSwitchTimeInfo(AsioTime* time, int32_t half, AsioBool directProcess);
int32_t AsioMessage(int32_t selector, int32_t value, void* message, double* opt);

// One channel's conversion, frames long. The ring holds interleaved stereo
// frames (8 bytes, 24-bit samples in the upper bits of 32-bit containers, when
// wide; else 4 bytes of two 16-bit samples), channel 0 left, 1 right; the
// offset wraps at the ring end. False for a sample type that is not converted.
bool ConvertRingToAsio(const uint8_t* ring, uint32_t ringBytes, uint32_t offset, bool wide, int channel,
                       AsioSampleType type, void* buffer, uint32_t frames);
bool ConvertAsioToRing(const void* buffer, AsioSampleType type, uint32_t frames, uint8_t* ring,
                       uint32_t ringBytes, uint32_t offset, bool wide, int channel);
// The engine buffer size the ASIO buffer asks for: the smallest power of two
// at least the preferred size, and at least 64.
int32_t AsioEngineBufferFrames(int32_t preferred);
