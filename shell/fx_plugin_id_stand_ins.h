// The 32-bit identifier of each installed plug-in, as the plug-in list will
// hold it beside its name (parallel to FxPlugInList, indexed by FxPlugInNumber).
// Stand-in storage until the plug-in list keeps it; user-interface thread.
#pragma once
#include <cstdint>
#include "plugins/plugin_services.h"

extern int32_t FxPlugInIdentifiers[kFxMaxPlugIns];
