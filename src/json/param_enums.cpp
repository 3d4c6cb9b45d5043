#include "json/param_enums.h"

#include "json/codec.h"

namespace av::json::params {

namespace {

template <typename E>
core::Result<E, Error> from_variant(std::string_view name, const std::optional<Value>& content,
                                    Source source) {
  ValueCtx cx{source, {}};
  std::size_t i = 0;
  if (!unit_variant_from(name, content ? &*content : nullptr, EnumTraits<E>::names, i, cx)) {
    return core::Err{std::move(cx.error)};
  }
  return static_cast<E>(i);
}

}  // namespace

core::Result<LightKind, Error> light_kind_from_variant(std::string name,
                                                       std::optional<Value> content,
                                                       Source source) {
  return from_variant<LightKind>(name, content, source);
}

core::Result<LiquifyTool, Error> liquify_tool_from_variant(std::string name,
                                                           std::optional<Value> content,
                                                           Source source) {
  return from_variant<LiquifyTool>(name, content, source);
}

core::Result<FlameType, Error> flame_type_from_variant(std::string name,
                                                       std::optional<Value> content,
                                                       Source source) {
  return from_variant<FlameType>(name, content, source);
}

core::Result<FlameStyle, Error> flame_style_from_variant(std::string name,
                                                         std::optional<Value> content,
                                                         Source source) {
  return from_variant<FlameStyle>(name, content, source);
}

core::Result<FlameShape, Error> flame_shape_from_variant(std::string name,
                                                         std::optional<Value> content,
                                                         Source source) {
  return from_variant<FlameShape>(name, content, source);
}

core::Result<ConstraintOrientation, Error> constraint_orientation_from_variant(
    std::string name, std::optional<Value> content, Source source) {
  return from_variant<ConstraintOrientation>(name, content, source);
}

core::Result<WideAngleModel, Error> wide_angle_model_from_variant(std::string name,
                                                                  std::optional<Value> content,
                                                                  Source source) {
  return from_variant<WideAngleModel>(name, content, source);
}

core::Result<WarpStyle, Error> warp_style_from_variant(std::string name,
                                                       std::optional<Value> content,
                                                       Source source) {
  return from_variant<WarpStyle>(name, content, source);
}

core::Result<CapsStyle, Error> caps_style_from_variant(std::string name,
                                                       std::optional<Value> content,
                                                       Source source) {
  return from_variant<CapsStyle>(name, content, source);
}

core::Result<KerningMode, Error> kerning_mode_from_variant(std::string name,
                                                           std::optional<Value> content,
                                                           Source source) {
  return from_variant<KerningMode>(name, content, source);
}

core::Result<ParagraphAlignment, Error> paragraph_alignment_from_variant(
    std::string name, std::optional<Value> content, Source source) {
  return from_variant<ParagraphAlignment>(name, content, source);
}

core::Result<TextDirection, Error> text_direction_from_variant(std::string name,
                                                               std::optional<Value> content,
                                                               Source source) {
  return from_variant<TextDirection>(name, content, source);
}

core::Result<GradientStyle, Error> gradient_style_from_variant(std::string name,
                                                               std::optional<Value> content,
                                                               Source source) {
  return from_variant<GradientStyle>(name, content, source);
}

core::Result<SubpathOp, Error> subpath_op_from_variant(std::string name,
                                                       std::optional<Value> content,
                                                       Source source) {
  return from_variant<SubpathOp>(name, content, source);
}

core::Result<FillRule, Error> fill_rule_from_variant(std::string name, std::optional<Value> content,
                                                     Source source) {
  return from_variant<FillRule>(name, content, source);
}

core::Result<ColorSampling, Error> color_sampling_from_variant(std::string name,
                                                               std::optional<Value> content,
                                                               Source source) {
  return from_variant<ColorSampling>(name, content, source);
}

core::Result<ColorLimits, Error> color_limits_from_variant(std::string name,
                                                           std::optional<Value> content,
                                                           Source source) {
  return from_variant<ColorLimits>(name, content, source);
}

core::Result<ColorReplaceMode, Error> color_replace_mode_from_variant(std::string name,
                                                                      std::optional<Value> content,
                                                                      Source source) {
  return from_variant<ColorReplaceMode>(name, content, source);
}

core::Result<ColorSampling, Error> color_sampling_from_json_value(Value v) {
  return enum_from_json_value<ColorSampling>(std::move(v));
}
core::Result<ColorLimits, Error> color_limits_from_json_value(Value v) {
  return enum_from_json_value<ColorLimits>(std::move(v));
}

}  // namespace av::json::params
