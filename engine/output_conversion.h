// The last stage of every processing pass: for each output device in use one
// engine block is taken from its device ring, dithered, optionally replaced
// by the solo bus, converted to the device's sample width (16-bit wrapped or
// clamped, wider formats clamped and left-justified), run through the
// output's F-Res patch and written into the device's buffer ring (the wave
// slot's ring), or, in offline renders, into the render buffers (the same
// slot rings) at 24-bit scale. Pass thread only; the wave layer reads the
// write positions on its own threads.
#pragma once
#include <cstdint>

void WriteDeviceRingsToDevices();
// Whether every output device of the run has been handed the run's frames up
// to `end`, through the end of the device buffer that holds the last of them
// (a buffer only part written never plays).
bool DeviceRingsHoldTheRunThrough(uint32_t end);
void WriteDeviceRingsToRenderBuffers();
void PlaySoloBusOnDevice();
