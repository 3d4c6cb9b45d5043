#pragma once
// Layer effects as data: the layer's effect container and the ten effect
// kinds with their records. The compositor renders them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "doc/adjustment.h"
#include "doc/blend_mode.h"
#include "doc/fill.h"
#include "doc/shared.h"
#include "json/enum_traits.h"

namespace av::doc {

// The switch, blend mode and opacity every effect but Bevel and Emboss has.
struct FxCommon {
  bool enabled = true;
  BlendMode blend = BlendMode::Normal;
  float opacity = 1.0f;  // fraction

  friend bool operator==(const FxCommon&, const FxCommon&) = default;
};

// An effect's transfer curve: the identity, or named points.
struct Contour {
  struct Linear {
    friend bool operator==(const Linear&, const Linear&) = default;
  };
  struct Custom {
    std::string name;
    std::vector<CurvePoint> points;
    friend bool operator==(const Custom&, const Custom&) = default;
  };
  enum class Kind : std::uint8_t { Linear = 0, Custom = 1 };

  std::variant<Linear, Custom> curve;

  Kind kind() const noexcept { return static_cast<Kind>(curve.index()); }
  friend bool operator==(const Contour&, const Contour&) = default;
};

// What fills a glow or a stroke.
struct FxPaint {
  struct Pattern {
    std::string name;
    std::string id;
    float scale = 1.0f;
    friend bool operator==(const Pattern&, const Pattern&) = default;
  };
  enum class Kind : std::uint8_t { Color = 0, Gradient = 1, Pattern = 2 };

  std::variant<Color, Gradient, Pattern> paint;

  Kind kind() const noexcept { return static_cast<Kind>(paint.index()); }
  friend bool operator==(const FxPaint&, const FxPaint&) = default;
};

enum class GlowTechnique : std::uint8_t { Softer = 0, Precise = 1 };
enum class GlowOrigin : std::uint8_t { Center = 0, Edge = 1 };
// Note the order: shape-stroke alignment lists Inside first.
enum class StrokePosition : std::uint8_t { Outside = 0, Inside = 1, Center = 2 };
enum class BevelStyle : std::uint8_t {
  OuterBevel = 0,
  InnerBevel = 1,
  Emboss = 2,
  PillowEmboss = 3,
  StrokeEmboss = 4
};
enum class BevelTechnique : std::uint8_t { Smooth = 0, ChiselHard = 1, ChiselSoft = 2 };

// Drop and inner shadow. Percentages are fractions; angles degrees; sizes
// and distances pixels.
struct Shadow {
  FxCommon common;
  Color color;
  float angle = 120.0f;
  bool use_global_light = true;
  float distance = 5.0f;
  float spread = 0.0f;  // the choke of an inner shadow
  float size = 5.0f;
  Contour contour;
  bool anti_alias = false;
  float noise = 0.0f;
  bool knocks_out = true;

  friend bool operator==(const Shadow&, const Shadow&) = default;
};

// Outer and inner glow.
struct Glow {
  FxCommon common;
  FxPaint paint;
  GlowTechnique technique = GlowTechnique::Softer;
  float spread = 0.0f;
  float size = 5.0f;
  Contour contour;
  bool anti_alias = false;
  float range = 0.5f;
  float jitter = 0.0f;
  float noise = 0.0f;
  GlowOrigin source = GlowOrigin::Edge;

  friend bool operator==(const Glow&, const Glow&) = default;
};

struct StrokeFx {
  FxCommon common;
  float size = 3.0f;
  StrokePosition position = StrokePosition::Outside;
  FxPaint paint;

  friend bool operator==(const StrokeFx&, const StrokeFx&) = default;
};

struct Satin {
  FxCommon common;
  Color color;
  float angle = 19.0f;
  float distance = 11.0f;
  float size = 14.0f;
  Contour contour;
  bool anti_alias = true;
  bool invert = true;

  friend bool operator==(const Satin&, const Satin&) = default;
};

struct BevelContour {
  Contour contour;
  float range = 0.5f;
  bool anti_alias = false;

  friend bool operator==(const BevelContour&, const BevelContour&) = default;
};

struct BevelTexture {
  std::string name;
  std::string id;
  float scale = 1.0f;
  float depth = 1.0f;
  bool invert = false;
  bool link = true;
  std::array<float, 2> phase{};

