// The preset path language, the star outline and the built-in shape groups.

#include "engine/schema/builtin_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "vector/mask.h"

namespace av::engine {
namespace {

using doc::Knot;
using doc::Path;
using doc::PathOp;
using doc::Point;

Path parsed(std::string_view text) {
  auto r = parse_preset_path(text);
  EXPECT_TRUE(r.ok()) << text << ": " << (r.ok() ? "" : r.error());
  return r.ok() ? std::move(r).value() : Path{};
}

Knot corner(double x, double y) {
  return Knot{{x, y}, {x, y}, {x, y}, false};
}

const ShapePreset& shape_named(const std::vector<Group<ShapePreset>>& groups,
                               std::string_view name) {
  for (const auto& g : groups) {
    for (const auto& s : g.items) {
      if (s.name == name) return s;
    }
  }
  ADD_FAILURE() << "no built-in shape " << name;
  static const ShapePreset none;
  return none;
}

TEST(PresetPath, CircleWithSubtractedCircleGivesTwoClosedSmoothSubpaths) {
  const Path ring = parsed("O 50 50 50 ! O 50 50 32");
  ASSERT_EQ(ring.subpaths.size(), 2u);
  EXPECT_EQ(ring.fill_rule, doc::FillRule::NonZero);
  EXPECT_FALSE(ring.inverted);
  EXPECT_EQ(ring.subpaths[0].op, PathOp::Combine);
  EXPECT_EQ(ring.subpaths[1].op, PathOp::Subtract);
  const double k = 0.55228475 * 50;
  const std::vector<Knot> outer = {
      Knot{{50, 0}, {50 - k, 0}, {50 + k, 0}, true},
      Knot{{100, 50}, {100, 50 - k}, {100, 50 + k}, true},
      Knot{{50, 100}, {50 + k, 100}, {50 - k, 100}, true},
      Knot{{0, 50}, {0, 50 + k}, {0, 50 - k}, true},
  };
  EXPECT_EQ(ring.subpaths[0].knots, outer);
  for (const auto& s : ring.subpaths) {
    EXPECT_TRUE(s.closed);
    EXPECT_EQ(s.knots.size(), 4u);
  }
  EXPECT_EQ(ring.subpaths[1].knots[0].anchor, (Point{50, 18}));
}

TEST(PresetPath, SeparatorsDoNotChangeThePath) {
  const Path ring = parsed("O 50 50 50 ! O 50 50 32");
  for (const char* text :
       {"O,50,50,50,!,O,50,50,32", "O 50 50 50!O 50 50 32", "  O\t50\n50 50!!O 50,50 32  ",
        "O\u3000"
        "50\u00A0"
        "50 50 ! O 50 50 32"}) {
    EXPECT_EQ(parsed(text), ring) << text;
  }
}

TEST(PresetPath, EndingOnTheStartMergesTheLastKnotIntoTheFirst) {
  const Path heart = parsed(
      "M 50 92 C 20 70 0 52 0 30 C 0 12 14 0 28 0 C 40 0 47 8 50 16 C 53 8 60 0 72 0 C 86 0 100 "
      "12 100 30 C 100 52 80 70 50 92 Z");
  ASSERT_EQ(heart.subpaths.size(), 1u);
  const auto& knots = heart.subpaths[0].knots;
  ASSERT_EQ(knots.size(), 6u);
  EXPECT_EQ(knots[0], (Knot{{50, 92}, {80, 70}, {20, 70}, false}));
  EXPECT_EQ(knots[1], (Knot{{0, 30}, {0, 52}, {0, 12}, false}));
  EXPECT_EQ(knots[5], (Knot{{100, 30}, {100, 12}, {100, 52}, false}));

  const Path bubble = parsed(
      "M 50 5 C 78 5 100 22 100 42 C 100 62 78 79 50 79 C 44 79 38 78 33 77 L 12 95 L 18 72 C 7 "
      "65 0 54 0 42 C 0 22 22 5 50 5 Z");
  ASSERT_EQ(bubble.subpaths.size(), 1u);
  ASSERT_EQ(bubble.subpaths[0].knots.size(), 7u);
  EXPECT_EQ(bubble.subpaths[0].knots[0].in_ctrl, (Point{22, 5}));

  // Within 1e-9 counts as the same point; an implied close keeps every knot.
  EXPECT_EQ(parsed("M 0 0 L 10 0 10 10 0.0000000001 0").subpaths[0].knots.size(), 3u);
  const Path diamond = parsed("M 50 0 L 90 50 L 50 100 L 10 50 Z");
  ASSERT_EQ(diamond.subpaths.size(), 1u);
  EXPECT_TRUE(diamond.subpaths[0].closed);
  EXPECT_EQ(diamond.subpaths[0].knots,
            (std::vector<Knot>{corner(50, 0), corner(90, 50), corner(50, 100), corner(10, 50)}));
}

TEST(PresetPath, CommandsRepeatWhileNumbersFollow) {
  // L with several pairs, with none; the quadratic as its exact cubic.
  EXPECT_EQ(parsed("M 0 0 L 1 1 2 2 L").subpaths[0].knots,
            (std::vector<Knot>{corner(0, 0), corner(1, 1), corner(2, 2)}));
  const Path q = parsed("M 0 0 Q 30 60 90 0 30 -60 180 0");
  ASSERT_EQ(q.subpaths[0].knots.size(), 3u);
  EXPECT_EQ(q.subpaths[0].knots[0], (Knot{{0, 0}, {0, 0}, {20, 40}, false}));
  EXPECT_EQ(q.subpaths[0].knots[1], (Knot{{90, 0}, {50, 40}, {50, -40}, false}));
  EXPECT_EQ(q.subpaths[0].knots[2], (Knot{{180, 0}, {80, -40}, {180, 0}, false}));
  // Every subpath closes, Z or not; signs, fractions and exponents read.
  const Path two = parsed("M +5 .5 L 1e1 -2.5E-1 M 7 7");
  ASSERT_EQ(two.subpaths.size(), 2u);
  EXPECT_TRUE(two.subpaths[0].closed && two.subpaths[1].closed);
  EXPECT_EQ(two.subpaths[0].knots, (std::vector<Knot>{corner(5, 0.5), corner(10, -0.25)}));
  // "!" marks only the next subpath begun, and a trailing one does nothing.
  const Path ops = parsed("M 0 0 ! L 1 1 ! ! M 5 5 O 1 1 1 ! O 2 2 2 M 9 9 !");
  ASSERT_EQ(ops.subpaths.size(), 5u);
  EXPECT_EQ(ops.subpaths[0].op, PathOp::Combine);
  EXPECT_EQ(ops.subpaths[0].knots.size(), 2u);
  EXPECT_EQ(ops.subpaths[1].op, PathOp::Subtract);
  EXPECT_EQ(ops.subpaths[2].op, PathOp::Combine);
  EXPECT_EQ(ops.subpaths[3].op, PathOp::Subtract);
  EXPECT_EQ(ops.subpaths[4].op, PathOp::Combine);
}

TEST(PresetPath, FaultsNameTheirToken) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"L 1 2", "L before M"},
      {"O 5 5 5 L 1 1", "L before M"},
      {"M 0 0 L 1 1 Z C 1 2 3 4 5 6", "curve before M"},
      {"Q 1 2 3 4", "curve before M"},
      {"M 1", "unexpected end"},
      {"M 0 0 C 1 2 3", "unexpected end"},
      {"O 1 1", "unexpected end"},
      {"M 1 foo", "expected a number at `foo`"},
      {"M 0 0 L 1 inf", "expected a number at `inf`"},
      {"M 0x10 0", "expected a number at `0x10`"},
      {"M 1 2 3 4", "unknown command `3`"},
      {"M 0 0 L nan 1", "unknown command `nan`"},
      {"m 1 2", "unknown command `m`"},
      {"M1 2", "unknown command `M1`"},
      {"M 0 0 L 1 1 X", "unknown command `X`"},
      {"M 0 0 \xFF", "unknown command `\xEF\xBF\xBD`"},
      {"M 1e999 0", "number out of range at `1e999`"},
      {"O 0 0 2e9", "number out of range at `2e9`"},
      {"!", "empty path"},
      {"Z", "empty path"},
      {" , ", "empty path"},
      {"", "empty path"},
  };
  for (const auto& c : cases) {
    const auto r = parse_preset_path(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error(), c.message) << c.text;
  }
}

