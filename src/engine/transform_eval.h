#pragma once
// One colour through an already built colour transform (RGB to CMYK for a
// colour about to be written into a CMYK document, CMYK to RGB for a swatch):
// no allocation, no lock, table look-ups only.

#include <span>

namespace av::cms {
class ColorTransform;
}

namespace av::engine {

// Reads the transform's input channel count of values from `input` and writes
// its output channel count into `output`.
void transform_eval_color(const cms::ColorTransform& transform, std::span<const float> input,
                          std::span<float> output);

}  // namespace av::engine
