#pragma once
// Layer effects as the parameter records and the style presets carry them.
// The effect types are the document model's (doc/effects.h); their form
// here differs from the document's own in two places: a pattern overlay may
// leave out "angle", "link" and "phase" (0, true, [0, 0]), and a bevel may
// leave out its "contour" and "texture" parts (also as a list of 15 or 16
// elements). Everything else (the common part, contours, paints, shadows,
// glows, stroke, satin) reads and writes as the document's form.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/effects.h"
#include "doc/json_forms.h"
#include "engine/schema/schema_family.h"
#include "json/fwd.h"

namespace av::engine {

using doc::JsonResult;

// A named layer style of the preset library.
struct StylePreset {
  std::string name;
  std::vector<doc::Effect> effects;
  std::optional<doc::BlendMode> blend;  // none: the style sets no blend mode
  std::optional<float> fill_opacity;    // none: the style sets no fill opacity

  friend bool operator==(const StylePreset&, const StylePreset&) = default;
};

// {"DropShadow": {...}} ... {"BevelEmboss": {...}}. Written as the document
// model writes it (doc::effect_to_json_value): every key, parts absent as
// null.
JsonResult<doc::Effect> effect_from_json_value(json::Value value);
// The step after an effect was split into its kind name and content (none
// for a bare name).
JsonResult<doc::Effect> effect_from_tagged_content(std::string_view kind,
                                                   std::optional<json::Value> content);
json::Value effect_list_to_json_value(std::span<const doc::Effect> effects);
JsonResult<std::vector<doc::Effect>> effect_list_from_json_value(json::Value value);

// A shadow or glow wrapped under its kind's name ("DropShadow",
// "InnerShadow"; "OuterGlow", "InnerGlow"), as the style presets write them.
json::Value shadow_to_json_value(std::string_view kind, const doc::Shadow& shadow);
json::Value glow_to_json_value(std::string_view kind, const doc::Glow& glow);
JsonResult<doc::Shadow> shadow_from_json_value(json::Value value);
JsonResult<doc::Glow> glow_from_json_value(json::Value value);

json::Value fx_common_to_json_value(const doc::FxCommon& common);
JsonResult<doc::FxCommon> fx_common_from_json_value(json::Value value);
JsonResult<doc::Contour> contour_from_json_value(json::Value value);
JsonResult<doc::FxPaint> fx_paint_from_json_value(json::Value value);
// null gives no part.
JsonResult<std::optional<doc::BevelContour>> bevel_contour_from_json_value(json::Value value);
JsonResult<std::optional<doc::BevelTexture>> bevel_texture_from_json_value(json::Value value);

json::Value style_preset_to_json_value(const StylePreset& preset);
JsonResult<std::vector<StylePreset>> style_presets_from_json_value(json::Value value);

// Effects, their parts and style presets, for the round-trip fuzz target.
std::span<const SchemaFamily> effect_schema_families();

}  // namespace av::engine
