// Entry sources (ZIP and folder) and the tile and blob store: interning on
// the writing side, limits and hash checks on the reading side.

#include "format/tile_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "format/entry_source.h"
#include "format/file_probe.h"
#include "format/zip.h"

namespace av::format {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

// Entries in memory, counting the reads and their limits.
class MapSource : public EntrySource {
 public:
  std::map<std::string, Bytes, std::less<>> entries;
  mutable std::vector<std::pair<std::string, std::uint64_t>> reads;
  FormatResult<Bytes> read(std::string_view name, std::uint64_t limit) const override {
    reads.emplace_back(std::string(name), limit);
    auto it = entries.find(name);
    if (it == entries.end()) return core::Err{FormatError::corrupt("missing `" + std::string(name) + "`")};
    if (it->second.size() > limit) return core::Err{FormatError::limit_exceeded("too big")};
    return it->second;
  }
};

std::string error_of(const auto& r) { return r.ok() ? std::string("ok") : r.error().text(); }

class Folder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "av_bundle_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    std::filesystem::create_directory(dir_ + "/tiles");
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string dir_;
};

TEST_F(Folder, FolderSourceReadsRegularFilesOnly) {
  std::ofstream(dir_ + "/manifest.json") << "{\"a\":1}";
  std::filesystem::create_directory(dir_ + "/sub.json");
  ASSERT_EQ(::mkfifo((dir_ + "/fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", (dir_ + "/zero").c_str()), 0);
  const FolderEntrySource src(dir_);
  EXPECT_EQ(*src.read("manifest.json", 7), bytes_of("{\"a\":1}"));
  EXPECT_EQ(error_of(src.read("manifest.json", 6)),
            "limit exceeded: `manifest.json` is 7 bytes (max 6)");
  for (const char* name : {"absent", "sub.json", "fifo", "zero", "tiles/none.zst"}) {
    EXPECT_EQ(error_of(src.read(name, 100)),
              "corrupt .amvale bundle: missing `" + std::string(name) + "`");
  }
}

TEST_F(Folder, ProbeFileSeesRegularFilesOnly) {
  std::ofstream(dir_ + "/a.zst") << "12345";
  ASSERT_EQ(::symlink((dir_ + "/a.zst").c_str(), (dir_ + "/link").c_str()), 0);
  auto file = probe_file(dir_ + "/a.zst");
  ASSERT_TRUE(file.ok());
  ASSERT_TRUE(file->has_value());
  EXPECT_EQ((*file)->size, 5u);
  EXPECT_GT((*file)->stamp, 0u);
  for (const std::string& none : {dir_ + "/absent", dir_ + "/tiles", dir_ + "/link"}) {
    auto r = probe_file(none);
    ASSERT_TRUE(r.ok()) << none;
    EXPECT_FALSE(r->has_value()) << none;
  }
  // A metadata failure other than "not found" is an I/O error.
  auto r = probe_file(dir_ + "/a.zst/below");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().text(), "I/O: Not a directory (os error 20)");
}

TEST(ZipSource, ReadsThroughTheArchive) {
  ZipWriter w;
  ASSERT_TRUE(zip_add_stored(w, "manifest.json", bytes_of("{}")).ok());
  const Bytes a = std::move(zip_finish(std::move(w))).value();
  const ZipEntrySource src(std::move(zip_parse(a)).value());
  EXPECT_EQ(*src.read("manifest.json", 2), bytes_of("{}"));
  EXPECT_EQ(error_of(src.read("manifest.json", 1)),
            "limit exceeded: zip entry `manifest.json` is 2 bytes (max 1)");
  EXPECT_EQ(error_of(src.read("x", 1)), "corrupt .amvale bundle: missing `x`");
}

TEST(ExpansionBudget, ChargesAreKeptAndTheLimitNamed) {
  ExpansionBudget b{0, 17179869184};
  EXPECT_TRUE(charge_expansion(b, 8589934592).ok());
  EXPECT_TRUE(charge_expansion(b, 8589934592).ok());
  auto r = charge_expansion(b, 1);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().text(), "limit exceeded: bundle expands beyond 17179869184 bytes");
  EXPECT_EQ(b.total, 17179869185u);
  EXPECT_FALSE(charge_expansion(b, UINT64_MAX).ok());  // saturates, never wraps
  EXPECT_EQ(b.total, UINT64_MAX);
}

