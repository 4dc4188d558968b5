// Text and number helpers (see string_helpers.h).
#include "shell/string_helpers.h"
#include <windows.h>
#include <cfenv>
#include <cmath>
#include <cstring>

namespace {
// The tolerant floor as a 64-bit value; ok is false for NaN and out-of-range.
int64_t Floor64(double x, bool* ok) {
  *ok = x == x && std::fabs(x) < 9.0e18;
  // The 9.0e18 bound sits below 2^63, about 9.22e18, so llrint cannot overflow.
  if (!*ok) return 0;
  // This changes the thread's rounding mode and leaves it at nearest on return.
  std::fesetround(FE_TONEAREST);
  int64_t n = std::llrint(x);
  // The nearest integer may lie above x, so it steps down unless x is within the tolerance: 2.7
  // gives 3, then 2, while 2.9999999999 stays 3.
  if (x + 1e-9 < static_cast<double>(n)) --n;
  return n;
}
}  // namespace

int32_t FloorToInt(double x) {
  bool ok;
  // ok is not tested, since a rejected value already comes back as 0.
  int64_t n = Floor64(x, &ok);
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(n)));
}

int32_t RoundToInt(double x) {
  bool ok;
  int64_t n = Floor64(x, &ok);
  if (!ok) return 0;
  // 2.5 floors to 2 and becomes 3; -2.5 floors to -3 and becomes -2.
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
