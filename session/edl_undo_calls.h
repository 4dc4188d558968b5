// What the EDL undo, the history window and closing and blending use of the
// rest of the program, gathered in one include. User-interface thread only.
#pragma once
#include <windows.h>
#include "editing/editing_services.h"
#include "resources/resource_ids.h"
#include "session/edl_file.h"
#include "session/edl_tables.h"
#include "session/regions_view.h"
#include "session/session_stand_ins.h"
#include "shell/file_dialogs.h"
#include "shell/keyboard_hook.h"
#include "shell/main_window.h"
#include "shell/popups.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/skin.h"
#include "shell/string_helpers.h"
#include "shell/text_entry.h"
#include "shell/title_bars.h"
#include "shell/view_windows.h"
#include "shell/window_helpers.h"
#include "shell/worker_threads.h"
