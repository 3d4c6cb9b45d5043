#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "format/manifest/manifest_text.h"
#include "format/manifest/manifest_text_records.h"
#include "json/reader.h"
#include "record_test_util.h"

using namespace av;
namespace mtext = format::mtext;

namespace {

using manifest_test::compact;
using manifest_test::read_as;
using manifest_test::written;

// A stand-in for the bundle's surface record: the text content only hands
// its cache to the surface codec it is declared with.
struct SurfaceStub {
  std::string hash;
  friend bool operator==(const SurfaceStub&, const SurfaceStub&) = default;
};
inline constexpr auto kSurfaceStubRecord =
    json::record<SurfaceStub>("SurfaceM", json::required("hash", &SurfaceStub::hash));
using SurfaceStubCodec = json::RecordCodec<kSurfaceStubRecord>;

using TextM = format::TextContentM<SurfaceStub>;
inline constexpr const auto& kTextRecord = mtext::kTextContentRecord<SurfaceStub, SurfaceStubCodec>;
using TextCodec = json::RecordCodec<kTextRecord>;

// Layer content as the layer record holds it: tagged inside by "kind", its
// members read from buffered content.
struct ContentProbe {
  struct Text : TextM {};
  std::variant<Text> value;
  friend bool operator==(const ContentProbe&, const ContentProbe&) = default;
};
inline constexpr auto kContentVariant =
    json::internally_tagged<ContentProbe>("ContentM", "kind", &ContentProbe::value,
                                          json::tag_record<ContentProbe::Text>("text", "Text",
                                                                               kTextRecord))
        .read_as_buffered();
using ContentCodec = json::VariantCodec<kContentVariant>;

using Reader = std::string (*)(std::string_view text, json::Source source);

template <typename T, typename C = json::Codec<T>>
T read_ok(std::string_view text, json::Source source = json::Source::Buffered) {
  auto r = json::from_value<T, C>(json::parse(text).value(), source);
  EXPECT_TRUE(r.ok()) << text << ": " << (r.ok() ? "" : r.error().message());
  return r.ok() ? std::move(r).value() : T{};
}

constexpr auto kTree = json::Source::Tree;
constexpr auto kBuf = json::Source::Buffered;

constexpr Reader kChar = read_as<doc::CharStyle, mtext::CharStyleM>;
constexpr Reader kPara = read_as<doc::ParagraphStyle, mtext::ParagraphStyleM>;
constexpr Reader kRuns = read_as<std::vector<doc::TextRun>, mtext::TextRunsM>;
constexpr Reader kParaRuns = read_as<std::vector<doc::ParagraphRun>, mtext::ParagraphRunsM>;
constexpr Reader kFeatures = read_as<std::vector<doc::FontFeature>>;
constexpr Reader kVariations = read_as<std::vector<doc::FontVariation>>;
constexpr Reader kShape = read_as<doc::TextShape, mtext::TextShapeM>;
constexpr Reader kOrientation = read_as<doc::TextOrientation, mtext::TextOrientationM>;
constexpr Reader kAntialias = read_as<doc::TextAntialias, mtext::TextAntialiasM>;
constexpr Reader kWarp = read_as<doc::TextWarp, mtext::TextWarpM>;
constexpr Reader kCharDefs =
    read_as<std::vector<doc::CharacterStyleDef>,
            json::ListOf<doc::CharacterStyleDef, mtext::CharacterStyleDefM>>;
constexpr Reader kParaDefs = read_as<std::vector<doc::ParagraphStyleDef>,
                                     json::ListOf<doc::ParagraphStyleDef, mtext::ParagraphStyleDefM>>;
constexpr Reader kStyles = read_as<doc::TextStyles, mtext::TextStylesM>;
constexpr Reader kContent = read_as<ContentProbe, ContentCodec>;

#define IDENT R"({"m":[1,0,0,1,0,0]})"
#define BLACK R"({"mode":"Rgb","c":[0,0,0,0],"alpha":1})"
#define TEXT_BASE \
  R"({"kind":"text","text":"Hi","font_family":"Inter","size_pt":24,"color":)" BLACK R"(,"transform":)" IDENT

struct Case {
  const char* what;
  Reader read;
  json::Source source;
  const char* json;
  const char* expected;
};

const Case kCases[] = {
    // Character styles: every key has a default.
    {"char empty object", kChar, kBuf, "{}", "ok"},
    {"char empty array", kChar, kBuf, "[]", "ok"},
    {"char two strings", kChar, kBuf, R"(["Inter","Bold"])", "ok"},
    {"char not a record", kChar, kBuf, R"("Inter")", "invalid type: string \"Inter\", expected struct CharStyle"},
    {"char weight float", kChar, kBuf, R"({"weight":700.0})",
     "invalid type: floating point `700.0`, expected u16"},
    {"char weight range", kChar, kBuf, R"({"weight":70000})",
     "invalid value: integer `70000`, expected u16"},
    {"char italic number", kChar, kBuf, R"({"italic":1})", "invalid type: integer `1`, expected a boolean"},
    {"char size null", kChar, kBuf, R"({"size_pt":null})", "invalid type: null, expected f32"},
    {"char kerning case", kChar, kBuf, R"({"kerning":"metrics"})",
     "unknown variant `metrics`, expected one of `Metrics`, `Optical`, `Off`"},
    {"char kerning object", kChar, kBuf, R"({"kerning":{"Optical":null}})", "ok"},
    {"char caps", kChar, kBuf, R"({"caps":"Small"})",
     "unknown variant `Small`, expected one of `Normal`, `SmallCaps`, `AllCaps`"},
    {"char caps payload", kChar, kBuf, R"({"caps":{"AllCaps":1}})",
     "invalid type: integer `1`, expected unit"},
    {"char colour", kChar, kBuf, R"({"color":{"mode":"Rgb","c":[0,0,0],"alpha":1}})",
     "invalid length 3, expected an array of length 4"},
    {"char style sheet negative", kChar, kBuf, R"({"style_sheet":-1})",
     "invalid value: integer `-1`, expected u32"},
    {"char style sheet null", kChar, kBuf, R"({"style_sheet":null,"leading_pt":null,"language":null})",
     "ok"},
    {"char twenty-six elements", kChar, kBuf,
     R"(["","",null,400,false,12,)" BLACK
     R"(,0,null,0,1,1,false,false,false,false,"Metrics",0,"Normal",true,false,[],[],null,null,1])",
     "invalid length 26, expected 25 elements in sequence"},
    // Paragraph styles: likewise.
    {"para empty", kPara, kBuf, "{}", "ok"},
    {"para centre and indent", kPara, kBuf, R"(["Center",12])", "ok"},
    {"para unknown key", kPara, kBuf, R"({"first_line_indent":3})", "ok"},
    {"para justify", kPara, kBuf, R"({"align":"Justify"})",
     "unknown variant `Justify`, expected one of `Left`, `Center`, `Right`, `JustifyLeft`, "
     "`JustifyCenter`, `JustifyRight`, `JustifyAll`"},
    {"para direction capitals", kPara, kBuf, R"({"direction":"RTL"})",
     "unknown variant `RTL`, expected one of `Auto`, `Ltr`, `Rtl`"},
    {"para align null", kPara, kBuf, R"({"align":null})",
     "invalid type: null, expected string or map"},
    {"para indent null", kPara, kBuf, R"({"first_line_indent_pt":null})",
     "invalid type: null, expected f32"},
    {"para hyphenate number", kPara, kBuf, R"({"hyphenate":1})",
     "invalid type: integer `1`, expected a boolean"},
    {"para space string", kPara, kBuf, R"({"space_before_pt":"6"})",
     "invalid type: string \"6\", expected f32"},
    {"para ten elements", kPara, kBuf, R"(["Left",0,0,0,0,0,1.2,"Auto",false,7])", "ok"},
    {"para eleven elements", kPara, kBuf, R"(["Left",0,0,0,0,0,1.2,"Auto",false,7,0])",
     "invalid length 11, expected 10 elements in sequence"},
    {"para not a record", kPara, kBuf, "true", "invalid type: boolean `true`, expected struct ParagraphStyle"},
    // Runs: lengths are unsigned 64-bit byte counts.
    {"runs", kRuns, kBuf, R"([{"len":0,"style":{}},[18446744073709551615,[]]])", "ok"},
    {"runs object", kRuns, kBuf, R"({"len":1})", "invalid type: map, expected a sequence"},
    {"run string", kRuns, kBuf, R"(["x"])", "invalid type: string \"x\", expected struct TextRun"},
    {"run len negative", kRuns, kBuf, R"([{"len":-1,"style":{}}])",
     "invalid value: integer `-1`, expected u64"},
    {"run len float", kRuns, kBuf, R"([{"len":12.0,"style":{}}])",
     "invalid type: floating point `12.0`, expected u64"},
    {"run no len nor style", kRuns, kBuf, R"([{}])", "missing field `len`"},
    {"run no style", kRuns, kBuf, R"([{"len":1}])", "missing field `style`"},
    {"run of one", kRuns, kBuf, "[[1]]", "invalid length 1, expected struct TextRun with 2 elements"},
    {"run of none", kRuns, kBuf, "[[]]", "invalid length 0, expected struct TextRun with 2 elements"},
    {"run of three", kRuns, kBuf, "[[1,{},0]]", "invalid length 3, expected 2 elements in sequence"},
    {"run style error", kRuns, kBuf, R"([{"len":1,"style":{"weight":-1}}])",
     "invalid value: integer `-1`, expected u16"},
    {"paragraph run of one", kParaRuns, kBuf, "[[1]]",
     "invalid length 1, expected struct ParagraphRun with 2 elements"},
    {"paragraph run style", kParaRuns, kBuf, R"([{"len":1,"style":{"align":"Middle"}}])",
     "unknown variant `Middle`, expected one of `Left`, `Center`, `Right`, `JustifyLeft`, "
     "`JustifyCenter`, `JustifyRight`, `JustifyAll`"},
    // Font features and variations.
    {"features", kFeatures, kBuf, R"([{"tag":"liga","value":1},["liga",65535]])", "ok"},
    {"feature value range", kFeatures, kBuf, R"([{"tag":"liga","value":65536}])",
     "invalid value: integer `65536`, expected u16"},
    {"feature value float", kFeatures, kBuf, R"([{"tag":"liga","value":1.5}])",
     "invalid type: floating point `1.5`, expected u16"},
    {"feature tag null", kFeatures, kBuf, R"([{"tag":null,"value":1}])",
     "invalid type: null, expected a string"},
    {"feature of one", kFeatures, kBuf, R"([["liga"]])",
     "invalid length 1, expected struct FontFeature with 2 elements"},
    {"feature no value", kFeatures, kBuf, R"([{"tag":"liga"}])", "missing field `value`"},
    {"variation", kVariations, kBuf, R"([{"axis":"wght","value":650}])", "ok"},
    {"variation value", kVariations, kBuf, R"([{"axis":"wght","value":"x"}])",
     "invalid type: string \"x\", expected f32"},
    {"variation of one", kVariations, kBuf, R"([["wght"]])",
     "invalid length 1, expected struct FontVariation with 2 elements"},
    // Frame, orientation, anti-aliasing.
    {"shape point", kShape, kBuf, R"("Point")", "ok"},
    {"shape point null", kShape, kBuf, R"({"Point":null})", "ok"},
    {"shape box", kShape, kBuf, R"({"Box":{"x":0,"y":0,"width":-5,"height":0}})", "ok"},
    {"shape box array", kShape, kBuf, R"({"Box":[0,0,200,100]})", "ok"},
    {"shape box no height", kShape, kBuf, R"({"Box":{"x":0,"y":0,"width":1}})",
     "missing field `height`"},
    {"shape box empty", kShape, kBuf, R"({"Box":{}})", "missing field `x`"},
    {"shape box of three", kShape, kBuf, R"({"Box":[0,0,200]})",
     "invalid length 3, expected struct variant TextShape::Box with 4 elements"},
    {"shape box of five", kShape, kBuf, R"({"Box":[0,0,200,100,1]})",
     "invalid length 5, expected 4 elements in sequence"},
    {"shape box bare", kShape, kBuf, R"("Box")", "invalid type: unit variant, expected struct variant"},
    {"shape box number", kShape, kBuf, R"({"Box":3})", "invalid type: integer `3`, expected struct variant"},
    {"shape box value", kShape, kBuf, R"({"Box":{"x":"0","y":0,"width":1,"height":1}})",
     "invalid type: string \"0\", expected f32"},
    {"shape unknown", kShape, kBuf, R"("Frame")", "unknown variant `Frame`, expected `Point` or `Box`"},
    {"orientation", kOrientation, kBuf, R"("Vertical")", "ok"},
    {"orientation lower", kOrientation, kBuf, R"("vertical")",
     "unknown variant `vertical`, expected `Horizontal` or `Vertical`"},
    {"antialias", kAntialias, kBuf, R"("WindowsLcd")", "ok"},
    {"antialias capitals", kAntialias, kBuf, R"("WindowsLCD")",
     "unknown variant `WindowsLCD`, expected one of `None`, `Sharp`, `Crisp`, `Strong`, `Smooth`, "
     "`Windows`, `WindowsLcd`"},
    // The warp.
    {"warp any style", kWarp, kBuf, R"(["bogus",1,0,0,true])", "ok"},
    {"warp no horizontal", kWarp, kBuf,
     R"({"style":"arc","value":1,"horizontal_distortion":0,"vertical_distortion":0})",
     "missing field `horizontal`"},
    {"warp only a distortion", kWarp, kBuf, R"({"style":"arc","value":1,"horizontal_distortion":0})",
     "missing field `vertical_distortion`"},
    {"warp of four", kWarp, kBuf, R"(["arc",1,0,0])",
     "invalid length 4, expected struct TextWarp with 5 elements"},
    {"warp not a record", kWarp, kBuf, "1", "invalid type: integer `1`, expected struct TextWarp"},
    // Text content, after its tag.
    {"content minimal", kContent, kTree, TEXT_BASE "}", "ok"},
    {"content no text nor family", kContent, kTree,
     R"({"kind":"text","size_pt":1,"color":)" BLACK R"(,"transform":)" IDENT "}",
     "missing field `text`"},
    {"content no colour nor transform", kContent, kTree,
     R"({"kind":"text","text":"","font_family":"","size_pt":1})", "missing field `color`"},
    {"content size string", kContent, kTree,
     R"({"kind":"text","text":"","font_family":"","size_pt":"1","color":)" BLACK
     R"(,"transform":)" IDENT "}",
     "invalid type: string \"1\", expected f32"},
    {"content unknown key", kContent, kTree, TEXT_BASE R"(,"stroke":{"any":[1]}})", "ok"},
    {"content warp null", kContent, kTree, TEXT_BASE R"(,"warp":null})", "ok"},
    {"content seven elements", kContent, kTree,
     R"(["text","Hi","Inter",24,)" BLACK "," IDENT ",null,null]", "ok"},
    {"content six elements", kContent, kTree, R"(["text","Hi","Inter",24,)" BLACK "," IDENT ",null]",
     "invalid length 6, expected struct variant ContentM::Text with 13 elements"},
    {"content fourteen elements", kContent, kTree,
     R"(["text","Hi","Inter",24,)" BLACK "," IDENT
     R"(,null,null,[],[],"Point","Horizontal","Smooth",null,1])",
     "invalid length 14, expected 13 elements in sequence"},
    {"content not a record", kContent, kTree, R"({"kind":"text","text":5})",
     "invalid type: integer `5`, expected a string"},
    // Style sheets: every key has a default.
    {"char defs", kCharDefs, kTree, R"([{},{"name":"Body"},[3,"Head"],[]])", "ok"},
    {"char defs object", kCharDefs, kTree, "{}", "invalid type: map, expected a sequence"},
    {"char def number", kCharDefs, kTree, "[5]", "invalid type: integer `5`, expected struct CharacterStyleDef"},
    {"char def of four", kCharDefs, kTree, R"([[1,"a",{},1]])",
     "invalid length 4, expected fewer elements in array"},
    {"char def attrs array", kCharDefs, kTree, R"([{"attrs":[]}])",
     "invalid type: sequence, expected a map"},
    {"char def attrs null", kCharDefs, kTree, R"([{"attrs":null}])", "invalid type: null, expected a map"},
    {"char def id max", kCharDefs, kTree, R"([{"id":4294967295}])", "ok"},
    {"char def id negative", kCharDefs, kTree, R"([{"id":-1}])", "invalid value: integer `-1`, expected u32"},
    {"char def id float", kCharDefs, kTree, R"([{"id":2.0}])", "invalid type: floating point `2.0`, expected u32"},
    {"char def id null", kCharDefs, kTree, R"([{"id":null}])", "invalid type: null, expected u32"},
    {"char def name", kCharDefs, kTree, R"([{"name":5}])", "invalid type: integer `5`, expected a string"},
    {"para defs", kParaDefs, kTree, "[]", "ok"},
    {"para def first fails", kParaDefs, kTree, R"([{"id":4294967296},{}])",
     "invalid value: integer `4294967296`, expected u32"},
    {"para def id fraction", kParaDefs, kTree, R"([{"id":1.5}])",
     "invalid type: floating point `1.5`, expected u32"},
    {"para def not a record", kParaDefs, kTree, R"(["x"])",
     "invalid type: string \"x\", expected struct ParagraphStyleDef"},
    {"styles empty object", kStyles, kTree, "{}", "ok"},
    {"styles empty array", kStyles, kTree, "[]", "ok"},
    {"styles four", kStyles, kTree, R"([[],[],{},5])", "ok"},
    {"styles five", kStyles, kTree, R"([[],[],{},null,1])",
     "invalid length 5, expected fewer elements in array"},
    {"styles null", kStyles, kTree, "null", "invalid type: null, expected struct TextStyles"},
    {"styles basic null", kStyles, kTree, R"({"basic":null})",
     "invalid type: null, expected struct ParagraphStyleDef"},
    {"styles character null", kStyles, kTree, R"({"character":null})",
     "invalid type: null, expected a sequence"},
    {"styles paragraph object", kStyles, kTree, R"({"paragraph":{}})",
     "invalid type: map, expected a sequence"},
    {"styles para attrs", kStyles, kTree, R"({"basic":{"para_attrs":5}})",
     "invalid type: integer `5`, expected a map"},
};

}  // namespace

