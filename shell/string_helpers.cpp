// Text, memory and number helpers (see string_helpers.h).
#include "shell/string_helpers.h"
#include <windows.h>
#include <cfenv>
#include <cmath>
#include <cstring>

char* FindChar(char* s, char c) {
  while (*s && *s != c) ++s;
  return s;
}

char* FindLastChar(char* s, char c) {
  if (!*s) return s;
  char* last = nullptr;
  for (; *s; ++s)
    if (*s == c) last = s;
  return last;
}

void FillBytes(void* dst, uint8_t value, size_t count) {
  if (count) std::memset(dst, value, count);
}

void FillDwords(void* dst, uint32_t value, size_t byteCount) {
  uint8_t* p = static_cast<uint8_t*>(dst);
  for (size_t i = 0; i < byteCount / 4; ++i) std::memcpy(p + 4 * i, &value, 4);
}

void CopyBytes(void* dst, const void* src, size_t count) {
  uint8_t* d = static_cast<uint8_t*>(dst);
  const uint8_t* s = static_cast<const uint8_t*>(src);
  for (size_t i = 0; i < count; ++i) d[i] = s[i];
}

void CopyDwords(void* dst, const void* src, size_t byteCount) {
  uint8_t* d = static_cast<uint8_t*>(dst);
  const uint8_t* s = static_cast<const uint8_t*>(src);
  for (size_t i = 0; i < byteCount / 4; ++i) {
    uint32_t w;
    std::memcpy(&w, s + 4 * i, 4);
    std::memcpy(d + 4 * i, &w, 4);
  }
}

void CopyBytesBackward(void* dst, const void* src, size_t count) {
  uint8_t* d = static_cast<uint8_t*>(dst);
  const uint8_t* s = static_cast<const uint8_t*>(src);
  while (count) {
    --count;
    d[count] = s[count];
  }
}

int32_t LoadInt(const void* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void StoreInt(void* p, int32_t value) { std::memcpy(p, &value, 4); }

namespace {
// The tolerant floor as a 64-bit value; ok is false for NaN and out-of-range.
int64_t Floor64(double x, bool* ok) {
  *ok = x == x && std::fabs(x) < 9.0e18;
  if (!*ok) return 0;
  std::fesetround(FE_TONEAREST);
  int64_t n = std::llrint(x);
  if (x + 1e-9 < static_cast<double>(n)) --n;
  return n;
}
}  // namespace

int32_t FloorToInt(double x) {
  bool ok;
  int64_t n = Floor64(x, &ok);
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(n)));
}

int32_t RoundToInt(double x) {
  bool ok;
  int64_t n = Floor64(x, &ok);
  if (!ok) return 0;
  if (x - static_cast<double>(n) >= 0.5) ++n;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(n)));
}

void FormatDateTimeText(char* out, bool compact) {
  char date[32] = {}, time[32] = {};
  if (compact) {
    GetDateFormatA(LOCALE_USER_DEFAULT, 0, nullptr, "MMddyy'-'", date, sizeof date);
    GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, "HHmmss", time, sizeof time);
  } else {
    GetDateFormatA(LOCALE_USER_DEFAULT, 0, nullptr, "ddd'-'MMM dd yyyy' - '", date, sizeof date);
    GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, "hh':'mm':'ss tt", time, sizeof time);
  }
  date[31] = time[31] = 0;
  std::strcpy(out, date);
  std::strcat(out, time);
}

void SanitizeFileName(char* text) {
  for (int i = 0; i < 512 && text[i]; ++i) {
    switch (text[i]) {
      case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        text[i] = '-';
        break;
      default: break;
    }
  }
}
