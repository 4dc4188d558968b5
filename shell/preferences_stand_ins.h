// What the preferences code calls in parts of the program that are not built
// yet, with their final names and signatures. The bodies in
// preferences_stand_ins.cpp do nothing; each declaration moves to its owner's
// header when that code lands. User-interface thread only.
#pragma once
#include <windows.h>
#include "editing/editing_services.h"
#include "engine/engine_services.h"
#include "engine/rate_converter.h"
#include "engine/wave_devices.h"
#include "mixer/mixer_services.h"
#include "session/session_services.h"
#include "shell/file_dialogs.h"

