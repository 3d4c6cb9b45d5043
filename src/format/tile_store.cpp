#include "format/tile_store.h"

#include <algorithm>

#include <fmt/format.h>

#include "format/content_internal.h"

namespace av::format {

namespace {

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) noexcept {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

FormatError content_mismatch(const std::string& name) {
  return FormatError::corrupt(fmt::format("{}: content does not match its hash", name));
}

}  // namespace

FormatResult<core::Done> charge_expansion(ExpansionBudget& budget, std::uint64_t bytes) {
  budget.total = saturating_add(budget.total, bytes);
  if (budget.total > budget.limit) {
    return core::Err{
        FormatError::limit_exceeded(fmt::format("bundle expands beyond {} bytes", budget.limit))};
  }
  return core::Done{};
}

std::uint32_t pack_pixel_format(color::PixelFormat f) noexcept {
  return std::uint32_t(f.alpha ? 1 : 0) | std::uint32_t(f.sample) << 8 |
         std::uint32_t(f.mode) << 16;
}

void TileHashCache::prune() {
  std::erase_if(entries, [](const auto& e) { return e.second.first.expired(); });
}

std::string intern_tile(TileBlobTables& tables, color::PixelFormat format,
                        const raster::TileBuffer& tile) {
  std::string h;
  bool cached = false;
  if (TileHashCache* cache = tables.tile_hash_cache) {
    auto it = cache->entries.find(tile.identity());
    if (it != cache->entries.end()) {
      const raster::TileBuffer strong = it->second.first.lock();
      if (strong && strong.same_buffer(tile)) {
        h = it->second.second;
        cached = true;
      }
    }
  }
  if (!cached) {
    h = content_hash_hex(tile.bytes());
    if (TileHashCache* cache = tables.tile_hash_cache) {
      cache->entries.insert_or_assign(tile.identity(), std::make_pair(tile.downgrade(), h));
    }
  }
  tables.tiles.try_emplace(h, tile, format);
  return h;
}

std::string intern_blob(TileBlobTables& tables, const SharedBytes& bytes) {
  static const std::vector<std::uint8_t> kEmpty;
  std::string h = content_hash_hex(bytes ? std::span<const std::uint8_t>(*bytes)
                                         : std::span<const std::uint8_t>(kEmpty));
  tables.blobs.try_emplace(h, bytes);
  return h;
}

TileBlobProvider::TileBlobProvider(const EntrySource& entries, const BundleReadOptions& options)
    : entries_(entries),
      max_blob_bytes_(options.max_blob_bytes),
      budget_{0, options.max_expanded_bytes} {}

FormatResult<std::vector<std::uint8_t>> TileBlobProvider::load_tile(std::string_view hash,
                                                                    std::uint64_t expected_len) {
  if (!is_hash_text(hash)) {
    return core::Err{FormatError::corrupt(fmt::format("invalid tile hash `{}`", hash))};
  }
  // The budget is charged before anything is read.
  AV_TRY(charge_expansion(budget_, expected_len));
  const std::string name = fmt::format("tiles/{}.zst", hash);
  // The compressed form may be at most an eighth larger than the tile, plus
  // 4096 bytes.
  const std::uint64_t read_limit = 
      saturating_add(expected_len, saturating_add(expected_len / 8, 4096));
  std::vector<std::uint8_t> compressed;
  AV_TRY_ASSIGN(compressed, entries_.read(name, read_limit));
  std::vector<std::uint8_t> decoded;
  AV_TRY_ASSIGN(decoded, decode_zstd_entry(compressed, expected_len, name));
  if (content_hash_hex(decoded) != hash) return core::Err{content_mismatch(name)};
  return decoded;
}

FormatResult<raster::TileBuffer> TileBlobProvider::load_shared_tile(std::string_view hash,
                                                                    std::uint64_t expected_len) {
  if (auto it = tiles_.find(std::string(hash));
      it != tiles_.end() && it->second.size() == expected_len) {
    AV_TRY(charge_expansion(budget_, expected_len));
    return it->second;
  }
  std::vector<std::uint8_t> bytes;
  AV_TRY_ASSIGN(bytes, load_tile(hash, expected_len));
  raster::TileBuffer tile = raster::TileBuffer::copy_of(bytes);
  tiles_.insert_or_assign(std::string(hash), tile);
  return tile;
}

FormatResult<SharedBytes> TileBlobProvider::load_blob(std::string_view hash) {
  if (auto it = blobs_.find(std::string(hash)); it != blobs_.end()) return it->second;
  if (!is_hash_text(hash)) {
    return core::Err{FormatError::corrupt(fmt::format("invalid blob hash `{}`", hash))};
  }
  const std::string name = fmt::format("blobs/{}.zst", hash);
  std::vector<std::uint8_t> compressed;
  AV_TRY_ASSIGN(compressed, entries_.read(name, max_blob_bytes_));
  const std::uint64_t cap = saturating_add(max_blob_bytes_, 1);
  // Nothing is reserved beyond what the compressed size suggests; the output
  // grows as it is produced, up to the cap.
  auto decoded = detail::zstd_decode_capped(
      compressed, cap, static_cast<std::size_t>(std::min<std::uint64_t>(cap, compressed.size())));
  if (!decoded.ok()) return core::Err{zstd_error(name, decoded.error())};
  std::vector<std::uint8_t> bytes = std::move(decoded).value();
  if (bytes.size() > max_blob_bytes_) {
    return core::Err{FormatError::limit_exceeded(fmt::format("{} exceeds max_blob_bytes", name))};
  }
  AV_TRY(charge_expansion(budget_, bytes.size()));
  if (content_hash_hex(bytes) != hash) return core::Err{content_mismatch(name)};
  auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  blobs_.emplace(std::string(hash), shared);
  return SharedBytes(shared);
}

}  // namespace av::format
