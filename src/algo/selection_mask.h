#pragma once
// Selection masks: a document's selection is an optional one-channel 8-bit
// surface (default pixel 0, tiles only where something is selected); no
// selection is always the absence of a mask, never an all-zero mask. These
// pure functions read masks as f32 coverage, turn coverage or bytes into
// masks and combine new coverage with an existing selection; the calling
// command stores the result in its document.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "algo/selection_mode.h"
#include "color/rect.h"
#include "raster/surface.h"

namespace av::algo {

// Bytes 0..255 over a rect in document pixels, row-major (rect width per
// row): what a pixel-selecting operation selected.
struct ByteMask {
  std::vector<std::uint8_t> data;
  color::Rect rect;
};

// The selection mask's format: Grayscale, U8, no alpha.
raster::PixelFormat selection_mask_format() noexcept;

// Coverage to a byte: clamp to 0..1, x 255 + 0.5, truncated (NaN gives 0).
std::uint8_t coverage_to_byte(float v) noexcept;

// Coverage of channel 0 of the mask over rect (width x height values, none
// for an empty rect); no mask reads as zeros.
std::vector<float> mask_f32_from_surface(const raster::Surface* mask, color::Rect rect);

// The new selection: coverage (laid out over rect, zero beyond its end)
// combined with the existing selection by mode. Everything outside rect is
// unselected in the result. None for an empty rect or when nothing stays
// selected.
std::optional<raster::Surface> selection_combine_to_mask(const raster::Surface* existing,
                                                         std::span<const float> coverage,
                                                         color::Rect rect,
                                                         SelectionCombineMode mode);

// The byte the combination gives for one pixel: o the existing coverage,
// n the new one (rounded to 8 bits first unless the mode is Replace).
std::uint8_t combine_coverage_byte(float existing, float coverage,
                                   SelectionCombineMode mode) noexcept;

// A mask holding coverage over rect; always a mask (without tiles when
// everything is 0).
raster::Surface mask_f32_to_surface(std::span<const float> coverage, color::Rect rect);

// A mask whose pixels over rect are the bytes (row-major, zero beyond the
// slice's end); only tiles holding a non-zero byte are made.
raster::Surface mask_bytes_to_surface(std::span<const std::uint8_t> bytes, color::Rect rect);

// The new selection after a flood selection: Add and Subtract keep the
// existing selection outside the new mask's rect.
std::optional<raster::Surface> selection_combine_bytes(const raster::Surface* existing,
                                                       const ByteMask* added,
                                                       SelectionCombineMode mode);

}  // namespace av::algo
