// Start-up and shut-down of the session subsystem (see views_and_buffers.h).
// User-interface thread only.
#include "session/views_and_buffers.h"
#include "session/file_view.h"
#include "session/library_view.h"
#include <cstdlib>
#include <cstring>
#include "editing/editing_services.h"
#include "engine/wave_devices.h"
#include "session/edl_tables.h"
#include "shell/fx_group_file.h"
#include "engine/engine_services.h"
#include "plugins/plugin_services.h"
#include "session/session_services.h"
#include "session/regions_view.h"
#include "shell/shell_services.h"
#include "engine/rate_helpers.h"
#include "session/sound_file_table.h"
#include "shell/shell_state.h"
#include "shell/view_windows.h"

// Owns the session's long-lived audio buffers, wave headers and drawing contexts, and runs the
// order in which the session comes up and goes down. Each allocator fills only the pointers that
// are still null and returns 5 when memory runs out, keeping what it already has; the matching
// free function releases it and clears the pointers. Start-up goes from values and tables through
// buffers to the view windows, and last to plug-ins and the ASIO driver. Shut-down closes the
// devices before it frees the memory they work on. The windows are destroyed by a separate call.
AudioWorkBufferSet AudioWorkBuffers;
WaveSlotBufferSet WaveSlotBuffers;
SessionLayoutSet SessionLayout;

// Allocates zeroed memory unless the slot already has some. A repeated call therefore keeps the
// old block with its contents, and doesn't notice if a different size is asked for.
static bool Take(void** slot, size_t bytes) {
  if (!*slot) *slot = std::calloc(1, bytes);
  return *slot != nullptr;
}
static void Drop(void** slot) { std::free(*slot); *slot = nullptr; }

int AllocAudioWorkBuffers() {
  AudioWorkBufferSet& b = AudioWorkBuffers;
  for (auto& p : b.processBlock) if (!Take(&p, kProcessBlockBytes)) return 5;
  if (!Take(&b.soloRing, kSoloRingBytes)) return 5;
  // The first converter input is twice as large as the other four.
  for (int i = 0; i < 5; i++) if (!Take(&b.converterInput[i], i == 0 ? 2 * kConverterInputBytes : kConverterInputBytes)) return 5;
  if (!Take(&b.block196k, 196608) || !Take(&b.block128k, 131072)) return 5;
  for (int i = 0; i < kWaveSlots; i++)
    if (!Take(&b.outputBus[i], kOutputBusBytes) || !Take(&b.outputDevice[i], kDeviceBlockBytes)) return 5;
  for (int i = 0; i < kAuxBuses; i++)
    if (!Take(&b.auxRing[i], kBusRingBytes) || !Take(&b.sendRing[i], kBusRingBytes)) return 5;
  for (auto& p : b.meterBlock) if (!Take(&p, kMeterBlockBytes)) return 5;
  for (auto& p : b.smallBlock) if (!Take(&p, kSmallBlockBytes)) return 5;
  for (auto& p : b.readBlock) if (!Take(&p, kReadBlockBytes)) return 5;
  if (!Take(&b.soundFileSource, kSoundFileSourceBytes)) {
    ShowWarning("Trouble Allocating SoundFile Source Buffer!");
    return 5;
  }
  return 0;
}

void FreeAudioWorkBuffers() {
  // Walks the whole structure as an array of pointers, so AudioWorkBufferSet may hold nothing but
  // pointers from Take. A member of another kind would be passed to free.
  void** all = reinterpret_cast<void**>(&AudioWorkBuffers);
  for (size_t i = 0; i < sizeof(AudioWorkBufferSet) / sizeof(void*); i++) Drop(&all[i]);
}

