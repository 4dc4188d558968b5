// Handlers of main-menu commands whose owners are not built yet, with their
// final names and signatures, and the option-text writers the menu marks call.
// The bodies in menu_stand_ins.cpp do nothing beyond keeping the setting the
// command changes. User-interface thread only.
#pragma once
#include "engine/audio_driver_models.h"
#include "session/edl_undo.h"
#include "session/close_and_blend.h"
#include "session/undo_history_view.h"
#include "session/tempo_map.h"
#include "session/time_displays.h"
#include "shell/progress_bar.h"
#include <cstdint>

// Session files, templates
int SaveAndTrimSession(int handleMs);
int SaveSessionWithNewPath();
int ImportOldEditList(const char* path);            // null: the open dialog
void OpenMixTemplate(const char* path, int withoutLabels);   // null: the open dialog
void SaveMixTemplate(const char* path);                      // null: the save dialog
void SaveDefaultMixTemplate();
void ClearDefaultMixTemplate();
void ResetMixerToDefaultTemplate(int ask);
void OpenRecordTemplateFile(const char* path);
void SaveRecordTemplateFile(const char* path);
// Regions, tracks
void ExportSoundFilesToFolder();
void ExportTracksToSoundFiles(int withMixer);
// Mixer, Build Mix
void ChooseHotChannelColor();
void SetSoloMode(int mode);                         // 0 in place, 1 bus pre, 2 bus post
void ChooseSoloBusDevice();
void ChooseSoloBusLevel();
void BuildMixToFiles(int toHotTrack);
void BuildMixToFx();
// Views
void ShowFileView();
// Sync and MIDI control
#include "engine/midi_devices.h"
#include "engine/sync_modes.h"
#include "shell/device_setup_popups.h"
// Setup popups and driver model
void OpenAudioSetup();
void OpenPathSetup();
void OpenAsioControlPanel();
void SetLoopbackLatency();
// Options
void ToggleAutoZeroCross();
void ToggleAutoRecordSrpLatch();
void SetPopupPosition(int position);                // 0-9
void SetMonitorConfiguration(int configuration);    // 0-2
void ToggleResolutionOverride();
// Option texts of the menu
void UpdateAsioProtocolMenuText();
void UpdateHotChannelColorMenuText();
void UpdateLoopbackLatencyMenuText();
void UpdateSoloBusDeviceMenuText();
void UpdateSoloBusLevelMenuText();
void UpdateResolutionMenuText();
