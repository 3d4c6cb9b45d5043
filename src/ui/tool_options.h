#pragma once
// What the tool-options bar shows for every tool: one record for all tools,
// kept by the application object, with its JSON form (an object by key, or
// an array by position; absent members keep their defaults). The record
// checks nothing: values outside what the bar offers are kept unchanged.

#include <cstdint>
#include <string>

#include "color/blend.h"
#include "core/result.h"
#include "doc/blend_mode.h"
#include "json/record.h"

namespace av::ui {

struct ToolOptions {
  float tolerance = 32.0f;
  bool contiguous = true;
  bool anti_alias = true;
  bool sample_all_layers = false;
  float feather = 0.0f;
  std::string gradient_style = "linear";
  bool gradient_reverse = false;
  bool gradient_dither = true;
  bool gradient_classic = false;
  color::BlendMode gradient_blend_mode = color::BlendMode::Normal;
  float fill_opacity = 100.0f;
  bool bucket_fill_pattern = false;
  std::string type_font = "Inter";
  std::string type_style = "Regular";
  float type_size = 48.0f;
  std::string type_aa = "sharp";
  std::string type_align = "left";
  bool clone_aligned = true;
  bool pattern_stamp_aligned = true;
  bool pattern_stamp_impressionist = false;
  float pattern_stamp_scale = 100.0f;
  float pattern_stamp_angle = 0.0f;
  std::string clone_sample = "current";
  std::string spot_type = "contentAware";
  std::string patch_mode = "source";
  std::string cam_mode = "move";
  float cam_structure = 4.0f;
  float cam_color = 0.0f;
  std::string tone_range = "midtones";
  float exposure = 50.0f;
  bool protect_tones = true;
  std::string sponge_mode = "desaturate";
  bool vibrance = true;
  float strength = 50.0f;
  bool protect_detail = true;
  bool finger_painting = false;
  bool enhance_edge = false;
  std::string vector_mode = "path";
  bool shape_fill = true;
  float stroke_width = 0.0f;
  float corner_radius = 0.0f;
  std::uint32_t polygon_sides = 5;
  float line_weight = 3.0f;
  std::string marquee_style = "normal";
  float marquee_width = 1.0f;
  float marquee_height = 1.0f;
  bool move_auto_select = true;
  std::string move_target = "layer";
  bool move_show_transform = false;
  std::string crop_ratio = "";
  bool crop_delete = true;
  float magic_eraser_opacity = 100.0f;
  std::string bg_sampling = "continuous";
  std::string bg_limits = "contiguous";
  float bg_tolerance = 50.0f;
  bool bg_protect_fg = false;
  bool zoom_scrubby = true;
  bool pencil_auto_erase = false;
  float magnetic_width = 10.0f;
  float magnetic_contrast = 10.0f;
  float magnetic_frequency = 57.0f;
  bool magnetic_pressure = false;
  float red_eye_pupil_size = 50.0f;
  float red_eye_darken = 50.0f;
};

inline constexpr auto kToolOptionsRecord = json::record<ToolOptions>(
    "ToolOptions",
    json::defaulted("tolerance", &ToolOptions::tolerance),
    json::defaulted("contiguous", &ToolOptions::contiguous),
    json::defaulted("anti_alias", &ToolOptions::anti_alias),
    json::defaulted("sample_all_layers", &ToolOptions::sample_all_layers),
    json::defaulted("feather", &ToolOptions::feather),
    json::defaulted("gradient_style", &ToolOptions::gradient_style),
    json::defaulted("gradient_reverse", &ToolOptions::gradient_reverse),
    json::defaulted("gradient_dither", &ToolOptions::gradient_dither),
    json::defaulted("gradient_classic", &ToolOptions::gradient_classic),
    json::defaulted("gradient_blend_mode", &ToolOptions::gradient_blend_mode),
    json::defaulted("fill_opacity", &ToolOptions::fill_opacity),
    json::defaulted("bucket_fill_pattern", &ToolOptions::bucket_fill_pattern),
    json::defaulted("type_font", &ToolOptions::type_font),
    json::defaulted("type_style", &ToolOptions::type_style),
    json::defaulted("type_size", &ToolOptions::type_size),
    json::defaulted("type_aa", &ToolOptions::type_aa),
    json::defaulted("type_align", &ToolOptions::type_align),
    json::defaulted("clone_aligned", &ToolOptions::clone_aligned),
    json::defaulted("pattern_stamp_aligned", &ToolOptions::pattern_stamp_aligned),
    json::defaulted("pattern_stamp_impressionist", &ToolOptions::pattern_stamp_impressionist),
    json::defaulted("pattern_stamp_scale", &ToolOptions::pattern_stamp_scale),
    json::defaulted("pattern_stamp_angle", &ToolOptions::pattern_stamp_angle),
    json::defaulted("clone_sample", &ToolOptions::clone_sample),
    json::defaulted("spot_type", &ToolOptions::spot_type),
    json::defaulted("patch_mode", &ToolOptions::patch_mode),
    json::defaulted("cam_mode", &ToolOptions::cam_mode),
    json::defaulted("cam_structure", &ToolOptions::cam_structure),
    json::defaulted("cam_color", &ToolOptions::cam_color),
    json::defaulted("tone_range", &ToolOptions::tone_range),
    json::defaulted("exposure", &ToolOptions::exposure),
    json::defaulted("protect_tones", &ToolOptions::protect_tones),
    json::defaulted("sponge_mode", &ToolOptions::sponge_mode),
    json::defaulted("vibrance", &ToolOptions::vibrance),
    json::defaulted("strength", &ToolOptions::strength),
    json::defaulted("protect_detail", &ToolOptions::protect_detail),
    json::defaulted("finger_painting", &ToolOptions::finger_painting),
    json::defaulted("enhance_edge", &ToolOptions::enhance_edge),
    json::defaulted("vector_mode", &ToolOptions::vector_mode),
    json::defaulted("shape_fill", &ToolOptions::shape_fill),
    json::defaulted("stroke_width", &ToolOptions::stroke_width),
    json::defaulted("corner_radius", &ToolOptions::corner_radius),
    json::defaulted("polygon_sides", &ToolOptions::polygon_sides),
    json::defaulted("line_weight", &ToolOptions::line_weight),
    json::defaulted("marquee_style", &ToolOptions::marquee_style),
    json::defaulted("marquee_width", &ToolOptions::marquee_width),
    json::defaulted("marquee_height", &ToolOptions::marquee_height),
    json::defaulted("move_auto_select", &ToolOptions::move_auto_select),
    json::defaulted("move_target", &ToolOptions::move_target),
    json::defaulted("move_show_transform", &ToolOptions::move_show_transform),
    json::defaulted("crop_ratio", &ToolOptions::crop_ratio),
    json::defaulted("crop_delete", &ToolOptions::crop_delete),
    json::defaulted("magic_eraser_opacity", &ToolOptions::magic_eraser_opacity),
    json::defaulted("bg_sampling", &ToolOptions::bg_sampling),
    json::defaulted("bg_limits", &ToolOptions::bg_limits),
    json::defaulted("bg_tolerance", &ToolOptions::bg_tolerance),
    json::defaulted("bg_protect_fg", &ToolOptions::bg_protect_fg),
    json::defaulted("zoom_scrubby", &ToolOptions::zoom_scrubby),
    json::defaulted("pencil_auto_erase", &ToolOptions::pencil_auto_erase),
    json::defaulted("magnetic_width", &ToolOptions::magnetic_width),
    json::defaulted("magnetic_contrast", &ToolOptions::magnetic_contrast),
    json::defaulted("magnetic_frequency", &ToolOptions::magnetic_frequency),
    json::defaulted("magnetic_pressure", &ToolOptions::magnetic_pressure),
    json::defaulted("red_eye_pupil_size", &ToolOptions::red_eye_pupil_size),
    json::defaulted("red_eye_darken", &ToolOptions::red_eye_darken));

ToolOptions tool_options_default();
// An object of the 64 keys (floats widened, null when not finite).
json::Value tool_options_to_json(const ToolOptions& options);
core::Result<ToolOptions, json::Error> tool_options_from_json(json::Value value);

}  // namespace av::ui

template <>
struct av::json::Codec<av::ui::ToolOptions> : av::json::RecordCodec<av::ui::kToolOptionsRecord> {};
