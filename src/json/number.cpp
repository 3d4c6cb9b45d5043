#include "json/number.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace av::json {

namespace {

// Lays out the shortest digits of a finite non-zero value. digits holds n
// significant digits (no point), e10 the decimal exponent of the first.
std::size_t layout(bool negative, const char* digits, int n, int e10, int plain_min, int plain_max,
                   ExponentSign sign, char* out) noexcept {
  char* p = out;
  if (negative) *p++ = '-';
  if (e10 >= plain_min && e10 <= plain_max) {
    if (e10 >= n - 1) {
      std::memcpy(p, digits, static_cast<std::size_t>(n));
      p += n;
      for (int i = n - 1; i < e10; ++i) *p++ = '0';
      *p++ = '.';
      *p++ = '0';
    } else if (e10 >= 0) {
      std::memcpy(p, digits, static_cast<std::size_t>(e10 + 1));
      p += e10 + 1;
      *p++ = '.';
      std::memcpy(p, digits + e10 + 1, static_cast<std::size_t>(n - e10 - 1));
      p += n - e10 - 1;
    } else {
      *p++ = '0';
      *p++ = '.';
      for (int i = -1; i > e10; --i) *p++ = '0';
      std::memcpy(p, digits, static_cast<std::size_t>(n));
      p += n;
    }
  } else {
    *p++ = digits[0];
    if (n > 1) {
      *p++ = '.';
      std::memcpy(p, digits + 1, static_cast<std::size_t>(n - 1));
      p += n - 1;
    }
    *p++ = 'e';
    int e = e10;
    if (e < 0) {
      *p++ = '-';
      e = -e;
    } else if (sign == ExponentSign::Always) {
      *p++ = '+';
    }
    char tmp[8];
    int k = 0;
    do {
      tmp[k++] = static_cast<char>('0' + e % 10);
      e /= 10;
    } while (e != 0);
    while (k > 0) *p++ = tmp[--k];
  }
  return static_cast<std::size_t>(p - out);
}

template <typename F>
std::size_t format_float(F v, char* buf, int plain_min, int plain_max, ExponentSign sign) noexcept {
  if (!std::isfinite(v)) {
    std::memcpy(buf, "null", 4);
    return 4;
  }
  const bool negative = std::signbit(v);
  if (v == F(0)) {
    char* p = buf;
    if (negative) *p++ = '-';
    std::memcpy(p, "0.0", 3);
    return static_cast<std::size_t>(p - buf) + 3;
  }
  // Shortest round-trip digits in scientific form: d[.ddd]e±XX.
  char sci[48];
  const auto res =
      std::to_chars(sci, sci + sizeof sci, negative ? -v : v, std::chars_format::scientific);
  const char* s = sci;
  const char* end = res.ptr;
  char digits[24];
  int n = 0;
  while (s < end && *s != 'e') {
    if (*s != '.') digits[n++] = *s;
    ++s;
  }
  int e10 = 0;
  if (s < end) {
    ++s;  // 'e'
    bool eneg = false;
    if (*s == '-' || *s == '+') eneg = (*s++ == '-');
    while (s < end) e10 = e10 * 10 + (*s++ - '0');
    if (eneg) e10 = -e10;
  }
  // to_chars never writes trailing zeros in shortest form; keep n >= 1.
  while (n > 1 && digits[n - 1] == '0') --n;
  return layout(negative, digits, n, e10, plain_min, plain_max, sign, buf);
}

}  // namespace

std::size_t format_f64(double v, char* buf, ExponentSign sign) noexcept {
  return format_float(v, buf, -5, 15, sign);
}

std::size_t format_f32(float v, char* buf, ExponentSign sign) noexcept {
  return format_float(v, buf, -6, 12, sign);
}

std::size_t format_u64(std::uint64_t v, char* buf) noexcept {
  return static_cast<std::size_t>(std::to_chars(buf, buf + kNumberBufferSize, v).ptr - buf);
}

std::size_t format_i64(std::int64_t v, char* buf) noexcept {
  return static_cast<std::size_t>(std::to_chars(buf, buf + kNumberBufferSize, v).ptr - buf);
}

}  // namespace av::json