TEST(ManifestTextRecords, ReadErrorsByRecordAndSource) {
  for (const Case& c : kCases) {
    EXPECT_EQ(c.read(c.json, c.source), c.expected) << c.what;
  }
}

namespace {

doc::CharStyle bold_style() {
  doc::CharStyle s;
  s.font_family = "Inter";
  s.font_style = "Bold";
  s.postscript_name = "Inter-Bold";
  s.weight = 700;
  s.size_pt = 18.5f;
  s.color = {color::ColorMode::Lab, 0.5f, 0.1f, -0.2f, 0.0f, 1.0f};
  s.leading_pt = 22.0f;
  s.kerning = doc::Kerning::Optical;
  s.kern = 2.0f;
  s.caps = doc::Caps::SmallCaps;
  s.features = {{"liga", 1}, {"ss01", 3}};
  s.variations = {{"wght", 650.0f}};
  s.language = "de";
  s.style_sheet = 4;
  return s;
}

// A text layer of three character runs and two paragraphs over text whose
// characters take one to four bytes.
TextM multi_run_text() {
  TextM t;
  t.text = "Grüße, 世界\n🎨";  // 9 + 6 + 1 + 4 bytes
  t.font_family = "Inter";
  t.size_pt = 24.0f;
  t.transform.m = {1.0, 0.0, 0.0, 1.0, 40.0, 60.5};
  t.cache = SurfaceStub{"ab12"};
  t.psd_raw = "0f0f";
  t.runs = {{9, doc::CharStyle{}}, {7, bold_style()}, {4, doc::CharStyle{}}};
  doc::ParagraphStyle centred;
  centred.align = doc::TextAlign::Center;
  centred.auto_leading = 1.5f;
  centred.style_sheet = 3;
  t.paragraphs = {{16, doc::ParagraphStyle{}}, {4, centred}};
  t.shape = doc::TextShape{doc::TextShape::Box{40.0f, 60.0f, 300.0f, 120.0f}};
  t.orientation = doc::TextOrientation::Vertical;
  t.antialias = doc::TextAntialias::None;
  t.warp = doc::TextWarp{"flag", 25.0f, 0.0f, -10.0f, false};
  return t;
}

#define DEFAULT_CHAR                                                                         \
  "{\"font_family\":\"\",\"font_style\":\"\",\"postscript_name\":null,\"weight\":400,"      \
  "\"italic\":false,\"size_pt\":12.0,\"color\":{\"mode\":\"Rgb\",\"c\":[0.0,0.0,0.0,0.0],"   \
  "\"alpha\":1.0},\"tracking\":0.0,\"leading_pt\":null,\"baseline_shift_pt\":0.0,"          \
  "\"horizontal_scale\":1.0,\"vertical_scale\":1.0,\"underline\":false,\"strikethrough\":false," \
  "\"faux_bold\":false,\"faux_italic\":false,\"kerning\":\"Metrics\",\"kern\":0.0,"          \
  "\"caps\":\"Normal\",\"ligatures\":true,\"discretionary_ligatures\":false,\"features\":[],"  \
  "\"variations\":[],\"language\":null}"
#define DEFAULT_PARA                                                                          \
  "{\"align\":\"Left\",\"first_line_indent_pt\":0.0,\"start_indent_pt\":0.0,"                 \
  "\"end_indent_pt\":0.0,\"space_before_pt\":0.0,\"space_after_pt\":0.0,\"auto_leading\":1.2," \
  "\"direction\":\"Auto\",\"hyphenate\":false}"

const char kMultiRunText[] =
    "{\"kind\":\"text\",\"text\":\"Grüße, 世界\\n🎨\",\"font_family\":\"Inter\",\"size_pt\":24.0,"
    "\"color\":{\"mode\":\"Rgb\",\"c\":[0.0,0.0,0.0,0.0],\"alpha\":1.0},"
    "\"transform\":{\"m\":[1.0,0.0,0.0,1.0,40.0,60.5]},\"cache\":{\"hash\":\"ab12\"},"
    "\"psd_raw\":\"0f0f\",\"runs\":[{\"len\":9,\"style\":" DEFAULT_CHAR "},"
    "{\"len\":7,\"style\":{\"font_family\":\"Inter\",\"font_style\":\"Bold\","
    "\"postscript_name\":\"Inter-Bold\",\"weight\":700,\"italic\":false,\"size_pt\":18.5,"
    "\"color\":{\"mode\":\"Lab\",\"c\":[0.5,0.1,-0.2,0.0],\"alpha\":1.0},\"tracking\":0.0,"
    "\"leading_pt\":22.0,\"baseline_shift_pt\":0.0,\"horizontal_scale\":1.0,"
    "\"vertical_scale\":1.0,\"underline\":false,\"strikethrough\":false,\"faux_bold\":false,"
    "\"faux_italic\":false,\"kerning\":\"Optical\",\"kern\":2.0,\"caps\":\"SmallCaps\","
    "\"ligatures\":true,\"discretionary_ligatures\":false,\"features\":[{\"tag\":\"liga\","
    "\"value\":1},{\"tag\":\"ss01\",\"value\":3}],\"variations\":[{\"axis\":\"wght\","
    "\"value\":650.0}],\"language\":\"de\",\"style_sheet\":4}},"
    "{\"len\":4,\"style\":" DEFAULT_CHAR "}],"
    "\"paragraphs\":[{\"len\":16,\"style\":" DEFAULT_PARA "},{\"len\":4,\"style\":{"
    "\"align\":\"Center\",\"first_line_indent_pt\":0.0,\"start_indent_pt\":0.0,"
    "\"end_indent_pt\":0.0,\"space_before_pt\":0.0,\"space_after_pt\":0.0,\"auto_leading\":1.5,"
    "\"direction\":\"Auto\",\"hyphenate\":false,\"style_sheet\":3}}],"
    "\"shape\":{\"Box\":{\"x\":40.0,\"y\":60.0,\"width\":300.0,\"height\":120.0}},"
    "\"orientation\":\"Vertical\",\"antialias\":\"None\",\"warp\":{\"style\":\"flag\","
    "\"value\":25.0,\"horizontal_distortion\":0.0,\"vertical_distortion\":-10.0,"
    "\"horizontal\":false}}";

}  // namespace

