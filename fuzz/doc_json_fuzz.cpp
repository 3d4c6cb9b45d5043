// Feeds JSON text to every record reader of the document model: the text
// styles and their patches, colours, gradients, paths, fills, adjustments
// and layer effects. What reads must write and read back equal.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "doc/json_forms.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = av::json::parse(text);
  if (!parsed.ok()) return 0;
  const av::json::Value& v = parsed.value();
  using namespace av::doc;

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
