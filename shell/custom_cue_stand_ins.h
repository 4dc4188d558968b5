// The custom Control Track command list as the session tables will keep it:
// 248-byte ControlTrackEntry records, the last the end record (kind -1).
// Stand-in storage until the session tables are built; user-interface thread.
#pragma once
#include <cstddef>
#include <cstdint>

struct ControlTrackEntry {
  int32_t kind;                 // 0   4 = cue; -1 = end of list
  char name[128];               // 4
  int32_t command;              // 132 ControlTrackCommand
  int32_t position;             // 136 SamplePosition
  int32_t parameterCount;       // 140 parameter bytes in use
  uint8_t parameters[64];       // 144
  int32_t reserved208;          // 208 0
  int32_t triggerNote;          // 212 -1 none
  int32_t triggerEdge;          // 216 0 note-on, 1 note-off
  int32_t reserved220[7];       // 220 -1
};
static_assert(sizeof(ControlTrackEntry) == 248, "ControlTrackEntry is 248 bytes");
static_assert(offsetof(ControlTrackEntry, command) == 132, "");
static_assert(offsetof(ControlTrackEntry, triggerNote) == 212, "");

constexpr int32_t kCustomCueListMaxRecords = 10000;   // what the list can grow to

struct CustomCueListRecord {
  ControlTrackEntry* entries;   // capacity records; entries[count] is the end record
  int32_t capacity;
  int32_t count;                // commands, the end record not counted
};
extern CustomCueListRecord CustomCueList;

int AllocCustomCueList();          // 0, or 5 when out of memory
void FreeCustomCueList();
int GrowCustomCueList(int index);  // makes room for record index; 0, or 5
