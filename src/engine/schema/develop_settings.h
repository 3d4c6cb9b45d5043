#pragma once
// Camera-raw develop settings: the parameter object of the camera-raw
// filter, the Raw Develop window's settings and the PSD camera-raw mapping
// all read and write this one form. Every field has a default, so {} (or [])
// is the neutral develop; nothing is range-checked or clamped on reading.
//
// Heavy (the record declarations): include in .cpp files and tests.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "engine/schema/schema_family.h"
#include "json/error.h"
#include "json/record.h"
#include "json/value.h"

namespace av::engine {

// One colour grading wheel; every field 0 when absent.
struct Wheel {
  float hue = 0.0f;  // degrees
  float sat = 0.0f;
  float lum = 0.0f;

  friend bool operator==(const Wheel&, const Wheel&) = default;
};

// The hue bands of the HSL mixer, by index: red, orange, yellow, green,
// aqua, blue, purple, magenta.
using BandArray = std::array<float, 8>;
// [input, output] points in the order given; empty means no curve.
using PointCurve = std::vector<std::array<float, 2>>;

struct CameraRaw {
  float temperature = 0.0f;
  float tint = 0.0f;
  float exposure = 0.0f;
  float contrast = 0.0f;
  float highlights = 0.0f;
  float shadows = 0.0f;
  float whites = 0.0f;
  float blacks = 0.0f;
  float texture = 0.0f;
  float clarity = 0.0f;
  float dehaze = 0.0f;
  float vibrance = 0.0f;
  float saturation = 0.0f;
  float curve_highlights = 0.0f;
  float curve_lights = 0.0f;
  float curve_darks = 0.0f;
  float curve_shadows = 0.0f;
  std::array<float, 3> curve_splits{25.0f, 50.0f, 75.0f};
  PointCurve point_curve;
  PointCurve point_curve_red;
  PointCurve point_curve_green;
  PointCurve point_curve_blue;
  BandArray hsl_hue{};
  BandArray hsl_sat{};
  BandArray hsl_lum{};
  Wheel grade_shadows;
  Wheel grade_midtones;
  Wheel grade_highlights;
  Wheel grade_global;
  float grade_blending = 50.0f;
  float grade_balance = 0.0f;
  float sharpen_amount = 0.0f;
  float sharpen_radius = 1.0f;
  float sharpen_detail = 25.0f;
  float sharpen_masking = 0.0f;
  float noise_luminance = 0.0f;
  float noise_luminance_detail = 50.0f;
  float noise_color = 0.0f;
  float noise_color_detail = 50.0f;
  float grain_amount = 0.0f;
  float grain_size = 25.0f;
  float grain_roughness = 50.0f;
  float vignette_amount = 0.0f;
  float vignette_midpoint = 50.0f;
  float vignette_roundness = 0.0f;
  float vignette_feather = 50.0f;
  float vignette_highlights = 0.0f;
  // Any text; the develop step knows "colorPriority" and "paintOverlay"
  // (exactly) and takes every other text for highlight priority.
  std::string vignette_style = "highlightPriority";
  std::uint32_t seed = 0;    // of the grain noise
  float pixel_scale = 1.0f;  // the develop step scales the grain by it

  friend bool operator==(const CameraRaw&, const CameraRaw&) = default;
};

namespace schema_codec {

inline constexpr auto kWheelRecord =
    json::record<Wheel>("Wheel", json::defaulted("hue", &Wheel::hue),
                        json::defaulted("sat", &Wheel::sat), json::defaulted("lum", &Wheel::lum));

using C = CameraRaw;
inline constexpr auto kCameraRawRecord = json::record<CameraRaw>(
    "CameraRaw", json::defaulted("temperature", &C::temperature), json::defaulted("tint", &C::tint),
    json::defaulted("exposure", &C::exposure), json::defaulted("contrast", &C::contrast),
    json::defaulted("highlights", &C::highlights), json::defaulted("shadows", &C::shadows),
    json::defaulted("whites", &C::whites), json::defaulted("blacks", &C::blacks),
    json::defaulted("texture", &C::texture), json::defaulted("clarity", &C::clarity),
    json::defaulted("dehaze", &C::dehaze), json::defaulted("vibrance", &C::vibrance),
    json::defaulted("saturation", &C::saturation),
    json::defaulted("curveHighlights", &C::curve_highlights),
    json::defaulted("curveLights", &C::curve_lights),
    json::defaulted("curveDarks", &C::curve_darks),
    json::defaulted("curveShadows", &C::curve_shadows),
    json::defaulted("curveSplits", &C::curve_splits),
    json::defaulted("pointCurve", &C::point_curve),
    json::defaulted("pointCurveRed", &C::point_curve_red),
    json::defaulted("pointCurveGreen", &C::point_curve_green),
    json::defaulted("pointCurveBlue", &C::point_curve_blue), json::defaulted("hslHue", &C::hsl_hue),
    json::defaulted("hslSat", &C::hsl_sat), json::defaulted("hslLum", &C::hsl_lum),
    json::defaulted("gradeShadows", &C::grade_shadows),
    json::defaulted("gradeMidtones", &C::grade_midtones),
    json::defaulted("gradeHighlights", &C::grade_highlights),
    json::defaulted("gradeGlobal", &C::grade_global),
    json::defaulted("gradeBlending", &C::grade_blending),
    json::defaulted("gradeBalance", &C::grade_balance),
    json::defaulted("sharpenAmount", &C::sharpen_amount),
    json::defaulted("sharpenRadius", &C::sharpen_radius),
    json::defaulted("sharpenDetail", &C::sharpen_detail),
    json::defaulted("sharpenMasking", &C::sharpen_masking),
    json::defaulted("noiseLuminance", &C::noise_luminance),
    json::defaulted("noiseLuminanceDetail", &C::noise_luminance_detail),
    json::defaulted("noiseColor", &C::noise_color),
    json::defaulted("noiseColorDetail", &C::noise_color_detail),
    json::defaulted("grainAmount", &C::grain_amount), json::defaulted("grainSize", &C::grain_size),
    json::defaulted("grainRoughness", &C::grain_roughness),
    json::defaulted("vignetteAmount", &C::vignette_amount),
    json::defaulted("vignetteMidpoint", &C::vignette_midpoint),
    json::defaulted("vignetteRoundness", &C::vignette_roundness),
    json::defaulted("vignetteFeather", &C::vignette_feather),
    json::defaulted("vignetteHighlights", &C::vignette_highlights),
    json::defaulted("vignetteStyle", &C::vignette_style), json::defaulted("seed", &C::seed),
    json::defaulted("pixelScale", &C::pixel_scale));

}  // namespace schema_codec

// The one reader of develop settings: an object by key, a list by position
// (missing trailing fields at their defaults), anything else "invalid type:
// ..., expected struct CameraRaw". The camera-raw command prefixes a failure
// with "bad params: ".
core::Result<CameraRaw, json::Error> camera_raw_from_json_value(json::Value value);
json::Value camera_raw_to_json_value(const CameraRaw& settings);
core::Result<Wheel, json::Error> wheel_from_json_value(json::Value value);

std::span<const SchemaFamily> develop_schema_families();

}  // namespace av::engine

template <>
struct av::json::Codec<av::engine::Wheel>
    : av::json::RecordCodec<av::engine::schema_codec::kWheelRecord> {};
template <>
struct av::json::Codec<av::engine::CameraRaw>
    : av::json::RecordCodec<av::engine::schema_codec::kCameraRawRecord> {};
