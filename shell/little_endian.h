// Little-endian words in file images: every reader and writer of the
// program's binary files (WAV, PeakData, EDL, templates, preferences, FX
// groups, Shades, the dither data) reads and writes its 16- and 32-bit fields
// through these, whatever the byte order of the machine. Header only; any
// thread. The caller has checked that the bytes are there.
#pragma once
#include <cstdint>

inline uint32_t ReadLe16(const uint8_t* p) { return p[0] | (p[1] << 8); }
inline uint32_t ReadLe32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t ReadLeInt32(const uint8_t* p) { return static_cast<int32_t>(ReadLe32(p)); }
inline void WriteLe16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void WriteLe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}
