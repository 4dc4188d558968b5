// Dither: a prepared noise signal added to every output device block before
// it is reduced to the device's sample width. The noise comes from the
// dither data file in the program's Configuration folder; one of its three
// tables is chosen by the run's dither type and scaled once to the least
// significant bit of the device width.
//
// Threads: LoadDitherTable on the user-interface thread at run start, before
// the first pass; ApplyDither on the pass thread.
#pragma once
#include <cstdint>

// The dither data file (Configuration\KelvarionData.dat), little-endian:
//   offset  size     field
//   0       64 x 8   directory: {int32 offset from the file start, int32
//                    length in bytes} per entry; entry t - 1 belongs to
//                    dither type t (1-3); offset -1 marks a missing table;
//                    entries 3-63 are not read
//   offset  length   noise table: int16 samples in units of the output's
//                    least significant bit, played in order and repeated
constexpr uint32_t kDitherDirectoryBytes = 512;
constexpr uint32_t kDitherDirectoryEntries = 64;
constexpr uint32_t kDitherTableBytesMax = 131072;   // 65536 samples
constexpr int kDitherTypes = 3;
constexpr int kDitherDevices = 8;
extern const char kDitherDataFileName[];             // "KelvarionData.dat"

struct DitherStateRecord {
  int16_t table[kDitherTableBytesMax / 2];   // the loaded table, scaled
  uint32_t samples;                          // samples loaded
  int32_t loadedType, loadedWidth;           // -1 after a failure
  int32_t failed;
  uint32_t position[kDitherDevices];         // read position of each output device, bytes
};
extern DitherStateRecord DitherState;

// Run start, after the run's dither type and device width are set: loads
// the table when they differ from the loaded ones, resets the read
// positions. Any trouble shows "Trouble Initializing Dither Data... Dither
// Is Disabled!" and the run plays undithered.
void LoadDitherTable();
// Adds the noise to the stage block of output device `device`.
void ApplyDither(int device);
