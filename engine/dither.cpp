// Dither (see dither.h).
#include "engine/dither.h"
#include <windows.h>
#include <cstring>
#include <string>
#include "engine/engine_state.h"
#include "engine/multitrack_play.h"
#include "engine/track_chains.h"
#include "shell/little_endian.h"
#include "shell/popups.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"

// Mixes a repeating noise table into the stage block. At run start LoadDitherTable reads and
// scales a table when the type or width has changed, and rewinds the devices; ApplyDither then
// walks the shared table from each device's own position. A failed load leaves no samples and sets
// the failed flag, so ApplyDither returns without touching the block.
const char kDitherDataFileName[] = "KelvarionData.dat";
DitherStateRecord DitherState = {{}, 0, -1, -1, 0, {}};

namespace {

bool ReadExactly(HANDLE f, void* into, DWORD bytes) {
  DWORD got = 0;
  return ReadFile(f, into, bytes, &got, nullptr) && got == bytes;
}

// Reads table `type` (1-3) into the state; false on any trouble with the
// file. A table of fewer than one whole sample is refused: playing it
// would wrap over no data.
bool ReadDitherTable(int type) {
  std::string path = std::string(Shell.programFolder) + "Configuration\\" + kDitherDataFileName;
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  uint8_t directory[kDitherDirectoryBytes];
  bool ok = ReadExactly(f, directory, sizeof directory);
  if (ok) {
    const int32_t offset = ReadLeInt32(directory + 8 * (type - 1));
    const int32_t length = ReadLeInt32(directory + 8 * (type - 1) + 4);
    // The upper bound keeps the read inside DitherState.table. An odd length is accepted, but its
    // last byte is not played: 5 bytes give 2 samples.
    ok = offset >= 0 && length >= 2 && (uint32_t)length <= kDitherTableBytesMax;
    if (ok) ok = SetFilePointer(f, offset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
    if (ok) ok = ReadExactly(f, DitherState.table, (DWORD)length);
    if (ok) DitherState.samples = (uint32_t)length / 2;
  }
  CloseHandle(f);
  return ok;
}

}  // namespace

void LoadDitherTable() {
  DitherStateRecord& d = DitherState;
  const int32_t type = MtPlay.engineDither, width = MtPlay.engineBits;
  if (type == 0) return;
  // Scaling overwrites the table in place, so a change of width alone also needs a fresh read from
  // the file.
  if (type != d.loadedType || width != d.loadedWidth) {
    d.failed = 0;
    if (type < 1 || type > kDitherTypes || !ReadDitherTable(type)) {
      ShowWarning("Trouble Initializing Dither Data... Dither Is Disabled!");
      // No valid type equals -1, so the next run with dither on tries the file again.
      d.loadedType = d.loadedWidth = -1;
      d.samples = 0;
      d.failed = 1;
    } else {
      // A table value of 3 becomes 768 at 16 bits, 48 at 20 bits and stays 3 above that.
      const int shift = width <= 16 ? 8 : width <= 20 ? 4 : 0;
      for (uint32_t i = 0; i < d.samples; i++) d.table[i] = (int16_t)(uint16_t)((uint32_t)(int32_t)d.table[i] << shift);
      d.loadedType = type;
      d.loadedWidth = width;
    }
  }
  for (uint32_t& p : d.position) p = 0;
}

void ApplyDither(int device) {
  DitherStateRecord& d = DitherState;
  if (MtPlay.engineDither == 0 || d.failed || d.samples == 0 || device < 0 || device >= kDitherDevices) return;
  if (StageIdle()) return;
  // Positions are kept in bytes, two per sample: position 6 resumes at sample 3.
  uint32_t at = d.position[device] / 2;
  if (at >= d.samples) at = 0;
  AudioFrame* f = Stage.block;
  for (int32_t i = 0; i < Stage.frames; i++) {
    const int32_t noise = d.table[at];
    // The sum is unsigned so that an overflow wraps instead of being undefined; nothing is clipped
    // here.
    f[i].left = (int32_t)((uint32_t)f[i].left + (uint32_t)noise);
    f[i].right = (int32_t)((uint32_t)f[i].right + (uint32_t)noise);
    if (++at >= d.samples) at = 0;
  }
  d.position[device] = at * 2;
}
