#pragma once
// The document colour: fills, gradients, layer effects, swatches and the
// colour pickers all hold one.

#include "color/pixel_format.h"

namespace av::color {

// A colour of any mode: up to four components normalised to 0..1 (unused
// ones ignored) and a straight alpha. For Lab the components hold L*/100,
// (a* + 128)/255 and (b* + 128)/255; for Cmyk they are C, M, Y, K.
struct Color {
  ColorMode mode = ColorMode::Rgb;
  float c0 = 0.0f;
  float c1 = 0.0f;
  float c2 = 0.0f;
  float c3 = 0.0f;
  float alpha = 1.0f;

  friend constexpr bool operator==(const Color&, const Color&) = default;
};

}  // namespace av::color
