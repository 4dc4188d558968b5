// The VST 2 host: plug-ins of the VST_PlugIns folder as list entries of kind
// kFxVst, their instances in 128 slots (the slot number is the instance the
// dispatch layer hands back), processing with latency cut, soft synths fed
// from a MIDI record input or a MIDI editing module port with their
// multi-outs, the editor frames (vst_editor.cpp) and the saved settings
// (vst_state.cpp).
//
// Threads: everything on the user-interface thread except ProcessVstBuffer
// (the processing pass's thread, under FxPatchRunLock) and the automation
// codes 104 (engine) and 105 (meter display), which write the bypass words
// plainly. The instance fields, channel buffers, event and time-info
// records are shared by all slots: the calls of one pass are sequential.
#pragma once
#include <windows.h>
#include <cstdint>
#include "plugins/plugin_services.h"
#include "plugins/vst_interface.h"

constexpr int kVstSlots = 128;
constexpr int kVstMaxChannels = 32;         // inputs and outputs a host walks
constexpr int kVstChannelFrames = 16384;    // floats of one channel buffer: the largest block
constexpr int kVstMaxTailRenders = 300;     // a synth's stop renders at most this many blocks
constexpr int32_t kVstLatencyOverrideMax = 999999;
constexpr int32_t kVstNoMidiPort = -1;
constexpr int32_t kVstModulePortBase = 100;  // 100-115: the MIDI editing module's ports 1-16

// One instance slot.
struct VstInstance {
  FxPlugInNumber plugIn;           // -1 free
  int32_t channel;                 // mixer channel 0-37 of the patch, -1 free
  int32_t sampleWidth;             // 4, or 2 in a 16-bit F-Res patch
  AEffect* effect;                 // null while free
  int32_t inputs, outputs;         // numInputs, numOutputs
  int32_t outputStereo[kVstMaxChannels];    // 1: a stereo pin (this channel and the next one pair)
  int32_t outputEnabled[kVstMaxChannels];   // 1: in use (the main output, the assigned multi-outs)
  int32_t synth;                   // a soft synth
  int32_t canReplace;              // effFlagsCanReplacing at the last mains-on
  int32_t blockSizeSent;           // the last effSetBlockSize
  int32_t running;                 // between a start and its stop (mains on)
  int32_t midiPort;                // -1, 0-15 MIDI record input, 100-115 module port
  uint32_t midiReadPosition;       // the device ring's read offset (device ports)
  int32_t manualBypass, currentBypass, processingBypass, shownBypass;   // parameter 0
  int32_t disabled;                // "Disable SoftSynth": neither started nor processed
  int32_t onTopCancelled;          // the editor frame is not top-most
  int32_t latencyOverrideOn, latencyOverrideValue;
  uint32_t latencyLeft;            // frames still to cut in this run
  uint32_t framesCut;              // frames cut so far in this run
  // The editor (vst_editor.cpp).
  HWND frame, child;
  HDC dc;                          // the frame's, kept while it exists
  int32_t left, top;               // 0, 0: never placed
  int32_t editorWidth, editorHeight, stripOffset;
};
extern VstInstance VstInstances[kVstSlots];

struct VstHostRecord {
  int32_t initialised;
  int32_t instanceCount;
  VstEntryProc entry[kFxMaxPlugIns];     // beside FxPlugInList.module
  // Channel buffers: inputs and outputs (the multi-out copies are
  // SoftSynthOutputBuffers); 32 pointers into one allocation each.
  float* inputSet;
  float* outputSet;
  float* inputs[kVstMaxChannels];
  float* outputs[kVstMaxChannels];
  VstTimeInfo timeInfo;
  VstEvents events;
  VstMidiEvent midiEvents[kVstMaxEvents];
  COLORREF titleText;                    // title strips: RGB (190, 255, 190)
};
extern VstHostRecord VstHost;

// The dispatch layer's handler codes for a VST entry, with their words in
// the block (the caller holds FxDispatchLock).
void CallVstHost(FxPlugInNumber plugIn, int code);
// Frees the plug-in's library and forgets its handle and entry point.
void ReleaseVstLibrary(FxPlugInNumber plugIn);

// A slot number that names a held slot.
inline bool VstSlotHeld(int slot) {
  return slot >= 0 && slot < kVstSlots && VstInstances[slot].plugIn != -1 && VstInstances[slot].effect;
}
// The effect's dispatcher, 0 when the slot holds none.
intptr_t VstDispatch(int slot, int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                     float opt = 0.f);

// Loading (LoadFxPlugIns, UnloadFxPlugIns).
void InitVstHost();       // lists the VST_PlugIns folder's plug-ins
void ShutDownVstHost();   // destroys every slot and window, frees the buffers

