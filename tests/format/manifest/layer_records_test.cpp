// The layer record, its content kinds, the document record, the metadata
// record and the manifest's top level: exact error texts from the parsed
// manifest and from buffered content, defaults of absent keys, the keys the
// writer leaves out, byte-identical round trips and the guard's paths.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "format/manifest/layer_codecs.h"
#include "format/manifest/manifest_text.h"
#include "json/reader.h"

using namespace av;
using namespace av::format;

namespace {

namespace mc = format::mcodec;
constexpr auto kTree = json::Source::Tree;
constexpr auto kBuf = json::Source::Buffered;

json::Value parse(std::string_view text) {
  auto v = parse_manifest_json(text);
  EXPECT_TRUE(v.ok()) << text;
  return v.ok() ? std::move(v).value() : json::Value();
}

// The twelve keys a layer must have; its content an empty group.
constexpr const char* kLayer = R"({"id": 7, "name": "L", "visible": true,
  "locks": {"transparency": false, "pixels": false, "position": false, "artboard": false,
            "all": false},
  "blend": "Normal", "opacity": 1, "fill_opacity": 1, "clipped": false,
  "effects": {"enabled": true, "items": []},
  "label": "None", "content": {"kind": "group", "children": [], "expanded": true},
  "psd_blocks": []})";

constexpr const char* kSurface =
    R"({"format": {"mode": "Rgb", "sample": "U8", "alpha": true}, "default": "00000000",
        "tiles": []})";

// The eleven keys a document must have.
constexpr const char* kDoc = R"({"id": 1, "name": "D", "size": [800, 600],
  "resolution_dpi": 72, "mode": "Rgb", "depth": "U8", "layers": [], "channels": [],
  "guides": {"horizontal": [], "vertical": []},
  "metadata": {"psd_resources": [], "psd_global_blocks": []},
  "global_light": {"angle": 120, "altitude": 30}})";

// The base text with some keys replaced (a JSON text) or removed (nullptr).
struct Edit {
  const char* key;
  const char* json;
};
json::Value edited(const char* base, std::initializer_list<Edit> edits) {
  json::Value v = parse(base);
  for (const Edit& e : edits) {
    if (e.json == nullptr) {
      v.as_object().erase(e.key);
    } else {
      v.as_object().insert_or_assign(e.key, parse(e.json));
    }
  }
  return v;
}

template <typename T, typename C>
std::string read_error(json::Value v, json::Source source) {
  auto r = json::from_value_over<T, C>(T{}, std::move(v), source);
  return r.ok() ? "ok" : r.error().message();
}

// A layer whose content is the given JSON.
json::Value layer_with_content(const std::string& content) {
  json::Value v = parse(kLayer);
  v.as_object().insert_or_assign("content", parse(content));
  return v;
}

std::string with_surface(std::string text) {
  for (std::size_t at = text.find("$S"); at != std::string::npos; at = text.find("$S"))
    text.replace(at, 2, kSurface);
  return text;
}

const std::string kBlendNames =
    "`PassThrough`, `Normal`, `Dissolve`, `Darken`, `Multiply`, `ColorBurn`, `LinearBurn`, "
    "`DarkerColor`, `Lighten`, `Screen`, `ColorDodge`, `LinearDodge`, `LighterColor`, "
    "`Overlay`, `SoftLight`, `HardLight`, `VividLight`, `LinearLight`, `PinLight`, `HardMix`, "
    "`Difference`, `Exclusion`, `Subtract`, `Divide`, `Hue`, `Saturation`, `Color`, "
    "`Luminosity`";

}  // namespace

// ---- the layer record ----

