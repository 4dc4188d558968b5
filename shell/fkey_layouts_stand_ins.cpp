// Stand-ins for the Record view values the F-key layouts read and set, until
// the Record view lands: no meters in use, one meter 40 pixels wide.
#include "shell/fkey_layouts.h"

int32_t RecordFirstMeterShown = 0;
int RecordMeterWidth() { return 40; }
int RecordMetersInUse() { return 0; }
