#include "engine/command_params.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/params.h"
#include "engine/session.h"
#include "json/reader.h"
#include "json/writer.h"

namespace av::engine {
namespace {

json::Value J(std::string_view text) {
  auto v = json::parse(text);
  if (!v.ok()) ADD_FAILURE() << "bad test JSON: " << text;
  return v.ok() ? std::move(v).value() : json::Value();
}

// A command's parameters with one field of every kind.
enum class Style : std::uint8_t { Linear, Radial, Angle };
struct Point {
  float x = 0.0f;
  float y = 0.0f;
  friend bool operator==(const Point&, const Point&) = default;
};
struct FillParams {
  float opacity = 1.0f;  // a fraction; the parameter is a percentage
  std::uint32_t count = 0;
  bool reverse = false;
  Style style = Style::Linear;
  std::optional<std::string> name;
  std::array<float, 3> color{};
  std::array<float, 2> offset{};
  std::optional<float> angle;
  bool legacy = false;
  float spread = 0.0f;
  Point at;
  friend bool operator==(const FillParams&, const FillParams&) = default;
};

constexpr std::array<ParamChoice<Style>, 3> kStyles{
    {{"linear", Style::Linear}, {"radial", Style::Radial}, {"angle", Style::Angle}}};

const auto kPoint = param_record<Point>(param::number("x", &Point::x, -100, 100),
                                        param::number("y", &Point::y, -100, 100));

const auto kFill = param_record<FillParams>(
    param::number("opacity", &FillParams::opacity, 0, 100, 100).scaled(100),
    param::number("count", &FillParams::count, 1, 10, 3),
    param::flag("reverse", &FillParams::reverse, false),
    param::choice("style", &FillParams::style, kStyles, 0), param::text("name", &FillParams::name),
    param::rgb("color", &FillParams::color), param::numbers("offset", &FillParams::offset, -10, 10),
    param::number("angle", &FillParams::angle, -360, 360).lenient(),
    param::flag("legacy", &FillParams::legacy, false),
    param::number("spread", &FillParams::spread, -50, 50, 0)
        .range_when([](const FillParams& p) { return p.legacy; }, -100, 100),
    param::object("at", &FillParams::at, kPoint));

std::string error_of(std::string_view params, const FillParams* base = nullptr) {
  auto r = kFill.read("test.fill", J(params), base);
  if (r.ok()) return "<ok>";
  EXPECT_EQ(r.error().kind, CommandErrorKind::InvalidParams);
  return command_error_fmt(r.error());
}

FillParams read(std::string_view params, const FillParams* base = nullptr) {
  auto r = kFill.read("test.fill", J(params), base);
  if (!r.ok()) {
    ADD_FAILURE() << params << ": " << command_error_fmt(r.error());
    return {};
  }
  return std::move(r).value();
}

TEST(ParamRecord, DefaultsClampingAndUnits) {
  const FillParams d = read("{}");
  EXPECT_EQ(read("null"), d);
  EXPECT_EQ(d.opacity, 1.0f);
  EXPECT_EQ(d.count, 3u);
  EXPECT_EQ(d.style, Style::Linear);
  EXPECT_FALSE(d.name);
  EXPECT_FALSE(d.angle);
  // Keys with null are not given; unknown keys are not looked at.
  EXPECT_EQ(read(R"({"opacity":null,"style":null,"zzz":[1]})"), d);

  const FillParams p = read(
      R"({"opacity":50,"count":7.5,"reverse":true,"style":"radial","name":"n","color":"#ff0000",)"
      R"("offset":[20,-3],"angle":400,"spread":-80,"at":{"x":5}})");
  EXPECT_EQ(p.opacity, 0.5f);
  EXPECT_EQ(p.count, 8u);  // halves away from zero
  EXPECT_TRUE(p.reverse);
  EXPECT_EQ(p.style, Style::Radial);
  EXPECT_EQ(p.name, "n");
  EXPECT_EQ(p.color, (std::array<float, 3>{1, 0, 0}));
  EXPECT_EQ(p.offset, (std::array<float, 2>{10, -3}));
  EXPECT_EQ(p.angle, 360.0f);
  EXPECT_EQ(p.spread, -50.0f);
  EXPECT_EQ(p.at, (Point{5, 0}));
  // The range of "spread" follows "legacy", read before it.
  EXPECT_EQ(read(R"({"spread":-80,"legacy":true})").spread, -80.0f);
  EXPECT_EQ(read(R"({"count":1e300,"opacity":-1})").count, 10u);
}

TEST(ParamRecord, ErrorTextsAndOrder) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"opacity":"50"})", "`opacity` must be a number"},
      {R"({"count":true})", "`count` must be a number"},
      {R"({"reverse":1})", "`reverse` must be true or false"},
      {R"({"style":3})", "`style` must be a string"},
      {R"({"style":"Radial"})",
       "`style` must be \"linear\", \"radial\" or \"angle\", not `Radial`"},
      {R"({"name":{}})", "`name` must be a string"},
      {R"({"color":"#12"})", "`color` must be \"#rrggbb\" or [r, g, b] in 0..1"},
      {R"({"offset":[1]})", "`offset` must be an array of 2 numbers"},
      {R"({"offset":[1,"2"]})", "`offset` must be a number"},
      {R"({"at":[1,2]})", "`at` must be an object"},
      {R"({"at":{"y":"1"}})", "`y` must be a number"},
      // The first field in declaration order that fails ends the read.
      {R"({"at":1,"reverse":2,"opacity":"x"})", "`opacity` must be a number"},
  };
  for (const auto& [params, message] : cases) {
    EXPECT_EQ(error_of(params), "invalid parameters for `test.fill`: " + std::string(message))
        << params;
  }
  // A lenient field passes over what it cannot take.
  EXPECT_FALSE(read(R"({"angle":"90"})").angle);
}

