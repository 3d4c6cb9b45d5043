#pragma once
// Unit enumerations for the tests of the JSON layer: the parameter
// enumerations of commands that are not built yet (light kinds, liquify
// tools, flame and wide-angle choices, warp styles, the colour replacement
// tool's options). The command family that builds them declares its own
// beside its parameter records; here they give the enumeration rules many
// names to read.

#include <array>
#include <cstdint>
#include <string_view>

#include "json/enum_traits.h"

namespace av::json::test {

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

enum class ColorSampling : std::uint8_t { Continuous, Once, BackgroundSwatch };

enum class ColorLimits : std::uint8_t { Discontiguous, Contiguous, FindEdges };

enum class ColorReplaceMode : std::uint8_t { Hue, Saturation, Color, Luminosity };

}  // namespace av::json::test

template <>
struct av::json::EnumTraits<av::json::test::LightKind> {
  static constexpr std::array<std::string_view, 3> names = {"spot", "point", "infinite"};
};

template <>
struct av::json::EnumTraits<av::json::test::LiquifyTool> {
  static constexpr std::array<std::string_view, 15> names = {
      "forwardWarp", "reconstruct",    "smooth",    "twirlCw", "twirlCcw",
      "pucker",      "bloat",          "pushLeft",  "freeze",  "thaw",
      "lassoMask",   "reconstructAll", "freezeAll", "thawAll", "invertFreeze"};
};

template <>
struct av::json::EnumTraits<av::json::test::FlameType> {
  static constexpr std::array<std::string_view, 6> names = {"oneFlameAlongPath",
                                                            "multipleFlamesAlongPath",
                                                            "multipleFlamesPathDirections",
                                                            "multipleFlamesVariousLength",
                                                            "candleLight",
                                                            "multipleFlamesOneDirection"};
};

template <>
struct av::json::EnumTraits<av::json::test::FlameStyle> {
  static constexpr std::array<std::string_view, 3> names = {"normal", "violent", "flat"};
};

template <>
struct av::json::EnumTraits<av::json::test::FlameShape> {
  static constexpr std::array<std::string_view, 5> names = {"parallel", "toCenter", "spread",
                                                            "oval", "pointed"};
};

template <>
struct av::json::EnumTraits<av::json::test::ConstraintOrientation> {
  static constexpr std::array<std::string_view, 3> names = {"free", "horizontal", "vertical"};
};

template <>
struct av::json::EnumTraits<av::json::test::WideAngleModel> {
  static constexpr std::array<std::string_view, 4> names = {"auto", "fisheye", "perspective",
                                                            "fullSpherical"};
};

template <>
struct av::json::EnumTraits<av::json::test::WarpStyle> {
  static constexpr std::array<std::string_view, 17> names = {
      "none",  "custom",     "arc",        "arcLower", "arcUpper", "arch",
      "bulge", "shellLower", "shellUpper", "flag",     "wave",     "fish",
      "rise",  "fisheye",    "inflate",    "squeeze",  "twist"};
};

template <>
struct av::json::EnumTraits<av::json::test::ColorSampling> {
  static constexpr std::array<std::string_view, 3> names = {"continuous", "once",
                                                            "backgroundSwatch"};
};

template <>
struct av::json::EnumTraits<av::json::test::ColorLimits> {
  static constexpr std::array<std::string_view, 3> names = {"discontiguous", "contiguous",
                                                            "findEdges"};
};

template <>
struct av::json::EnumTraits<av::json::test::ColorReplaceMode> {
  static constexpr std::array<std::string_view, 4> names = {"hue", "saturation", "color",
                                                            "luminosity"};
};
