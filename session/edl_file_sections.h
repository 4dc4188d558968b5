// What the EDL file code reads and writes of the rest of the program: the
// owners' headers, and the records other subsystems own, in the layout the
// file carries (each defined in its owner's folder). User-interface thread
// only.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>
#include "editing/editing_services.h"
#include "mixer/mixer_services.h"
#include "plugins/plugin_services.h"
#include "session/edl_tables.h"
#include "session/edl_undo.h"
#include "session/recent_lists.h"
#include "session/region_groups.h"
#include "session/region_table.h"
#include "session/session_records.h"
#include "session/sound_file_table.h"
#include "session/tempo_map.h"
#include "session/time_base.h"
#include "session/time_displays.h"
#include "session/views_and_buffers.h"
#include "shell/shell_state.h"
#include "shell/file_dialogs.h"
#include "shell/popups.h"
#include <atomic>
#include "engine/ram_preload.h"
#include "shell/critical_sections.h"
#include "shell/preferences.h"
#include "shell/worker_threads.h"
#include "shell/progress_bar.h"
#include "shell/text_entry.h"
#include "shell/fx_group_file.h"
#include "shell/window_helpers.h"
#include <mmsystem.h>
#include "engine/engine_services.h"
#include "engine/processing_passes.h"
#include "engine/source_refill.h"
#include "session/sample_position.h"
#include "engine/wave_devices.h"
#include "engine/rate_converter.h"
#include "session/regions_view.h"
#include "shell/fkey_layouts.h"
#include "shell/keyboard_hook.h"
#include "shell/main_menu.h"
#include "shell/skin.h"
#include "shell/title_bars.h"
#include "shell/shell_services.h"
#include "shell/drawing_helpers.h"
#include "engine/engine_state.h"
#include "session/session_format.h"
#include "engine/rate_helpers.h"
#include "editing/mt_entry_edit_commands.h"
#include "session/session_services.h"


// Build Mix settings (saved as "BUILDMIX DATA  ").
constexpr int kBuildMixSlots = 8;
struct BuildMixSettingsRecord {
  int32_t rate;                      // 44100
  int32_t bits;                      // 16
  int32_t packing;                   // 2 packed, 3 unpacked
  int32_t ditherType;                // 0 off, 1-3
  char baseName[260];
  int32_t baseMono;
  char fileName[kBuildMixSlots][260];
  int32_t mode[kBuildMixSlots];      // 0 Stereo, 1 Mono, 4 None
  int32_t formatCode[kBuildMixSlots];
};
extern BuildMixSettingsRecord BuildMixSettings;

// The record template: count entries of source code and index, and the row gaps.
constexpr int kRecordTemplateMax = 16;
struct RecordTemplateRecord {
  int32_t count;                     // 0-16
  int32_t sourceCode[kRecordTemplateMax];   // MeterSourceCode
  int32_t sourceIndex[kRecordTemplateMax];
  int32_t trackOffset[kRecordTemplateMax];
};
extern RecordTemplateRecord RecordTemplate;
extern char RecordFileBaseName[MAX_PATH];   // the next recording's base name; empty = from the session

// Mixer groups, held as read from the last session or mix template.
struct MixerGroupsRecord {
  int32_t values[32][39];
  char names[32][48];
};
extern MixerGroupsRecord MixerGroups;

// What Library window 0 shows: 0 nothing, 1 a session file, 2 a folder.
struct LibraryShownRecord {
  int32_t kind;
  char path[260];
};
extern LibraryShownRecord LibraryShown[1];
void OpenLibraryEdl(const char* path, int library);
void OpenLibraryFolder(const char* folder, int library);



// The file code's own helpers.
void* EdlWorkBuffer();                        // the first large work buffer
int RunSessionSaveDialog(const char* title, const char* folder, int x, int y, char* path);   // 1 chosen
int RunSessionOpenDialog(const char* title, const char* folder, char* path);                 // 1 chosen
void ActivateMainView();
int HotTrackChannel();                        // the HotTrack's channel 0-37, 0 when its row shows none
void RememberSessionPath(const char* path);   // session path, last session folder, file title