// Brings the rings, input as well as output, in line with the present slot assignment: assigned
// slots get a ring or keep theirs, the others lose it. On failure it stops at once, and the slots
// after that point keep their former state.
int ReallocOutputWorkBuffers() {
  WaveSlotBufferSet& w = WaveSlotBuffers;
  for (int s = 0; s < kWaveSlots; s++) {
    for (int input = 0; input < 2; input++) {
      void** ring = input ? &w.inputRing[s] : &w.outputRing[s];
      // Drop leaves a null pointer, so the call below also withdraws the ring of an unassigned
      // slot from the wave layer.
      if (!IsWaveSlotAssigned(input, s)) Drop(ring);
      else if (!Take(ring, kDeviceRingBytes)) return 5;
      // The wave layer plays from (or records into) the slot's ring.
      SetWaveSlotRing(input != 0, s, static_cast<uint8_t*>(*ring), kDeviceRingBytes);
    }
  }
  return 0;
}

int AllocWaveSlotBuffers() { return ReallocOutputWorkBuffers(); }

void FreeWaveSlotBuffers() {
  for (int s = 0; s < kWaveSlots; s++) {
    // The wave layer has to let go of both rings before they are freed, or it would be left with
    // dangling pointers.
    SetWaveSlotRing(false, s, nullptr, 0);
    SetWaveSlotRing(true, s, nullptr, 0);
    Drop(&WaveSlotBuffers.outputRing[s]);
    Drop(&WaveSlotBuffers.inputRing[s]);
  }
}

int AllocWaveHeaders() {
  for (int s = 0; s < kWaveSlots; s++) {
    // One block per slot and direction holds all its headers side by side, so they are freed
    // together and never singly.
    if (!Take(reinterpret_cast<void**>(&WaveSlotBuffers.outputHeaders[s]), kWaveHeadersPerSlot * sizeof(WAVEHDR)) ||
        !Take(reinterpret_cast<void**>(&WaveSlotBuffers.inputHeaders[s]), kWaveHeadersPerSlot * sizeof(WAVEHDR)))
      return 5;
  }
  return 0;
}

void FreeWaveHeaders() {
  for (int s = 0; s < kWaveSlots; s++) {
    Drop(reinterpret_cast<void**>(&WaveSlotBuffers.outputHeaders[s]));
    Drop(reinterpret_cast<void**>(&WaveSlotBuffers.inputHeaders[s]));
  }
}

int AllocTavixStatusBlocks() {
  WaveSlotBufferSet& w = WaveSlotBuffers;
  if (!Take(&w.tavixBlocks[0], 256) || !Take(&w.tavixBlocks[1], 256)) return 5;
  for (int s = 0; s < kWaveSlots; s++) {
    // Each block is cut into pieces of 32 bytes: slot 3 starts at byte 96, and 256 bytes have room
    // for eight slots. A higher kWaveSlots needs larger blocks.
    w.outputTavix[s] = static_cast<char*>(w.tavixBlocks[0]) + 32 * s;
    w.inputTavix[s] = static_cast<char*>(w.tavixBlocks[1]) + 32 * s;
  }
  return 0;
}

void FreeTavixStatusBlocks() {
  WaveSlotBufferSet& w = WaveSlotBuffers;
  Drop(&w.tavixBlocks[0]);
  Drop(&w.tavixBlocks[1]);
  // These pointers lead into the blocks just freed and were never allocated themselves, so they
  // are only cleared.
  for (int s = 0; s < kWaveSlots; s++) w.outputTavix[s] = w.inputTavix[s] = nullptr;
}

static void SetStartValues() {
  SessionLayoutSet& l = SessionLayout;
  for (int i = 0; i < kInputTracks; i++) {
    l.recordInputLevel[i] = 320;
    l.recordSource[i] = -1;
    l.recordState[i] = 0;
    l.trackLayer[i] = 0;
  }
  l.soundFileRecordLevel = 320;
  for (int i = 0; i < kMixerChannelCount; i++) l.mixerRows[i] = l.mixerValues[i];
  HDC screen = Shell.mainWindow ? GetDC(Shell.mainWindow) : nullptr;
  // Without a main window the screen DC is null, and CreateCompatibleDC then makes a DC that
  // matches the display. Existing DCs are kept, so a second call doesn't leak them.
  for (auto& dc : l.memoryDc) if (!dc) dc = CreateCompatibleDC(screen);
  if (screen) ReleaseDC(Shell.mainWindow, screen);
  // Both thresholds lie kConverterInputLimit bytes below the size of their buffer, so they follow
  // when either constant changes.
  l.trackRefillThreshold = kTrackSourceRingBytes - kConverterInputLimit;
  l.soundFileRefillThreshold = kSoundFileSourceBytes - kConverterInputLimit;
}

