// file.new, file.close, document.activate, document.move, edit.undo, edit.redo.

#include <gtest/gtest.h>

#include "core_cmds_util.h"
#include "engine/history.h"

namespace av::engine {
namespace {

using test::active_doc;
using test::J;
using test::run_err;
using test::run_ok;

TEST(FileNew, DefaultsMakeAWhiteUntitledDocument) {
  Session s;
  run_ok(s, "file.new", R"({"width":4,"height":3})");
  EXPECT_EQ(run_ok(s, "file.new"), J(R"({"document":1})"));
  const doc::Document& d = active_doc(s);
  EXPECT_EQ(d.name, "Untitled");
  EXPECT_EQ(d.size, (doc::Size{1920, 1080}));
  EXPECT_EQ(d.mode, color::ColorMode::Rgb);
  EXPECT_EQ(d.depth, color::SampleDepth::U8);
  EXPECT_EQ(d.resolution_dpi, 72.0f);
  ASSERT_EQ(d.layers.size(), 1u);
  EXPECT_EQ(d.layers[0].name, "Background");
  EXPECT_TRUE(d.layers[0].locks.transparency);
  EXPECT_TRUE(d.layers[0].locks.position);
  const auto px = test::composite_at(d, 1919, 1079);
  EXPECT_EQ(px, (compose::Rgba{1, 1, 1, 1}));
  // No undo step: the history starts with the opening label.
  EXPECT_TRUE(session_active_document(s)->history.undo.empty());
  EXPECT_EQ(session_active_document(s)->history.label, "Open");
}

struct SideCase {
  const char* params;
  std::int32_t width;
};

class FileNewWidth : public testing::TestWithParam<SideCase> {};

TEST_P(FileNewWidth, ReadsAndClamps) {
  Session s;
  run_ok(s, "file.new", GetParam().params);
  EXPECT_EQ(active_doc(s).size.width, GetParam().width);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileNewWidth,
                         testing::Values(SideCase{R"({"width":0,"height":1})", 1},
                                         SideCase{R"({"width":500000,"height":1})", 300000},
                                         SideCase{R"({"width":12.5,"height":1})", 13},
                                         SideCase{R"({"width":-5,"height":1})", 1},
                                         SideCase{R"({"width":"7","height":1})", 1920}));

TEST(FileNew, ModeDepthResolutionAndName) {
  struct Case {
    const char* params;
    color::ColorMode mode;
    color::SampleDepth depth;
    float resolution;
    const char* name;
  };
  const Case cases[] = {
      {R"({"width":2,"height":2,"depth":24,"mode":"CMYK"})", color::ColorMode::Rgb,
       color::SampleDepth::U8, 72, "Untitled"},
      {R"({"width":2,"height":2,"depth":16,"mode":"gray"})", color::ColorMode::Grayscale,
       color::SampleDepth::U16, 72, "Untitled"},
      {R"({"width":2,"height":2,"depth":32,"mode":"lab","resolution":0.5,"name":""})",
       color::ColorMode::Lab, color::SampleDepth::F32, 1, ""},
      {R"({"width":2,"height":2,"mode":"cmyk","resolution":99999,"name":5})",
       color::ColorMode::Cmyk, color::SampleDepth::U8, 30000, "Untitled"},
      // "grayscale" names gray; values of the wrong kind keep the defaults.
      {R"({"width":2,"height":2,"mode":"grayscale","depth":"16","resolution":"300"})",
       color::ColorMode::Grayscale, color::SampleDepth::U8, 72, "Untitled"},
      {R"({"width":2,"height":2,"mode":5,"depth":16.0,"resolution":null,"name":null})",
       color::ColorMode::Rgb, color::SampleDepth::U8, 72, "Untitled"},
      {R"({"width":2,"height":2,"depth":8,"resolution":150.5,"name":"N"})", color::ColorMode::Rgb,
       color::SampleDepth::U8, 150.5f, "N"},
  };
  for (const Case& c : cases) {
    Session s;
    run_ok(s, "file.new", c.params);
    const doc::Document& d = active_doc(s);
    EXPECT_EQ(d.mode, c.mode) << c.params;
    EXPECT_EQ(d.depth, c.depth) << c.params;
    EXPECT_EQ(d.resolution_dpi, c.resolution) << c.params;
    EXPECT_EQ(d.name, c.name) << c.params;
    const auto& surface = test::pixels(d.layers[0]);
    EXPECT_EQ(surface.format(), doc_layer_pixel_format(c.mode, c.depth)) << c.params;
  }
}

TEST(FileNew, Backgrounds) {
  struct Case {
    const char* params;
    compose::Rgba pixel;
  };
  const Case cases[] = {
      {R"({"width":2,"height":2,"background":"black"})", {0, 0, 0, 1}},
      {R"({"width":2,"height":2,"background":"#ff0000"})", {1, 0, 0, 1}},
      {R"({"width":2,"height":2,"background":"nonsense"})", {1, 1, 1, 1}},
      {R"({"width":2,"height":2,"background":"backgroundColor","backgroundColor":[0,1,0]})",
       {0, 1, 0, 1}},
      {R"({"width":2,"height":2,"background":"transparent"})", {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Session s;
    run_ok(s, "file.new", c.params);
    EXPECT_EQ(test::composite_at(active_doc(s), 1, 1), c.pixel) << c.params;
  }
  // The toolbox background colour stands in for a missing backgroundColor.
  Session s;
  s.background = {0.0f, 0.0f, 1.0f, 1.0f};
  run_ok(s, "file.new", R"({"width":2,"height":2,"background":"backgroundColor"})");
  EXPECT_EQ(test::composite_at(active_doc(s), 0, 0), (compose::Rgba{0, 0, 1, 1}));
}

TEST(FileNew, TheBackgroundEndsAtTheCanvasEdge) {
  Session s;
  run_ok(s, "file.new", R"({"width":300,"height":2})");
  struct Case {
    const char* params;
    const char* pixel;
  };
  const Case cases[] = {
      {R"({"x":0,"y":0})", "[1.0,1.0,1.0,1.0]"},  {R"({"x":299,"y":1})", "[1.0,1.0,1.0,1.0]"},
      {R"({"x":-1,"y":0})", "[0.0,0.0,0.0,0.0]"}, {R"({"x":300,"y":0})", "[0.0,0.0,0.0,0.0]"},
      {R"({"x":10,"y":2})", "[0.0,0.0,0.0,0.0]"}, {R"({"x":0,"y":-1})", "[0.0,0.0,0.0,0.0]"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(run_ok(s, "document.pixel", c.params), J(c.pixel)) << c.params;
}

TEST(FileNew, TransparentGivesOneUnlockedLayer) {
  Session s;
  run_ok(s, "file.new", R"({"width":2,"height":2,"background":"transparent"})");
  const doc::Document& d = active_doc(s);
  ASSERT_EQ(d.layers.size(), 1u);
  EXPECT_EQ(d.layers[0].name, "Layer 1");
  EXPECT_EQ(d.layers[0].locks, doc::Locks{});
  EXPECT_EQ(test::pixels(d.layers[0]).tile_count(), 0u);
}

TEST(FileNew, BadBackgroundColourChangesNothing) {
  Session s;
  for (const char* params : {R"({"background":"backgroundColor","backgroundColor":[1,0.5,2]})",
                             R"({"background":"backgroundColor","backgroundColor":[1,0.5]})",
                             R"({"background":"backgroundColor","backgroundColor":"red"})",
                             R"({"background":"backgroundColor","backgroundColor":null})"}) {
    EXPECT_EQ(run_err(s, "file.new", params),
              "invalid parameters for `file.new`: `backgroundColor` must be [r,g,b] in 0..1");
  }
  EXPECT_TRUE(s.documents.empty());
  EXPECT_FALSE(s.active);
  // Looked at only for the background "backgroundColor"; a toolbox colour
  // out of range is refused like a given one.
  run_ok(s, "file.new", R"({"width":2,"height":2,"backgroundColor":"red","background":7})");
  EXPECT_EQ(test::composite_at(active_doc(s), 0, 0), (compose::Rgba{1, 1, 1, 1}));
  s.background = {2.0f, 0.0f, 0.0f, 1.0f};
  EXPECT_EQ(run_err(s, "file.new", R"({"background":"backgroundColor"})"),
            "invalid parameters for `file.new`: `backgroundColor` must be [r,g,b] in 0..1");
}

TEST(FileNew, SidesOfEveryKind) {
  struct Case {
    const char* params;
    std::int32_t width, height;
  };
  const Case cases[] = {
      {R"({"width":null,"height":true})", 1920, 1080},
      {R"({"width":18446744073709551615,"height":-9223372036854775808})", 300000, 1},
      {R"({"width":2.5,"height":1e300})", 3, 300000},
  };
  for (const Case& c : cases) {
    Session s;
    run_ok(s, "file.new", c.params);
    EXPECT_EQ(active_doc(s).size.width, c.width) << c.params;
    EXPECT_EQ(active_doc(s).size.height, c.height) << c.params;
  }
}

TEST(FileNew, IdsStayUniqueAndHistoryLimitsComeFromPreferences) {
  Session s;
  s.preferences.history_states = 0;
  s.preferences.memory_usage_mb = 3;
  run_ok(s, "file.new", R"({"width":2,"height":2})");
  run_ok(s, "file.new", R"({"width":2,"height":2})");
  EXPECT_NE(s.documents[0].document->id, s.documents[1].document->id);
  EXPECT_EQ(s.documents[1].history.max_states, 1u);
  EXPECT_EQ(s.documents[1].history.memory_budget, 3u << 20);
}

class DocumentList : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"A", "B", "C"}) {
      run_ok(s, "file.new", std::string(R"({"width":2,"height":2,"name":")") + name + "\"}");
    }
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const OpenDocument& e : s.documents) out.push_back(e.document->name);
    return out;
  }
  Session s;
};

TEST_F(DocumentList, Activate) {
  run_ok(s, "document.activate", R"({"document":0})");
  EXPECT_EQ(active_doc(s).name, "A");
  for (const char* params : {R"({"document":"1"})", R"({})", R"({"document":-1})",
                             R"({"document":1.5})", R"({"document":null})"}) {
    EXPECT_EQ(run_err(s, "document.activate", params),
              "invalid parameters for `document.activate`: missing `document`");
  }
  EXPECT_EQ(run_err(s, "document.activate", R"({"document":3})"), "no document at index 3");
  EXPECT_EQ(active_doc(s).name, "A");
}

TEST_F(DocumentList, MoveKeepsTheActiveDocument) {
  run_ok(s, "document.activate", R"({"document":1})");
  EXPECT_EQ(run_ok(s, "document.move", R"({"document":0,"to":99})"), J(R"({"document":2})"));
  EXPECT_EQ(names(), (std::vector<std::string>{"B", "C", "A"}));
  EXPECT_EQ(active_doc(s).name, "B");
  EXPECT_EQ(run_ok(s, "document.move", R"({"to":2})"), J(R"({"document":2})"));
  EXPECT_EQ(names(), (std::vector<std::string>{"C", "A", "B"}));
  EXPECT_EQ(active_doc(s).name, "B");
}

TEST_F(DocumentList, MoveErrors) {
  struct Case {
    const char* params;
    const char* error;
  };
  const Case cases[] = {
      {R"({"document":0})", "invalid parameters for `document.move`: missing `to`"},
      {R"({"document":"0","to":1})",
       "invalid parameters for `document.move`: `document` must be a tab index"},
      {R"({"document":0,"to":-1})",
       "invalid parameters for `document.move`: `to` must be a tab index"},
      {R"({"document":3,"to":0})", "no active document"},
      // A null is refused, not taken for a key not given.
      {R"({"document":null,"to":0})",
       "invalid parameters for `document.move`: `document` must be a tab index"},
      {R"({"to":null})", "invalid parameters for `document.move`: `to` must be a tab index"},
      {R"({"document":"0"})",
       "invalid parameters for `document.move`: `document` must be a tab index"},
  };
  for (const Case& c : cases) EXPECT_EQ(run_err(s, "document.move", c.params), c.error) << c.params;
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(DocumentList, Close) {
  EXPECT_EQ(run_err(s, "file.close", R"({"document":99})"), "no active document");
  run_ok(s, "file.close", R"({"document":0})");
  EXPECT_EQ(names(), (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(active_doc(s).name, "C");
  run_ok(s, "file.close", R"({"document":"x"})");  // not an index: the active one
  EXPECT_EQ(names(), (std::vector<std::string>{"B"}));
  run_ok(s, "file.close");
  EXPECT_TRUE(s.documents.empty());
  EXPECT_EQ(run_err(s, "file.close"),
            "command `file.close` is not available right now: no document open");
}

TEST(UndoRedo, RefusedWithoutStepsAndStepThroughHistory) {
  Session s;
  EXPECT_EQ(run_err(s, "edit.undo"),
            "command `edit.undo` is not available right now: nothing to undo");
  run_ok(s, "file.new", R"({"width":2,"height":2})");
  EXPECT_EQ(run_err(s, "edit.undo"),
            "command `edit.undo` is not available right now: nothing to undo");
  EXPECT_EQ(run_err(s, "edit.redo"),
            "command `edit.redo` is not available right now: nothing to redo");
  run_ok(s, "layer.new.layer");
  const std::uint64_t revision = session_active_document(s)->revision;
  EXPECT_EQ(run_ok(s, "edit.undo"), json::Value(true));
  EXPECT_EQ(active_doc(s).layers.size(), 1u);
  EXPECT_EQ(session_active_document(s)->revision, revision + 1);
  EXPECT_EQ(run_ok(s, "edit.redo"), json::Value(true));
  EXPECT_EQ(active_doc(s).layers.size(), 2u);
}

}  // namespace
}  // namespace av::engine
