#pragma once
// The 16- and 32-bit sample conversions of psd_plane_to_u8 in two forms: one
// sample at a time (the definition) and in bulk over a plane (what the
// conversion runs, vectorised where the processor allows). Both give the
// same bytes for every input; tests hold them side by side.

#include <cstddef>
#include <cstdint>

namespace av::psd::detail {

// `samples` big-endian u16 at `in` -> (v x 255 + 32767) / 65535 each.
void u16_samples_to_u8_scalar(const std::uint8_t* in, std::size_t samples, std::uint8_t* out);
void u16_samples_to_u8(const std::uint8_t* in, std::size_t samples, std::uint8_t* out);

// `samples` big-endian f32 at `in` -> 0 for NaN, else round(clamp(x, 0, 1)
// x 255) in f32 with halves away from zero.
void f32_samples_to_u8_scalar(const std::uint8_t* in, std::size_t samples, std::uint8_t* out);
void f32_samples_to_u8(const std::uint8_t* in, std::size_t samples, std::uint8_t* out);

}  // namespace av::psd::detail
