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
  const F a = negative ? -v : v;
  // Whole numbers where every integer is a float of this width (below 2^24
  // or 10^12 < 2^53), common in records (1.0, 300.0): the integer's digits
  // are their shortest form, no search needed.
  constexpr F kExactWhole = sizeof(F) == 4 ? F(16777216) : F(1e12);
  if (a < kExactWhole && a == static_cast<F>(static_cast<std::uint64_t>(a))) {
    char* p = buf;
    if (negative) *p++ = '-';
    p = std::to_chars(p, p + 24, static_cast<std::uint64_t>(a)).ptr;
    *p++ = '.';
    *p++ = '0';
    return static_cast<std::size_t>(p - buf);
  }
  // The shortest text in its plain form: when that is positional with a
  // fraction, it already is this layout (its digits are the shortest ones,
  // and a fraction puts its exponent inside the positional range of either
  // width).
  {
    char* p = buf;
    if (negative) *p++ = '-';
    const auto plain = std::to_chars(p, buf + kNumberBufferSize, a);
    if (plain.ec == std::errc{} &&
        std::memchr(p, '.', static_cast<std::size_t>(plain.ptr - p)) != nullptr &&
        std::memchr(p, 'e', static_cast<std::size_t>(plain.ptr - p)) == nullptr)
      return static_cast<std::size_t>(plain.ptr - buf);
  }
  // Shortest round-trip digits in scientific form: d[.ddd]e±XX.
  char sci[48];
  const auto res = std::to_chars(sci, sci + sizeof sci, a, std::chars_format::scientific);
  const char* end = res.ptr;
  // The exponent ("e-324" at most) ends the text.
  const char* e_pos = end - 1;
  while (*e_pos != 'e') --e_pos;
  char digits[24];
  digits[0] = sci[0];
  int n = 1;
  if (e_pos - sci > 2) {  // "d.ddd"
    const auto rest = static_cast<int>(e_pos - sci - 2);
    std::memcpy(digits + 1, sci + 2, static_cast<std::size_t>(rest));
    n += rest;
  }
  const char* s = e_pos + 1;
  const bool eneg = (*s == '-');
  ++s;  // the exponent's sign is always written
  int e10 = 0;
  while (s < end) e10 = e10 * 10 + (*s++ - '0');
  if (eneg) e10 = -e10;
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
