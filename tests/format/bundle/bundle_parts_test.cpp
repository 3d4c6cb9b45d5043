// The document parts besides the layer tree (channels, quick mask, metadata,
// paths, patterns, comps, slices, previews), smart-object layers, the layer
// id policy, and the archive writer's store kept between saves.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "doc/document.h"
#include "format/bundle/bundle.h"
#include "format/entry_source.h"
#include "format/zip.h"
#include "raster/surface.h"

namespace {

using namespace av;
using color::ColorMode;
using color::PixelFormat;
using color::SampleDepth;

const PixelFormat kRgba{ColorMode::Rgb, SampleDepth::U8, true};
const PixelFormat kGray{ColorMode::Grayscale, SampleDepth::U8, false};

doc::SharedBytes bytes(std::initializer_list<std::uint8_t> b) {
  return doc::SharedBytes{doc::Bytes(b)};
}

raster::Surface painted(PixelFormat format, std::int32_t tx, float value) {
  raster::Surface s = raster::surface_new(format);
  std::vector<float> px(color::sample_count(format), value);
  raster::surface_set_pixel_f32(s, tx * 256 + 7, 9, px);
  return s;
}

doc::Path triangle() {
  doc::Path p;
  doc::Subpath sp;
  sp.closed = true;
  for (const auto& [x, y] : {std::pair{1.0, 2.0}, {30.5, 4.0}, {12.0, 40.0}})
    sp.knots.push_back(doc::Knot{{x, y}, {x, y}, {x, y}, false});
  p.subpaths.push_back(sp);
  return p;
}

doc::Layer named(std::string name, doc::LayerContent content) {
  doc::Layer l{std::move(content)};
  l.name = std::move(name);
  return l;
}

doc::SmartContent embedded_smart() {
  doc::SmartContent s;
  s.source.source = doc::SmartSource::Embedded{"inner.qlmr", bytes({1, 2, 3, 4, 5})};
  s.transform = doc::Affine{};
  s.smart_filters.push_back(doc::SmartFilter{"filter.gaussianBlur", json::Value{}, {}, 0.5f, true});
  s.filters_enabled = false;
  s.filter_mask = doc::Mask{};
  s.filter_mask->surface = painted(kGray, 1, 0.5f);
  s.stack_mode = doc::StackMode::Median;
  s.perspective = std::array<std::array<double, 3>, 3>{{{1, 0, 0}, {0, 1, 0}, {0.001, 0, 1}}};
  doc::Warp warp;
  warp.style = doc::WarpStyle::Custom;
  warp.mesh = doc::BezierMesh{{0, 0.5, 1}, {0, 1}, std::vector<doc::Point>(28, doc::Point{3, 4})};
  s.warp = warp;
  s.cache = painted(kRgba, 0, 0.75f);
  s.psd_raw = bytes({9, 9});
  return s;
}

// Every kind of part a document holds besides text.
doc::Document full_document() {
  doc::Document d = doc::document_new("Full", 700, 300, ColorMode::Rgb, SampleDepth::U8);
  d.icc_profile = bytes({0x49, 0x43, 0x43});
  d.layers.clear();
  doc::Layer pixels = named("Pixels", doc::LayerContent{painted(kRgba, 0, 0.25f)});
  pixels.psd_blocks.push_back(doc::PsdBlock{0x6c6e7372, bytes({7, 7, 7})});
  pixels.mask = doc::Mask{};
  pixels.mask->surface = painted(kGray, 2, 0.5f);
  d.layers.push_back(std::move(pixels));
  d.layers.push_back(named("Smart", doc::LayerContent{embedded_smart()}));
  doc::SmartContent linked;
  linked.source.source = doc::SmartSource::Linked{"/pictures/linked.png"};
  std::vector<doc::Layer> children;
  children.push_back(named("Linked", doc::LayerContent{std::move(linked)}));
  doc::ShapeContent shape;
  shape.path = triangle();
  children.push_back(named("Shape", doc::LayerContent{std::move(shape)}));
  children.push_back(
      named("Invert", doc::LayerContent{doc::Adjustment{doc::Adjustment::Invert{}}}));
  d.layers.push_back(named("Group", doc::LayerContent{doc::GroupContent{std::move(children)}}));

  doc::Channel alpha;
  alpha.name = "Alpha 1";
  alpha.surface = painted(kGray, 0, 0.5f);
  alpha.indicates = doc::ChannelIndicates::SelectedAreas;
  doc::Channel spot;
  spot.name = "PANTONE 123";
  spot.spot = true;
  spot.opacity = 0.8f;
  spot.color = color::Color{ColorMode::Rgb, 0.1f, 0.2f, 0.3f, 0.0f, 1.0f};
  d.channels = {alpha, spot};
  doc::Channel quick;
  quick.name = "Quick Mask";
  quick.surface = painted(kGray, 1, 0.25f);
  d.quick_mask = quick;
  d.selection = painted(kGray, 0, 1.0f);

  d.metadata.xmp = "<x:xmpmeta/>";
  d.metadata.exif = bytes({0x45, 0x78});
  d.metadata.text = {{"Author", "Someone"}, {"Title", "Full"}};
  d.metadata.psd_resources.push_back(doc::PsdResource{1036, "thumb", bytes({1, 1})});
  d.metadata.psd_global_blocks.push_back(
      doc::PsdGlobalBlock{{'8', 'B', 'I', 'M'}, {'P', 'a', 't', 't'}, bytes({1, 2})});

  d.paths.push_back(doc::NamedPath{"Path 1", triangle(), bytes({3, 3})});
  d.paths.push_back(doc::NamedPath{"Path 2", doc::Path{}, {}});
  d.work_path = triangle();
  d.clipping_path = doc::ClippingPath{"Path 1", 0.2f};
  d.patterns.push_back(doc::Pattern{"p-1", "Dots", 16, 16, painted(kRgba, 0, 0.5f)});

  const doc::LayerId smart_id = d.layers[1].id;
  doc::LayerComp comp;
  comp.id = 3;
  comp.name = "Comp";
  comp.states.push_back(doc::CompState{smart_id, false, std::array<std::int32_t, 2>{4, 5}, {}});
  doc::CompAppearance appearance;
  appearance.opacity = 0.5f;
  appearance.effects.psd_raw = bytes({5});
  comp.states.push_back(doc::CompState{d.layers[0].id, true, std::nullopt, appearance});
  d.layer_comps.push_back(comp);
  d.last_document_state = comp;

  d.slices.groupName = "Slices";
  doc::Slice user;
  user.id = 1;
  user.name = "user";
  user.rect = color::Rect{1, 2, 30, 40};
  doc::Slice layer_slice;
  layer_slice.id = 2;
  layer_slice.layer = smart_id;
  layer_slice.background = std::array<std::uint8_t, 4>{255, 1, 2, 3};
  d.slices.list = {user, layer_slice};
  return d;
}

void expect_same_layers(const std::vector<doc::Layer>& a, const std::vector<doc::Layer>& b);

void expect_same_layer(const doc::Layer& a, const doc::Layer& b) {
  SCOPED_TRACE(a.name);
  EXPECT_EQ(a.id, b.id);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.visible, b.visible);
  EXPECT_EQ(a.opacity, b.opacity);
  EXPECT_EQ(a.blend, b.blend);
  EXPECT_EQ(a.mask, b.mask);
  EXPECT_EQ(a.vector_mask, b.vector_mask);
  EXPECT_EQ(a.effects, b.effects);
  EXPECT_EQ(a.link_group, b.link_group);
  ASSERT_EQ(a.psd_blocks.size(), b.psd_blocks.size());
  for (std::size_t i = 0; i < a.psd_blocks.size(); ++i) {
    EXPECT_EQ(a.psd_blocks[i].key, b.psd_blocks[i].key);
    EXPECT_EQ(a.psd_blocks[i].data, b.psd_blocks[i].data);
  }
  ASSERT_EQ(a.content.kind(), b.content.kind());
  if (const auto* ca = a.content.children()) {
    expect_same_layers(*ca, *b.content.children());
  } else {
    std::visit(
        [&](const auto& x) {
          using T = std::decay_t<decltype(x)>;
          if constexpr (!std::is_same_v<T, doc::GroupContent>) {
            EXPECT_TRUE(x == std::get<T>(b.content.value));
          }
        },
        a.content.value);
  }
}

