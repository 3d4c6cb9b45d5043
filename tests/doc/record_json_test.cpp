#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "doc/document_records.h"
#include "doc/record_json.h"
#include "doc/records.h"
#include "doc/shape.h"
#include "json/reader.h"
#include "json/writer.h"

using namespace av::doc;
using av::json::Value;

namespace {

Value parse(std::string_view text) {
  return av::json::parse(text).value();
}

// The error of reading `text` as T through the value tree, or "ok".
template <typename T>
std::string value_error(std::string_view text) {
  auto r = record_from_json_value<T>(parse(text));
  return r.ok() ? std::string("ok") : r.error().text();
}

// Value -> JSON value -> record, and value -> JSON text -> record.
template <typename T>
void expect_round_trip(const T& x) {
  auto by_value = record_from_json_value<T>(record_to_json_value(x));
  ASSERT_TRUE(by_value.ok()) << by_value.error().text();
  EXPECT_TRUE(by_value.value() == x) << record_to_json_text(x);
  const std::string text = record_to_json_text(x);
  auto by_text = record_from_json_text<T>(text);
  ASSERT_TRUE(by_text.ok()) << by_text.error().text() << " in " << text;
  EXPECT_TRUE(by_text.value() == x) << text;
}

Color rgb(float r, float g, float b) {
  return Color{ColorMode::Rgb, r, g, b, 0, 1};
}

Fill gradient_fill() {
  Fill::Gradient g;
  g.stops = {{0.0f, rgb(1, 0, 0)}, {1.0f, rgb(0, 0, 1)}};
  g.opacity_stops = {{0.0f, 1.0f}, {1.0f, 0.25f}};
  g.midpoints = {0.3f};
  g.offset = {0.1f, -0.2f};
  g.dither = true;
  return Fill{g};
}

Path triangle() {
  Path p;
  Subpath s;
  s.closed = true;
  for (Point pt : {Point{0, 0}, Point{10.5, 0}, Point{5, 8.25}})
    s.knots.push_back(Knot{pt, pt, pt, false});
  s.op = PathOp::Subtract;
  p.subpaths.push_back(s);
  p.fill_rule = FillRule::EvenOdd;
  return p;
}

SharedBytes bytes(std::initializer_list<std::uint8_t> b) {
  return SharedBytes(Bytes(b));
}

}  // namespace

// ---- round trips -----------------------------------------------------------

TEST(RecordJson, ShapeStrokeAndLiveShapesRoundTrip) {
  ShapeStroke s;
  s.width = 2.5f;
  s.paint = gradient_fill();
  s.opacity = 0.75f;
  s.align = StrokeAlign::Outside;
  s.cap = LineCap::Square;
  s.join = LineJoin::Bevel;
  s.miter_limit = 7.0f;
  s.dashes = {4.0f, 2.5f};
  s.dash_offset = 1.0f;
  expect_round_trip(s);
  s.paint = Fill{Fill::Pattern{"Stone", 2.0f, "p1", 30.0f, false, {1.0f, 2.0f}}};
  s.dashes.clear();
  expect_round_trip(s);

  for (const LiveShape& ls : {LiveShape{LiveShape::Rect{{1, 2, 30, 40}, {5, 5, 0, 2.5}}},
                              LiveShape{LiveShape::Ellipse{{-1, -2, 3, 4}}},
                              LiveShape{LiveShape::Polygon{{0, 0, 10, 10}, 7, 0.5}},
                              LiveShape{LiveShape::Line{{0, 0}, {100, -50.5}, 3}}}) {
    expect_round_trip(ls);
  }
}

TEST(RecordJson, LayerOptionRecordsRoundTrip) {
  expect_round_trip(Locks{true, false, true, false, true});
  expect_round_trip(LabelColor::Seafoam);
  expect_round_trip(AdvancedBlending{Knockout::Deep, true, false, false, true, true});
  BlendIf bi;
  blend_if_set_range(bi, 2, {BlendRange{{10, 20}, {200, 255}}, BlendRange{{0, 0}, {128, 255}}});
  expect_round_trip(bi);
  VectorMask vm;
  vm.path = triangle();
  vm.enabled = false;
  vm.density = 0.5f;
  vm.feather = 3.0f;
  expect_round_trip(vm);
}

