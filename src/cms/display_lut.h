#pragma once
// The display's table of a colour transform, the gamut test of one colour,
// and gray profiles shown through RGB transforms.
//
// The canvas shows a document through a three-dimensional table of its
// display transform sampled on a regular RGB grid; the table is packed into
// 8-bit RGBA for the GPU, with the gamut test's outcome recorded by the
// caller in the fourth byte.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace av::cms {

class ColorTransform;
struct GamutCheck;
struct IccProfile;

struct DisplayLut {
  // size^3 entries (red, green, blue, alpha); grid indices (r, g, b) at
  // r + size * (g + size * b): red fastest, then green, then blue.
  std::vector<std::array<float, 4>> entries;
  std::uint64_t size = 0;  // grid points per axis, at least 2
};

// Samples a 3->3 or 3->1 transform's exact pipeline on an n x n x n grid.
// Fatal "display LUTs need a 3→3 or 3→1 transform" for other channel counts,
// "LUT size" for n below 2.
DisplayLut display_lut(const ColorTransform& transform, std::uint64_t size);

// 4 bytes per entry, each component clamped to 0..1 and encoded to 8 bits.
std::vector<std::uint8_t> display_lut_to_rgba8(const DisplayLut& lut);

// The CIE 1976 colour difference of a colour between its direct conversion
// to Lab and its round trip through the proof profile. The colour holds one
// value per channel of the tested space (fatal when fewer).
float gamut_check_delta_e(const GamutCheck& check, std::span<const float> color);

// The RGB profile that shows a gray profile's tones on neutral RGB colours,
// or none for a profile without a gray curve or with a Lab connection space.
std::optional<IccProfile> gray_profile_as_rgb(const IccProfile& profile);

}  // namespace av::cms
