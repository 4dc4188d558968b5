// Stand-in storage of the custom Control Track command list (see custom_cue_stand_ins.h).
#include "shell/custom_cue_stand_ins.h"
#include <cstdlib>
#include <cstring>

// Keeps one heap array of command records that starts at 10 records and grows on request up to a
// fixed limit. Growing may move the array, so a pointer into it must be fetched again afterwards.
CustomCueListRecord CustomCueList = {nullptr, 0, 0};

int AllocCustomCueList() {
  FreeCustomCueList();
  CustomCueList.entries = static_cast<ControlTrackEntry*>(std::calloc(10, sizeof(ControlTrackEntry)));
  if (!CustomCueList.entries) return 5;
  CustomCueList.capacity = 10;
  CustomCueList.count = 0;
  CustomCueList.entries[0].kind = -1;
  return 0;
}
void FreeCustomCueList() {
  std::free(CustomCueList.entries);
  CustomCueList = {nullptr, 0, 0};
}
int GrowCustomCueList(int index) {
  if (index < 0 || index >= kCustomCueListMaxRecords) return 5;
  if (index < CustomCueList.capacity) return 0;
  int capacity = CustomCueList.capacity;
  while (capacity <= index) capacity += 20;
  // From capacity 10, index 25 gives 30; index 9995 steps to 10010 and is cut to 10000.
  if (capacity > kCustomCueListMaxRecords) capacity = kCustomCueListMaxRecords;
  void* grown = std::realloc(CustomCueList.entries, static_cast<size_t>(capacity) * sizeof(ControlTrackEntry));
  // A failed realloc leaves the old block allocated, so the list stays usable.
  if (!grown) return 5;
  CustomCueList.entries = static_cast<ControlTrackEntry*>(grown);
  std::memset(CustomCueList.entries + CustomCueList.capacity, 0,
              static_cast<size_t>(capacity - CustomCueList.capacity) * sizeof(ControlTrackEntry));
  CustomCueList.capacity = capacity;
  return 0;
}
