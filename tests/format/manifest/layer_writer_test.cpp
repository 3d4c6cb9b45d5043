// Writing the layer, document and top-level records: the exact text of a
// bare layer, the keys left out, byte-identical round trips over generated
// layer trees with every record filled (through the tree, buffered content
// and the text reader), and the guard's paths into every record family.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "format/manifest/layer_codecs.h"
#include "format/manifest/manifest_text.h"
#include "json/reader.h"

using namespace av;
using namespace av::format;

namespace {

namespace mc = format::mcodec;

std::string layer_text(const LayerM& l) {
  std::string out;
  manifest_write<LayerM, mc::LayerMCodec>(l, out);
  return out;
}

LayerM bare_layer() {
  LayerM l;
  l.id = 7;
  l.name = "L";
  l.content.value = ContentM::Group{{}, true, std::nullopt};
  return l;
}

json::Value object_of(std::string_view key, json::Value v) {
  json::Object o;
  o.insert_or_assign(std::string(key), std::move(v));
  return json::Value(std::move(o));
}

color::Color rgb(float r, float g, float b) { return {color::ColorMode::Rgb, r, g, b, 0.0f, 1.0f}; }

// Effects of four kinds, the third painting with a gradient.
EffectsM some_effects() {
  using E = doc::Effect;
  EffectsM fx;
  fx.psd_raw = std::string(64, 'f');
  fx.reference = std::array<double, 2>{1.5, -2.0};
  E::DropShadow drop;
  drop.color = rgb(0.1f, 0.2f, 0.3f);
  E::InnerShadow inner;
  inner.angle = -30.0f;
  inner.contour = doc::Contour{doc::Contour::Custom{"Cone", {{0.0f, 0.0f}, {1.0f, 0.5f}}}};
  E::OuterGlow glow;
  doc::Gradient g;
  g.stops = {{0.0f, rgb(0, 0, 0)}, {1.0f, rgb(1, 1, 1)}};
  g.opacity_stops = {{0.0f, 1.0f}, {1.0f, 0.5f}};
  glow.paint = doc::FxPaint{g};
  E::BevelEmboss bevel;
  bevel.texture = doc::BevelTexture{"Grain", "pat-7", 1.0f, 0.5f, true, false, {1.0f, 2.0f}};
  for (E e : {E{drop}, E{inner}, E{glow}, E{bevel}}) fx.items.push_back(std::move(e));
  return fx;
}

SurfaceM surface() {
  SurfaceM s;
  s.format = color::PixelFormat{color::ColorMode::Grayscale, color::SampleDepth::U8, false};
  s.default_pixel = "00";
  s.tiles.push_back(TileRef{1, -2, std::string(64, 'a')});
  return s;
}

// A layer with every optional record present and its content of the given
// kind; a group holds `depth` more levels of the same.
LayerM full_layer(ContentM::Kind kind, int depth, std::uint64_t id) {
  LayerM l = bare_layer();
  l.id = id;
  l.name = "layer \"" + std::to_string(id) + "\"\n";
  l.blend = color::BlendMode::Multiply;
  l.opacity = 0.1f;
  l.fill_opacity = -0.0f;
  l.mask = MaskM{surface(), false, true, 0.5f, 2.25f};
  l.vector_mask = doc::VectorMask{};
  l.effects = some_effects();
  l.label = doc::LabelColor::Fuchsia;
  l.psd_blocks = {{"3842494d", std::string(64, 'b')}};
  l.psd_id = 4294967295u;
  l.fill_cache = FillCacheM{doc::Fill{}, surface()};
  l.link_group = 18446744073709551615u;
  l.excluded_channels = 5;
  l.blend_if.ranges.push_back({doc::BlendRange{}, doc::BlendRange{{0, 0}, {250, 255}}});
  l.advanced.knockout = doc::Knockout::Deep;
  VideoDataM video;
  video.frames.push_back(surface());
  video.source.source = VideoSource::File{"clip.mov"};
  video.fps = 29.97f;
  l.video = video;
  switch (kind) {
    case ContentM::Kind::Raster:
      l.content.value = ContentM::Raster{surface()};
      break;
    case ContentM::Kind::Group: {
      ContentM::Group g;
      g.expanded = false;
      g.artboard =
          doc::Artboard{color::Rect{-1, 0, 100, 50},
                        doc::ArtboardBackground{doc::ArtboardBackground::Custom{}}, "iPhone"};
      if (depth > 0) {
        for (int k = 0; k <= static_cast<int>(ContentM::Kind::Smart); ++k)
          g.children.push_back(full_layer(static_cast<ContentM::Kind>(k), depth - 1, id * 10 + k));
      }
      l.content.value = std::move(g);
      break;
    }
    case ContentM::Kind::Adjustment:
      l.content.value = ContentM::Adjustment{doc::Adjustment{doc::Adjustment::Levels{}}};
      break;
    case ContentM::Kind::Fill:
      l.content.value = ContentM::Fill{doc::Fill{}};
      break;
    case ContentM::Kind::Text: {
      ContentM::Text t;
      t.text = "Grüße\n世界";  // run lengths count UTF-8 bytes
      t.font_family = "Inter";
      t.size_pt = 12.5f;
      t.cache = surface();
      t.psd_raw = "c";
      doc::CharStyle bold;
      bold.font_family = "Inter";
      bold.weight = 700;
      bold.leading_pt = 15.0f;
      bold.features = {{"liga", 0}};
      bold.style_sheet = 2;
      t.runs = {{7, doc::CharStyle{}}, {6, bold}};
      doc::ParagraphStyle centred;
      centred.align = doc::TextAlign::Center;
      t.paragraphs = {{7, doc::ParagraphStyle{}}, {6, centred}};
      t.shape = doc::TextShape{doc::TextShape::Box{0.0f, 0.0f, 200.0f, 80.0f}};
      t.orientation = doc::TextOrientation::Vertical;
      t.antialias = doc::TextAntialias::Crisp;
      t.warp = doc::TextWarp{"flag", -25.0f, 0.0f, 10.0f, false};
      l.content.value = std::move(t);
      break;
    }
    case ContentM::Kind::Shape: {
      ContentM::Shape s;
      s.fill = doc::Fill{};
      s.cache = surface();
      s.psd_raw = "d";
      s.stroke = doc::ShapeStroke{};
      s.stroke->dashes = {2.0f, 1.0f};
      s.live = doc::LiveShape{doc::LiveShape::Polygon{{0, 0, 100, 100}, 6, 0.5}};
      l.content.value = std::move(s);
      break;
    }
    case ContentM::Kind::Smart: {
      ContentM::Smart s;
      s.source.value = SmartSourceM::Embedded{"a.psb", std::string(64, 'e')};
      doc::SmartFilter f;
      f.command = "filter.gaussian_blur";
      json::Object params;
      params.insert_or_assign("radius", json::Value(2.5));
      params.insert_or_assign("amount", json::Value(std::uint64_t{1}));
      f.params = json::Value(std::move(params));
      s.smart_filters.push_back(f);
      s.cache = surface();
      s.psd_raw = "f";
      s.filters_enabled = false;
      s.filter_mask = MaskM{surface(), true, false, 1.0f, 0.0f};
      s.warp = doc::Warp{};
      s.warp->style = doc::WarpStyle::Bulge;
      s.warp->mesh = doc::BezierMesh{};
      s.stack_mode = doc::StackMode::Median;
      s.perspective = std::array<double, 9>{1, 0, 0, 0, 1, 0, 0.001, 0, 1};
      l.content.value = std::move(s);
      break;
    }
  }
  return l;
}

Manifest full_manifest(int depth) {
  Manifest m;
  m.generator = "ambervale-format 0.4.2";
  m.thumbnail = "thumb.png";
  m.composite = "composite/preview.png";
  DocM& d = m.document;
  d.id = 99;
  d.name = "Poster";
  d.size = {4000, 3000};
  d.resolution_dpi = 300.0f;
  d.mode = color::ColorMode::Cmyk;
  d.depth = color::SampleDepth::U16;
  d.icc_profile = std::string(64, '1');
  for (int k = 0; k <= static_cast<int>(ContentM::Kind::Smart); ++k)
    d.layers.push_back(full_layer(static_cast<ContentM::Kind>(k), depth, 1 + k));
  d.channels.push_back(ChannelM{});
  d.guides.horizontal = {10, 20};
  d.selection = surface();
  d.metadata.xmp = "<x:xmpmeta/>";
  d.metadata.exif = std::string(64, '2');
  d.metadata.text = {{"Title", "Poster"}};
  d.metadata.psd_resources = {{1005, "res", std::string(64, '3')}};
  d.metadata.psd_global_blocks = {{"3842494d", "4c6d7378", std::string(64, '4')}};
  d.paths.push_back(NamedPathM{"Path 1", doc::Path{}, std::string(64, '5')});
  d.work_path = doc::Path{};
  d.clipping_path = doc::ClippingPath{"Path 1", 0.2f};
  d.quick_mask = ChannelM{};
  d.patterns.push_back(PatternM{"id", "Dots", 2, 2, surface()});
  d.color_table = doc::ColorTable{{{1, 2, 3}, {255, 0, 0}}, std::uint8_t{1}};
  d.duotone = doc::Duotone{{doc::DuotoneInk{"Black", {0, 0, 0}, {}}}, {}};
  d.layer_comps.push_back(LayerCompM{});
  d.last_applied_comp = 4294967295u;
  d.last_document_state = LayerCompM{};
  d.timeline = doc::Timeline{};
  d.measurement.ruler = doc::Ruler{};
  d.notes.push_back(doc::Note{});
  d.text_styles.character.push_back(
      doc::CharacterStyleDef{2, "Emphasis", json::Object{{"weight", json::Value(700.5)}}});
  d.text_styles.paragraph.push_back(doc::ParagraphStyleDef{
      3, "Heading", json::Object{{"align", json::Value("Center")}}, json::Object{}});
  d.text_styles.psd_raw = object_of("DocumentResources", json::Value(json::Object{}));
  d.slices.groupName = "";
  d.slices.list.push_back(SliceM{});
  return m;
}

std::string written(const Manifest& m) {
  std::string out;
  auto r = write_manifest(m, out);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().text());
  return out;
}

}  // namespace

