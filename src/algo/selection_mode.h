#pragma once
// How new coverage meets the existing selection, with its parameter names.

#include <array>
#include <cstdint>
#include <string_view>

#include "json/enum_traits.h"

namespace av::algo {

enum class SelectionCombineMode : std::uint8_t { Replace = 0, Add = 1, Subtract = 2, Intersect = 3 };

}  // namespace av::algo

template <>
struct av::json::EnumTraits<av::algo::SelectionCombineMode> {
  static constexpr std::array<std::string_view, 4> names = {"replace", "add", "subtract",
                                                            "intersect"};
};
