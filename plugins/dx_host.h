// The DirectX plug-in host: DirectShow audio filters registered on the
// machine, listed as plug-ins of kind kFxDirectX and run through a private
// graph per instance (the host's own source filter, the plug-in filter, the
// host's own sink filter); their property window; their presets (.dxp) and
// the instances' state in sessions. The dispatch layer (plugin_dispatch.cpp)
// reaches it for list entries of that kind.
//
// Threads: user-interface thread, except ProcessDirectXBuffer (the thread of
// the processing pass, under FxPatchRunLock), the automation codes 104 (the
// engine thread) and 105 (the meter display thread), which write the bypass
// fields plainly, and the bypass button they draw through the window's kept
// device context.
#pragma once
#include <windows.h>
#include <dshow.h>
#include <cstdint>
#include "plugins/dx_interfaces.h"
#include "plugins/dx_linker_filters.h"
#include "plugins/plugin_services.h"

constexpr int kDxSlots = 128;                   // instance slots 0-127; the slot is the instance number
constexpr int32_t kDxConversionBytes = 196608;  // the shared conversion buffer
constexpr int32_t kDxOutputBufferBytes = 196608;
constexpr int kDxMaxPages = 16;
constexpr uint32_t kDxMaxMerit = 0x200000;      // filters of higher merit are not listed
constexpr int kDxClassTextBytes = 64;
constexpr COLORREF kDxTitleTextColour = RGB(255, 190, 190);

static_assert(sizeof(WAVEFORMATEX) == 18, "DxStreamFormat is a WAVEFORMATEX of 18 bytes");

class DirXPropertyPageSite;

// One property page of an instance's window.
struct DxPropertyPage {
  int32_t width, height;
  char title[128];
  char helpFile[128];
  int32_t helpContext;
  DirXPropertyPageSite* site;   // while the window is shown
};

struct DxInstance {
  FxPlugInNumber plugIn;        // -1: a free slot
  int32_t channel;              // mixer channel 0-37 of its patch; -1 when free
  int32_t sampleWidth;          // bytes per sample of its blocks: 4, or 2 (F-Res at 16 bits or less)
  int32_t manualBypass;         // 0/1, set by hand; saved
  int32_t currentBypass;        // 0/1 in force now; automation changes it
  int32_t processingBypass;     // what the processing call obeys
  int32_t shownBypass;          // the current bypass as last drawn
  // The graph: held references.
  IGraphBuilder* graph;
  IMediaControl* control;
  DirXLinkerSourceFilter* source;
  IBaseFilter* sourceFilter;
  DirXLinkerSinkFilter* sink;
  IBaseFilter* sinkFilter;
  IBaseFilter* plugInFilter;
  int32_t graphReady;           // 1 while source, plug-in and sink are connected
  int32_t mono, pcm16;          // the format choice of the last successful connection
  WAVEFORMATEX streamFormat;    // DxStreamFormat
  DxOutputBuffer output;        // the plug-in's output of one push
  uint32_t excess;              // output larger than the engine accepts, handed out over later calls
  uint32_t excessPosition;      // read position in the output buffer
  int32_t faulted;              // 1: skipped until the next start
  // The property window.
  HWND window;
  HDC dc;
  int32_t left, top;            // remembered screen position; 0, 0 = never placed
  int32_t page, pageCount;
  int32_t stripOffset;
  DxPropertyPage pages[kDxMaxPages];
};
extern DxInstance DxInstances[kDxSlots];

struct DxHostRecord {
  int32_t instancesInUse;       // 0-128
  uint8_t* conversion;          // kDxConversionBytes, shared by the instances in turn
  int32_t largestBlock;         // the largest block the engine accepts (+248)
  int32_t initialised;
  int32_t pageRefresh;          // 1 while a property page is re-activated (no erase)
};
extern DxHostRecord DxHost;

// Per list entry of kind kFxDirectX: the filter's class identifier and its
// registry text form (indexed by FxPlugInNumber).
extern CLSID DxFilterClassIds[kFxMaxPlugIns];
extern char DxFilterClassTexts[kFxMaxPlugIns][kDxClassTextBytes];

// ---------------------------------------------------------------------------
// Host (dx_host.cpp)

void InitDirectXHost();        // at load, after the native plug-ins: lists the registered audio filters
void ShutDownDirectXHost();    // destroys every instance and window
// The requests whose arguments are block words only (FxMainHandlerCode 2, 3,
// 6, 8, 9, 13, 14, 50, 51, 100-105), read as a native plug-in would.
void DirectXMainHandler(FxPlugInNumber plugIn, int code);
// Processing thread: the block in place (+236 length, +244 bytes per sample);
// +236 holds the length of what the block then holds.
void ProcessDirectXBuffer(FxPlugInNumber plugIn, int slot, void* block);
// The slot holds plugIn (0-127, not free).
bool DirectXSlotHolds(int slot, FxPlugInNumber plugIn);
int DirectXInstanceManualBypass(FxPlugInNumber plugIn, int slot);   // 0 when the slot does not hold it
// Gives a free slot plugIn with its output buffer and graph (the sample
// width and channel already set); false, the slot free again, on failure.
bool TakeDirectXSlot(int slot, FxPlugInNumber plugIn);
void DestroyDirectXSlot(int slot);
// The bypass button of the property window: toggles the current and the
// processing bypass, and the manual one (or writes automation).
void ToggleDirectXBypass(int slot);
void DrawDirectXBypassButton(int slot, int pressed);
HWND DirectXEditorWindow(int index);

// ---------------------------------------------------------------------------
// Property window (dx_property_window.cpp)

void OpenDirectXPropertyWindow(FxPlugInNumber plugIn, int slot, HWND owner);   // +16 channel
void HideDirectXPropertyWindow(int slot);
void DestroyDirectXPropertyWindow(int slot);   // shut-down
void InvalidateDirectXPropertyWindows();       // every window repaints, without erase (a new skin)
// The page count of the window's last opening and the position after a drag.
void RememberDirectXWindowPosition(int slot);

// ---------------------------------------------------------------------------
// Presets and state (dx_presets.cpp)

// Session state of a plug-in's instances (instance -1: all of them) into
// buffer, at most room bytes: the byte count, 0 when nothing is written (no
// DirectX instance at all, or the instance does not hold the plug-in), -1
// when the state would not fit.
int SaveDirectXInstanceState(FxPlugInNumber plugIn, int instance, void* buffer, int32_t room);
// 0 accepted, 1 refused (nothing changed).
int LoadDirectXInstanceState(FxPlugInNumber plugIn, int instance, int count, const void* buffer);
int32_t SaveDirectXFilterStream(IBaseFilter* filter, uint8_t* destination, int32_t room);   // bytes, or 0
int LoadDirectXFilterStream(IBaseFilter* filter, const uint8_t* source, int32_t count);     // 0, 1 no IPersistStream
// The bytes SaveDirectXFilterStream would write (0 when none).
int32_t DirectXFilterStreamSize(IBaseFilter* filter);
void SaveDirectXPreset(int slot);
void LoadDirectXPreset(int slot);
// The preset folder of a plug-in: DirectX_Presets\ + its list name with every
// character but A-Z, a-z, 0-9, space and backslash made '_', + "\".
void DirectXPresetFolder(FxPlugInNumber plugIn, char* folder, int size);
