// Saving a document as a bundle and opening it again: the saving-side
// conversion, the archive's entries, the manifest reader's guards and the
// round trip of pixel layers, groups and masks.

#include "format/bundle/bundle.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "doc/document.h"
#include "format/entry_source.h"
#include "format/zip.h"
#include "raster/surface.h"

namespace {

using namespace av;
using color::ColorMode;
using color::PixelFormat;
using color::SampleDepth;

std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

raster::Surface painted(PixelFormat format, std::int32_t tx, std::int32_t ty, float value) {
  raster::Surface s = raster::surface_new(format);
  std::vector<float> px(color::sample_count(format), value);
  raster::surface_set_pixel_f32(s, tx * 256 + 3, ty * 256 + 5, px);
  return s;
}

doc::Layer pixel_layer(std::string name, raster::Surface s) {
  doc::Layer l{doc::LayerContent{std::move(s)}};
  l.name = std::move(name);
  return l;
}

doc::Document sample_document() {
  doc::Document d = doc::document_new("Sample", 600, 400, ColorMode::Rgb, SampleDepth::U8);
  const PixelFormat rgba{ColorMode::Rgb, SampleDepth::U8, true};
  doc::Layer bottom = pixel_layer("Bottom", painted(rgba, 0, 0, 0.25f));
  bottom.opacity = 0.5f;
  bottom.blend = color::BlendMode::Multiply;
  doc::Layer masked = pixel_layer("Masked", painted(rgba, 1, 1, 0.75f));
  masked.mask = doc::Mask{};
  masked.mask->surface =
      painted(PixelFormat{ColorMode::Grayscale, SampleDepth::U8, false}, 0, 0, 0.5f);
  masked.mask->density = 0.25f;
  doc::Layer inner = pixel_layer("Inner", painted(rgba, 0, 0, 0.25f));  // same tile as bottom
  doc::Layer deep = pixel_layer("Deep16",
                                painted(PixelFormat{ColorMode::Rgb, SampleDepth::U16, true},
                                        -1, 2, 0.125f));
  std::vector<doc::Layer> inner_children;
  inner_children.push_back(std::move(inner));
  inner_children.push_back(std::move(deep));
  doc::Layer inner_group{doc::LayerContent{doc::GroupContent{std::move(inner_children)}}};
  inner_group.name = "Inner group";
  std::vector<doc::Layer> children;
  children.push_back(std::move(masked));
  children.push_back(std::move(inner_group));
  children.push_back(pixel_layer("Empty", raster::surface_new(rgba)));
  doc::Layer group{doc::LayerContent{doc::GroupContent{std::move(children), std::nullopt, false}}};
  group.name = "Group";
  d.layers.clear();
  d.layers.push_back(std::move(bottom));
  d.layers.push_back(std::move(group));
  return d;
}

// Layers equal field by field, with their subtrees.
void expect_same_layers(const std::vector<doc::Layer>& a, const std::vector<doc::Layer>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(a[i].name);
    EXPECT_EQ(a[i].id, b[i].id);
    EXPECT_EQ(a[i].name, b[i].name);
    EXPECT_EQ(a[i].opacity, b[i].opacity);
    EXPECT_EQ(a[i].blend, b[i].blend);
    EXPECT_EQ(a[i].mask, b[i].mask);
    EXPECT_EQ(a[i].effects, b[i].effects);
    ASSERT_EQ(a[i].content.kind(), b[i].content.kind());
    if (const auto* ca = a[i].content.children()) {
      EXPECT_EQ(std::get<doc::GroupContent>(a[i].content.value).expanded,
                std::get<doc::GroupContent>(b[i].content.value).expanded);
      expect_same_layers(*ca, *b[i].content.children());
    } else if (a[i].content.kind() == doc::LayerContent::Kind::Raster) {
      EXPECT_EQ(std::get<raster::Surface>(a[i].content.value),
                std::get<raster::Surface>(b[i].content.value));
    }
  }
}

TEST(BundleSurface, DefaultPixelSizeAndSharedTiles) {
  struct Case {
    PixelFormat format;
    std::size_t hex_chars;
  };
  const Case cases[] = {{{ColorMode::Rgb, SampleDepth::U16, true}, 16},
                        {{ColorMode::Cmyk, SampleDepth::F32, false}, 32},
                        {{ColorMode::Grayscale, SampleDepth::U8, false}, 2}};
  for (const auto& c : cases) {
    format::TileBlobTables tables;
    const auto m = format::surface_to_manifest(raster::surface_new(c.format), tables);
    EXPECT_EQ(m.default_pixel.size(), c.hex_chars);
    EXPECT_TRUE(m.tiles.empty());
  }
  const PixelFormat rgba{ColorMode::Rgb, SampleDepth::U8, true};
  format::TileBlobTables tables;
  const auto a = format::surface_to_manifest(painted(rgba, 2, 3, 0.5f), tables);
  const auto b = format::surface_to_manifest(painted(rgba, 2, 3, 0.5f), tables);
  ASSERT_EQ(a.tiles.size(), 1u);
  EXPECT_EQ(a.tiles, b.tiles);
  EXPECT_EQ(a.tiles[0].tx, 2);
  EXPECT_EQ(a.tiles[0].ty, 3);
  EXPECT_EQ(tables.tiles.size(), 1u);
}