TEST(ManifestLayer, ErrorsOfTheObjectForm) {
  struct Case {
    std::initializer_list<Edit> edits;
    json::Source source;
    std::string expected;
  };
  const Case cases[] = {
      {{{"psd_blocks", nullptr}}, kTree, "missing field `psd_blocks`"},
      {{{"name", nullptr}, {"effects", nullptr}}, kTree, "missing field `name`"},
      {{{"label", nullptr}}, kTree, "missing field `label`"},
      {{{"id", "1.0"}}, kTree, "invalid type: floating point `1.0`, expected u64"},
      {{{"id", "-1"}}, kTree, "invalid value: integer `-1`, expected u64"},
      {{{"psd_id", "4294967296"}}, kTree, "invalid value: integer `4294967296`, expected u32"},
      {{{"excluded_channels", "null"}}, kTree, "invalid type: null, expected u32"},
      {{{"blend_if", "null"}}, kTree, "invalid type: null, expected struct BlendIf"},
      {{{"visible", "1"}}, kTree, "invalid type: integer `1`, expected a boolean"},
      {{{"clipped", "null"}}, kTree, "invalid type: null, expected a boolean"},
      {{{"opacity", "\"1\""}}, kTree, "invalid type: string \"1\", expected f32"},
      // Keys are reached in byte order: "blend" before "visible".
      {{{"visible", "1"}, {"blend", "\"normal\""}},
       kTree,
       "unknown variant `normal`, expected one of " + kBlendNames},
      {{{"label", "\"red\""}},
       kTree,
       "unknown variant `red`, expected one of `None`, `Red`, `Orange`, `Yellow`, `Green`, "
       "`Blue`, `Violet`, `Gray`, `Seafoam`, `Indigo`, `Magenta`, `Fuchsia`"},
      // An empty object in place of a unit's null: buffered content only.
      {{{"label", R"({"Red": {}})"}}, kTree, "invalid type: map, expected unit"},
      {{{"label", R"({"Red": {}})"}}, kBuf, "ok"},
      {{{"psd_blocks", R"([["3842494d"]])"}},
       kTree,
       "invalid length 1, expected a tuple of size 2"},
      {{{"psd_blocks", R"([["3842494d", "b", "c"]])"}},
       kTree,
       "invalid length 3, expected fewer elements in array"},
      {{{"psd_blocks", R"([["3842494d", "b", "c"]])"}},
       kBuf,
       "invalid length 3, expected 2 elements in sequence"},
      {{{"psd_blocks", R"([["3842494d", 4]])"}},
       kTree,
       "invalid type: integer `4`, expected a string"},
      {{{"psd_blocks", R"([{"key": "a"}])"}},
       kTree,
       "invalid type: map, expected a tuple of size 2"},
      {{{"mask", "{}"}}, kTree, "missing field `surface`"},
      {{{"mask", "7"}}, kTree, "invalid type: integer `7`, expected struct MaskM"},
      {{{"vector_mask", R"({"path": {"subpaths": []}, "enabled": true, "linked": true,
                           "density": 1})"}},
       kTree,
       "missing field `feather`"},
      {{{"video", R"({"frames": [], "fps": 30})"}}, kTree, "missing field `source`"},
      {{{"locks", R"({"transparency": true})"}}, kTree, "missing field `pixels`"},
      {{{"mask", "null"}, {"psd_id", "null"}, {"link_group", "null"}, {"video", "null"}},
       kTree,
       "ok"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ((read_error<LayerM, mc::LayerMCodec>(edited(kLayer, c.edits), c.source)), c.expected)
        << c.edits.begin()->key;
  }
  EXPECT_EQ((read_error<LayerM, mc::LayerMCodec>(parse("null"), kTree)),
            "invalid type: null, expected struct LayerM");
}

// Effects, text content and style sheets are read by their own records
// wherever the layer and document records hold them: the same texts from
// the tree and from buffered content.
TEST(ManifestLayer, EffectsTextAndStylesReachedThroughTheirHolders) {
  const std::string text_content =
      R"({"kind": "text", "text": "Grüße", "font_family": "f", "size_pt": 12,
          "color": {"mode": "Rgb", "c": [0, 0, 0, 0], "alpha": 1},
          "transform": {"m": [1, 0, 0, 1, 0, 0]})";
  struct Case {
    const char* key;      // of the layer, or "text_styles" of the document
    std::string json;
    std::string tree;
    std::string buffered;
  };
  const std::string kinds =
      "`DropShadow`, `InnerShadow`, `OuterGlow`, `InnerGlow`, `Stroke`, `ColorOverlay`, "
      "`GradientOverlay`, `PatternOverlay`, `Satin`, `BevelEmboss`";
  const Case cases[] = {
      {"effects", "{}", "missing field `enabled`", "missing field `enabled`"},
      {"effects", R"({"enabled": true, "items": [{"Shadow": {}}]})",
       "unknown variant `Shadow`, expected one of " + kinds,
       "unknown variant `Shadow`, expected one of " + kinds},
      {"effects", R"({"enabled": true, "items": [{"InnerShadow": {"angle": 1}}]})",
       "missing field `common`", "missing field `common`"},
      {"effects", R"({"enabled": true, "items": [], "reference": [1, 2, 3]})",
       "invalid length 3, expected fewer elements in array",
       "invalid length 3, expected 2 elements in sequence"},
      {"effects", R"([true, []])", "invalid length 2, expected struct EffectsM with 4 elements",
       "invalid length 2, expected struct EffectsM with 4 elements"},
      {"content", text_content + R"(, "runs": [{"len": -5, "style": {}}]})",
       "invalid value: integer `-5`, expected u64", "invalid value: integer `-5`, expected u64"},
      {"content", text_content + R"(, "runs": [{"len": 5, "style": {"size_pt": 12}}]})", "ok",
       "ok"},
      {"content", text_content + R"(, "paragraphs": [{"len": 7, "style": {"align": "centre"}}]})",
       "unknown variant `centre`, expected one of `Left`, `Center`, `Right`, `JustifyLeft`, "
       "`JustifyCenter`, `JustifyRight`, `JustifyAll`",
       "unknown variant `centre`, expected one of `Left`, `Center`, `Right`, `JustifyLeft`, "
       "`JustifyCenter`, `JustifyRight`, `JustifyAll`"},
      {"content", text_content + R"(, "warp": {"style": "arc", "value": 50}})",
       "missing field `horizontal_distortion`", "missing field `horizontal_distortion`"},
      // Content members are read as buffered content on both roads.
      {"content", text_content + R"(, "orientation": {"Vertical": {}}})", "ok", "ok"},
      {"content", text_content + R"(, "antialias": {"Sharp": 1}})",
       "invalid type: integer `1`, expected unit", "invalid type: integer `1`, expected unit"},
      {"text_styles", "null", "invalid type: null, expected struct TextStyles",
       "invalid type: null, expected struct TextStyles"},
      {"text_styles", R"({"character": [{"id": -1}]})",
       "invalid value: integer `-1`, expected u32", "invalid value: integer `-1`, expected u32"},
      {"text_styles", R"({"basic": [3, "B", {}, {}, 5]})",
       "invalid length 5, expected fewer elements in array",
       "invalid length 5, expected 4 elements in sequence"},
  };
  for (const Case& c : cases) {
    const bool doc = std::string_view(c.key) == "text_styles";
    const json::Value v = edited(doc ? kDoc : kLayer, {{c.key, c.json.c_str()}});
    const auto read = [&](json::Source source) {
      return doc ? read_error<DocM, mc::DocMCodec>(v, source)
                 : read_error<LayerM, mc::LayerMCodec>(v, source);
    };
    EXPECT_EQ(read(kTree), c.tree) << c.json;
    EXPECT_EQ(read(kBuf), c.buffered) << c.json;
  }
}

