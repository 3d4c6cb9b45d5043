// Feeds JSON text to every record reader of the document model: the text
// styles and their patches, colours, gradients, paths, fills, adjustments,
// layer effects, and the declared records (shape strokes, live shapes, layer
// options, artboards, comps, slices, measurement, metadata, variables...),
// from the value tree and straight from the text. What reads must write and
// read back equal.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "doc/document_records.h"
#include "doc/json_forms.h"
#include "doc/record_json.h"
#include "doc/text_style_json.h"
#include "json/reader.h"
#include "json/value.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

template <typename T, typename Write, typename Read>
void round_trip(const T& value, Write&& write, Read&& read) {
  // NaN never comes from JSON; an infinity (a number beyond the float range)
  // is written as null and then refused, which is the documented form.
  auto again = read(write(value));
  if (again.ok()) check(again.value() == value);
}

template <typename T>
void record(std::string_view text, const av::json::Value& v) {
  auto from_value = av::doc::record_from_json_value<T>(v);
  auto from_text = av::doc::record_from_json_text<T>(text);
  for (auto* r : {&from_value, &from_text}) {
    if (!r->ok()) continue;
    const T& x = r->value();
    auto by_value = av::doc::record_from_json_value<T>(av::doc::record_to_json_value(x));
    auto by_text = av::doc::record_from_json_text<T>(av::doc::record_to_json_text(x));
    // Only a non-finite number (written as null) may fail to read back.
    check(by_value.ok() == by_text.ok());
    if constexpr (requires(const T& a) { a == a; }) {
      if (by_value.ok()) check(by_value.value() == x);
      if (by_text.ok()) check(by_text.value() == x);
    }
  }
}

template <typename... T>
void records(std::string_view text, const av::json::Value& v) {
  (record<T>(text, v), ...);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = av::json::parse(text);
  if (!parsed.ok()) {
    // The text readers must fail cleanly too.
    (void)av::doc::record_from_json_text<av::doc::Slices>(text);
    (void)av::doc::record_from_json_text<av::doc::LiveShape>(text);
    return 0;
  }
  const av::json::Value& v = parsed.value();
  using namespace av::doc;

  records<ShapeStroke, LiveShape, Locks, LabelColor, Knockout, AdvancedBlending, BlendRange,
          BlendIf, VectorMask, ArtboardBackground, Artboard, CompAppearance, CompState, LayerComp,
          Slice, Slices, Ruler, MeasurementScale, CountGroup, Measurement, Note, Timeline,
          GlobalLight, ClippingPath, Guides, ColorTable, DuotoneInk, Duotone, NamedPath,
          SmartFilter, PsdResource, PsdGlobalBlock, Metadata, VarKind, VariableDef, DataValue,
          DataSet, Variables>(text, v);
  if (auto ls = record_from_json_value<LiveShape>(v); ls.ok()) (void)to_text(ls.value());
  if (auto st = record_from_json_value<ShapeStroke>(v); st.ok()) (void)to_text(st.value());
  if (auto m = record_from_json_value<Measurement>(v); m.ok())
    (void)measurement_scale_text(m.value().scale);
  if (auto d = record_from_json_value<Duotone>(v); d.ok()) (void)duotone_gradient_map(d.value());
  // The automatic slices take time cubic in the slice count; a few suffice.
  if (auto sl = record_from_json_value<Slices>(v); sl.ok() && sl.value().list.size() <= 32) {
    std::vector<av::color::Rect> rects;
    for (const Slice& one : sl.value().list) rects.push_back(one.rect);
    (void)auto_slices(av::color::Rect{0, 0, 4096, 4096}, rects);
  }

  if (auto s = char_style_from_json_value(v); s.ok()) {
    (void)patch_char_style(s.value(), av::json::Object{});
    if (const auto* obj = v.object_if()) (void)patch_char_style(CharStyle{}, *obj);
  }
  if (auto p = paragraph_style_from_json_value(v); p.ok()) {
    round_trip(p.value(), paragraph_style_to_json_value, paragraph_style_from_json_value);
  }
  if (const auto* obj = v.object_if()) (void)patch_paragraph_style(ParagraphStyle{}, *obj);
  (void)color_from_json_value(v);
  (void)color_param_from_json_value(v);
  (void)blend_mode_from_json_value(v);
  if (auto p = path_from_json_value(v); p.ok()) {
    (void)path_bounds(p.value());
    for (const auto& sub : p.value().subpaths) (void)subpath_segments(sub);
    (void)to_text(p.value());
  }
  if (auto g = gradient_from_json_value(v); g.ok()) (void)gradient_to_json_value(g.value());
  if (auto f = fill_from_json_value(v); f.ok()) (void)fill_to_json_value(f.value());
  if (auto a = adjustment_from_json_value(v); a.ok()) {
    (void)adjustment_to_json_value(a.value());
    (void)to_text(a.value());
    if (const auto* lv = std::get_if<Adjustment::Levels>(&a.value().params)) {
      (void)build_levels_table(lv->per_channel[0], lv->master, 255.0f);
      (void)build_levels_table_float(lv->per_channel[0], lv->master);
    }
    if (const auto* hs = std::get_if<Adjustment::HueSaturation>(&a.value().params)) {
      (void)hue_range_bounds_normalized(hs->ranges[0].bounds);
    }
  }
  if (auto e = effects_from_json_value(v); e.ok()) {
    (void)effects_to_json_value(e.value());
    (void)to_text(e.value());
  }
  (void)effect_from_json_value(v);
  (void)curve_points_from_json_value(v);
  (void)levels_channel_from_json_value(v);
  return 0;
}
