// The two small user files in the program folder: "KelvarionFx.grp" (the FX
// Choices grouping of the installed plug-ins, the group names and the group
// shown) and "KelvarionCustomCtrl.dat" (the custom Control Track commands).
// Each is read once at start-up and rewritten whole after every change; a
// missing, short or foreign file leaves the current data as it was (no
// message); a save that cannot be written keeps the previous file and warns.
// User-interface thread only.
#pragma once
#include <cstdint>

// Both files: a 256-byte header, magic text NUL-padded in its first 128
// bytes, the record count at byte 128; the arrays follow without padding.
//
// KelvarionFx.grp (little-endian int32):
//   0    char[128]    magic kFxGroupFileMagic
//   128  int32 N      plug-ins described, 0-500
//   132  int32 G      group names, 0-31 (31 written)
//   136  int32        group FX Choices shows when the plug-ins load (its default)
//   140  116 bytes    zero
//   256          char[N][128]  plug-in names, list order
//   256 + 128N   int32[N]      group mask of each plug-in
//   256 + 132N   int32[N]      plug-in identifier of each plug-in
//   256 + 136N   char[G][48]   group names
// KelvarionCustomCtrl.dat:
//   0    char[128]    magic kCustomCtrlFileMagic
//   128  int32 M      records: the commands plus the end record, 1-kCustomCueListMaxRecords
//   132  124 bytes    zero
//   256  M x 248      ControlTrackEntry records, the last the end record (kind -1)
constexpr uint32_t kUserFileHeaderBytes = 256;
constexpr uint32_t kUserFileCountOffset = 128;
extern const char kFxGroupFileName[];       // "KelvarionFx.grp"
extern const char kFxGroupFileMagic[];      // "KELVARION - VIRTUAL - FX CHOICES GROUP DATA"
extern const char kCustomCtrlFileName[];    // "KelvarionCustomCtrl.dat"
extern const char kCustomCtrlFileMagic[];   // "KELVARION - VIRTUAL - CUSTOM CTRL DATA"

// After the plug-in list is built: takes the stored groups of the plug-ins
// that match by position and name, or by name and identifier; the stored group
// names and default group, which becomes the group shown. 0 read (or no
// file), 1 refused: nothing changed but the groups shown and default, both 0.
int LoadFxChoicesGroupFile();
// After each FX Choices group change. 0 written, 1 failed (the previous file kept, warned).
int SaveFxChoicesGroupFile();
// Start-up: fills the custom cue list. 0 read (or no file), 1 refused: list unchanged.
constexpr int32_t kCustomCueListMaxRecords = 10000;   // most commands a custom-control file may hold
int LoadCustomCtrlFile();
// After a custom command is added or removed. 0 written, 1 failed (the previous file kept, warned).
int SaveCustomCtrlFile();
