#pragma once
// JSON forms of the brush settings and their sections (declarations for the
// JSON layer). Heavy: include in .cpp files and tests.

#include "doc/blend_mode.h"
#include "engine/schema/brush_settings.h"
#include "engine/schema/style_record_codecs.h"
#include "json/record.h"
#include "json/variant.h"

namespace av::engine::schema_codec {

using json::defaulted;
using json::required;

inline constexpr auto kDynamicRecord = json::record<Dynamic>(
    "Dynamic", defaulted("jitter", &Dynamic::jitter), defaulted("control", &Dynamic::control),
    defaulted("fadeSteps", &Dynamic::fade_steps), defaulted("minimum", &Dynamic::minimum));

}  // namespace av::engine::schema_codec

template <>
struct av::json::Codec<av::engine::Dynamic>
    : av::json::RecordCodec<av::engine::schema_codec::kDynamicRecord> {};

namespace av::engine::schema_codec {

// The round tip is the bare name "round"; a sampled tip {"sampled": tile}.
inline constexpr auto kBrushTipVariant =
    json::tagged<BrushTip>(&BrushTip::shape, json::unit<BrushTip::Round>("round"),
                           json::newtype<GrayTile>("sampled"));

// The procedural data is named "procedural" in JSON; errors of its array form
// and of another kind in its place (text only) name it as the variant of
// Pattern.
inline constexpr auto kProceduralRecord = json::record<Pattern::Procedural>(
    "variant Pattern::Procedural", required("style", &Pattern::Procedural::style),
    required("size", &Pattern::Procedural::size), required("seed", &Pattern::Procedural::seed));

// From a value the procedural data must be an object; from text (read token
// by token) it may also be the array of its three fields.
inline constexpr auto kPatternVariant = json::tagged<Pattern>(
    &Pattern::source,
    json::StructAlt<Pattern::Procedural, std::remove_cvref_t<decltype(kProceduralRecord)>>{
        "procedural", kProceduralRecord},
    json::newtype<GrayTile>("tile"));

}  // namespace av::engine::schema_codec

template <>
struct av::json::Codec<av::engine::BrushTip>
    : av::json::StreamVariantCodec<av::engine::schema_codec::kBrushTipVariant> {};
template <>
struct av::json::Codec<av::engine::Pattern>
    : av::json::StreamVariantCodec<av::engine::schema_codec::kPatternVariant> {};