TEST(ManifestLayer, AbsentKeysTakeTheirDefaults) {
  auto r = manifest_read_layer(parse(kLayer));
  ASSERT_TRUE(r.ok()) << r.error().message();
  const LayerM& l = r.value();
  EXPECT_EQ(l.id, 7u);
  EXPECT_FALSE(l.mask || l.vector_mask || l.psd_id || l.fill_cache || l.link_group || l.video);
  EXPECT_EQ(l.excluded_channels, 0u);
  EXPECT_TRUE(l.blend_if.ranges.empty());
  EXPECT_EQ(l.advanced, doc::AdvancedBlending{});
  EXPECT_TRUE(l.advanced.blendClipped && l.advanced.transparencyShapes);
  EXPECT_EQ(l.content.kind(), ContentM::Kind::Group);

  // Numbers are not checked beyond their JSON form.
  auto big = manifest_read_layer(
      edited(kLayer, {{"opacity", "1e39"}, {"id", "18446744073709551615"}, {"advanced", "{}"}}));
  ASSERT_TRUE(big.ok());
  EXPECT_TRUE(std::isinf(big.value().opacity));
  EXPECT_EQ(big.value().id, 18446744073709551615u);
  EXPECT_EQ(big.value().advanced, doc::AdvancedBlending{});
}

