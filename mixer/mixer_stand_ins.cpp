// Stand-in bodies of the mixer, automation and control-surface operations
// that are not built yet, with their final signatures (declared in
// mixer_services.h). They do the least that is safe; those the model and the
// engine rely on do the plain part of their job. Nothing here shows a window
// or a question.
#include "mixer/mixer_services.h"
#include "mixer/full_mixer_view.h"
#include "mixer/strip_zone_tables.h"
#include <cstring>
#include "shell/main_menu.h"
#include "shell/preferences.h"
#include "shell/view_windows.h"

// ---------------------------------------------------------------------------
// MIDI control surface

int QueueControllerOutCalls = 0;   // how often the stand-in was asked; the tests read it
int QueueControllerOut(int, int, int, int) { ++QueueControllerOutCalls; return 0; }
void ExecuteControllerOut(WPARAM, LPARAM) {}
void ProcessMidiControlIn() {}
void MidiRunTransportCommand() {}
void MidiStepCurrentTrack() {}
void RunRemoteCommand(WPARAM, LPARAM) {}
void ScanControllerOutFeatures() {}
void ScanControllerOutTimeFeature() {}
void SendMixerBankToController(int, int) {}
void SendTransportStateToController() {}
void OpenMidiControlTemplate(const char*) {}
void SaveMidiControlTemplate(const char*) {}
void ClearMidiControlTemplate() {}

// ---------------------------------------------------------------------------
// Solo bus, colours and meters of the menu

bool ControllerOutHasTimeFeature(int) { return false; }
