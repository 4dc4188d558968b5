// Automation presets (.aut files): the automation entries of one track
// inside the MultiTrack's marked area, with positions relative to the first
// entry, so that the same moves can be put on any track of the same
// MixerChannelType at another time. The writer (SaveAutomationPreset, from
// the Automation Gallery's menu) and the one reader the gallery's preview
// and insert share. User-interface thread only.
#pragma once
#include <cstdint>
#include <vector>
#include "session/session_records.h"

// The file's layout, little-endian:
//   offset  size        field
//   0       128         magic "KELVARION - VIRTUAL - AUTOMATION PRESET", NUL, the rest zero
//   128     4           version, written 10
//   132     4           entry count
//   136     4           entry size, 64
//   140     4           MixerChannelType of the track (0 input, 1 Rtn, 2 output)
//   144     112         zero
//   256     count x 64  AutomationEntry records in list order, each whole but
//                       its position, which holds the entry's position less
//                       the first saved entry's (the first record holds 0)
// Nothing follows the records.
constexpr char kAutomationPresetMagic[] = "KELVARION - VIRTUAL - AUTOMATION PRESET";
constexpr uint32_t kAutomationPresetHeaderBytes = 256;
constexpr int32_t kAutomationPresetVersion = 10;
constexpr uint32_t kAutomationPresetMagicBytes = 128;
constexpr uint32_t kAutomationPresetOffsetVersion = 128, kAutomationPresetOffsetCount = 132,
                   kAutomationPresetOffsetEntrySize = 136, kAutomationPresetOffsetChannelType = 140;
static_assert(sizeof(AutomationEntry) == 64, "a preset record is one AutomationEntry");
// The records must fit the work buffer the file is built in, less 1024 bytes.
constexpr uint32_t kAutomationPresetMaxEntries = (2097152u - 1024u) / sizeof(AutomationEntry);

struct AutomationPreset {
  int32_t channelType;                  // MixerChannelType
  std::vector<AutomationEntry> records;  // relative positions
};

enum AutomationPresetReadResult : int {
  kPresetRead = 0, kPresetOpenFailed = 1, kPresetReadFailed = 2, kPresetBadFormat = 3,
};
// Reads and checks a preset file: the magic (letter case ignored), a version
// of at most 10, entry size 64, a count (taken as unsigned) the work buffer
// holds, and every record present. With messages, each failure shows its
// text captioned "WARNING!" (the insert); without, it is silent (the
// preview). The result code; out holds the preset only on kPresetRead.
int ReadAutomationPreset(const char* path, AutomationPreset* out, bool withMessages);

// "Save Automation File": the HotTrack's marked entries (through the
// data-type filter) into a file the save dialog names; refused while the
// transport runs or without Automation Mode. 0 written, 1 refused, cancelled
// or failed (after its message).
int SaveAutomationPreset();