// The array form: "mask", "psd_id" and "fill_cache" must stand (null
// allowed); "vector_mask" and the last five may be left off.
TEST(ManifestLayer, ArrayForm) {
  const std::string head =
      R"(7, "L", true, [false, false, false, false, false], "Normal", 1, 1, false, null)";
  const std::string rest = R"(, null, [true, [], null], "None", ["group", [], true], [], null, null)";
  struct Case {
    std::string json;
    json::Source source;
    std::string expected;
  };
  const Case cases[] = {
      {"[" + head + "]", kTree, "invalid length 10, expected struct LayerM with 21 elements"},
      {"[" + head + R"(, null, [true, [], null], "None"])", kTree,
       "invalid length 12, expected struct LayerM with 21 elements"},
      {"[" + head + R"(, null, [true, [], null], "None", ["group", [], true], [], null])", kTree,
       "invalid length 15, expected struct LayerM with 21 elements"},
      {"[" + head + rest + "]", kTree, "ok"},
      {"[" + head + rest + R"(, null, 0, {"ranges": []}, {}, null])", kTree, "ok"},
      {"[" + head + rest + R"(, null, 0, {"ranges": []}, {}, null, 1])", kTree,
       "invalid length 22, expected fewer elements in array"},
      {"[" + head + rest + R"(, null, 0, {"ranges": []}, {}, null, 1])", kBuf,
       "invalid length 22, expected 21 elements in sequence"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ((read_error<LayerM, mc::LayerMCodec>(parse(c.json), c.source)), c.expected) << c.json;
  }
}

// ---- content kinds ----

TEST(ManifestContent, ErrorsOfEveryKind) {
  struct Case {
    std::string content;
    json::Source source;
    std::string expected;
  };
  const std::string kinds = "`raster`, `group`, `adjustment`, `fill`, `text`, `shape`, `smart`";
  const std::string smart =
      R"({"kind": "smart", "source": {"kind": "linked", "path": "p"},
          "transform": {"m": [1, 0, 0, 1, 0, 0]}, "smart_filters": [] )";
  const Case cases[] = {
      {"{}", kTree, "missing field `kind`"},
      {"[]", kTree, "missing field `kind`"},
      {"null", kTree, "invalid type: null, expected internally tagged enum ContentM"},
      {R"({"kind": "Raster", "surface": $S})", kTree,
       "unknown variant `Raster`, expected one of " + kinds},
      {R"({"kind": 6})", kTree, "invalid type: integer `6`, expected variant identifier"},
      {R"({"kind": 6})", kBuf, "missing field `source`"},
      {R"({"kind": 7})", kBuf, "invalid value: integer `7`, expected variant index 0 <= i < 7"},
      {R"({"kind": "raster"})", kTree, "missing field `surface`"},
      {R"(["raster", $S, 1])", kTree, "invalid length 2, expected 1 element in sequence"},
      {R"({"kind": "adjustment"})", kTree, "missing field `adjustment`"},
      {R"({"kind": "fill"})", kTree, "missing field `fill`"},
      {R"({"kind": "group", "expanded": true})", kTree, "missing field `children`"},
      {R"({"kind": "group", "children": [], "expanded": 1})", kTree,
       "invalid type: integer `1`, expected a boolean"},
      {R"({"kind": "group", "children": {}, "expanded": true})", kTree,
       "invalid type: map, expected a sequence"},
      {R"(["group", []])", kTree,
       "invalid length 1, expected struct variant ContentM::Group with 3 elements"},
      {R"({"kind": "group", "children": [], "expanded": true, "artboard": 3})", kTree,
       "invalid type: integer `3`, expected struct Artboard"},
      {R"({"kind": "group", "children": [], "expanded": true,
           "artboard": {"rect": {"x0": 0, "y0": 0, "x1": 1, "y1": 1}}})",
       kTree, "missing field `background`"},
      {R"({"kind": "group", "children": [], "expanded": true,
           "artboard": {"rect": [0, 0, 1, 1], "background": "custom"}})",
       kTree, "invalid type: unit variant, expected newtype variant"},
      // A failing grandchild fails the whole content.
      {R"({"kind": "group", "expanded": true, "children": [{"id": 1, "name": "x"}]})", kTree,
       "missing field `visible`"},
      {R"(["shape", null, null])", kTree,
       "invalid length 2, expected struct variant ContentM::Shape with 6 elements"},
      {R"({"kind": "shape", "path": null})", kTree, "invalid type: null, expected struct Path"},
      {R"({"kind": "shape", "live": {"kind": "polygon", "rect": [0, 0, 100, 100], "sides": 5.5,
           "star_ratio": 0.5}})",
       kTree, "invalid type: floating point `5.5`, expected u32"},
      {R"({"kind": "shape", "live": {"kind": "polygon", "rect": [0, 0, 100, 100], "sides": 5}})",
       kTree, "missing field `star_ratio`"},
      {R"({"kind": "shape", "live": {"kind": "rect", "rect": [10, 10, 50, 20],
           "radii": [1, 2, 3]}})",
       kTree, "invalid length 3, expected an array of length 4"},
      {R"({"kind": "text", "text": "t", "font_family": "f", "size_pt": 12,
           "transform": {"m": [1, 0, 0, 1, 0, 0]}})",
       kTree, "missing field `color`"},
      {R"({"kind": "smart", "transform": {"m": [1, 0, 0, 1, 0, 0]}})", kTree,
       "missing field `source`"},
      {smart.substr(0, smart.find(R"(, "smart_filters")")) + "}", kTree,
       "missing field `smart_filters`"},
      {R"({"kind": "smart", "source": 1, "cache": 2})", kTree,
       "invalid type: integer `2`, expected struct SurfaceM"},
      {smart + R"(, "stack_mode": "mean"})", kTree,
       "unknown variant `mean`, expected one of `Entropy`, `Kurtosis`, `Maximum`, `Mean`, "
       "`Median`, `Minimum`, `Range`, `Skewness`, `StandardDeviation`, `Summation`, "
       "`Variance`"},
      {smart + R"(, "stack_mode": {"Mean": 1, "Range": null}})", kTree,
       "invalid value: map, expected map with a single key"},
      {smart + R"(, "stack_mode": 3})", kTree, "invalid type: integer `3`, expected string or map"},
      {smart + R"(, "perspective": [1, 2, 3, 4, 5, 6, 7, 8]})", kTree,
       "invalid length 8, expected an array of length 9"},
      {smart + R"(, "perspective": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]})", kTree,
       "invalid length 10, expected 9 elements in sequence"},
      {smart + R"(, "perspective": {}})", kTree,
       "invalid type: map, expected an array of length 9"},
      {smart + R"(, "filters_enabled": null})", kTree, "invalid type: null, expected a boolean"},
      {smart + R"(, "filter_mask": {"enabled": true}})", kTree, "missing field `surface`"},
      // The source always stands in buffered content.
      {smart + R"(, "source": {"kind": 2, "path": "p"}})", kTree,
       "invalid value: integer `2`, expected variant index 0 <= i < 2"},
      {smart + R"(, "source": {"kind": "embedded", "file_name": "f"}})", kTree,
       "missing field `blob`"},
      {smart + R"(, "source": ["embedded", "f"]})", kTree,
       "invalid length 1, expected struct variant SmartSourceM::Embedded with 2 elements"},
      {smart + R"(, "source": ["linked", "p", "x"]})", kTree,
       "invalid length 2, expected 1 element in sequence"},
      {smart + R"(, "source": {"kind": "pasted"}})", kTree,
       "unknown variant `pasted`, expected `embedded` or `linked`"},
      {smart + R"(, "source": null})", kTree,
       "invalid type: null, expected internally tagged enum SmartSourceM"},
      {smart + R"(, "source": {"kind": "linked", "path": 5}})", kTree,
       "invalid type: integer `5`, expected a string"},
  };
  for (const Case& c : cases) {
    const std::string text = with_surface(c.content);
    EXPECT_EQ((read_error<ContentM, mc::ContentMCodec>(parse(text), c.source)), c.expected) << text;
    // The same content as a layer's gives the same error.
    if (c.source == kTree) {
      auto r = manifest_read_layer(layer_with_content(text));
      EXPECT_EQ(r.ok() ? "ok" : r.error().message(), c.expected) << text;
    }
  }
}

