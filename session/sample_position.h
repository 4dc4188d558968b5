// SamplePosition: every position on the timeline, a count of sample frames at
// the session rate. Shared by every subsystem.
#pragma once
#include <cstdint>

typedef uint32_t SamplePosition;
constexpr SamplePosition kTimelineEnd = 0xF0000000u;   // the timeline ends here
constexpr SamplePosition kNoPosition = 0xFFFFFFFFu;    // none: an unset point, nothing more due
