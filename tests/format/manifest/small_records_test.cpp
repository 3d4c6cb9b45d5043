#include <gtest/gtest.h>

#include <string>

#include "format/manifest/manifest_records.h"
#include "format/manifest/manifest_text.h"
#include "json/reader.h"

using namespace av;

namespace {

using Reader = std::string (*)(std::string_view text, json::Source source);

// "ok", or the error of reading the text's value by codec C from the tree or
// as buffered content.
template <typename T, typename C = json::Codec<T>>
std::string read_as(std::string_view text, json::Source source) {
  auto v = json::parse(text);
  if (!v.ok()) return "parse: " + v.error().text();
  auto r = json::from_value<T, C>(std::move(v).value(), source);
  return r.ok() ? "ok" : r.error().message();
}

constexpr auto kTree = json::Source::Tree;
constexpr auto kBuf = json::Source::Buffered;

struct Case {
  const char* what;
  Reader read;
  json::Source source;
  const char* json;
  const char* expected;
};

constexpr Reader kRect = read_as<color::Rect>;
constexpr Reader kSize = read_as<format::SizeM>;
constexpr Reader kPoint = read_as<doc::Point>;
constexpr Reader kAffine = read_as<doc::Affine>;
constexpr Reader kGuides = read_as<doc::Guides, format::GuidesCodec>;
constexpr Reader kLocks = read_as<doc::Locks>;
constexpr Reader kLabel = read_as<doc::LabelColor>;
constexpr Reader kMode = read_as<color::ColorMode>;
constexpr Reader kDepth = read_as<color::SampleDepth, format::SampleDepthCodec>;
constexpr Reader kFormat = read_as<color::PixelFormat, format::PixelFormatCodec>;
constexpr Reader kColor = read_as<color::Color, format::ColorCodec>;
constexpr Reader kWarpStyle = read_as<doc::WarpStyle, format::WarpStyleCodec>;

const Case kCases[] = {
    // Geometry.
    {"rect object", kRect, kTree, R"({"x0":0,"y0":0,"x1":10,"y1":10})", "ok"},
    {"rect array", kRect, kBuf, "[0,0,10,10]", "ok"},
    {"rect inverted", kRect, kTree, "[10,10,0,-2147483648]", "ok"},
    {"rect short", kRect, kTree, "[0,0,10]", "invalid length 3, expected struct Rect with 4 elements"},
    {"rect long tree", kRect, kTree, "[0,0,1,1,5]", "invalid length 5, expected fewer elements in array"},
    {"rect long buffered", kRect, kBuf, "[0,0,1,1,5]", "invalid length 5, expected 4 elements in sequence"},
    {"rect float", kRect, kBuf, R"({"x0":10.0,"y0":0,"x1":1,"y1":1})",
     "invalid type: floating point `10.0`, expected i32"},
    {"rect exponent", kRect, kTree, R"({"x0":1e3,"y0":0,"x1":1,"y1":1})",
     "invalid type: floating point `1000.0`, expected i32"},
    {"rect range", kRect, kTree, "[2147483648,0,0,0]", "invalid value: integer `2147483648`, expected i32"},
    {"rect not a record", kRect, kTree, R"("r")", "invalid type: string \"r\", expected struct Rect"},
    {"size max", kSize, kTree, R"({"width":4294967295,"height":0})", "ok"},
    {"size negative", kSize, kTree, R"({"width":-1,"height":0})", "invalid value: integer `-1`, expected u32"},
    {"point missing y", kPoint, kTree, R"({"x":1})", "missing field `y`"},
    {"point unknown key skipped", kPoint, kBuf, R"({"x":1,"y":2,"z":{"any":["thing"]}})", "ok"},
    {"point integer to float", kPoint, kTree, R"({"x":3,"y":-3})", "ok"},
    {"affine five", kAffine, kBuf, R"({"m":[1,0,0,1,0]})", "invalid length 5, expected an array of length 6"},
    {"affine seven", kAffine, kBuf, R"({"m":[1,0,0,1,0,0,0]})", "invalid length 7, expected 6 elements in sequence"},
    {"affine object", kAffine, kBuf, R"({"m":{}})", "invalid type: map, expected an array of length 6"},
    {"affine array form", kAffine, kBuf, "[[1,0,0,1,0,0]]", "ok"},
    {"affine empty array", kAffine, kBuf, "[]", "invalid length 0, expected struct Affine with 1 element"},
    {"guides", kGuides, kTree, R"({"horizontal":[],"vertical":[12.5,3]})", "ok"},
    {"guides missing", kGuides, kTree, R"({"vertical":[]})", "missing field `horizontal`"},
    {"guides entry", kGuides, kTree, R"({"horizontal":["1"],"vertical":[]})",
     "invalid type: string \"1\", expected f32"},
    // Locks and labels.
    {"locks array", kLocks, kTree, "[true,false,false,false,false]", "ok"},
    {"locks short", kLocks, kTree, "[true,false,false,false]",
     "invalid length 4, expected struct Locks with 5 elements"},
    {"locks missing all", kLocks, kTree,
     R"({"transparency":false,"pixels":false,"position":false,"artboard":false})", "missing field `all`"},
    {"locks number", kLocks, kTree, "[1,false,false,false,false]", "invalid type: integer `1`, expected a boolean"},
    {"locks null", kLocks, kTree, "[null,false,false,false,false]", "invalid type: null, expected a boolean"},
    {"label", kLabel, kTree, R"("Fuchsia")", "ok"},
    {"label object", kLabel, kTree, R"({"Red":null})", "ok"},
    {"label lower", kLabel, kTree, R"("red")",
     "unknown variant `red`, expected one of `None`, `Red`, `Orange`, `Yellow`, `Green`, `Blue`, "
     "`Violet`, `Gray`, `Seafoam`, `Indigo`, `Magenta`, `Fuchsia`"},
    {"label value", kLabel, kTree, R"({"Red":5})", "invalid type: integer `5`, expected unit"},
    {"label empty object tree", kLabel, kTree, R"({"Red":{}})", "invalid type: map, expected unit"},
    {"label empty object buffered", kLabel, kBuf, R"({"Red":{}})", "ok"},
    {"label two keys", kLabel, kTree, R"({"Red":null,"Blue":null})",
     "invalid value: map, expected map with a single key"},
    {"label no key", kLabel, kTree, "{}", "invalid value: map, expected map with a single key"},
    {"label number", kLabel, kTree, "3", "invalid type: integer `3`, expected string or map"},
    // Pixel formats and colours.
    {"mode", kMode, kBuf, R"("Grayscale")", "ok"},
    {"mode upper", kMode, kTree, R"("RGB")",
     "unknown variant `RGB`, expected one of `Bitmap`, `Grayscale`, `Indexed`, `Rgb`, `Cmyk`, `Lab`, "
     "`Multichannel`, `Duotone`"},
    {"depth", kDepth, kTree, R"("F32")", "ok"},
    {"depth unknown", kDepth, kTree, R"("U32")", "unknown variant `U32`, expected one of `U8`, `U16`, `F32`"},
    {"format array", kFormat, kTree, R"(["Rgb","U16",true])", "ok"},
    {"format alpha number", kFormat, kTree, R"(["Rgb","U16",1])", "invalid type: integer `1`, expected a boolean"},
    {"format short", kFormat, kBuf, R"(["Rgb"])", "invalid length 1, expected struct PixelFormat with 3 elements"},
    {"color", kColor, kTree, R"({"mode":"Rgb","c":[1,0,0,0],"alpha":1})", "ok"},
    {"color array", kColor, kBuf, R"(["Rgb",[1.5,-0.2,0,0],1])", "ok"},
    {"color buffered unit object", kColor, kBuf, R"({"mode":{"Rgb":{}},"c":[1,0,0,0],"alpha":1})", "ok"},
    {"color three", kColor, kTree, R"({"mode":"Rgb","c":[1,0,0],"alpha":1})",
     "invalid length 3, expected an array of length 4"},
    {"color five", kColor, kTree, R"({"mode":"Rgb","c":[1,0,0,0,0],"alpha":1})",
     "invalid length 5, expected fewer elements in array"},
    {"color component", kColor, kTree, R"({"mode":"Rgb","c":[1,0,"0",1],"alpha":1})",
     "invalid type: string \"0\", expected f32"},
    {"color no alpha", kColor, kTree, R"({"mode":"Rgb","c":[1,0,0,0]})", "missing field `alpha`"},
    {"color first bad key wins", kColor, kTree, R"({"mode":"Nope","alpha":"x","c":[]})",
     "invalid type: string \"x\", expected f32"},
    // Warp styles.
    {"warp fisheye", kWarpStyle, kBuf, R"("fisheye")", "ok"},
    {"warp flag object", kWarpStyle, kBuf, R"({"flag":{}})", "ok"},
    {"warp flag value", kWarpStyle, kBuf, R"({"flag":1})", "invalid type: integer `1`, expected unit"},
    {"warp index", kWarpStyle, kBuf, "5", "invalid type: integer `5`, expected string or map"},
    {"warp capital", kWarpStyle, kBuf, R"("fishEye")",
     "unknown variant `fishEye`, expected one of `none`, `custom`, `arc`, `arcLower`, `arcUpper`, "
     "`arch`, `bulge`, `shellLower`, `shellUpper`, `flag`, `wave`, `fish`, `rise`, `fisheye`, "
     "`inflate`, `squeeze`, `twist`"},
};

}  // namespace