TEST(PresetPath, LengthAndNumberCountAreBounded) {
  std::string long_text = "M 0 0 ";
  long_text.resize(kPresetPathMaxBytes + 1, ' ');
  EXPECT_EQ(parse_preset_path(long_text).error(),
            "path text too long (1048577 bytes, at most 1048576)");
  long_text.resize(kPresetPathMaxBytes);
  EXPECT_TRUE(parse_preset_path(long_text).ok());

  std::string many = "M 0 0 L";
  for (std::size_t i = 0; i < kPresetPathMaxNumbers / 2 - 1; ++i) many += " 1 2";
  EXPECT_TRUE(parse_preset_path(many).ok());
  many += " 3 4";
  EXPECT_EQ(parse_preset_path(many).error(), "too many numbers (at most 100000)");
}

TEST(StarPathText, PointsAlternateBetweenTheTwoRadii) {
  const std::string five = star_path_text(5, 0.4);
  EXPECT_EQ(five.rfind("M 50.000 0.000 L 61.756 33.820 L ", 0), 0u) << five;
  EXPECT_EQ(five.back(), 'Z');
  EXPECT_EQ(five.find("  "), std::string::npos);

  struct Case {
    std::uint32_t n;
    double r;
  };
  for (const Case c : {Case{5, 0.4}, Case{6, 0.55}, Case{16, 0.72}, Case{3, 1.0}}) {
    const Path p = parsed(star_path_text(c.n, c.r));
    ASSERT_EQ(p.subpaths.size(), 1u);
    const auto& knots = p.subpaths[0].knots;
    ASSERT_EQ(knots.size(), 2u * c.n);
    for (std::size_t i = 0; i < knots.size(); ++i) {
      const double radius = std::hypot(knots[i].anchor.x - 50, knots[i].anchor.y - 50);
      EXPECT_NEAR(radius, i % 2 == 0 ? 50.0 : 50.0 * c.r, 2e-3) << c.n << " " << i;
    }
  }
  // No points: nothing but the close, which the parser refuses.
  EXPECT_EQ(star_path_text(0, 0.5), "Z");
  EXPECT_EQ(parse_preset_path(star_path_text(0, 0.5)).error(), "empty path");
}