TEST(ManifestContent, DefaultsAndEquivalentForms) {
  auto read = [](std::string_view text, json::Source source = kTree) {
    auto r = json::from_value<ContentM, mc::ContentMCodec>(parse(with_surface(std::string(text))),
                                                           source);
    EXPECT_TRUE(r.ok()) << text << ": " << (r.ok() ? "" : r.error().message());
    return r.ok() ? std::move(r).value() : ContentM{};
  };
  for (const char* text : {R"({"kind": "shape"})", R"(["shape", null, null, null])",
                           R"({"label": [1], "kind": "shape", "fill": null})"}) {
    const ContentM c = read(text);
    ASSERT_EQ(c.kind(), ContentM::Kind::Shape) << text;
    const auto& s = std::get<ContentM::Shape>(c.value);
    EXPECT_FALSE(s.fill || s.cache || s.psd_raw || s.stroke || s.live) << text;
    EXPECT_TRUE(s.path.subpaths.empty());
    EXPECT_EQ(s.path, doc::Path{});
  }
  for (const char* text : {R"(["group", [], true])", R"({"kind": "group", "children": [],
                           "expanded": true, "artboard": null})"}) {
    const auto g = std::get<ContentM::Group>(read(text).value);
    EXPECT_TRUE(g.expanded && g.children.empty() && !g.artboard) << text;
  }
  // Smart objects: filters on unless told otherwise; a linked source read by
  // its integer tag; a repeated "kind" keeps the later one.
  const auto smart = std::get<ContentM::Smart>(
      read(R"(["smart", {"path": "p", "kind": 1}, {"m": [1, 0, 0, 1, 0, 0]}, [], null, null])")
          .value);
  EXPECT_TRUE(smart.filters_enabled);
  EXPECT_EQ(std::get<SmartSourceM::Linked>(smart.source.value).path, "p");
  const auto off = std::get<ContentM::Smart>(
      read(R"({"kind": "smart", "source": {"kind": "embedded", "file_name": "a.psd",
                "blob": "b"}, "transform": {"m": [1, 0, 0, 1, 0, 0]}, "smart_filters": [],
                "filters_enabled": false, "stack_mode": {"Mean": null},
                "perspective": [1, 0, 0, 0, 1, 0, 0, 0, 1]})")
          .value);
  EXPECT_FALSE(off.filters_enabled);
  EXPECT_EQ(off.stack_mode, doc::StackMode::Mean);
  EXPECT_EQ(off.perspective, (std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(std::get<SmartSourceM::Embedded>(off.source.value).file_name, "a.psd");
  // The integer tag selects the kind in buffered content only.
  EXPECT_EQ(read(R"({"kind": 1, "children": [], "expanded": false})", kBuf).kind(),
            ContentM::Kind::Group);

  const auto text = std::get<ContentM::Text>(
      read(R"({"kind": "text", "text": "t", "font_family": "f", "size_pt": 12,
               "color": {"mode": "Rgb", "c": [1, 0, 0, 0], "alpha": 1},
               "transform": {"m": [1, 0, 0, 1, 0, 0]}})")
          .value);
  EXPECT_EQ(text.antialias, doc::TextAntialias::Smooth);
  EXPECT_EQ(text.orientation, doc::TextOrientation::Horizontal);
  EXPECT_TRUE(text.runs.empty() && text.paragraphs.empty());
  EXPECT_EQ(text.shape, doc::TextShape{});

  const auto live = std::get<ContentM::Shape>(
      read(R"({"kind": "shape", "live": {"kind": "rect", "kind": "ellipse",
               "rect": [0, 0, 10, 10], "label": 1}})")
          .value);
  ASSERT_TRUE(live.live);
  EXPECT_EQ(live.live->kind(), doc::LiveShape::Kind::Ellipse);

  const auto board =
      std::get<ContentM::Group>(read(R"({"kind": "group", "children": [], "expanded": true,
               "artboard": {"rect": [0, 0, 10, 10],
                            "background": {"custom": {"mode": "Rgb", "c": [0, 1, 0, 0],
                                           "alpha": 1}}}})")
                                    .value);
  ASSERT_TRUE(board.artboard);
  EXPECT_EQ(board.artboard->preset, "");
  EXPECT_EQ(board.artboard->background.kind(), doc::ArtboardBackground::Kind::Custom);
}