TEST(ManifestLayerWriter, BareLayerText) {
  EXPECT_EQ(layer_text(bare_layer()), R"({
  "id": 7,
  "name": "L",
  "visible": true,
  "locks": {
    "transparency": false,
    "pixels": false,
    "position": false,
    "artboard": false,
    "all": false
  },
  "blend": "Normal",
  "opacity": 1.0,
  "fill_opacity": 1.0,
  "clipped": false,
  "mask": null,
  "vector_mask": null,
  "effects": {
    "enabled": true,
    "items": [],
    "psd_raw": null,
    "reference": null
  },
  "label": "None",
  "content": {
    "kind": "group",
    "children": [],
    "expanded": true,
    "artboard": null
  },
  "psd_blocks": [],
  "psd_id": null,
  "fill_cache": null,
  "link_group": null,
  "video": null
})");
}

// "excluded_channels", "blend_if" and "advanced" are written only when they
// differ from what their absence reads as.
TEST(ManifestLayerWriter, KeysLeftOutAtTheirDefaults) {
  struct Case {
    const char* what;
    void (*change)(LayerM&);
    const char* key;
  };
  const Case cases[] = {
      {"excluded", [](LayerM& l) { l.excluded_channels = 1; }, "\"excluded_channels\": 1"},
      {"blend_if",
       [](LayerM& l) {
         l.blend_if.ranges = {{}, {doc::BlendRange{}, doc::BlendRange{{0, 0}, {250, 255}}}};
       },
       "\"blend_if\": {"},
      {"blend_if default entries",
       [](LayerM& l) {
         l.blend_if.ranges = {{}, {}};
       },
       nullptr},
      {"advanced", [](LayerM& l) { l.advanced.blendClipped = false; },
       "\"advanced\": {\n    \"knockout\": \"none\",\n    \"blendInterior\": false,\n"
       "    \"blendClipped\": false,"},
  };
  for (const Case& c : cases) {
    LayerM l = bare_layer();
    c.change(l);
    const std::string text = layer_text(l);
    for (const char* key : {"\"excluded_channels\"", "\"blend_if\"", "\"advanced\""}) {
      const bool expected = c.key != nullptr && std::string(c.key).starts_with(key);
      EXPECT_EQ(text.find(key) != std::string::npos, expected) << c.what << " " << key;
    }
    if (c.key != nullptr) {
      EXPECT_NE(text.find(c.key), std::string::npos) << c.what << "\n" << text;
    }
    // Every entry is written once any differs, default ones included.
    if (std::string(c.what) == "blend_if") {
      EXPECT_NE(text.find("\"black\": [\n            0,\n            0\n          ],\n"
                          "          \"white\": [\n            255,"),
                std::string::npos)
          << text;
    }
    auto back = manifest_read_layer(parse_manifest_json(text).value());
    ASSERT_TRUE(back.ok()) << back.error().message();
    EXPECT_EQ(layer_text(back.value()), text) << c.what;
  }
}

