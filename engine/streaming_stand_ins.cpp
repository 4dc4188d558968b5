// The engine rate the streams convert to (see streaming_stand_ins.h).
#include "engine/streaming_stand_ins.h"

uint32_t EngineSampleRate = 44100;
