// The device rings of the wave slots: the engine buffers allocate one for
// every slot with a device assigned and hand it to the wave layer, which
// plays from it (output) or records into it (input); a slot that loses its
// device loses its ring in both places.
#include <gtest/gtest.h>
#include "engine/wave_devices.h"
#include "session/views_and_buffers.h"
#include "shell/preferences.h"

TEST(WaveSlotRings, AssignedSlotsGetTheirRingInTheWaveLayer) {
  SetPreferencesDefaults(&Prefs);
  Prefs.waveOutId[0] = 1;
  Prefs.waveOutId[5] = 0;
  Prefs.waveInId[2] = 0;
  ASSERT_EQ(ReallocOutputWorkBuffers(), 0);
  for (int s = 0; s < kWaveSlotCount; s++) {
    const bool out = s == 0 || s == 5, in = s == 2;
    EXPECT_EQ(WaveOutSlots[s].ring, static_cast<uint8_t*>(WaveSlotBuffers.outputRing[s])) << s;
    EXPECT_EQ(WaveInSlots[s].ring, static_cast<uint8_t*>(WaveSlotBuffers.inputRing[s])) << s;
    EXPECT_EQ(WaveOutSlots[s].ring != nullptr, out) << s;
    EXPECT_EQ(WaveInSlots[s].ring != nullptr, in) << s;
    EXPECT_EQ(WaveOutSlots[s].ringBytes, out ? kDeviceRingBytes : 0u) << s;
    EXPECT_EQ(WaveInSlots[s].ringBytes, in ? kDeviceRingBytes : 0u) << s;
  }
  EXPECT_EQ(kDeviceRingBytes, kWaveRingDefaultBytes);

  // Output slot 1 loses its device; slot 6 keeps its ring as it was.
  uint8_t* kept = WaveOutSlots[5].ring;
  Prefs.waveOutId[0] = -1;
  ASSERT_EQ(ReallocOutputWorkBuffers(), 0);
  EXPECT_EQ(WaveOutSlots[0].ring, nullptr);
  EXPECT_EQ(WaveOutSlots[0].ringBytes, 0u);
  EXPECT_EQ(WaveSlotBuffers.outputRing[0], nullptr);
  EXPECT_EQ(WaveOutSlots[5].ring, kept);

  FreeWaveSlotBuffers();
  for (int s = 0; s < kWaveSlotCount; s++) {
    EXPECT_EQ(WaveOutSlots[s].ring, nullptr) << s;
    EXPECT_EQ(WaveInSlots[s].ring, nullptr) << s;
  }
}
