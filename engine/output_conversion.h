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
void WriteDeviceRingsToRenderBuffers();
void PlaySoloBusOnDevice();
