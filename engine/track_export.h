// Export of Regions and tracks into new WAV files: each selected Region into
// a file of its own in a chosen folder (menu 40161), and each input track
// alone, over the marked area or the whole track, with or without its
// channel strip (menus 40342 and 40343). The track export is an offline run
// (EngineState 30) that streams the track's MT entries as playback does while
// DiskIoThread refills its ring.
//
// Threads: user-interface thread only.
#pragma once
#include <cstdint>
#include "engine/audio_block.h"

constexpr uint32_t kExportWriteChunkBytes = 0x40000;

void ExportSoundFilesToFolder();               // menu 40161
void ExportTracksToSoundFiles(int withMixer);  // menus 40342 (0) and 40343 (1)
// 1 cancelled with Esc; 2 the file could not be written (after its message;
// nothing of it is left behind), which ends the command; else 0 (also when
// the track had nothing to export in the range, and after the message for a
// file that could not be created, so that the other tracks still export).
int ExportTrackToFile(const char* path, int track, int withMixer);
void SetupTrackExportRun(int track, uint32_t blockFrames, uint32_t inputFrames);
int32_t RunTrackExportPass();      // frames produced into the export block
int32_t ProcessExportTrack();
// Converts stereo frames by the export's format code and writes them: the
// bytes written, or -1.
int WriteExportAudio(const AudioFrame* data, uint32_t bytes);

// The folders the commands remember for the program's life.
extern char LastRegionExportFolder[260];
extern char LastTrackExportFolder[260];
