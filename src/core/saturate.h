#pragma once
// Conversions without undefined behaviour: a plain cast of NaN or of a value
// outside the target range is undefined in C++. Every float-to-int
// conversion in the program goes through saturating_cast; integer
// coordinates that may leave the int32 range go through clamp_i32 and
// sat_add; double-to-float through narrow_to_f32.

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace av::core {

// NaN gives 0; values beyond the target range clamp to its ends; the rest
// truncate towards zero like a cast.
template <typename Int, typename Float>
constexpr Int saturating_cast(Float v) noexcept {
  static_assert(std::is_integral_v<Int> && std::is_floating_point_v<Float>);
  if (!(v == v)) return Int(0);  // NaN
  // The limits as floats are exact for the minimum (a power of two or zero);
  // for the maximum compare against 2^digits, which is exact too.
  constexpr Float lo = static_cast<Float>(std::numeric_limits<Int>::min());
  constexpr Float hi_exclusive =
      static_cast<Float>(std::numeric_limits<Int>::max() / 2 + 1) * Float(2);
  if (v <= lo) return std::numeric_limits<Int>::min();
  if (v >= hi_exclusive) return std::numeric_limits<Int>::max();
  return static_cast<Int>(v);
}

// An integer clamped to the int32 range.
constexpr std::int32_t clamp_i32(std::int64_t v) noexcept {
  constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v < lo ? lo : v > hi ? hi : v);
}

// a + b clamped to the int32 range (for |b| below 2^62).
constexpr std::int32_t sat_add(std::int32_t a, std::int64_t b) noexcept {
  return clamp_i32(static_cast<std::int64_t>(a) + b);
}

// The nearest float to a double, with IEEE round-to-nearest at the ends of
// the float range: beyond it the result is an infinity of the value's sign
// (from halfway between the largest float and 2^128), not undefined
// behaviour as a plain conversion would be. NaN stays NaN.
inline float narrow_to_f32(double d) noexcept {
  const double a = d < 0 ? -d : d;
  if (a > static_cast<double>(std::numeric_limits<float>::max())) {
    constexpr double kHalfway = 340282356779733661637539395458142568448.0;  // 2^128 - 2^103
    const float big =
        a >= kHalfway ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::max();
    return std::signbit(d) ? -big : big;
  }
  return static_cast<float>(d);
}

}  // namespace av::core
