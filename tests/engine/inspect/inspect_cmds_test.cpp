#include "engine/inspect/inspect_cmds.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "engine/inspect/inspect_rows.h"
#include "engine/params.h"
#include "engine/runner.h"
#include "engine/session.h"
#include "engine_test_util.h"
#include "json/writer.h"
#include "json_test_util.h"
#include "raster/region.h"

namespace av::engine {
namespace {

using json::Value;
using test::J;

constexpr color::PixelFormat kGray8{color::ColorMode::Grayscale, color::SampleDepth::U8, false};

// The inspection family's rows.
std::vector<CommandRow> inspect_rows() {
  return {command_list_row(),      document_pixel_row(),       tools_set_colors_row(),
          tools_swap_colors_row(), tools_default_colors_row(), session_inspect_row(),
          document_inspect_row(),  wia_support_row()};
}

// A session that runs the inspection rows from its own table.
struct Fixture : ::testing::Test {
  CommandRegistry registry{inspect_rows()};
  Session s = session_new();

  Fixture() { s.registry = &registry; }

  CommandResult<Value> run(std::string_view id, std::string_view params = "{}") {
    auto r = run_command(s, id, J(params), false);
    if (!r.ok()) return core::Err{std::move(r).error()};
    return std::move(r).value().value;
  }
  Value ok(std::string_view id, std::string_view params = "{}") {
    auto r = run(id, params);
    if (!r.ok()) {
      ADD_FAILURE() << id << " " << params << ": " << command_error_fmt(r.error());
      return Value();
    }
    return std::move(r).value();
  }
  std::string error(std::string_view id, std::string_view params = "{}") {
    auto r = run(id, params);
    return r.ok() ? "<ok>" : command_error_fmt(r.error());
  }
  // Adds a 300 x 20 document "name" whose layer "Grey" holds every byte 204 in
  // columns 256..299.
  std::size_t add_document(std::string name = "Doc") {
    doc::Document d =
        doc::document_new(std::move(name), 300, 20, color::ColorMode::Rgb, color::SampleDepth::U8);
    doc::Layer layer = test::pixel_layer("Grey");
    test::paint_tile(test::layer_surface(layer), 1, 0, 204);
    d.layers.push_back(std::move(layer));
    return session_add_document(s, std::move(d), std::nullopt);
  }
  // Replaces the active document with an edited copy.
  template <typename F>
  void edit(F&& f) {
    OpenDocument* entry = session_active_document(s);
    ASSERT_NE(entry, nullptr);
    doc::Document copy = *entry->document;
    f(copy);
    entry->document = std::make_shared<const doc::Document>(std::move(copy));
  }
};

// ---- command.list ---------------------------------------------------------------

using CommandList = Fixture;

TEST_F(CommandList, ListsEveryRowWithItsAvailability) {
  const Value list = ok("command.list");
  ASSERT_TRUE(list.is_array());
  ASSERT_EQ(list.as_array().size(), registry.rows().size());
  EXPECT_EQ(
      list.as_array()[0],
      J(R"({"enabled":true,"id":"command.list","label":"List Commands","menu":[],"params":"{}","shortcut":null})"));
  EXPECT_EQ(
      json::to_string(list.as_array()[0]),
      R"({"enabled":true,"id":"command.list","label":"List Commands","menu":[],"params":"{}","shortcut":null})");
  for (const Value& row : list.as_array()) {
    const std::string& id = row.find("id")->as_string();
    const bool needs_document = id == "document.pixel" || id == "document.inspect";
    EXPECT_EQ(*row.find("enabled"), Value(!needs_document)) << id;
    if (id == "file.import.wiaSupport") {
      EXPECT_EQ(*row.find("menu"), J(R"(["File","Import"])"));
      EXPECT_EQ(*row.find("label"), Value("WIA Support\u2026"));
    }
    if (id == "tools.swapColors") {
      EXPECT_EQ(*row.find("shortcut"), Value("X"));
    }
    if (id == "document.pixel") {
      EXPECT_EQ(*row.find("params"), Value(R"({"x":i32,"y":i32})"));
    }
  }
  add_document();
  const Value with_document = ok("command.list");
  for (const Value& row : with_document.as_array()) EXPECT_EQ(*row.find("enabled"), Value(true));
}

TEST(CommandListRows, FlagsOfTheRows) {
  for (const CommandRow& row : inspect_rows()) {
    const bool tools = row.id.starts_with("tools.");
    EXPECT_EQ(row.undoable, tools) << row.id;
    EXPECT_NE(row.handler, nullptr) << row.id;
    EXPECT_NE(row.predicate, nullptr) << row.id;
  }
}

// ---- document.pixel ----------------------------------------------------------------

using DocumentPixel = Fixture;

TEST_F(DocumentPixel, ReadsTheComposite) {
  EXPECT_EQ(error("document.pixel"),
            "command `document.pixel` is not available right now: no document open");
  Session bare = session_new();
  auto direct = document_pixel_row().handler(bare, J("{}"));
  ASSERT_FALSE(direct.ok());
  EXPECT_EQ(direct.error().kind, CommandErrorKind::NoActiveDocument);

  add_document();
  EXPECT_EQ(ok("document.pixel"), J("[0.0,0.0,0.0,0.0]"));
  const auto expect_grey = [](const Value& pixel) {
    ASSERT_EQ(pixel.as_array().size(), 4u);
    for (const Value& c : pixel.as_array()) EXPECT_NEAR(c.as_f64(), 0.8, 1e-6);
  };
  expect_grey(ok("document.pixel", R"({"x":299,"y":19})"));
  expect_grey(ok("document.pixel", R"({"x":255.5,"y":"5"})"));  // x rounds to 256, y reads 0
  EXPECT_EQ(ok("document.pixel", R"({"x":255.4})"), J("[0.0,0.0,0.0,0.0]"));
  EXPECT_EQ(ok("document.pixel", R"({"x":-5,"y":2147483647})"), J("[0.0,0.0,0.0,0.0]"));
  EXPECT_EQ(error("document.pixel", R"({"x":3000000000})"),
            "invalid parameters for `document.pixel`: x must fit in 32 bits");
  EXPECT_EQ(error("document.pixel", R"({"y":-3000000000})"),
            "invalid parameters for `document.pixel`: y must fit in 32 bits");
}

// ---- tool colours --------------------------------------------------------------------

using ToolColors = Fixture;

TEST_F(ToolColors, SetSwapAndDefault) {
  using C = std::array<float, 4>;
  EXPECT_EQ(ok("tools.setColors", R"({"foreground":[1,0,0]})"), Value());
  EXPECT_EQ(s.foreground, (C{1, 0, 0, 1}));
  EXPECT_EQ(s.background, (C{1, 1, 1, 1}));
  ok("tools.setColors", R"({"foreground":"nonsense","background":"#00ff0080"})");
  EXPECT_EQ(s.foreground, (C{1, 0, 0, 1}));
  EXPECT_EQ(s.background, (C{0, 1, 0, 128.0f / 255.0f}));
  // Nulls, short lists and other kinds keep a colour; elements that are no
  // numbers read as 0, a fourth element is the alpha.
  ok("tools.setColors", R"({"foreground":null,"background":[1,1]})");
  ok("tools.setColors", R"({"foreground":7,"background":{"r":1}})");
  EXPECT_EQ(s.foreground, (C{1, 0, 0, 1}));
  EXPECT_EQ(s.background, (C{0, 1, 0, 128.0f / 255.0f}));
  ok("tools.setColors", R"({"foreground":[1,"x",0.5,0.25,9],"background":"#0000ff"})");
  EXPECT_EQ(s.foreground, (C{1, 0, 0.5f, 0.25f}));
  EXPECT_EQ(s.background, (C{0, 0, 1, 1}));
  ok("tools.setColors", R"({"foreground":[1,0,0]})");
  ok("tools.setColors", R"({"background":"#00ff0080"})");
  ok("tools.swapColors");
  EXPECT_EQ(s.foreground, (C{0, 1, 0, 128.0f / 255.0f}));
  ok("tools.swapColors");
  EXPECT_EQ(s.foreground, (C{1, 0, 0, 1}));
  ok("tools.defaultColors");
  ok("tools.swapColors");
  EXPECT_EQ(s.foreground, (C{1, 1, 1, 1}));
  EXPECT_EQ(s.background, (C{0, 0, 0, 1}));
  // Undoable rows go to the command log that action recording reads.
  EXPECT_EQ(s.command_log.size(), 11u);
  const Value session = ok("session.inspect");
  EXPECT_EQ(*session.find("foreground"), J("[1.0,1.0,1.0,1.0]"));
  EXPECT_EQ(*session.find("background"), J("[0.0,0.0,0.0,1.0]"));
}

TEST_F(ToolColors, ColoursBeyondF32AreRefusedAndNothingChanges) {
  using C = std::array<float, 4>;
  EXPECT_EQ(error("tools.setColors", R"({"foreground":[1e39,-1e39,0.5]})"),
            "invalid parameters for `tools.setColors`: `foreground` = [1e39,-1e39,0.5] is outside "
            "the 32-bit float range");
  EXPECT_EQ(error("tools.setColors", R"({"foreground":[1,0,0],"background":[0,0,0,1e39]})"),
            "invalid parameters for `tools.setColors`: `background` = [0,0,0,1e39] is outside "
            "the 32-bit float range");
  EXPECT_EQ(s.foreground, (C{0, 0, 0, 1}));
  EXPECT_EQ(s.background, (C{1, 1, 1, 1}));
}

TEST_F(ToolColors, ScannerImportIsNotOfferedHere) {
  const Value wia = ok("file.import.wiaSupport");
  EXPECT_EQ(*wia.find("available"), Value(false));
  EXPECT_EQ(*wia.find("devices"), J("[]"));
  EXPECT_TRUE(wia.find("note") && wia.find("note")->is_string());
}

// ---- session.inspect and document.inspect --------------------------------------------

using Inspect = Fixture;

TEST_F(Inspect, SessionWithoutDocuments) {
  EXPECT_EQ(
      ok("session.inspect"),
      J(R"({"active":null,"documents":[],"foreground":[0.0,0.0,0.0,1.0],"background":[1.0,1.0,1.0,1.0]})"));
  EXPECT_EQ(error("document.inspect"),
            "command `document.inspect` is not available right now: no document open");
}

TEST_F(Inspect, SessionDocumentsAndDirtyFlag) {
  add_document("One");
  add_document("Two");
  s.documents[1].source_path = "/tmp/two.png";
  s.documents[0].saved_revision = s.documents[0].revision;
  Value session = ok("session.inspect");
  EXPECT_EQ(*session.find("active"), Value(1));
  const Value& docs = *session.find("documents");
  ASSERT_EQ(docs.as_array().size(), 2u);
  EXPECT_EQ(
      docs.as_array()[0],
      J(R"({"index":0,"name":"One","path":null,"width":300,"height":20,"dirty":false,"revision":1})"));
  EXPECT_EQ(*docs.as_array()[1].find("path"), Value("/tmp/two.png"));
  s.documents[0].revision += 1;
  session = ok("session.inspect");
  EXPECT_EQ(*session.find("documents")->as_array()[0].find("dirty"), Value(true));
  EXPECT_EQ(*session.find("documents")->as_array()[0].find("revision"), Value(2));
}

TEST_F(Inspect, DocumentIndexParameter) {
  add_document("One");
  add_document("Two");
  s.active = 0;
  EXPECT_EQ(*ok("document.inspect", R"({"document":1})").find("name"), Value("Two"));
  EXPECT_EQ(*ok("document.inspect").find("name"), Value("One"));
  EXPECT_EQ(error("document.inspect", R"({"document":2})"), "no document at index 2");
  for (const char* bad : {R"({"document":-1})", R"({"document":1.5})", R"({"document":1.0})",
                          R"({"document":"1"})", R"({"document":null})"}) {
    EXPECT_EQ(error("document.inspect", bad),
              "invalid parameters for `document.inspect`: `document` must be an index")
        << bad;
  }
}

TEST_F(Inspect, FreshDocument) {
  add_document();
  const Value d = ok("document.inspect");
  const LayerId grey = s.documents[0].document->layers[0].id;
  EXPECT_EQ(*d.find("name"), Value("Doc"));
  EXPECT_EQ(*d.find("mode"), Value("Rgb"));
  EXPECT_EQ(*d.find("depth"), Value(8));
  EXPECT_EQ(*d.find("resolution"), Value(72.0));
  EXPECT_EQ(*d.find("activeLayer"), Value(grey));
  EXPECT_EQ(*d.find("selectedLayers"), Value(json::Array{Value(grey)}));
  EXPECT_EQ(*d.find("isolatedLayers"), J("[]"));
  EXPECT_EQ(*d.find("hasSelection"), Value(false));
  EXPECT_EQ(*d.find("selectionBounds"), Value());
  EXPECT_EQ(*d.find("history"), J(R"(["Open"])"));
  EXPECT_EQ(*d.find("canUndo"), Value(false));
  EXPECT_EQ(*d.find("canRedo"), Value(false));
  EXPECT_EQ(*d.find("quickMask"), Value(false));
  EXPECT_EQ(*d.find("layerMaskView"), Value());
  EXPECT_EQ(*d.find("layerComps"), J("[]"));
  EXPECT_EQ(*d.find("lastAppliedComp"), Value());
  EXPECT_EQ(*d.find("measurement"),
            J(R"({"scale":"1 pixels = 1.0000 pixels","ruler":null,"count":0,"countGroups":0})"));
  EXPECT_EQ(*d.find("notes"), J("[]"));
  EXPECT_EQ(*d.find("timeline"), Value());
  EXPECT_EQ(*d.find("variables"), Value());
  EXPECT_TRUE(d.find("channels")->is_object());
  const Value& layers = *d.find("layers");
  ASSERT_EQ(layers.as_array().size(), 1u);
  EXPECT_EQ(*layers.as_array()[0].find("bounds"), J("[256,0,256,256]"));
  EXPECT_EQ(*layers.as_array()[0].find("selected"), Value(true));
  EXPECT_EQ(d.as_object().size(), 25u);
}

TEST_F(Inspect, LayerOrderResolutionAndRecords) {
  add_document();
  edit([](doc::Document& d) {
    doc::Layer top = test::pixel_layer("Layer 1");
    d.layers.push_back(std::move(top));
    d.resolution_dpi = std::numeric_limits<float>::quiet_NaN();
    d.measurement.ruler = doc::Ruler{{1, 2}, {3, 4}, std::array<double, 2>{5, 6}};
    d.measurement.count_groups.resize(2);
    d.measurement.count_groups[0].points = {{1, 1}, {2, 2}};
    d.measurement.count_groups[1].points = {{3, 3}};
    d.notes.push_back(doc::Note{});
    d.notes.back().author = "Ann";
    d.notes.back().text = "hi";
    d.notes.back().position = {7.5, -1};
    d.timeline = doc::Timeline{};
    d.layer_comps.push_back(doc::LayerComp{});
    d.layer_comps.back().id = 9;
    d.layer_comps.back().name = "Comp";
    d.last_applied_comp = 9;
    d.variables.data_sets.push_back(doc::DataSet{"Set 1", {}});
  });
  const Value d = ok("document.inspect");
  const Value& layers = *d.find("layers");
  ASSERT_EQ(layers.as_array().size(), 2u);
  EXPECT_EQ(*layers.as_array()[0].find("name"), Value("Layer 1"));
  EXPECT_EQ(*layers.as_array()[1].find("name"), Value("Grey"));
  EXPECT_EQ(*d.find("resolution"), Value());
  EXPECT_EQ(
      *d.find("measurement"),
      J(R"({"scale":"1 pixels = 1.0000 pixels","ruler":{"start":[1.0,2.0],"end":[3.0,4.0],"protractor":[5.0,6.0]},"count":3,"countGroups":2})"));
  EXPECT_EQ(*d.find("notes"), J(R"([{"author":"Ann","text":"hi","position":[7.5,-1.0]}])"));
  EXPECT_EQ(*d.find("timeline"), J(R"({"fps":30.0,"duration":30,"current":0})"));
  EXPECT_EQ(*d.find("layerComps"), J(R"([{"id":9,"name":"Comp"}])"));
  EXPECT_EQ(*d.find("lastAppliedComp"), Value(9));
  EXPECT_EQ(*d.find("variables"), J(R"({"defs":[],"dataSets":["Set 1"],"active":null})"));

  edit([](doc::Document& d) { d.measurement.ruler->protractor.reset(); });
  EXPECT_EQ(*ok("document.inspect").find("measurement")->find("ruler"),
            J(R"({"start":[1.0,2.0],"end":[3.0,4.0],"protractor":null})"));
}

TEST_F(Inspect, SelectionBounds) {
  add_document();
  edit([](doc::Document& d) {
    raster::Surface selection = raster::surface_new(kGray8);
    const float on = 1.0f;
    raster::surface_fill_rect(selection, color::Rect{10, 20, 110, 70},
                              std::span<const float>(&on, 1));
    d.selection = std::move(selection);
  });
  Value d = ok("document.inspect");
  EXPECT_EQ(*d.find("hasSelection"), Value(true));
  EXPECT_EQ(*d.find("selectionBounds"), J("[10,20,100,50]"));

  // Select All holds the whole selection in the default pixel.
  edit([](doc::Document& d) {
    const float on = 1.0f;
    d.selection = raster::surface_new_with_default(kGray8, std::span<const float>(&on, 1));
  });
  EXPECT_EQ(*ok("document.inspect").find("selectionBounds"), J("[0,0,300,20]"));

  // ...and a deselected area carved out of it is not selected.
  edit([](doc::Document& d) { test::paint_tile(*d.selection, 0, 0, 0); });
  EXPECT_EQ(*ok("document.inspect").find("selectionBounds"), J("[256,0,44,20]"));

  // An empty selection reports no area.
  edit([](doc::Document& d) { d.selection = raster::surface_new(kGray8); });
  EXPECT_EQ(*ok("document.inspect").find("selectionBounds"), J("[0,0,0,0]"));
}

TEST_F(Inspect, LayerMaskViewAndChannels) {
  add_document();
  OpenDocument& entry = s.documents[0];
  const LayerId id = *entry.active_layer;
  entry.mask_view = MaskView{id, MaskView::Mode::Overlay};
  EXPECT_EQ(layer_mask_view_json(entry), Value());  // no mask yet
  edit([](doc::Document& d) { d.layers[0].mask = doc::layer_mask_new(); });
  EXPECT_EQ(layer_mask_view_json(entry),
            Value(json::Object{{"layer", Value(id)}, {"mode", Value("overlay")}}));
  const Value d = ok("document.inspect");
  EXPECT_EQ(*d.find("layerMaskView"), *d.find("channels")->find("layerMaskView"));
  entry.mask_view->layer = id + 1000;
  EXPECT_EQ(layer_mask_view_json(entry), Value());

  edit([](doc::Document& d) {
    d.channels.push_back(doc::Channel{});
    d.channels.back().name = "Alpha 1";
    d.quick_mask = doc::Channel{};
  });
  entry.component_visibility = {true, false, true};
  entry.channel_target = ChannelTarget::alpha(0);
  const Value channels = channels_state_json(entry);
  EXPECT_EQ(*channels.find("composite"), J(R"({"name":"RGB","visible":false})"));
  EXPECT_EQ(channels.find("components")->as_array().size(), 3u);
  EXPECT_EQ(*channels.find("alphas")->as_array()[0].find("name"), Value("Alpha 1"));
  EXPECT_EQ(*channels.find("target"), J(R"({"alpha":0})"));
  EXPECT_TRUE(channels.find("quickMask")->is_object());
  EXPECT_EQ(*ok("document.inspect").find("quickMask"), Value(true));
}

// ---- inspect_layer ---------------------------------------------------------------------

doc::Layer group_of(std::vector<doc::Layer> children) {
  doc::GroupContent g;
  g.children = std::move(children);
  doc::Layer layer{doc::LayerContent(std::move(g))};
  layer.name = "Group";
  return layer;
}

TEST(InspectLayer, KeysOfEveryLayer) {
  doc::Layer layer = test::pixel_layer("Empty");
  layer.link_group = 4;
  layer.blend = doc::BlendMode::LinearDodge;
  const Value v = inspect_layer(layer, {});
  EXPECT_EQ(
      v,
      J(R"({"id":)" + std::to_string(layer.id) +
        R"j(,"name":"Empty","kind":"Pixel","visible":true,"labelColor":"none","opacity":1.0,"fill":1.0,)j"
        R"j("blend":"Linear Dodge (Add)","clipped":false,"hasMask":false,"bounds":[0,0,0,0],"selected":false,"linkGroup":4})j"));
  layer.opacity = std::numeric_limits<float>::quiet_NaN();
  layer.mask = doc::layer_mask_new();
  const Value w = inspect_layer(layer, std::vector<LayerId>{layer.id});
  EXPECT_EQ(*w.find("opacity"), Value());
  EXPECT_EQ(*w.find("hasMask"), Value(true));
  EXPECT_EQ(*w.find("selected"), Value(true));
}

TEST(InspectLayer, AllTwelveLabelColours) {
  const char* words[] = {"none",   "red",  "orange",  "yellow", "green",   "blue",
                         "violet", "gray", "seafoam", "indigo", "magenta", "fuchsia"};
  doc::Layer layer = test::pixel_layer("L");
  for (int i = 0; i < doc::kLabelColorCount; ++i) {
    layer.label = static_cast<doc::LabelColor>(i);
    EXPECT_EQ(*inspect_layer(layer, {}).find("labelColor"), Value(words[i]));
  }
}

TEST(InspectLayer, Groups) {
  doc::Layer a = test::pixel_layer("A");
  doc::Layer b = test::pixel_layer("B");
  const LayerId b_id = b.id;
  doc::Layer group = group_of({std::move(a), std::move(b)});
  const std::vector<LayerId> selected{b_id};
  const Value v = inspect_layer(group, selected);
  EXPECT_EQ(*v.find("kind"), Value("Group"));
  EXPECT_EQ(*v.find("bounds"), Value());
  EXPECT_EQ(*v.find("expanded"), Value(true));
  EXPECT_FALSE(v.find("artboard"));
  const auto& children = v.find("children")->as_array();
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(*children[0].find("name"), Value("B"));
  EXPECT_EQ(*children[0].find("selected"), Value(true));
  EXPECT_EQ(*children[1].find("name"), Value("A"));
  EXPECT_EQ(*children[1].find("selected"), Value(false));

  doc::Layer board = group_of({});
  std::get<doc::GroupContent>(board.content.value).artboard =
      doc::Artboard{color::Rect{10, 20, 110, 220},
                    doc::ArtboardBackground{doc::ArtboardBackground::Transparent{}}, "iPhone"};
  const Value w = inspect_layer(board, {});
  EXPECT_EQ(*w.find("children"), J("[]"));
  EXPECT_EQ(*w.find("artboard"),
            J(R"({"rect":[10,20,100,200],"background":"transparent","preset":"iPhone"})"));
}

TEST(InspectLayer, Adjustments) {
  doc::Layer invert{doc::LayerContent(doc::Adjustment{doc::Adjustment::Invert{}})};
  const Value v = inspect_layer(invert, {});
  EXPECT_EQ(*v.find("kind"), Value("Adjustment"));
  EXPECT_EQ(*v.find("bounds"), Value());
  EXPECT_EQ(*v.find("adjustment"), Value("Invert"));
  doc::Layer threshold{doc::LayerContent(doc::Adjustment{doc::Adjustment::Threshold{0.5f}})};
  EXPECT_EQ(*inspect_layer(threshold, {}).find("adjustment"), J(R"({"Threshold":{"level":0.5}})"));
}

TEST(InspectLayer, OptionalExtras) {
  doc::Layer layer = test::pixel_layer("L");
  for (const char* key : {"channels", "advancedBlending", "blendIf", "effects", "video"}) {
    EXPECT_FALSE(inspect_layer(layer, {}).find(key)) << key;
  }
  layer.excluded_channels = 0b0010;
  layer.advanced.blendClipped = false;
  doc::BlendRange partial;
  partial.black = {10, 20};
  layer.blend_if.ranges = {doc::BlendRangePair{}, doc::BlendRangePair{partial, doc::BlendRange{}}};
  doc::Effect shadow{doc::Effect::DropShadow{}};
  std::get<doc::Effect::DropShadow>(shadow.fx).common.enabled = false;
  layer.effects.items.push_back(shadow);
  layer.video = doc::VideoData{};
  layer.video->frames.resize(3, raster::Surface(test::kRgba8));
  const Value v = inspect_layer(layer, {});
  EXPECT_EQ(*v.find("channels"), J("[true,false,true,true]"));
  EXPECT_EQ(
      *v.find("advancedBlending"),
      J(R"({"knockout":"none","blendInterior":false,"blendClipped":false,"transparencyShapes":true,)"
        R"("layerMaskHidesEffects":false,"vectorMaskHidesEffects":false})"));
  EXPECT_EQ(*v.find("blendIf"),
            J(R"([{"channel":1,"thisLayer":[10,20,255,255],"underlying":[0,0,255,255]}])"));
  EXPECT_EQ(*v.find("effects"),
            J(R"({"enabled":true,"items":[{"kind":"Drop Shadow","enabled":false}]})"));
  EXPECT_EQ(*v.find("video"), J(R"({"source":"blank","frames":3,"fps":30.0,"showAltered":false})"));
  layer.video->source.source = doc::VideoSource::File{"/v.mp4"};
  EXPECT_EQ(*inspect_layer(layer, {}).find("video")->find("source"), J(R"({"file":"/v.mp4"})"));
}

TEST(InspectLayer, TypeAndSmartObjects) {
  doc::TextContent text;
  text.text = "Hello";
  text.font_family = "Inter";
  text.size_pt = 24.0f;
  doc::Layer type{doc::LayerContent(std::move(text))};
  const Value t = inspect_layer(type, {});
  EXPECT_EQ(*t.find("kind"), Value("Type"));
  EXPECT_EQ(*t.find("bounds"), Value());
  EXPECT_EQ(*t.find("text"), J(R"({"text":"Hello","font":"Inter","sizePt":24.0})"));

  doc::SmartContent smart;
  smart.filters_enabled = false;
  doc::Layer object{doc::LayerContent(std::move(smart))};
  const Value o = inspect_layer(object, {});
  EXPECT_EQ(*o.find("kind"), Value("Smart Object"));
  EXPECT_EQ(*o.find("smartFilters"), J("[]"));
  EXPECT_EQ(*o.find("smartFiltersEnabled"), Value(false));
  auto& content = std::get<doc::SmartContent>(object.content.value);
  content.smart_filters.push_back(doc::SmartFilter{"filter.blur.gaussianBlur", J(R"({"radius":2})"),
                                                   doc::BlendMode::Multiply, 0.5f, true});
  raster::Surface cache(test::kRgba8);
  test::paint_tile(cache, 0, 0, 9);
  content.cache = std::move(cache);
  const Value f = inspect_layer(object, {});
  EXPECT_EQ(
      *f.find("smartFilters"),
      J(R"([{"command":"filter.blur.gaussianBlur","params":{"radius":2},"visible":true,"opacity":0.5,"blend":"Multiply"}])"));
  EXPECT_EQ(*f.find("bounds"), J("[0,0,256,256]"));
}

}  // namespace
}  // namespace av::engine
