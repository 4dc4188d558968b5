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
// Automation

void OpenAutomationGalleryFolder(const char*) {}

// ---------------------------------------------------------------------------
// Views

int CreateAutomationGalleryWindow() { return 0; }
void DestroyAutomationGalleryWindow() {}
void DrawAutomationGalleryTitle(int) {}
void LayoutAutomationGalleryTitle() {}

LRESULT CALLBACK AutomationGalleryWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

// The Automation Gallery: a plain hidden window of its class.
int CreateAutomationGalleryView() {
  return CreatePlainViewWindow(&Views.automationGallery, "KELVARION_AUTOGALLERY", "Automation Gallery");
}
