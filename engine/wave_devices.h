// The MME and Tavix wave device layer: the eight output and eight input
// WaveDeviceSlots over waveOut and waveIn, their opening in the format of a
// run (with the 32, 24, 20-bit fall-back and the 24-bit WDM extensible
// format), priming with the devices paused, start, stop and close, the
// re-queue of every finished buffer from the slot's ring (output) or into it
// (input), underrun counting, the play-clock drift step, the Tavix driver
// messages and the ZLM monitor message.
//
// Threads: everything runs on the user-interface thread except
// WaveDeviceCallback (the system's callback thread: it only copies into the
// wave event ring and wakes the service thread), ServiceWaveEventRing and
// HandleWaveBufferDone (MmeBufferServiceThread, the one reader of the ring)
// and UpdateTavixPositionAndDrift (TransportClockThread).
#pragma once
#include <windows.h>
#include <mmsystem.h>
#include <atomic>
#include <cstddef>
#include <cstdint>

constexpr int kWaveSlotCount = 8;
constexpr int kWaveMaxHeaders = 20;
constexpr uint32_t kWaveRingDefaultBytes = 0x180000;
// A queued output header keeps its bytes of the ring until the device gives
// it back, and the engine writes up to the run's threshold (its header count
// of buffers), and one block over, ahead of the read offset: a ring must hold
// twice the queued buffers and one more, or the engine writes over buffers the
// device has not played yet. The program's rings hold that for the largest
// run (4096 frames of 8 bytes a buffer, every header).
constexpr uint32_t kWaveLargestBufferBytes = 4096 * 8;
static_assert(kWaveRingDefaultBytes >= (2 * kWaveMaxHeaders + 1) * kWaveLargestBufferBytes,
              "the device rings cannot hold the largest run's queued buffers and the engine's lead");
// Buffers are powers of two of frames: none runs over the ring's end.
static_assert(kWaveRingDefaultBytes % kWaveLargestBufferBytes == 0, "a device buffer would run over the ring's end");
// Every queued header brings one event until it is queued again, so a ring
// longer than all headers of all sixteen slots can never be overrun.
constexpr int kWaveEventRingSize = 512;
static_assert(kWaveEventRingSize > 2 * kWaveSlotCount * kWaveMaxHeaders, "wave event ring too short");

constexpr UINT kZlmMonitorMessage = 0x403E;

// Driver-specific messages of the Tavix Protocol (output; input adds 100).
enum TavixMessage : UINT {
  kTavixOutRegister = 20000, kTavixOutPrime = 20001, kTavixOutStart = 20002, kTavixOutStop = 20003,
  kTavixInRegister = 20100, kTavixInPrime = 20101, kTavixInStart = 20102, kTavixInStop = 20103,
};

// The 32-byte block shared with the Tavix driver, one per slot.
struct TavixStatusBlock {
  uint32_t ringBase;        // 0 ring base address
  uint32_t ringBytes;       // 4 ring size in bytes
  uint32_t writeOffset;     // 8 output: the engine's; input: the driver's
  uint32_t readOffset;      // 12 output: the driver's; input: the record/live pass's
  uint32_t reserved16;      // 16
  uint32_t reserved20;      // 20
  uint32_t sampleCounter;   // 24 frames the driver has played or recorded since start
  uint32_t underrunFlag;    // 28 driver sets, program clears
};
static_assert(sizeof(TavixStatusBlock) == 32, "");
static_assert(offsetof(TavixStatusBlock, writeOffset) == 8, "");
static_assert(offsetof(TavixStatusBlock, sampleCounter) == 24, "");
static_assert(offsetof(TavixStatusBlock, underrunFlag) == 28, "");

// WAVEFORMATEXTENSIBLE as the 24-bit WDM mode opens it.
struct WaveFormatExtensible {
  WAVEFORMATEX format;      // tag 0xFFFE, extra size 22
  uint16_t validBits;
  uint32_t channelMask;     // 3: front left and right
  GUID subFormat;           // PCM
};
static_assert(sizeof(WAVEFORMATEX) == 18, "");
static_assert(offsetof(WaveFormatExtensible, validBits) == 18, "");
static_assert(offsetof(WaveFormatExtensible, channelMask) == 20, "");
static_assert(sizeof(WaveFormatExtensible) == 40, "");