TEST(ParamRecord, OverABase) {
  FillParams base;
  base.opacity = 0.3f;  // 0.3 * 100 is not 30 exactly in f32
  base.count = 9;
  base.style = Style::Angle;
  base.angle = 45.0f;
  base.spread = -90.0f;
  base.legacy = true;
  const FillParams kept = read(R"({"reverse":true})", &base);
  EXPECT_EQ(kept.opacity, base.opacity * 100.0f / 100.0f);
  EXPECT_EQ(kept.count, 9u);
  EXPECT_EQ(kept.style, Style::Angle);
  EXPECT_EQ(kept.angle, 45.0f);
  EXPECT_EQ(kept.spread, -90.0f);
  // A base value outside the range of the settings read is clamped.
  EXPECT_EQ(read(R"({"legacy":false})", &base).spread, -50.0f);
}

TEST(ParamRecord, WritesWhatReadsBack) {
  const FillParams p =
      read(R"({"opacity":25,"count":4,"style":"angle","name":"x","color":"#336699","offset":[1,2],)"
           R"("angle":-30,"legacy":true,"spread":-70,"at":{"x":1,"y":2}})");
  const json::Value written = kFill.write(p);
  EXPECT_EQ(read(json::to_string(written)), p) << json::to_string(written);
  EXPECT_EQ(*written.find("style"), json::Value("angle"));
  EXPECT_EQ(*written.find("count"), json::Value(4u));
  EXPECT_EQ(*written.find("opacity"), json::Value(25.0f));
  EXPECT_EQ(*written.find("color"), json::Value("#336699"));
  // An optional member that holds nothing is left out.
  EXPECT_FALSE(kFill.write(FillParams{}).find("angle"));
}

TEST(ParamRecord, SchemaFollowsTheDeclaration) {
  const ParamSchema& s = kFill.schema();
  ASSERT_EQ(s.fields.size(), 11u);
  EXPECT_EQ(s.fields[0].key, "opacity");
  EXPECT_EQ(s.fields[0].range, (ParamRange{0, 100}));
  EXPECT_EQ(s.fields[0].default_text, "100");
  EXPECT_EQ(s.find("reverse")->default_text, "false");
  EXPECT_EQ(s.find("style")->type, ParamType::Choice);
  EXPECT_EQ(s.find("style")->default_text, "linear");
  EXPECT_EQ(s.find("style")->choices.size(), 3u);
  EXPECT_EQ(s.find("name")->default_text, "");
  EXPECT_EQ(s.find("spread")->alternate_range, (ParamRange{-100, 100}));
  EXPECT_EQ(s.find("at")->type, ParamType::Object);
  EXPECT_EQ(s.find("x"), nullptr);
}

