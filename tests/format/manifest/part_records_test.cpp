// The records the layer and document records hold, read from the parsed
// manifest (the tree) and from buffered content, written back in declaration
// order, and walked by the finite-number guard.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "format/manifest/manifest_text.h"
#include "format/manifest/part_codecs.h"
#include "json/reader.h"

using namespace av;
using namespace av::format;

namespace {

using Reader = std::string (*)(std::string_view text, json::Source source);

// What a read starts from (an adjustment has no empty value).
template <typename T>
T start_value() {
  if constexpr (std::is_same_v<T, doc::Adjustment>) {
    return doc::Adjustment{doc::Adjustment::Invert{}};
  } else {
    return T{};
  }
}

// "ok", or the error of reading the text's value by codec C.
template <typename T, typename C = json::Codec<T>>
std::string read_as(std::string_view text, json::Source source) {
  auto v = json::parse(text);
  if (!v.ok()) return "parse: " + v.error().text();
  auto r = json::from_value_over<T, C>(start_value<T>(), std::move(v).value(), source);
  return r.ok() ? "ok" : r.error().message();
}

template <typename T, typename C = json::Codec<T>>
T read_ok(std::string_view text, json::Source source = json::Source::Tree) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.ok()) << text;
  auto r = json::from_value_over<T, C>(start_value<T>(), std::move(v).value(), source);
  EXPECT_TRUE(r.ok()) << text << ": " << (r.ok() ? "" : r.error().message());
  return r.ok() ? std::move(r).value() : start_value<T>();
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

namespace mc = format::mcodec;
constexpr Reader kPath = read_as<doc::Path, mc::PathM>;
constexpr Reader kComp = read_as<LayerCompM, mc::LayerCompMCodec>;
constexpr Reader kState = read_as<CompStateM, mc::CompStateMCodec>;
constexpr Reader kAppear = read_as<CompAppearanceM, mc::CompAppearanceMCodec>;
constexpr Reader kChannel = read_as<ChannelM, mc::ChannelMCodec>;
constexpr Reader kFill = read_as<doc::Fill, mc::FillM>;
constexpr Reader kGradient = read_as<doc::Gradient, mc::GradientM>;
constexpr Reader kSurface = read_as<SurfaceM>;
constexpr Reader kTile = read_as<TileRef>;
constexpr Reader kVideoSource = read_as<VideoSource, mc::VideoSourceM>;
constexpr Reader kVideo = read_as<VideoDataM, mc::VideoDataMCodec>;
constexpr Reader kFillCache = read_as<FillCacheM, mc::FillCacheMCodec>;
constexpr Reader kMask = read_as<MaskM, mc::MaskMCodec>;
constexpr Reader kVectorMask = read_as<doc::VectorMask, mc::VectorMaskM>;
constexpr Reader kClip = read_as<doc::ClippingPath>;
constexpr Reader kTimeline = read_as<doc::Timeline>;
constexpr Reader kColorTable = read_as<doc::ColorTable, mc::ColorTableM>;
constexpr Reader kDuotone = read_as<doc::Duotone>;
constexpr Reader kPattern = read_as<PatternM, mc::PatternMCodec>;
constexpr Reader kNamedPath = read_as<NamedPathM, mc::NamedPathMCodec>;
constexpr Reader kRuler = read_as<doc::Ruler, mc::RulerM>;
constexpr Reader kMeasure = read_as<doc::Measurement, mc::MeasurementM>;
constexpr Reader kCountGroup = read_as<doc::CountGroup, mc::CountGroupM>;
constexpr Reader kNote = read_as<doc::Note, mc::NoteM>;
constexpr Reader kSlices = read_as<SlicesM, mc::SlicesMCodec>;
constexpr Reader kSlice = read_as<SliceM, mc::SliceMCodec>;
constexpr Reader kSmartFilter = read_as<doc::SmartFilter>;
constexpr Reader kVariables = read_as<doc::Variables, mc::VariablesM>;
constexpr Reader kVarDef = read_as<doc::VariableDef>;
constexpr Reader kDataValue = read_as<doc::DataValue>;
constexpr Reader kDataSet = read_as<doc::DataSet>;
constexpr Reader kAdvanced = read_as<doc::AdvancedBlending>;
constexpr Reader kBlendIf = read_as<doc::BlendIf>;
constexpr Reader kBlend = read_as<color::BlendMode>;
constexpr Reader kAdjust = read_as<doc::Adjustment, mc::AdjustmentM>;
constexpr Reader kLevelsChannel = read_as<doc::LevelsChannel>;
constexpr Reader kCap = read_as<doc::LineCap>;
constexpr Reader kWarp = read_as<doc::Warp, mc::WarpM>;
constexpr Reader kStroke = read_as<doc::ShapeStroke, mc::ShapeStrokeM>;
constexpr Reader kBackground = read_as<doc::ArtboardBackground, mc::ArtboardBackgroundM>;
constexpr Reader kJoin = read_as<doc::LineJoin>;

#define SURF R"({"format":{"mode":"Rgb","sample":"U8","alpha":false},"default":"ffffff","tiles":[]})"
#define COLOR R"({"mode":"Rgb","c":[1,0,0,0],"alpha":1})"
#define APPEAR R"({"blend":"Normal","opacity":1,"fill_opacity":1,"effects":{"enabled":true,"items":[]}})"
#define LC R"({"in_black":0,"in_white":1,"gamma":1,"out_black":0,"out_white":1})"

