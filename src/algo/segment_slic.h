#pragma once
// SLIC superpixels: compact regions of similar colour, refined by a local
// k-means from grid seeds, made 4-connected with tiny pieces merged.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace av::algo {

struct SuperpixelMap {
  std::vector<std::uint32_t> labels;  // 0 .. count - 1 in order of first appearance
  std::size_t width = 0, height = 0;
  std::uint32_t count = 0;
  float step = 1.0f;
};

SuperpixelMap slic_superpixels(std::span<const std::array<float, 3>> pixels, std::size_t width,
                               std::size_t height, std::size_t k, float compactness,
                               std::size_t iterations);

}  // namespace av::algo