TEST(ManifestDocumentWriter, NullsAndLeftOutKeys) {
  Manifest m;
  m.generator = "g";
  const std::string text = written(m);
  for (const char* key :
       {"work_path", "clipping_path", "quick_mask", "color_table", "duotone", "last_applied_comp",
        "last_document_state", "timeline", "icc_profile", "selection", "thumbnail", "composite"}) {
    EXPECT_NE(text.find("\"" + std::string(key) + "\": null"), std::string::npos) << key;
  }
  EXPECT_EQ(text.find("\"slices\""), std::string::npos);
  EXPECT_EQ(text.find("\"text\""), std::string::npos);
  EXPECT_NE(text.find("\"psd_resources\": [],\n      \"psd_global_blocks\": []\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.rfind("{\n  \"format_version\": 1,\n  \"generator\": \"g\",\n  \"document\": {\n"
                       "    \"id\": 0,",
                       0),
            0u)
      << text;

  m.document.slices.list.push_back(SliceM{});
  EXPECT_NE(written(m).find("\"slices\": {\n      \"groupName\": \"\",\n      \"list\": ["),
            std::string::npos);
}

// The smart object's optional values: "perspective" left out when absent,
// the others written as null; filter parameters in byte order.
TEST(ManifestLayerWriter, SmartObjectKeys) {
  LayerM l = full_layer(ContentM::Kind::Smart, 0, 1);
  auto& s = std::get<ContentM::Smart>(l.content.value);
  std::string text = layer_text(l);
  EXPECT_NE(text.find("\"perspective\": [\n"), std::string::npos);
  EXPECT_NE(text.find("\"source\": {\n      \"kind\": \"embedded\",\n      \"file_name\""),
            std::string::npos)
      << text;
  EXPECT_LT(text.find("\"amount\""), text.find("\"radius\""));
  s.perspective.reset();
  s.warp.reset();
  s.stack_mode.reset();
  text = layer_text(l);
  EXPECT_EQ(text.find("\"perspective\""), std::string::npos);
  EXPECT_NE(text.find("\"warp\": null,\n    \"stack_mode\": null\n  }"), std::string::npos) << text;
}

// Write, read back by every road, write again: the same bytes.
TEST(ManifestRoundTrip, GeneratedTreesByteIdentical) {
  for (int depth : {0, 1, 2}) {
    const std::string text = written(full_manifest(depth));
    ASSERT_FALSE(manifest_nesting_exceeds(text));

    auto tree = read_manifest_record(parse_manifest_json(text).value());
    ASSERT_TRUE(tree.ok()) << tree.error().message();
    EXPECT_EQ(written(tree.value()), text) << depth;

    auto buffered = json::from_value<Manifest, mc::ManifestCodec>(parse_manifest_json(text).value(),
                                                                  json::Source::Buffered);
    ASSERT_TRUE(buffered.ok()) << buffered.error().message();
    EXPECT_EQ(written(buffered.value()), text) << depth;

    auto streamed =
        json::from_text<Manifest, mc::ManifestCodec>(text, json::ReadOptions{kManifestMaxNesting});
    ASSERT_TRUE(streamed.ok()) << streamed.error().text();
    EXPECT_EQ(written(streamed.value()), text) << depth;
  }
  // A layer id above 2^53 stays whole.
  EXPECT_NE(written(full_manifest(0)).find("\"link_group\": 18446744073709551615"),
            std::string::npos);
}

// The guard names the first float that is not finite by its JSON path, and
// nothing is written then.
TEST(ManifestGuard, PathsIntoEveryRecordFamily) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    void (*poison)(Manifest&, float, double);
    const char* path;
  };
  const Case cases[] = {
      {[](Manifest& m, float f, double) { m.document.resolution_dpi = f; },
       "document.resolution_dpi"},
      {[](Manifest& m, float f, double) { m.document.layers[1].opacity = f; },
       "document.layers[1].opacity"},
      {[](Manifest& m, float f, double) { m.document.layers[0].mask->feather = f; },
       "document.layers[0].mask.feather"},
      {[](Manifest& m, float f, double) {
         auto& g = std::get<ContentM::Group>(m.document.layers[1].content.value);
         auto& adj = std::get<ContentM::Adjustment>(g.children[2].content.value);
         std::get<doc::Adjustment::Levels>(adj.adjustment.params).per_channel[1].gamma = f;
       },
       "document.layers[1].content.children[2].content.adjustment.Levels.per_channel[1].gamma"},
      {[](Manifest& m, float, double d) {
         auto& s = std::get<ContentM::Shape>(m.document.layers[5].content.value);
         std::get<doc::LiveShape::Polygon>(s.live->shape).star_ratio = d;
       },
       "document.layers[5].content.live.star_ratio"},
      {[](Manifest& m, float f, double) {
         std::get<ContentM::Smart>(m.document.layers[6].content.value).smart_filters[0].opacity = f;
       },
       "document.layers[6].content.smart_filters[0].opacity"},
      {[](Manifest& m, float, double d) {
         (*std::get<ContentM::Smart>(m.document.layers[6].content.value).perspective)[7] = d;
       },
       "document.layers[6].content.perspective[7]"},
      {[](Manifest& m, float f, double) {
         std::get<ContentM::Shape>(m.document.layers[5].content.value).stroke->dashes[1] = f;
       },
       "document.layers[5].content.stroke.dashes[1]"},
      {[](Manifest& m, float, double d) {
         std::get<ContentM::Smart>(m.document.layers[6].content.value).warp->bounds[3] = d;
       },
       "document.layers[6].content.warp.bounds[3]"},
      {[](Manifest& m, float f, double) { m.document.layers[2].video->fps = f; },
       "document.layers[2].video.fps"},
      {[](Manifest& m, float f, double) { m.document.global_light.altitude = f; },
       "document.global_light.altitude"},
      {[](Manifest& m, float f, double) { m.document.timeline->fps = f; }, "document.timeline.fps"},
      {[](Manifest& m, float, double d) { m.document.measurement.scale.pixel_length = d; },
       "document.measurement.scale.pixel_length"},
      {[](Manifest& m, float f, double) {
         std::get<doc::Effect::InnerShadow>(m.document.layers[0].effects.items[1].fx).angle = f;
       },
       "document.layers[0].effects.items[1].InnerShadow.angle"},
      {[](Manifest& m, float f, double) {
         auto& g = std::get<ContentM::Group>(m.document.layers[1].content.value);
         auto& glow = std::get<doc::Effect::OuterGlow>(g.children[3].effects.items[2].fx);
         std::get<doc::Gradient>(glow.paint.paint).stops[1].color.c1 = f;
       },
       "document.layers[1].content.children[3].effects.items[2].OuterGlow.paint.Gradient"
       ".stops[1][1].c[1]"},
      {[](Manifest& m, float, double d) { (*m.document.layers[6].effects.reference)[1] = d; },
       "document.layers[6].effects.reference[1]"},
      {[](Manifest& m, float f, double) {
         std::get<ContentM::Text>(m.document.layers[4].content.value).runs[1].style.leading_pt = f;
       },
       "document.layers[4].content.runs[1].style.leading_pt"},
      {[](Manifest& m, float f, double) {
         auto& t = std::get<ContentM::Text>(m.document.layers[4].content.value);
         t.paragraphs[1].style.space_before_pt = f;
       },
       "document.layers[4].content.paragraphs[1].style.space_before_pt"},
      {[](Manifest& m, float f, double) {
         std::get<ContentM::Text>(m.document.layers[4].content.value).warp->value = f;
       },
       "document.layers[4].content.warp.value"},
      // The first in written order wins.
      {[](Manifest& m, float f, double) {
         m.document.clipping_path->flatness = f;
         m.document.layers[3].fill_opacity = f;
       },
       "document.layers[3].fill_opacity"},
  };
  for (const Case& c : cases) {
    for (const bool infinite : {false, true}) {
      Manifest m = full_manifest(1);
      c.poison(m, infinite ? static_cast<float>(inf) : nan, infinite ? -inf : nan);
      std::string out = "kept";
      auto r = write_manifest(m, out);
      ASSERT_FALSE(r.ok()) << c.path;
      const auto* e = r.error().as<FormatError::NonFinite>();
      ASSERT_NE(e, nullptr) << r.error().text();
      EXPECT_EQ(e->path, c.path);
      EXPECT_EQ(out, "kept");
    }
  }
}