const Case kCases[] = {
    // Paths.
    {"path empty object", kPath, kTree, R"({"subpaths":[]})", "ok"},
    {"path nested array", kPath, kTree, "[[]]", "ok"},
    {"path empty array", kPath, kTree, "[]", "invalid length 0, expected struct Path with 3 elements"},
    {"path too long", kPath, kTree, R"([[],"EvenOdd",true,1])",
     "invalid length 4, expected fewer elements in array"},
    {"path too long buffered", kPath, kBuf, R"([[],"EvenOdd",true,1])",
     "invalid length 4, expected 3 elements in sequence"},
    {"path no subpaths", kPath, kTree, R"({"fill_rule":"EvenOdd"})", "missing field `subpaths`"},
    {"path flatness skipped", kPath, kTree, R"({"subpaths":[],"flatness":2})", "ok"},
    {"fill rule case", kPath, kTree, R"({"subpaths":[],"fill_rule":"evenodd"})",
     "unknown variant `evenodd`, expected `NonZero` or `EvenOdd`"},
    {"subpath without closed", kPath, kTree, R"({"subpaths":[{"knots":[]}]})",
     "missing field `closed`"},
    {"subpath op join", kPath, kTree, R"({"subpaths":[{"closed":true,"knots":[],"op":"Join"}]})",
     "ok"},
    {"subpath op unknown", kPath, kTree, R"({"subpaths":[[false,[],"join"]]})",
     "unknown variant `join`, expected one of `Combine`, `Subtract`, `Intersect`, `Exclude`, `Join`"},
    {"subpath one element", kPath, kTree, R"({"subpaths":[[false]]})",
     "invalid length 1, expected struct Subpath with 3 elements"},
    {"knot arrays", kPath, kTree, R"({"subpaths":[[true,[[[0,0],[0,0],[1,1]]]]]})", "ok"},
    {"knot two points", kPath, kTree, R"({"subpaths":[[true,[[[0,0],[0,0]]]]]})",
     "invalid length 2, expected struct Knot with 4 elements"},
    {"knot missing in_ctrl", kPath, kTree, R"({"subpaths":[[true,[{"anchor":{"x":1,"y":2}}]]]})",
     "missing field `in_ctrl`"},
    {"inverted as number", kPath, kTree, R"({"subpaths":[],"inverted":1})",
     "invalid type: integer `1`, expected a boolean"},

    // Layer comps.
    {"comp without comment", kComp, kTree,
     R"({"id":1,"name":"A","apply_visibility":true,"apply_position":true,"apply_appearance":true})",
     "ok"},
    {"comp null comment", kComp, kTree,
     R"({"id":1,"name":"A","comment":null,"apply_visibility":true,"apply_position":true,"apply_appearance":true})",
     "invalid type: null, expected a string"},
    {"comp missing two", kComp, kTree, R"({"id":1,"name":"A","apply_visibility":true})",
     "missing field `apply_position`"},
    {"comp empty array", kComp, kTree, "[]",
     "invalid length 0, expected struct LayerCompM with 7 elements"},
    {"comp two elements", kComp, kTree, R"([1,"A"])",
     "invalid length 3, expected struct LayerCompM with 7 elements"},
    {"comp four elements", kComp, kTree, R"([1,"A","",true])",
     "invalid length 4, expected struct LayerCompM with 7 elements"},
    {"comp six elements", kComp, kTree, R"([1,"A","",true,true,true])", "ok"},
    {"comp eight elements", kComp, kTree, R"([1,"A","",true,true,true,[],0])",
     "invalid length 8, expected fewer elements in array"},
    {"comp null", kComp, kTree, "null", "invalid type: null, expected struct LayerCompM"},
    {"comp negative id", kComp, kTree, R"([-1,"A","",true,true,true])",
     "invalid value: integer `-1`, expected u32"},
    {"state layer only", kState, kTree, R"({"layer":7})", "ok"},
    {"state array layer only", kState, kTree, "[7]", "ok"},
    {"state empty array", kState, kTree, "[]",
     "invalid length 0, expected struct CompStateM with 4 elements"},
    {"state five", kState, kTree, "[7,null,null,null,1]",
     "invalid length 5, expected fewer elements in array"},
    {"state no layer", kState, kTree, R"({"visible":true})", "missing field `layer`"},
    {"state visible yes", kState, kTree, R"({"layer":1,"visible":"yes"})",
     "invalid type: string \"yes\", expected a boolean"},
    {"position short", kState, kTree, R"({"layer":1,"position":[10]})",
     "invalid length 1, expected an array of length 2"},
    {"position long", kState, kTree, R"({"layer":1,"position":[1,2,3]})",
     "invalid length 3, expected fewer elements in array"},
    {"position object", kState, kTree, R"({"layer":1,"position":{"x":1,"y":2}})",
     "invalid type: map, expected an array of length 2"},
    {"position float", kState, kTree, R"({"layer":1,"position":[1.5,2]})",
     "invalid type: floating point `1.5`, expected i32"},
    {"position out of range", kState, kTree, R"({"layer":1,"position":[2147483648,0]})",
     "invalid value: integer `2147483648`, expected i32"},
    {"appearance no effects", kAppear, kTree, R"({"blend":"Normal","opacity":1,"fill_opacity":1})",
     "missing field `effects`"},
    {"appearance no opacity no effects", kAppear, kTree, R"({"blend":"Normal","fill_opacity":1})",
     "missing field `opacity`"},
    {"appearance short", kAppear, kTree, R"(["Normal",1,1])",
     "invalid length 3, expected struct CompAppearanceM with 4 elements"},
    {"appearance opacity text", kAppear, kTree,
     R"({"blend":"Normal","opacity":"1","fill_opacity":1,"effects":{"enabled":true,"items":[]}})",
     "invalid type: string \"1\", expected f32"},
    {"appearance negative opacity", kAppear, kTree,
     R"({"blend":"Normal","opacity":-0.5,"fill_opacity":1,"effects":{"enabled":true,"items":[]}})",
     "ok"},
    {"appearance in state", kState, kTree, R"({"layer":1,"appearance":)" APPEAR "}", "ok"},

    // Channels.
    {"channel minimal", kChannel, kTree, R"({"name":"Alpha 1","surface":)" SURF "}", "ok"},
    {"channel two elements", kChannel, kTree, R"(["Alpha 1",)" SURF "]",
     "invalid length 2, expected struct ChannelM with 6 elements"},
    {"channel three elements", kChannel, kTree, R"(["Alpha 1",)" SURF ",null]", "ok"},
    {"channel seven elements", kChannel, kTree,
     R"(["Alpha 1",)" SURF ",null," COLOR R"(,0.5,"maskedAreas",1])",
     "invalid length 7, expected fewer elements in array"},
    {"channel no name", kChannel, kTree, R"({"surface":)" SURF "}", "missing field `name`"},
    {"channel empty", kChannel, kTree, "{}", "missing field `name`"},
    {"channel opacity text", kChannel, kTree, R"({"name":"A","surface":)" SURF R"(,"opacity":"1"})",
     "invalid type: string \"1\", expected f32"},
    {"channel indicates case", kChannel, kTree,
     R"({"name":"A","surface":)" SURF R"(,"indicates":"SelectedAreas"})",
     "unknown variant `SelectedAreas`, expected `maskedAreas` or `selectedAreas`"},
    {"channel indicates object", kChannel, kTree,
     R"({"name":"A","surface":)" SURF R"(,"indicates":{"selectedAreas":null}})", "ok"},
    {"channel indicates object with data", kChannel, kTree,
     R"({"name":"A","surface":)" SURF R"(,"indicates":{"selectedAreas":1}})",
     "invalid type: integer `1`, expected unit"},
    {"spot", kChannel, kTree, R"({"name":"A","surface":)" SURF R"(,"spot":[)" COLOR ",0.5]}", "ok"},
    {"spot colour only", kChannel, kTree, R"({"name":"A","surface":)" SURF R"(,"spot":[)" COLOR "]}",
     "invalid length 1, expected a tuple of size 2"},
    {"spot solidity text", kChannel, kTree,
     R"({"name":"A","surface":)" SURF R"(,"spot":[)" COLOR R"(,"0.5"]})",
     "invalid type: string \"0.5\", expected f32"},

    // Fills and gradients.
    {"fill solid", kFill, kTree, R"({"Solid":)" COLOR "}", "ok"},
    {"fill solid bare", kFill, kTree, R"("Solid")",
     "invalid type: unit variant, expected newtype variant"},
    {"fill gradient bare", kFill, kTree, R"("Gradient")",
     "invalid type: unit variant, expected struct variant"},
    {"fill two keys", kFill, kTree, R"({"Solid":)" COLOR R"(,"Pattern":{}})",
     "invalid value: map, expected map with a single key"},
    {"fill lower case", kFill, kTree, R"({"solid":)" COLOR "}",
     "unknown variant `solid`, expected one of `Solid`, `Gradient`, `Pattern`"},
    {"fill number", kFill, kTree, "3", "invalid type: integer `3`, expected string or map"},
    {"fill gradient minimal", kFill, kTree,
     R"({"Gradient":{"stops":[[0,)" COLOR "],[1," COLOR R"(]],"angle":90,"scale":1,"style":"Linear","reverse":false}})",
     "ok"},
    {"fill gradient no reverse", kFill, kTree,
     R"({"Gradient":{"stops":[],"angle":90,"scale":1,"style":"Linear"}})",
     "missing field `reverse`"},
    {"fill gradient style case", kFill, kTree,
     R"({"Gradient":{"stops":[],"angle":90,"scale":1,"style":"linear","reverse":false}})",
     "unknown variant `linear`, expected one of `Linear`, `Radial`, `Angle`, `Reflected`, `Diamond`"},
    {"fill gradient short array", kFill, kBuf, R"({"Gradient":[[],90,1,"Linear"]})",
     "invalid length 4, expected struct variant Fill::Gradient with 10 elements"},
    {"fill gradient array tree", kFill, kTree, R"({"Gradient":[[],90,1,"Linear",false]})",
     "invalid type: sequence, expected struct variant"},
    {"fill gradient array buffered", kFill, kBuf, R"({"Gradient":[[],90,1,"Linear",false]})", "ok"},
    {"fill stop object", kFill, kTree,
     R"({"Gradient":{"stops":[{"position":0,"color":)" COLOR R"(}],"angle":90,"scale":1,"style":"Linear","reverse":false}})",
     "invalid type: map, expected a tuple of size 2"},
    {"fill pattern minimal", kFill, kTree, R"({"Pattern":{"name":"P","scale":100}})", "ok"},
    {"fill pattern no scale", kFill, kTree, R"({"Pattern":{"name":"P"}})", "missing field `scale`"},
    {"fill pattern short array", kFill, kBuf, R"({"Pattern":["P"]})",
     "invalid length 1, expected struct variant Fill::Pattern with 6 elements"},
    {"effect gradient no offset", kGradient, kTree,
     R"({"stops":[],"opacity_stops":[],"style":"Linear","angle":0,"scale":1,"reverse":false,"align":true})",
     "missing field `offset`"},

    // Surfaces, tiles, video.
    {"surface no tiles", kSurface, kTree, R"({"format":{"mode":"Rgb","sample":"U8","alpha":false},"default":"ff"})",
     "missing field `tiles`"},
    {"surface sample unknown", kSurface, kTree,
     R"({"format":{"mode":"Rgb","sample":"u8","alpha":false},"default":"","tiles":[]})",
     "unknown variant `u8`, expected one of `U8`, `U16`, `F32`"},
    {"surface array", kSurface, kTree, R"([{"mode":"Grayscale","sample":"U16","alpha":true},"ffff",[[0,0,"h"]]])",
     "ok"},
    {"tiles not array", kSurface, kTree, R"({"format":["Rgb","U8",false],"default":"","tiles":null})",
     "invalid type: null, expected a sequence"},
    {"tile keys any order", kTile, kTree, R"({"hash":"h","ty":0,"tx":-1})", "ok"},
    {"tile max", kTile, kTree, R"([2147483647,-2147483648,""])", "ok"},
    {"tile too big", kTile, kTree, R"([2147483648,0,""])",
     "invalid value: integer `2147483648`, expected i32"},
    {"tile float", kTile, kTree, R"([3.0,0,""])", "invalid type: floating point `3.0`, expected i32"},
    {"tile two elements", kTile, kTree, "[0,0]", "invalid length 2, expected struct TileRef with 3 elements"},
    {"tile missing ty and hash", kTile, kTree, R"({"tx":0})", "missing field `ty`"},
    {"tile string", kTile, kTree, R"("0,0")", "invalid type: string \"0,0\", expected struct TileRef"},
    {"video blank", kVideoSource, kTree, R"("Blank")", "ok"},
    {"video blank object", kVideoSource, kTree, R"({"Blank":null})", "ok"},
    {"video unknown", kVideoSource, kTree, R"("Camera")",
     "unknown variant `Camera`, expected `Blank` or `File`"},
    {"video file note", kVideoSource, kTree, R"({"File":{"path":"a.mp4","note":1}})", "ok"},
    {"video file no path", kVideoSource, kTree, R"({"File":{}})", "missing field `path`"},
    {"video file bare", kVideoSource, kTree, R"("File")",
     "invalid type: unit variant, expected struct variant"},
    {"video file null", kVideoSource, kTree, R"({"File":null})",
     "invalid type: null, expected struct variant"},
    {"video file array tree", kVideoSource, kTree, R"({"File":["a.mp4"]})",
     "invalid type: sequence, expected struct variant"},
    {"video file array buffered", kVideoSource, kBuf, R"({"File":["a.mp4"]})", "ok"},
    {"video file empty array buffered", kVideoSource, kBuf, R"({"File":[]})",
     "invalid length 0, expected struct variant VideoSource::File with 1 element"},
    {"video file long array buffered", kVideoSource, kBuf, R"({"File":["a","b"]})",
     "invalid length 2, expected 1 element in sequence"},
    {"video data three", kVideo, kTree, R"([[],"Blank",24])", "ok"},
    {"video data two", kVideo, kTree, R"([[],"Blank"])",
     "invalid length 2, expected struct VideoDataM with 4 elements"},
    {"video show altered null", kVideo, kTree, R"([[],"Blank",24,null])",
     "invalid type: null, expected a boolean"},
    {"video frames bad tile", kVideo, kTree,
     R"({"frames":[{"format":["Rgb","U8",false],"default":"","tiles":[[0,0]]}],"source":"Blank","fps":1})",
     "invalid length 2, expected struct TileRef with 3 elements"},
    {"fill cache surface only", kFillCache, kTree, R"({"surface":)" SURF "}", "missing field `fill`"},
    {"fill cache one element", kFillCache, kTree, R"([{"Solid":)" COLOR "}]",
     "invalid length 1, expected struct FillCacheM with 2 elements"},

    // Warps, strokes and artboard backgrounds (buffered content).
    {"warp minimal", kWarp, kBuf, R"({"style":"arc","bounds":[0,0,100,50]})", "ok"},
    {"warp no bounds", kWarp, kBuf, R"({"style":"arc"})", "missing field `bounds`"},
    {"warp three bounds", kWarp, kBuf, R"({"style":"arc","bounds":[0,0,1]})",
     "invalid length 3, expected an array of length 4"},
    {"warp mesh no points", kWarp, kBuf,
     R"({"style":"custom","bounds":[0,0,1,1],"mesh":{"us":[0,1],"vs":[0,1]}})",
     "missing field `points`"},
    {"warp bad bend before missing style", kWarp, kBuf, R"({"bend":"x"})",
     "invalid type: string \"x\", expected f64"},
    {"mesh point object", kWarp, kBuf,
     R"({"style":"custom","bounds":[0,0,1,1],"mesh":{"us":[],"vs":[],"points":[{"x":0,"y":0}]}})",
     "invalid type: map, expected an array of length 2"},
    {"mesh point three", kWarp, kBuf,
     R"({"style":"custom","bounds":[0,0,1,1],"mesh":{"us":[],"vs":[],"points":[[0,0,0]]}})",
     "invalid length 3, expected 2 elements in sequence"},
    {"warp six elements", kWarp, kBuf, R"(["arc",0,0,0,false,[0,0,1,1]])", "ok"},
    {"warp five elements", kWarp, kBuf, R"(["arc",0,0,0,false])",
     "invalid length 5, expected struct Warp with 7 elements"},
    {"warp capital bend skipped", kWarp, kBuf, R"({"style":"none","bounds":[0,0,1,1],"Bend":"x"})",
     "ok"},
    {"stroke empty", kStroke, kBuf, "{}", "ok"},
    {"stroke empty array", kStroke, kBuf, "[]", "ok"},
    {"stroke width null", kStroke, kBuf, R"({"width":null})", "invalid type: null, expected f32"},
    {"stroke cap case", kStroke, kBuf, R"({"cap":"butt"})",
     "unknown variant `butt`, expected one of `Butt`, `Round`, `Square`"},
    {"stroke dash text", kStroke, kBuf, R"({"dashes":[4,"2"]})",
     "invalid type: string \"2\", expected f32"},
    {"background custom", kBackground, kBuf, R"({"custom":)" COLOR "}", "ok"},
    {"background custom bare", kBackground, kBuf, R"("custom")",
     "invalid type: unit variant, expected newtype variant"},
    {"background capital", kBackground, kBuf, R"("White")",
     "unknown variant `White`, expected one of `white`, `black`, `transparent`, `custom`"},

    // Masks and clipping path.
    {"mask no feather", kMask, kTree, R"({"surface":)" SURF R"(,"enabled":true,"linked":true,"density":1})",
     "missing field `feather`"},
    {"mask no surface no feather", kMask, kTree, R"({"enabled":true,"linked":true,"density":1})",
     "missing field `surface`"},
    {"mask array", kMask, kTree, "[" SURF ",true,false,1,0]", "ok"},
    {"mask four", kMask, kTree, "[" SURF ",true,false,1]",
     "invalid length 4, expected struct MaskM with 5 elements"},
    {"mask six", kMask, kTree, "[" SURF ",true,false,1,0,0]",
     "invalid length 6, expected fewer elements in array"},
    {"mask density text", kMask, kTree, "[" SURF R"(,true,false,"1",0])",
     "invalid type: string \"1\", expected f32"},
    {"mask enabled number", kMask, kTree, "[" SURF ",1,false,1,0]",
     "invalid type: integer `1`, expected a boolean"},
    {"vector mask extra key", kVectorMask, kTree,
     R"({"path":{"subpaths":[]},"enabled":true,"linked":true,"density":-0.5,"feather":0,"invert":true})",
     "ok"},
    {"vector mask string", kVectorMask, kTree, R"("mask")",
     "invalid type: string \"mask\", expected struct VectorMask"},
    {"clipping path", kClip, kTree, R"({"name":"Path 1","flatness":250})", "ok"},
    {"clipping path name number", kClip, kTree, R"({"name":1,"flatness":0})",
     "invalid type: integer `1`, expected a string"},

    // Timeline, colour table, duotone.
    {"timeline array", kTimeline, kTree, "[30,30,0,0,29]", "ok"},
    {"timeline three", kTimeline, kTree, "[30,30,0]",
     "invalid length 4, expected struct Timeline with 5 elements"},
    {"timeline four", kTimeline, kTree, "[30,30,0,0]",
     "invalid length 4, expected struct Timeline with 5 elements"},
    {"timeline six", kTimeline, kTree, "[30,30,0,0,29,1]",
     "invalid length 6, expected fewer elements in array"},
    {"timeline float duration", kTimeline, kTree, R"({"fps":30,"duration":30.0,"current":0,"work_end":1})",
     "invalid type: floating point `30.0`, expected usize"},
    {"timeline negative duration", kTimeline, kTree, R"({"fps":30,"duration":-1,"current":0,"work_end":1})",
     "invalid value: integer `-1`, expected usize"},
    {"timeline no fps no duration", kTimeline, kTree, R"({"current":0})", "missing field `fps`"},
    {"color table colors only", kColorTable, kTree, R"({"colors":[[255,0,0]]})", "ok"},
    {"color table one element", kColorTable, kTree, "[[[255,0,0]]]", "ok"},
    {"color table empty array", kColorTable, kTree, "[]",
     "invalid length 0, expected struct ColorTable with 2 elements"},
    {"color table three", kColorTable, kTree, "[[],null,1]",
     "invalid length 3, expected fewer elements in array"},
    {"palette 256", kColorTable, kTree, R"({"colors":[[256,0,0]]})",
     "invalid value: integer `256`, expected u8"},
    {"palette float", kColorTable, kTree, R"({"colors":[[1.0,0,0]]})",
     "invalid type: floating point `1.0`, expected u8"},
    {"palette two items", kColorTable, kTree, R"({"colors":[[1,0]]})",
     "invalid length 2, expected an array of length 3"},
    {"palette text", kColorTable, kTree, R"({"colors":["#ff0000"]})",
     "invalid type: string \"#ff0000\", expected an array of length 3"},
    {"palette transparent 256", kColorTable, kTree, R"({"colors":[],"transparent":256})",
     "invalid value: integer `256`, expected u8"},
    {"duotone no inks", kDuotone, kTree, R"({"psd_raw":null})", "missing field `inks`"},
    {"duotone raw 300", kDuotone, kTree, R"({"inks":[],"psd_raw":[300]})",
     "invalid value: integer `300`, expected u8"},
    {"duotone ink missing color", kDuotone, kTree, R"({"inks":[{"name":"Black"}]})",
     "missing field `color`"},
    {"duotone ink two colour", kDuotone, kTree, R"({"inks":[["Black",[1,0],[]]]})",
     "invalid length 2, expected an array of length 3"},

    // Patterns and saved paths.
    {"pattern keys any order", kPattern, kTree,
     R"({"surface":)" SURF R"(,"height":4,"width":4294967295,"name":"P","id":"i"})", "ok"},
    {"pattern no id no name", kPattern, kTree, R"({"width":1,"height":1,"surface":)" SURF "}",
     "missing field `id`"},
    {"pattern width too big", kPattern, kTree, R"(["i","P",4294967296,1,)" SURF "]",
     "invalid value: integer `4294967296`, expected u32"},
    {"pattern width float", kPattern, kTree, R"(["i","P",64.0,1,)" SURF "]",
     "invalid type: floating point `64.0`, expected u32"},
    {"pattern four", kPattern, kTree, R"(["i","P",1,1])",
     "invalid length 4, expected struct PatternM with 5 elements"},
    {"named path two", kNamedPath, kTree, R"(["Path 1",{"subpaths":[]}])", "ok"},
    {"named path one", kNamedPath, kTree, R"(["Path 1"])",
     "invalid length 1, expected struct NamedPathM with 3 elements"},
    {"named path no name", kNamedPath, kTree, R"({"path":{"subpaths":[]}})", "missing field `name`"},

    // Measurement, count groups, notes.
    {"ruler two", kRuler, kTree, "[[0,0],[10,20]]", "ok"},
    {"ruler no start no end", kRuler, kTree, R"({"protractor":null})", "missing field `start`"},
    {"ruler one", kRuler, kTree, "[[0,0]]", "invalid length 1, expected struct Ruler with 3 elements"},
    {"point one number", kRuler, kTree, "[[0],[1,1]]", "invalid length 1, expected an array of length 2"},
    {"point three numbers", kRuler, kTree, "[[0,0,0],[1,1]]",
     "invalid length 3, expected fewer elements in array"},
    {"point three numbers buffered", kRuler, kBuf, "[[0,0,0],[1,1]]",
     "invalid length 3, expected 2 elements in sequence"},
    {"point object", kRuler, kTree, R"([{"x":1,"y":2},[1,1]])",
     "invalid type: map, expected an array of length 2"},
    {"point text", kRuler, kTree, R"([["10",0],[1,1]])", "invalid type: string \"10\", expected f64"},
    {"measurement empty", kMeasure, kTree, "[]", "ok"},
    {"measurement active null", kMeasure, kTree, R"({"active_count_group":null})",
     "invalid type: null, expected usize"},
    {"measurement scale null", kMeasure, kTree, R"({"scale":null})",
     "invalid type: null, expected struct MeasurementScale"},
    {"measurement five", kMeasure, kTree, "[{},[],0,null,1]",
     "invalid length 5, expected fewer elements in array"},
    {"count group points null", kCountGroup, kTree, R"({"points":null})",
     "invalid type: null, expected a sequence"},
    {"count group size float", kCountGroup, kTree, R"({"label_size":8.0})",
     "invalid type: floating point `8.0`, expected u32"},
    {"note popup three", kNote, kTree, R"({"popup":[5,6,205]})",
     "invalid length 3, expected an array of length 4"},
    {"note text null", kNote, kTree, R"({"text":null})", "invalid type: null, expected a string"},

    // Slices.
    {"slices empty object", kSlices, kTree, "{}", "ok"},
    {"slices empty array", kSlices, kTree, "[]", "ok"},
    {"slices group null", kSlices, kTree, R"({"groupName":null})",
     "invalid type: null, expected a string"},
    {"slices three", kSlices, kTree, R"(["g",[],1])",
     "invalid length 3, expected fewer elements in array"},
    {"slices number", kSlices, kTree, "1", "invalid type: integer `1`, expected struct Slices"},
    {"slice origin layer", kSlice, kTree, R"({"origin":"layer","layer":3})", "ok"},
    {"slice origin unknown", kSlice, kTree, R"({"origin":"User"})",
     "unknown variant `User`, expected one of `auto`, `layer`, `user`"},
    {"slice kind", kSlice, kTree, R"({"kind":{"noImage":null}})", "ok"},
    {"slice outsets null", kSlice, kTree, R"({"outsets":null})",
     "invalid type: null, expected an array of length 4"},
    {"slice background 256", kSlice, kTree, R"({"background":[255,256,0,0]})",
     "invalid value: integer `256`, expected u8"},
    {"slice name null", kSlice, kTree, R"({"name":null})", "invalid type: null, expected a string"},
    {"slice null", kSlices, kTree, R"({"list":[null]})", "invalid type: null, expected struct Slice"},

    // Smart filters.
    {"smart filter null params", kSmartFilter, kBuf,
     R"({"command":"filter.blur","params":null,"blend":"Normal","opacity":1,"visible":true})", "ok"},
    {"smart filter no visible", kSmartFilter, kBuf,
     R"({"command":"filter.blur","params":{},"blend":"Normal","opacity":1})", "missing field `visible`"},
    {"smart filter four", kSmartFilter, kBuf, R"(["filter.blur",{},"Normal",1])",
     "invalid length 4, expected struct SmartFilter with 5 elements"},
    {"smart filter six", kSmartFilter, kBuf, R"(["filter.blur",{},"Normal",1,true,0])",
     "invalid length 6, expected 5 elements in sequence"},
    {"smart filter blend lower", kSmartFilter, kBuf,
     R"({"command":"c","params":1,"blend":"normal","opacity":1,"visible":true})",
     "unknown variant `normal`, expected one of `PassThrough`, `Normal`, `Dissolve`, `Darken`, "
     "`Multiply`, `ColorBurn`, `LinearBurn`, `DarkerColor`, `Lighten`, `Screen`, `ColorDodge`, "
     "`LinearDodge`, `LighterColor`, `Overlay`, `SoftLight`, `HardLight`, `VividLight`, "
     "`LinearLight`, `PinLight`, `HardMix`, `Difference`, `Exclusion`, `Subtract`, `Divide`, "
     "`Hue`, `Saturation`, `Color`, `Luminosity`"},

    // Blend modes and stroke enumerations.
    {"blend number", kBlend, kTree, "1", "invalid type: integer `1`, expected string or map"},
    {"blend digit", kBlend, kTree, R"("1")",
     "unknown variant `1`, expected one of `PassThrough`, `Normal`, `Dissolve`, `Darken`, "
     "`Multiply`, `ColorBurn`, `LinearBurn`, `DarkerColor`, `Lighten`, `Screen`, `ColorDodge`, "
     "`LinearDodge`, `LighterColor`, `Overlay`, `SoftLight`, `HardLight`, `VividLight`, "
     "`LinearLight`, `PinLight`, `HardMix`, `Difference`, `Exclusion`, `Subtract`, `Divide`, "
     "`Hue`, `Saturation`, `Color`, `Luminosity`"},
    {"blend list", kBlend, kTree, R"(["Normal"])", "invalid type: sequence, expected string or map"},
    {"cap bevel", kCap, kTree, R"("Bevel")", "unknown variant `Bevel`, expected one of `Butt`, `Round`, `Square`"},
    {"join bevel", kJoin, kTree, R"("Bevel")", "ok"},
    {"join empty object buffered", kJoin, kBuf, R"({"Round":{}})", "ok"},
    {"join empty object tree", kJoin, kTree, R"({"Round":{}})", "invalid type: map, expected unit"},

    // Variables.
    {"variables empty object", kVariables, kTree, "{}", "ok"},
    {"variables empty array", kVariables, kTree, "[]", "ok"},
    {"variables null", kVariables, kTree, "null", "invalid type: null, expected struct Variables"},
    {"variables active negative", kVariables, kTree, R"({"active":-1})",
     "invalid value: integer `-1`, expected usize"},
    {"variables active float", kVariables, kTree, R"({"active":1.0})",
     "invalid type: floating point `1.0`, expected usize"},
    {"vardef two", kVarDef, kTree, R"(["v",1])",
     "invalid length 2, expected struct VariableDef with 3 elements"},
    {"vardef no layer", kVarDef, kTree, R"({"name":"v","kind":{"type":"visibility"}})",
     "missing field `layer`"},
    {"vardef negative layer", kVarDef, kTree, R"({"name":"v","layer":-1,"kind":{"type":"visibility"}})",
     "invalid value: integer `-1`, expected u64"},
    {"varkind no type", kVarDef, kTree, R"({"name":"v","layer":1,"kind":{}})", "missing field `type`"},
    {"varkind pixels", kVarDef, kTree, R"({"name":"v","layer":1,"kind":{"type":"pixels"}})",
     "unknown variant `pixels`, expected one of `visibility`, `textReplacement`, `pixelReplacement`"},
    {"varkind number", kVarDef, kTree, R"({"name":"v","layer":1,"kind":{"type":2}})",
     "invalid type: integer `2`, expected variant identifier"},
    {"varkind array", kVarDef, kTree,
     R"({"name":"v","layer":1,"kind":["pixelReplacement","conform","bottomRight",true]})", "ok"},
    {"varkind visibility long", kVarDef, kTree, R"({"name":"v","layer":1,"kind":["visibility",1]})",
     "invalid length 1, expected 0 elements in sequence"},
    {"varkind method number", kVarDef, kTree,
     R"({"name":"v","layer":1,"kind":{"type":"pixelReplacement","method":3}})",
     "invalid type: integer `3`, expected string or map"},
    {"varkind method case", kVarDef, kTree,
     R"({"name":"v","layer":1,"kind":{"type":"pixelReplacement","method":"Fit"}})",
     "unknown variant `Fit`, expected one of `fit`, `fill`, `asIs`, `conform`"},
    {"dataset name only", kDataSet, kTree, R"(["s"])", "ok"},
    {"dataset empty array", kDataSet, kTree, "[]",
     "invalid length 0, expected struct DataSet with 2 elements"},
    {"datavalue kind empty object", kDataValue, kTree,
     R"({"variable":"v","kind":{"pixels":{}},"value":"p.png"})", "ok"},
    {"datavalue kind null object", kDataValue, kTree,
     R"({"variable":"v","kind":{"pixels":null},"value":"p.png"})", "ok"},
    {"datavalue kind with data", kDataValue, kTree,
     R"({"variable":"v","kind":{"pixels":1},"value":"p.png"})",
     "invalid type: integer `1`, expected unit"},
    {"datavalue kind case", kDataValue, kTree, R"({"variable":"v","kind":"Text","value":"x"})",
     "unknown variant `Text`, expected one of `visibility`, `text`, `pixels`"},
    {"datavalue extra key", kDataValue, kTree,
     R"({"variable":"title","kind":"text","value":"Hello","note":1})", "ok"},
    {"datavalue array", kDataValue, kTree, R"(["v","text","x"])",
     "invalid type: sequence, expected struct DataValue"},
    {"datavalue no variable", kDataValue, kTree, R"({"value":true})", "missing field `variable`"},
    {"datavalue no value", kDataValue, kTree, R"({"variable":"v","kind":"text"})",
     "missing field `value`"},
    {"datavalue no kind", kDataValue, kTree, R"({"variable":"v","value":"x"})",
     "missing field `kind`"},
    {"datavalue visibility text", kDataValue, kTree, R"({"variable":"v","value":"x","kind":"visibility"})",
     "invalid type: string \"x\", expected a boolean"},
    {"datavalue text number", kDataValue, kTree, R"({"variable":"v","kind":"text","value":1})",
     "invalid type: integer `1`, expected a string"},

    // Advanced blending and blend-if.
    {"advanced empty array", kAdvanced, kTree, "[]", "ok"},
    {"advanced knockout case", kAdvanced, kTree, R"({"knockout":"Deep"})",
     "unknown variant `Deep`, expected one of `none`, `shallow`, `deep`"},
    {"advanced seven", kAdvanced, kTree, R"(["none",true,true,true,true,true,true])",
     "invalid length 7, expected fewer elements in array"},
    {"advanced string", kAdvanced, kTree, R"("deep")", "invalid type: string \"deep\", expected struct AdvancedBlending"},
    {"blend if empty object", kBlendIf, kTree, "{}", "missing field `ranges`"},
    {"blend if empty array", kBlendIf, kTree, "[]",
     "invalid length 0, expected struct BlendIf with 1 element"},
    {"blend if ranges null", kBlendIf, kTree, R"({"ranges":null})",
     "invalid type: null, expected a sequence"},
    {"blend if one range", kBlendIf, kTree, R"({"ranges":[[{"black":[0,0],"white":[255,255]}]]})",
     "invalid length 1, expected an array of length 2"},
    {"blend range no black", kBlendIf, kTree,
     R"({"ranges":[[{"white":[255,255]},[[0,0],[255,255]]]]})", "missing field `black`"},
    {"blend range level 256", kBlendIf, kTree, R"({"ranges":[[[[0,256],[255,255]],[[0,0],[255,255]]]]})",
     "invalid value: integer `256`, expected u8"},
    {"blend range short", kBlendIf, kTree, R"({"ranges":[[[[0,0]],[[0,0],[255,255]]]]})",
     "invalid length 1, expected struct BlendRange with 2 elements"},

    // Adjustments (read from buffered content).
    {"invert bare", kAdjust, kBuf, R"("Invert")", "ok"},
    {"invert null", kAdjust, kBuf, R"({"Invert":null})", "ok"},
    {"invert empty", kAdjust, kBuf, R"({"Invert":{}})", "ok"},
    {"invert data", kAdjust, kBuf, R"({"Invert":{"a":1}})", "invalid type: map, expected unit"},
    {"invert zero", kAdjust, kBuf, R"({"Invert":0})", "invalid type: integer `0`, expected unit"},
    {"levels bare", kAdjust, kBuf, R"("Levels")", "invalid type: unit variant, expected struct variant"},
    {"levels lower", kAdjust, kBuf, R"({"levels":{}})",
     "unknown variant `levels`, expected one of `BrightnessContrast`, `Levels`, `Curves`, "
     "`Exposure`, `Vibrance`, `HueSaturation`, `ColorBalance`, `BlackWhite`, `PhotoFilter`, "
     "`ChannelMixer`, `ColorLookup`, `Invert`, `Posterize`, `Threshold`, `GradientMap`, "
     "`SelectiveColor`, `Unsupported`"},
    {"two kinds", kAdjust, kBuf, R"({"Levels":{},"Curves":{}})",
     "invalid value: map, expected map with a single key"},
    {"adjustment number", kAdjust, kBuf, "1", "invalid type: integer `1`, expected string or map"},
    {"levels no per_channel", kAdjust, kBuf, R"({"Levels":{"master":)" LC "}}",
     "missing field `per_channel`"},
    {"levels two per_channel", kAdjust, kBuf, R"({"Levels":{"master":)" LC R"(,"per_channel":[)" LC "," LC "]}}",
     "invalid length 2, expected an array of length 3"},
    {"levels space map", kAdjust, kBuf,
     R"({"Levels":[)" LC ",[" LC "," LC "," LC R"(],{"Lab":{}}]})", "ok"},
    {"levels space number", kAdjust, kBuf,
     R"({"Levels":[)" LC ",[" LC "," LC "," LC R"(],1]})", "invalid type: integer `1`, expected string or map"},
    {"levels space upper", kAdjust, kBuf,
     R"({"Levels":[)" LC ",[" LC "," LC "," LC R"(],"RGB"]})",
     "unknown variant `RGB`, expected one of `Rgb`, `Cmyk`, `Lab`"},
    {"levels channel short", kLevelsChannel, kBuf, "[0,1,1,0]",
     "invalid length 4, expected struct LevelsChannel with 5 elements"},
    {"levels channel missing gamma", kLevelsChannel, kBuf, R"({"in_black":0,"in_white":1,"out_black":0})",
     "missing field `gamma`"},
    {"curves minimal", kAdjust, kBuf, R"({"Curves":{"master":[],"per_channel":[[],[],[]]}})", "ok"},
    {"curve point one", kAdjust, kBuf, R"({"Curves":{"master":[[0]],"per_channel":[[],[],[]]}})",
     "invalid length 1, expected struct CurvePoint with 2 elements"},
    {"exposure capital key", kAdjust, kBuf, R"({"Exposure":{"exposure":1.0,"offset":0,"Gamma":2.2}})",
     "missing field `gamma`"},
    {"lut text", kAdjust, kBuf, R"({"ColorLookup":{"name":"n","lut":"abc","size":2}})",
     "invalid type: string \"abc\", expected a sequence"},
    {"hue range no lightness", kAdjust, kBuf,
     R"({"HueSaturation":[0,0,0,false,[{"hue":0,"saturation":0,"bounds":[0,0,0,0]}]]})",
     "missing field `lightness`"},
    {"hue range three bounds", kAdjust, kBuf,
     R"({"HueSaturation":[0,0,0,false,[[0,0,0,[0,0,0]]]]})",
     "invalid length 3, expected an array of length 4"},
    {"hue range short", kAdjust, kBuf, R"({"HueSaturation":[0,0,0,false,[[0,0,0]]]})",
     "invalid length 3, expected struct HueRange with 4 elements"},
    {"hue range string", kAdjust, kBuf, R"({"HueSaturation":[0,0,0,false,["reds"]]})",
     "invalid type: string \"reds\", expected struct HueRange"},
    {"exposure short", kAdjust, kBuf, R"({"Exposure":[1,0]})",
     "invalid length 2, expected struct variant Adjustment::Exposure with 3 elements"},
    {"exposure long", kAdjust, kBuf, R"({"Exposure":[1,0,1,2]})",
     "invalid length 4, expected 3 elements in sequence"},
    {"exposure note", kAdjust, kBuf, R"({"Exposure":{"exposure":1,"offset":0,"gamma":1,"note":2}})", "ok"},
    {"exposure text", kAdjust, kBuf, R"({"Exposure":"x"})", "invalid type: string \"x\", expected struct variant"},
    {"hue saturation five ranges", kAdjust, kBuf,
     R"({"HueSaturation":{"hue":0,"saturation":0,"lightness":0,"colorize":false,"ranges":[[0,0,0,[0,0,0,0]],[0,0,0,[0,0,0,0]],[0,0,0,[0,0,0,0]],[0,0,0,[0,0,0,0]],[0,0,0,[0,0,0,0]]]}})",
     "invalid length 5, expected an array of length 6"},
    {"black white weights only", kAdjust, kBuf, R"({"BlackWhite":[[0,0,0,0,0,0]]})",
     "invalid length 1, expected struct variant Adjustment::BlackWhite with 2 elements"},
    {"black white null tint", kAdjust, kBuf, R"({"BlackWhite":[[0,0,0,0,0,0],null]})", "ok"},
    {"color lookup three", kAdjust, kBuf, R"({"ColorLookup":["name",null,17]})", "ok"},
    {"color lookup one", kAdjust, kBuf, R"({"ColorLookup":["name"]})",
     "invalid length 1, expected struct variant Adjustment::ColorLookup with 5 elements"},
    {"posterize float", kAdjust, kBuf, R"({"Posterize":{"levels":4.0}})",
     "invalid type: floating point `4.0`, expected u32"},
    {"posterize one element", kAdjust, kBuf, R"({"Posterize":[]})",
     "invalid length 0, expected struct variant Adjustment::Posterize with 1 element"},
    {"posterize long", kAdjust, kBuf, R"({"Posterize":[1,2]})",
     "invalid length 2, expected 1 element in sequence"},
    {"threshold integer", kAdjust, kBuf, R"({"Threshold":{"level":128}})", "ok"},
    {"raw empty", kAdjust, kBuf, R"({"Unsupported":{"psd_key":"k","raw":[]}})", "ok"},
    {"raw 256", kAdjust, kBuf, R"({"Unsupported":{"psd_key":"k","raw":[256]}})",
     "invalid value: integer `256`, expected u8"},
    {"raw text", kAdjust, kBuf, R"({"Unsupported":{"psd_key":"k","raw":"00ff"}})",
     "invalid type: string \"00ff\", expected a sequence"},
    {"gradient map empty", kAdjust, kBuf, R"({"GradientMap":{"stops":[],"reverse":false}})", "ok"},
    {"gradient map stop object", kAdjust, kBuf,
     R"({"GradientMap":{"stops":[{"position":0}],"reverse":false}})",
     "invalid type: map, expected a tuple of size 2"},
    {"smallest key reported first", kAdjust, kBuf,
     R"({"Exposure":{"offset":"o","exposure":"e","gamma":1}})",
     "invalid type: string \"e\", expected f32"},
};