TEST(Bundle, RoundTripKeepsLayersAndSavesIdentically) {
  const doc::Document d = sample_document();
  auto saved = format::encode_bundle(d);
  ASSERT_TRUE(saved.ok()) << saved.error().text();
  auto opened = format::open_bundle_bytes(saved.value());
  ASSERT_TRUE(opened.ok()) << opened.error().text();
  const doc::Document& back = opened.value();
  EXPECT_EQ(back.name, d.name);
  EXPECT_EQ(back.size, d.size);
  EXPECT_EQ(back.mode, d.mode);
  expect_same_layers(d.layers, back.layers);
  auto again = format::encode_bundle(back);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value(), saved.value());

  // Each distinct tile is one entry named by its hash; the duplicate tile of
  // "Inner" is stored once.
  auto archive = format::zip_parse(saved.value());
  ASSERT_TRUE(archive.ok());
  std::size_t tiles = 0;
  for (const auto& e : archive.value().entries) {
    if (e.name.rfind("tiles/", 0) != 0) continue;
    ++tiles;
    auto raw = format::zip_read_entry(archive.value(), e, 1 << 24);
    ASSERT_TRUE(raw.ok());
    const std::string hash = e.name.substr(6, 64);
    bool decoded = false;
    for (std::size_t px : {1u, 4u, 8u}) {
      auto tile = format::decode_zstd_entry(raw.value(), px * 65536, e.name);
      if (!tile.ok()) continue;
      decoded = true;
      EXPECT_EQ(format::content_hash_hex(tile.value()), hash);
    }
    EXPECT_TRUE(decoded) << e.name;
  }
  EXPECT_EQ(tiles, 4u);
}

TEST(Bundle, SaveThroughAtomicWriteAndOpenPath) {
  const doc::Document d = sample_document();
  const auto dir = std::filesystem::temp_directory_path() /
                   ("bundle_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "a.qlmr").string();
  auto saved = format::save_bundle_path(d, path);
  ASSERT_TRUE(saved.ok()) << saved.error().text();
  auto opened = format::open_bundle_path(path);
  ASSERT_TRUE(opened.ok()) << opened.error().text();
  expect_same_layers(d.layers, opened.value().layers);
  auto missing = format::open_bundle_path((dir / "none.qlmr").string());
  EXPECT_FALSE(missing.ok());
  std::filesystem::remove_all(dir);
}

TEST(Bundle, GroupDepthLimit) {
  for (std::size_t depth : {100u, 101u}) {
    doc::Document d = doc::document_new("Deep", 10, 10, ColorMode::Rgb, SampleDepth::U8);
    doc::Layer node;
    for (std::size_t i = 0; i < depth; ++i) {
      std::vector<doc::Layer> children;
      children.push_back(std::move(node));
      node = doc::Layer{doc::LayerContent{doc::GroupContent{std::move(children)}}};
    }
    d.layers.push_back(std::move(node));
    auto saved = format::encode_bundle(d);
    if (depth == 100) {
      ASSERT_TRUE(saved.ok()) << saved.error().text();
      auto opened = format::open_bundle_bytes(saved.value());
      ASSERT_TRUE(opened.ok()) << opened.error().text();
      EXPECT_EQ(doc::document_max_group_depth(opened.value()),
                doc::document_max_group_depth(d));
    } else {
      ASSERT_FALSE(saved.ok());
      EXPECT_EQ(saved.error().text(),
                format::FormatError::limit_exceeded("layer groups nested deeper than 100").text());
    }
  }
}

TEST(Bundle, NonFiniteNumberRefusesTheSave) {
  doc::Document d = sample_document();
  d.layers[0].opacity = std::numeric_limits<float>::quiet_NaN();
  auto saved = format::encode_bundle(d);
  ASSERT_FALSE(saved.ok());
  ASSERT_NE(saved.error().as<format::FormatError::NonFinite>(), nullptr);
  EXPECT_EQ(saved.error().as<format::FormatError::NonFinite>()->path,
            "document.layers[0].opacity");
}

// A bundle holding only the given manifest text.
std::vector<std::uint8_t> bundle_with_manifest(const std::string& text) {
  format::ZipWriter zip;
  EXPECT_TRUE(format::zip_add_stored(zip, "manifest.json", bytes_of(text)).ok());
  return std::move(format::zip_finish(std::move(zip))).value();
}

std::string nested(std::size_t levels) {
  return "{\"format_version\":1,\"x\":" + std::string(levels - 1, '[') +
         std::string(levels - 1, ']') + "}";
}

TEST(BundleManifest, VersionAndNestingErrors) {
  using FE = format::FormatError;
  struct Case {
    std::string manifest;
    std::string text;  // empty: only the kind is checked
    std::size_t tag;
  };
  const std::size_t corrupt = 0, newer = 2, limit = 3, json = 6;
  const Case cases[] = {
      {"{}", FE::corrupt("manifest has no format_version").text(), corrupt},
      {"{\"format_version\":1.0}", FE::corrupt("manifest has no format_version").text(),
       corrupt},
      {"{\"format_version\":-1}", FE::corrupt("manifest has no format_version").text(), corrupt},
      {"{\"format_version\":\"1\"}", FE::corrupt("manifest has no format_version").text(),
       corrupt},
      {"[1]", FE::corrupt("manifest has no format_version").text(), corrupt},
      {"{\"format_version\":0}", FE::corrupt("format_version 0 is invalid").text(), corrupt},
      {"{\"format_version\":4294967296}", FE::corrupt("format_version out of range").text(),
       corrupt},
      {"{\"format_version\":7}", FE(FE::NewerVersion{7, 1}).text(), newer},
      {"{\"format_version\":1} {}", "", json},
      {"", "", json},
      {"]" + std::string(10, ' '), "", json},
      {nested(368), FE::limit_exceeded("manifest JSON nested deeper than 367 levels").text(),
       limit},
      {std::string(400, '[') + "not json",
       FE::limit_exceeded("manifest JSON nested deeper than 367 levels").text(), limit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.manifest.substr(0, 40));
    auto opened = format::open_bundle_bytes(bundle_with_manifest(c.manifest));
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().tag(), c.tag) << opened.error().text();
    if (!c.text.empty()) {
      EXPECT_EQ(opened.error().text(), c.text);
    }
  }
  // Exactly the limit is read (and then fails for its schema, not its depth);
  // brackets inside strings never count.
  for (const std::string& m :
       {nested(367), "{\"format_version\":1,\"s\":\"" + std::string(400, '[') + "\\\"[\"}"}) {
    auto opened = format::open_bundle_bytes(bundle_with_manifest(m));
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().tag(), json) << opened.error().text();
  }
}