TEST(ManifestTextRecords, MultiRunTextWrittenInDeclaredOrder) {
  const ContentProbe content{ContentProbe::Text{multi_run_text()}};
  const std::string text = written<ContentProbe, ContentCodec>(content);
  EXPECT_EQ(compact(text), kMultiRunText);
  // The run lengths cover the text's UTF-8 bytes, written as they are.
  std::uint64_t bytes = 0;
  for (const auto& run : multi_run_text().runs) bytes += run.len;
  EXPECT_EQ(bytes, multi_run_text().text.size());
}

TEST(ManifestTextRecords, MultiRunTextRoundTripsByteForByte) {
  const ContentProbe content{ContentProbe::Text{multi_run_text()}};
  const std::string text = written<ContentProbe, ContentCodec>(content);
  for (const json::Source source : {kTree, kBuf}) {
    auto tree = format::parse_manifest_json(text);
    ASSERT_TRUE(tree.ok());
    auto back = json::from_value<ContentProbe, ContentCodec>(std::move(tree).value(), source);
    ASSERT_TRUE(back.ok()) << back.error().message();
    EXPECT_EQ(back.value(), content);
    EXPECT_EQ((written<ContentProbe, ContentCodec>(back.value())), text);
  }
}

TEST(ManifestTextRecords, AbsentKeysTakeTheirDefaults) {
  // The text content: runs, paragraphs, frame, orientation, anti-aliasing.
  const auto content =
      read_ok<ContentProbe, ContentCodec>(TEXT_BASE R"(,"runs":[[3,["Serif","Italic"]]]})", kTree);
  const TextM& t = std::get<0>(content.value);
  EXPECT_EQ(t.size_pt, 24.0f);
  EXPECT_FALSE(t.cache.has_value());
  EXPECT_FALSE(t.psd_raw.has_value());
  EXPECT_TRUE(t.paragraphs.empty());
  EXPECT_EQ(t.shape, doc::TextShape{});
  EXPECT_EQ(t.orientation, doc::TextOrientation::Horizontal);
  EXPECT_EQ(t.antialias, doc::TextAntialias::Smooth);
  EXPECT_FALSE(t.warp.has_value());
  ASSERT_EQ(t.runs.size(), 1u);
  doc::CharStyle expected;
  expected.font_family = "Serif";
  expected.font_style = "Italic";
  EXPECT_EQ(t.runs[0].style, expected);

  // Kerning mode and kern amount are two fields.
  const auto style = read_ok<doc::CharStyle, mtext::CharStyleM>(
      R"({"kerning":"Optical","kern":-20,"ligatures":false})");
  EXPECT_EQ(style.kerning, doc::Kerning::Optical);
  EXPECT_EQ(style.kern, -20.0f);
  EXPECT_FALSE(style.ligatures);
  EXPECT_EQ(style.weight, 400);

  const auto para = read_ok<doc::ParagraphStyle, mtext::ParagraphStyleM>(R"(["Center",12])");
  EXPECT_EQ(para.align, doc::TextAlign::Center);
  EXPECT_EQ(para.first_line_indent_pt, 12.0f);
  EXPECT_EQ(para.auto_leading, 1.2f);
  EXPECT_FALSE(para.style_sheet.has_value());
  EXPECT_EQ((read_ok<doc::ParagraphStyle, mtext::ParagraphStyleM>(R"({"style_sheet":7})").style_sheet),
            std::optional<std::uint32_t>(7));

  // Style sheets: the basic style's name belongs to the default of the
  // whole record, not to a definition that leaves its name out.
  using Styles = doc::TextStyles;
  const Styles empty = read_ok<Styles, mtext::TextStylesM>("[]", kTree);
  EXPECT_EQ(empty, Styles{});
  EXPECT_EQ(empty.basic.name, "Basic Paragraph");
  EXPECT_EQ((read_ok<Styles, mtext::TextStylesM>(R"({"basic":{}})", kTree).basic),
            doc::ParagraphStyleDef{});
  EXPECT_EQ((read_ok<Styles, mtext::TextStylesM>(R"({"basic":{"name":"B"}})", kTree).basic.name),
            "B");
  const Styles listed = read_ok<Styles, mtext::TextStylesM>(
      R"([[],[{"id":3,"name":"Head"},{"id":3}],[0,"Basic Paragraph",{"align":"Center"}],{"k":[5]}])",
      kTree);
  ASSERT_EQ(listed.paragraph.size(), 2u);
  EXPECT_EQ(listed.paragraph[0].id, 3u);
  EXPECT_EQ(listed.paragraph[1].name, "");
  EXPECT_EQ(json::Value(listed.basic.para_attrs), json::parse(R"({"align":"Center"})").value());
  EXPECT_TRUE(listed.basic.char_attrs.empty());
  EXPECT_EQ(listed.psd_raw, json::parse(R"({"k":[5]})").value());
  EXPECT_FALSE((read_ok<Styles, mtext::TextStylesM>(R"({"psd_raw":null})", kTree).psd_raw));
}

