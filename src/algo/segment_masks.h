#pragma once
// What the segmentation algorithms share: the image they read (colours
// flattened over mid-grey) and the operations on two-valued working masks
// (components, clean-up of islands and holes, seeded components, cropping
// and edge softening).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "algo/selection_mask.h"

namespace av::algo {

// RGB in 0..1 per pixel, row-major; transparent pixels read as mid-grey.
struct FeatureImage {
  std::vector<std::array<float, 3>> pixels;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};

// A straight-alpha RGBA pixel flattened over mid-grey by its alpha.
std::array<float, 3> feature_of_rgba(const std::array<float, 4>& rgba) noexcept;
// Every pixel flattened (width x height RGBA pixels; missing ones read as
// transparent).
FeatureImage features_from_rgba(std::span<const std::array<float, 4>> rgba, std::uint64_t width,
                                std::uint64_t height);
// Reduced by the integer factor f: each pixel the mean of the f x f block
// it covers (blocks from the top-left, clipped at the right and bottom); a
// copy when f < 2.
FeatureImage feature_image_downscale(const FeatureImage& image, std::uint64_t f);

// The image that segmentation and matting read, in document pixels. A
// source is read concurrently and must not change while it is read.
class ImageSource {
 public:
  virtual ~ImageSource() = default;
  // Straight-alpha RGBA of the rect, row-major (empty for an empty rect).
  virtual std::vector<std::array<float, 4>> read_rgba(color::Rect rect) const = 0;
  // The rect's features at full resolution.
  FeatureImage read_features(color::Rect rect) const;
  // The rect's features reduced by f, read in bands so that the whole
  // full-resolution rect is never held at once.
  FeatureImage read_features_at_scale(color::Rect rect, std::uint64_t f) const;
};

struct Components {
  std::vector<std::uint32_t> labels;  // 0: none; 1, 2, ... in row-major discovery order
  std::vector<std::uint64_t> sizes;   // by label; entry 0 is 0
};

// 8-connected components of the non-zero bytes; throws a contract
// violation when the mask is shorter than width x height.
Components label_components(std::span<const std::uint8_t> mask, std::size_t width,
                            std::size_t height);

// Removes foreground islands smaller than min_island_fraction of the
// largest component, then fills enclosed background holes of at most
// max_hole_fraction of the remaining foreground. 0/1 bytes.
std::vector<std::uint8_t> mask_cleanup_components(std::span<const std::uint8_t> mask,
                                                  std::size_t width, std::size_t height,
                                                  float min_island_fraction,
                                                  float max_hole_fraction);

// The foreground components holding at least one seed. 0/1 bytes.
std::vector<std::uint8_t> keep_seeded_components(std::span<const std::uint8_t> mask,
                                                 std::span<const std::uint8_t> seeds,
                                                 std::size_t width, std::size_t height);

// The mask cut to the box of its non-zero bytes; none when there are none.
std::optional<ByteMask> byte_mask_crop_to_content(const ByteMask& mask);

// Moves every edge pixel of a 0/255 mask half way towards its 3 x 3 mean.
void mask_soften_edges(std::span<std::uint8_t> bytes, std::size_t width, std::size_t height);

}  // namespace av::algo
