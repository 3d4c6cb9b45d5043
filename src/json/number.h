#pragma once
// Number texts: the shortest decimal that reads back to the same float of
// the value's own width, laid out as
//   - "0.0" / "-0.0" for zero;
//   - plain notation when the decimal exponent E of the first digit lies in
//     -5..15 (64-bit) or -6..12 (32-bit), a whole number keeping ".0"
//     ("100.0", "12.5", "0.00001");
//   - otherwise exponent notation "1e16", "1.5e-7" (with a written "+" on
//     positive exponents when asked: "1e+16").
// Non-finite values have no number text (callers write null).

#include <cstddef>
#include <cstdint>

namespace av::json {

// Large enough for every text below (sign, 17 digits, point, exponent).
inline constexpr std::size_t kNumberBufferSize = 40;

enum class ExponentSign : std::uint8_t { OnlyMinus, Always };

// Writes the text of a finite value into buf (at least kNumberBufferSize
// bytes) and returns its length. Non-finite input gives "null".
std::size_t format_f64(double v, char* buf, ExponentSign sign = ExponentSign::OnlyMinus) noexcept;
std::size_t format_f32(float v, char* buf, ExponentSign sign = ExponentSign::OnlyMinus) noexcept;
std::size_t format_u64(std::uint64_t v, char* buf) noexcept;
std::size_t format_i64(std::int64_t v, char* buf) noexcept;

}  // namespace av::json
