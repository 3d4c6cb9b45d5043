#include "engine/command_params.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include <fmt/format.h>

#include "engine/params.h"

namespace av::engine {

namespace {

float clampf(float v, float lo, float hi) {
  return std::min(std::max(v, lo), hi);
}

}  // namespace

const ParamFieldInfo* ParamSchema::find(std::string_view key) const {
  for (const ParamFieldInfo& f : fields) {
    if (f.key == key) return &f;
  }
  return nullptr;
}

const json::Value* param_given(const json::Value& params, std::string_view key) {
  const json::Value* v = params.find(key);
  return v && !v->is_null() ? v : nullptr;
}

CommandResult<float> param_f32_clamped(std::string_view id_text, std::string_view key,
                                       const json::Value& value, float min, float max) {
  if (!value.is_number() || !std::isfinite(value.number_to_f64()))
    return core::Err{
        CommandError::invalid_params(id_text, fmt::format("`{}` must be a number", key))};
  return clampf(core::narrow_to_f32(value.number_to_f64()), min, max);
}

CommandResult<float> param_f32_or(std::string_view id_text, const json::Value& params,
                                  std::string_view key, float fallback, float min, float max) {
  const json::Value* v = param_given(params, key);
  if (!v) return clampf(fallback, min, max);
  return param_f32_clamped(id_text, key, *v, min, max);
}

CommandResult<std::optional<bool>> param_bool_opt(std::string_view id_text,
                                                  const json::Value& params, std::string_view key) {
  const json::Value* v = param_given(params, key);
  if (!v) return std::optional<bool>();
  if (!v->is_bool())
    return core::Err{
        CommandError::invalid_params(id_text, fmt::format("`{}` must be true or false", key))};
  return std::optional<bool>(v->as_bool());
}

CommandResult<bool> param_bool_or(std::string_view id_text, const json::Value& params,
                                  std::string_view key, bool fallback) {
  std::optional<bool> b;
  AV_TRY_ASSIGN(b, param_bool_opt(id_text, params, key));
  return b.value_or(fallback);
}

CommandResult<const json::Value*> param_object_opt(std::string_view id_text,
                                                   const json::Value& params,
                                                   std::string_view key) {
  const json::Value* v = param_given(params, key);
  if (!v) return static_cast<const json::Value*>(nullptr);
  if (!v->is_object())
    return core::Err{
        CommandError::invalid_params(id_text, fmt::format("`{}` must be an object", key))};
  return v;
}

CommandResult<std::optional<std::vector<float>>> param_f32_array_opt(std::string_view id_text,
                                                                     const json::Value& params,
                                                                     std::string_view key,
                                                                     std::size_t n,
                                                                     std::string_view shape_text) {
  const json::Value* v = param_given(params, key);
  if (!v) return std::optional<std::vector<float>>();
  const json::Array* items = v->array_if();
  if (!items || items->size() != n) {
    const std::string count = std::to_string(n);
    return core::Err{CommandError::invalid_params(
        id_text,
        param::detail::format_message(
            shape_text.empty() ? "`{key}` must be an array of {value} numbers" : shape_text, key,
            count))};
  }
  std::vector<float> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    AV_TRY_ASSIGN(out[i], param_f32_clamped(id_text, key, (*items)[i], -1e6f, 1e6f));
  }
  return std::optional<std::vector<float>>(std::move(out));
}

CommandResult<std::optional<std::string>> param_str_opt(std::string_view id_text,
                                                        const json::Value& params,
                                                        std::string_view key) {
  const json::Value* v = param_given(params, key);
  if (!v) return std::optional<std::string>();
  if (!v->is_string())
    return core::Err{
        CommandError::invalid_params(id_text, fmt::format("`{}` must be a string", key))};
  return std::optional<std::string>(v->as_string());
}

namespace param::detail {
CommandResult<std::optional<std::array<float, 4>>> read_color(const ParamContext& cx,
                                                              std::string_view key) {
  return param_color_opt(cx.id, cx.params, key);
}
}  // namespace param::detail

