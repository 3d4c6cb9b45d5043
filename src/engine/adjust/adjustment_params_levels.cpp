// Levels and Curves parameters: the channel space, the per-channel records
// and the curve point lists.

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "engine/adjust/adjustment_params.h"

#include "core/saturate.h"

namespace av::engine {

using doc::Adjustment;
using doc::ChannelSpace;
using doc::CurvePoint;
using doc::LevelsChannel;

namespace {

const json::Value* member_set(const json::Value& params, std::string_view key) {
  const json::Value* v = params.find(key);
  return v && !v->is_null() ? v : nullptr;
}

std::vector<CurvePoint> identity_curve() {
  return {CurvePoint{0.0f, 0.0f}, CurvePoint{1.0f, 1.0f}};
}

bool is_identity_curve(const std::vector<CurvePoint>& c) {
  return c.size() == 2 && c[0] == CurvePoint{0.0f, 0.0f} && c[1] == CurvePoint{1.0f, 1.0f};
}

}  // namespace

std::array<std::string_view, 4> adjustment_channel_names(ChannelSpace space) {
  switch (space) {
    case ChannelSpace::Cmyk:
      return {"cyan", "magenta", "yellow", "black"};
    case ChannelSpace::Lab:
      return {"lightness", "a", "b", ""};
    case ChannelSpace::Rgb:
      break;
  }
  return {"red", "green", "blue", ""};
}

ChannelSpace adjustment_space_from_params(const json::Value& params,
                                          std::optional<ChannelSpace> start,
                                          color::ColorMode mode) {
  const auto set = [&](std::string_view key) { return member_set(params, key) != nullptr; };
  if (set("cyan") || set("magenta") || set("yellow") || set("black")) return ChannelSpace::Cmyk;
  if (set("a") || set("b")) return ChannelSpace::Lab;
  const bool rgb = set("red") || set("green") || set("blue");
  if (set("lightness") && !rgb) return ChannelSpace::Lab;
  if (rgb) return ChannelSpace::Rgb;
  if (start) return *start;
  if (mode == color::ColorMode::Cmyk) return ChannelSpace::Cmyk;
  if (mode == color::ColorMode::Lab) return ChannelSpace::Lab;
  return ChannelSpace::Rgb;
}

CommandResult<LevelsChannel> levels_channel_from_params(std::string_view id_text,
                                                        const json::Value& object,
                                                        const LevelsChannel& current) {
  float in_black = 0.0f, in_white = 0.0f, gamma = 0.0f, out_black = 0.0f, out_white = 0.0f;
  const auto read = [&](float& out, std::string_view key, float fallback, float lo,
                        float hi) -> std::optional<CommandError> {
    auto r = param_f32_or(id_text, object, key, fallback, lo, hi);
    if (!r.ok()) return std::move(r).error();
    out = r.value();
    return std::nullopt;
  };
  if (auto e = read(in_black, "inBlack", current.in_black * 255.0f, 0.0f, 253.0f))
    return core::Err{std::move(*e)};
  if (auto e = read(in_white, "inWhite", current.in_white * 255.0f, 2.0f, 255.0f))
    return core::Err{std::move(*e)};
  if (auto e = read(gamma, "gamma", current.gamma, 0.01f, 9.99f)) return core::Err{std::move(*e)};
  if (auto e = read(out_black, "outBlack", current.out_black * 255.0f, 0.0f, 255.0f))
    return core::Err{std::move(*e)};
  if (auto e = read(out_white, "outWhite", current.out_white * 255.0f, 0.0f, 255.0f))
    return core::Err{std::move(*e)};
  LevelsChannel out;
  out.in_black = in_black / 255.0f;
  out.in_white = std::max(in_white, in_black + 2.0f) / 255.0f;
  out.gamma = gamma;
  out.out_black = out_black / 255.0f;
  out.out_white = out_white / 255.0f;
  return out;
}

CommandResult<Adjustment::Levels> levels_from_params(std::string_view id_text,
                                                     const json::Value& params,
                                                     const Adjustment::Levels* base,
                                                     color::ColorMode mode) {
  Adjustment::Levels out;
  if (base) out = *base;
  const ChannelSpace space = adjustment_space_from_params(
      params, base ? std::optional<ChannelSpace>(base->space) : std::nullopt, mode);
  if (base && space != base->space) {
    out.per_channel = {};
    out.black = LevelsChannel{};
  }
  out.space = space;

  // Reads an object's five keys over a channel.
  const auto over = [&](const json::Value& object,
                        LevelsChannel& channel) -> std::optional<CommandError> {
    auto r = levels_channel_from_params(id_text, object, channel);
    if (!r.ok()) return std::move(r).error();
    channel = r.value();
    return std::nullopt;
  };
  // Reads the member `key` (an object) over a channel when given.
  const auto member_over = [&](std::string_view key,
                               LevelsChannel& channel) -> std::optional<CommandError> {
    auto object = param_object_opt(id_text, params, key);
    if (!object.ok()) return std::move(object).error();
    if (!object.value()) return std::nullopt;
    return over(*object.value(), channel);
  };

  if (space == ChannelSpace::Lab) {
    if (auto e = over(params, out.per_channel[0])) return core::Err{std::move(*e)};
  } else {
    if (auto e = over(params, out.master)) return core::Err{std::move(*e)};
    if (auto e = member_over("gray", out.master)) return core::Err{std::move(*e)};
  }
  const auto names = adjustment_channel_names(space);
  for (std::size_t i = 0; i < 3; ++i) {
    if (auto e = member_over(names[i], out.per_channel[i])) return core::Err{std::move(*e)};
  }
  if (space == ChannelSpace::Cmyk) {
    if (auto e = member_over("black", out.black)) return core::Err{std::move(*e)};
  } else {
    out.black = LevelsChannel{};
  }
  return out;
}

CommandResult<Adjustment::Curves> curves_from_params(std::string_view id_text,
                                                     const json::Value& params,
                                                     const Adjustment::Curves* base,
                                                     color::ColorMode mode) {
  Adjustment::Curves out;
  if (base) {
    out = *base;
  } else {
    out.master = identity_curve();
    for (auto& c : out.per_channel) c = identity_curve();
    out.black = identity_curve();
  }
  const ChannelSpace space = adjustment_space_from_params(
      params, base ? std::optional<ChannelSpace>(base->space) : std::nullopt, mode);
  if (base && space != base->space) {
    for (auto& c : out.per_channel) c = identity_curve();
    out.black = identity_curve();
  }
  out.space = space;

  std::vector<CurvePoint>& composite = space == ChannelSpace::Lab ? out.per_channel[0] : out.master;
  for (std::string_view key : {std::string_view("points"), std::string_view("gray")}) {
    const json::Value* v = member_set(params, key);
    if (!v) continue;
    auto curve = curve_points_from_json(id_text, key, *v);
    if (!curve.ok()) return core::Err{std::move(curve).error()};
    composite = std::move(curve).value();
    break;
  }
  const auto names = adjustment_channel_names(space);
  const std::size_t count = space == ChannelSpace::Cmyk ? 4 : 3;
  for (std::size_t i = 0; i < count; ++i) {
    const json::Value* v = member_set(params, names[i]);
    if (!v) continue;
    auto curve = curve_points_from_json(id_text, names[i], *v);
    if (!curve.ok()) return core::Err{std::move(curve).error()};
    (i < 3 ? out.per_channel[i] : out.black) = std::move(curve).value();
  }
  if (space != ChannelSpace::Cmyk || out.black.size() < 2 || is_identity_curve(out.black))
    out.black.clear();
  return out;
}

CommandResult<std::vector<CurvePoint>> curve_points_from_json(std::string_view id_text,
                                                              std::string_view key,
                                                              const json::Value& value) {
  const auto fail = [&] {
    return core::Err{command_error_invalid_params_owned(
        id_text,
        fmt::format("`{}` must be an array of 2..=19 [input, output] pairs in 0..255", key))};
  };
  const json::Array* items = value.array_if();
  if (!items || items->size() < 2 || items->size() > 64) return fail();
  std::vector<CurvePoint> points;
  points.reserve(items->size());
  for (const json::Value& entry : *items) {
    const json::Array* pair = entry.array_if();
    if (!pair || pair->size() != 2) return fail();
    float io[2] = {0.0f, 0.0f};
    for (std::size_t i = 0; i < 2; ++i) {
      const json::Value& e = (*pair)[i];
      if (!e.is_number() || !std::isfinite(e.number_to_f64())) return fail();
      io[i] = std::min(std::max(core::narrow_to_f32(e.number_to_f64()), 0.0f), 255.0f) / 255.0f;
    }
    points.push_back(CurvePoint{io[0], io[1]});
  }
  std::stable_sort(points.begin(), points.end(),
                   [](const CurvePoint& a, const CurvePoint& b) { return a.input < b.input; });
  std::vector<CurvePoint> kept;
  kept.reserve(points.size());
  for (const CurvePoint& p : points) {
    if (!kept.empty() && p.input - kept.back().input < kCurveInputTolerance) continue;
    kept.push_back(p);
  }
  if (kept.size() < 2 || kept.size() > kMaxCurvePoints) return fail();
  return kept;
}

}  // namespace av::engine
