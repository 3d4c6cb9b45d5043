#pragma once
// Adjustments as data: which tonal or colour correction an adjustment layer
// applies, with every parameter. The compositor evaluates them; this module
// only holds them and builds the Levels lookup tables.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "doc/shared.h"
#include "json/enum_traits.h"

namespace av::doc {

// Which channels per_channel refers to: red, green, blue; cyan, magenta,
// yellow; or lightness, a, b.
enum class ChannelSpace : std::uint8_t { Rgb = 0, Cmyk = 1, Lab = 2 };

// Input and output points normalised to 0..1; gamma is the midtone divisor.
struct LevelsChannel {
  float in_black = 0.0f;
  float in_white = 1.0f;
  float gamma = 1.0f;
  float out_black = 0.0f;
  float out_white = 1.0f;

  friend bool operator==(const LevelsChannel&, const LevelsChannel&) = default;
};

struct CurvePoint {
  float input = 0.0f;
  float output = 0.0f;

  friend bool operator==(const CurvePoint&, const CurvePoint&) = default;
};

// One colour range of Hue/Saturation. bounds: four hue angles around the
// circle (influence rises from the first to the second, is full to the third
// and falls to nothing at the fourth).
struct HueRange {
  float hue = 0.0f;
  float saturation = 0.0f;
  float lightness = 0.0f;
  std::array<float, 4> bounds{};

  friend bool operator==(const HueRange&, const HueRange&) = default;
};

// A gradient-map stop: location 0..1 and an RGB colour 0..1.
using GradientMapStop = std::pair<float, std::array<float, 3>>;

struct Adjustment {
  struct BrightnessContrast {
    float brightness = 0.0f;
    float contrast = 0.0f;
    bool legacy = false;
    friend bool operator==(const BrightnessContrast&, const BrightnessContrast&) = default;
  };
  struct Levels {
    LevelsChannel master;
    std::array<LevelsChannel, 3> per_channel{};
    ChannelSpace space = ChannelSpace::Rgb;
    LevelsChannel black;
    friend bool operator==(const Levels&, const Levels&) = default;
  };
  struct Curves {
    std::vector<CurvePoint> master;
    std::array<std::vector<CurvePoint>, 3> per_channel;
    ChannelSpace space = ChannelSpace::Rgb;
    std::vector<CurvePoint> black;
    friend bool operator==(const Curves&, const Curves&) = default;
  };
  struct Exposure {
    float exposure = 0.0f;  // stops
    float offset = 0.0f;
    float gamma = 1.0f;
    friend bool operator==(const Exposure&, const Exposure&) = default;
  };
  struct Vibrance {
    float vibrance = 0.0f;    // percent
    float saturation = 0.0f;  // percent
    friend bool operator==(const Vibrance&, const Vibrance&) = default;
  };
  struct HueSaturation {
    float hue = 0.0f;
    float saturation = 0.0f;
    float lightness = 0.0f;
    bool colorize = false;
    std::array<HueRange, 6> ranges{};  // reds, yellows, greens, cyans, blues, magentas
    friend bool operator==(const HueSaturation&, const HueSaturation&) = default;
  };
  struct ColorBalance {
    std::array<float, 3> shadows{};
    std::array<float, 3> midtones{};
    std::array<float, 3> highlights{};
    bool preserve_luminosity = true;
    friend bool operator==(const ColorBalance&, const ColorBalance&) = default;
  };
  struct BlackWhite {
    std::array<float, 6> weights{};  // percent: reds, yellows, greens, cyans, blues, magentas
    std::optional<std::array<float, 3>> tint;
    friend bool operator==(const BlackWhite&, const BlackWhite&) = default;
  };
  struct PhotoFilter {
    std::array<float, 3> color{};
    float density = 0.0f;
    bool preserve_luminosity = true;
    friend bool operator==(const PhotoFilter&, const PhotoFilter&) = default;
  };
  struct ChannelMixer {
    // Rows: red, green, blue outputs; columns: red, green, blue weights and a
    // constant, as fractions. When monochrome, row 0 is the grey mix.
    std::array<std::array<float, 4>, 3> matrix{};
    bool monochrome = false;
    friend bool operator==(const ChannelMixer&, const ChannelMixer&) = default;
  };
  struct ColorLookup {
    std::string name;
    // size³ RGB triples, red index fastest; shared between copies.
    Shared<std::vector<float>> lut;
    std::uint32_t size = 0;
    bool tetrahedral = false;
    bool dither = false;
    friend bool operator==(const ColorLookup&, const ColorLookup&) = default;
  };
  struct Invert {
    friend bool operator==(const Invert&, const Invert&) = default;
  };
  struct Posterize {
    std::uint32_t levels = 4;
    friend bool operator==(const Posterize&, const Posterize&) = default;
  };
  struct Threshold {
    float level = 0.5f;
    friend bool operator==(const Threshold&, const Threshold&) = default;
  };
  struct GradientMap {
    std::vector<GradientMapStop> stops;
    bool reverse = false;
    bool dither = false;
    friend bool operator==(const GradientMap&, const GradientMap&) = default;
  };
  struct SelectiveColor {
    bool relative = true;
    // Cyan, magenta, yellow, black (percent) for reds, yellows, greens,
    // cyans, blues, magentas, whites, neutrals, blacks.
    std::array<std::array<float, 4>, 9> adjustments{};
    friend bool operator==(const SelectiveColor&, const SelectiveColor&) = default;
  };
  // A PSD adjustment block of a kind not modelled here, kept unchanged.
  struct Unsupported {
    std::string psd_key;
    std::vector<std::uint8_t> raw;
    friend bool operator==(const Unsupported&, const Unsupported&) = default;
  };

