// The record meters: one RecordMeterRecord per meter block of recorded
// input, stamped with its timeline position, and their drawing in the
// Record view's columns when the play clock reaches them; the clear-peaks
// menu.
#pragma once
#include <windows.h>
#include <cstdint>

struct RecordMeterRecord {
  int32_t time;          // timeline position of the block's start; -1 ends the valid records
  int32_t segment[2];
  int32_t clip[2];
  int32_t peak;
};
static_assert(sizeof(RecordMeterRecord) == 24, "six 32-bit fields");

extern uint32_t RecordMeterBlockFrames;

void ResetRecordMeters(uint32_t startTime);
void ClearRecordMeterDisplay(int column, int slot);
void ClearAllRecordMeterDisplays();
void ComputeRecordMeterBlocks(int slot);
// Consumes the records up to time and draws the column when it is shown.
void DrawRecordMeter(int column, int slot, uint32_t time);
// The bars and clip lights of a column as last drawn (the view's paint).
void DrawRecordMeterPicture(HDC dc, int x, int y, int slot);
void ShowClearPeaksMenu(int column, int slot);
void ClearRecordMeterPeaks(int slot);

// The Record view's pieces the meters use.
HDC RecordViewDc();
int RecordViewFirstColumn();
void ScrollRecordViewLeft();
void ScrollRecordViewRight();
void ScrollRecordViewToTrack(int track);
void CloseRecordView();
void DestroyRecordView();
// The popup menus of the Record view run through this (tests pick an item).
extern int (*RecordViewPopupMenu)(HMENU menu, HWND owner, int x, int y);
