#pragma once
// Colours as the parameter records carry them: the document colour, blend
// modes, gradients and tone records keep the document model's forms
// (doc/json_forms.h); this file adds the records of the preset library that
// hold colours: the gradient preset with its stop colours (which may follow
// the current foreground or background colour) and the swatch with its
// colour tagged by colour model.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/result.h"
#include "doc/fill.h"
#include "doc/json_forms.h"
#include "engine/schema/schema_family.h"
#include "json/enum_traits.h"
#include "json/error.h"
#include "json/fwd.h"

namespace av::engine {

// The colour of a gradient preset's stop: the current foreground or
// background colour, or a colour of its own (red, green, blue).
struct StopColor {
  struct Foreground {
    friend bool operator==(const Foreground&, const Foreground&) = default;
  };
  struct Background {
    friend bool operator==(const Background&, const Background&) = default;
  };
  struct Rgb {
    std::array<float, 3> c{};
    friend bool operator==(const Rgb&, const Rgb&) = default;
  };
  std::variant<Foreground, Background, Rgb> value;

  friend bool operator==(const StopColor&, const StopColor&) = default;
};

// [location, colour]; stops keep the order they were given in.
struct GradientPresetStop {
  float location = 0.0f;
  StopColor color;

  friend bool operator==(const GradientPresetStop&, const GradientPresetStop&) = default;
};

struct GradientPreset {
  std::string name;
  std::vector<GradientPresetStop> stops;
  std::vector<doc::OpacityStop> opacity;  // [location, opacity] pairs; absent: none

  friend bool operator==(const GradientPreset&, const GradientPreset&) = default;
};

enum class SwatchKind : std::uint8_t { Process = 0, Global = 1, Spot = 2 };

// The colour models of a swatch colour, in the order of its alternatives.
enum class SwatchModel : std::uint8_t { Rgb = 0, Hsb = 1, Cmyk = 2, Lab = 3, Gray = 4, Book = 5 };

// A swatch's colour, tagged by its model: {"model": "rgb", "values": [r, g, b]}.
struct SwatchColor {
  // No member initialiser here: the variant must see the first alternative
  // as default-constructible while SwatchColor is still incomplete (it is
  // value-initialised, so zero).
  struct Rgb {
    std::array<float, 3> values;
    friend bool operator==(const Rgb&, const Rgb&) = default;
  };
  struct Hsb {
    std::array<float, 3> values{};
    friend bool operator==(const Hsb&, const Hsb&) = default;
  };
  struct Cmyk {
    std::array<float, 4> values{};
    friend bool operator==(const Cmyk&, const Cmyk&) = default;
  };
  struct Lab {
    std::array<float, 3> values{};
    friend bool operator==(const Lab&, const Lab&) = default;
  };
  struct Gray {
    float value = 0.0f;
    friend bool operator==(const Gray&, const Gray&) = default;
  };
  // A colour-book colour: the book's colour space number and four raw
  // components, carried unchanged.
  struct Book {
    std::uint16_t space = 0;
    std::array<std::uint16_t, 4> values{};
    friend bool operator==(const Book&, const Book&) = default;
  };
  std::variant<Rgb, Hsb, Cmyk, Lab, Gray, Book> value;

  SwatchModel model() const noexcept { return static_cast<SwatchModel>(value.index()); }
  friend bool operator==(const SwatchColor&, const SwatchColor&) = default;
};

// A process swatch is written without "kind"; a missing "kind" reads as
// process.
struct Swatch {
  std::string name;
  SwatchColor color;
  SwatchKind kind = SwatchKind::Process;

  friend bool operator==(const Swatch&, const Swatch&) = default;
};

using doc::JsonResult;

json::Value gradient_preset_to_json_value(const GradientPreset& preset);
JsonResult<GradientPreset> gradient_preset_from_json_value(json::Value value);
JsonResult<std::vector<GradientPreset>> gradient_presets_from_json_value(json::Value value);
// The "stops" of a gradient preset alone.
JsonResult<std::vector<GradientPresetStop>> gradient_stops_from_json_value(json::Value value);

json::Value swatch_color_to_json_value(const SwatchColor& color);
JsonResult<SwatchColor> swatch_color_from_json_value(json::Value value);
// A colour model by its exact name ("rgb" ... "book"); any other text is an
// unknown variant listing the six.
JsonResult<SwatchModel> swatch_color_model_from_name(std::string_view name);
json::Value swatches_to_json_value(std::span<const Swatch> swatches);
JsonResult<std::vector<Swatch>> swatches_from_json_value(json::Value value);

// Colours, blend modes, gradients, tone records, gradient presets and
// swatches, for the round-trip fuzz target.
std::span<const SchemaFamily> color_schema_families();

}  // namespace av::engine

template <>
struct av::json::EnumTraits<av::engine::SwatchKind> {
  static constexpr std::array<std::string_view, 3> names = {"process", "global", "spot"};
};
template <>
struct av::json::EnumTraits<av::engine::SwatchModel> {
  static constexpr std::array<std::string_view, 6> names = {"rgb", "hsb",  "cmyk",
                                                            "lab", "gray", "book"};
};