// Stops at the first step that fails and returns its error without undoing the earlier ones; what
// they allocated stays until ShutdownViewsAndBuffers and DestroyViewWindows are called.
StartupErrorId InitViewsAndBuffers() {
  SetStartValues();
  CheckWaveDeviceNames();
  if (AllocEdlTables()) return kStartupMemory;
  // The tables can be cleared only once they are allocated.
  ClearEdlTables();
  ClearLocatePoint(-1);
  if (AllocCustomCueList()) return kStartupMemory;
  LoadCustomCtrlFile();
  if (AllocAudioWorkBuffers() || AllocWaveSlotBuffers() || AllocWaveHeaders() || AllocTavixStatusBlocks())
    return kStartupMemory;
  int (*const views[])() = {
      CreateMultiTrackWindow, CreateRegionsView, CreateFxChoicesWindow, CreateFxPrePatchesWindow,
      CreateFxPostPatchesWindow, CreateFxFResPatchesWindow, CreateProgressBarWindow, CreateRecordView,
      CreateRecordRemoteView, CreateSoundFileView, CreateLibraryViews, CreateAutomationGalleryWindow,
      CreateControlTrackView, CreateFileView, CreatePopupFader,
  };
  // The windows are created in the order of the table, and the first nonzero result ends start-up.
  for (auto create : views)
    if (create() != 0) return kStartupWindowCreate;
  int r = LoadFxPlugIns();
  // The loader's result is passed on as it is, so its nonzero values have to be valid
  // StartupErrorId values.
  if (r != 0) return static_cast<StartupErrorId>(r);
  StartAsioDriver();   // its result does not change the outcome
  return kStartupOk;
}

void ShutdownViewsAndBuffers() {
  UnloadFxPlugIns();
  // Wave devices use the rings and headers until they are closed, so this has to come before the
  // buffers are freed below.
  CloseAllWaveDevices();
  CloseSoundFile(1);
  CloseSoundFileHandles();
  StopAsioDriver();
  FreeEdlTables();
  FreeCustomCueList();
  FreeAudioWorkBuffers();
  FreeWaveSlotBuffers();
  FreeWaveHeaders();
  FreeTavixStatusBlocks();
  for (auto& dc : SessionLayout.memoryDc)
    if (dc) { DeleteDC(dc); dc = nullptr; }
}

// Views with resources of their own go first, through their own functions. The loops after that
// destroy whatever handles are still set, and clear each one so that library[0], which both loops
// cover, isn't destroyed twice.
void DestroyViewWindows() {
  DestroyMultiTrackWindow();   // releases its DCs and back buffers with the window
  DestroyFxChoicesWindow();    // the FX windows likewise
  DestroyFxPrePatchesWindow();
  DestroyFxPostPatchesWindow();
  DestroyFxFResPatchesWindow();
  DestroyControlTrackView();   // the Control Track view with its list, DC and brush
  DestroyLibraryView();        // its DC and its tables
  DestroyFileView();
  DestroyAutomationGalleryWindow();
  HWND* order[] = {
      &Views.multiTrack, &Views.regions, &Views.fxChoices, &Views.fxPre, &Views.fxPost, &Views.fxFRes,
      &Views.progressBar, &Views.record, &Views.recordRemote, &Views.soundFile, &Views.soundFileInfo,
      &Views.undoHistory, &Views.library[0], &Views.automationGallery, &Views.controlTrack, &Views.fileView,
      &Views.popupFader, &Views.smpteEntryPopup, &Views.controlTrackCmdPopup,
  };
  for (HWND* w : order)
    if (*w) { DestroyWindow(*w); *w = nullptr; }
  for (HWND& w : Views.library)
    if (w) { DestroyWindow(w); w = nullptr; }
  // Neither loop reaches this handle, so it is cleared by hand.
  RegionsListBox = nullptr;
}