namespace av::engine::schema_codec {

inline constexpr auto kShapeDynamicsRecord = json::record<ShapeDynamics>(
    "ShapeDynamics", defaulted("enabled", &ShapeDynamics::enabled),
    defaulted("size", &ShapeDynamics::size), defaulted("tiltScale", &ShapeDynamics::tilt_scale),
    defaulted("angle", &ShapeDynamics::angle), defaulted("roundness", &ShapeDynamics::roundness),
    defaulted("flipXJitter", &ShapeDynamics::flip_x_jitter),
    defaulted("flipYJitter", &ShapeDynamics::flip_y_jitter),
    defaulted("brushProjection", &ShapeDynamics::brush_projection));

inline constexpr auto kScatteringRecord = json::record<Scattering>(
    "Scattering", defaulted("enabled", &Scattering::enabled),
    defaulted("scatter", &Scattering::scatter), defaulted("bothAxes", &Scattering::both_axes),
    defaulted("count", &Scattering::count), defaulted("countJitter", &Scattering::count_jitter));

inline constexpr auto kTextureRecord = json::record<Texture>(
    "Texture", defaulted("enabled", &Texture::enabled), defaulted("pattern", &Texture::pattern),
    defaulted("invert", &Texture::invert), defaulted("scale", &Texture::scale),
    defaulted("brightness", &Texture::brightness), defaulted("contrast", &Texture::contrast),
    defaulted("eachTip", &Texture::each_tip), defaulted("mode", &Texture::mode),
    defaulted("depth", &Texture::depth), defaulted("depthJitter", &Texture::depth_jitter));

inline constexpr auto kDualBrushRecord = json::record<DualBrush>(
    "DualBrush", defaulted("enabled", &DualBrush::enabled), defaulted("mode", &DualBrush::mode),
    defaulted("tip", &DualBrush::tip), defaulted("size", &DualBrush::size),
    defaulted("hardness", &DualBrush::hardness), defaulted("roundness", &DualBrush::roundness),
    defaulted("angle", &DualBrush::angle), defaulted("spacing", &DualBrush::spacing),
    defaulted("scatter", &DualBrush::scatter), defaulted("bothAxes", &DualBrush::both_axes),
    defaulted("count", &DualBrush::count), defaulted("flip", &DualBrush::flip));

inline constexpr auto kColorDynamicsRecord = json::record<ColorDynamics>(
    "ColorDynamics", defaulted("enabled", &ColorDynamics::enabled),
    defaulted("perTip", &ColorDynamics::per_tip), defaulted("fgBg", &ColorDynamics::fg_bg),
    defaulted("hueJitter", &ColorDynamics::hue_jitter),
    defaulted("saturationJitter", &ColorDynamics::saturation_jitter),
    defaulted("brightnessJitter", &ColorDynamics::brightness_jitter),
    defaulted("purity", &ColorDynamics::purity));

inline constexpr auto kTransferRecord = json::record<Transfer>(
    "Transfer", defaulted("enabled", &Transfer::enabled), defaulted("opacity", &Transfer::opacity),
    defaulted("flow", &Transfer::flow), defaulted("wetness", &Transfer::wetness),
    defaulted("mix", &Transfer::mix));

inline constexpr auto kPoseRecord = json::record<Pose>(
    "Pose", defaulted("enabled", &Pose::enabled), defaulted("tiltX", &Pose::tilt_x),
    defaulted("tiltY", &Pose::tilt_y), defaulted("rotation", &Pose::rotation),
    defaulted("pressure", &Pose::pressure), defaulted("overrideTilt", &Pose::override_tilt),
    defaulted("overrideRotation", &Pose::override_rotation),
    defaulted("overridePressure", &Pose::override_pressure));

inline constexpr auto kSmoothingRecord = json::record<Smoothing>(
    "Smoothing", defaulted("amount", &Smoothing::amount),
    defaulted("pulledString", &Smoothing::pulled_string),
    defaulted("catchUp", &Smoothing::catch_up),
    defaulted("catchUpOnEnd", &Smoothing::catch_up_on_end),
    defaulted("adjustForZoom", &Smoothing::adjust_for_zoom));

// Reading JSON starts from no smoothing: an absent "smoothing" section, or a
// section without "amount", reads amount 0 rather than a new brush's 0.1.
inline Smoothing smoothing_json_start() {
  Smoothing s;
  s.amount = 0.0f;
  return s;
}

inline constexpr auto kSectionLocksRecord = json::record<SectionLocks>(
    "SectionLocks", defaulted("shapeDynamics", &SectionLocks::shape_dynamics),
    defaulted("scattering", &SectionLocks::scattering),
    defaulted("texture", &SectionLocks::texture),
    defaulted("dualBrush", &SectionLocks::dual_brush),
    defaulted("colorDynamics", &SectionLocks::color_dynamics),
    defaulted("transfer", &SectionLocks::transfer), defaulted("pose", &SectionLocks::pose),
    defaulted("noise", &SectionLocks::noise), defaulted("wetEdges", &SectionLocks::wet_edges),
    defaulted("buildUp", &SectionLocks::build_up),
    defaulted("smoothing", &SectionLocks::smoothing),
    defaulted("protectTexture", &SectionLocks::protect_texture));

inline constexpr auto kMixerSettingsRecord = json::record<MixerSettings>(
    "MixerSettings", defaulted("wet", &MixerSettings::wet), defaulted("load", &MixerSettings::load),
    defaulted("mix", &MixerSettings::mix), defaulted("flow", &MixerSettings::flow),
    defaulted("sampleAllLayers", &MixerSettings::sample_all_layers));

}  // namespace av::engine::schema_codec

template <>
struct av::json::Codec<av::engine::ShapeDynamics>
    : av::json::RecordCodec<av::engine::schema_codec::kShapeDynamicsRecord> {};
