#include "engine/paint/stroke_params.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/float_text.h"
#include "core/saturate.h"
#include "doc/blend_mode.h"
#include "engine/layer_helpers.h"
#include "engine/paint/brush_patch.h"
#include "engine/paint/paint_state.h"
#include "json/writer.h"
#include "paint/presets.h"
#include "raster/rgba_read.h"

namespace av::engine {

namespace {

const json::Value* number_if(const json::Value* v) { return v && v->is_number() ? v : nullptr; }

float f32_of(const json::Value& v) { return static_cast<float>(v.number_to_f64()); }

std::optional<StrokePoint> point_from_array(const json::Array& a) {
  if (a.size() < 2 || !a[0].is_number() || !a[1].is_number()) return std::nullopt;
  StrokePoint p;
  p.x = a[0].number_to_f64();
  p.y = a[1].number_to_f64();
  p.wheel = 1.0f;
  auto opt = [&](std::size_t i, float& out) {
    if (i < a.size() && a[i].is_number()) out = f32_of(a[i]);
  };
  opt(2, p.pressure);
  opt(3, p.tilt_x);
  opt(4, p.tilt_y);
  opt(5, p.rotation);
  if (a.size() > 6 && a[6].is_number()) p.time_ms = a[6].number_to_f64();
  opt(7, p.wheel);
  return p;
}

std::optional<StrokePoint> point_from_object(const json::Value& o) {
  const json::Value* x = o.find("x");
  const json::Value* y = o.find("y");
  if (!x || !y || !x->is_number() || !y->is_number()) return std::nullopt;
  StrokePoint p;
  p.x = x->number_to_f64();
  p.y = y->number_to_f64();
  p.wheel = 1.0f;
  bool ok = true;
  auto opt = [&](std::string_view key, auto& out) {
    const json::Value* v = o.find(key);
    if (!v) return;
    if (!v->is_number()) {
      ok = false;
      return;
    }
    out = static_cast<std::remove_reference_t<decltype(out)>>(v->number_to_f64());
  };
  opt("pressure", p.pressure);
  opt("tiltX", p.tilt_x);
  opt("tiltY", p.tilt_y);
  opt("rotation", p.rotation);
  opt("time", p.time_ms);
  opt("wheel", p.wheel);
  if (!ok) return std::nullopt;
  return p;
}

bool scatter_in_range(float v) { return v >= 0.0f && v <= 10.0f; }

}  // namespace

CommandResult<std::vector<StrokePoint>> parse_stroke_points(const json::Value& points,
                                                            std::string_view id) {
  const json::Array* items = points.array_if();
  if (!items) return core::Err{CommandError::invalid_params(id, "missing `points`")};
  if (items->size() > paint::kMaxStrokePoints)
    return core::Err{CommandError::invalid_params(
        id, fmt::format("`points` holds more than {} points", paint::kMaxStrokePoints))};
  std::vector<StrokePoint> out;
  out.reserve(items->size());
  for (const json::Value& item : *items) {
    std::optional<StrokePoint> p;
    if (const json::Array* a = item.array_if()) {
      p = point_from_array(*a);
    } else if (item.is_object()) {
      p = point_from_object(item);
    }
    if (p) out.push_back(*p);
  }
  if (out.empty()) return core::Err{CommandError::invalid_params(id, "`points` is empty")};
  AV_TRY(check_stroke_points(out, id));
  return out;
}

CommandResult<Done> check_stroke_points(std::span<const StrokePoint> points, std::string_view id) {
  for (const StrokePoint& p : points) {
    const auto bad = [](double v) { return !(std::isfinite(v) && std::abs(v) <= kMaxStrokeCoordinate); };
    if (bad(p.x) || bad(p.y))
      return core::Err{CommandError::invalid_params(
          id, "point coordinates must be finite and within ±1000000")};
  }
  return Done{};
}

CommandError stroke_overflow_error(paint::StrokeOverflow over, std::string_view id) {
  if (over == paint::StrokeOverflow::Dabs)
    return CommandError::invalid_params(
        id, fmt::format("the stroke would place more than {} dabs", paint::kMaxStrokeDabs));
  return CommandError::invalid_params(
      id, fmt::format("the stroke would cover more than {} pixels or {} pixels a side",
                      paint::kMaxStrokePixels, paint::kMaxStrokeSide));
}

CommandResult<Done> check_brush_limits(const BrushSettings& s, std::string_view id) {
  if (!std::isfinite(s.size) || s.size > 5000.0f)
    return core::Err{CommandError::invalid_params(id, "brush size must be finite and at most 5000 px")};
  if (s.dual_brush.enabled && (!std::isfinite(s.dual_brush.size) || s.dual_brush.size > 5000.0f))
    return core::Err{
        CommandError::invalid_params(id, "dual brush size must be finite and at most 5000 px")};
  if (s.scattering.enabled && !scatter_in_range(s.scattering.scatter.jitter))
    return core::Err{CommandError::invalid_params(
        id, fmt::format("scatter amount {} is out of range: it must be between 0 and 10 (1000 %)",
                        core::float_debug_text(s.scattering.scatter.jitter)))};
  if (s.dual_brush.enabled && !scatter_in_range(s.dual_brush.scatter))
    return core::Err{CommandError::invalid_params(
        id, fmt::format(
                "dual brush scatter amount {} is out of range: it must be between 0 and 10 (1000 %)",
                core::float_debug_text(s.dual_brush.scatter)))};
  return Done{};
}

std::array<float, 4> color_param_rgba(const json::Value* value,
                                      const std::array<float, 4>& fallback) {
  if (!value) return fallback;
  if (const std::string* text = value->string_if()) {
    std::string_view t = *text;
    while (!t.empty() && t.front() == '#') t.remove_prefix(1);
    if (t.size() != 6 && t.size() != 8) return fallback;
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    auto byte = [&](std::size_t i) -> int {
      const int hi = hex(t[i]), lo = hex(t[i + 1]);
      return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
    };
    std::array<float, 4> out{0, 0, 0, 1};
    for (std::size_t c = 0; c < 3; ++c) {
      const int b = byte(2 * c);
      if (b < 0) return fallback;
      out[c] = static_cast<float>(b) / 255.0f;
    }
    if (t.size() == 8) {
      if (const int a = byte(6); a >= 0) out[3] = static_cast<float>(a) / 255.0f;
    }
    return out;
  }
  if (const json::Array* a = value->array_if(); a && a->size() >= 3) {
    std::array<float, 4> out{0, 0, 0, 1};
    for (std::size_t i = 0; i < 4 && i < a->size(); ++i)
      out[i] = (*a)[i].is_number() ? f32_of((*a)[i]) : 0.0f;
    return out;
  }
  return fallback;
}

std::uint64_t stroke_seed_from_points(const json::Value* points) {
  std::string text;
  if (points) json::write_json_compact(*points, text);
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001B3ull;
  }
  return paint::brush_mix64(h);
}