void expect_same_layers(const std::vector<doc::Layer>& a, const std::vector<doc::Layer>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) expect_same_layer(a[i], b[i]);
}

void expect_same_document(const doc::Document& a, const doc::Document& b) {
  EXPECT_EQ(a.id, b.id);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.size, b.size);
  EXPECT_EQ(a.icc_profile, b.icc_profile);
  expect_same_layers(a.layers, b.layers);
  EXPECT_EQ(a.channels, b.channels);
  EXPECT_EQ(a.selection, b.selection);
  EXPECT_EQ(a.metadata, b.metadata);
  EXPECT_EQ(a.paths, b.paths);
  EXPECT_EQ(a.work_path, b.work_path);
  EXPECT_EQ(a.clipping_path, b.clipping_path);
  EXPECT_EQ(a.quick_mask, b.quick_mask);
  EXPECT_EQ(a.patterns, b.patterns);
  EXPECT_EQ(a.layer_comps, b.layer_comps);
  EXPECT_EQ(a.last_document_state, b.last_document_state);
  EXPECT_EQ(a.slices, b.slices);
}

doc::Document open(const std::vector<std::uint8_t>& bundle, bool keep_ids = true) {
  format::BundleReadOptions options;
  options.keep_layer_ids = keep_ids;
  auto opened = format::open_bundle_bytes(bundle, options);
  EXPECT_TRUE(opened.ok()) << opened.error().text();
  return opened.ok() ? std::move(opened).value() : doc::Document{};
}