TEST(BundleManifest, NestedGroupsRebuildInOrderAndRasterChildrenAreIgnored) {
  doc::Document d = sample_document();
  auto saved = format::encode_bundle(d);
  ASSERT_TRUE(saved.ok());
  auto archive = format::zip_parse(saved.value());
  ASSERT_TRUE(archive.ok());
  const format::ZipEntrySource entries(archive.value());
  auto manifest = format::read_manifest(entries, 1 << 24);
  ASSERT_TRUE(manifest.ok()) << manifest.error().text();
  const auto& layers = manifest.value().document.layers;
  ASSERT_EQ(layers.size(), 2u);
  const auto& group = std::get<format::ContentM::Group>(layers[1].content.value);
  ASSERT_EQ(group.children.size(), 3u);
  EXPECT_EQ(group.children[0].name, "Masked");
  EXPECT_EQ(group.children[1].name, "Inner group");
  EXPECT_EQ(group.children[2].name, "Empty");
  const auto& inner = std::get<format::ContentM::Group>(group.children[1].content.value);
  ASSERT_EQ(inner.children.size(), 2u);
  EXPECT_EQ(inner.children[0].name, "Inner");
  EXPECT_EQ(inner.children[1].name, "Deep16");
}

TEST(BundleIds, KeptIdsRaiseTheCounterAndFarIdsAreReplaced) {
  // Building and reading layers takes a few ids of their own, hence the margins.
  for (std::uint64_t jump : {9'999'000ull, 10'001'000ull}) {
    doc::Document d = sample_document();
    const std::uint64_t base = doc::next_layer_id();
    d.layers[0].id = base + 1 + jump;
    auto saved = format::encode_bundle(d);
    ASSERT_TRUE(saved.ok());
    auto opened = format::open_bundle_bytes(saved.value());
    ASSERT_TRUE(opened.ok());
    if (jump < 10'000'000ull) {
      EXPECT_EQ(opened.value().layers[0].id, d.layers[0].id);
      EXPECT_GT(doc::next_layer_id(), d.layers[0].id);
    } else {
      EXPECT_NE(opened.value().layers[0].id, d.layers[0].id);
      EXPECT_LT(opened.value().layers[0].id, d.layers[0].id);
    }
  }
}

}  // namespace
