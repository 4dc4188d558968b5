// The record engine's records that the mix engine, the F-key layouts and
// the transport read: the record-tap slots and their lookups, the punch
// ranges of the play tracks, the record button and wait states, the Record
// view's first shown meter, and the record template and record file base
// name the session file keeps.
#include "engine/engine_services.h"
#include "session/edl_file_sections.h"

RecordTapSlot RecordTapSlots[kInputTracks];
int32_t ArmedRecordSlotCount = 0;
int32_t RecordButtonState = 0;
int32_t RecordPunchPosition = -1;
int32_t RecordWaitState = 0;
SamplePosition TrackPunchIn[kInputTracks];
SamplePosition TrackPunchOut[kInputTracks];
int32_t RecordFirstMeterShown = 0;
RecordTemplateRecord RecordTemplate;
char RecordFileBaseName[MAX_PATH];

int RecordSlotOfChannel(int channel) {
  for (int s = 0; s < kInputTracks; s++)
    if (RecordTapSlots[s].armed && RecordTapSlots[s].channel == channel && RecordTapSlots[s].ring) return s;
  return -1;
}
int RecordSlotOfTrack(int track) {
  for (int s = 0; s < kInputTracks; s++)
    if (RecordTapSlots[s].armed && RecordTapSlots[s].track == track && RecordTapSlots[s].ring) return s;
  return -1;
}
