// The current session file's path (empty while the session has no name) and
// the shell's question whether it has one. User-interface thread.
#include <windows.h>
#include "session/session_services.h"
#include <atomic>
#include <cstdint>
#include "session/session_records.h"
#include "engine/ram_preload.h"
#include "shell/critical_sections.h"
#include "shell/preferences.h"
#include "shell/worker_threads.h"
#include "shell/popups.h"
#include "shell/progress_bar.h"
#include "shell/text_entry.h"
#include "shell/file_dialogs.h"
#include "shell/fx_group_file.h"
#include "shell/window_helpers.h"
#include <mmsystem.h>
#include "editing/editing_services.h"
#include "engine/engine_services.h"
#include "engine/processing_passes.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "session/time_displays.h"
#include "engine/source_refill.h"
#include "session/sample_position.h"
#include "engine/wave_devices.h"
#include "session/region_table.h"
#include "engine/rate_converter.h"
#include "session/edl_undo.h"
#include "session/regions_view.h"
#include "session/time_base.h"
#include "shell/shell_state.h"
#include "shell/fkey_layouts.h"
#include "shell/keyboard_hook.h"
#include "shell/main_menu.h"
#include "shell/skin.h"
#include "shell/title_bars.h"
#include "shell/shell_services.h"
#include "shell/drawing_helpers.h"
#include "engine/engine_state.h"
#include "session/session_format.h"
#include "engine/multitrack_play.h"
#include "engine/rate_helpers.h"
#include "editing/mt_entry_edit_commands.h"

char SessionPath[MAX_PATH];

bool SessionHasPath() { return SessionPath[0] != 0; }
