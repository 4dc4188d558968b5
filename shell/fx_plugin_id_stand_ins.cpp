// Stand-in storage of the plug-in identifiers (see fx_plugin_id_stand_ins.h).
#include "shell/fx_plugin_id_stand_ins.h"

int32_t FxPlugInIdentifiers[kFxMaxPlugIns] = {};
