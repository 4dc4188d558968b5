// The Regions view: a sizing popup with its own title strip, the Region-group
// plate and the Regions list box. It lists the session's Regions (all, or one
// Region group), plays a Region, puts the selected Regions on the MultiTrack,
// deletes them and walks the MT entries that use one. Its title shows the
// listed count and the RAM-preload shares. User-interface thread only;
// DrawRegionsTitle is also called after the preload changes its counts and
// draws through the view's kept device context.
#pragma once
#include <windows.h>

constexpr int kRegionsListId = 1000;
constexpr UINT kRegionsMenuItem = 40033;   // "&Regions"

struct RegionsViewLayout {
  RECT caption;        // title strip: caption area
  RECT closeButton;    // title strip: button area
  RECT plate;          // group plate between the strip and the list
  RECT addButton;      // on the plate
  RECT groupButton;
  RECT groupText;
  int listedLines;     // cached line count of the list for the title
  bool titleSuspended;
  HDC dc;              // kept for the window's life
};
extern RegionsViewLayout RegionsLayout;
extern HWND RegionsListBox;   // the Regions list box (control id 1000)

// 0, or 2 when the window cannot be made (menu item 40033 is then greyed);
// nothing when the view exists.
int CreateRegionsView();
void DestroyRegionsView();
void HideRegionsView();      // hides the window and unchecks 40033
void LayoutRegionsView();    // after a skin change
void ResizeRegionsList();    // after a size change
// Title: "Regions - n" with " / P-n%" and " / N-n%" while the preloads are on.
void DrawRegionsTitle(bool redrawBar, bool recount);
void FormatRegionsTitle(char* text, size_t size);   // the title text as drawn
void DrawRegionGroupPlate(HDC dc);
int HandleRegionsTitleClick();   // 1
LRESULT CALLBACK RegionsWndProc(HWND, UINT, WPARAM, LPARAM);