TEST(BuiltinShapes, ParseKeepsTheAcceptedPairsInOrder) {
  const auto shapes =
      builtin_shapes_parse({{"A", "M 0 0 L 1 1"}, {"B", "L 1 1"}, {"C", "O 1 1 1"}, {"D", ""}});
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(shapes[0].name, "A");
  EXPECT_EQ(shapes[1].name, "C");
  EXPECT_EQ(shapes[1].path, parsed("O 1 1 1"));
}

TEST(BuiltinShapes, FiveGroupsOfThirtyFourShapes) {
  const auto groups = builtin_shape_groups();
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"Symbols",
       {"Heart", "Star", "Six-Point Star", "Burst", "Check Mark", "Cross", "Plus", "Ring",
        "Lightning", "Diamond"}},
      {"Arrows",
       {"Arrow Right", "Arrow Left", "Arrow Up", "Arrow Down", "Double Arrow", "Chevron",
        "Curved Arrow"}},
      {"Speech Bubbles", {"Speech Bubble", "Round Bubble", "Thought Bubble", "Shout Bubble"}},
      {"Nature", {"Leaf", "Sun", "Crescent Moon", "Cloud", "Raindrop", "Flower", "Tree"}},
      {"Animals", {"Fish", "Cat", "Bird", "Butterfly", "Paw Print", "Rabbit"}},
  };
  ASSERT_EQ(groups.size(), expected.size());
  std::map<std::string, int> subtracted;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    EXPECT_EQ(groups[g].name, expected[g].first);
    std::vector<std::string> names;
    for (const auto& s : groups[g].items) {
      names.push_back(s.name);
      for (const auto& sub : s.path.subpaths) {
        EXPECT_TRUE(sub.closed) << s.name;
        EXPECT_FALSE(sub.knots.empty()) << s.name;
        if (sub.op == PathOp::Subtract) ++subtracted[s.name];
      }
    }
    EXPECT_EQ(names, expected[g].second);
  }
  EXPECT_EQ(
      subtracted,
      (std::map<std::string, int>{
          {"Ring", 1}, {"Leaf", 1}, {"Crescent Moon", 1}, {"Flower", 1}, {"Fish", 1}, {"Cat", 2}}));
  EXPECT_EQ(builtin_shape_groups(), groups);
}

