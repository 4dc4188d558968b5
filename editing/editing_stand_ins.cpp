// Stand-in bodies of the editing views' operations that are not built yet,
// with their final signatures (declared in editing_services.h). Each does
// the least that is safe: nothing is drawn or shown, lookups find no entry,
// placements and plays are refused (so no caller believes material was
// placed), and queries answer "not used".
#include "editing/editing_services.h"
#include "engine/audio_block.h"
#include "editing/multitrack_view.h"
#include "shell/critical_sections.h"
#include "shell/main_menu.h"
#include "shell/preferences.h"
#include "shell/skin.h"
#include "shell/view_windows.h"

// ---------------------------------------------------------------------------
// MultiTrack drawing and rows

void RestoreMtTrackOrderForView() {}

// ---------------------------------------------------------------------------
// SoundFile view from the lists and the browser

void PlaySoundFileFromBrowser(int) {}
