// The recent-file lists: 30 most-recent-first paths of sessions and of
// sound files, each kept in a raw 7800-byte file in the Configuration
// folder ("RecentSessionList.ini", "RecentSoundFileList.ini"), and their
// popup menus. User-interface thread only.
#pragma once
#include <windows.h>

constexpr int kRecentEntries = 30;
constexpr int kRecentEntryBytes = 260;
enum RecentListNumber : int { kRecentSessions = 0, kRecentSoundFiles = 1 };
extern char RecentLists[2][kRecentEntries][kRecentEntryBytes];

void LoadRecentLists();
void AddRecentSession(const char* path);
void AddRecentSoundFile(const char* path);
void RemoveRecentEntry(const char* path, int list);
void ShowRecentSessionMenu();
void ShowRecentSoundFileMenu();
HMENU BuildRecentMenu(int list);     // the popup menu of one list
void OpenRecentEntry(int list, int id);   // what a chosen menu id does