// Children standing in buffered content (under a content given as an
// array) are read there, depth first.
TEST(ManifestContent, ChildrenInsideAnArrayContent) {
  const std::string child = std::string(kLayer);
  auto r = manifest_read_layer(
      layer_with_content(R"(["group", [)" + child + "," + child + R"(], false])"));
  ASSERT_TRUE(r.ok()) << r.error().message();
  const auto& g = std::get<ContentM::Group>(r.value().content.value);
  EXPECT_EQ(g.children.size(), 2u);
  EXPECT_FALSE(g.expanded);
}

// ---- the document record ----

TEST(ManifestDocument, ErrorsAndDefaults) {
  struct Case {
    std::initializer_list<Edit> edits;
    std::string expected;
  };
  const Case cases[] = {
      {{{"global_light", nullptr}}, "missing field `global_light`"},
      {{{"name", nullptr}, {"metadata", nullptr}}, "missing field `name`"},
      {{{"layers", nullptr}}, "missing field `layers`"},
      {{{"name", "1"}, {"channels", "1"}}, "invalid type: integer `1`, expected a sequence"},
      {{{"layers", "{}"}}, "invalid type: map, expected a sequence"},
      {{{"resolution_dpi", "\"72\""}}, "invalid type: string \"72\", expected f32"},
      {{{"size", R"({"width": 800})"}}, "missing field `height`"},
      {{{"size", "[800]"}}, "invalid length 1, expected struct Size with 2 elements"},
      {{{"depth", "\"U12\""}}, "unknown variant `U12`, expected one of `U8`, `U16`, `F32`"},
      {{{"id", "-1"}}, "invalid value: integer `-1`, expected u64"},
      {{{"id", "1.0"}}, "invalid type: floating point `1.0`, expected u64"},
      {{{"last_applied_comp", "4294967296"}}, "invalid value: integer `4294967296`, expected u32"},
      {{{"paths", "null"}}, "invalid type: null, expected a sequence"},
      {{{"metadata", R"({"xmp": null, "exif": null})"}}, "missing field `psd_resources`"},
      {{{"unknown", R"({"a": [[[{"b": [1, 2, {"c": null}]}]]]})"},
        {"depth", R"({"U16": null})"},
        {"id", "18446744073709551615"},
        {"size", R"({"height": 600, "width": 800})"}},
       "ok"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ((read_error<DocM, mc::DocMCodec>(edited(kDoc, c.edits), kTree)), c.expected)
        << c.edits.begin()->key;
  }

  auto r = read_doc_m(parse(kDoc));
  ASSERT_TRUE(r.ok()) << r.error().message();
  const DocM& d = r.value();
  EXPECT_EQ(d.size, (SizeM{800, 600}));
  EXPECT_EQ(d.resolution_dpi, 72.0f);
  EXPECT_FALSE(d.icc_profile || d.selection || d.work_path || d.clipping_path || d.quick_mask ||
               d.color_table || d.duotone || d.last_applied_comp || d.last_document_state ||
               d.timeline);
  EXPECT_TRUE(d.paths.empty() && d.patterns.empty() && d.layer_comps.empty() && d.notes.empty());
  EXPECT_EQ(d.measurement, doc::Measurement{});
  EXPECT_EQ(d.measurement.scale.units, "pixels");
  EXPECT_EQ(d.variables, doc::Variables{});
  EXPECT_TRUE(d.slices.list.empty());
  EXPECT_EQ(read_doc_m(edited(kDoc, {{"resolution_dpi", "299.99"}})).value().resolution_dpi,
            299.99f);
  EXPECT_TRUE(
      std::isinf(read_doc_m(edited(kDoc, {{"resolution_dpi", "1e300"}})).value().resolution_dpi));
}

TEST(ManifestDocument, ArrayForm) {
  const std::string head = R"(1, "D", [800, 600], 72, "Rgb", "U8", null, [], [],
      {"horizontal": [], "vertical": []}, null)";
  const std::string rest = R"(, {"psd_resources": [], "psd_global_blocks": []},
      {"angle": 120, "altitude": 30})";
  const std::string eight_more = R"(, [], null, null, null, [], null, null, [])";
  struct Case {
    std::string json;
    std::string expected;
  };
  const Case cases[] = {
      {"[]", "invalid length 0, expected struct DocM with 29 elements"},
      {"[" + head + R"(, {"psd_resources": [], "psd_global_blocks": []}])",
       "invalid length 12, expected struct DocM with 29 elements"},
      {"[" + head + rest + "]", "ok"},
      {"[" + head + rest + eight_more + "]", "ok"},
      {"[" + head + rest + eight_more + R"(, null, null, {}, null, {}, [], {}, {}, 1])",
       "invalid length 30, expected fewer elements in array"},
      {"null", "invalid type: null, expected struct DocM"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ((read_error<DocM, mc::DocMCodec>(parse(c.json), kTree)), c.expected) << c.json;
  }
}

