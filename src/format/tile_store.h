#pragma once
// Tiles and blobs stored by content: each distinct content is one compressed
// entry, "tiles/<hash>.zst" or "blobs/<hash>.zst", named by the hash of its
// decoded bytes. Writing interns them (shared content is stored once);
// reading fetches them within the read limits and checks them against their
// names.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "color/pixel_format.h"
#include "format/content.h"
#include "format/entry_source.h"
#include "raster/tile_buffer.h"

namespace av::format {

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// The limits of one bundle read; every caller uses these values.
struct BundleReadOptions {
  std::uint64_t max_entry_bytes = 268435456;       // 256 MiB per entry read by name
  std::uint64_t max_blob_bytes = 1073741824;       // 1 GiB per blob
  std::uint64_t max_expanded_bytes = 17179869184;  // 16 GiB decoded per bundle
  bool keep_layer_ids = true;
};

// The running total of decoded bytes of one read.
struct ExpansionBudget {
  std::uint64_t total = 0;
  std::uint64_t limit = 0;
};
// Adds `bytes` (kept even when the check fails); a total above the limit is
// LimitExceeded "bundle expands beyond <limit> bytes".
[[nodiscard]] FormatResult<core::Done> charge_expansion(ExpansionBudget& budget,
                                                        std::uint64_t bytes);

// A pixel format packed in 32 bits: alpha | depth << 8 | mode << 16.
std::uint32_t pack_pixel_format(color::PixelFormat format) noexcept;

// Hashes of tiles already hashed, kept by the caller from one save to the
// next: tile identity -> (weak reference, hash text). A weak reference also
// keeps the block reserved, so its address is not reused while the entry
// exists.
struct TileHashCache {
  std::unordered_map<const void*, std::pair<raster::WeakTileBuffer, std::string>> entries;
  // Drops the entries whose tile no longer exists (done at the start of
  // every write).
  void prune();
};

// The distinct tiles and blobs of one write, ordered by hash text.
struct TileBlobTables {
  std::map<std::string, std::pair<raster::TileBuffer, color::PixelFormat>> tiles;
  std::map<std::string, SharedBytes> blobs;
  TileHashCache* tile_hash_cache = nullptr;
};

// The tile's hash text; the first tile interned under a hash is kept, with
// its format. Never fails.
std::string intern_tile(TileBlobTables& tables, color::PixelFormat format,
                        const raster::TileBuffer& tile);
std::string intern_blob(TileBlobTables& tables, const SharedBytes& bytes);

// The reading end: one per bundle read, used by one thread.
class TileBlobProvider {
 public:
  TileBlobProvider(const EntrySource& entries, const BundleReadOptions& options);

  // A new copy of the tile's decoded bytes, exactly `expected_len` of them.
  [[nodiscard]] FormatResult<std::vector<std::uint8_t>> load_tile(std::string_view hash,
                                                                  std::uint64_t expected_len);
  // The tile as a buffer shared by every reference to the same hash in this
  // read (a surface that edits it copies it first). Every reference is
  // charged to the expansion budget all the same, so a small bundle that
  // names one tile many times is held to the same limit.
  [[nodiscard]] FormatResult<raster::TileBuffer> load_shared_tile(std::string_view hash,
                                                                  std::uint64_t expected_len);
  // The blob's bytes, decoded once per read and shared after that.
  [[nodiscard]] FormatResult<SharedBytes> load_blob(std::string_view hash);

  std::uint64_t expanded_bytes() const noexcept { return budget_.total; }

 private:
  const EntrySource& entries_;
  std::uint64_t max_blob_bytes_;
  ExpansionBudget budget_;
  std::unordered_map<std::string, SharedBytes> blobs_;
  std::unordered_map<std::string, raster::TileBuffer> tiles_;
};

}  // namespace av::format
