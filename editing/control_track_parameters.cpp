// The Control Track's command table, the note names and the parameter texts
// of its cues: the list and popup text of the bytes, and the parse of what
// the user types back into bytes.
#include "editing/control_track.h"
#include <cstdio>
#include <cstring>
#include <string>
#include "shell/shell_services.h"

// Defines the commands a cue can carry and converts their parameter bytes to text and back. A
// table row gives the code, the texts, and the default bytes with their count; lookups go by code.
// FormatControlTrackParameters shows just the numbers a user may change, and
// ParseControlTrackParameters rebuilds the complete MIDI message from them, taking numbers left
// out from the bytes already stored. The two must therefore agree on which byte holds which
// number.
const ControlTrackCommandInfo kControlTrackCommands[kControlTrackCommandCount] = {
    {0, "Stop Playback", "Stop", 0, {}, " "},
    {1, "Stop Playback / PreLoad", "Stop / PreLoad", 0, {}, " "},
    {2, "Stop Playback / Cue Next", "Stop / Cue Next", 0, {}, " "},
    {3, "Stop Playback / Cue Next / PreLoad", "Stop / Cue Next / PreLoad", 0, {}, " "},
    {20, "|Cue Location", "Cue Location", 0, {}, " "},
    {21, "Cue Location / Trigger PreLoad", "Cue Location / Trigger PreLoad", 0, {}, " "},
    {22, "Cue Location / Trigger Play", "Cue Location / Trigger Play", 0, {}, " "},
    {23, "Cue Beginning / Play", "Cue Beginning / Play", 0, {}, " "},
    {100, "|Midi Program Change", "Midi Program Change", 2, {0xC0, 0x00}, "[MidiChan, Prg#] - Dec"},
    {101, "Midi Note On", "Midi Note On", 3, {0x90, 0x40, 0x7F}, "[MidiChan, Note#, Velocity] - Dec"},
    {102, "Midi Note Off", "Midi Note Off", 3, {0x80, 0x40, 0x7F}, "[MidiChan, Note#, Velocity] - Dec"},
    {103, "Midi Note On / Off", "Midi Note On / Off", 6, {0x90, 0x40, 0x7F, 0x80, 0x40, 0x7F},
     "[MidiChan, Note#, Velocity] - Dec"},
    {104, "Midi Hex String", "Midi Hex String", 2, {0xF0, 0xF7}, "[xx, xx, xx, ...] - Hex"},
    {105, "Midi Dec String", "Midi Dec String", 2, {0xF0, 0xF7}, "[ddd, ddd, ddd, ...] - Dec"},
    {106, "Midi Bank Select", "Midi Bank Select", 6, {0xB0, 0x00, 0x00, 0xB0, 0x20, 0x00}, "[MidiChan, Bnk#] - Dec"},
    {107, "Midi Bank Select / Program Change", "Midi Bank Select / Prg Chng", 8,
     {0xB0, 0x00, 0x00, 0xB0, 0x20, 0x00, 0xC0, 0x00}, "[MidiChan, Bnk#, Prg#] - Dec"},
    {108, "Midi Ascii String", "Midi Ascii String", 7, {'A', 'B', 'C', '^', 'm', '^', 'j'},
     "[aaa ^m ^j ...] - Text (^m = CR, ^j = LF)"},
};

const char kParameterLimitText[] = "Parameter Data Limit Exceeded!\nA Cue Holds At Most 64 Bytes.";

// Searches by code because codes are not table positions: code 20 stands in the fifth row. An
// unknown code gives null, which callers have to test.
const ControlTrackCommandInfo* FindControlTrackCommand(int code) {
  for (const ControlTrackCommandInfo& c : kControlTrackCommands)
    if (c.code == code) return &c;
  return nullptr;
}