CommandResult<std::array<float, 3>> param_rgb_color(std::string_view id_text, std::string_view key,
                                                    const json::Value& value) {
  if (const std::string* text = value.string_if()) {
    if (auto c = parse_hex_color(*text)) return std::array<float, 3>{(*c)[0], (*c)[1], (*c)[2]};
  } else if (const json::Array* items = value.array_if(); items && items->size() >= 3) {
    std::array<float, 3> out{};
    bool ok = true;
    for (std::size_t i = 0; i < 3 && ok; ++i) {
      const json::Value& e = (*items)[i];
      ok = e.is_number() && std::isfinite(e.number_to_f64());
      if (ok) out[i] = clampf(core::narrow_to_f32(e.number_to_f64()), 0.0f, 1.0f);
    }
    if (ok) return out;
  }
  return core::Err{CommandError::invalid_params(
      id_text, fmt::format("`{}` must be \"#rrggbb\" or [r, g, b] in 0..1", key))};
}

std::string rgb_hex_text(const std::array<float, 3>& rgb) {
  std::string out = "#";
  for (float v : rgb) {
    const float scaled = std::round(std::min(v, 1.0f) * 255.0f);
    const int byte = std::max(0, core::saturating_cast<int>(scaled));
    out += fmt::format("{:02x}", std::min(byte, 255));
  }
  return out;
}

namespace param::detail {

std::string format_number(double v) {
  return fmt::format("{}", v);
}

std::string format_message(std::string_view pattern, std::string_view key, std::string_view value) {
  return fmt::format(fmt::runtime(pattern), fmt::arg("key", key), fmt::arg("value", value));
}

CommandResult<std::optional<std::int32_t>> read_coord(const ParamContext& cx,
                                                      std::string_view key) {
  return param_i32_coord(cx.id, cx.params, key);
}

std::string choice_unknown_message(std::span<const std::string_view> names) {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) list += i + 1 == names.size() ? " or " : ", ";
    list += fmt::format("\"{}\"", names[i]);
  }
  // The names go into an fmt pattern: braces in them are written as they are.
  std::string escaped;
  for (char c : list) {
    escaped += c;
    if (c == '{' || c == '}') escaped += c;
  }
  return "`{key}` must be " + escaped + ", not `{value}`";
}

}  // namespace param::detail

// ---- the schema of a row -------------------------------------------------------------

const ParamSchema* row_params_schema(const ParamSchema& declared, const CommandSpec& spec) {
  const bool coalesce = spec.undoable;
  const bool target = has_flag(spec.flags, CommandFlag::MaskTarget);
  const bool layer = has_flag(spec.flags, CommandFlag::LayerParamTarget);
  if (!coalesce && !target && !layer) return &declared;
  using Key = std::tuple<const ParamSchema*, bool, bool, bool>;
  static std::mutex mutex;
  static std::map<Key, std::unique_ptr<ParamSchema>> schemas;
  const std::lock_guard<std::mutex> lock(mutex);
  std::unique_ptr<ParamSchema>& slot = schemas[Key{&declared, coalesce, target, layer}];
  if (!slot) {
    slot = std::make_unique<ParamSchema>(declared);
    const auto add = [&](std::string_view key, ParamType type) {
      if (declared.find(key)) return;
      ParamFieldInfo info;
      info.key = key;
      info.type = type;
      info.runner = true;
      slot->fields.push_back(std::move(info));
    };
    // An edit with the same key as the last one merges into its undo step.
    if (coalesce) add("coalesce", ParamType::Text);
    // "mask", "quickMask" or {"channel": index}: what the command works on.
    if (target) add("target", ParamType::Json);
    // The layer whose availability the row's predicate checks.
    if (layer) add("layer", ParamType::Number);
  }
  return slot.get();
}

}  // namespace av::engine