TEST(RecordJson, DocumentRecordsRoundTrip) {
  expect_round_trip(Artboard{{0, 0, 800, 600}, {ArtboardBackground::Transparent{}}, "Web"});
  expect_round_trip(
      Artboard{{-5, 0, 5, 10}, {ArtboardBackground::Custom{rgb(0.5f, 0.25f, 1)}}, ""});

  Effects fx;
  fx.enabled = false;
  LayerComp comp;
  comp.name = "Layer Comp 1";
  comp.comment = "first";
  comp.id = 7;
  comp.apply_position = false;
  comp.states.push_back(CompState{42, false, std::array<std::int32_t, 2>{-3, 4},
                                  CompAppearance{BlendMode::Multiply, 0.5f, 0.25f, fx}});
  comp.states.push_back(CompState{43, true, std::nullopt, std::nullopt});
  expect_round_trip(comp);

  Slice slice;
  slice.id = 3;
  slice.groupId = 1;
  slice.origin = SliceOrigin::Auto;
  slice.name = "hero";
  slice.kind = SliceKind::NoImage;
  slice.url = "https://example.invalid/";
  slice.cellTextIsHtml = true;
  slice.cellText = "<b>x</b>";
  slice.horizontalAlign = 2;
  slice.background = std::array<std::uint8_t, 4>{255, 1, 2, 3};
  slice.outsets = {-1, 2, -3, 4};
  slice.rect = {20, 20, 60, 60};
  expect_round_trip(Slices{"group", {slice, Slice{}}});

  Measurement m;
  m.ruler = Ruler{{0, 0}, {10, 5}, std::array<double, 2>{3, 3}};
  m.scale = MeasurementScale{2.5, 1.0, "mm"};
  m.count_groups.push_back(CountGroup{});
  m.count_groups[0].points = {{1, 2}, {3.5, 4}};
  m.active_count_group = 5;
  expect_round_trip(m);

  Note note;
  note.author = "Ann";
  note.text = "fix";
  note.position = {5, 6};
  note.popup = {1, 2, 3, 4};
  note.open = true;
  note.modified = "2024-01-01";
  expect_round_trip(note);

  expect_round_trip(Timeline{24.0f, 100, 3, 10, 90});
  expect_round_trip(GlobalLight{-30.0f, 60.0f});
  expect_round_trip(ClippingPath{"Path 1", 2.0f});
  expect_round_trip(Guides{{1.5f, 100}, {}});
  expect_round_trip(ColorTable{{{0, 0, 0}, {255, 128, 1}}, std::uint8_t{1}});
  expect_round_trip(Duotone{{DuotoneInk{"Black", {0, 0, 0}, {{0, 0}, {1, 1}}}}, bytes({1, 2, 3})});
  expect_round_trip(Duotone{{}, SharedBytes()});
  expect_round_trip(NamedPath{"Path 1", triangle(), bytes({9})});

  Metadata meta;
  meta.text = {{"Title", "x"}, {"Title", "y"}};
  meta.xmp = "<x/>";
  meta.exif = bytes({0x45, 0x78});
  meta.psd_resources.push_back(PsdResource{1036, "thumb", bytes({1})});
  meta.psd_global_blocks.push_back(
      PsdGlobalBlock{{'8', 'B', 'I', 'M'}, {'P', 'a', 't', 't'}, bytes({})});
  expect_round_trip(meta);

  Variables vars;
  vars.defs.push_back(VariableDef{"show", 5, VarKind{VarKind::Visibility{}}});
  vars.defs.push_back(VariableDef{"title", 6, VarKind{VarKind::TextReplacement{}}});
  vars.defs.push_back(
      VariableDef{"photo", 7,
                  VarKind{VarKind::PixelReplacement{PixelReplacementMethod::Conform,
                                                    PixelReplacementAlign::BottomRight, true}}});
  vars.data_sets.push_back(DataSet{"Set 1",
                                   {DataValue{"show", VarValue{VarValue::Visibility{false}}},
                                    DataValue{"title", VarValue{VarValue::Text{"Hello"}}},
                                    DataValue{"photo", VarValue{VarValue::Pixels{"/tmp/a.png"}}}}});
  vars.active = 0;
  expect_round_trip(vars);
}

