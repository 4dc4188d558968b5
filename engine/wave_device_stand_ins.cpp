// Stand-ins for the services the wave device layer calls in parts of the
// program not built yet (see wave_device_stand_ins.h).
#include "engine/wave_device_stand_ins.h"


int AsioOpenDevice(bool, int, int, int) { return 1; }
void AsioCloseDirection(bool) {}
void AsioPrimeDevices(int) {}
void AsioStartDevices(int) {}
void AsioStopDevices(int) {}
void FillAsioChannelCombos(HWND*, bool, int, const int32_t*) {}
void SetRunMeterFallOffSteps(bool, bool) {}
int RecordTrackInputSlot(int, int32_t*) { return -1; }
void DrawMtSyncIndicator(bool) {}
int ReadAsioDriverNames(char[][32], int) { return 0; }