TEST(BuiltinShapes, GeneratedOutlinesHaveTheirSubpaths) {
  const auto groups = builtin_shape_groups();
  struct Case {
    const char* name;
    std::vector<std::size_t> knots_per_subpath;
  };
  const Case cases[] = {
      {"Shout Bubble", {28, 3}},
      {"Sun", {4, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}},
      {"Flower", {4, 4, 4, 4, 4, 4, 4, 4}},
      {"Star", {10}},
      {"Burst", {32}},
      {"Rabbit", {4, 3, 3}},
  };
  for (const auto& c : cases) {
    const auto& shape = shape_named(groups, c.name);
    std::vector<std::size_t> counts;
    for (const auto& s : shape.path.subpaths) counts.push_back(s.knots.size());
    EXPECT_EQ(counts, c.knots_per_subpath) << c.name;
  }
  // First points of the generated outlines: the shout starts at angle 0, the
  // sun's first ray points right, the first petal is the top one.
  EXPECT_EQ(shape_named(groups, "Shout Bubble").path.subpaths[0].knots[0].anchor, (Point{100, 40}));
  EXPECT_EQ(shape_named(groups, "Sun").path.subpaths[1].knots[1].anchor, (Point{100, 50}));
  EXPECT_EQ(shape_named(groups, "Flower").path.subpaths[0].knots[0].anchor, (Point{50, 2}));
  EXPECT_EQ(shape_named(groups, "Star").path.subpaths[0].knots[1].anchor, (Point{61.756, 33.820}));
}

TEST(BuiltinShapes, OutlinesCoverTheirProbePoints) {
  const auto groups = builtin_shape_groups();
  struct Probe {
    int x, y;
    bool inside;
  };
  struct Case {
    const char* name;
    std::vector<Probe> probes;
  };
  const Case cases[] = {
      {"Ring", {{50, 50, false}, {50, 9, true}, {50, 92, true}, {2, 2, false}, {30, 30, false}}},
      {"Heart", {{50, 50, true}, {50, 10, false}, {25, 15, true}, {50, 97, false}, {3, 80, false}}},
      {"Crescent Moon", {{10, 50, true}, {66, 40, false}, {40, 90, true}, {95, 50, false}}},
      {"Leaf", {{49, 50, false}, {40, 50, true}, {49, 96, true}, {20, 95, false}}},
      {"Sun", {{50, 50, true}, {85, 49, true}, {83, 59, false}, {96, 96, false}}},
      {"Flower", {{50, 50, false}, {49, 35, true}, {49, 20, true}, {3, 3, false}}},
      {"Cat", {{36, 58, false}, {64, 58, false}, {50, 75, true}, {50, 15, false}, {22, 20, true}}},
      {"Star", {{50, 50, true}, {49, 3, true}, {85, 15, false}}},
  };
  const color::Rect rect{0, 0, 100, 100};
  for (const auto& c : cases) {
    const auto coverage = vector::path_fill_coverage(shape_named(groups, c.name).path, rect);
    for (const auto& p : c.probes) {
      const float v = coverage[static_cast<std::size_t>(p.y) * 100 + static_cast<std::size_t>(p.x)];
      EXPECT_EQ(v > 0.5f, p.inside) << c.name << " at " << p.x << "," << p.y << ": " << v;
      EXPECT_TRUE(v < 0.01f || v > 0.99f) << c.name << " at " << p.x << "," << p.y << ": " << v;
    }
  }
}

}  // namespace
}  // namespace av::engine
