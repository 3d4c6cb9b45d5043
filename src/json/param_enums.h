#pragma once
// The enumerations of the engine's parameter records whose JSON form is the
// variant's name: light kinds, liquify tools, flame render choices, wide-angle
// constraints and models, warp styles, character and paragraph settings,
// gradient styles, path operations and fill rules, and the colour
// replacement tool's options. Names are compared byte for byte (case
// matters); the enumerators are in declaration order, which is also the order
// of the names listed in an unknown-variant error.
//
// Each X has:
//   - EnumTraits<X> (so Codec<X> reads and writes it by name, see codec.h);
//   - x_from_variant(name, content): the step after a reader has split a
//     value into a name and an optional content (which must be null);
//   - enum_name(X) for the written name (codec.h).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "json/error.h"
#include "json/fwd.h"
#include "json/value.h"

namespace av::json::params {

enum class LightKind : std::uint8_t { Spot, Point, Infinite };

enum class LiquifyTool : std::uint8_t {
  ForwardWarp,
  Reconstruct,
  Smooth,
  TwirlCw,
  TwirlCcw,
  Pucker,
  Bloat,
  PushLeft,
  Freeze,
  Thaw,
  LassoMask,
  ReconstructAll,
  FreezeAll,
  ThawAll,
  InvertFreeze
};

enum class FlameType : std::uint8_t {
  OneFlameAlongPath,
  MultipleFlamesAlongPath,
  MultipleFlamesPathDirections,
  MultipleFlamesVariousLength,
  CandleLight,
  MultipleFlamesOneDirection
};

enum class FlameStyle : std::uint8_t { Normal, Violent, Flat };

enum class FlameShape : std::uint8_t { Parallel, ToCenter, Spread, Oval, Pointed };

enum class ConstraintOrientation : std::uint8_t { Free, Horizontal, Vertical };

enum class WideAngleModel : std::uint8_t { Auto, Fisheye, Perspective, FullSpherical };

enum class WarpStyle : std::uint8_t {
  None,
  Custom,
  Arc,
  ArcLower,
  ArcUpper,
  Arch,
  Bulge,
  ShellLower,
  ShellUpper,
  Flag,
  Wave,
  Fish,
  Rise,
  Fisheye,
  Inflate,
  Squeeze,
  Twist
};

enum class CapsStyle : std::uint8_t { Normal, SmallCaps, AllCaps };

enum class KerningMode : std::uint8_t { Metrics, Optical, Off };

enum class ParagraphAlignment : std::uint8_t {
  Left,
  Center,
  Right,
  JustifyLeft,
  JustifyCenter,
  JustifyRight,
  JustifyAll
};

enum class TextDirection : std::uint8_t { Auto, Ltr, Rtl };

enum class GradientStyle : std::uint8_t { Linear, Radial, Angle, Reflected, Diamond };

enum class SubpathOp : std::uint8_t { Combine, Subtract, Intersect, Exclude, Join };

enum class FillRule : std::uint8_t { NonZero, EvenOdd };

enum class ColorSampling : std::uint8_t { Continuous, Once, BackgroundSwatch };

enum class ColorLimits : std::uint8_t { Discontiguous, Contiguous, FindEdges };

enum class ColorReplaceMode : std::uint8_t { Hue, Saturation, Color, Luminosity };

core::Result<LightKind, Error> light_kind_from_variant(std::string name,
                                                       std::optional<Value> content,
                                                       Source source = Source::Tree);

core::Result<LiquifyTool, Error> liquify_tool_from_variant(std::string name,
                                                           std::optional<Value> content,
                                                           Source source = Source::Tree);

core::Result<FlameType, Error> flame_type_from_variant(std::string name,
                                                       std::optional<Value> content,
                                                       Source source = Source::Tree);

core::Result<FlameStyle, Error> flame_style_from_variant(std::string name,
                                                         std::optional<Value> content,
                                                         Source source = Source::Tree);

core::Result<FlameShape, Error> flame_shape_from_variant(std::string name,
                                                         std::optional<Value> content,
                                                         Source source = Source::Tree);

core::Result<ConstraintOrientation, Error> constraint_orientation_from_variant(
    std::string name, std::optional<Value> content, Source source = Source::Tree);

core::Result<WideAngleModel, Error> wide_angle_model_from_variant(std::string name,
                                                                  std::optional<Value> content,
                                                                  Source source = Source::Tree);

core::Result<WarpStyle, Error> warp_style_from_variant(std::string name,
                                                       std::optional<Value> content,
                                                       Source source = Source::Tree);

core::Result<CapsStyle, Error> caps_style_from_variant(std::string name,
                                                       std::optional<Value> content,
                                                       Source source = Source::Tree);

core::Result<KerningMode, Error> kerning_mode_from_variant(std::string name,
                                                           std::optional<Value> content,
                                                           Source source = Source::Tree);

core::Result<ParagraphAlignment, Error> paragraph_alignment_from_variant(
    std::string name, std::optional<Value> content, Source source = Source::Tree);

core::Result<TextDirection, Error> text_direction_from_variant(std::string name,
                                                               std::optional<Value> content,
                                                               Source source = Source::Tree);

core::Result<GradientStyle, Error> gradient_style_from_variant(std::string name,
                                                               std::optional<Value> content,
                                                               Source source = Source::Tree);

core::Result<SubpathOp, Error> subpath_op_from_variant(std::string name,
                                                       std::optional<Value> content,
                                                       Source source = Source::Tree);

core::Result<FillRule, Error> fill_rule_from_variant(std::string name, std::optional<Value> content,
                                                     Source source = Source::Tree);

core::Result<ColorSampling, Error> color_sampling_from_variant(std::string name,
                                                               std::optional<Value> content,
                                                               Source source = Source::Tree);

core::Result<ColorLimits, Error> color_limits_from_variant(std::string name,
                                                           std::optional<Value> content,
                                                           Source source = Source::Tree);

core::Result<ColorReplaceMode, Error> color_replace_mode_from_variant(std::string name,
                                                                      std::optional<Value> content,
                                                                      Source source = Source::Tree);

// The colour replacement and background eraser tools' readers.
core::Result<ColorSampling, Error> color_sampling_from_json_value(Value v);
core::Result<ColorLimits, Error> color_limits_from_json_value(Value v);

}  // namespace av::json::params