TEST(RecordJson, SmartFilterKeepsItsParametersWhole) {
  SmartFilter f{"filter.gaussianBlur", parse(R"({"radius":2.5,"list":[1,-2,null]})"),
                BlendMode::Screen, 0.5f, false};
  auto back = record_from_json_text<SmartFilter>(record_to_json_text(f));
  ASSERT_TRUE(back.ok()) << back.error().text();
  EXPECT_EQ(back.value().command, f.command);
  EXPECT_EQ(back.value().params, f.params);
  EXPECT_EQ(back.value().blend, BlendMode::Screen);
  EXPECT_EQ(back.value().opacity, 0.5f);
  EXPECT_FALSE(back.value().visible);
}

// ---- written forms ---------------------------------------------------------

TEST(RecordJson, WrittenForms) {
  // Variants without data are bare names, with data single-key objects;
  // live shapes and variable kinds carry their tag first.
  EXPECT_EQ(record_to_json_text(ArtboardBackground{ArtboardBackground::White{}}), R"("white")");
  EXPECT_EQ(record_to_json_text(ArtboardBackground{ArtboardBackground::Custom{rgb(1, 0, 0)}}),
            R"({"custom":{"alpha":1.0,"c":[1.0,0.0,0.0,0.0],"mode":"Rgb"}})");
  EXPECT_EQ(record_to_json_text(LiveShape{LiveShape::Polygon{{0, 0, 10, 10}, 5, 0.5}}),
            R"({"kind":"polygon","rect":[0.0,0.0,10.0,10.0],"sides":5,"star_ratio":0.5})");
  EXPECT_EQ(record_to_json_text(LiveShape{LiveShape::Line{{0, 1}, {2, 3}, 1}}),
            R"({"kind":"line","from":[0.0,1.0],"to":[2.0,3.0],"weight":1.0})");
  EXPECT_EQ(record_to_json_text(VarKind{VarKind::Visibility{}}), R"({"type":"visibility"})");
  EXPECT_EQ(
      record_to_json_text(AdvancedBlending{}),
      R"({"knockout":"none","blendInterior":false,"blendClipped":true,"transparencyShapes":true,)"
      R"("layerMaskHidesEffects":false,"vectorMaskHidesEffects":false})");
  EXPECT_EQ(record_to_json_text(ColorTable{{{1, 2, 3}}, std::nullopt}),
            R"({"colors":[[1,2,3]],"transparent":null})");
  EXPECT_EQ(record_to_json_text(DataValue{"v", VarValue{VarValue::Visibility{true}}}),
            R"({"kind":"visibility","value":true,"variable":"v"})");
  // A value tree keeps its keys sorted; the tag is one key among the others.
  EXPECT_EQ(av::json::to_string(record_to_json_value(LiveShape{LiveShape::Ellipse{{1, 2, 3, 4}}})),
            R"({"kind":"ellipse","rect":[1.0,2.0,3.0,4.0]})");
}

TEST(RecordJson, NonFiniteNumbersAreWrittenAsNullAndRefused) {
  // JSON has no NaN or infinity: such a value is written as null, which no
  // number field takes back. Nothing else in the record changes that.
  ShapeStroke s;
  s.width = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(record_to_json_value(s).find("width")->kind(), av::json::Kind::Null);
  auto back = record_from_json_text<ShapeStroke>(record_to_json_text(s));
  ASSERT_FALSE(back.ok());
  EXPECT_EQ(back.error().text(), "invalid type: null, expected f32 at line 1 column 13");

  LiveShape ls{LiveShape::Line{{0, std::numeric_limits<double>::infinity()}, {1, 1}, 1}};
  auto line = record_from_json_value<LiveShape>(record_to_json_value(ls));
  ASSERT_FALSE(line.ok());
  EXPECT_EQ(line.error().text(), "invalid type: null, expected f64");

  // A number beyond the float range reads as an infinity (no range check).
  auto big = record_from_json_value<GlobalLight>(parse(R"({"angle":1e300,"altitude":-1e300})"));
  ASSERT_TRUE(big.ok());
  EXPECT_TRUE(std::isinf(big.value().angle));
  EXPECT_LT(big.value().altitude, 0.0f);
}

// ---- reading: defaults -----------------------------------------------------

