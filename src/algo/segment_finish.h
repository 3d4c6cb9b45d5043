#pragma once
// Turns a coarse 0/1 labelling of a reduced working image into a
// full-resolution selection mask: nearest enlargement, a full-resolution
// graph cut in every tile that holds a label boundary, edge softening and
// a crop to the content.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "algo/cancel.h"
#include "algo/segment_gmm.h"
#include "algo/segment_masks.h"

namespace av::algo {

// What the coarse labelling was made from: the reduction factor, the
// labels (cw x ch) and the two colour models (no foreground model: no
// refinement).
struct CoarseSegmentation {
  std::uint64_t factor = 1;
  std::span<const std::uint8_t> labels;
  std::size_t cw = 0, ch = 0;
  const Gmm* foreground = nullptr;
  const Gmm* background = nullptr;
};

// None when nothing ends selected.
std::optional<ByteMask> segment_finish_mask(const ImageSource& source, color::Rect rect,
                                            const CoarseSegmentation& coarse,
                                            const CancelCheck& cancelled = {});

}  // namespace av::algo
