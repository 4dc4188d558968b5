// The ASIO driver interface as drivers implement it: the IAsio methods in
// their fixed order after IUnknown, the records handed across, the callbacks
// a host gives createBuffers, and the numbers of the sample types, message
// selectors and time-info flags. An ASIO driver is an in-process COM server
// listed under HKLM\SOFTWARE\ASIO\<name> (values CLSID and Description); the
// driver object is created with its CLSID as both class and interface id.
//
// Calling conventions: the IUnknown methods are stdcall; the IAsio methods
// are member functions, which 32-bit drivers built with the platform compiler
// take as thiscall (this in ECX, arguments on the stack, callee pops). The
// callbacks are plain C functions (cdecl). On x86_64 there is one convention.
#pragma once
#include <windows.h>
#include <objbase.h>
#include <unknwn.h>
#include <cstddef>
#include <cstdint>

#if defined(__i386__) || defined(_M_IX86)
#define ASIO_METHOD __thiscall
#else
#define ASIO_METHOD
#endif

// "long" is 32 bits on Windows in both builds; the fixed-width types say so.
typedef int32_t AsioBool;
typedef int32_t AsioError;
typedef int32_t AsioSampleType;
typedef double AsioSampleRate;

enum : AsioError {
  kAsioOk = 0,
  kAsioSuccess = 0x3f4847a0,   // future(): the selector is supported
  kAsioNotPresent = -1000,
  kAsioHwMalfunction = -999,
  kAsioInvalidParameter = -998,
  kAsioInvalidMode = -997,
  kAsioSpNotAdvancing = -996,
  kAsioNoClock = -995,
  kAsioNoMemory = -994,
};

enum : AsioSampleType {
  kAsioInt16Lsb = 16,
  kAsioInt24Lsb = 17,   // three bytes per sample
  kAsioInt32Lsb = 18,
  kAsioFloat32Lsb = 19,
  kAsioFloat64Lsb = 20,
};

enum : int32_t {
  kAsioSelectorSupported = 1,
  kAsioEngineVersion = 2,
  kAsioResetRequest = 3,
  kAsioBufferSizeChange = 4,
  kAsioResyncRequest = 5,
  kAsioLatenciesChanged = 6,
  kAsioSupportsTimeInfo = 7,
};

enum : uint32_t { kAsioSystemTimeValid = 1, kAsioSamplePositionValid = 2 };

// A 64-bit count in two halves, high first.
struct AsioSamples {
  uint32_t hi, lo;
};
typedef AsioSamples AsioTimeStamp;
static_assert(sizeof(AsioSamples) == 8, "");

struct AsioClockSource {
  int32_t index;
  int32_t associatedChannel;
  int32_t associatedGroup;
  AsioBool isCurrentSource;
  char name[32];
};
static_assert(sizeof(AsioClockSource) == 48, "");

struct AsioChannelInfo {
  int32_t channel;          // in: the channel number
  AsioBool isInput;         // in
  AsioBool isActive;        // out
  int32_t channelGroup;     // out
  AsioSampleType type;      // out
  char name[32];            // out
};
static_assert(sizeof(AsioChannelInfo) == 52, "");
static_assert(offsetof(AsioChannelInfo, type) == 16, "");
static_assert(offsetof(AsioChannelInfo, name) == 20, "");

struct AsioBufferInfo {
  AsioBool isInput;         // in
  int32_t channelNum;       // in
  void* buffers[2];         // out: the two halves
};
static_assert(offsetof(AsioBufferInfo, buffers) == 8, "");
static_assert(sizeof(AsioBufferInfo) == 8 + 2 * sizeof(void*), "");

struct AsioTimeInfo {
  double speed;
  AsioTimeStamp systemTime;
  AsioSamples samplePosition;
  AsioSampleRate sampleRate;
  uint32_t flags;
  char reserved[12];
};
static_assert(sizeof(AsioTimeInfo) == 48, "");
static_assert(offsetof(AsioTimeInfo, flags) == 32, "");

struct AsioTimeCode {
  double speed;
  AsioSamples timeCodeSamples;
  uint32_t flags;
  char future[64];
};
static_assert(sizeof(AsioTimeCode) == 88, "");

struct AsioTime {
  int32_t reserved[4];
  AsioTimeInfo timeInfo;
  AsioTimeCode timeCode;
};
static_assert(offsetof(AsioTime, timeInfo) == 16, "");
static_assert(offsetof(AsioTime, timeCode) == 64, "");
static_assert(sizeof(AsioTime) == 152, "");

struct AsioCallbacks {
  void (*bufferSwitch)(int32_t doubleBufferIndex, AsioBool directProcess);
  void (*sampleRateDidChange)(AsioSampleRate rate);
  int32_t (*asioMessage)(int32_t selector, int32_t value, void* message, double* opt);
  AsioTime* (*bufferSwitchTimeInfo)(AsioTime* params, int32_t doubleBufferIndex, AsioBool directProcess);
};
static_assert(sizeof(AsioCallbacks) == 4 * sizeof(void*), "");

// What the host hands its init step: version 2, no window.
struct AsioDriverInfo {
  int32_t asioVersion;
  int32_t driverVersion;
  char name[32];
  char errorMessage[124];
  void* sysRef;
};
static_assert(offsetof(AsioDriverInfo, sysRef) == 164 + (sizeof(void*) == 8 ? 4 : 0), "");

struct IAsio : public IUnknown {
  virtual AsioBool ASIO_METHOD init(void* sysHandle) = 0;
  virtual void ASIO_METHOD getDriverName(char* name) = 0;   // 32 characters
  virtual int32_t ASIO_METHOD getDriverVersion() = 0;
  virtual void ASIO_METHOD getErrorMessage(char* text) = 0; // 124 characters
  virtual AsioError ASIO_METHOD start() = 0;
  virtual AsioError ASIO_METHOD stop() = 0;
  virtual AsioError ASIO_METHOD getChannels(int32_t* inputs, int32_t* outputs) = 0;
  virtual AsioError ASIO_METHOD getLatencies(int32_t* input, int32_t* output) = 0;
  virtual AsioError ASIO_METHOD getBufferSize(int32_t* minSize, int32_t* maxSize, int32_t* preferredSize,
                                              int32_t* granularity) = 0;
  virtual AsioError ASIO_METHOD canSampleRate(AsioSampleRate rate) = 0;
  virtual AsioError ASIO_METHOD getSampleRate(AsioSampleRate* rate) = 0;
  virtual AsioError ASIO_METHOD setSampleRate(AsioSampleRate rate) = 0;
  virtual AsioError ASIO_METHOD getClockSources(AsioClockSource* clocks, int32_t* count) = 0;
  virtual AsioError ASIO_METHOD setClockSource(int32_t reference) = 0;
  virtual AsioError ASIO_METHOD getSamplePosition(AsioSamples* position, AsioTimeStamp* stamp) = 0;
  virtual AsioError ASIO_METHOD getChannelInfo(AsioChannelInfo* info) = 0;
  virtual AsioError ASIO_METHOD createBuffers(AsioBufferInfo* infos, int32_t channels, int32_t bufferSize,
                                              AsioCallbacks* callbacks) = 0;
  virtual AsioError ASIO_METHOD disposeBuffers() = 0;
  virtual AsioError ASIO_METHOD controlPanel() = 0;
  virtual AsioError ASIO_METHOD future(int32_t selector, void* opt) = 0;
  virtual AsioError ASIO_METHOD outputReady() = 0;
};
