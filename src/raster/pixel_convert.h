#pragma once
// One pixel between the samples of a PixelFormat and straight RGBA f32, and
// between two formats. Values are normalised floats and are never clamped
// here (integer encodings clamp later). Cmyk pixels go through the calling
// thread's CMYK slot, else the process-wide default transforms, else fixed
// formulas: a thread converting a CMYK document's pixels installs the
// document's pair first.

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "color/pixel_format.h"

namespace av::color {
class CmykPixelTransform;
}

namespace av::raster {

// Red, green, blue, alpha; straight alpha.
using Rgba = std::array<float, 4>;

// The largest sample_count of any format (Cmyk with alpha).
inline constexpr std::size_t kMaxSamples = 5;

// `values` holds the format's colour channels, then alpha when it has one;
// a shorter slice is a contract violation ("index out of range").
Rgba pixel_to_rgba(color::PixelFormat format, std::span<const float> values);

// Exactly sample_count(format) values.
std::vector<float> rgba_to_pixel(color::PixelFormat format, const Rgba& rgba);

// sample_count(to) values. Same mode: the colour channels are copied as they
// are and only alpha is added (as 1) or dropped; otherwise through RGBA.
std::vector<float> convert_pixel(color::PixelFormat from, color::PixelFormat to,
                                 std::span<const float> values);

// Writes sample_count(format) values at the start of `out` (which must hold
// them) and returns that count. Allocates nothing.
std::size_t rgba_to_pixel_into(color::PixelFormat format, const Rgba& rgba, std::span<float> out);

// convert_pixel into `out`; returns sample_count(to). Allocates nothing.
std::size_t convert_pixel_into(color::PixelFormat from, color::PixelFormat to,
                               std::span<const float> values, std::span<float> out);

// A conversion between two fixed formats with the CMYK transforms it needs
// looked up once, at construction, on the constructing thread. For loops
// over many pixels on that thread; gives exactly what convert_pixel gives
// there while the thread's CMYK slot stays as it was.
class PixelConverter {
 public:
  PixelConverter(color::PixelFormat from, color::PixelFormat to);

  // `in` holds sample_count(from) values, `out` room for sample_count(to).
  void convert(const float* in, float* out) const;

  color::PixelFormat from() const noexcept { return from_; }
  color::PixelFormat to() const noexcept { return to_; }

 private:
  color::PixelFormat from_;
  color::PixelFormat to_;
  const color::CmykPixelTransform* to_rgb_ = nullptr;
  const color::CmykPixelTransform* from_rgb_ = nullptr;
};

}  // namespace av::raster