std::vector<std::uint8_t> save(const doc::Document& d, const format::BundlePreviews& p = {}) {
  auto saved = format::encode_bundle(d, p);
  EXPECT_TRUE(saved.ok()) << saved.error().text();
  return saved.ok() ? std::move(saved).value() : std::vector<std::uint8_t>{};
}

std::vector<std::string> entry_names(const std::vector<std::uint8_t>& bundle) {
  std::vector<std::string> names;
  auto archive = format::zip_parse(bundle);
  EXPECT_TRUE(archive.ok());
  for (const auto& e : archive.value().entries) names.push_back(e.name);
  return names;
}

TEST(BundleParts, EveryPartRoundTripsAndSavesIdentically) {
  const doc::Document d = full_document();
  const auto saved = save(d);
  const doc::Document back = open(saved);
  expect_same_document(d, back);
  EXPECT_EQ(save(back), saved);
  // The spot channel stays a spot channel with its ink; blobs named twice
  // (none here) and the smart source are fetched into shared bytes.
  EXPECT_TRUE(back.channels[1].spot);
  const auto& smart = std::get<doc::SmartContent>(back.layers[1].content.value);
  EXPECT_EQ(*std::get<doc::SmartSource::Embedded>(smart.source.source).data,
            doc::Bytes({1, 2, 3, 4, 5}));
}

TEST(BundleParts, KeptIdsDrawOnlyTheReconcilingIdFromTheCounter) {
  const doc::Document d = full_document();
  const auto saved = save(d);
  const doc::LayerId before = doc::next_layer_id();
  const doc::Document back = open(saved);
  // One id for the reader's check, one for this line: none for the layers.
  EXPECT_EQ(doc::next_layer_id(), before + 2);
  EXPECT_EQ(back.layers[1].id, d.layers[1].id);
}

TEST(BundleParts, FreshIdsRepointCompsAndSlices) {
  doc::Document d = full_document();
  // A state and a slice naming a layer the document does not hold.
  d.layer_comps[0].states.push_back(doc::CompState{9, true, std::nullopt, std::nullopt});
  doc::Slice orphan;
  orphan.id = 3;
  orphan.layer = 9;
  d.slices.list.push_back(orphan);

  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    const doc::Document back = open(save(d), keep);
    const doc::LayerId smart_id = back.layers[1].id;
    EXPECT_EQ(smart_id == d.layers[1].id, keep);
    const auto& states = back.layer_comps[0].states;
    ASSERT_EQ(states.size(), 3u);
    EXPECT_EQ(states[0].layer, smart_id);
    EXPECT_EQ(states[1].layer, back.layers[0].id);
    EXPECT_EQ(states[2].layer, ~std::uint64_t{9});
    EXPECT_EQ(back.last_document_state->states[0].layer, smart_id);
    const auto& slices = back.slices.list;
    ASSERT_EQ(slices.size(), 3u);
    EXPECT_EQ(slices[1].origin, doc::SliceOrigin::User);
    EXPECT_EQ(slices[1].layer, smart_id);
    EXPECT_EQ(slices[2].origin, doc::SliceOrigin::User);
    EXPECT_EQ(slices[2].layer, std::nullopt);
    if (!keep) {
      // Children take their ids before their group, and the document after
      // every layer.
      const auto& group = back.layers[2];
      for (const auto& child : *group.content.children()) EXPECT_LT(child.id, group.id);
      EXPECT_GT(back.id, group.id);
    } else {
      EXPECT_EQ(back.id, d.id);
    }
  }
}