TEST(ManifestTextRecords, StyleSheetsWrittenWithAttributesInByteOrder) {
  doc::ParagraphStyleDef def;
  def.id = 4294967295u;
  def.para_attrs = json::parse(R"({"size":1,"Bold":true,"font":"x"})").value().as_object();
  EXPECT_EQ((written<doc::ParagraphStyleDef, mtext::ParagraphStyleDefM>(def)),
            "{\n  \"id\": 4294967295,\n  \"name\": \"\",\n  \"para_attrs\": {\n"
            "    \"Bold\": true,\n    \"font\": \"x\",\n    \"size\": 1\n  },\n"
            "  \"char_attrs\": {}\n}");
  doc::TextStyles styles;
  styles.character = {{3, "Body", json::parse(R"({"size_pt":36,"font_family":"Inter"})")
                                       .value()
                                       .as_object()}};
  EXPECT_EQ(compact(written<doc::TextStyles, mtext::TextStylesM>(styles)),
            "{\"character\":[{\"id\":3,\"name\":\"Body\",\"attrs\":{\"font_family\":\"Inter\","
            "\"size_pt\":36}}],\"paragraph\":[],\"basic\":{\"id\":0,\"name\":\"Basic Paragraph\","
            "\"para_attrs\":{},\"char_attrs\":{}},\"psd_raw\":null}");
  // A point frame is its bare name.
  EXPECT_EQ((written<doc::TextShape, mtext::TextShapeM>(doc::TextShape{})), "\"Point\"");
}

