#pragma once
// The engine's parameter enumerations: choices named by one word out of a
// fixed list. Each is read from its name (or a one-key object naming it with
// null) and written as its name; the names are declared once, below, in
// variant order. The choices that the document model already has (text
// caps, kerning, alignment and direction, gradient styles, subpath
// operations, fill rules) keep their declarations there; the warp style
// keeps the document's enumeration with the engine's spelling
// (doc::kWarpStyleIds).

#include <array>
#include <cstdint>
#include <string_view>

#include "json/enum_traits.h"

namespace av::engine {

// The kind of a lighting-effects light.
enum class LightKind : std::uint8_t { Spot, Point, Infinite };

// The tool of a liquify stroke: twelve stroke tools, then the three
// operations on the whole freeze mask.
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
  InvertFreeze,
};

// The flame render filter's choices.
enum class FlameType : std::uint8_t {
  OneFlameAlongPath,
  MultipleFlamesAlongPath,
  MultipleFlamesPathDirections,
  MultipleFlamesVariousLength,
  CandleLight,
  MultipleFlamesOneDirection,
};
enum class FlameStyle : std::uint8_t { Normal, Violent, Flat };
enum class FlameShape : std::uint8_t { Parallel, ToCenter, Spread, Oval, Pointed };

// The direction a corrected wide-angle constraint line must take.
enum class ConstraintOrientation : std::uint8_t { Free, Horizontal, Vertical };
// The lens model of the adaptive wide-angle correction.
enum class WideAngleModel : std::uint8_t { Auto, Fisheye, Perspective, FullSpherical };

// The colour replacement and background eraser tools.
enum class ColorSampling : std::uint8_t { Continuous, Once, BackgroundSwatch };
enum class ColorLimits : std::uint8_t { Discontiguous, Contiguous, FindEdges };
enum class ColorReplaceMode : std::uint8_t { Hue, Saturation, Color, Luminosity };

// What becomes of an opened document's embedded profile that differs from
// the working space of its colour model.
enum class ColorPolicy : std::uint8_t { Preserve, Convert, Off };

}  // namespace av::engine

template <>
struct av::json::EnumTraits<av::engine::LightKind> {
  static constexpr std::array<std::string_view, 3> names = {"spot", "point", "infinite"};
};
template <>
struct av::json::EnumTraits<av::engine::LiquifyTool> {
  static constexpr std::array<std::string_view, 15> names = {
      "forwardWarp", "reconstruct",    "smooth",    "twirlCw", "twirlCcw",
      "pucker",      "bloat",          "pushLeft",  "freeze",  "thaw",
      "lassoMask",   "reconstructAll", "freezeAll", "thawAll", "invertFreeze"};
};
template <>
struct av::json::EnumTraits<av::engine::FlameType> {
  static constexpr std::array<std::string_view, 6> names = {"oneFlameAlongPath",
                                                            "multipleFlamesAlongPath",
                                                            "multipleFlamesPathDirections",
                                                            "multipleFlamesVariousLength",
                                                            "candleLight",
                                                            "multipleFlamesOneDirection"};
};
template <>
struct av::json::EnumTraits<av::engine::FlameStyle> {
  static constexpr std::array<std::string_view, 3> names = {"normal", "violent", "flat"};
};
template <>
struct av::json::EnumTraits<av::engine::FlameShape> {
  static constexpr std::array<std::string_view, 5> names = {"parallel", "toCenter", "spread",
                                                            "oval", "pointed"};
};
template <>
struct av::json::EnumTraits<av::engine::ConstraintOrientation> {
  static constexpr std::array<std::string_view, 3> names = {"free", "horizontal", "vertical"};
};
template <>
struct av::json::EnumTraits<av::engine::WideAngleModel> {
  static constexpr std::array<std::string_view, 4> names = {"auto", "fisheye", "perspective",
                                                            "fullSpherical"};
};
template <>
struct av::json::EnumTraits<av::engine::ColorSampling> {
  static constexpr std::array<std::string_view, 3> names = {"continuous", "once",
                                                            "backgroundSwatch"};
};
template <>
struct av::json::EnumTraits<av::engine::ColorLimits> {
  static constexpr std::array<std::string_view, 3> names = {"discontiguous", "contiguous",
                                                            "findEdges"};
};
template <>
struct av::json::EnumTraits<av::engine::ColorReplaceMode> {
  static constexpr std::array<std::string_view, 4> names = {"hue", "saturation", "color",
                                                            "luminosity"};
};
template <>
struct av::json::EnumTraits<av::engine::ColorPolicy> {
  static constexpr std::array<std::string_view, 3> names = {"preserve", "convert", "off"};
};