// Fields read only in some states, written only in some, or never.
struct Mixer {
  bool mono = false;
  std::array<float, 2> row{};
  std::optional<std::size_t> pick;
  friend bool operator==(const Mixer&, const Mixer&) = default;
};
constexpr std::array<ParamChoice<std::size_t>, 2> kPicks{{{"first", 0}, {"second", 1}}};
const auto kMixer =
    param_record<Mixer>(param::flag("mono", &Mixer::mono, false),
                        param::numbers("row", &Mixer::row)
                            .read_if([](const Mixer& m, const json::Value&) { return m.mono; })
                            .written_if([](const Mixer& m) { return m.mono; })
                            .shape_message("`{key}` must be [a, b]"),
                        param::choice("pick", &Mixer::pick, kPicks)
                            .messages("`{key}` must name a row", "no row `{value}`")
                            .unwritten());

TEST(ParamRecord, ConditionalAndUnwrittenFields) {
  EXPECT_EQ(kMixer.read("t", J(R"({"row":"x"})")).value(), Mixer{});
  auto bad = kMixer.read("t", J(R"({"mono":true,"row":"x"})"));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().text, "`row` must be [a, b]");
  EXPECT_EQ(kMixer.read("t", J(R"({"pick":1})")).error().text, "`pick` must name a row");
  EXPECT_EQ(kMixer.read("t", J(R"({"pick":"third"})")).error().text, "no row `third`");
  const Mixer m = kMixer.read("t", J(R"({"mono":true,"row":[1,2],"pick":"second"})")).value();
  EXPECT_EQ(m.pick, 1u);
  EXPECT_EQ(kMixer.write(m), J(R"({"mono":true,"row":[1.0,2.0]})"));
  EXPECT_EQ(kMixer.write(Mixer{}), J(R"({"mono":false})"));
}

// The row of a declaration whose handler takes the typed struct.
TEST(ParamRecord, TypedRowReadsBeforeTheHandler) {
  CommandSpec spec;
  spec.id = "test.fill";
  spec.label = "Fill";
  spec.grammar = R"({"opacity":0..100=100})";
  spec.predicate = pred_always;
  spec.undoable = true;
  int calls = 0;
  const CommandRow row = command_row(
      spec, kFill, [&calls](Session&, const FillParams& p) -> CommandResult<json::Value> {
        ++calls;
        return json::Value(p.opacity);
      });
  EXPECT_EQ(row.id, "test.fill");
  EXPECT_TRUE(row.undoable);
  // The declared fields, then the key the runner reads for an undoable row.
  ASSERT_NE(row.params, nullptr);
  ASSERT_EQ(row.params->fields.size(), kFill.schema().fields.size() + 1);
  EXPECT_EQ(row.params->fields.front().key, kFill.schema().fields.front().key);
  EXPECT_EQ(row.params->fields.back().key, "coalesce");
  EXPECT_TRUE(row.params->fields.back().runner);
  EXPECT_FALSE(row.params->fields.front().runner);
  spec.undoable = false;
  EXPECT_EQ(command_row(spec, kFill,
                        [](Session&, const FillParams&) {
                          return CommandResult<json::Value>(json::Value());
                        })
                .params,
            &kFill.schema());
  Session s;
  auto ok = row.handler(s, J(R"({"opacity":50})"));
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok.value(), json::Value(0.5f));
  auto bad = row.handler(s, J(R"({"count":"x"})"));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(command_error_fmt(bad.error()),
            "invalid parameters for `test.fill`: `count` must be a number");
  EXPECT_EQ(calls, 1);
}

// ---- the kinds of the core commands' shared readers --------------------------------

struct MoveParams {
  std::optional<std::uint64_t> document;
  std::uint64_t to = 0;
};
const auto kMove = param_record<MoveParams>(param::index("document", &MoveParams::document)
                                                .null_refused()
                                                .refused_with("`{key}` must be a tab index"),
                                            param::index("to", &MoveParams::to)
                                                .null_refused()
                                                .refused_with("`{key}` must be a tab index")
                                                .required());