namespace {
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
}  // namespace

TEST(ManifestTextRecords, GuardNamesTheFirstNonFiniteValueByItsPath) {
  using Edit = void (*)(TextM&);
  struct GuardCase {
    Edit edit;
    const char* path;
  };
  const GuardCase cases[] = {
      {[](TextM&) {}, "<finite>"},
      {[](TextM& t) { t.runs[1].style.leading_pt = kInf; }, "runs[1].style.leading_pt"},
      {[](TextM& t) {
         t.runs[1].style.variations[0].value = kNan;
         t.paragraphs[0].style.auto_leading = kNan;  // written later
       },
       "runs[1].style.variations[0].value"},
      {[](TextM& t) { t.runs[2].style.color.c3 = kNan; }, "runs[2].style.color.c[3]"},
      {[](TextM& t) { t.paragraphs[1].style.space_after_pt = -kInf; },
       "paragraphs[1].style.space_after_pt"},
      {[](TextM& t) { std::get<doc::TextShape::Box>(t.shape.frame).height = kNan; },
       "shape.Box.height"},
      {[](TextM& t) { t.warp->vertical_distortion = kNan; }, "warp.vertical_distortion"},
      {[](TextM& t) { t.transform.m[5] = std::numeric_limits<double>::infinity(); },
       "transform.m[5]"},
  };
  for (const GuardCase& c : cases) {
    TextM t = multi_run_text();
    c.edit(t);
    const auto r = format::manifest_check_finite<TextM, TextCodec>(t);
    EXPECT_EQ(r.ok() ? std::string("<finite>")
                     : r.error().as<format::FormatError::NonFinite>()->path,
              c.path);
  }
}
