#include "engine/element_ops.h"

#include <algorithm>
#include <cmath>

#include "cms/builtin_profiles.h"
#include "core/saturate.h"

namespace av::engine {

namespace {

double number_or(const json::Value& v, double fallback) {
  return v.is_number() ? v.number_to_f64() : fallback;
}

template <typename Op>
std::vector<float> pairwise(std::span<const float> a, std::span<const float> b, Op op) {
  const std::size_t n = std::min(a.size(), b.size());
  std::vector<float> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = op(a[i], b[i]);
  return out;
}

}  // namespace

std::vector<std::uint16_t> samples_u8_to_u16(std::span<const std::uint8_t> samples) {
  std::vector<std::uint16_t> out(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i)
    out[i] = static_cast<std::uint16_t>(samples[i] * 257u);
  return out;
}

std::vector<std::uint8_t> rgb_to_rgba_bytes(std::span<const std::uint8_t> rgb) {
  const std::size_t n = rgb.size() / 3;
  std::vector<std::uint8_t> out(n * 4);
  for (std::size_t i = 0; i < n; ++i) {
    out[i * 4] = rgb[i * 3];
    out[i * 4 + 1] = rgb[i * 3 + 1];
    out[i * 4 + 2] = rgb[i * 3 + 2];
    out[i * 4 + 3] = 255;
  }
  return out;
}

std::vector<std::uint8_t> palette_from_color_fn(
    std::size_t first, std::size_t last, const std::function<std::array<float, 3>(float)>& colour) {
  std::vector<std::uint8_t> out;
  if (last <= first) return out;
  out.reserve((last - first) * 3);
  for (std::size_t i = first; i < last; ++i) {
    const auto c = colour(static_cast<float>(i) / 255.0f);
    for (float v : c) {
      const float scaled = std::clamp(v, 0.0f, 1.0f) * 255.0f;
      out.push_back(static_cast<std::uint8_t>(
          std::clamp(core::saturating_cast<std::int32_t>(std::round(scaled)), 0, 255)));
    }
  }
  return out;
}

std::vector<std::uint8_t> mask_and_not(std::span<const std::uint8_t> a,
                                       std::span<const std::uint8_t> b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::vector<std::uint8_t> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = (a[i] == 1 && b[i] == 0) ? 1 : 0;
  return out;
}

std::vector<std::uint8_t> mask_invert(std::span<const std::uint8_t> a) {
  std::vector<std::uint8_t> out(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) out[i] = static_cast<std::uint8_t>(1 - a[i]);
  return out;
}

std::vector<float> channel_subtract(std::span<const float> a, std::span<const float> b) {
  return pairwise(a, b, [](float x, float y) {
    const float d = x - y;
    return d > 0.0f ? d : 0.0f;  // a NaN difference fails the test: 0
  });
}

std::vector<float> channel_darker(std::span<const float> a, std::span<const float> b) {
  return pairwise(a, b, [](float x, float y) {
    if (std::isnan(x)) return y;
    if (std::isnan(y)) return x;
    return std::min(x, y);
  });
}

std::vector<float> channel_lighter(std::span<const float> a, std::span<const float> b) {
  return pairwise(a, b, [](float x, float y) {
    if (std::isnan(x)) return y;
    if (std::isnan(y)) return x;
    return std::max(x, y);
  });
}

std::vector<float> channel_blend_apply(std::span<const float> target, std::span<const float> source,
                                       color::BlendMode mode, float opacity,
                                       std::optional<std::span<const float>> mask,
                                       std::size_t mask_offset) {
  std::size_t n = std::min(target.size(), source.size());
  if (mask) n = std::min(n, mask->size() > mask_offset ? mask->size() - mask_offset : 0);
  std::vector<float> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float c = target[i];
    const float v = color::blend_separable(mode, c, source[i], 1.0f);
    const float m = mask ? (*mask)[mask_offset + i] : 1.0f;
    out[i] = (v - c) * opacity * m + c;
  }
  return out;
}

std::vector<double> exposure_factors_from_ev(std::span<const json::Value> values) {
  std::vector<double> out(values.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    out[i] = values[i].is_number() ? std::exp2(values[i].number_to_f64()) : 1.0;
  return out;
}

std::vector<double> ev_from_exposure_times(std::span<const double> times, double t0) {
  std::vector<double> out(times.size());
  for (std::size_t i = 0; i < times.size(); ++i) out[i] = std::log2(times[i] / t0);
  return out;
}

std::vector<double> json_numbers_f64_or_zero(std::span<const json::Value> values) {
  std::vector<double> out(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) out[i] = number_or(values[i], 0.0);
  return out;
}

std::vector<float> json_numbers_f32_or_zero(std::span<const json::Value> values) {
  std::vector<float> out(values.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    out[i] = core::narrow_to_f32(number_or(values[i], 0.0));
  return out;
}

std::vector<float> custom_kernel_from_json(const json::Value& kernel, std::size_t max_count) {
  std::vector<float> out;
  const json::Array* items = kernel.array_if();
  if (!items) return out;
  const std::size_t n = std::min(items->size(), max_count);
  out.resize(n);
  for (std::size_t i = 0; i < n; ++i)
    out[i] = core::narrow_to_f32(std::clamp(number_or((*items)[i], 0.0), -999.0, 999.0));
  return out;
}

std::vector<float> custom_filter_default_kernel() {
  std::vector<float> k(25, 0.0f);
  k[12] = 1.0f;
  return k;
}

std::vector<float> custom_kernel_from_params(const json::Value& params) {
  const json::Value* kernel = params.is_object() ? params.find("kernel") : nullptr;
  if (!kernel || !kernel->is_array()) return custom_filter_default_kernel();
  return custom_kernel_from_json(*kernel, 25);
}

std::vector<std::string> builtin_profile_names() {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < cms::kBuiltinProfileCount; ++i)
    out.emplace_back(cms::builtin_profile_id(static_cast<cms::BuiltinProfile>(i)));
  return out;
}

std::vector<std::string> fogra_profile_names() {
  return {"fogra39", "fogra29", "fogra47", "fogra28"};
}

std::vector<IdItem> items_with_ids(std::span<const IdItem> items,
                                   std::span<const std::uint64_t> ids) {
  std::vector<IdItem> out;
  for (const IdItem& item : items) {
    if (std::find(ids.begin(), ids.end(), item.id) != ids.end()) out.push_back(item);
  }
  return out;
}

std::optional<std::pair<std::string, std::uint64_t>> find_brush_file_entry(
    std::span<const std::pair<std::string, std::uint64_t>> entries) {
  for (const auto& entry : entries) {
    const std::string& name = entry.first;
    if (name.find('/') == std::string::npos && name.ends_with(".avbrushes")) return entry;
  }
  return std::nullopt;
}

std::vector<std::pair<std::string, std::array<float, 3>>> prefixed_swatch_entries(
    std::span<const std::string> names, std::span<const std::array<std::uint8_t, 3>> rgb,
    std::string_view prefix) {
  const std::size_t n = std::min(names.size(), rgb.size());
  std::vector<std::pair<std::string, std::array<float, 3>>> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::string name = prefix.empty() ? names[i] : std::string(prefix) + " " + names[i];
    out.emplace_back(std::move(name), std::array<float, 3>{rgb[i][0] / 255.0f, rgb[i][1] / 255.0f,
                                                           rgb[i][2] / 255.0f});
  }
  return out;
}

bool layer_is_hidden(const doc::Layer& layer) {
  return !layer.visible;
}

}  // namespace av::engine