  friend bool operator==(const BevelTexture&, const BevelTexture&) = default;
};

// Bevel and Emboss: its own switch instead of FxCommon.
struct Bevel {
  bool enabled = true;
  BevelStyle style = BevelStyle::InnerBevel;
  BevelTechnique technique = BevelTechnique::Smooth;
  float depth = 1.0f;
  bool up = true;
  float size = 5.0f;
  float soften = 0.0f;
  float angle = 120.0f;
  float altitude = 30.0f;
  bool use_global_light = true;
  Contour gloss_contour;
  FxCommon highlight;
  Color highlight_color{color::ColorMode::Rgb, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f};
  FxCommon shadow;
  Color shadow_color;
  std::optional<BevelContour> contour;
  std::optional<BevelTexture> texture;

  friend bool operator==(const Bevel&, const Bevel&) = default;
};

struct Effect {
  struct DropShadow : Shadow {};
  struct InnerShadow : Shadow {};
  struct OuterGlow : Glow {};
  struct InnerGlow : Glow {};
  struct Stroke : StrokeFx {};
  struct ColorOverlay {
    FxCommon common;
    Color color;
    friend bool operator==(const ColorOverlay&, const ColorOverlay&) = default;
  };
  struct GradientOverlay {
    FxCommon common;
    Gradient gradient;
    bool dither = false;
    friend bool operator==(const GradientOverlay&, const GradientOverlay&) = default;
  };
  struct PatternOverlay {
    FxCommon common;
    std::string name;
    std::string id;
    float scale = 1.0f;
    float angle = 0.0f;
    bool link = true;
    std::array<float, 2> phase{};
    friend bool operator==(const PatternOverlay&, const PatternOverlay&) = default;
  };
  struct Satin : doc::Satin {};
  struct BevelEmboss : Bevel {};

  enum class Kind : std::uint8_t {
    DropShadow = 0,
    InnerShadow = 1,
    OuterGlow = 2,
    InnerGlow = 3,
    Stroke = 4,
    ColorOverlay = 5,
    GradientOverlay = 6,
    PatternOverlay = 7,
    Satin = 8,
    BevelEmboss = 9,
  };
  static constexpr int kKindCount = 10;

  std::variant<DropShadow, InnerShadow, OuterGlow, InnerGlow, Stroke, ColorOverlay, GradientOverlay,
               PatternOverlay, Satin, BevelEmboss>
      fx;

  Kind kind() const noexcept { return static_cast<Kind>(fx.index()); }
  // The effect's own switch (Bevel's `enabled`, else its FxCommon's).
  bool enabled() const noexcept;
  friend bool operator==(const Effect&, const Effect&) = default;
};

// The layer's layer style.
struct Effects {
  bool enabled = true;
  std::vector<Effect> items;                       // stored order; any kind may repeat
  SharedBytes psd_raw;                             // kept PSD effects block (absent: null)
  std::optional<std::array<double, 2>> reference;  // effects reference point

  friend bool operator==(const Effects&, const Effects&) = default;
};

// Copies: strings, lists and gradients are copied; psd_raw is shared.
Effects effects_clone(const Effects& effects);
Glow glow_clone(const Glow& glow);

std::string to_text(const FxCommon& v);
std::string to_text(const Contour& v);
std::string to_text(const FxPaint& v);
std::string to_text(const Effect& v);
std::string to_text(const Effects& v);

}  // namespace av::doc

template <>
struct av::json::EnumTraits<av::doc::GlowTechnique> {
  static constexpr std::array<std::string_view, 2> names = {"Softer", "Precise"};
};
template <>
struct av::json::EnumTraits<av::doc::GlowOrigin> {
  static constexpr std::array<std::string_view, 2> names = {"Center", "Edge"};
};
template <>
struct av::json::EnumTraits<av::doc::StrokePosition> {
  static constexpr std::array<std::string_view, 3> names = {"Outside", "Inside", "Center"};
};
template <>
struct av::json::EnumTraits<av::doc::BevelStyle> {
  static constexpr std::array<std::string_view, 5> names = {"OuterBevel", "InnerBevel", "Emboss",
                                                            "PillowEmboss", "StrokeEmboss"};
};
template <>
struct av::json::EnumTraits<av::doc::BevelTechnique> {
  static constexpr std::array<std::string_view, 3> names = {"Smooth", "ChiselHard", "ChiselSoft"};
};
