// MIDI ports of the tests' own behind the program's MIDI call table: four
// input and four output ports, "Loop In k" and "Loop Out k", where what is
// sent on output port k is delivered to input port k's callback (when that
// port is open and started), on the sending thread, as the system's MIDI
// thread would. Long messages are split into their short messages. Every
// short message sent is also kept per output port for the tests to read.
#pragma once
#include <windows.h>
#include <mmsystem.h>
#include <cstdint>
#include <mutex>
#include <vector>

struct MidiLoopback {
  static constexpr int kPorts = 4;
  // Puts the loopback behind MidiCalls; Remove puts winmm back.
  static void Install();
  static void Remove();
  // Sends a short message into input port k, as a device would.
  static void Feed(int port, uint32_t message);
  static std::vector<uint32_t> Sent(int port);   // what output port k was sent
  static void ClearSent();
  static bool InputOpen(int port);
  static int OpenCount(bool input, int port);    // opens so far
  static bool failOpens;                         // every open fails
  // Long messages as each was delivered, per output port.
  static std::vector<std::vector<uint8_t>> LongSent(int port);
  // With holdLongMessages an output keeps every long message queued, as a
  // slow device does (its header stays in the queue: unprepare answers
  // MIDIERR_STILLPLAYING) until CompleteLongMessages delivers the bytes the
  // header holds at that moment and hands it back; a reset hands the held
  // headers back undelivered. Returns how many it completed.
  static bool holdLongMessages;
  static int CompleteLongMessages();
  static int HeldLongMessages();
  static int PreparedHeaders();                  // headers prepared and not unprepared
  // Called with each long message as it is delivered, on the sender's thread.
  static void (*onLongMessage)(const std::vector<uint8_t>& bytes);
  // Called as an input port is closed, before it is marked closed.
  static void (*onInputClose)(int port);
};
