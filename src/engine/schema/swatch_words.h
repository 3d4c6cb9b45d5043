#pragma once
// The .aco form of swatch colours: each colour as four 16-bit words in the
// fixed-point scales of that format (a colour-book colour keeps the words it
// was read with).

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/schema/color_records.h"
#include "engine/schema/tool_presets.h"

namespace av::engine {

struct SwatchWords {
  std::string name;
  SwatchModel kind = SwatchModel::Rgb;  // the writer maps it to the file's colour space
  std::array<std::uint16_t, 4> words{};
  std::uint16_t book_space = 0;  // colour-book colours only
};

// One colour's words: RGB, HSB, CMYK as 0..65535; Lab as L x 100 (0..10000)
// and a, b x 100 (-12800..12700, two's complement); gray as ink,
// (1 - g) x 10000. A component that is not finite counts as 0.
SwatchWords swatch_colour_words(const Swatch& swatch);
// Every swatch of every group, group by group in stored order.
std::vector<SwatchWords> swatch_colour_words(std::span<const Group<Swatch>> groups);

}  // namespace av::engine