TEST(RecordJson, AbsentKeysTakeTheStatedDefaults) {
  // A stroke read from a file defaults to 3 px solid black, centred, with a
  // miter limit of 100 (not the values of a stroke made in memory).
  for (const char* text : {"{}", "[]"}) {
    auto s = record_from_json_value<ShapeStroke>(parse(text));
    ASSERT_TRUE(s.ok()) << s.error().text();
    EXPECT_EQ(s.value().width, 3.0f);
    EXPECT_EQ(s.value().paint, (Fill{Fill::Solid{Color{ColorMode::Rgb, 0, 0, 0, 0, 1}}}));
    EXPECT_EQ(s.value().align, StrokeAlign::Center);
    EXPECT_EQ(s.value().cap, LineCap::Butt);
    EXPECT_EQ(s.value().join, LineJoin::Miter);
    EXPECT_EQ(s.value().miter_limit, 100.0f);
    EXPECT_TRUE(s.value().dashes.empty());  // solid
  }
  auto dashes = record_from_json_value<ShapeStroke>(parse(R"({"dashes":[4,2.5],"width":1})"));
  ASSERT_TRUE(dashes.ok());
  EXPECT_EQ(dashes.value().dashes, (std::vector<float>{4.0f, 2.5f}));

  auto ab = record_from_json_value<AdvancedBlending>(parse(R"(["deep"])"));
  ASSERT_TRUE(ab.ok());
  EXPECT_EQ(ab.value(), (AdvancedBlending{Knockout::Deep, false, true, true, false, false}));

  auto m = record_from_json_value<Measurement>(parse("{}"));
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(m.value(), Measurement{});
  EXPECT_TRUE(measurement_scale_is_default(m.value().scale));

  auto slices = record_from_json_value<Slices>(parse(R"(["web"])"));
  ASSERT_TRUE(slices.ok());
  EXPECT_EQ(slices.value(), (Slices{"web", {}}));

  auto slice = record_from_json_value<Slice>(parse("{}"));
  ASSERT_TRUE(slice.ok());
  EXPECT_EQ(slice.value(), Slice{});
  EXPECT_EQ(slice.value().origin, SliceOrigin::User);

  auto kind = record_from_json_value<VarKind>(parse(R"({"type":"pixelReplacement"})"));
  ASSERT_TRUE(kind.ok());
  EXPECT_EQ(kind.value(), VarKind{VarKind::PixelReplacement{}});
  auto kind_array = record_from_json_value<VarKind>(
      parse(R"(["pixelReplacement","conform","bottomRight",true])"));
  ASSERT_TRUE(kind_array.ok());
  const VarKind conform{VarKind::PixelReplacement{PixelReplacementMethod::Conform,
                                                  PixelReplacementAlign::BottomRight, true}};
  EXPECT_EQ(kind_array.value(), conform);

  // A live shape's tag may be a position (it is read as buffered content).
  auto numeric = record_from_json_value<LiveShape>(parse(R"({"kind":1,"rect":[0,0,1,1]})"));
  ASSERT_TRUE(numeric.ok()) << numeric.error().text();
  EXPECT_EQ(numeric.value().kind(), LiveShape::Kind::Ellipse);
  auto array_form =
      record_from_json_value<LiveShape>(parse(R"(["polygon",[0,0,4,4],4294967295,0.5])"));
  ASSERT_TRUE(array_form.ok()) << array_form.error().text();
  EXPECT_EQ(std::get<LiveShape::Polygon>(array_form.value().shape).sides,
            4294967295u);  // kept as data
}

// ---- reading: errors -------------------------------------------------------

struct ErrorCase {
  const char* text;
  const char* error;
};