TEST(ManifestSmallRecords, ReadErrorsByRecordAndSource) {
  for (const Case& c : kCases) {
    EXPECT_EQ(c.read(c.json, c.source), c.expected) << c.what;
  }
}

TEST(ManifestSmallRecords, ValuesRead) {
  auto color = json::from_value<color::Color, format::ColorCodec>(
      json::parse(R"(["Rgb",[1.5,-0.2,0,0],1])").value(), kBuf);
  ASSERT_TRUE(color.ok());
  EXPECT_EQ(color.value().c0, 1.5f);
  EXPECT_EQ(color.value().c1, -0.2f);
  auto fmt = json::from_value<color::PixelFormat, format::PixelFormatCodec>(
      json::parse(R"(["Rgb","U16",true])").value());
  ASSERT_TRUE(fmt.ok());
  EXPECT_EQ(color::pixel_size(fmt.value()), 8u);
  auto style = json::from_value<doc::WarpStyle, format::WarpStyleCodec>(
      json::parse(R"("fish")").value(), kBuf);
  ASSERT_TRUE(style.ok());
  EXPECT_EQ(style.value(), doc::WarpStyle::Fish);
  auto label = json::from_value<doc::LabelColor>(json::parse(R"("Seafoam")").value());
  ASSERT_TRUE(label.ok());
  EXPECT_EQ(static_cast<int>(label.value()), 8);
}

TEST(ManifestSmallRecords, WrittenAtTheirOwnWidth) {
  color::Color c{color::ColorMode::Lab, 0.1f, 0.5f, 0.0f, 0.0f, 1.0f};
  std::string out;
  format::manifest_write<color::Color, format::ColorCodec>(c, out);
  EXPECT_EQ(out,
            "{\n  \"mode\": \"Lab\",\n  \"c\": [\n    0.1,\n    0.5,\n    0.0,\n    0.0\n  ],\n"
            "  \"alpha\": 1.0\n}");
  out.clear();
  format::manifest_write<doc::WarpStyle, format::WarpStyleCodec>(doc::WarpStyle::ArcLower, out);
  EXPECT_EQ(out, "\"arcLower\"");
  out.clear();
  format::manifest_write(doc::Point{10, 2.5}, out);
  EXPECT_EQ(out, "{\n  \"x\": 10.0,\n  \"y\": 2.5\n}");
}
