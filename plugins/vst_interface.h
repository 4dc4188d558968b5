// The published VST 2 plug-in interface as the host uses it: the effect
// record a plug-in's entry point returns, the dispatcher and host-callback
// opcodes, the time-info, event and pin records. Written for this program
// from the interface's published description; the records keep the
// interface's own layout, with pointer-sized fields (intptr_t, pointers) at
// their natural width, so a 64-bit build talks to 64-bit plug-ins. Every
// function of the interface uses the C calling convention.
#pragma once
#include <cstdint>

struct AEffect;

typedef intptr_t(__cdecl* VstHostCallbackProc)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                               void* ptr, float opt);
typedef intptr_t(__cdecl* VstDispatcherProc)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                             void* ptr, float opt);
typedef void(__cdecl* VstProcessProc)(AEffect* effect, float** inputs, float** outputs, int32_t frames);
typedef void(__cdecl* VstSetParameterProc)(AEffect* effect, int32_t index, float value);
typedef float(__cdecl* VstGetParameterProc)(AEffect* effect, int32_t index);
typedef void(__cdecl* VstProcessDoubleProc)(AEffect* effect, double** inputs, double** outputs, int32_t frames);
// "VSTPluginMain", "main" or "Main" of a plug-in DLL.
typedef AEffect*(__cdecl* VstEntryProc)(VstHostCallbackProc host);

constexpr int32_t kVstEffectMagic = 0x56737450;   // 'VstP'

struct AEffect {
  int32_t magic;                       // kVstEffectMagic
  VstDispatcherProc dispatcher;
  VstProcessProc process;              // accumulates into the outputs
  VstSetParameterProc setParameter;
  VstGetParameterProc getParameter;
  int32_t numPrograms;
  int32_t numParams;
  int32_t numInputs;
  int32_t numOutputs;
  int32_t flags;                       // VstEffectFlags
  intptr_t reserved1;
  intptr_t reserved2;
  int32_t initialDelay;                // latency in frames
  int32_t realQualities;
  int32_t offQualities;
  float ioRatio;
  void* object;
  void* user;
  int32_t uniqueID;
  int32_t version;
  VstProcessProc processReplacing;     // overwrites the outputs
  VstProcessDoubleProc processDoubleReplacing;
  char future[56];
};
static_assert(sizeof(void*) != 4 || sizeof(AEffect) == 144, "AEffect as the 32-bit interface lays it out");
static_assert(sizeof(void*) != 8 || sizeof(AEffect) == 192, "AEffect as the 64-bit interface lays it out");

enum VstEffectFlags : int32_t {
  kVstFlagHasEditor = 1 << 0,
  kVstFlagCanReplacing = 1 << 4,
  kVstFlagProgramChunks = 1 << 5,
  kVstFlagIsSynth = 1 << 8,
};

// Dispatcher opcodes the host sends.
enum VstEffectOpcode : int32_t {
  effOpen = 0, effClose = 1, effSetProgram = 2, effGetProgram = 3, effSetProgramName = 4, effGetProgramName = 5,
  effGetParamLabel = 6, effGetParamDisplay = 7, effGetParamName = 8, effSetSampleRate = 10, effSetBlockSize = 11,
  effMainsChanged = 12, effEditGetRect = 13, effEditOpen = 14, effEditClose = 15, effEditIdle = 19,
  effGetChunk = 23, effSetChunk = 24, effProcessEvents = 25, effGetProgramNameIndexed = 29,
  effGetOutputProperties = 34, effGetPlugCategory = 35,
};

// Host-callback opcodes a plug-in sends.
enum VstHostOpcode : int32_t {
  audioMasterAutomate = 0, audioMasterVersion = 1, audioMasterCurrentId = 2, audioMasterIdle = 3,
  audioMasterPinConnected = 4, audioMasterWantMidi = 6, audioMasterGetTime = 7, audioMasterProcessEvents = 8,
  audioMasterGetBlockSize = 17, audioMasterSetOutputSampleRate = 30, audioMasterGetVendorString = 32,
  audioMasterGetProductString = 33, audioMasterGetVendorVersion = 34, audioMasterCanDo = 37,
};

constexpr int32_t kVstPlugCategorySynth = 2;

// The editor's rectangle (effEditGetRect hands out its address).
struct VstEditorRect {
  int16_t top, left, bottom, right;
};
static_assert(sizeof(VstEditorRect) == 8, "ERect is four 16-bit fields");

struct VstPinProperties {
  char label[64];
  int32_t flags;                       // kVstPinIsStereo ...
  int32_t arrangementType;
  char shortLabel[8];
  char future[48];
};
static_assert(sizeof(VstPinProperties) == 128, "VstPinProperties is 128 bytes");
constexpr int32_t kVstPinIsActive = 1;
constexpr int32_t kVstPinIsStereo = 2;

// Transport and tempo state; flags say which fields are valid.
struct VstTimeInfo {
  double samplePos;
  double sampleRate;
  double nanoSeconds;
  double ppqPos;
  double tempo;
  double barStartPos;
  double cycleStartPos;
  double cycleEndPos;
  int32_t timeSigNumerator;
  int32_t timeSigDenominator;
  int32_t smpteOffset;
  int32_t smpteFrameRate;
  int32_t samplesToNextClock;
  int32_t flags;
};
static_assert(sizeof(VstTimeInfo) == 88, "VstTimeInfo is 88 bytes");

enum VstTimeInfoFlags : int32_t {
  kVstTransportPlaying = 1 << 1,
  kVstNanosValid = 1 << 8,
  kVstPpqPosValid = 1 << 9,
  kVstTempoValid = 1 << 10,
  kVstBarsValid = 1 << 11,
  kVstCyclePosValid = 1 << 12,
  kVstTimeSigValid = 1 << 13,
  kVstSmpteValid = 1 << 14,
  kVstClockValid = 1 << 15,
};

// One MIDI event; byteSize counts the bytes after the first two fields.
struct VstMidiEvent {
  int32_t type;                        // kVstMidiType
  int32_t byteSize;                    // 24
  int32_t deltaFrames;                 // frame of the block it falls on
  int32_t flags;
  int32_t noteLength;
  int32_t noteOffset;
  uint8_t midiData[4];
  int8_t detune;
  uint8_t noteOffVelocity;
  uint8_t reserved1, reserved2;
};
static_assert(sizeof(VstMidiEvent) == 32, "VstMidiEvent is 32 bytes");
constexpr int32_t kVstMidiType = 1;

// The events of one block, handed over with effProcessEvents; the host's
// record has room for kVstMaxEvents pointers.
constexpr int32_t kVstMaxEvents = 512;
struct VstEvents {
  int32_t numEvents;
  intptr_t reserved;
  VstMidiEvent* events[kVstMaxEvents];
};