template <>
struct av::json::Codec<av::engine::Scattering>
    : av::json::RecordCodec<av::engine::schema_codec::kScatteringRecord> {};
template <>
struct av::json::Codec<av::engine::Texture>
    : av::json::RecordCodec<av::engine::schema_codec::kTextureRecord> {};
template <>
struct av::json::Codec<av::engine::DualBrush>
    : av::json::RecordCodec<av::engine::schema_codec::kDualBrushRecord> {};
template <>
struct av::json::Codec<av::engine::ColorDynamics>
    : av::json::RecordCodec<av::engine::schema_codec::kColorDynamicsRecord> {};
template <>
struct av::json::Codec<av::engine::Transfer>
    : av::json::RecordCodec<av::engine::schema_codec::kTransferRecord> {};
template <>
struct av::json::Codec<av::engine::Pose>
    : av::json::RecordCodec<av::engine::schema_codec::kPoseRecord> {};
template <>
struct av::json::Codec<av::engine::Smoothing>
    : av::json::RecordCodec<av::engine::schema_codec::kSmoothingRecord,
                            av::engine::schema_codec::smoothing_json_start> {};
template <>
struct av::json::Codec<av::engine::SectionLocks>
    : av::json::RecordCodec<av::engine::schema_codec::kSectionLocksRecord> {};
template <>
struct av::json::Codec<av::engine::MixerSettings>
    : av::json::RecordCodec<av::engine::schema_codec::kMixerSettingsRecord> {};

namespace av::engine::schema_codec {

// Two older snake-case keys name the pressure switches too; giving both
// spellings of one is "duplicate field `pressureSize`".
inline constexpr auto kBrushSettingsRecord = json::record<BrushSettings>(
    "BrushSettings", defaulted("size", &BrushSettings::size),
    defaulted("hardness", &BrushSettings::hardness), defaulted("spacing", &BrushSettings::spacing),
    defaulted("spacingEnabled", &BrushSettings::spacing_enabled),
    defaulted("opacity", &BrushSettings::opacity), defaulted("flow", &BrushSettings::flow),
    defaulted("pressureSize", &BrushSettings::pressure_size).or_key("pressure_size"),
    defaulted("pressureOpacity", &BrushSettings::pressure_opacity).or_key("pressure_opacity"),
    defaulted("color", &BrushSettings::color), defaulted("background", &BrushSettings::background),
    defaulted("erase", &BrushSettings::erase), defaulted("mode", &BrushSettings::mode),
    defaulted("tip", &BrushSettings::tip), defaulted("angle", &BrushSettings::angle),
    defaulted("roundness", &BrushSettings::roundness), defaulted("flipX", &BrushSettings::flip_x),
    defaulted("flipY", &BrushSettings::flip_y), defaulted("aliased", &BrushSettings::aliased),
    defaulted("shapeDynamics", &BrushSettings::shape_dynamics),
    defaulted("scattering", &BrushSettings::scattering),
    defaulted("texture", &BrushSettings::texture),
    defaulted("dualBrush", &BrushSettings::dual_brush),
    defaulted("colorDynamics", &BrushSettings::color_dynamics),
    defaulted("transfer", &BrushSettings::transfer), defaulted("pose", &BrushSettings::pose),
    defaulted("noise", &BrushSettings::noise), defaulted("wetEdges", &BrushSettings::wet_edges),
    defaulted("buildUp", &BrushSettings::build_up),
    defaulted("buildUpRate", &BrushSettings::build_up_rate),
    defaulted("smoothing", &BrushSettings::smoothing),
    defaulted("protectTexture", &BrushSettings::protect_texture),
    defaulted("locks", &BrushSettings::locks), defaulted("mixer", &BrushSettings::mixer),
    defaulted("seed", &BrushSettings::seed));

inline BrushSettings brush_settings_json_start() {
  BrushSettings b;
  b.smoothing = smoothing_json_start();
  return b;
}

}  // namespace av::engine::schema_codec

template <>
struct av::json::Codec<av::engine::BrushSettings>
    : av::json::RecordCodec<av::engine::schema_codec::kBrushSettingsRecord,
                            av::engine::schema_codec::brush_settings_json_start> {};
