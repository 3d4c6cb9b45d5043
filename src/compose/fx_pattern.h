#pragma once
// Pattern tiles as layer effects and pattern fills sample them, and the
// per-composite store that converts each pattern of a document once.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace av::doc {
struct Pattern;
}

namespace av::compose {

using Rgba = std::array<float, 4>;

namespace pattern {

// A pattern image: width x height premultiplied RGBA f32 pixels, row-major,
// sampled with wrap-around.
struct Tile {
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::vector<Rgba> pixels;

  // Straight RGBA at (u, v) in tile pixels (centres at half-integers):
  // bilinear over the four texels around (u - 0.5, v - 0.5), wrapped into the
  // tile; alpha capped at 1, transparent zero where nothing is covered.
  Rgba sample(double u, double v) const noexcept;
};

}  // namespace pattern

// The tile of a pattern record: its surface read as RGBA and premultiplied.
// None for an empty pattern.
std::optional<pattern::Tile> pattern_tile_from_pattern(const doc::Pattern& pattern);

// The patterns of one document with the tiles converted from them so far.
// At most kMaxSlots tiles and `budget` bytes (16 per pixel) are kept; past
// that, tiles are built for the asking call only. Shared by the bands of a
// composite; safe to use from several threads.
class PatternCache {
 public:
  static constexpr std::size_t kMaxSlots = 64;
  static constexpr std::uint64_t kDefaultBudget = 64ull << 20;

  // `patterns` is borrowed and must outlive the cache unchanged.
  explicit PatternCache(const std::vector<doc::Pattern>* patterns,
                        std::uint64_t budget = kDefaultBudget);
  PatternCache(const PatternCache&) = delete;
  PatternCache& operator=(const PatternCache&) = delete;

  const std::vector<doc::Pattern>* patterns() const noexcept { return patterns_; }
  // The tile of the pattern found by id, else by name; none when absent or
  // empty.
  std::shared_ptr<const pattern::Tile> get(std::string_view id, std::string_view name);

 private:
  struct Slot {
    std::once_flag once;
    std::shared_ptr<const pattern::Tile> tile;
  };
  const std::vector<doc::Pattern>* patterns_;
  std::uint64_t budget_;
  std::mutex mutex_;
  std::unordered_map<const doc::Pattern*, std::shared_ptr<Slot>> slots_;
  std::uint64_t used_ = 0;
};

// The tile of a pattern of the store's document (none without a store).
std::shared_ptr<const pattern::Tile> find_pattern_tile(PatternCache* store, std::string_view id,
                                                       std::string_view name);

}  // namespace av::compose