TEST(BundleParts, UnsoundSmartWarpMeshIsDropped) {
  struct Case {
    std::vector<double> us;
    std::size_t points;
    bool kept;
  };
  const Case cases[] = {
      {{0, 0.5, 1}, 28, true},    {{0, 0.5, 1}, 27, false},   {{0, 0.5, 0.5, 1}, 40, false},
      {{0.1, 0.5, 1}, 28, false}, {{0, 0.5, 0.99}, 28, false}, {{0, 1}, 16, true},
      {{1}, 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.points);
    doc::Document d = doc::document_new("Warp", 10, 10, ColorMode::Rgb, SampleDepth::U8);
    doc::SmartContent s = embedded_smart();
    s.warp->mesh = doc::BezierMesh{c.us, {0, 1}, std::vector<doc::Point>(c.points)};
    d.layers.push_back(named("Smart", doc::LayerContent{s}));
    const doc::Document back = open(save(d));
    const auto& loaded = std::get<doc::SmartContent>(back.layers.back().content.value);
    EXPECT_EQ(loaded.warp.has_value(), c.kept);
    // The rest of the layer loads either way.
    EXPECT_EQ(loaded.perspective, s.perspective);
    EXPECT_EQ(loaded.filter_mask, s.filter_mask);
  }
}

TEST(BundleParts, PreviewsAreStoredAfterTheManifest) {
  const doc::Document d = full_document();
  format::BundlePreviews previews;
  previews.thumbnail = format::PreviewImage{std::vector<std::uint8_t>(4 * 4 * 3, 200), 4, 3};
  previews.composite = format::PreviewImage{std::vector<std::uint8_t>(4 * 2 * 2, 10), 2, 2};
  const auto bundle = save(d, previews);
  const auto names = entry_names(bundle);
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(names[0], "manifest.json");
  EXPECT_EQ(names[1], "thumb.png");
  EXPECT_EQ(names[2], "composite/preview.png");
  // Blobs, then tiles, each by name.
  EXPECT_TRUE(std::is_sorted(names.begin() + 3, names.end()));
  EXPECT_EQ(names[3].rfind("blobs/", 0), 0u);
  EXPECT_EQ(names.back().rfind("tiles/", 0), 0u);
  auto archive = format::zip_parse(bundle);
  ASSERT_TRUE(archive.ok());
  const format::ZipEntrySource entries(archive.value());
  auto manifest = format::read_manifest(entries, 1 << 24);
  ASSERT_TRUE(manifest.ok());
  EXPECT_EQ(manifest.value().thumbnail, "thumb.png");
  EXPECT_EQ(manifest.value().composite, "composite/preview.png");
  auto png = entries.read("thumb.png", 1 << 20);
  ASSERT_TRUE(png.ok());
  EXPECT_EQ(png.value()[1], 'P');
  expect_same_document(d, open(bundle));

  // Without previews the manifest says so and no PNG is stored.
  const auto plain = entry_names(save(d));
  EXPECT_EQ(std::count(plain.begin(), plain.end(), "thumb.png"), 0);
  EXPECT_EQ(plain.size(), names.size() - 2);

  previews.thumbnail->pixels.pop_back();
  auto refused = format::encode_bundle(d, previews);
  ASSERT_FALSE(refused.ok());
  ASSERT_NE(refused.error().as<format::FormatError::Unsupported>(), nullptr);
  EXPECT_EQ(refused.error().as<format::FormatError::Unsupported>()->text.rfind("preview: ", 0),
            0u);
}

TEST(BundleArchive, LongLivedStoreCompressesOnlyNewEntries) {
  doc::Document d = full_document();
  format::BundleStore store;
  auto first = format::write_bundle_archive(store, d, {});
  ASSERT_TRUE(first.ok());
  const auto stats1 = first.value().second;
  EXPECT_EQ(stats1.tiles_written, stats1.tiles);
  EXPECT_EQ(stats1.blobs_written, stats1.blobs);
  EXPECT_EQ(stats1.tiles_reused, 0u);
  EXPECT_EQ(store.compressed_cache.size(), stats1.tiles + stats1.blobs);

  auto second = format::write_bundle_archive(store, d, {});
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second.value().first, first.value().first);
  EXPECT_EQ(second.value().second.tiles_written, 0u);
  EXPECT_EQ(second.value().second.blobs_written, 0u);
  EXPECT_EQ(second.value().second.tiles_reused, stats1.tiles);

  // A tile edited in place after a save (the store's caches still name it)
  // gets a new key: the edit copies the shared buffer instead of changing
  // the block the cache remembers.
  auto& surface = std::get<raster::Surface>(d.layers[0].content.value);
  const std::vector<float> red{1.0f, 0.0f, 0.0f, 1.0f};
  raster::surface_set_pixel_f32(surface, 7, 9, red);
  auto third = format::write_bundle_archive(store, d, {});
  ASSERT_TRUE(third.ok());
  EXPECT_EQ(third.value().second.tiles_written, 1u);
  EXPECT_EQ(store.compressed_cache.size(), stats1.tiles + stats1.blobs);
  EXPECT_EQ(third.value().first, save(d));
  const doc::Document back = open(third.value().first);
  EXPECT_EQ(std::get<raster::Surface>(back.layers[0].content.value), surface);
}

