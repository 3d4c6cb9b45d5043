#pragma once
// Element-wise rules of the command modules: each turns one list (or two of
// the same length, of which only the common length is used) into a new list
// in the same order, allocated once at its final length.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "color/blend.h"
#include "doc/layer.h"
#include "json/value.h"

namespace av::engine {

// ---- samples and colours ------------------------------------------------------

// v x 257: 0 gives 0, 255 gives 65535.
std::vector<std::uint16_t> samples_u8_to_u16(std::span<const std::uint8_t> samples);
// Each whole RGB triple with alpha 255; a partial triple at the end is dropped.
std::vector<std::uint8_t> rgb_to_rgba_bytes(std::span<const std::uint8_t> rgb);
// Three bytes per index of first..last (end excluded): each channel of
// colour(i / 255) clamped to 0..1, times 255, rounded half away from zero.
std::vector<std::uint8_t> palette_from_color_fn(
    std::size_t first, std::size_t last, const std::function<std::array<float, 3>(float)>& colour);

// ---- masks and channels ---------------------------------------------------------

// 1 where a is 1 and b is 0 (byte masks of 0 and 1).
std::vector<std::uint8_t> mask_and_not(std::span<const std::uint8_t> a,
                                       std::span<const std::uint8_t> b);
// 1 - a.
std::vector<std::uint8_t> mask_invert(std::span<const std::uint8_t> a);
// max(a - b, 0); a difference that is not a number gives 0.
std::vector<float> channel_subtract(std::span<const float> a, std::span<const float> b);
// min(a, b) / max(a, b); when one is not a number, the other.
std::vector<float> channel_darker(std::span<const float> a, std::span<const float> b);
std::vector<float> channel_lighter(std::span<const float> a, std::span<const float> b);
// (blend(c, r) - c) x opacity x m + c for target c and source r; m the mask
// sample at the same position (from `mask_offset` in the mask), else 1.
std::vector<float> channel_blend_apply(std::span<const float> target, std::span<const float> source,
                                       color::BlendMode mode, float opacity,
                                       std::optional<std::span<const float>> mask,
                                       std::size_t mask_offset = 0);

// ---- exposure values --------------------------------------------------------------

// 2^x of each JSON number; 1 for anything else.
std::vector<double> exposure_factors_from_ev(std::span<const json::Value> values);
// log2(t / t0) of each time.
std::vector<double> ev_from_exposure_times(std::span<const double> times, double t0);

// ---- numeric parameter lists ---------------------------------------------------

std::vector<double> json_numbers_f64_or_zero(std::span<const json::Value> values);
std::vector<float> json_numbers_f32_or_zero(std::span<const json::Value> values);
// The first `max_count` elements: numbers clamped to -999..999, anything
// else 0.
std::vector<float> custom_kernel_from_json(const json::Value& kernel, std::size_t max_count);
// The Custom filter's kernel: the "kernel" array read as above (25 weights
// at most), or the 5 x 5 identity when "kernel" is absent or not an array.
std::vector<float> custom_kernel_from_params(const json::Value& params);
std::vector<float> custom_filter_default_kernel();

// ---- names and lists ---------------------------------------------------------------

// The built-in profiles' names, in the order of the built-in table.
std::vector<std::string> builtin_profile_names();
// "fogra39", "fogra29", "fogra47", "fogra28".
std::vector<std::string> fogra_profile_names();

struct IdItem {
  std::uint64_t id = 0;
  std::optional<json::Value> data;
};
// (id, copy of the data) of every item whose id is requested, in item order.
std::vector<IdItem> items_with_ids(std::span<const IdItem> items,
                                   std::span<const std::uint64_t> ids);
// The first entry whose name holds no "/" and ends in ".avbrushes".
std::optional<std::pair<std::string, std::uint64_t>> find_brush_file_entry(
    std::span<const std::pair<std::string, std::uint64_t>> entries);
// Each name (after the prefix and a space when the prefix is not empty) with
// its RGB bytes as 0..1.
std::vector<std::pair<std::string, std::array<float, 3>>> prefixed_swatch_entries(
    std::span<const std::string> names, std::span<const std::array<std::uint8_t, 3>> rgb,
    std::string_view prefix);
// Whether "Delete Hidden Layers" removes the layer.
bool layer_is_hidden(const doc::Layer& layer);

}  // namespace av::engine