// Instances. LoadVstPlugIn opens the plug-in's effect into the slot
// (messages for its failures); UnloadVstInstance closes it, releasing the
// library when no other slot holds it.
bool LoadVstPlugIn(FxPlugInNumber plugIn, int slot);
void UnloadVstInstance(int slot);
void CreateVstInstance(FxPlugInNumber plugIn);   // code 8: +12 width, +16 channel; +208 the slot or -1
void DestroyVstInstance(int slot);               // code 9
void StartVstInstance();                          // code 2: +12 slot, +16 width
void StopVstInstance(int slot);                   // code 3
// Processing pass thread: +236 length, +244 bytes per sample, +252 position;
// +236 the length the block holds after.
void ProcessVstBuffer(int slot, void* block);
// Processing pass thread: the slot's patch does not run this block (its
// switch bypasses it); a soft synth gives its multi-out tracks nothing fresh.
void SkipVstBuffer(int slot);
void VstSampleRateChanged(FxPlugInNumber plugIn); // code 13
void SetVstSampleRate(int slot);
void DisableVstWindows(FxPlugInNumber plugIn);    // code 50
void EnableVstWindows(FxPlugInNumber plugIn);     // code 51

// Bypass (parameter 0) and the automation codes 100-105; the words as for
// the DirectX host (+12 slot or -1, +16 channel, +20 parameter, +28 value).
void ResetVstAutomation(FxPlugInNumber plugIn);
void SetVstAutomationValue(FxPlugInNumber plugIn);
void RedrawVstChannelBypass(FxPlugInNumber plugIn);
void ApplyVstInstanceBypass(FxPlugInNumber plugIn);
void PlayVstAutomationValue(FxPlugInNumber plugIn);
void DrawVstAutomationValue(FxPlugInNumber plugIn);
void ToggleVstBypass(int slot);                   // the editor's bypass button
void SetVstManualBypass(int slot, int value);     // written as automation while writing is on
int VstInstanceManualBypass(FxPlugInNumber plugIn, int slot);

intptr_t __cdecl VstHostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
void BuildVstTimeInfo(int32_t request);

// Multi-outs: item k (a stereo pair one item) of the slot's outputs feeds
// input track channel + k; only items whose track is an input track (0-23)
// can be routed.
int VstOutputItemCount(int slot);                           // items below min(outputs, 32)
int VstOutputItemChannel(int slot, int item);               // its first output channel, -1 none
bool VstOutputItemRoutable(int slot, int item);             // its track lies among the input tracks
void SetVstOutputItem(int slot, int item, bool enabled);    // flags and route
void ClearVstMultiOuts(int slot);                           // every item after the main output
uint32_t VstMultiOutBits(int slot);                         // bit i: output i enabled

// MIDI-in ports: a port any slot but `except` uses; opening and closing a
// slot's port (device ports open the record input).
bool VstMidiPortTaken(int port, int except);
void CloseVstMidiPort(int slot);
void OpenVstMidiPort(int slot, int port);

// The editor (vst_editor.cpp).
void OpenVstEditor(FxPlugInNumber plugIn, int slot, HWND owner);   // code 6; owner null: none
void CloseVstEditor(int slot);
void DrawVstBypassButton(int slot, bool pressed);   // through the frame's kept device context
// Seam of the editor's popup menus: tracks the menu at screen x, y and
// answers the chosen id (0 none). The program's is TrackPopupMenu.
extern int (*VstTrackPopupMenu)(HMENU menu, int x, int y, HWND owner);

// Settings (vst_state.cpp).
void SaveVstInstanceState(FxPlugInNumber plugIn, int instance, void* buffer);    // code 11
void LoadVstInstanceState(FxPlugInNumber plugIn, int instance, int count, const void* buffer);   // code 10
void SaveVstPreset(int slot);
void LoadVstPreset(int slot);
void ApplyVstMultiOutBits(int slot, uint32_t bits);
// The plug-in's data into destination (room bytes): the byte count, 0 for
// none, -1 when it does not fit (nothing written), kVstChunkTooLarge for a
// chunk of 2,097,152 bytes or more (nothing written: a session saves the
// instance without data, a preset is not saved).
constexpr int kVstChunkTooLarge = -2;
int SaveVstPlugInData(int slot, uint8_t* destination, uint32_t room);
int LoadVstPlugInData(int slot, const uint8_t* data, int32_t count, bool olderForm);   // 0 done, 1 refused

// The MIDI editing module's port events for a block (midi_module_host.cpp):
// the module fills port p's list (port 100-115); the list, or null when the
// module or the port's buffer is missing.
const uint8_t* RequestMidiModulePortEvents(int port, int32_t blockBytes, SamplePosition blockPosition);
uint8_t* MidiModulePortEvents(int port);            // port 0-15, null when none
const char* MidiModulePortName(int port);           // port 0-15: its name, "" when none
constexpr int kMidiModulePorts = 16;
constexpr int kMidiModulePortBytes = 4096;
constexpr int kMidiModulePortNameBytes = 64;