CommandResult<BrushSettings> resolve_stroke_brush(const Session& session,
                                                  const StrokeBrushParams& p, std::string_view id) {
  const PaintState& state = session.state<PaintState>();
  BrushSettings brush = state.brush;
  if (p.preset && p.preset->is_string()) {
    const std::string& name = p.preset->as_string();
    const BrushPreset* preset = paint::brush_preset_find_by_name(state.brush_presets, name);
    if (!preset)
      return core::Err{
          CommandError::invalid_params(id, fmt::format("no brush preset named `{}`", name))};
    brush = paint::brush_settings_apply_preset(preset->brush, state.brush);
  }
  if (p.brush && p.brush->is_object()) AV_TRY_ASSIGN(brush, brush_settings_patch(brush, *p.brush, id));
  if (const json::Value* v = number_if(p.size)) brush.size = std::max(f32_of(*v), 0.5f);
  if (const json::Value* v = number_if(p.hardness)) brush.hardness = std::clamp(f32_of(*v), 0.0f, 1.0f);
  if (const json::Value* v = number_if(p.opacity)) brush.opacity = std::clamp(f32_of(*v), 0.0f, 1.0f);
  if (const json::Value* v = number_if(p.flow)) brush.flow = std::clamp(f32_of(*v), 0.0f, 1.0f);
  if (const json::Value* v = number_if(p.spacing)) brush.spacing = std::clamp(f32_of(*v), 0.01f, 10.0f);
  if (const json::Value* v = number_if(p.smoothing))
    brush.smoothing.amount = std::clamp(f32_of(*v), 0.0f, 1.0f);
  brush.color = color_param_rgba(p.color, session.foreground);
  brush.background = session.background;
  brush.erase = p.erase && p.erase->is_bool() && p.erase->as_bool();
  if (p.seed && (p.seed->is_u64() || (p.seed->is_i64() && p.seed->as_i64() >= 0))) {
    brush.seed = p.seed->is_u64() ? p.seed->as_u64() : static_cast<std::uint64_t>(p.seed->as_i64());
  } else {
    brush.seed = stroke_seed_from_points(p.points);
  }
  AV_TRY(check_brush_limits(brush, id));
  return brush;
}

