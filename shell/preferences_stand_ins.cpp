// Stand-ins for the services the preferences code calls in parts of the
// program not built yet (see preferences_stand_ins.h).
#include "shell/preferences_stand_ins.h"
#include "shell/preferences.h"

