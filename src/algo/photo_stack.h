#pragma once
// Per-pixel statistics over the layers of a stack (stack modes) and the
// column-band pass of the multi-box blur.

#include <cstdint>
#include <span>
#include <vector>

#include "algo/cancel.h"
#include "color/rect.h"
#include "doc/records.h"

namespace av::algo {

// The document model's stack modes (a smart object's stack setting).
using StackMode = doc::StackMode;

// For every pixel index of the longest buffer: the statistic of the colour
// values of the layers visible there (alpha > 0, each weighing the same),
// clamped to 0..1, with their largest alpha; (0, 0, 0, 0) where none is.
// RGBA f32 buffers, straight alpha.
std::vector<float> stack_mode_combine(std::span<const std::span<const float>> layers,
                                      StackMode mode);

// Shared state of one multi-box blur's vertical pass.
struct MultiboxColumnPass {
  std::vector<color::Rect> bands;
  CancelCheck cancelled;
  std::int32_t origin_x = 0;
  std::size_t channels = 4;
  std::span<const float> rows;  // horizontally blurred, row-major
  std::size_t stride = 0;       // values per source row
  std::size_t pad_top = 0, row_count = 0, pad_bottom = 0, out_rows = 0;
  std::vector<std::size_t> radii;
  bool premultiplied = false;
};
struct BandSamples {
  color::Rect rect;
  std::vector<float> samples;
};
// Band `index` blurred down its columns with every radius in turn (edge
// rows repeated), alpha divided out when premultiplied; no samples when
// cancelled or empty.
BandSamples multibox_blur_column_band(const MultiboxColumnPass& pass, std::size_t index);

}  // namespace av::algo
