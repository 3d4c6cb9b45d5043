#pragma once
// Levels and Curves: one-dimensional channel tables of 4096 samples (sample
// i belongs to the input i / 4095), built once per evaluation, and the
// mapping of pixels through them in RGB, Lab or CMYK channel space. The GPU
// compositor builds the same tables with the same functions.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "compose/blend_pixel.h"

namespace av::doc {
struct Adjustment;
struct CurvePoint;
}  // namespace av::doc

namespace av::compose {

inline constexpr std::size_t kChannelTableSize = 4096;
using ChannelTable = std::vector<float>;

// The four tables of a Levels or Curves adjustment: three channels and the
// black ink. Any other kind gives four identity tables.
std::array<ChannelTable, 4> adjust_channel_luts(const doc::Adjustment& adjustment,
                                                std::uint8_t depth);

// The table of a curve through the points (any order): a natural cubic
// spline, clamped to 0..1. Fewer than two distinct inputs give the identity.
ChannelTable curve_points_lut(std::span<const doc::CurvePoint> points);

// The table of the curve through `points`, each sample then looked up in
// `master` (the channel curve first, the master second).
ChannelTable compose_curve_with_master(std::span<const float> master,
                                       std::span<const doc::CurvePoint> points);

// Interpolated look-up of v (clamped to 0..1; NaN reads as 0) in a table of
// 4096 samples.
float lut_lookup(std::span<const float> table, float v) noexcept;

// Maps pixels with alpha > 0 through the tables in the given channel space
// (the value of doc::ChannelSpace: 0 Rgb, 1 Cmyk, 2 Lab).
void apply_channel_luts(const std::array<ChannelTable, 4>& tables, std::uint8_t space,
                        std::span<Rgba> pixels);

}  // namespace av::compose
