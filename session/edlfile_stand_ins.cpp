// Stand-ins for the data and calls the EDL file code needs of parts that are
// not built yet (Build Mix settings, the record template, mixer groups and
// signal flow, the Library's shown item, the active plug-in list, the MIDI
// module's name, the bus usage tables). The records have the layout the
// file carries. User-interface thread.
#include "session/edl_file_sections.h"

BuildMixSettingsRecord BuildMixSettings = {44100, 16, 2, 0, {}, 0, {}, {}, {3, 3, 3, 3, 3, 3, 3, 3}};
RecordTemplateRecord RecordTemplate;
char RecordFileBaseName[MAX_PATH];
MixerGroupsRecord MixerGroups;
MixerSignalFlowRecord MixerSignalFlow;
LibraryShownRecord LibraryShown[1];
FxPlugInNumber FxActiveList[kFxMaxPlugIns + 1] = {-1};
int32_t FxActiveListLength = 0;

void OpenLibraryEdl(const char* path, int library) {
  if (library != 0) return;
  LibraryShown[0].kind = 1;
  lstrcpynA(LibraryShown[0].path, path, sizeof LibraryShown[0].path);
}
void OpenLibraryFolder(const char* folder, int library) {
  if (library != 0) return;
  LibraryShown[0].kind = 2;
  lstrcpynA(LibraryShown[0].path, folder, sizeof LibraryShown[0].path);
}
void GetMidiModuleName(char* name) { name[0] = 0; }
void RefreshBusUsageTables() {}
