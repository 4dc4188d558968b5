// Stand-ins for the calls of regions_view_stand_ins.h.
#include "session/regions_view_stand_ins.h"

void PlaySoundFileFromList() {}
void OpenSoundFileInView(int, int, int) {}
