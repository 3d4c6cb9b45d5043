#include "engine/schema/effect_records.h"

#include <utility>
#include <vector>

#include "engine/schema/style_record_codecs.h"
#include "json/value.h"

namespace av::engine {

using schema_codec::EffectCodec;
using schema_codec::EffectListCodec;

namespace {

// The kind's object wrapped under its name: {"DropShadow": {...}}.
json::Value wrapped(std::string_view kind, json::Value content) {
  json::Object o;
  o.insert_or_assign(std::string(kind), std::move(content));
  return json::Value(std::move(o));
}

}  // namespace

JsonResult<doc::Effect> effect_from_json_value(json::Value value) {
  return json::from_value<doc::Effect, EffectCodec>(std::move(value));
}

JsonResult<doc::Effect> effect_from_tagged_content(std::string_view kind,
                                                   std::optional<json::Value> content) {
  // The effect reader splits the same two parts off again.
  return effect_from_json_value(content ? wrapped(kind, std::move(*content))
                                        : json::Value(std::string(kind)));
}

json::Value effect_list_to_json_value(std::span<const doc::Effect> effects) {
  return EffectListCodec::to_value(std::vector<doc::Effect>(effects.begin(), effects.end()));
}

JsonResult<std::vector<doc::Effect>> effect_list_from_json_value(json::Value value) {
  return json::from_value<std::vector<doc::Effect>, EffectListCodec>(std::move(value));
}

json::Value shadow_to_json_value(std::string_view kind, const doc::Shadow& shadow) {
  return wrapped(kind, schema_codec::ShadowCodec::to_value(shadow));
}

json::Value glow_to_json_value(std::string_view kind, const doc::Glow& glow) {
  return wrapped(kind, schema_codec::GlowCodec::to_value(glow));
}

JsonResult<doc::Shadow> shadow_from_json_value(json::Value value) {
  return json::from_value<doc::Shadow, schema_codec::ShadowCodec>(std::move(value));
}

JsonResult<doc::Glow> glow_from_json_value(json::Value value) {
  return json::from_value<doc::Glow, schema_codec::GlowCodec>(std::move(value));
}

json::Value fx_common_to_json_value(const doc::FxCommon& common) {
  return json::to_value(common);
}

JsonResult<doc::FxCommon> fx_common_from_json_value(json::Value value) {
  return json::from_value<doc::FxCommon>(std::move(value));
}

JsonResult<doc::Contour> contour_from_json_value(json::Value value) {
  return json::from_value<doc::Contour>(std::move(value));
}

JsonResult<doc::FxPaint> fx_paint_from_json_value(json::Value value) {
  return json::from_value<doc::FxPaint>(std::move(value));
}

JsonResult<std::optional<doc::BevelContour>> bevel_contour_from_json_value(json::Value value) {
  return json::from_value<std::optional<doc::BevelContour>>(std::move(value));
}

JsonResult<std::optional<doc::BevelTexture>> bevel_texture_from_json_value(json::Value value) {
  return json::from_value<std::optional<doc::BevelTexture>>(std::move(value));
}

json::Value style_preset_to_json_value(const StylePreset& preset) {
  return json::to_value(preset);
}

JsonResult<std::vector<StylePreset>> style_presets_from_json_value(json::Value value) {
  return json::from_value<std::vector<StylePreset>>(std::move(value));
}

std::span<const SchemaFamily> effect_schema_families() {
  static constexpr SchemaFamily kFamilies[] = {
      schema_family<doc::Effect, EffectCodec>("Effect"),
      schema_family<std::vector<doc::Effect>, EffectListCodec>("EffectList"),
      schema_family<doc::FxCommon>("FxCommon"),
      schema_family<doc::Contour>("Contour"),
      schema_family<doc::FxPaint>("FxPaint"),
      schema_family<doc::Shadow, schema_codec::ShadowCodec>("Shadow"),
      schema_family<doc::Glow, schema_codec::GlowCodec>("Glow"),
      schema_family<doc::Bevel, schema_codec::BevelCodec>("Bevel"),
      schema_family<std::optional<doc::BevelContour>>("BevelContour"),
      schema_family<std::optional<doc::BevelTexture>>("BevelTexture"),
      schema_family<StylePreset>("StylePreset"),
  };
  return kFamilies;
}

}  // namespace av::engine