TEST(Interning, SharedAndEqualContentIsStoredOnce) {
  const color::PixelFormat rgba{color::ColorMode::Rgb, color::SampleDepth::U8, true};
  const color::PixelFormat gray{color::ColorMode::Grayscale, color::SampleDepth::U16, false};
  EXPECT_EQ(pack_pixel_format(rgba), 1u | 0u << 8 | 3u << 16);
  EXPECT_EQ(pack_pixel_format(gray), 0u | 1u << 8 | 1u << 16);
  Bytes pixels(1024, 7);
  raster::TileBuffer a = raster::TileBuffer::copy_of(pixels);
  raster::TileBuffer same_bytes = raster::TileBuffer::copy_of(pixels);
  pixels[0] = 8;
  raster::TileBuffer other = raster::TileBuffer::copy_of(pixels);

  TileBlobTables t;
  const std::string h = intern_tile(t, rgba, a);
  EXPECT_EQ(h, content_hash_hex(a.bytes()));
  EXPECT_EQ(intern_tile(t, rgba, a), h);
  EXPECT_EQ(intern_tile(t, gray, same_bytes), h);
  EXPECT_NE(intern_tile(t, rgba, other), h);
  ASSERT_EQ(t.tiles.size(), 2u);
  EXPECT_TRUE(t.tiles.at(h).first.same_buffer(a));  // the first one interned is kept
  EXPECT_EQ(t.tiles.at(h).second, rgba);
  EXPECT_EQ(a.strong_count(), 2u);  // one reference added, no copy

  auto blob = std::make_shared<const Bytes>(bytes_of("icc"));
  auto blob_copy = std::make_shared<const Bytes>(bytes_of("icc"));
  const std::string bh = intern_blob(t, blob);
  EXPECT_EQ(intern_blob(t, blob_copy), bh);
  ASSERT_EQ(t.blobs.size(), 1u);
  EXPECT_EQ(t.blobs.at(bh), blob);
  EXPECT_EQ(blob_copy.use_count(), 1);
}

TEST(Interning, TheHashCacheIsUsedOnlyForTheVeryBlock) {
  TileHashCache cache;
  const color::PixelFormat f{};
  raster::TileBuffer tile = raster::TileBuffer::copy_of(bytes_of("tile bytes"));
  {
    TileBlobTables t;
    t.tile_hash_cache = &cache;
    intern_tile(t, f, tile);
  }
  ASSERT_EQ(cache.entries.size(), 1u);
  // A second write takes the cached text without hashing: a planted text
  // proves the lookup.
  cache.entries.begin()->second.second = std::string(64, 'c');
  {
    TileBlobTables t;
    t.tile_hash_cache = &cache;
    EXPECT_EQ(intern_tile(t, f, tile), std::string(64, 'c'));
  }
  // Once the tile is gone its entry no longer matches and pruning drops it.
  tile = raster::TileBuffer();
  cache.prune();
  EXPECT_TRUE(cache.entries.empty());
}

struct StoreFixture {
  MapSource src;
  std::string add(const std::string& prefix, const Bytes& content) {
    const std::string h = content_hash_hex(content);
    src.entries[prefix + h + ".zst"] = encode_zstd_entry(content);
    return h;
  }
};

