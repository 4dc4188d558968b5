// Stand-in bodies of the audio engine's operations that are not built yet,
// with their final signatures (declared in engine_services.h): ASIO, the
// record tap and the FX patches. Each does the least that keeps its caller
// honest:
// devices do not open, nothing is armed or generated, every DSP step passes
// the block through unchanged, and the output services set the mix engine's
// idle request as a full output ring would, so it waits for its next event.
// The setting toggles keep their setting and move its menu check mark.
#include "engine/engine_services.h"
#include "shell/main_menu.h"
#include "shell/preferences.h"
#include "shell/view_windows.h"
#include "shell/worker_threads.h"

