#include "engine/duotone_channels.h"

#include <algorithm>

namespace av::engine {

float duotone_ink_coverage(float gray, std::span<const doc::CurvePoint> curve) {
  // White needs no ink; a gray that is not a number gives none either.
  const float v = std::clamp(gray == gray ? 1.0f - gray : 0.0f, 0.0f, 1.0f);
  float out = v;
  if (!curve.empty()) {
    if (curve.size() == 1 || v <= curve[0].input) {
      out = curve[0].output;
    } else {
      out = curve.back().output;
      for (std::size_t k = 1; k < curve.size(); ++k) {
        if (v <= curve[k].input) {
          const doc::CurvePoint& a = curve[k - 1];
          const doc::CurvePoint& b = curve[k];
          out = a.output + (v - a.input) * (b.output - a.output) /
                               std::max(b.input - a.input, 0.000001f);
          break;
        }
      }
    }
  }
  return std::clamp(out, 0.0f, 1.0f);
}

std::vector<InkChannelPlan> duotone_ink_channels(const doc::Duotone& duotone,
                                                 std::span<const float> gray_plane) {
  std::vector<InkChannelPlan> plans;
  for (const doc::DuotoneInk& ink : duotone.inks) {
    InkChannelPlan plan;
    plan.name = ink.name;
    plan.color = color::Color{color::ColorMode::Rgb, ink.color[0], ink.color[1], ink.color[2],
                              0.0f, 1.0f};
    plan.samples.reserve(gray_plane.size());
    for (float g : gray_plane) plan.samples.push_back(duotone_ink_coverage(g, ink.curve));
    plans.push_back(std::move(plan));
  }
  return plans;
}

}  // namespace av::engine
