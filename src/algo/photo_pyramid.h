#pragma once
// Pyramid primitives of the multi-band blend on interleaved float images
// (w x h pixels of C f32 samples, row-major): binomial halving, bilinear
// doubling, and the push-pull fill of uncovered pixels. Single-threaded.

#include <cstddef>
#include <span>
#include <vector>

namespace av::algo {

struct PyramidLevel {
  std::size_t width = 0, height = 0;
  std::vector<float> samples;
};

// ceil(w / 2) x ceil(h / 2), 1 4 6 4 1 / 16 along x then y, edges repeated.
PyramidLevel pyramid_reduce(std::size_t w, std::size_t h, std::size_t channels,
                            std::span<const float> samples);
// Bilinear back to W x H (positions at half steps: a level brought back to
// the size it was reduced from).
std::vector<float> pyramid_expand(std::size_t w, std::size_t h, std::size_t channels,
                                  std::span<const float> samples, std::size_t out_w,
                                  std::size_t out_h);
// Gives pixels of mask < 1 the colour of their covered surroundings, mixed
// by the mask: colour = parent (1 - m) + colour m, parents from coarser
// mask-weighted levels.
void push_pull_fill(std::size_t w, std::size_t h, std::size_t channels, std::span<float> colour,
                    std::span<const float> mask);

}  // namespace av::algo
