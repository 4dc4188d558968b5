// Stand-in bodies of the plug-in host's operations that are not built yet,
// with their final signatures (declared in plugin_services.h). Each does the
// least that is safe (nothing happens, 0 or "no data").
#include "plugins/plugin_services.h"
#include "plugins/fx_dispatch.h"
#include "shell/fx_group_file.h"
#include "shell/view_windows.h"

