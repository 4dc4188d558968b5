// The Automation Gallery (view 13): a sizing popup that lists the automation
// presets (.aut files) of one folder, draws the selected one as a small
// automation graph in its preview pane, and inserts it on the HotTrack's
// track at the mark or the MultiTrack cursor (stretched into the marked area
// when there is one). The folder pattern (a path ending in "*.aut") is kept
// in the preferences and opened again at start-up. User-interface thread.
#pragma once
#include <windows.h>
#include <cstdint>

constexpr int kAutomationGalleryListId = 1014;
constexpr UINT kAutomationGalleryMenuItem = 40184;   // "&Automation Gallery"

struct AutomationGalleryRecord {
  HWND list;                    // the list box (id 1014)
  HWND preview;                 // the preview pane, a child of the same class (id 1014)
  HDC dc, previewDc;            // kept for the windows' lives
  RECT caption, closeButton;    // the title zones
  RECT buttonBar;               // under the title bar
  RECT menuButton, insertButton;   // in the gallery's client coordinates
  int32_t lastClickTaken;       // the last button-down ran a click of the title or button bar
};
extern AutomationGalleryRecord AutomationGallery;

// Button 1 and button 2, relative to the button bar's top-left corner.
constexpr RECT kGalleryMenuButton = {2, 2, 48, 20};
constexpr RECT kGalleryInsertButton = {54, 2, 138, 21};

void HideAutomationGallery();
void ResizeAutomationGallery();
void ClearAutomationGallery();
void FormatAutomationGalleryTitle(char* text, size_t size);   // "Automation Gallery " [+ " - [pattern]"]
void DrawAutomationPresetPreview(HDC dc);
// The horizontal scale of the preview: the last record's relative position
// over the pane's width less 4, samples per pixel (1 for a shorter preset).
uint32_t AutomationPreviewScale(uint32_t lastPosition, int paneWidth);
int AutomationGalleryClick();
HMENU BuildAutomationGalleryMenu();   // 10000 open, 10001 save, 10002 clear
void HandleAutomationGalleryMenuCommand(int id);
void ShowAutomationGalleryMenu();
// The list's single selection (-1 after "No Currently Selected Item(s)!" or
// "Multiple Items Are Currently Selected!"), and the selection into the
// shared selection array (count, or -1).
int GetSingleSelectedPreset();
// The preset file of list item k: the pattern's folder + its text + ".aut".
bool AutomationPresetPathOfItem(int item, char* path, size_t size);
void InsertAutomationPreset();
