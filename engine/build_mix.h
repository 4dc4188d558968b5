// Build Mix and the other offline renders: the whole mix engine runs on the
// user-interface thread as fast as the machine allows, in EngineState 30,
// while DiskIoThread refills the tracks' rings in parallel.
// - Build Mix renders the marked area (or the whole session) into one WAV
//   file per used output slot, through the Build-Mix-quality converters when
//   the build rate differs from the session's, with its PeakData beside it;
//   the HotTrack variant places the new files as Regions and MT entries on
//   the HotTrack and the rows below it, in one undo step.
// - Build Mix To Fx renders the same range for the plug-ins only.
// - MultiTrack Render and PreScan render without writing (plug-in host
//   functions, the Remove Silence analysis).
// The setup window (class KELVARION_BUILDMIXSETUP) edits the Build Mix
// settings record that the EDL file saves.
//
// Threads: user-interface thread only.
#pragma once
#include <windows.h>
#include <cstdint>
#include "engine/rate_converter.h"
#include "session/edl_file_sections.h"
#include "session/sample_position.h"

// Menu 40113 (-1) and 40114 (the HotTrack row).
void BuildMixToFiles(int hotTrackRow);
void BuildMixToFx();   // menu 40226
// render 1 MultiTrack Render, 0 MultiTrack PreScan. 0 rendered to the end;
// 1 refused (nothing ran); 2 cancelled with Esc or ended by a stop reason.
int RenderMultiTrackOffline(int playAfterwards, int render);

// The run start of each render (plug-in modes 2, 4 and 5).
void PrepareBuildMixRender(SamplePosition start, SamplePosition end);
void PrepareBuildMixToFxRender(SamplePosition start, SamplePosition end);
void PrepareMultiTrackRender(SamplePosition start, SamplePosition end);

constexpr uint32_t kBuildMixChunkBytes = 262144;
constexpr int kBuildMixWindowFiles = 2;
constexpr int kBuildMixWindowFx = 4;

// What the setup window and the render share about the build in progress.
struct BuildMixRunRecord {
  int32_t windowMode;                     // 2 to files, 4 To Fx
  int32_t hotTrackRow;                    // -1 for a build to file
  int32_t slotUsed[kBuildMixSlots];       // the run uses the output slot
  int32_t slotOpen[kBuildMixSlots];       // its WAV and PeakData files are open
  uint32_t framesBefore[kBuildMixSlots];  // frames in the file before the build (appending)
  char peakPath[kBuildMixSlots][MAX_PATH];
};
extern BuildMixRunRecord BuildMixRun;

// Modal setup window; 0 confirmed (files open for a build to file), 1
// cancelled or the files could not be prepared.
int ShowBuildMixSetup(int windowMode);
HWND BuildMixSetupPopupWindow();   // the open setup window, null when none
// The default names of the settings record for the build in BuildMixRun:
// the base name (unless remembered) and every used slot's name.
void BuildMixDefaultBaseName(char* out);      // MAX_PATH
void BuildMixDefaultSlotName(int slot, const char* base, char* out);   // MAX_PATH; empty: no default
// The HotTrack variant's row of a used slot: the k-th used slot (set to None
// or not) takes the k-th row from the HotTrack down; its file is named after
// and placed on that row. -1 for a build to file or a slot not used.
int BuildMixSlotRow(int slot);
// A mixer label as a part of a file name: path characters (\ / : and the
// other characters a file name cannot hold) and ".." replaced by '-'.
void LabelForFileName(const char* label, char* out, size_t size);
// The custom-rate entry is held to 3000-400000.
uint32_t ClampCustomBuildMixRate(int64_t rate);
// Closes every file BuildMixRun has open (after a failure).
void CloseBuildMixFiles();