TEST(RecordJson, ShapeStrokeErrors) {
  const ErrorCase cases[] = {
      {R"({"width":null})", "invalid type: null, expected f32"},
      {R"({"width":"3"})", "invalid type: string \"3\", expected f32"},
      {R"({"cap":"butt"})", "unknown variant `butt`, expected one of `Butt`, `Round`, `Square`"},
      {R"({"join":"Square"})",
       "unknown variant `Square`, expected one of `Miter`, `Round`, `Bevel`"},
      {R"({"align":{"Center":1}})", "invalid type: integer `1`, expected unit"},
      {R"({"dashes":[4,"2"]})", "invalid type: string \"2\", expected f32"},
      {R"({"dashes":{}})", "invalid type: map, expected a sequence"},
      {R"({"paint":"Solid"})", "invalid type: unit variant, expected newtype variant"},
      {R"({"paint":{"Pattern":{"name":"a"}}})", "missing field `scale`"},
      {R"([1,{"Solid":{"mode":"Rgb","c":[0,0,0,0],"alpha":1}},1,"Center","Butt","Miter",4,[],0,0])",
       "invalid length 10, expected fewer elements in array"},
      {"true", "invalid type: boolean `true`, expected struct ShapeStroke"},
      {"42", "invalid type: integer `42`, expected struct ShapeStroke"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_error<ShapeStroke>(c.text), c.error) << c.text;
}

TEST(RecordJson, LiveShapeErrors) {
  const ErrorCase cases[] = {
      {R"({"rect":[0,0,1,1]})", "missing field `kind`"},
      {"[]", "missing field `kind`"},
      {R"({"kind":"Rect","rect":[0,0,1,1]})",
       "unknown variant `Rect`, expected one of `rect`, `ellipse`, `polygon`, `line`"},
      {R"({"kind":4})", "invalid value: integer `4`, expected variant index 0 <= i < 4"},
      {R"({"kind":true})", "invalid type: boolean `true`, expected variant identifier"},
      {R"({"kind":"rect","rect":[0,0,1,1]})", "missing field `radii`"},
      {R"({"kind":"ellipse","rect":[0,0,1]})", "invalid length 3, expected an array of length 4"},
      {R"({"kind":"ellipse","rect":[0,0,1,1,1]})",
       "invalid length 5, expected 4 elements in sequence"},
      {R"({"kind":"polygon","rect":[0,0,1,1],"sides":4294967296,"star_ratio":0})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"kind":"polygon","rect":[0,0,1,1],"sides":-1,"star_ratio":0})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"kind":"polygon","rect":[0,0,1,1],"sides":5.0,"star_ratio":0})",
       "invalid type: floating point `5.0`, expected u32"},
      {R"(["line",[0,0],[1,1]])",
       "invalid length 2, expected struct variant LiveShape::Line with 3 elements"},
      {R"(["ellipse",[0,0,1,1],2])", "invalid length 2, expected 1 element in sequence"},
      {R"("rect")", "invalid type: string \"rect\", expected internally tagged enum LiveShape"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_error<LiveShape>(c.text), c.error) << c.text;
}

TEST(RecordJson, LayerOptionErrors) {
  EXPECT_EQ(value_error<Locks>("[true,false]"),
            "invalid length 2, expected struct Locks with 5 elements");
  EXPECT_EQ(
      value_error<Locks>(
          R"({"transparency":1,"pixels":false,"position":false,"artboard":false,"all":false})"),
      "invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(value_error<LabelColor>(R"("red")"),
            "unknown variant `red`, expected one of `None`, `Red`, `Orange`, `Yellow`, `Green`, "
            "`Blue`, `Violet`, "
            "`Gray`, `Seafoam`, `Indigo`, `Magenta`, `Fuchsia`");
  EXPECT_EQ(value_error<LabelColor>(R"({"Red":null})"), "ok");
  EXPECT_EQ(value_error<LabelColor>("{}"), "invalid value: map, expected map with a single key");
  EXPECT_EQ(value_error<AdvancedBlending>(R"({"knockout":"Deep"})"),
            "unknown variant `Deep`, expected one of `none`, `shallow`, `deep`");
  EXPECT_EQ(value_error<BlendIf>("{}"), "missing field `ranges`");
  EXPECT_EQ(value_error<BlendIf>("[]"), "invalid length 0, expected struct BlendIf with 1 element");
  EXPECT_EQ(value_error<BlendIf>(R"({"ranges":[[{"black":[0,0],"white":[255,255]}]]})"),
            "invalid length 1, expected an array of length 2");
  EXPECT_EQ(value_error<BlendRange>(R"({"white":[0,256]})"),
            "invalid value: integer `256`, expected u8");
  EXPECT_EQ(value_error<BlendRange>(R"({"white":[0,255]})"), "missing field `black`");
  EXPECT_EQ(value_error<VectorMask>(
                R"({"path":{"subpaths":[]},"enabled":true,"linked":true,"density":1})"),
            "missing field `feather`");
}

TEST(RecordJson, DocumentRecordErrors) {
  EXPECT_EQ(value_error<ArtboardBackground>(R"("custom")"),
            "invalid type: unit variant, expected newtype variant");
  EXPECT_EQ(value_error<ArtboardBackground>(R"("White")"),
            "unknown variant `White`, expected one of `white`, `black`, `transparent`, `custom`");
  EXPECT_EQ(value_error<ArtboardBackground>(R"({"transparent":null})"), "ok");
  EXPECT_EQ(value_error<ArtboardBackground>("7"),
            "invalid type: integer `7`, expected string or map");
  EXPECT_EQ(value_error<Artboard>(R"({"background":"white"})"), "missing field `rect`");
  EXPECT_EQ(value_error<Artboard>(
                R"({"rect":{"x0":0,"y0":0,"x1":2147483648,"y1":1},"background":"white"})"),
            "invalid value: integer `2147483648`, expected i32");
  EXPECT_EQ(value_error<CompState>(R"({"layer":-1,"visible":true})"),
            "invalid value: integer `-1`, expected u64");
  EXPECT_EQ(value_error<CompState>(R"({"layer":1,"visible":true,"position":[1,2,3]})"),
            "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(value_error<LayerComp>(R"({"name":"a","comment":"","states":[],"id":4294967296})"),
            "invalid value: integer `4294967296`, expected u32");
  EXPECT_EQ(value_error<Slices>(R"({"groupName":null})"), "invalid type: null, expected a string");
  EXPECT_EQ(value_error<Slices>(R"(["", [], 3])"),
            "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(value_error<Slice>(R"({"origin":"layer"})"),
            "unknown variant `layer`, expected `auto` or `user`");
  EXPECT_EQ(value_error<Slice>(R"({"outsets":null})"),
            "invalid type: null, expected an array of length 4");
  EXPECT_EQ(value_error<Slice>(R"({"background":[255,0,0]})"),
            "invalid length 3, expected an array of length 4");
  EXPECT_EQ(value_error<Measurement>(R"({"active_count_group":null})"),
            "invalid type: null, expected usize");
  EXPECT_EQ(value_error<Measurement>(R"({"active_count_group":-1})"),
            "invalid value: integer `-1`, expected usize");
  EXPECT_EQ(value_error<Measurement>(R"({"ruler":null,"scale":{"units":"mm"}})"), "ok");
  EXPECT_EQ(value_error<Measurement>(R"({"scale":null})"),
            "invalid type: null, expected struct MeasurementScale");
  EXPECT_EQ(value_error<Timeline>(R"({"fps":30,"duration":1.0,"current":0,"work_end":1})"),
            "invalid type: floating point `1.0`, expected usize");
  EXPECT_EQ(value_error<Timeline>(
                R"({"fps":30,"duration":18446744073709551615,"current":0,"work_end":1})"),
            "ok");
  EXPECT_EQ(value_error<Timeline>(R"({"fps":30,"duration":1,"current":0})"),
            "missing field `work_end`");
  EXPECT_EQ(value_error<ColorTable>(R"({"colors":[[0,0]]})"),
            "invalid length 2, expected an array of length 3");
  EXPECT_EQ(value_error<ColorTable>(R"({"colors":[],"transparent":256})"),
            "invalid value: integer `256`, expected u8");
  EXPECT_EQ(value_error<Duotone>(R"({"inks":[],"psd_raw":[1,-2]})"),
            "invalid value: integer `-2`, expected u8");
  EXPECT_EQ(value_error<Duotone>(R"({"inks":[],"psd_raw":"AQI="})"),
            "invalid type: string \"AQI=\", expected a sequence");
  EXPECT_EQ(value_error<Metadata>(R"({"psd_resources":[]})"), "missing field `psd_global_blocks`");
  EXPECT_EQ(value_error<Metadata>(
                R"({"psd_resources":[{"id":65536,"name":"","data":[]}],"psd_global_blocks":[]})"),
            "invalid value: integer `65536`, expected u16");
  EXPECT_EQ(value_error<Note>(R"({"popup":[0,0,0]})"),
            "invalid length 3, expected an array of length 4");
  EXPECT_EQ(value_error<CountGroup>(R"({"color":{"mode":"Rgb","c":[1,0,0,0]}})"),
            "missing field `alpha`");
}

TEST(RecordJson, VariableErrors) {
  EXPECT_EQ(value_error<Variables>("null"), "invalid type: null, expected struct Variables");
  EXPECT_EQ(value_error<Variables>(R"({"active":1.0})"),
            "invalid type: floating point `1.0`, expected usize");
  EXPECT_EQ(value_error<VarKind>(R"({"method":"fit"})"), "missing field `type`");
  EXPECT_EQ(value_error<VarKind>(R"({"type":"pixels"})"),
            "unknown variant `pixels`, expected one of `visibility`, `textReplacement`, "
            "`pixelReplacement`");
  EXPECT_EQ(value_error<VarKind>(R"({"type":2})"),
            "invalid type: integer `2`, expected variant identifier");
  EXPECT_EQ(value_error<VarKind>(R"(["visibility",1])"),
            "invalid length 1, expected 0 elements in sequence");
  EXPECT_EQ(value_error<VarKind>(R"({"type":"pixelReplacement","method":"Fit"})"),
            "unknown variant `Fit`, expected one of `fit`, `fill`, `asIs`, `conform`");
  EXPECT_EQ(value_error<VarKind>(R"({"type":"pixelReplacement","method":3})"),
            "invalid type: integer `3`, expected string or map");
  EXPECT_EQ(value_error<VariableDef>(R"(["a",1])"),
            "invalid length 2, expected struct VariableDef with 3 elements");
  EXPECT_EQ(value_error<DataSet>("[]"),
            "invalid length 0, expected struct DataSet with 2 elements");
  EXPECT_EQ(value_error<DataValue>(R"(["v","text","x"])"),
            "invalid type: sequence, expected struct DataValue");
  EXPECT_EQ(value_error<DataValue>(R"({"kind":"text","value":"x"})"), "missing field `variable`");
  EXPECT_EQ(value_error<DataValue>(R"({"variable":"v","value":"x"})"), "missing field `kind`");
  EXPECT_EQ(value_error<DataValue>(R"({"variable":"v","kind":"text"})"), "missing field `value`");
  EXPECT_EQ(value_error<DataValue>(R"({"variable":"v","kind":"visibility","value":"yes"})"),
            "invalid type: string \"yes\", expected a boolean");
  EXPECT_EQ(value_error<DataValue>(R"({"variable":"v","kind":"text","value":1})"),
            "invalid type: integer `1`, expected a string");
  EXPECT_EQ(value_error<DataValue>(R"({"variable":"v","kind":"text","value":"x","extra":[1]})"),
            "ok");
}

TEST(RecordJson, TextErrorsCarryTheirPosition) {
  auto r = record_from_json_text<LiveShape>(R"({"kind":"line","from":[0,0],"to":[1,1]})");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().text(), "missing field `weight` at line 1 column 39");
  auto s = record_from_json_text<ShapeStroke>("{\n  \"cap\": \"butt\"\n}");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(
      s.error().text(),
      "unknown variant `butt`, expected one of `Butt`, `Round`, `Square` at line 2 column 15");
  auto t = record_from_json_text<Slices>(R"({"list":[)");
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(t.error().text(), "EOF while parsing a list at line 1 column 9");
}

TEST(RecordJson, HugeListsAreReadWithoutHugeReservations) {
  // 200,000 count points: the list grows as it is read.
  std::string text = R"({"points":[)";
  for (int i = 0; i < 200000; ++i) text += i ? ",[1,2]" : "[1,2]";
  text += "]}";
  auto g = record_from_json_text<CountGroup>(text);
  ASSERT_TRUE(g.ok()) << g.error().text();
  EXPECT_EQ(g.value().points.size(), 200000u);
}

TEST(RecordJson, OddValuesAreKeptAsData) {
  // The readers check forms, not meanings: a zero-scale pattern, a negative
  // width, an empty dash list and a huge side count are read as given and
  // left to their users (the stroker, live_shape_to_path) to bound.
  auto s = record_from_json_value<ShapeStroke>(parse(
      R"({"width":-2,"dashes":[],"paint":{"Pattern":{"name":"","scale":0,"id":"","angle":0,"link":true,"phase":[0,0]}}})"));
  ASSERT_TRUE(s.ok()) << s.error().text();
  EXPECT_EQ(s.value().width, -2.0f);
  EXPECT_TRUE(s.value().dashes.empty());
  EXPECT_EQ(std::get<Fill::Pattern>(s.value().paint.paint).scale, 0.0f);
  auto p = record_from_json_value<LiveShape>(
      parse(R"({"kind":"polygon","rect":[0,0,0,0],"sides":4294967295,"star_ratio":-1})"));
  ASSERT_TRUE(p.ok()) << p.error().text();
  EXPECT_EQ(std::get<LiveShape::Polygon>(p.value().shape).sides, 4294967295u);
  auto t =
      record_from_json_value<Timeline>(parse(R"({"fps":0,"duration":0,"current":9,"work_end":0})"));
  ASSERT_TRUE(t.ok()) << t.error().text();
  EXPECT_EQ(t.value().current, 9u);
}
