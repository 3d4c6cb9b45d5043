#pragma once
// Floating-point values in their debugging text form, as messages quote
// them: the shortest decimal that reads back as the same value, always with
// a fractional part or an exponent; exponent form for magnitudes from 1e16 up
// or below 1e-4; NaN, inf and -inf by name. 1.0, 0.8249, -0.0, 1e-5, 2.5e16.

#include <array>
#include <cstddef>
#include <string>

namespace av::core {

std::string float_debug_text(float v);
std::string float_debug_text(double v);

// The values as "[a, b, c]".
template <typename T, std::size_t N>
std::string float_debug_text(const std::array<T, N>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < N; ++i) {
    if (i) out += ", ";
    out += float_debug_text(values[i]);
  }
  out += "]";
  return out;
}

}  // namespace av::core