TEST(BundleArchive, BytesDoNotDependOnTheWorkerCount) {
  doc::Document d = doc::document_new("Workers", 4096, 256, ColorMode::Rgb, SampleDepth::U8);
  raster::Surface s = raster::surface_new(kRgba);
  for (int tx = 0; tx < 16; ++tx) {
    const std::vector<float> px{tx / 16.0f, 0.5f, 0.25f, 1.0f};
    raster::surface_set_pixel_f32(s, tx * 256 + tx, 3, px);
  }
  d.layers.push_back(named("Tiles", doc::LayerContent{std::move(s)}));
  std::vector<std::vector<std::uint8_t>> outputs;
  for (const std::size_t workers : {1u, 2u, 16u, 32u}) {
    format::BundleStore store;
    auto out = format::write_bundle_archive(store, d, {}, workers);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out.value().second.tiles_written, 16u);
    outputs.push_back(std::move(out.value().first));
  }
  for (const auto& o : outputs) EXPECT_EQ(o, outputs[0]);
}

}  // namespace

namespace {

TEST(BundleOpen, TilesOfOneHashShareOneBufferAndEachReferenceIsCharged) {
  doc::Document d = doc::document_new("Same", 1024, 256, ColorMode::Rgb, SampleDepth::U8);
  raster::Surface s = raster::surface_new(kRgba);
  const std::vector<float> px{0.5f, 0.5f, 0.5f, 1.0f};
  for (int tx = 0; tx < 4; ++tx) raster::surface_set_pixel_f32(s, tx * 256 + 1, 1, px);
  d.layers.push_back(named("Same", doc::LayerContent{std::move(s)}));
  const auto bundle = save(d);

  doc::Document back = open(bundle);
  auto& loaded = std::get<raster::Surface>(back.layers.back().content.value);
  const raster::TileBuffer* first = loaded.find_tile(0, 0);
  ASSERT_NE(first, nullptr);
  for (int tx = 1; tx < 4; ++tx) EXPECT_TRUE(loaded.find_tile(tx, 0)->same_buffer(*first));
  // Editing one tile leaves the others as they were.
  const std::vector<float> red{1.0f, 0.0f, 0.0f, 1.0f};
  raster::surface_set_pixel_f32(loaded, 2, 2, red);
  EXPECT_FALSE(loaded.find_tile(0, 0)->same_buffer(*loaded.find_tile(1, 0)));
  const auto kept = loaded.find_tile(1, 0)->bytes();
  const auto original =
      std::get<raster::Surface>(d.layers.back().content.value).find_tile(1, 0)->bytes();
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), original.begin(), original.end()));

  // Four references of 256 KiB each are charged although one is decoded.
  format::BundleReadOptions options;
  options.max_expanded_bytes = 3 * 256 * 256 * 4 + 100;
  auto refused = format::open_bundle_bytes(bundle, options);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text(), "limit exceeded: bundle expands beyond 786532 bytes");
}

}  // namespace

namespace {

TEST(BundleDepth, AnEmptyGroupPastTheLimitSavesAndOpens) {
  doc::Document d = doc::document_new("Deep", 10, 10, ColorMode::Rgb, SampleDepth::U8);
  d.layers.clear();
  // 101 nested groups, the innermost empty.
  doc::Layer node{doc::LayerContent{doc::GroupContent{}}};
  for (int i = 0; i < 100; ++i) {
    std::vector<doc::Layer> children;
    children.push_back(std::move(node));
    node = doc::Layer{doc::LayerContent{doc::GroupContent{std::move(children)}}};
  }
  d.layers.push_back(std::move(node));
  const doc::Document back = open(save(d));
  EXPECT_EQ(doc::document_max_group_depth(back), doc::document_max_group_depth(d));
}

}  // namespace