// Names are built at first use and kept in a static table, so the returned pointer stays valid.
// The filling takes no lock. Note 61 gives "C#5" (61 % 12 = 1, 61 / 12 = 5); a note out of range
// gives an empty string.
const char* ControlTrackNoteName(int note) {
  static char names[128][5];
  static const char* const kSteps[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  if (note < 0 || note > 127) return "";
  if (!names[note][0]) {
    char text[8];
    snprintf(text, sizeof text, "%s%d", kSteps[note % 12], note / 12);
    // Padding to four characters gives the names equal length. The longest, such as "C#10", fill
    // the five bytes with their terminator.
    snprintf(names[note], sizeof names[note], "%-4s", text);
  }
  return names[note];
}

namespace {

void Append(std::string* s, const char* text) { *s += text; }

// The low four bits of a status byte hold the channel from zero, so 0x92 is channel 3. It reads
// bytes[0], and the formatter checks the count before calling it.
int ChannelOf(const uint8_t* bytes) { return (bytes[0] & 0x0F) + 1; }

// Numbers of the text in base 10 or 16 (one byte each, at most 512), or its
// characters as bytes (base 1, '^' and a character give a control byte).
// false after a character between '0' and 'F' that starts no number.
bool ParseParameterBytes(const char* text, int base, uint8_t* out, int* count) {
  *count = 0;
  if (base == 1) {
    for (const char* p = text; *p && *count < kMaxParsedParameterNumbers; ++p) {
      unsigned char c = static_cast<unsigned char>(*p);
      // A '^' at the very end has no partner and is kept as an ordinary character.
      if (c == '^' && p[1]) {
        unsigned char n = static_cast<unsigned char>(*++p);
        // Both letter cases give the same control byte: 'm' is 109 - 96 = 13 and 'M' is 77 - 64 =
        // 13.
        c = static_cast<unsigned char>(n < '`' ? n - 64 : n - 96);
      }
      out[(*count)++] = c;
    }
    return true;
  }
  const char* p = text;
  while (*p && *count < kMaxParsedParameterNumbers) {
    char c = *p;
    if (base == 16 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    const bool digit = c >= '0' && c <= '9';
    const bool hexLetter = base == 16 && c >= 'A' && c <= 'F';
    if (!digit && !hexLetter) {
      if (base == 16 && c > '9' && c < 'A') return false;   // ':' to '@' inside the number range
      // Other characters merely separate numbers, a minus sign included, so "-5" reads as 5.
      ++p;
      continue;
    }
    unsigned value = 0;
    for (;;) {
      char d = *p;
      if (base == 16 && d >= 'a' && d <= 'z') d = static_cast<char>(d - 32);
      if (d >= '0' && d <= '9') value = value * base + (d - '0');
      else if (base == 16 && d >= 'A' && d <= 'F') value = value * 16 + (d - 'A' + 10);
      else break;
      value &= 0xFFFFFF;   // only the low byte is kept; keep the sum from overflowing
      ++p;
    }
    // Larger numbers keep their low byte: decimal 300 becomes 44. Hex digits without a separator
    // form one number, so "F0F7" gives the single byte F7.
    out[(*count)++] = static_cast<uint8_t>(value & 0xFF);
  }
  return true;
}

}  // namespace

void FormatControlTrackParameters(int code, int count, const uint8_t* bytes, char* out, int outBytes) {
  if (outBytes <= 0) return;
  out[0] = 0;
  if (count < 0) count = 0;
  if (count > kControlTrackParameterBytes) count = kControlTrackParameterBytes;
  std::string s;
  char n[32];
  switch (code) {
    case 100:
      // Too few bytes for the command leave the text empty, and the missing ones are not read.
      if (count >= 2) snprintf(n, sizeof n, "%u, %u", ChannelOf(bytes), bytes[1]), Append(&s, n);
      break;
    case 101: case 102: case 103:
      // Code 103 holds a note-on and a note-off with the same note and velocity, so the first
      // three bytes tell everything.
      if (count >= 3) snprintf(n, sizeof n, "%u, %u, %u", ChannelOf(bytes), bytes[1], bytes[2]), Append(&s, n);
      break;
    case 104: case 105:
      for (int i = 0; i < count; ++i) {
        snprintf(n, sizeof n, code == 104 ? "%s%X" : "%s%u", i ? ", " : "", bytes[i]);
        Append(&s, n);
      }
      break;
    case 106:
      // Only bytes[5] is shown as the bank, since the parser writes bytes[2] as 0.
      if (count >= 6) snprintf(n, sizeof n, "%u, %u", ChannelOf(bytes), bytes[5]), Append(&s, n);
      break;
    case 107:
      if (count >= 8) snprintf(n, sizeof n, "%u, %u, %u", ChannelOf(bytes), bytes[5], bytes[7]), Append(&s, n);
      break;
    case 108:
      for (int i = 0; i < count; ++i) {
        // The reverse of the parser's '^' rule: byte 13 becomes "^m" (13 + 96 = 109).
        if (bytes[i] < 0x20) s += '^', s += static_cast<char>(bytes[i] + 96);
        else s += static_cast<char>(bytes[i]);
      }
      break;
    default: break;
  }
  snprintf(out, static_cast<size_t>(outBytes), "%s", s.c_str());
}

// Returns 0 when the text was taken and 1 when it was refused; a refusal has shown a warning and
// leaves the bytes and the count as they were.
int ParseControlTrackParameters(const char* text, int code, uint8_t* bytes, int32_t* count) {
  if (!text || !text[0]) {
    *count = 0;
    // With this byte cleared, a later text without any number falls back to channel 1.
    bytes[0] = 0;
    return 0;
  }
  // Base 1 is a marker for plain characters, not a number base.
  const int base = code == 104 ? 16 : code == 108 ? 1 : 10;
  // Parsing goes into a local buffer first, so a text refused halfway has not touched the cue.
  uint8_t numbers[kMaxParsedParameterNumbers];
  int found = 0;
  if (!ParseParameterBytes(text, base, numbers, &found)) {
    ShowWarning("Incorrect Format!");
    return 1;
  }
  if (code == 104 || code == 105 || code == 108) {
    // The field holds 64 bytes: a longer string is refused, the cue's bytes kept.
    if (found > kControlTrackParameterBytes) {
      ShowWarning(kParameterLimitText);
      return 1;
    }
    std::memcpy(bytes, numbers, static_cast<size_t>(found));
    *count = found;
    return 0;
  }
  int channel = (bytes[0] & 0x0F) + 1;   // a missing channel keeps the stored one
  if (found > 0) {
    // Channel 0 is raised to 1 and 20 is lowered to 16, which keeps the sum with the status byte
    // inside the same message type.
    channel = numbers[0] == 0 ? 1 : numbers[0];
    if (channel > 16) channel = 16;
  }
  const uint8_t c = static_cast<uint8_t>(channel - 1);
  // The index counts typed numbers, not message bytes. For a note-on, "3, 60" sets 0x92 and 60 and
  // leaves the stored velocity.
  auto n = [&](int i, uint8_t keep) { return i < found ? numbers[i] : keep; };
  switch (code) {
    case 100:
      bytes[0] = 0xC0 + c, bytes[1] = n(1, bytes[1]);
      *count = 2;
      break;
    case 101: case 102:
      bytes[0] = static_cast<uint8_t>((code == 101 ? 0x90 : 0x80) + c);
      bytes[1] = n(1, bytes[1]), bytes[2] = n(2, bytes[2]);
      *count = 3;
      break;
    case 103:
      bytes[0] = 0x90 + c, bytes[1] = n(1, bytes[1]), bytes[2] = n(2, bytes[2]);
      // The note-off half copies bytes 1 and 2, so it has to come after they are set.
      bytes[3] = 0x80 + c, bytes[4] = bytes[1], bytes[5] = bytes[2];
      *count = 6;
      break;
    case 106:
      // "2, 5" gives B1 00 00 B1 20 05 in hex: the second typed number lands in bytes[5], and the
      // rest of the message is fixed.
      bytes[0] = 0xB0 + c, bytes[1] = 0, bytes[2] = 0, bytes[3] = 0xB0 + c, bytes[4] = 0x20;
      bytes[5] = n(1, bytes[5]);
      *count = 6;
      break;
    case 107:
      // As for code 106, with the third number as the program: "2, 5, 10" ends in C1 0A.
      bytes[0] = 0xB0 + c, bytes[1] = 0, bytes[2] = 0, bytes[3] = 0xB0 + c, bytes[4] = 0x20;
      bytes[5] = n(1, bytes[5]), bytes[6] = 0xC0 + c, bytes[7] = n(2, bytes[7]);
      *count = 8;
      break;
    // Commands without parameters keep their bytes and count, and the call still reports success.
    default: break;
  }
  return 0;
}