  enum class Kind : std::uint8_t {
    BrightnessContrast = 0,
    Levels = 1,
    Curves = 2,
    Exposure = 3,
    Vibrance = 4,
    HueSaturation = 5,
    ColorBalance = 6,
    BlackWhite = 7,
    PhotoFilter = 8,
    ChannelMixer = 9,
    ColorLookup = 10,
    Invert = 11,
    Posterize = 12,
    Threshold = 13,
    GradientMap = 14,
    SelectiveColor = 15,
    Unsupported = 16,
  };
  static constexpr int kKindCount = 17;

  std::variant<BrightnessContrast, Levels, Curves, Exposure, Vibrance, HueSaturation, ColorBalance,
               BlackWhite, PhotoFilter, ChannelMixer, ColorLookup, Invert, Posterize, Threshold,
               GradientMap, SelectiveColor, Unsupported>
      params;

  Kind kind() const noexcept { return static_cast<Kind>(params.index()); }
  friend bool operator==(const Adjustment&, const Adjustment&) = default;
};

// "BrightnessContrast" ... "Unsupported", the names of the JSON form.
std::string_view adjustment_kind_name(Adjustment::Kind kind) noexcept;

inline constexpr std::size_t kLevelsTableSize = 4096;

// 4096 entries: entry i = F_channel(F_master(i / 4095)), each stage with the
// optional quantisation to `levels` levels (255 for 8-bit documents, 32768
// for 16-bit) and a slope limit near black for brightening gammas.
std::vector<float> build_levels_table(const LevelsChannel& channel, const LevelsChannel& master,
                                      std::optional<float> levels);
// The 32-bit float variant: sign-preserving power, no clamping between the
// stages, the final value clamped to 0..1.
std::vector<float> build_levels_table_float(const LevelsChannel& channel,
                                            const LevelsChannel& master);

// Normalises the four bounds of a hue range (non-finite input gives
// (-45, -15, 15, 45)); the middle of the range ends in [-30, 330).
std::array<float, 4> hue_range_bounds_normalized(std::array<float, 4> bounds);

std::string to_text(const LevelsChannel& c);
std::string to_text(const CurvePoint& p);
std::string to_text(const HueRange& r);
std::string to_text(const Adjustment& a);

}  // namespace av::doc

template <>
struct av::json::EnumTraits<av::doc::ChannelSpace> {
  static constexpr std::array<std::string_view, 3> names = {"Rgb", "Cmyk", "Lab"};
};
