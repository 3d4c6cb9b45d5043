#pragma once
// Optical kerning: the white space between two glyphs measured at 48 heights
// and compared with two copies of a reference glyph (o, O, n or H) of the
// same font. Profiles and references are cached in the font system.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>

namespace av::text {

struct OpenFace;

inline constexpr std::size_t kProfileRows = 48;

struct GlyphProfile {
  std::array<std::optional<float>, kProfileRows> left;   // em units
  std::array<std::optional<float>, kProfileRows> right;  // advance minus the rightmost ink
  float advance = 0.0f;
};

struct ReferenceGap {
  bool found = false;
  float min_gap = 0.0f;
  float mean_excess = 0.0f;
};

struct PairKeyHash {
  std::size_t operator()(const std::pair<std::uint64_t, std::uint32_t>& k) const noexcept {
    return static_cast<std::size_t>(k.first ^ (std::uint64_t{k.second} * 0x9E3779B97F4A7C15ull));
  }
};

struct OpticalKerningState {
  std::unordered_map<std::pair<std::uint64_t, std::uint32_t>, std::optional<GlyphProfile>, PairKeyHash>
      profiles;
  std::unordered_map<std::uint64_t, ReferenceGap> references;
};

// SipHash-1-3 (keys 0) of the data id, the face index and the coordinates.
std::uint64_t font_instance_key(std::uint64_t data_id, std::uint32_t face_index,
                                std::span<const std::int16_t> coords);

std::optional<GlyphProfile> glyph_side_profile(const OpenFace& face,
                                               std::span<const std::int16_t> coords,
                                               std::uint32_t glyph);
std::optional<GlyphProfile> glyph_profile_cached(OpticalKerningState& state, std::uint64_t key,
                                                 const OpenFace& face,
                                                 std::span<const std::int16_t> coords,
                                                 std::uint32_t glyph);

// Thousandths of an em to add between the glyphs, within -400..400; none
// when the pair or the font has no measurable profile.
std::optional<float> optical_kern_pair(OpticalKerningState& state, const OpenFace* face,
                                       std::span<const std::int16_t> coords, std::uint32_t left,
                                       std::uint32_t right);

}  // namespace av::text
