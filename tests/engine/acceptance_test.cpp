// End to end through run_command: a document is built up step by step,
// then undone to its start and redone to its end, the composite and the
// document description compared at every step; the command table's order
// and the refusals of the core rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core_cmds_util.h"
#include "engine/adjust/adjust_rows.h"
#include "engine/adjust/adjustment_params.h"
#include "engine/registry.h"
#include "json/writer.h"

namespace av::engine {
namespace {

using test::J;
using test::run_err;
using test::run_ok;

struct State {
  std::vector<compose::Rgba> pixels;
  json::Value inspect;
};

State capture(Session& s) {
  const doc::Document& d = test::active_doc(s);
  State st;
  st.pixels = compose::compose_region(d, color::Rect{0, 0, d.size.width, d.size.height},
                                      compose::kComposeTile)
                  .pixels;
  st.inspect = run_ok(s, "document.inspect");
  // What moves with every step whatever the content.
  for (const char* key : {"revision", "history", "canUndo", "canRedo"})
    st.inspect.as_object().erase(key);
  return st;
}

void expect_same(const State& a, const State& b, const std::string& where) {
  EXPECT_EQ(a.pixels, b.pixels) << where;
  EXPECT_EQ(json::to_string(a.inspect), json::to_string(b.inspect)) << where;
}

TEST(Acceptance, BuildUndoToTheStartAndRedoToTheEnd) {
  Session s;
  run_ok(s, "file.new", R"({"width":8,"height":8,"background":"#3366cc","name":"Story"})");
  struct Step {
    const char* id;
    const char* params;
  };
  const Step steps[] = {
      {"layer.duplicate", "{}"},
      {"image.adjustments.invert", "{}"},
      {"select.rect", R"({"x":2,"y":2,"width":4,"height":4})"},
      {"edit.clear", "{}"},
      {"select.deselect", "{}"},
      {"layer.duplicate", "{}"},
      {"image.adjustments.desaturate", "{}"},
      {"layer.setProps", R"({"opacity":0.5,"blend":"Multiply","name":"Shade"})"},
      {"select.rect", R"({"x":0,"y":0,"width":3,"height":8,"ellipse":true})"},
      {"edit.clear", "{}"},
      {"select.all", "{}"},
      {"select.inverse", "{}"},
      {"select.deselect", "{}"},
      {"layer.arrange.sendBackward", "{}"},
      {"layer.new.group", "{}"},
      {"layer.newAdjustmentLayer.posterize", R"({"levels":3})"},
      {"layer.arrange.sendToBack", "{}"},
      {"layer.arrange.bringToFront", "{}"},
      {"layer.layerMask.hideAll", "{}"},
      {"layer.layerMask.revealAll", "{}"},
      {"image.imageRotation.90cw", "{}"},
      {"layer.mergeDown", R"({"layer":null})"},
      {"layer.flattenImage", "{}"},
  };
  std::vector<State> states{capture(s)};
  for (const Step& step : steps) {
    run_ok(s, step.id, step.params);
    states.push_back(capture(s));
  }
  // The story really changed the picture along the way.
  EXPECT_NE(states.front().pixels, states[4].pixels);
  EXPECT_EQ(test::active_doc(s).layers.size(), 1u);
  EXPECT_EQ(test::active_doc(s).size, (doc::Size{8, 8}));

  const std::size_t n = std::size(steps);
  for (std::size_t i = n; i-- > 0;) {
    EXPECT_EQ(run_ok(s, "edit.undo"), json::Value(true)) << steps[i].id;
    expect_same(capture(s), states[i], std::string("undo of ") + steps[i].id);
  }
  EXPECT_EQ(run_err(s, "edit.undo"),
            "command `edit.undo` is not available right now: nothing to undo");
  for (std::size_t i = 0; i < n; ++i) {
    EXPECT_EQ(run_ok(s, "edit.redo"), json::Value(true)) << steps[i].id;
    expect_same(capture(s), states[i + 1], std::string("redo of ") + steps[i].id);
  }
  EXPECT_EQ(run_err(s, "edit.redo"),
            "command `edit.redo` is not available right now: nothing to redo");
}

TEST(Acceptance, SelectionsOnDefaultPixelSurfaces) {
  Session s;
  run_ok(s, "file.new", R"({"width":300,"height":200})");
  // Select All keeps everything in the default pixel; its bounds are the canvas.
  run_ok(s, "select.all");
  EXPECT_EQ(*run_ok(s, "document.inspect").find("selectionBounds"), J("[0,0,300,200]"));
  // Clear after Select All on the untouched Background fills the canvas with
  // the background colour; on an ordinary copy it clears the canvas.
  s.background = {0.0f, 1.0f, 0.0f, 1.0f};
  run_ok(s, "edit.clear");
  EXPECT_EQ(test::composite_at(test::active_doc(s), 299, 199), (compose::Rgba{0, 1, 0, 1}));
  run_ok(s, "layer.duplicate");
  run_ok(s, "edit.clear");
  const doc::Layer& copy = test::layer_named(test::active_doc(s), "Background copy");
  EXPECT_EQ(test::pixel_of(test::pixels(copy), 150, 100)[3], 0.0f);
  // Invert after Select All changes the whole default-pixel layer.
  run_ok(s, "layer.delete");
  run_ok(s, "image.adjustments.invert");
  EXPECT_EQ(test::composite_at(test::active_doc(s), 0, 0), (compose::Rgba{1, 0, 1, 1}));
  EXPECT_EQ(test::composite_at(test::active_doc(s), 299, 199), (compose::Rgba{1, 0, 1, 1}));
}

TEST(Acceptance, CoreRowsRefuseWithoutADocument) {
  Session s;
  struct Case {
    const char* id;
    const char* reason;
  };
  const Case cases[] = {
      {"file.close", "no document open"},
      {"edit.undo", "nothing to undo"},
      {"edit.redo", "nothing to redo"},
      {"edit.clear", "no document open"},
      {"select.all", "no document open"},
      {"select.deselect", "no selection"},
      {"select.inverse", "no selection"},
      {"select.rect", "no document open"},
      {"layer.new.layer", "no document open"},
      {"layer.new.group", "no document open"},
      {"layer.duplicate", "no document open"},
      {"layer.delete", "no document open"},
      {"layer.setProps", "no document open"},
      {"layer.arrange.bringForward", "no document open"},
      {"layer.createClippingMask", "no document open"},
      {"layer.layerMask.revealSelection", "no selection"},
      {"layer.mergeDown", "no document open"},
      {"layer.flattenImage", "no document open"},
      {"layer.newFillLayer.solidColor", "no document open"},
      {"layer.setAdjustment", "no document open"},
      {"layer.moveTo", "no document open"},
      {"image.imageRotation.90cw", "no document open"},
      {"image.adjustments.desaturate", "no document open"},
      {"document.activate", "no document open"},
      {"document.move", "no document open"},
      {"layer.newAdjustmentLayer.curves", "no document open"},
      {"image.adjustments.levels", "no document open"},
      {"layer.copyToDocument", "no document open"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_err(s, c.id),
              std::string("command `") + c.id + "` is not available right now: " + c.reason);
  }
}

TEST(Acceptance, TableOrderOfTheBuiltRows) {
  // The core rows in their fixed order; rows whose family is not built yet
  // are absent, the others keep their relative order.
  const std::vector<std::string> core = {"file.new",
                                         "file.close",
                                         "edit.undo",
                                         "edit.redo",
                                         "edit.fill",
                                         "edit.clear",
                                         "select.all",
                                         "select.deselect",
                                         "select.inverse",
                                         "select.rect",
                                         "layer.new.layer",
                                         "layer.new.group",
                                         "layer.groupLayers",
                                         "layer.duplicate",
                                         "layer.delete",
                                         "layer.select",
                                         "layer.setProps",
                                         "layer.arrange.bringForward",
                                         "layer.arrange.sendBackward",
                                         "layer.arrange.bringToFront",
                                         "layer.arrange.sendToBack",
                                         "layer.createClippingMask",
                                         "layer.releaseClippingMask",
                                         "layer.layerMask.revealAll",
                                         "layer.layerMask.hideAll",
                                         "layer.layerMask.revealSelection",
                                         "layer.layerMask.delete",
                                         "layer.mergeDown",
                                         "layer.flattenImage",
                                         "layer.newFillLayer.solidColor",
                                         "layer.newFillLayer.gradient",
                                         "layer.setAdjustment",
                                         "layer.moveTo",
                                         "layer.translate",
                                         "image.imageRotation.flipCanvasHorizontal",
                                         "image.imageRotation.flipCanvasVertical",
                                         "image.imageRotation.180",
                                         "image.imageRotation.90cw",
                                         "image.imageRotation.90ccw",
                                         "image.adjustments.desaturate",
                                         "paint.stroke",
                                         "tools.setColors",
                                         "tools.swapColors",
                                         "tools.defaultColors",
                                         "session.inspect",
                                         "document.inspect",
                                         "document.activate",
                                         "document.move",
                                         "command.list",
                                         "document.pixel"};
  std::vector<std::string> ids;
  for (const CommandRow& r : registry_rows()) ids.push_back(r.id);
  std::vector<std::string> expected;
  for (const std::string& id : core) {
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) expected.push_back(id);
  }
  for (const AdjustmentKindParams& k : adjustment_kind_params()) {
    expected.push_back("layer.newAdjustmentLayer." + std::string(k.key));
    expected.push_back("image.adjustments." + std::string(k.key));
  }
  for (const char* id : {"paint.pencil", "brush.presets.list", "brush.presets.save",
                         "brush.presets.delete", "brush.get", "tools.setBrush"}) {
    expected.push_back(id);
  }
  for (const char* id : {"select.allLayers", "select.deselectLayers", "select.findLayers",
                         "layer.selectLinkedLayers"}) {
    expected.push_back(id);
  }
  for (const char* kind : {"align.topEdges", "align.verticalCenters", "align.bottomEdges",
                           "align.leftEdges", "align.horizontalCenters", "align.rightEdges",
                           "distribute.topEdges", "distribute.verticalCenters",
                           "distribute.bottomEdges", "distribute.leftEdges",
                           "distribute.horizontalCenters", "distribute.rightEdges",
                           "distribute.horizontally", "distribute.vertically"}) {
    expected.push_back(std::string("layer.") + kind);
  }
  for (const char* id : {"layer.linkLayers", "layer.mergeLayers",
                         "layer.new.groupFromLayers", "layer.arrange.reverse", "layer.lockLayers",
                         "layer.renameLayer", "layer.copyToDocument"}) {
    expected.push_back(id);
  }
  for (const char* id : {"prefs.get", "prefs.set", "prefs.reset"}) expected.push_back(id);
  for (const char* section :
       {"general", "interface", "workspace", "tools", "historyLog", "fileHandling", "export",
        "performance", "scratchDisks", "cursors", "transparencyAndGamut", "unitsAndRulers",
        "guidesGridAndSlices", "plugIns", "type", "enhancedControls", "rawDefaults",
        "integrations"}) {
    expected.push_back(std::string("edit.preferences.") + section);
  }
  for (const char* id :
       {"edit.keyboardShortcuts", "edit.menus", "edit.toolbar", "layer.setLabelColor",
        "document.presets.list",
        "document.presets.get", "document.presets.save", "document.presets.delete",
        "layer.selectAbove", "layer.selectBelow", "layer.selectTop", "layer.selectBottom",
        "layer.addAboveToSelection", "layer.addBelowToSelection",
        "layer.new.frameFromLayers", "jobs.list", "jobs.cancel",
        "file.import.wiaSupport", "view.layerMask"}) {
    expected.push_back(id);
  }
  EXPECT_EQ(ids, expected);
  // The first and last core rows, and the adjustment rows around them.
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(ids.front(), "file.new");
  const CommandRow* pixel = find_command("document.pixel");
  ASSERT_NE(pixel, nullptr);
  EXPECT_EQ(ids[static_cast<std::size_t>(pixel - registry_rows().data()) + 1],
            "layer.newAdjustmentLayer.brightnessContrast");
}

TEST(Acceptance, RowFlagsFollowTheRunnersRules) {
  // How the runner treats a command is declared on its row. These are the
  // rules by command id that the declarations follow; a row of a new family
  // that falls under one must carry its flag.
  const auto starts = [](std::string_view id, std::string_view prefix) {
    return id.substr(0, prefix.size()) == prefix;
  };
  const auto is_one_of = [](std::string_view id, std::initializer_list<std::string_view> ids) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  };
  for (const CommandRow& row : registry_rows()) {
    const std::string_view id = row.id;
    const bool adjustment_kind =
        starts(id, "image.adjustments.") &&
        is_adjustment_kind(id.substr(std::string_view("image.adjustments.").size()));
    EXPECT_EQ(row.has(CommandFlag::Fadeable),
              starts(id, "filter.") || starts(id, "image.adjustments.") || starts(id, "paint.") ||
                  is_one_of(id, {"edit.fill", "edit.stroke", "image.autoTone", "image.autoColor",
                                 "image.autoContrast", "edit.contentAwareFill"}))
        << id;
    EXPECT_EQ(row.has(CommandFlag::BusyExempt),
              starts(id, "jobs.") || starts(id, "view.") || starts(id, "tools.") ||
                  starts(id, "brush.presets.") || starts(id, "gradient.presets.") ||
                  is_one_of(id, {"file.new", "file.close", "file.closeAll", "edit.menus",
                                 "edit.colorSettings", "edit.keyboardShortcuts"}))
        << id;
    EXPECT_EQ(row.has(CommandFlag::ReturnsFloating), id == "edit.undo") << id;
    EXPECT_EQ(row.has(CommandFlag::KeepsFloating),
              starts(id, "view.") || starts(id, "prefs.") ||
                  is_one_of(id, {"select.drop", "select.float"}))
        << id;
    EXPECT_EQ(row.has(CommandFlag::MaskTarget), adjustment_kind || starts(id, "filter.")) << id;
    EXPECT_EQ(row.has(CommandFlag::LayerParamTarget), starts(id, "layer.smartFilter.")) << id;
    const std::string_view event =
        id == "file.new"                                                     ? "newDocument"
        : is_one_of(id, {"file.close", "file.closeAll", "file.closeOthers"}) ? "closeDocument"
                                                                             : "";
    EXPECT_EQ(row.script_event, event) << id;
  }
}

TEST(Acceptance, ColumnsOfSomeCoreRows) {
  struct Case {
    const char* id;
    const char* label;
    std::vector<std::string> menu;
    std::optional<std::string> shortcut;
    bool undoable;
    const char* grammar;
  };
  const Case cases[] = {
      {"file.new",
       "New\u2026",
       {"File"},
       "Cmd+N",
       true,
       R"({"width":u32=1920,"height":u32=1080,"mode":"rgb|gray|cmyk|lab"="rgb","depth":8|16|32=8,"background":"white|black|backgroundColor|transparent|#rrggbb"="white","backgroundColor":[r,g,b]? (0..1; defaults to toolbox colour),"resolution":ppi=72,"name":str})"},
      {"edit.clear", "Clear", {"Edit"}, "Delete", true, "{}"},
      {"layer.arrange.sendToBack",
       "Send to Back",
       {"Layer", "Arrange"},
       "Cmd+Shift+[",
       true,
       R"({"layer":id?})"},
      {"layer.layerMask.delete",
       "Delete",
       {"Layer", "Layer Mask"},
       std::nullopt,
       true,
       R"({"layer":id?})"},
      {"image.imageRotation.90ccw",
       "90\u00b0 Counter Clockwise",
       {"Image", "Image Rotation"},
       std::nullopt,
       true,
       "{}"},
      {"image.adjustments.desaturate",
       "Desaturate",
       {"Image", "Adjustments"},
       "Cmd+Shift+U",
       true,
       "{}"},
      {"document.move",
       "Move Document",
       {},
       std::nullopt,
       false,
       R"({"document":index?,"to":index})"},
      {"select.rect",
       "Rectangular Selection",
       {},
       std::nullopt,
       true,
       R"({"x":i32,"y":i32,"width":u32,"height":u32,"mode":"replace|add|subtract|intersect"="replace","ellipse":bool=false,"antiAlias":bool=true,"feather":px=0})"},
  };
  for (const Case& c : cases) {
    const CommandRow* row = find_command(c.id);
    ASSERT_NE(row, nullptr) << c.id;
    EXPECT_EQ(row->label, c.label) << c.id;
    EXPECT_EQ(row->menu_path, c.menu) << c.id;
    EXPECT_EQ(row->shortcut, c.shortcut) << c.id;
    EXPECT_EQ(row->undoable, c.undoable) << c.id;
    EXPECT_EQ(row->grammar, c.grammar) << c.id;
  }
}

}  // namespace
}  // namespace av::engine