TEST(ManifestTopLevel, RequiredKeysAndPreviews) {
  const std::string doc = kDoc;
  struct Case {
    std::string json;
    std::string expected;
  };
  const Case cases[] = {
      {R"({"format_version": 1, "document": )" + doc + "}", "missing field `generator`"},
      {R"({"format_version": 1, "generator": ""})", "missing field `document`"},
      {R"({"generator": "", "document": )" + doc + "}", "missing field `format_version`"},
      {R"({"format_version": 1, "generator": "", "document": )" + doc + "}", "ok"},
  };
  for (const Case& c : cases) {
    auto r = read_manifest_record(parse(c.json));
    EXPECT_EQ(r.ok() ? "ok" : r.error().message(), c.expected) << c.json;
  }
  auto r = read_manifest_record(
      parse(R"({"format_version": 1, "generator": "g", "thumbnail": "thumb.png", "document": )" +
            doc + "}"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value().thumbnail, "thumb.png");
  EXPECT_FALSE(r.value().composite);
}

// ---- document metadata ----

TEST(ManifestMetadata, Forms) {
  struct Case {
    const char* json;
    const char* expected;
  };
  const Case cases[] = {
      {R"({"psd_resources": [], "psd_global_blocks": []})", "ok"},
      {R"({"xmp": null, "exif": null})", "missing field `psd_resources`"},
      {R"({"psd_resources": []})", "missing field `psd_global_blocks`"},
      {"[]", "invalid length 0, expected struct MetadataM with 5 elements"},
      {"[null]", "invalid length 1, expected struct MetadataM with 5 elements"},
      {"[null, null]", "invalid length 3, expected struct MetadataM with 5 elements"},
      {"[null, null, [], []]", "invalid length 4, expected struct MetadataM with 5 elements"},
      {"[null, null, [], [], []]", "ok"},
      {"[null, null, [], [], [], 1]", "invalid length 6, expected fewer elements in array"},
      {R"({"psd_resources": [[65536, "n", "b"]], "psd_global_blocks": []})",
       "invalid value: integer `65536`, expected u16"},
      {R"({"psd_resources": [[-1, "n", "b"]], "psd_global_blocks": []})",
       "invalid value: integer `-1`, expected u16"},
      {R"({"psd_resources": [[3.0, "n", "b"]], "psd_global_blocks": []})",
       "invalid type: floating point `3.0`, expected u16"},
      {R"({"psd_resources": [[3, "n"]], "psd_global_blocks": []})",
       "invalid length 2, expected a tuple of size 3"},
      {R"({"text": [{"key": "a", "value": "b"}], "psd_resources": [],
          "psd_global_blocks": []})",
       "invalid type: map, expected a tuple of size 2"},
      {R"({"text": [["a", 1]], "psd_resources": [], "psd_global_blocks": []})",
       "invalid type: integer `1`, expected a string"},
      {R"({"psd_resources": [], "psd_global_blocks": [["a", "b", 3]]})",
       "invalid type: integer `3`, expected a string"},
      {"true", "invalid type: boolean `true`, expected struct MetadataM"},
  };
  for (const Case& c : cases) {
    auto r = read_metadata_m(parse(c.json));
    EXPECT_EQ(r.ok() ? "ok" : r.error().message(), c.expected) << c.json;
  }
  auto full = read_metadata_m(parse(R"({"xmp": "<x/>", "text": [["k", "v"]],
      "psd_resources": [[1005, "res", "ab"]], "psd_global_blocks": [["3842494d", "4c6d7378",
      "cd"]], "psd_global_blocks": []})"));
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(full.value().xmp, "<x/>");
  EXPECT_EQ(full.value().text.size(), 1u);
  EXPECT_EQ(std::get<0>(full.value().psd_resources.at(0)), 1005);
  EXPECT_TRUE(full.value().psd_global_blocks.empty());  // the later value of a repeated key
}
