// The record transport's SRP run, automatic punching and take names beside
// the buttons in engine_services.h and the REC run in record_files.h.
// Threads: user-interface thread, but AutoPunchStep (MeterDisplayThread,
// under RecordMeterLock) and TakeRegionName (the writer that places a take).
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>

// The SRP run (EngineState 3): 0 started, 1 refused with everything it
// opened closed again and the buttons released.
int StartSrpPlay();
// Punches in when the play clock reaches the automatic punch-in point while
// REC waits, and out at the automatic punch-out point.
void AutoPunchStep();
// The latch of the current SRP run: REC is pressed by the program at its start.
int32_t RecordLatchSet();
// The Region name of a take on track recorded into path: the track label
// (24 characters) outside a multi-take loop; in one
// "[date] Take NNN [Trk NN] - label", the file's name when the label is empty.
void TakeRegionName(int track, const char* path, char* out, size_t size);

// Record Setup and ReTake, which the Record-Remote Transport opens: ReTake
// choice 0 to the last record start, 1 to the cursor, 2 all, -1 the menu;
// OpenRecordSetup 1 when it did not open or was cancelled.
void ReTakeMenu(int choice);
int OpenRecordSetup();

// The Record-Remote Transport window (record_remote_window.cpp).
void RecordRemoteTransportClick();           // at LastClickPoint
// The zone of the Record-Remote Transport under a client point, as its
// clicks hit them (edges included); *zone (may be null) gets its rectangle.
enum RecordRemoteZone : int {
  kRemoteNoZone, kRemoteStopZone, kRemoteSrpZone, kRemoteRecZone, kRemoteRecRdyZone, kRemoteTitleZone,
  kRemoteSetupZone, kRemoteReTakeZone,
};
int RecordRemoteZoneAt(POINT p, RECT* zone);
void DestroyRecordRemoteTransport();
void ShowRecordRemoteTransport();