namespace av::json {

template <>
struct EnumTraits<params::LightKind> {
  static constexpr std::string_view name = "LightKind";
  static constexpr std::array<std::string_view, 3> names = {"spot", "point", "infinite"};
};

template <>
struct EnumTraits<params::LiquifyTool> {
  static constexpr std::string_view name = "LiquifyTool";
  static constexpr std::array<std::string_view, 15> names = {
      "forwardWarp", "reconstruct",    "smooth",    "twirlCw", "twirlCcw",
      "pucker",      "bloat",          "pushLeft",  "freeze",  "thaw",
      "lassoMask",   "reconstructAll", "freezeAll", "thawAll", "invertFreeze"};
};

template <>
struct EnumTraits<params::FlameType> {
  static constexpr std::string_view name = "FlameType";
  static constexpr std::array<std::string_view, 6> names = {"oneFlameAlongPath",
                                                            "multipleFlamesAlongPath",
                                                            "multipleFlamesPathDirections",
                                                            "multipleFlamesVariousLength",
                                                            "candleLight",
                                                            "multipleFlamesOneDirection"};
};

template <>
struct EnumTraits<params::FlameStyle> {
  static constexpr std::string_view name = "FlameStyle";
  static constexpr std::array<std::string_view, 3> names = {"normal", "violent", "flat"};
};

template <>
struct EnumTraits<params::FlameShape> {
  static constexpr std::string_view name = "FlameShape";
  static constexpr std::array<std::string_view, 5> names = {"parallel", "toCenter", "spread",
                                                            "oval", "pointed"};
};

template <>
struct EnumTraits<params::ConstraintOrientation> {
  static constexpr std::string_view name = "ConstraintOrientation";
  static constexpr std::array<std::string_view, 3> names = {"free", "horizontal", "vertical"};
};

template <>
struct EnumTraits<params::WideAngleModel> {
  static constexpr std::string_view name = "WideAngleModel";
  static constexpr std::array<std::string_view, 4> names = {"auto", "fisheye", "perspective",
                                                            "fullSpherical"};
};

template <>
struct EnumTraits<params::WarpStyle> {
  static constexpr std::string_view name = "WarpStyle";
  static constexpr std::array<std::string_view, 17> names = {
      "none",  "custom",     "arc",        "arcLower", "arcUpper", "arch",
      "bulge", "shellLower", "shellUpper", "flag",     "wave",     "fish",
      "rise",  "fisheye",    "inflate",    "squeeze",  "twist"};
};

template <>
struct EnumTraits<params::CapsStyle> {
  static constexpr std::string_view name = "CapsStyle";
  static constexpr std::array<std::string_view, 3> names = {"Normal", "SmallCaps", "AllCaps"};
};

template <>
struct EnumTraits<params::KerningMode> {
  static constexpr std::string_view name = "KerningMode";
  static constexpr std::array<std::string_view, 3> names = {"Metrics", "Optical", "Off"};
};

template <>
struct EnumTraits<params::ParagraphAlignment> {
  static constexpr std::string_view name = "ParagraphAlignment";
  static constexpr std::array<std::string_view, 7> names = {
      "Left", "Center", "Right", "JustifyLeft", "JustifyCenter", "JustifyRight", "JustifyAll"};
};

template <>
struct EnumTraits<params::TextDirection> {
  static constexpr std::string_view name = "TextDirection";
  static constexpr std::array<std::string_view, 3> names = {"Auto", "Ltr", "Rtl"};
};

template <>
struct EnumTraits<params::GradientStyle> {
  static constexpr std::string_view name = "GradientStyle";
  static constexpr std::array<std::string_view, 5> names = {"Linear", "Radial", "Angle",
                                                            "Reflected", "Diamond"};
};

template <>
struct EnumTraits<params::SubpathOp> {
  static constexpr std::string_view name = "SubpathOp";
  static constexpr std::array<std::string_view, 5> names = {"Combine", "Subtract", "Intersect",
                                                            "Exclude", "Join"};
};

template <>
struct EnumTraits<params::FillRule> {
  static constexpr std::string_view name = "FillRule";
  static constexpr std::array<std::string_view, 2> names = {"NonZero", "EvenOdd"};
};

template <>
struct EnumTraits<params::ColorSampling> {
  static constexpr std::string_view name = "ColorSampling";
  static constexpr std::array<std::string_view, 3> names = {"continuous", "once",
                                                            "backgroundSwatch"};
};

template <>
struct EnumTraits<params::ColorLimits> {
  static constexpr std::string_view name = "ColorLimits";
  static constexpr std::array<std::string_view, 3> names = {"discontiguous", "contiguous",
                                                            "findEdges"};
};

template <>
struct EnumTraits<params::ColorReplaceMode> {
  static constexpr std::string_view name = "ColorReplaceMode";
  static constexpr std::array<std::string_view, 4> names = {"hue", "saturation", "color",
                                                            "luminosity"};
};

}  // namespace av::json
