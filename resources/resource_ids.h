// Resource ids shared by the resource script and the code: the start-up error
// texts (string table ids are the StartupErrorId values) and the menu command ids.
#pragma once

// String table: StartupErrorId texts.
#define IDS_STARTUP_CLASS_REGISTER   1
#define IDS_STARTUP_WINDOW_CREATE    2
#define IDS_STARTUP_INCOMPLETE       3
#define IDS_STARTUP_GRAPHICS         4
#define IDS_STARTUP_MEMORY           5
#define IDS_STARTUP_COLOURS          6
#define IDS_STARTUP_RESOLUTION       7
#define IDS_STARTUP_PLATFORM         8
#define IDS_STARTUP_RAM              9

// Menu commands of "MainMenu" (the full list comes with the main menu).
#define IDM_EXIT                     40001
#define IDM_FKEY_OPEN                40026
#define IDM_FKEY_SAVE                40025
#define IDM_FKEY_OPEN_ALT            40199
#define IDM_FKEY_SAVE_ALT            40200
#define IDM_FKEY_SAVE_DEFAULT        40010
#define IDM_FKEY_CLEAR_DEFAULT       40027
#define IDM_PREFS_OPEN               40040
#define IDM_PREFS_SAVE               40041
#define IDM_PREFS_SAVE_DEFAULT       40042
#define IDM_PREFS_CLEAR_DEFAULT      40043
#define IDM_DEBUG_BOX                40050
#define IDM_VIEW_FULL_MIXER          40004
#define IDM_VIEW_MULTITRACK          40014
#define IDM_VIEW_REGIONS             40033
#define IDM_VIEW_SOUNDFILE           40122
#define IDM_VIEW_LIBRARY             40143
#define IDM_VIEW_AUTOMATION_GALLERY  40184
#define IDM_HELP_CONTENTS            40007
#define IDM_RELEASE_NOTES            40087
