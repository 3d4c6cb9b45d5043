#pragma once
// How a document says what colour something is and how an area is painted:
// the document colour, the paint of fill layers and shape fills and strokes
// (`Fill`), and the stand-alone `Gradient` of layer effects. Plain values,
// deep-copied and compared field by field; nothing here renders.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "color/color.h"
#include "color/pixel_format.h"
#include "json/enum_traits.h"

namespace av::doc {

using color::Color;
using color::ColorMode;

enum class GradientStyle : std::uint8_t {
  Linear = 0,
  Radial = 1,
  Angle = 2,
  Reflected = 3,
  Diamond = 4
};
inline constexpr int kGradientStyleCount = 5;

// A colour stop at a location 0..1; the colour's alpha counts too.
struct ColorStop {
  float location = 0.0f;
  Color color;

  friend bool operator==(const ColorStop&, const ColorStop&) = default;
};

// Key of a float location in IEEE total order (-NaN < -inf < ... < -0 < +0 <
// ... < +inf < +NaN): stops sort by it, so that any location has one place.
inline std::int32_t total_order_key(float v) {
  const auto bits = std::bit_cast<std::int32_t>(v);
  return bits < 0 ? static_cast<std::int32_t>(bits ^ 0x7fffffff) : bits;
}

// Stable sort of gradient stops by their location in total order.
template <typename Stop, typename Location>
void sort_stops_by_location(std::vector<Stop>& stops, Location location) {
  std::stable_sort(stops.begin(), stops.end(), [&](const Stop& a, const Stop& b) {
    return total_order_key(location(a)) < total_order_key(location(b));
  });
}

// An opacity stop: location and opacity, both 0..1.
struct OpacityStop {
  float location = 0.0f;
  float opacity = 1.0f;

  friend bool operator==(const OpacityStop&, const OpacityStop&) = default;
};

// The paint of a fill layer, of a shape's interior and of a shape stroke.
struct Fill {
  struct Solid {
    Color color;
    friend bool operator==(const Solid&, const Solid&) = default;
  };
  // A live gradient. Stops keep the order the user made them in; evaluation
  // sorts copies. midpoints[i] belongs to the gap after the i-th colour stop
  // in location order (missing entries mean 0.5).
  struct Gradient {
    std::vector<ColorStop> stops;
    float angle = 90.0f;  // degrees, counter-clockwise on screen; 0 = left to right
    float scale = 1.0f;   // 1.0 = 100 %
    GradientStyle style = GradientStyle::Linear;
    bool reverse = false;
    std::vector<OpacityStop> opacity_stops;  // empty = fully opaque
    std::vector<float> midpoints;
    std::array<float, 2> offset{};  // fractions of the reference box
    bool dither = false;
    bool align = false;  // reference box = the layer's own extent
    friend bool operator==(const Gradient&, const Gradient&) = default;
  };
  // A reference to a pattern of the document's pattern list.
  struct Pattern {
    std::string name;
    float scale = 1.0f;
    std::string id;
    float angle = 0.0f;
    bool link = true;
    std::array<float, 2> phase{};
    friend bool operator==(const Pattern&, const Pattern&) = default;
  };
  enum class Kind : std::uint8_t { Solid = 0, Gradient = 1, Pattern = 2 };

  std::variant<Solid, Gradient, Pattern> paint;

  Kind kind() const noexcept { return static_cast<Kind>(paint.index()); }
  // Field-by-field equality: NaN never equal, 0.0 == -0.0, arrays in stored
  // order.
  friend bool operator==(const Fill&, const Fill&) = default;
};

// The stand-alone gradient of layer effects: the fill gradient's meanings
// without midpoints and dither, in its own field order.
struct Gradient {
  std::vector<ColorStop> stops;
  std::vector<OpacityStop> opacity_stops;
  GradientStyle style = GradientStyle::Linear;
  float angle = 90.0f;
  float scale = 1.0f;
  bool reverse = false;
  bool align = true;
  std::array<float, 2> offset{};

  friend bool operator==(const Gradient&, const Gradient&) = default;
};

Fill fill_clone(const Fill& fill);
bool fill_eq(const Fill& a, const Fill& b);
Gradient gradient_clone(const Gradient& gradient);

std::string to_text(const Color& c);
std::string to_text(const ColorStop& s);
std::string to_text(const OpacityStop& s);
std::string to_text(const Fill& f);
std::string to_text(const Gradient& g);

}  // namespace av::doc

template <>
struct av::json::EnumTraits<av::doc::GradientStyle> {
  static constexpr std::array<std::string_view, 5> names = {"Linear", "Radial", "Angle",
                                                            "Reflected", "Diamond"};
};
// The colour modes by the names the colour module gives them.
template <>
struct av::json::EnumTraits<av::color::ColorMode> {
  static constexpr std::span<const std::string_view> names = av::color::kColorModeNames;
};
