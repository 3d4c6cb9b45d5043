#pragma once
// Gradient preset files (.grd, "8BGR" version 5): named gradients read from
// the file's descriptor, colours kept in the file's models.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "psd/io.h"

namespace av::io {

struct GrdColorStop {
  std::uint32_t kind = 0;  // 0 RGB, 1 HSB, 2 CMYK, 3 Lab, 4 gray, 5 foreground, 6 background
  std::array<float, 4> components{};
  float location = 0;
  float midpoint = 0.5f;
  bool operator==(const GrdColorStop&) const = default;
};

struct GrdOpacityStop {
  float location = 0;
  float opacity = 1;
  float midpoint = 0.5f;
  bool operator==(const GrdOpacityStop&) const = default;
};

struct GrdGradient {
  std::string name;
  bool noise = false;
  std::vector<GrdColorStop> color_stops;
  std::vector<GrdOpacityStop> opacity_stops;
  bool operator==(const GrdGradient&) const = default;
};

psd::PsdResult<std::vector<GrdGradient>> read_grd(psd::ByteView bytes);

}  // namespace av::io
