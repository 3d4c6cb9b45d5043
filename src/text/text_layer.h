#pragma once
// The entry points of the text engine for a text layer: lay out and render
// it in one call, and measure the automatic kerning between two characters.
// Callers hold the global font lock.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "text/layout.h"
#include "text/render.h"

namespace av::text {

// The layer's pixel format packed in one value: alpha flag in the low byte,
// sample depth in the second and colour mode in the third.
color::PixelFormat unpack_pixel_format(std::uint32_t packed);

std::pair<TextLayout, TextRaster> layout_and_render_text(FontSystem& system,
                                                         const doc::TextContent& content,
                                                         float resolution,
                                                         std::uint32_t packed_format);

// x of the cluster starting at b less x of the one starting at a, when both
// exist on one line and the first is left-to-right.
std::optional<float> pair_advance(std::size_t a, std::size_t b,
                                  const std::vector<LayoutCluster>& clusters);

// The kerning the layout applies between the character at `offset` and the
// next one, in thousandths of an em of the first character's size.
std::optional<float> measure_pair_kerning(FontSystem& system, const doc::TextContent& content,
                                          float resolution, std::size_t offset);

}  // namespace av::text
