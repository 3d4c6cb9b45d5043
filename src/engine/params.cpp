#include "engine/params.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/saturate.h"
#include "doc/document.h"
#include "json/writer.h"

namespace av::engine {

namespace {

// Rounds half away from zero and saturates to the 64-bit range.
std::int64_t round_to_i64(double v) {
  return core::saturating_cast<std::int64_t>(std::round(v));
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<Rgba> parse_hex_color(std::string_view text) {
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 6 && text.size() != 8) return std::nullopt;
  Rgba out{0.0f, 0.0f, 0.0f, 1.0f};
  for (std::size_t i = 0; i < text.size() / 2; ++i) {
    const int hi = hex_digit(text[2 * i]), lo = hex_digit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  return out;
}

CommandResult<std::optional<Rgba>> param_color_opt(std::string_view id, const json::Value& params,
                                                   std::string_view key) {
  const json::Value* v = params.find(key);
  if (!v) return std::optional<Rgba>();
  return color_from_json(id, key, *v);
}

CommandResult<std::optional<Rgba>> color_from_json(std::string_view id, std::string_view key,
                                                   const json::Value& value) {
  if (const std::string* text = value.string_if()) return parse_hex_color(*text);
  if (const json::Array* items = value.array_if(); items && items->size() >= 3) {
    Rgba out{0.0f, 0.0f, 0.0f, 1.0f};
    const std::size_t n = items->size() == 3 ? 3 : 4;
    for (std::size_t i = 0; i < n; ++i) {
      const json::Value& e = (*items)[i];
      out[i] = e.is_number() ? static_cast<float>(e.number_to_f64()) : 0.0f;
      if (!std::isfinite(out[i])) {
        return core::Err{CommandError::invalid_params(
            id, fmt::format("`{}` = {} is outside the 32-bit float range", key,
                            json::to_string(value)))};
      }
    }
    return std::optional<Rgba>(out);
  }
  return std::optional<Rgba>();
}

CommandResult<Rgba> param_color(std::string_view id, const json::Value& params,
                                std::string_view key, const Rgba& fallback) {
  std::optional<Rgba> color;
  AV_TRY_ASSIGN(color, param_color_opt(id, params, key));
  return color.value_or(fallback);
}

CommandResult<std::uint32_t> param_id_u32(std::string_view id, std::string_view key,
                                          const json::Value& value) {
  if (value.is_u64() && value.as_u64() <= 4294967295u)
    return static_cast<std::uint32_t>(value.as_u64());
  return core::Err{
      CommandError::invalid_params(id, fmt::format("`{}` = {} is not a valid id (0..={})", key,
                                                   json::to_string(value), 4294967295u))};
}

CommandResult<std::optional<std::int32_t>> param_i32_coord(std::string_view id,
                                                           const json::Value& params,
                                                           std::string_view key) {
  const json::Value* v = params.find(key);
  if (!v || !v->is_number()) return std::optional<std::int32_t>();
  std::int64_t n = 0;
  if (v->is_i64()) {
    n = v->as_i64();
  } else if (v->is_u64() &&
             v->as_u64() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    n = static_cast<std::int64_t>(v->as_u64());
  } else {
    const double f = v->number_to_f64();
    if (!std::isfinite(f)) return std::optional<std::int32_t>();
    n = round_to_i64(f);
  }
  if (n < std::numeric_limits<std::int32_t>::min() ||
      n > std::numeric_limits<std::int32_t>::max()) {
    return core::Err{CommandError::invalid_params(
        id, fmt::format("`{}` = {} is outside the 32-bit coordinate range", key, n))};
  }
  return std::optional<std::int32_t>(static_cast<std::int32_t>(n));
}

bool params_target_is_mask(const json::Value& params) {
  const json::Value* t = params.find("target");
  return t && t->is_string() && t->as_string() == "mask";
}

std::optional<std::int64_t> param_margin(const json::Value& params) {
  const json::Value* v = params.find("margin");
  if (!v || !v->is_number()) return std::nullopt;
  if (v->is_i64()) return v->as_i64();
  if (v->is_u64() &&
      v->as_u64() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return static_cast<std::int64_t>(v->as_u64());
  }
  const double f = v->number_to_f64();
  if (!std::isfinite(f)) return std::nullopt;
  return round_to_i64(f);
}

CommandResult<std::int32_t> param_pixel_coord(const json::Value& params, std::string_view key) {
  const json::Value* v = params.find(key);
  if (!v || !v->is_number()) return std::int32_t{0};
  std::int64_t n = 0;
  if (v->is_i64()) {
    n = v->as_i64();
  } else if (v->is_u64()) {
    n = v->as_u64() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
            ? std::numeric_limits<std::int64_t>::max()
            : static_cast<std::int64_t>(v->as_u64());
  } else {
    const double f = v->as_f64();
    n = std::isfinite(f) ? round_to_i64(f) : 0;
  }
  if (n < std::numeric_limits<std::int32_t>::min() ||
      n > std::numeric_limits<std::int32_t>::max()) {
    return core::Err{
        CommandError::invalid_params("document.pixel", fmt::format("{} must fit in 32 bits", key))};
  }
  return static_cast<std::int32_t>(n);
}

std::optional<std::vector<float>> gradient_midpoints_param(std::span<const json::Value> items) {
  std::vector<float> out;
  out.reserve(items.size());
  for (const json::Value& v : items) {
    if (!v.is_number()) return std::nullopt;
    const auto f = static_cast<float>(v.number_to_f64());
    if (!std::isfinite(f)) return std::nullopt;
    out.push_back(f < 0.05f ? 0.05f : (f > 0.95f ? 0.95f : f));
  }
  return out;
}

json::Value rect_to_json_array(const color::Rect& r) {
  return json::Value(
      json::Array{json::Value(r.x0), json::Value(r.y0), json::Value(r.x1), json::Value(r.y1)});
}

json::Value json_array_from_f32x4(const std::array<float, 4>& v) {
  return json::Value(
      json::Array{json::Value(v[0]), json::Value(v[1]), json::Value(v[2]), json::Value(v[3])});
}

PaintTarget parse_paint_target(const json::Value& params) {
  const json::Value* t = params.find("target");
  if (!t) return {};
  if (const std::string* text = t->string_if()) {
    if (*text == "mask") return {PaintTarget::Kind::Mask, 0};
    if (*text == "quickMask") return {PaintTarget::Kind::QuickMask, 0};
    return {};
  }
  if (const json::Value* channel = t->find("channel");
      channel && channel->is_u64() && channel->as_u64() <= 0xffffffffu) {
    return {PaintTarget::Kind::Channel, static_cast<std::uint32_t>(channel->as_u64())};
  }
  return {};
}

CommandResult<raster::Surface*> resolve_mask_or_channel_target(doc::Document& d,
                                                               const PaintTarget& target) {
  if (target.kind == PaintTarget::Kind::QuickMask) {
    if (!d.quick_mask) return core::Err{CommandError::failed("not in Quick Mask mode")};
    return &d.quick_mask->surface;
  }
  if (target.channel >= d.channels.size()) {
    return core::Err{CommandError::failed(
        fmt::format("no alpha channel {} (document has {})", target.channel, d.channels.size()))};
  }
  return &d.channels[target.channel].surface;
}

CommandResult<raster::Surface*> ensure_layer_unlocked(doc::Document& d, LayerId id,
                                                      const json::Value& params) {
  const bool mask = params_target_is_mask(params);
  const std::optional<doc::LayerPath> path = doc::layer_path_by_id(d, id);
  if (!mask && path) {
    const doc::Locks locks = doc::effective_locks_at_path(d, *path);
    if (locks.pixels || locks.all) {
      const doc::Layer* layer = doc::layer_at_path(d, *path);
      return core::Err{CommandError::failed(
          fmt::format("Could not complete your request because the layer \"{}\" is locked",
                      layer ? layer->name : ""))};
    }
  }
  doc::Layer* layer = path ? doc::layer_at_path(d, *path) : nullptr;
  if (!layer) return core::Err{CommandError::no_such_layer(id)};
  if (mask) {
    if (!layer->mask) return core::Err{CommandError::failed("layer has no mask")};
    return &layer->mask->surface;
  }
  auto* surface = std::get_if<raster::Surface>(&layer->content.value);
  if (!surface) return core::Err{CommandError::failed("not a pixel layer")};
  return surface;
}

CommandResult<Done> param_check_unit_number(const json::Value& params, std::string_view key) {
  const json::Value* v = params.is_object() ? params.find(key) : nullptr;
  if (!v) return Done{};
  constexpr std::string_view kId = "filter.other.colorToAlpha";
  if (!v->is_number())
    return core::Err{CommandError::invalid_params(kId, fmt::format("`{}` must be a number in 0..1", key))};
  const double n = v->number_to_f64();
  if (!(std::isfinite(n) && n >= 0.0 && n <= 1.0))
    return core::Err{CommandError::invalid_params(kId, fmt::format("`{}` must be in 0..1", key))};
  return Done{};
}

}  // namespace av::engine
