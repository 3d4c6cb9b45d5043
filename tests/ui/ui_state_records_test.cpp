// The UI-state records and their JSON forms: tool options, panels and the
// dock layout, show toggles.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>

#include "json/reader.h"
#include "json/writer.h"
#include "ui/panels.h"
#include "ui/show.h"
#include "ui/tool_options.h"
#include "ui/view_options.h"

namespace av::ui {
namespace {

json::Value parse(std::string_view text) { return json::parse(text).value(); }
std::string text(const json::Value& v) { return json::to_string(v); }

TEST(ToolOptions, DefaultForm) {
  const json::Value v = tool_options_to_json(tool_options_default());
  ASSERT_EQ(v.as_object().size(), 64u);
  EXPECT_EQ(v.as_object().members().front().key, "anti_alias");
  EXPECT_EQ(v.as_object().members().back().key, "zoom_scrubby");
  EXPECT_EQ(text(*v.find("tolerance")), "32.0");
  EXPECT_EQ(text(*v.find("polygon_sides")), "5");
  EXPECT_EQ(text(*v.find("gradient_blend_mode")), R"("Normal")");
  EXPECT_EQ(text(*v.find("gradient_style")), R"("linear")");
  EXPECT_EQ(text(*v.find("crop_ratio")), R"("")");
  EXPECT_EQ(text(*v.find("magnetic_frequency")), "57.0");
  // The form reads back to the same record.
  const auto back = tool_options_from_json(v);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(text(tool_options_to_json(back.value())), text(v));
}

TEST(ToolOptions, Reading) {
  struct Case {
    const char* input;
    // A member to check in the record read, or the error's presence.
    const char* key;
    const char* value;  // null: the read fails
  };
  const Case cases[] = {
      {"{}", "tolerance", "32.0"},
      {R"({"tolerance":10})", "tolerance", "10.0"},
      {R"({"Tolerance":10,"other":[1,{}]})", "tolerance", "32.0"},
      {R"({"tolerance":"32"})", "tolerance", nullptr},
      {R"({"contiguous":1})", "contiguous", nullptr},
      {R"({"polygon_sides":5})", "polygon_sides", "5"},
      {R"({"polygon_sides":5.0})", "polygon_sides", nullptr},
      {R"({"polygon_sides":-1})", "polygon_sides", nullptr},
      {R"({"polygon_sides":4294967296})", "polygon_sides", nullptr},
      {R"({"gradient_blend_mode":"Multiply"})", "gradient_blend_mode", R"("Multiply")"},
      {R"({"gradient_blend_mode":{"Multiply":null}})", "gradient_blend_mode", R"("Multiply")"},
      {R"({"gradient_blend_mode":"multiply"})", "gradient_blend_mode", nullptr},
      {R"({"crop_ratio":"7:3","type_aa":"odd"})", "crop_ratio", R"("7:3")"},
      {R"({"tolerance":1000,"fill_opacity":-5})", "fill_opacity", "-5.0"},
      {R"({"tolerance":0.1})", "tolerance", "0.10000000149011612"},
      {"[10,false]", "contiguous", "false"},
      {"[10,false]", "tolerance", "10.0"},
      {"[]", "tolerance", "32.0"},
      {R"("x")", "tolerance", nullptr},
      {"null", "tolerance", nullptr},
      {R"({"feather":null})", "feather", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const auto r = tool_options_from_json(parse(c.input));
    if (!c.value) {
      EXPECT_FALSE(r.ok());
      continue;
    }
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(text(*tool_options_to_json(r.value()).find(c.key)), c.value);
  }
  EXPECT_EQ(tool_options_from_json(parse(R"("x")")).error().message(),
            R"(invalid type: string "x", expected struct ToolOptions)");
  // The default record by position, then one element too many.
  const json::Value defaults = tool_options_to_json(tool_options_default());
  json::Value::Array long_array;
  std::apply([&](const auto&... f) { (long_array.push_back(*defaults.find(f.key)), ...); },
             kToolOptionsRecord.fields);
  ASSERT_EQ(long_array.size(), 64u);
  EXPECT_TRUE(tool_options_from_json(json::Value(long_array)).ok());
  long_array.push_back(json::Value(1.0));
  EXPECT_EQ(tool_options_from_json(json::Value(long_array)).error().message(),
            "invalid length 65, expected fewer elements in array");
}

TEST(ToolOptions, NonFiniteWritesNullAndPresetOverlay) {
  ToolOptions o;
  o.feather = std::numeric_limits<float>::quiet_NaN();
  const json::Value v = tool_options_to_json(o);
  EXPECT_TRUE(v.find("feather")->is_null());
  EXPECT_FALSE(tool_options_from_json(v).ok());
  // A preset that stores one key changes only that option.
  ToolOptions current;
  current.type_font = "Mono";
  json::Value merged = tool_options_to_json(current);
  merged.as_object().insert_or_assign("tolerance", json::Value(64u));
  const auto r = tool_options_from_json(merged);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value().tolerance, 64.0f);
  EXPECT_EQ(r.value().type_font, "Mono");
}

TEST(Panels, ReadingAndWriting) {
  const std::string eight =
      R"("layers":true,"history":true,"properties":true,"color":true,"navigator":true,"toolbar":true,"options_bar":true)";
  struct Case {
    std::string input;
    const char* result;  // the form written back, or the error text
    bool ok;
  };
  const Case cases[] = {
      {"{" + eight + R"(,"status_bar":true})",
       R"({"brush_settings":false,"character":false,"color":true,"dock":true,"history":true,"layers":true,"navigator":true,"options_bar":true,"properties":true,"status_bar":true,"toolbar":true,"toolbar_double":false})",
       true},
      {"{" + eight + "}", "missing field `status_bar`", false},
      {"{" + eight + R"(,"status_bar":true,"extra":{"a":[1]},"hidden_by_tab":null})",
       R"({"brush_settings":false,"character":false,"color":true,"dock":true,"history":true,"layers":true,"navigator":true,"options_bar":true,"properties":true,"status_bar":true,"toolbar":true,"toolbar_double":false})",
       true},
      {"{" + eight + R"(,"status_bar":true,"hidden_by_tab":[true,false,true]})",
       R"({"brush_settings":false,"character":false,"color":true,"dock":true,"hidden_by_tab":[true,false,true],"history":true,"layers":true,"navigator":true,"options_bar":true,"properties":true,"status_bar":true,"toolbar":true,"toolbar_double":false})",
       true},
      {"{" + eight + R"(,"status_bar":true,"hidden_by_tab":[true,false]})",
       "invalid length 2, expected an array of length 3", false},
      {"{" + eight + R"(,"status_bar":null})", "invalid type: null, expected a boolean", false},
      {"[true,true]", "invalid length 2, expected struct Panels with 13 elements", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const auto r = panels_read(parse(c.input));
    ASSERT_EQ(r.ok(), c.ok) << (r.ok() ? "" : r.error());
    EXPECT_EQ(c.ok ? text(panels_to_json(r.value())) : r.error(), c.result);
  }
  // A new application's panels.
  EXPECT_EQ(text(panels_to_json(Panels{})),
            R"({"brush_settings":false,"character":false,"color":true,"dock":true,"history":false,"layers":true,"navigator":false,"options_bar":true,"properties":true,"status_bar":true,"toolbar":true,"toolbar_double":false})");
}

TEST(DockRecords, ReadingAndWriting) {
  EXPECT_EQ(text(dock_layout_to_json(dock_layout_from_json(parse("{}")).value())),
            R"({"collapsed":[],"heights":{},"order":[]})");
  const auto l = dock_layout_from_json(parse(R"({"order":["layers","color"],"heights":{"layers":240}})"));
  ASSERT_TRUE(l.ok());
  EXPECT_EQ(text(dock_layout_to_json(l.value())),
            R"({"collapsed":[],"heights":{"layers":240.0},"order":["layers","color"]})");
  EXPECT_EQ(dock_layout_from_json(parse(R"({"order":["Layers"]})")).error(),
            "unknown variant `Layers`, expected one of `color`, `properties`, `character`, "
            "`navigator`, `history`, `layers`");
  EXPECT_EQ(dock_layout_from_json(parse(R"({"heights":{"nope":1}})")).error().substr(0, 23),
            "unknown variant `nope`,");
  EXPECT_EQ(dock_layout_from_json(parse(R"([["color"],{},["layers"],1])")).error(),
            "invalid length 4, expected fewer elements in array");
  DockLayout nan;
  nan.heights[DockPanel::History] = std::numeric_limits<float>::infinity();
  EXPECT_EQ(text(dock_layout_to_json(nan)), R"({"collapsed":[],"heights":{"history":null},"order":[]})");

  EXPECT_EQ(text(dock_tabs_to_json(dock_tabs_from_json(parse("{}")).value())),
            R"({"character":0,"color":0,"history":0,"layers":0,"navigator":0,"properties":0})");
  EXPECT_FALSE(dock_tabs_from_json(parse(R"({"history":-1})")).ok());
  EXPECT_EQ(dock_tabs_from_json(parse(R"({"history":2})")).value(), (DockTabs{0, 0, 0, 0, 2, 0}));
}

TEST(Show, ThirteenMembers) {
  Show s{};
  s = Show{false, false, false, false, false, false, false, false, false, false, true, false, false};
  EXPECT_EQ(text(show_to_json(s)),
            R"({"artboard_guides":false,"brush_preview":false,"canvas_guides":false,"count":true,"edit_pins":false,"layer_edges":false,"mesh":false,"notes":false,"pixel_grid":false,"selection_edges":false,"slices":false,"smart_guides":false,"target_path":false})");
}

}  // namespace
}  // namespace av::ui

namespace av::ui {
namespace {

TEST(ViewOptions, FirstStartDefaultsAndWrittenForm) {
  const ViewOptions v = view_options_default();
  EXPECT_TRUE(v.snap_to.grid);
  EXPECT_FALSE(v.show.layer_edges);
  EXPECT_TRUE(v.show.pixel_grid);
  EXPECT_TRUE(v.show.slices);
  EXPECT_FALSE(v.show.mesh);
  EXPECT_EQ(json::to_string(view_options_to_json(v)),
            R"({"arrange":"tabs","extras":true,"flip_horizontal":false,"font_preview_size":"medium",)"
            R"("guide_layout":{"centerColumns":false,"clearExisting":false,"columns":8,"gutter":20,)"
            R"("margin":0,"rowGutter":0,"rows":0},"language_features":"defaultFeatures",)"
            R"("middle_eastern_composer":false,"pattern_preview":false,"pixel_art_preview":false,)"
            R"("pixel_aspect":"square","pixel_aspect_correction":false,"screen_mode":"standard",)"
            R"("show":{"artboard_guides":true,"brush_preview":true,"canvas_guides":true,"count":true,)"
            R"("edit_pins":true,"layer_edges":false,"mesh":false,"notes":true,"pixel_grid":true,)"
            R"("selection_edges":true,"slices":true,"smart_guides":true,"target_path":true},)"
            R"("snap_to":{"document_bounds":true,"grid":true,"guides":true,"layers":true,"slices":true}})");
}

}  // namespace
}  // namespace av::ui
