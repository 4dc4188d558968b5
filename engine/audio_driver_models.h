// The audio driver models of the Options menu (Standard, Hi Performance,
// 24-bit WDM, Tavix, ASIO), kept in Prefs with the menu's check marks in
// step, the ASIO driver chooser, the Auto Audio-Monitor Switching Protocol
// and the reset of every device assignment on a model change.
// User-interface thread only.
#pragma once
#include <windows.h>

enum AudioDriverMenuId : UINT {
  kMenuHiPerformance = 40048, kMenuTavix = 40049, kMenuMonitorZlm = 40216, kMenuStandard = 40219,
  kMenuMonitorOff = 40225, kMenuAsio = 40266, kMenuWdm24Bit = 40270, kMenuAsioSetup = 40277,
  kMenuAsioSkipFirstPreload = 40290, kMenuMonitorTapeSwitching = 40331, kMenuMonitorTapeInput = 40332,
};
constexpr int kAsioDriverSlots = 24;
constexpr int kAsioChooserItems = 12;

void SelectStandardMultiMediaDriver();
void ToggleHiPerformanceMultiMedia();
void Toggle24BitWdmMultiMedia();
void ToggleTavixProtocol();
void ChooseAsioDriverPopup();
void ToggleAsioSkipFirstBufferPreload();
void SelectAudioMonitorSwitching(int type);   // 0 Off, 1 RME ZLM, 2 and 3 the Tape Style protocols
void ResetAudioDeviceAssignments();
// Sets every check mark and the Asio Driver Setup item from Prefs (start-up
// and after a preferences file opens).
void RefreshAudioDriverMenuChecks();
// Builds the chooser's 12 item texts from the driver names (up to 24
// slots; count of filled slots); checked marks the current driver.
void BuildAsioChooserItems(const char names[kAsioDriverSlots][32], int count, const char* current,
                           char items[kAsioChooserItems][48], bool checked[kAsioChooserItems],
                           bool greyed[kAsioChooserItems]);
bool TavixOutputModelSelected();   // the Tavix driver model gives no buffer-done events