// The fuzz seed of a whole manifest reaches every reader it is meant to:
// it reads (layers and contents in object and array forms) and round trips.
TEST(ManifestRoundTrip, WholeManifestSeedReads) {
  std::ifstream in(std::string(AV_SOURCE_DIR) + "/fuzz/corpus/manifest/whole_manifest.json");
  ASSERT_TRUE(in.good());
  const std::string seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto m = read_manifest_record(parse_manifest_json(seed).value());
  ASSERT_TRUE(m.ok()) << m.error().message();
  ASSERT_EQ(m.value().document.layers.size(), 2u);
  const auto& group = std::get<ContentM::Group>(m.value().document.layers[1].content.value);
  ASSERT_EQ(group.children.size(), 1u);
  EXPECT_EQ(group.children[0].content.kind(), ContentM::Kind::Smart);
  const std::string text = written(m.value());
  auto back = read_manifest_record(parse_manifest_json(text).value());
  ASSERT_TRUE(back.ok()) << back.error().message();
  EXPECT_EQ(written(back.value()), text);
}

// The fuzz seed of a text layer with effects reads in the array forms of
// its content, runs and effects, and round trips.
TEST(ManifestRoundTrip, TextLayerSeedReads) {
  std::ifstream in(std::string(AV_SOURCE_DIR) + "/fuzz/corpus/manifest/text_layer.json");
  ASSERT_TRUE(in.good());
  const std::string seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto l = manifest_read_layer(parse_manifest_json(seed).value());
  ASSERT_TRUE(l.ok()) << l.error().message();
  ASSERT_EQ(l.value().effects.items.size(), 1u);
  const auto& text = std::get<ContentM::Text>(l.value().content.value);
  ASSERT_EQ(text.runs.size(), 2u);
  EXPECT_EQ(text.runs[0].style.weight, 700);
  EXPECT_EQ(text.orientation, doc::TextOrientation::Vertical);
  const std::string out = layer_text(l.value());
  auto back = manifest_read_layer(parse_manifest_json(out).value());
  ASSERT_TRUE(back.ok()) << back.error().message();
  EXPECT_EQ(layer_text(back.value()), out);
}
