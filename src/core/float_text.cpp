#include "core/float_text.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace av::core {
namespace {

// The bounds of the plain form, the same values in both widths.
static_assert(static_cast<float>(1e16) == 1e16f && static_cast<float>(1e-4) == 1e-4f);

template <typename T>
std::string debug_text(T v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  if (v == T(0)) return std::signbit(v) ? "-0.0" : "0.0";
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  std::string out;
  if (sci.front() == '-') {
    out.push_back('-');
    sci.remove_prefix(1);
  }
  // Shortest digits d[.ddd] and the exponent of the first one.
  const std::size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  int exp10 = 0;
  std::string_view exp_text = sci.substr(e + 1);
  const bool exp_negative = exp_text.front() == '-';
  if (exp_text.front() == '+' || exp_text.front() == '-') exp_text.remove_prefix(1);
  for (char c : exp_text) exp10 = exp10 * 10 + (c - '0');
  if (exp_negative) exp10 = -exp10;

  const T mag = std::fabs(v);
  if (mag >= static_cast<T>(1e16) || mag < static_cast<T>(1e-4)) {
    out.push_back(digits[0]);
    if (digits.size() > 1) {
      out.push_back('.');
      out.append(digits, 1, std::string::npos);
    }
    out.push_back('e');
    out.append(std::to_string(exp10));
    return out;
  }
  const int ndigits = static_cast<int>(digits.size());
  if (exp10 < 0) {
    out.append("0.");
    out.append(static_cast<std::size_t>(-exp10 - 1), '0');
    out.append(digits);
  } else if (exp10 + 1 >= ndigits) {
    out.append(digits);
    out.append(static_cast<std::size_t>(exp10 + 1 - ndigits), '0');
    out.append(".0");
  } else {
    out.append(digits, 0, static_cast<std::size_t>(exp10 + 1));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(exp10 + 1), std::string::npos);
  }
  return out;
}

}  // namespace

std::string float_debug_text(float v) {
  return debug_text(v);
}

std::string float_debug_text(double v) {
  return debug_text(v);
}

}  // namespace av::core
