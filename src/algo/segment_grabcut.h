#pragma once
// GrabCut: colour models of the foreground and background classes and a
// graph cut relabel the undecided pixels of a working image in turn until
// the labelling settles.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "algo/cancel.h"
#include "algo/segment_gmm.h"
#include "algo/segment_masks.h"

namespace av::algo {

// One byte per working pixel.
enum class GrabCutClass : std::uint8_t {
  Background = 0,
  Foreground = 1,
  ProbableBackground = 2,
  ProbableForeground = 3,
};

// Every s-th sample from the first, s = ceil(n / limit), when the list is
// longer than limit.
std::vector<ColourSample> thin_samples(std::span<const ColourSample> samples, std::size_t limit);

// What each pixel pays when it ends foreground / background: the negated
// log density under each model, clamped to -50..200.
std::pair<std::vector<float>, std::vector<float>> grabcut_data_costs(const FeatureImage& image,
                                                                     const Gmm& foreground,
                                                                     const Gmm& background);

// Relabels the probable classes in place (certain ones never change) and
// returns the foreground and background models of the last iteration; none
// when a first model cannot be fitted.
std::optional<std::pair<Gmm, Gmm>> grabcut_refine(const FeatureImage& image,
                                                   std::span<std::uint8_t> classes,
                                                   std::size_t iterations,
                                                   const CancelCheck& cancelled = {});

// Object selection seeded by a rectangle: outside it (within a margin)
// is certain background, inside probable foreground; the working image is
// reduced to about pixel_budget pixels. None when nothing can be
// separated.
std::optional<ByteMask> grabcut_select_rect(const ImageSource& source, color::Rect bounds,
                                            color::Rect rect, std::uint64_t pixel_budget,
                                            const CancelCheck& cancelled = {});

}  // namespace av::algo
