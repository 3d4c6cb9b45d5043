#pragma once
// The outline paint of a shape layer.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "doc/fill.h"
#include "json/enum_traits.h"

namespace av::doc {

// Where a stroke lies relative to the outline (note: the stroke effect's
// position enumeration lists Outside first).
enum class StrokeAlign : std::uint8_t { Inside = 0, Center = 1, Outside = 2 };
enum class LineCap : std::uint8_t { Butt = 0, Round = 1, Square = 2 };
enum class LineJoin : std::uint8_t { Miter = 0, Round = 1, Bevel = 2 };

struct ShapeStroke {
  float width = 1.0f;  // pixels
  Fill paint;
  float opacity = 1.0f;
  StrokeAlign align = StrokeAlign::Inside;
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  float miter_limit = 4.0f;
  std::vector<float> dashes;  // dash and gap lengths in multiples of width; empty = solid
  float dash_offset = 0.0f;

  friend bool operator==(const ShapeStroke&, const ShapeStroke&) = default;
};

std::string to_text(const ShapeStroke& s);

}  // namespace av::doc

template <>
struct av::json::EnumTraits<av::doc::StrokeAlign> {
  static constexpr std::array<std::string_view, 3> names = {"Inside", "Center", "Outside"};
};
template <>
struct av::json::EnumTraits<av::doc::LineCap> {
  static constexpr std::array<std::string_view, 3> names = {"Butt", "Round", "Square"};
};
template <>
struct av::json::EnumTraits<av::doc::LineJoin> {
  static constexpr std::array<std::string_view, 3> names = {"Miter", "Round", "Bevel"};
};