TEST(ManifestParts, ReadErrors) {
  for (const Case& c : kCases) {
    EXPECT_EQ(c.read(c.json, c.source), c.expected) << c.what << ": " << c.json;
  }
}

}  // namespace

namespace {

// Writes x, reads the text back, and writes again: the two texts are equal.
template <typename T, typename C>
void expect_round_trip(const T& x, const char* what) {
  std::string first;
  manifest_write<T, C>(x, first);
  auto v = parse_manifest_json(first);
  ASSERT_TRUE(v.ok()) << what;
  auto back = json::from_value_over<T, C>(start_value<T>(), std::move(v).value(),
                                          json::Source::Buffered);
  ASSERT_TRUE(back.ok()) << what << ": " << back.error().message() << "\n" << first;
  std::string second;
  manifest_write<T, C>(back.value(), second);
  EXPECT_EQ(first, second) << what;
}

SurfaceM filled_surface() {
  SurfaceM s;
  s.format = {color::ColorMode::Cmyk, color::SampleDepth::U16, true};
  s.default_pixel = "00ff00ff00ff00ff00ff";
  s.tiles = {{-1, 0, std::string(64, 'a')}, {3, -7, std::string(64, 'b')}};
  return s;
}

doc::Path filled_path() {
  doc::Path p;
  doc::Subpath sp;
  sp.closed = true;
  sp.op = doc::PathOp::Exclude;
  sp.knots = {doc::Knot{{0.5, -1.25}, {1e-7, 3}, {1e16, -0.0}, true},
              doc::Knot{{2, 2}, {2, 2}, {2, 2}, false}};
  p.subpaths = {sp};
  p.fill_rule = doc::FillRule::EvenOdd;
  p.inverted = true;
  return p;
}

CompStateM state_of(std::uint64_t layer) {
  CompStateM s;
  s.layer = layer;
  return s;
}

const color::Color kLab{color::ColorMode::Lab, 0.25f, 0.5f, 0.75f, 0.0f, 0.5f};

TEST(ManifestParts, RoundTripsByteIdentical) {
  expect_round_trip<SurfaceM, json::Codec<SurfaceM>>(filled_surface(), "surface");
  expect_round_trip<doc::Path, mc::PathM>(filled_path(), "path");

  ChannelM ch{"Spot 1", filled_surface(), SpotInk{kLab, 0.3f}, kLab, 0.75f,
              doc::ChannelIndicates::SelectedAreas};
  expect_round_trip<ChannelM, mc::ChannelMCodec>(ch, "channel");

  doc::Fill g{doc::Fill::Gradient{{{0, kLab}, {1, kLab}}, 45, 2, doc::GradientStyle::Diamond, true,
                                  {{0, 1}, {1, 0.5f}}, {0.25f}, {0.1f, -0.2f}, true, false}};
  expect_round_trip<doc::Fill, mc::FillM>(g, "gradient fill");
  doc::Fill pat{doc::Fill::Pattern{"Bubbles", 50, "id-1", 30, false, {3, 4}}};
  expect_round_trip<doc::Fill, mc::FillM>(pat, "pattern fill");
  FillCacheM cache{doc::Fill{doc::Fill::Solid{kLab}}, filled_surface()};
  expect_round_trip<FillCacheM, mc::FillCacheMCodec>(cache, "fill cache");

  VideoDataM video{{filled_surface(), SurfaceM{}}, VideoSource{VideoSource::File{"clip.mp4"}},
                   23.976f, true};
  expect_round_trip<VideoDataM, mc::VideoDataMCodec>(video, "video");
  expect_round_trip<MaskM, mc::MaskMCodec>(MaskM{filled_surface(), false, true, 0.5f, 2},
                                           "mask");
  expect_round_trip<doc::VectorMask, mc::VectorMaskM>(
      doc::VectorMask{filled_path(), true, false, 0.25f, 1.5f}, "vector mask");

  CompStateM full{9, false, std::array<std::int32_t, 2>{-3, 4},
                  CompAppearanceM{color::BlendMode::Multiply, 0.5f, 0.25f, {}}};
  LayerCompM comp{2, "Comp \"1\"", "line\nbreak", true, false, true, {full, state_of(10)}};
  expect_round_trip<LayerCompM, mc::LayerCompMCodec>(comp, "layer comp");

  expect_round_trip<PatternM, mc::PatternMCodec>(PatternM{"p", "Pattern", 7, 9, filled_surface()},
                                                 "pattern");
  expect_round_trip<NamedPathM, mc::NamedPathMCodec>(
      NamedPathM{"Path 1", filled_path(), std::string(64, 'c')}, "named path");

  doc::Measurement m;
  m.ruler = doc::Ruler{{1, 2}, {3, 4}, std::array<double, 2>{5, 6}};
  m.count_groups.push_back(doc::CountGroup{});
  m.count_groups.back().points = {{1.5, 2.5}};
  m.active_count_group = 3;
  m.scale.units = "mm";
  expect_round_trip<doc::Measurement, mc::MeasurementM>(m, "measurement");
  doc::Note note;
  note.text = "hello";
  note.popup = {5, 6, 205, 106};
  expect_round_trip<doc::Note, mc::NoteM>(note, "note");

  SliceM slice;
  slice.origin = SliceOriginM::Layer;
  slice.layer = 4;
  slice.background = std::array<std::uint8_t, 4>{255, 1, 2, 3};
  slice.outsets = {-1, 2, -3, 4};
  expect_round_trip<SlicesM, mc::SlicesMCodec>(SlicesM{"Group", {slice, SliceM{}}}, "slices");

  doc::Warp warp;
  warp.style = doc::WarpStyle::ArcLower;
  warp.bend = 12.5;
  warp.bounds = {0, 0, 10, 20};
  warp.mesh = doc::BezierMesh{{0, 1}, {0, 1}, {{0, 0}, {1, 1}}};
  expect_round_trip<doc::Warp, mc::WarpM>(warp, "warp");
  doc::ShapeStroke stroke = doc::codec::shape_stroke_json_default();
  stroke.dashes = {4, 2.5f};
  stroke.paint = doc::Fill{doc::Fill::Solid{kLab}};
  expect_round_trip<doc::ShapeStroke, mc::ShapeStrokeM>(stroke, "stroke");
  expect_round_trip<doc::ArtboardBackground, mc::ArtboardBackgroundM>(
      doc::ArtboardBackground{doc::ArtboardBackground::Custom{kLab}}, "background");

  doc::ColorTable table{{{255, 0, 0}, {0, 0, 0}}, std::uint8_t{1}};
  expect_round_trip<doc::ColorTable, mc::ColorTableM>(table, "colour table");

  doc::Variables vars;
  vars.defs.push_back(doc::VariableDef{"v", 3, doc::VarKind{doc::VarKind::PixelReplacement{}}});
  vars.data_sets.push_back(doc::DataSet{"s", {doc::DataValue{"v", doc::VarValue::Text{"x"}}}});
  vars.active = 0;
  expect_round_trip<doc::Variables, mc::VariablesM>(vars, "variables");
}

TEST(ManifestParts, AdjustmentsRoundTripEveryKind) {
  using A = doc::Adjustment;
  A::Levels levels;
  levels.space = doc::ChannelSpace::Lab;
  levels.per_channel[1].gamma = 1.5f;
  A::Curves curves;
  curves.master = {{0, 0}, {0.5f, 0.6f}};
  curves.black = {{1, 1}};
  A::ColorLookup lookup;
  lookup.name = "Film";
  lookup.lut = doc::Shared<std::vector<float>>(std::vector<float>{0, 0.5f, 1});
  lookup.size = 2;
  A::BlackWhite bw;
  bw.tint = std::array<float, 3>{1, 0.5f, 0};
  A::GradientMap gmap;
  gmap.stops = {{0, {0, 0, 0}}, {1, {1, 1, 1}}};
  const A kinds[] = {A{A::BrightnessContrast{10, -5, true}}, A{levels}, A{curves},
                     A{A::Exposure{0.5f, 0, 1}}, A{A::Vibrance{1, 2}},
                     A{mc::adjust::hue_saturation_start()}, A{A::ColorBalance{}}, A{bw},
                     A{A::PhotoFilter{}}, A{A::ChannelMixer{}}, A{lookup}, A{A::Invert{}},
                     A{A::Posterize{7}}, A{A::Threshold{0.25f}}, A{gmap}, A{A::SelectiveColor{}},
                     A{A::Unsupported{"blwh", {0, 255, 7}}}};
  for (const A& a : kinds) expect_round_trip<A, mc::AdjustmentM>(a, "adjustment");

  std::string text;
  manifest_write<A, mc::AdjustmentM>(A{A::Invert{}}, text);
  EXPECT_EQ(text, "\"Invert\"");
  text.clear();
  manifest_write<A, mc::AdjustmentM>(A{A::Unsupported{"k", {0, 255}}}, text);
  EXPECT_NE(text.find("\"raw\": [\n      0,\n      255\n    ]"), std::string::npos) << text;
}

TEST(ManifestParts, AbsentKeysTakeTheFormsDefaults) {
  using A = doc::Adjustment;
  const char* kLC = R"({"in_black":0,"in_white":1,"gamma":1,"out_black":0,"out_white":1})";
  auto levels = read_ok<A, mc::AdjustmentM>(std::string(R"({"Levels":{"master":)") + kLC +
                                                R"(,"per_channel":[)" + kLC + "," + kLC + "," +
                                                kLC + "]}}",
                                            kBuf);
  const auto& l = std::get<A::Levels>(levels.params);
  EXPECT_EQ(l.space, doc::ChannelSpace::Rgb);
  EXPECT_EQ(l.black, (doc::LevelsChannel{0, 1, 1, 0, 1}));

  auto hs = read_ok<A, mc::AdjustmentM>(
      R"({"HueSaturation":{"hue":1,"saturation":0,"lightness":0,"colorize":true}})", kBuf);
  const auto& ranges = std::get<A::HueSaturation>(hs.params).ranges;
  EXPECT_EQ(ranges[0].bounds, (std::array<float, 4>{-45, -15, 15, 45}));
  EXPECT_EQ(ranges[5].bounds, (std::array<float, 4>{255, 285, 315, 345}));

  auto lut = read_ok<A, mc::AdjustmentM>(R"({"ColorLookup":["name",null,17]})", kBuf);
  const auto& cl = std::get<A::ColorLookup>(lut.params);
  EXPECT_FALSE(cl.lut);
  EXPECT_EQ(cl.size, 17u);
  EXPECT_FALSE(cl.tetrahedral || cl.dither);

  auto thr = read_ok<A, mc::AdjustmentM>(R"({"Threshold":{"level":1e39}})", kBuf);
  EXPECT_TRUE(std::isinf(std::get<A::Threshold>(thr.params).level));

  auto g = read_ok<doc::Fill, mc::FillM>(
      R"({"Gradient":{"stops":[],"angle":90,"scale":1,"style":"Linear","reverse":false}})");
  const auto& fg = std::get<doc::Fill::Gradient>(g.paint);
  EXPECT_TRUE(fg.align);
  EXPECT_FALSE(fg.dither);
  EXPECT_TRUE(fg.opacity_stops.empty() && fg.midpoints.empty());
  auto p = read_ok<doc::Fill, mc::FillM>(R"({"Pattern":{"name":"N","scale":100}})");
  const auto& fp = std::get<doc::Fill::Pattern>(p.paint);
  EXPECT_TRUE(fp.link);
  EXPECT_EQ(fp.id, "");
  EXPECT_EQ(fp.phase, (std::array<float, 2>{0, 0}));

  auto ch = read_ok<ChannelM, mc::ChannelMCodec>(
      R"(["Alpha 1",{"format":["Grayscale","U8",false],"default":"00","tiles":[]},null])");
  EXPECT_EQ(ch.color, (color::Color{color::ColorMode::Rgb, 1, 0, 0, 0, 1}));
  EXPECT_EQ(ch.opacity, 0.5f);
  EXPECT_EQ(ch.indicates, doc::ChannelIndicates::MaskedAreas);
  EXPECT_FALSE(ch.spot);

  auto comp = read_ok<LayerCompM, mc::LayerCompMCodec>(R"([1,"A","",true,true,true])");
  EXPECT_TRUE(comp.states.empty());
  auto state = read_ok<CompStateM, mc::CompStateMCodec>(R"({"layer":7})");
  EXPECT_FALSE(state.visible || state.position || state.appearance);
  std::string written;
  manifest_write<CompStateM, mc::CompStateMCodec>(state, written);
  EXPECT_EQ(written,
            "{\n  \"layer\": 7,\n  \"visible\": null,\n  \"position\": null,\n  \"appearance\": "
            "null\n}");

  auto stroke = read_ok<doc::ShapeStroke, mc::ShapeStrokeM>("{}", kBuf);
  EXPECT_EQ(stroke, doc::codec::shape_stroke_json_default());
  EXPECT_EQ(stroke.width, 3.0f);
  EXPECT_EQ(stroke.align, doc::StrokeAlign::Center);
  auto warp = read_ok<doc::Warp, mc::WarpM>(R"({"style":"arc","bounds":[0,0,100,50]})", kBuf);
  EXPECT_EQ(warp.style, doc::WarpStyle::Arc);
  EXPECT_FALSE(warp.vertical || warp.mesh);

  auto adv = read_ok<doc::AdvancedBlending>(R"(["deep"])");
  EXPECT_EQ(adv.knockout, doc::Knockout::Deep);
  EXPECT_TRUE(adv.blendClipped && adv.transparencyShapes);
  auto measure = read_ok<doc::Measurement, mc::MeasurementM>(R"([{"units":"mm"}])");
  EXPECT_EQ(measure.scale.pixel_length, 1.0);
  EXPECT_EQ(measure.scale.units, "mm");
  auto vars = read_ok<doc::Variables, mc::VariablesM>(R"({"active":null})");
  EXPECT_FALSE(vars.active);
  auto kind = read_ok<doc::VariableDef>(R"({"name":"v","layer":1,"kind":{"type":"pixelReplacement"}})");
  const auto& pr = std::get<doc::VarKind::PixelReplacement>(kind.kind.kind);
  EXPECT_EQ(pr.align, doc::PixelReplacementAlign::Center);
}

TEST(ManifestParts, WrittenKeysFollowDeclarationOrder) {
  auto comp = read_ok<LayerCompM, mc::LayerCompMCodec>(
      R"({"states":[],"apply_appearance":true,"apply_position":false,"apply_visibility":true,"name":"A","id":3})");
  std::string text;
  manifest_write<LayerCompM, mc::LayerCompMCodec>(comp, text);
  EXPECT_EQ(text,
            "{\n  \"id\": 3,\n  \"name\": \"A\",\n  \"comment\": \"\",\n  \"apply_visibility\": "
            "true,\n  \"apply_position\": false,\n  \"apply_appearance\": true,\n  \"states\": []\n}");
  text.clear();
  manifest_write<color::Color, mc::ColorM>(kLab, text);
  EXPECT_EQ(text.find("\"mode\""), 4u);
  EXPECT_LT(text.find("\"c\""), text.find("\"alpha\""));
  text.clear();
  manifest_write<doc::Path, mc::PathM>(filled_path(), text);
  EXPECT_LT(text.find("\"subpaths\""), text.find("\"fill_rule\""));
  EXPECT_LT(text.find("\"fill_rule\""), text.find("\"inverted\""));
  EXPECT_LT(text.find("\"in_ctrl\""), text.find("\"out_ctrl\""));
  EXPECT_LT(text.find("\"out_ctrl\""), text.find("\"smooth\""));
}

// The path the finite-number walk stops at, running the record's writer.
template <typename T, typename C>
std::string guard_path(const T& x) {
  json::FiniteWalk walk;
  json::Writer w(walk);
  C::write(w, x);
  return walk.failed() ? walk.path() : "finite";
}

// The guard names the first non-finite float by its path, as the writer
// would reach it.
TEST(ManifestParts, FiniteGuardPaths) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  using A = doc::Adjustment;
  A::Levels levels;
  levels.per_channel[1].gamma = nan;
  EXPECT_EQ((guard_path<A, mc::AdjustmentM>(A{levels})), "Levels.per_channel[1].gamma");

