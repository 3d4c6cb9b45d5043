#include "engine/param_lists.h"

#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "core/ascii.h"
#include "core/saturate.h"
#include "engine/effect_params.h"
#include "engine/params.h"
#include "engine/patterns.h"
#include "json/writer.h"

namespace av::engine {

namespace {

// The two finite numbers of an [x, y] element.
std::optional<std::pair<double, double>> finite_pair(const json::Value& item) {
  const json::Array* a = item.array_if();
  if (!a || a->size() != 2 || !(*a)[0].is_number() || !(*a)[1].is_number()) return std::nullopt;
  const double x = (*a)[0].number_to_f64(), y = (*a)[1].number_to_f64();
  if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
  return std::pair{x, y};
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

std::vector<std::uint64_t> json_collect_u64s(std::span<const json::Value> items) {
  std::vector<std::uint64_t> out;
  for (const json::Value& v : items) {
    if (v.is_u64()) out.push_back(v.as_u64());
  }
  return out;
}

std::vector<std::string> json_collect_strings(std::span<const json::Value> items) {
  std::vector<std::string> out;
  for (const json::Value& v : items) {
    if (const std::string* s = v.string_if()) out.push_back(*s);
  }
  return out;
}

std::vector<double> json_collect_f64s(std::span<const json::Value> items) {
  std::vector<double> out;
  for (const json::Value& v : items) {
    if (v.is_number()) out.push_back(v.number_to_f64());
  }
  return out;
}

std::vector<std::string> param_mode_names(std::span<const json::Value> items) {
  std::vector<std::string> out;
  for (const json::Value& v : items) {
    const std::string* s = v.string_if();
    if (!s) continue;
    std::string name = core::ascii_lower(*s);
    replace_all(name, "gray", "grayscale");
    replace_all(name, "grayscalescale", "grayscale");
    out.push_back(std::move(name));
  }
  return out;
}

std::vector<StrokePoint> param_retouch_points(std::span<const json::Value> items) {
  std::vector<StrokePoint> out;
  for (const json::Value& v : items) {
    const json::Array* a = v.array_if();
    if (!a || a->size() < 2 || !(*a)[0].is_number() || !(*a)[1].is_number()) continue;
    StrokePoint p;
    p.x = (*a)[0].number_to_f64();
    p.y = (*a)[1].number_to_f64();
    if (a->size() > 2 && (*a)[2].is_number())
      p.pressure = core::narrow_to_f32((*a)[2].number_to_f64());
    out.push_back(p);
  }
  return out;
}

std::vector<std::pair<float, std::array<float, 4>>> param_gradient_stops(
    std::span<const json::Value> items) {
  std::vector<std::pair<float, std::array<float, 4>>> out;
  for (const json::Value& v : items) {
    const json::Array* a = v.array_if();
    if (!a || a->size() < 2 || !(*a)[0].is_number()) continue;
    // A colour the reader refuses (none, or a number beyond f32) is skipped
    // like any other unusable stop.
    auto color = color_from_json("", "", (*a)[1]);
    if (!color || !*color) continue;
    out.emplace_back(core::narrow_to_f32((*a)[0].number_to_f64()), **color);
  }
  return out;
}

CommandResult<std::vector<std::pair<std::int32_t, std::int32_t>>> param_red_eye_points(
    std::span<const json::Value> items) {
  std::vector<std::pair<std::int32_t, std::int32_t>> out;
  for (const json::Value& v : items) {
    const auto p = finite_pair(v);
    if (!p) {
      return core::Err{CommandError::invalid_params(
          "paint.redEye", fmt::format("bad point {} (want [x, y])", json::to_string(v)))};
    }
    out.emplace_back(core::saturating_cast<std::int32_t>(std::floor(p->first)),
                     core::saturating_cast<std::int32_t>(std::floor(p->second)));
  }
  return out;
}

CommandResult<std::vector<std::pair<double, double>>> param_lasso_points(
    std::span<const json::Value> items) {
  std::vector<std::pair<double, double>> out;
  for (const json::Value& v : items) {
    const auto p = finite_pair(v);
    if (!p) {
      return core::Err{CommandError::invalid_params(
          "select.magneticLasso", fmt::format("bad point {} (want [x, y])", json::to_string(v)))};
    }
    out.push_back(*p);
  }
  return out;
}

CommandResult<std::vector<std::pair<std::uint64_t, std::uint64_t>>> param_anchor_refs(
    std::span<const json::Value> items) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
  for (const json::Value& v : items) {
    const json::Array* a = v.array_if();
    if (!a || a->size() < 2 || !(*a)[0].is_u64() || !(*a)[1].is_u64()) {
      return core::Err{
          CommandError::invalid_params("path.moveAnchors", "each anchor is [subpath, knot]")};
    }
    out.emplace_back((*a)[0].as_u64(), (*a)[1].as_u64());
  }
  return out;
}

CommandResult<std::vector<bool>> param_color_range_order(std::span<const json::Value> items) {
  std::vector<bool> out;
  for (const json::Value& v : items) {
    const std::string* s = v.string_if();
    if (!s || (*s != "+" && *s != "-")) {
      return core::Err{CommandError::invalid_params(
          "select.colorRange",
          fmt::format("bad entry {} in `order` (want \"+\" or \"-\")", json::to_string(v)))};
    }
    out.push_back(*s == "+");
  }
  return out;
}

CommandResult<std::vector<doc::Effect>> param_style_effects(std::span<const json::Value> items) {
  std::vector<doc::Effect> out;
  for (const json::Value& v : items) {
    const json::Array* a = v.array_if();
    if (!a || a->empty() || !(*a)[0].is_string()) {
      return core::Err{
          CommandError::invalid_params("style.presets.new", "each effect is [kind, params]")};
    }
    const std::string& kind = (*a)[0].as_string();
    std::optional<doc::Effect> effect =
        effect_from_params(kind, a->size() > 1 ? (*a)[1] : json::Value());
    if (!effect) {
      return core::Err{CommandError::invalid_params("style.presets.new",
                                                    fmt::format("unknown effect {}", kind))};
    }
    out.push_back(std::move(*effect));
  }
  return out;
}

CommandResult<std::vector<doc::Pattern>> param_pattern_list(const Session& session,
                                                            std::string_view command_id,
                                                            std::span<const json::Value> items) {
  std::vector<doc::Pattern> out;
  for (const json::Value& v : items) {
    const std::string* name = v.string_if();
    if (!name) continue;
    std::optional<doc::Pattern> pattern = resolve_pattern(session, *name);
    if (!pattern) {
      return core::Err{
          CommandError::invalid_params(command_id, fmt::format("no pattern \"{}\"", *name))};
    }
    out.push_back(std::move(*pattern));
  }
  return out;
}

}  // namespace av::engine
