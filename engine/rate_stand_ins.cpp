// Stand-ins for the session access of the rate rescaling, until the session
// tables land: a session with no lists, and row i showing track i.
#include "engine/rate_helpers.h"
#include <cstring>

static int NoRegionSource(int32_t, uint32_t*, uint32_t*) { return 1; }

void GetSessionPositionLists(SessionPositionLists* lists) {
  memset(lists, 0, sizeof *lists);
  lists->regionSource = NoRegionSource;
  lists->releaseRegionRam = nullptr;
}

int TrackOfMtRow(int row) { return row >= 0 && row < 39 ? row : -1; }
