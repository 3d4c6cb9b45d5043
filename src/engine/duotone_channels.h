#pragma once
// The channels a Duotone document becomes in Multichannel mode: one per ink,
// with the ink's name and colour, and the ink coverage of every pixel read
// from the gray plane through the ink's transfer curve.

#include <span>
#include <string>
#include <vector>

#include "color/color.h"
#include "doc/records.h"

namespace av::engine {

struct InkChannelPlan {
  std::string name;
  color::Color color;          // Rgb: the ink's red, green, blue; alpha 1
  std::vector<float> samples;  // coverage 0..1, in the gray plane's order
};

// Coverage of one gray value (0 black .. 1 white) through a transfer curve.
float duotone_ink_coverage(float gray, std::span<const doc::CurvePoint> curve);
// One plan per ink, in order.
std::vector<InkChannelPlan> duotone_ink_channels(const doc::Duotone& duotone,
                                                 std::span<const float> gray_plane);

}  // namespace av::engine