// One output or input slot. Its device id and name live in Prefs
// (waveOutId/waveOutName, waveInId/waveInName).
struct WaveDeviceSlot {
  int32_t active;                 // the run uses this slot (set by the run set-up before opening)
  HANDLE handle;                  // HWAVEOUT or HWAVEIN, null when closed
  WAVEFORMATEX format;            // format of the slot's last open
  WAVEHDR* headers[kWaveMaxHeaders];
  uint8_t* ring;                  // device-format frames; null while no device is assigned
  uint32_t ringBytes;
  std::atomic<uint32_t> readOffset;   // output: this layer reads; input: the passes read
  std::atomic<uint32_t> writeOffset;  // output: the engine writes; input: this layer writes
  TavixStatusBlock* status;
  int32_t tavix;                  // the open device took the Tavix register message
  std::atomic<int32_t> running;   // primed and not stopped since: its buffers are re-queued
  std::atomic<uint32_t> buffersDone;
  std::atomic<uint32_t> emptyBuffers; // output: consecutive buffers that found the ring empty
};
extern WaveDeviceSlot WaveOutSlots[kWaveSlotCount];
extern WaveDeviceSlot WaveInSlots[kWaveSlotCount];

// Per-run values, set by InitStreamBuffers and the run set-up.
struct WaveRunState {
  uint32_t outFrames, outBytes, inFrames, inBytes;   // one buffer
  int32_t outHeaderCount, inHeaderCount;             // Prefs preload counts, 1..20
  int32_t hiPerformance, wdm24Bit;                   // option copies of the run
  uint32_t outThreshold, inThreshold;
  int32_t tavixOutInUse, tavixInInUse;
  int32_t masterOut, masterIn;                       // chosen by the run set-up
  std::atomic<uint32_t> devicePlayPosition, deviceRecordPosition;   // frames
  uint32_t nextTavixOutBoundary, nextTavixInBoundary;
  std::atomic<int32_t> priming;
  std::atomic<int32_t> engineRunningCount;           // devices primed and not yet stopped
};
extern WaveRunState WaveRun;
// Bytes of captured input the device-input copy leaves alone.
extern uint32_t InputCaptureMarginBytes;

// One callback event: the five callback values.
struct WaveEvent {
  HANDLE handle;
  UINT message;
  DWORD_PTR instance, param1, param2;
};
extern WaveEvent WaveEventRing[kWaveEventRingSize];
extern std::atomic<int32_t> WaveEventWriteIndex, WaveEventReadIndex;
extern std::atomic<uint32_t> WaveEventsDropped;   // events lost to a full ring (never expected)

// The Trouble Opening messages of the two directions.
extern const char kTroubleOpeningOut[];
extern const char kTroubleOpeningIn[];

// True when the slot has a device assigned (its id in Prefs is not -1); the
// engine buffers give only such slots a ring.
int IsWaveSlotAssigned(int isInput, int slot);
// Gives a slot its ring (the engine buffers' allocation) and headers.
// Called by the buffer set-up; ring may be null to take it away.
void SetWaveSlotRing(bool input, int slot, uint8_t* ring, uint32_t bytes);

// Start-up and after a preferences file opens: re-finds moved devices by
// name, unassigns missing ones and warns once for each kind.
void CheckWaveDeviceNames();
// The Audio Device Setup popup's four combos of the page (pageOffset 0 or
// 4) for one direction; assignment holds the popup's working device ids of
// all eight slots.
void FillAudioDeviceCombos(HWND combos[4], bool input, int pageOffset, const int32_t assignment[8]);

int OpenWaveOutDevice(int rate, int bits, int slot);   // 0 success, 1 failure (after its message)
int OpenWaveInDevice(int rate, int bits, int slot);
int CloseWaveOutDevice(int slot);   // the engine-running count while a run holds the devices
int CloseWaveInDevice(int slot);
void CloseAllWaveDevices();

// Sets up a run's buffers. The output header count is the preferences' out
// preload, but never more than the smallest output ring holds twice over
// with a buffer to spare (see kWaveLargestBufferBytes); at least one.
void InitStreamBuffers(uint32_t outFrames, uint32_t outBytes, uint32_t inFrames, uint32_t inBytes);
// The most output headers of outBytes each that a ring of ringBytes can have
// queued while the engine writes its lead (0 when not even one fits).
int32_t OutHeadersRingHolds(uint32_t ringBytes, uint32_t outBytes);
void PrimeWaveDevices(int slot);    // slot 0..7, or -1 for all
void StartWaveDevices(int slot);
void StopWaveDevices(int slot);

void CALLBACK WaveDeviceCallback(HANDLE handle, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);
// MmeBufferServiceThread's work: hands every waiting event to
// HandleWaveBufferDone. Returns the number handled (0: the ring was empty).
int ServiceWaveEventRing(int limit = -1);   // events handled; limit -1: all waiting
void HandleWaveBufferDone(HANDLE handle, UINT message, DWORD_PTR instance, WAVEHDR* header, DWORD_PTR param2);
void QueueWaveBuffer(HANDLE handle, UINT message, WAVEHDR* header);
void UpdateTavixPositionAndDrift();
void SendZlmMonitorMessages(int action);
void ShowSyncGenerateIndicator();
void HideSyncGenerateIndicator();

// The drift step: moves adjust 50 frames toward the device's position.
void WaveDriftStep(uint32_t devicePosition, std::atomic<int32_t>& adjust);