struct RectParams {
  std::int32_t x = 0;
  std::int32_t y = 0;
};
const auto kRect = param_record<RectParams>(param::coord("x", &RectParams::x).required(),
                                            param::coord("y", &RectParams::y).required());

std::string text_of(const CommandError& e) {
  return command_error_fmt(e);
}

// The readers that document.move and select.rect used before their fields
// were declared, kept as the reference the declared fields must match.
CommandResult<std::optional<std::uint64_t>> tab_index_reference(const json::Value& params,
                                                                std::string_view key) {
  const json::Value* v = params.find(key);
  if (!v) return std::optional<std::uint64_t>();
  if (v->is_u64()) return std::optional<std::uint64_t>(v->as_u64());
  return core::Err{CommandError::invalid_params("document.move",
                                                "`" + std::string(key) + "` must be a tab index")};
}

CommandResult<std::int32_t> rect_coord_reference(const json::Value& params, std::string_view key) {
  std::optional<std::int32_t> coord;
  AV_TRY_ASSIGN(coord, param_i32_coord("select.rect", params, key));
  if (!coord)
    return core::Err{
        CommandError::invalid_params("select.rect", "missing `" + std::string(key) + "`")};
  return *coord;
}

TEST(ParamKinds, TabIndexAndRectTexts) {
  EXPECT_EQ(kMove.read("document.move", J(R"({"document":2,"to":1})"))->document, 2u);
  for (std::string_view bad : {"2.5", "-1", "\"2\"", "null"}) {
    const std::string params = "{\"to\":" + std::string(bad) + "}";
    EXPECT_EQ(text_of(kMove.read("document.move", J(params)).error()),
              "invalid parameters for `document.move`: `to` must be a tab index")
        << params;
  }
  EXPECT_EQ(text_of(kRect.read("select.rect", J(R"({"y":1})")).error()),
            "invalid parameters for `select.rect`: missing `x`");
  EXPECT_EQ(kRect.read("select.rect", J(R"({"x":10,"y":1})"))->x, 10);
}

// Declared fields give what document.move and select.rect read by hand.
TEST(ParamKinds, AgreeWithTheSharedReaders) {
  const std::string_view values[] = {"0",
                                     "7",
                                     "-1",
                                     "1.5",
                                     "-2.5",
                                     "\"3\"",
                                     "null",
                                     "3000000000",
                                     "-3e9",
                                     "2147483647",
                                     "1e300",
                                     "[1]",
                                     "18446744073709551615",
                                     "true"};
  for (std::string_view a : values) {
    for (std::string_view b :
         {std::string_view("2"), std::string_view("null"), std::string_view()}) {
      std::string params = "{\"document\":" + std::string(a) + ",\"x\":" + std::string(a);
      if (!b.empty()) params += ",\"to\":" + std::string(b) + ",\"y\":" + std::string(b);
      params += "}";
      const json::Value p = J(params);

      std::string expected = "<ok>";
      auto from = tab_index_reference(p, "document");
      auto to = tab_index_reference(p, "to");
      if (!from.ok()) {
        expected = text_of(from.error());
      } else if (!to.ok()) {
        expected = text_of(to.error());
      } else if (!to.value()) {
        expected = "invalid parameters for `document.move`: missing `to`";
      }
      auto move = kMove.read("document.move", p);
      EXPECT_EQ(move.ok() ? "<ok>" : text_of(move.error()), expected) << params;
      if (move.ok() && from.ok() && from.value()) {
        EXPECT_EQ(move.value().document, from.value());
      }

      std::string rect_expected = "<ok>";
      auto x = rect_coord_reference(p, "x");
      auto y = x.ok() ? rect_coord_reference(p, "y") : x;
      if (!x.ok()) {
        rect_expected = text_of(x.error());
      } else if (!y.ok()) {
        rect_expected = text_of(y.error());
      }
      auto rect = kRect.read("select.rect", p);
      EXPECT_EQ(rect.ok() ? "<ok>" : text_of(rect.error()), rect_expected) << params;
      if (rect.ok() && x.ok()) {
        EXPECT_EQ(rect.value().x, x.value());
      }
    }
  }
}

}  // namespace
}  // namespace av::engine