TEST(LoadTile, ExactSizeBudgetAndHash) {
  StoreFixture f;
  Bytes tile(4096);
  for (std::size_t i = 0; i < tile.size(); ++i) tile[i] = static_cast<std::uint8_t>(i);
  const std::string h = f.add("tiles/", tile);
  BundleReadOptions o;
  TileBlobProvider p(f.src, o);
  auto t = p.load_tile(h, tile.size());
  ASSERT_TRUE(t.ok()) << t.error().text();
  EXPECT_EQ(*t, tile);
  EXPECT_EQ(f.src.reads.back().second, 4096u + 512 + 4096);
  EXPECT_EQ(p.expanded_bytes(), 4096u);
  // Tiles are not cached: a second load reads again and charges again.
  EXPECT_TRUE(p.load_tile(h, tile.size()).ok());
  EXPECT_EQ(f.src.reads.size(), 2u);
  EXPECT_EQ(p.expanded_bytes(), 8192u);
  EXPECT_EQ(error_of(p.load_tile(h, tile.size() - 1)),
            "corrupt .amvale bundle: tiles/" + h + ".zst: expected 4095 bytes, got 4096");

  const std::pair<std::string, std::string> bad[] = {
      {h.substr(1), "invalid tile hash `" + h.substr(1) + "`"},
      {std::string(63, 'A') + "a", "invalid tile hash `" + std::string(63, 'A') + "a`"},
      {std::string(64, 'b'), "missing `tiles/" + std::string(64, 'b') + ".zst`"},
  };
  for (const auto& [hash, text] : bad) {
    EXPECT_EQ(error_of(p.load_tile(hash, 10)), "corrupt .amvale bundle: " + text);
  }

  // Stored bytes that decode to the right size but hash differently.
  Bytes other = tile;
  other[0] ^= 1;
  f.src.entries["tiles/" + h + ".zst"] = encode_zstd_entry(other);
  EXPECT_EQ(error_of(p.load_tile(h, tile.size())),
            "corrupt .amvale bundle: tiles/" + h + ".zst: content does not match its hash");
}

TEST(LoadTile, TheBudgetFailsBeforeTheEntryIsRead) {
  StoreFixture f;
  const std::string h = f.add("tiles/", Bytes(100, 1));
  BundleReadOptions o;
  o.max_expanded_bytes = 250;
  TileBlobProvider p(f.src, o);
  EXPECT_TRUE(p.load_tile(h, 100).ok());
  EXPECT_TRUE(p.load_tile(h, 100).ok());
  EXPECT_EQ(error_of(p.load_tile(h, 100)), "limit exceeded: bundle expands beyond 250 bytes");
  EXPECT_EQ(f.src.reads.size(), 2u);
  EXPECT_EQ(p.expanded_bytes(), 300u);
}

TEST(LoadBlob, CachedOnceLimitedAndChecked) {
  StoreFixture f;
  const Bytes content(1000, 9);
  const std::string h = f.add("blobs/", content);
  BundleReadOptions o;
  o.max_blob_bytes = 1000;
  o.max_expanded_bytes = 1500;
  TileBlobProvider p(f.src, o);
  auto first = p.load_blob(h);
  ASSERT_TRUE(first.ok()) << first.error().text();
  EXPECT_EQ(**first, content);
  EXPECT_EQ(f.src.reads.back().second, 1000u);
  // The second request shares the bytes, reads nothing and charges nothing.
  auto second = p.load_blob(h);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second->get(), first->get());
  EXPECT_EQ(f.src.reads.size(), 1u);
  EXPECT_EQ(p.expanded_bytes(), 1000u);

  // One byte over max_blob_bytes fails by name; exactly at it passes.
  const std::string big = f.add("blobs/", Bytes(1001, 3));
  EXPECT_EQ(error_of(p.load_blob(big)),
            "limit exceeded: blobs/" + big + ".zst exceeds max_blob_bytes");
  EXPECT_EQ(p.expanded_bytes(), 1000u);
  // Within max_blob_bytes but past the read's budget.
  const std::string more = f.add("blobs/", Bytes(600, 4));
  EXPECT_EQ(error_of(p.load_blob(more)), "limit exceeded: bundle expands beyond 1500 bytes");

  StoreFixture g;
  const std::string bad = g.add("blobs/", bytes_of("real"));
  g.src.entries["blobs/" + bad + ".zst"] = encode_zstd_entry(bytes_of("fake"));
  const std::string junk = std::string(64, 'd');
  g.src.entries["blobs/" + junk + ".zst"] = bytes_of("not a frame");
  TileBlobProvider q(g.src, BundleReadOptions{});
  EXPECT_EQ(error_of(q.load_blob(bad)),
            "corrupt .amvale bundle: blobs/" + bad + ".zst: content does not match its hash");
  EXPECT_EQ(error_of(q.load_blob(junk)).rfind("corrupt .amvale bundle: blobs/" + junk + ".zst: zstd: ", 0),
            0u);
  EXPECT_EQ(error_of(q.load_blob("ABC")), "corrupt .amvale bundle: invalid blob hash `ABC`");
}

}  // namespace
}  // namespace av::format