  LayerCompM comp{0, "c", "", true, true, true, {state_of(1), state_of(2)}};
  comp.states[1].appearance = CompAppearanceM{color::BlendMode::Normal, nan, 1, {}};
  EXPECT_EQ((guard_path<LayerCompM, mc::LayerCompMCodec>(comp)), "states[1].appearance.opacity");

  ChannelM ch;
  ch.spot = SpotInk{kLab, nan};
  EXPECT_EQ((guard_path<ChannelM, mc::ChannelMCodec>(ch)), "spot[1]");
  ch.spot.reset();
  ch.color.c2 = -inf;
  EXPECT_EQ((guard_path<ChannelM, mc::ChannelMCodec>(ch)), "color.c[2]");

  doc::Fill g{doc::Fill::Gradient{}};
  std::get<doc::Fill::Gradient>(g.paint).midpoints = {0.5f, inf};
  EXPECT_EQ((guard_path<doc::Fill, mc::FillM>(g)), "Gradient.midpoints[1]");

  VideoDataM video;
  video.fps = nan;
  EXPECT_EQ((guard_path<VideoDataM, mc::VideoDataMCodec>(video)), "fps");

  doc::Measurement m;
  m.ruler = doc::Ruler{{0, 0}, {0, std::numeric_limits<double>::infinity()}, std::nullopt};
  EXPECT_EQ((guard_path<doc::Measurement, mc::MeasurementM>(m)), "ruler.end[1]");
  EXPECT_EQ((guard_path<doc::Path, mc::PathM>(filled_path())), "finite");
}

}  // namespace