void apply_stroke_mode(BrushSettings& settings, const json::Value* mode) {
  if (settings.erase) {
    settings.mode = color::BlendMode::Normal;
    return;
  }
  if (mode && mode->is_string()) {
    if (auto m = doc::blend_mode_from_label(mode->as_string())) settings.mode = *m;
  }
}

CommandResult<BrushSettings> pencil_brush_from_params(const Session& session,
                                                      const StrokeBrushParams& p,
                                                      const json::Value* hardness,
                                                      const json::Value* flow) {
  BrushSettings brush;
  AV_TRY_ASSIGN(brush, resolve_stroke_brush(session, p, "paint.pencil"));
  apply_stroke_mode(brush, p.mode);
  if (!number_if(hardness)) brush.hardness = 1.0f;
  if (!number_if(flow)) brush.flow = 1.0f;
  brush.aliased = true;
  return brush;
}

void auto_erase_color(BrushSettings& settings, const raster::Surface& surface,
                      const StrokePoint* first, const std::array<float, 4>& compare,
                      const std::array<float, 4>& replacement) {
  if (!first) return;
  const auto x = core::saturating_cast<std::int32_t>(std::floor(first->x));
  const auto y = core::saturating_cast<std::int32_t>(std::floor(first->y));
  const raster::Rgba px = raster::surface_pixel_rgba(surface, x, y);
  if (!(px[3] > 0.0f)) return;
  for (int c = 0; c < 3; ++c) {
    if (!(std::abs(px[c] - compare[c]) < 0.005882353f)) return;
  }
  settings.color = replacement;
}

CommandResult<StrokeRequest> stroke_target_from_params(const Session& session,
                                                       const json::Value& params,
                                                       BrushSettings settings) {
  StrokeRequest r;
  r.target = parse_paint_target(params);
  const bool one_channel = r.target.kind != PaintTarget::Kind::Pixels;
  if (r.target.kind == PaintTarget::Kind::Pixels || r.target.kind == PaintTarget::Kind::Mask) {
    LayerId id = 0;
    AV_TRY_ASSIGN(id, target_layer_id(session, read_target_layer(params, "layer")));
    r.layer = id;
  }
  if (one_channel && settings.erase) {
    settings.color = session.background;
    settings.erase = false;
  }
  if (const json::Value* z = params.is_object() ? params.find("zoom") : nullptr; z && z->is_number())
    r.zoom = f32_of(*z);
  r.brush = std::move(settings);
  return r;
}

}  // namespace av::engine
