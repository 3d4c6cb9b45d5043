#include "doc/json_forms.h"

#include <array>

#include "doc/json_forms_internal.h"
#include "doc/json_read.h"
#include "json/value.h"

namespace av::doc {

using jr::Field;
using jr::Status;
using json::Object;
using json::Value;

namespace {

constexpr std::string_view kUnit = "unit";

constexpr std::string_view kBlendNames[] = {
    "PassThrough",  "Normal",      "Dissolve",   "Darken",    "Multiply",   "ColorBurn",
    "LinearBurn",   "DarkerColor", "Lighten",    "Screen",    "ColorDodge", "LinearDodge",
    "LighterColor", "Overlay",     "SoftLight",  "HardLight", "VividLight", "LinearLight",
    "PinLight",     "HardMix",     "Difference", "Exclusion", "Subtract",   "Divide",
    "Hue",          "Saturation",  "Color",      "Luminosity"};
constexpr std::string_view kGradientStyleNames[] = {"Linear", "Radial", "Angle", "Reflected",
                                                    "Diamond"};
constexpr std::string_view kPathOpNames[] = {"Combine", "Subtract", "Intersect", "Exclude", "Join"};
constexpr std::string_view kFillRuleNames[] = {"NonZero", "EvenOdd"};
constexpr std::string_view kChannelSpaceNames[] = {"Rgb", "Cmyk", "Lab"};
constexpr std::string_view kGlowTechniqueNames[] = {"Softer", "Precise"};
constexpr std::string_view kGlowOriginNames[] = {"Center", "Edge"};
constexpr std::string_view kStrokePositionNames[] = {"Outside", "Inside", "Center"};
constexpr std::string_view kBevelStyleNames[] = {"OuterBevel", "InnerBevel", "Emboss",
                                                 "PillowEmboss", "StrokeEmboss"};
constexpr std::string_view kBevelTechniqueNames[] = {"Smooth", "ChiselHard", "ChiselSoft"};
constexpr std::string_view kFillNames[] = {"Solid", "Gradient", "Pattern"};
constexpr std::string_view kContourNames[] = {"Linear", "Custom"};
constexpr std::string_view kFxPaintNames[] = {"Color", "Gradient", "Pattern"};
constexpr std::string_view kAdjustmentNames[] = {
    "BrightnessContrast", "Levels",       "Curves",     "Exposure",    "Vibrance",
    "HueSaturation",      "ColorBalance", "BlackWhite", "PhotoFilter", "ChannelMixer",
    "ColorLookup",        "Invert",       "Posterize",  "Threshold",   "GradientMap",
    "SelectiveColor",     "Unsupported"};
constexpr std::string_view kEffectNames[] = {
    "DropShadow",   "InnerShadow",     "OuterGlow",      "InnerGlow", "Stroke",
    "ColorOverlay", "GradientOverlay", "PatternOverlay", "Satin",     "BevelEmboss"};

template <typename T>
JsonResult<T> finish(Status s, T value) {
  if (s) return core::Err{s->message()};
  return value;
}

// ---- small writers ---------------------------------------------------------

Value str(std::string_view s) {
  return Value(std::string(s));
}

template <std::size_t N>
Value f32s(const std::array<float, N>& a) {
  Value::Array out;
  for (float f : a) out.emplace_back(f);
  return Value(std::move(out));
}
template <std::size_t N>
Value f64s(const std::array<double, N>& a) {
  Value::Array out;
  for (double f : a) out.emplace_back(f);
  return Value(std::move(out));
}
Value f32_list(const std::vector<float>& v) {
  Value::Array out;
  for (float f : v) out.emplace_back(f);
  return Value(std::move(out));
}
Value bytes_value(const std::uint8_t* data, std::size_t n) {
  Value::Array out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.emplace_back(data[i]);
  return Value(std::move(out));
}
Value variant_value(std::string_view name, Value payload) {
  Object o;
  o.insert_or_assign(std::string(name), std::move(payload));
  return Value(std::move(o));
}

// ---- small readers ---------------------------------------------------------

template <typename E, std::size_t N>
Status read_enum(const Value& v, const std::string_view (&names)[N], E& out) {
  std::size_t i = 0;
  if (Status s = jr::read_unit_variant(v, names, kUnit, i)) return s;
  out = static_cast<E>(i);
  return std::nullopt;
}

template <std::size_t N>
Status read_f32s(const Value& v, std::array<float, N>& out) {
  return jr::read_f32_array(v, out.data(), N);
}
template <std::size_t N>
Status read_f64s(const Value& v, std::array<double, N>& out) {
  return jr::read_f64_array(v, out.data(), N);
}

Status read_bytes(const Value& v, std::vector<std::uint8_t>& out) {
  return jr::read_list(v, out, [](const Value& e, std::uint8_t& b) { return jr::read_u8(e, b); });
}

Status read_f32_list(const Value& v, std::vector<float>& out) {
  return jr::read_list(v, out, [](const Value& e, float& f) { return jr::read_f32(e, f); });
}

// An array of exactly N records read by `one` ("an array of length N").
template <typename T, std::size_t N, typename One>
Status read_fixed_records(const Value& v, std::array<T, N>& out, One&& one) {
  const std::string expect = "an array of length " + std::to_string(N);
  const auto* arr = v.array_if();
  if (!arr) return json::invalid_type(json::describe(v), expect);
  for (std::size_t i = 0; i < N && i < arr->size(); ++i) {
    if (Status s = one((*arr)[i], out[i])) return s;
  }
  if (arr->size() < N) return json::invalid_length(arr->size(), expect);
  if (arr->size() > N) return json::invalid_length(arr->size(), json::kExpectFewerElements);
  return std::nullopt;
}

// A pair [a, b] ("a tuple of size 2").
template <typename A, typename B, typename RA, typename RB>
Status read_pair(const Value& v, A& a, B& b, RA&& ra, RB&& rb) {
  static constexpr std::string_view kTuple = "a tuple of size 2";
  const auto* arr = v.array_if();
  if (!arr) return json::invalid_type(json::describe(v), kTuple);
  if (!arr->empty()) {
    if (Status s = ra((*arr)[0], a)) return s;
  }
  if (arr->size() >= 2) {
    if (Status s = rb((*arr)[1], b)) return s;
  }
  if (arr->size() < 2) return json::invalid_length(arr->size(), kTuple);
  if (arr->size() > 2) return json::invalid_length(arr->size(), json::kExpectFewerElements);
  return std::nullopt;
}

// The payload of a struct variant must be an object (from a value).
Status struct_variant_payload(const Value& outer, const Value& content) {
  if (outer.is_string())
    return json::invalid_type(json::kFoundUnitVariant, json::kExpectStructVariant);
  if (!content.is_object())
    return json::invalid_type(json::describe(content), json::kExpectStructVariant);
  return std::nullopt;
}
Status newtype_variant_payload(const Value& outer) {
  if (outer.is_string())
    return json::invalid_type(json::kFoundUnitVariant, json::kExpectNewtypeVariant);
  return std::nullopt;
}

Status read_color(const Value& v, Color& c) {
  return jr::read_color(v, kUnit, c);
}

// ---- Gradient --------------------------------------------------------------

Status read_color_stop(const Value& v, ColorStop& s) {
  return read_pair(v, s.location, s.color, jr::read_f32, read_color);
}
Status read_opacity_stop(const Value& v, OpacityStop& s) {
  return read_pair(v, s.location, s.opacity, jr::read_f32, jr::read_f32);
}

Status read_gradient(const Value& v, Gradient& g) {
  static constexpr Field kFields[] = {{"stops", true}, {"opacity_stops", true}, {"style", true},
                                      {"angle", true}, {"scale", true},         {"reverse", true},
                                      {"align", true}, {"offset", true}};
  return jr::read_record(v, "Gradient", kFields, [&g](std::size_t i, const Value& f) -> Status {
    switch (i) {
      case 0:
        return jr::read_list(f, g.stops, read_color_stop);
      case 1:
        return jr::read_list(f, g.opacity_stops, read_opacity_stop);
      case 2:
        return read_enum(f, kGradientStyleNames, g.style);
      case 3:
        return jr::read_f32(f, g.angle);
      case 4:
        return jr::read_f32(f, g.scale);
      case 5:
        return jr::read_bool(f, g.reverse);
      case 6:
        return jr::read_bool(f, g.align);
      default:
        return jr::read_f32_pair(f, g.offset[0], g.offset[1]);
    }
  });
}

Value stops_value(const std::vector<ColorStop>& stops) {
  Value::Array out;
  for (const auto& s : stops)
    out.emplace_back(Value::Array{Value(s.location), jr::write_color(s.color)});
  return Value(std::move(out));
}
Value opacity_stops_value(const std::vector<OpacityStop>& stops) {
  Value::Array out;
  for (const auto& s : stops) out.emplace_back(Value::Array{Value(s.location), Value(s.opacity)});
  return Value(std::move(out));
}

Value gradient_value(const Gradient& g) {
  Object o;
  o.insert_or_assign("stops", stops_value(g.stops));
  o.insert_or_assign("opacity_stops", opacity_stops_value(g.opacity_stops));
  o.insert_or_assign("style", str(gradient_style_name(g.style)));
  o.insert_or_assign("angle", Value(g.angle));
  o.insert_or_assign("scale", Value(g.scale));
  o.insert_or_assign("reverse", Value(g.reverse));
  o.insert_or_assign("align", Value(g.align));
  o.insert_or_assign("offset", f32s(g.offset));
  return Value(std::move(o));
}

// ---- Levels and curves -----------------------------------------------------

Value levels_value(const LevelsChannel& c) {
  Object o;
  o.insert_or_assign("in_black", Value(c.in_black));
  o.insert_or_assign("in_white", Value(c.in_white));
  o.insert_or_assign("gamma", Value(c.gamma));
  o.insert_or_assign("out_black", Value(c.out_black));
  o.insert_or_assign("out_white", Value(c.out_white));
  return Value(std::move(o));
}

Status read_levels(const Value& v, LevelsChannel& c) {
  static constexpr Field kFields[] = {{"in_black", true},
                                      {"in_white", true},
                                      {"gamma", true},
                                      {"out_black", true},
                                      {"out_white", true}};
  return jr::read_record(
      v, "LevelsChannel", kFields, [&c](std::size_t i, const Value& f) -> Status {
        float* slots[] = {&c.in_black, &c.in_white, &c.gamma, &c.out_black, &c.out_white};
        return jr::read_f32(f, *slots[i]);
      });
}

Value curve_value(const std::vector<CurvePoint>& pts) {
  Value::Array out;
  for (const auto& p : pts) {
    Object o;
    o.insert_or_assign("input", Value(p.input));
    o.insert_or_assign("output", Value(p.output));
    out.emplace_back(std::move(o));
  }
  return Value(std::move(out));
}

Status read_curve_point(const Value& v, CurvePoint& p) {
  static constexpr Field kFields[] = {{"input", true}, {"output", true}};
  return jr::read_record(v, "CurvePoint", kFields, [&p](std::size_t i, const Value& f) {
    return jr::read_f32(f, i == 0 ? p.input : p.output);
  });
}
Status read_curve(const Value& v, std::vector<CurvePoint>& out) {
  return jr::read_list(v, out, read_curve_point);
}

Value hue_range_value(const HueRange& r) {
  Object o;
  o.insert_or_assign("hue", Value(r.hue));
  o.insert_or_assign("saturation", Value(r.saturation));
  o.insert_or_assign("lightness", Value(r.lightness));
  o.insert_or_assign("bounds", f32s(r.bounds));
  return Value(std::move(o));
}

Status read_hue_range(const Value& v, HueRange& r) {
  static constexpr Field kFields[] = {
      {"hue", true}, {"saturation", true}, {"lightness", true}, {"bounds", true}};
  return jr::read_record(v, "HueRange", kFields, [&r](std::size_t i, const Value& f) -> Status {
    switch (i) {
      case 0:
        return jr::read_f32(f, r.hue);
      case 1:
        return jr::read_f32(f, r.saturation);
      case 2:
        return jr::read_f32(f, r.lightness);
      default:
        return read_f32s(f, r.bounds);
    }
  });
}

// ---- Paths -----------------------------------------------------------------

Value point_value(const Point& p) {
  Object o;
  o.insert_or_assign("x", Value(p.x));
  o.insert_or_assign("y", Value(p.y));
  return Value(std::move(o));
}

Status read_point(const Value& v, Point& p) {
  static constexpr Field kFields[] = {{"x", true}, {"y", true}};
  return jr::read_record(v, "Point", kFields, [&p](std::size_t i, const Value& f) {
    return jr::read_f64(f, i == 0 ? p.x : p.y);
  });
}

Status read_knot(const Value& v, Knot& k) {
  static constexpr Field kFields[] = {
      {"anchor", true}, {"in_ctrl", true}, {"out_ctrl", true}, {"smooth", false}};
  return jr::read_record(v, "Knot", kFields, [&k](std::size_t i, const Value& f) -> Status {
    switch (i) {
      case 0:
        return read_point(f, k.anchor);
      case 1:
        return read_point(f, k.in_ctrl);
      case 2:
        return read_point(f, k.out_ctrl);
      default:
        return jr::read_bool(f, k.smooth);
    }
  });
}

Status read_subpath(const Value& v, Subpath& s) {
  static constexpr Field kFields[] = {{"closed", true}, {"knots", true}, {"op", false}};
  return jr::read_record(v, "Subpath", kFields, [&s](std::size_t i, const Value& f) -> Status {
    switch (i) {
      case 0:
        return jr::read_bool(f, s.closed);
      case 1:
        return jr::read_list(f, s.knots, read_knot);
      default:
        return read_enum(f, kPathOpNames, s.op);
    }
  });
}

Status read_path(const Value& v, Path& p) {
  static constexpr Field kFields[] = {
      {"subpaths", true}, {"fill_rule", false}, {"inverted", false}};
  return jr::read_record(v, "Path", kFields, [&p](std::size_t i, const Value& f) -> Status {
    switch (i) {
      case 0:
        return jr::read_list(f, p.subpaths, read_subpath);
      case 1:
        return read_enum(f, kFillRuleNames, p.fill_rule);
      default:
        return jr::read_bool(f, p.inverted);
    }
  });
}

Value path_value(const Path& p) {
  Value::Array subs;
  for (const Subpath& s : p.subpaths) {
    Value::Array knots;
    for (const Knot& k : s.knots) {
      Object ko;
      ko.insert_or_assign("anchor", point_value(k.anchor));
      ko.insert_or_assign("in_ctrl", point_value(k.in_ctrl));
      ko.insert_or_assign("out_ctrl", point_value(k.out_ctrl));
      ko.insert_or_assign("smooth", Value(k.smooth));
      knots.emplace_back(std::move(ko));
    }
    Object so;
    so.insert_or_assign("closed", Value(s.closed));
    so.insert_or_assign("knots", Value(std::move(knots)));
    so.insert_or_assign("op", str(path_op_name(s.op)));
    subs.emplace_back(std::move(so));
  }
  Object o;
  o.insert_or_assign("subpaths", Value(std::move(subs)));
  o.insert_or_assign("fill_rule", str(fill_rule_name(p.fill_rule)));
  o.insert_or_assign("inverted", Value(p.inverted));
  return Value(std::move(o));
}

// ---- Fills -----------------------------------------------------------------

Value fill_value(const Fill& f) {
  switch (f.kind()) {
    case Fill::Kind::Solid:
      return variant_value("Solid", jr::write_color(std::get<Fill::Solid>(f.paint).color));
    case Fill::Kind::Gradient: {
      const auto& g = std::get<Fill::Gradient>(f.paint);
      Object o;
      o.insert_or_assign("stops", stops_value(g.stops));
      o.insert_or_assign("angle", Value(g.angle));
      o.insert_or_assign("scale", Value(g.scale));
      o.insert_or_assign("style", str(gradient_style_name(g.style)));
      o.insert_or_assign("reverse", Value(g.reverse));
      o.insert_or_assign("opacity_stops", opacity_stops_value(g.opacity_stops));
      o.insert_or_assign("midpoints", f32_list(g.midpoints));
      o.insert_or_assign("offset", f32s(g.offset));
      o.insert_or_assign("dither", Value(g.dither));
      o.insert_or_assign("align", Value(g.align));
      return variant_value("Gradient", Value(std::move(o)));
    }
    case Fill::Kind::Pattern: {
      const auto& p = std::get<Fill::Pattern>(f.paint);
      Object o;
      o.insert_or_assign("name", Value(p.name));
      o.insert_or_assign("scale", Value(p.scale));
      o.insert_or_assign("id", Value(p.id));
      o.insert_or_assign("angle", Value(p.angle));
      o.insert_or_assign("link", Value(p.link));
      o.insert_or_assign("phase", f32s(p.phase));
      return variant_value("Pattern", Value(std::move(o)));
    }
  }
  return Value();
}

Status read_fill(const Value& v, Fill& out) {
  std::size_t kind = 0;
  const Value* content = nullptr;
  if (Status s = jr::read_variant(v, kFillNames, kind, content)) return s;
  if (kind == 0) {
    if (Status s = newtype_variant_payload(v)) return s;
    Fill::Solid solid;
    if (Status s = read_color(*content, solid.color)) return s;
    out.paint = solid;
    return std::nullopt;
  }
  if (Status s = struct_variant_payload(v, *content)) return s;
  if (kind == 1) {
    static constexpr Field kFields[] = {
        {"stops", true},   {"angle", true},         {"scale", true},     {"style", true},
        {"reverse", true}, {"opacity_stops", true}, {"midpoints", true}, {"offset", true},
        {"dither", true},  {"align", true}};
    Fill::Gradient g;
    Status s = jr::read_record(*content, "Gradient", kFields,
                               [&g](std::size_t i, const Value& f) -> Status {
                                 switch (i) {
                                   case 0:
                                     return jr::read_list(f, g.stops, read_color_stop);
                                   case 1:
                                     return jr::read_f32(f, g.angle);
                                   case 2:
                                     return jr::read_f32(f, g.scale);
                                   case 3:
                                     return read_enum(f, kGradientStyleNames, g.style);
                                   case 4:
                                     return jr::read_bool(f, g.reverse);
                                   case 5:
                                     return jr::read_list(f, g.opacity_stops, read_opacity_stop);
                                   case 6:
                                     return read_f32_list(f, g.midpoints);
                                   case 7:
                                     return jr::read_f32_pair(f, g.offset[0], g.offset[1]);
                                   case 8:
                                     return jr::read_bool(f, g.dither);
                                   default:
                                     return jr::read_bool(f, g.align);
                                 }
                               });
    if (s) return s;
    out.paint = std::move(g);
    return std::nullopt;
  }
  static constexpr Field kFields[] = {{"name", true},  {"scale", true}, {"id", true},
                                      {"angle", true}, {"link", true},  {"phase", true}};
  Fill::Pattern p;
  Status s =
      jr::read_record(*content, "Pattern", kFields, [&p](std::size_t i, const Value& f) -> Status {
        switch (i) {
          case 0:
            return jr::read_string(f, p.name);
          case 1:
            return jr::read_f32(f, p.scale);
          case 2:
            return jr::read_string(f, p.id);
          case 3:
            return jr::read_f32(f, p.angle);
          case 4:
            return jr::read_bool(f, p.link);
          default:
            return jr::read_f32_pair(f, p.phase[0], p.phase[1]);
        }
      });
  if (s) return s;
  out.paint = std::move(p);
  return std::nullopt;
}

}  // namespace

// ---- public entries (colours, blend modes, gradients, tone records, paths,
// fills) ---------------------------------------------------------------------

Value blend_mode_to_json_value(BlendMode mode) {
  return str(blend_mode_name(mode));
}

JsonResult<BlendMode> blend_mode_from_json_value(const Value& value) {
  BlendMode m = BlendMode::Normal;
  Status st = read_enum(value, kBlendNames, m);
  return finish(st, m);
}

JsonResult<Color> color_param_from_json_value(const Value& value) {
  Color c;
  Status st = read_color(value, c);
  return finish(st, c);
}

Value gradient_to_json_value(const Gradient& g) {
  return gradient_value(g);
}

JsonResult<Gradient> gradient_from_json_value(const Value& value) {
  Gradient g;
  Status st = read_gradient(value, g);
  return finish(st, std::move(g));
}

JsonResult<GradientStyle> gradient_style_from_json_value(const Value& value) {
  GradientStyle s = GradientStyle::Linear;
  Status st = read_enum(value, kGradientStyleNames, s);
  return finish(st, s);
}

JsonResult<std::vector<ColorStop>> color_stops_from_json_value(const Value& value) {
  std::vector<ColorStop> out;
  Status st = jr::read_list(value, out, read_color_stop);
  return finish(st, std::move(out));
}

JsonResult<std::vector<OpacityStop>> opacity_stops_from_json_value(const Value& value) {
  std::vector<OpacityStop> out;
  Status st = jr::read_list(value, out, read_opacity_stop);
  return finish(st, std::move(out));
}

Value levels_channel_to_json_value(const LevelsChannel& c) {
  return levels_value(c);
}

JsonResult<LevelsChannel> levels_channel_from_json_value(const Value& value) {
  LevelsChannel c;
  Status st = read_levels(value, c);
  return finish(st, c);
}

Value curve_points_to_json_value(const std::vector<CurvePoint>& points) {
  return curve_value(points);
}

JsonResult<std::vector<CurvePoint>> curve_points_from_json_value(const Value& value) {
  std::vector<CurvePoint> out;
  Status st = read_curve(value, out);
  return finish(st, std::move(out));
}

Value path_to_json_value(const Path& path) {
  return path_value(path);
}

JsonResult<Path> path_from_json_value(const Value& value) {
  Path p;
  Status st = read_path(value, p);
  return finish(st, std::move(p));
}

Value fill_to_json_value(const Fill& fill) {
  return fill_value(fill);
}

JsonResult<Fill> fill_from_json_value(const Value& value) {
  Fill f;
  Status st = read_fill(value, f);
  return finish(st, std::move(f));
}

// ---- Adjustments -----------------------------------------------------------

namespace {

struct AdjustmentWriter {
  Object& o;
  void put(const char* k, Value v) { o.insert_or_assign(k, std::move(v)); }

  void operator()(const Adjustment::BrightnessContrast& a) {
    put("brightness", Value(a.brightness));
    put("contrast", Value(a.contrast));
    put("legacy", Value(a.legacy));
  }
  void operator()(const Adjustment::Levels& a) {
    put("master", levels_value(a.master));
    Value::Array per;
    for (const auto& c : a.per_channel) per.push_back(levels_value(c));
    put("per_channel", Value(std::move(per)));
    put("space", str(channel_space_name(a.space)));
    put("black", levels_value(a.black));
  }
  void operator()(const Adjustment::Curves& a) {
    put("master", curve_value(a.master));
    Value::Array per;
    for (const auto& c : a.per_channel) per.push_back(curve_value(c));
    put("per_channel", Value(std::move(per)));
    put("space", str(channel_space_name(a.space)));
    put("black", curve_value(a.black));
  }
  void operator()(const Adjustment::Exposure& a) {
    put("exposure", Value(a.exposure));
    put("offset", Value(a.offset));
    put("gamma", Value(a.gamma));
  }
  void operator()(const Adjustment::Vibrance& a) {
    put("vibrance", Value(a.vibrance));
    put("saturation", Value(a.saturation));
  }
  void operator()(const Adjustment::HueSaturation& a) {
    put("hue", Value(a.hue));
    put("saturation", Value(a.saturation));
    put("lightness", Value(a.lightness));
    put("colorize", Value(a.colorize));
    Value::Array ranges;
    for (const auto& r : a.ranges) ranges.push_back(hue_range_value(r));
    put("ranges", Value(std::move(ranges)));
  }
  void operator()(const Adjustment::ColorBalance& a) {
    put("shadows", f32s(a.shadows));
    put("midtones", f32s(a.midtones));
    put("highlights", f32s(a.highlights));
    put("preserve_luminosity", Value(a.preserve_luminosity));
  }
  void operator()(const Adjustment::BlackWhite& a) {
    put("weights", f32s(a.weights));
    put("tint", a.tint ? f32s(*a.tint) : Value());
  }
  void operator()(const Adjustment::PhotoFilter& a) {
    put("color", f32s(a.color));
    put("density", Value(a.density));
    put("preserve_luminosity", Value(a.preserve_luminosity));
  }
  void operator()(const Adjustment::ChannelMixer& a) {
    Value::Array rows;
    for (const auto& r : a.matrix) rows.push_back(f32s(r));
    put("matrix", Value(std::move(rows)));
    put("monochrome", Value(a.monochrome));
  }
  void operator()(const Adjustment::ColorLookup& a) {
    put("name", Value(a.name));
    put("lut", a.lut ? f32_list(*a.lut) : Value());
    put("size", Value(a.size));
    put("tetrahedral", Value(a.tetrahedral));
    put("dither", Value(a.dither));
  }
  void operator()(const Adjustment::Invert&) {}
  void operator()(const Adjustment::Posterize& a) { put("levels", Value(a.levels)); }
  void operator()(const Adjustment::Threshold& a) { put("level", Value(a.level)); }
  void operator()(const Adjustment::GradientMap& a) {
    Value::Array stops;
    for (const auto& s : a.stops) stops.emplace_back(Value::Array{Value(s.first), f32s(s.second)});
    put("stops", Value(std::move(stops)));
    put("reverse", Value(a.reverse));
    put("dither", Value(a.dither));
  }
  void operator()(const Adjustment::SelectiveColor& a) {
    put("relative", Value(a.relative));
    Value::Array rows;
    for (const auto& r : a.adjustments) rows.push_back(f32s(r));
    put("adjustments", Value(std::move(rows)));
  }
  void operator()(const Adjustment::Unsupported& a) {
    put("psd_key", Value(a.psd_key));
    put("raw", bytes_value(a.raw.data(), a.raw.size()));
  }
};

template <std::size_t N>
constexpr std::array<Field, N> all_required(const std::string_view (&keys)[N]) {
  std::array<Field, N> f{};
  for (std::size_t i = 0; i < N; ++i) f[i] = Field{keys[i], true};
  return f;
}

template <typename T, std::size_t N, typename ReadField>
Status read_struct(const Value& v, std::string_view name, const std::string_view (&keys)[N], T& out,
                   ReadField&& rf) {
  const auto fields = all_required(keys);
  return jr::read_record(v, name, fields,
                         [&](std::size_t i, const Value& f) { return rf(out, i, f); });
}

Status read_adjustment_payload(std::size_t kind, const Value& c, Adjustment& out) {
  switch (kind) {
    case 0: {
      static constexpr std::string_view k[] = {"brightness", "contrast", "legacy"};
      Adjustment::BrightnessContrast a;
      if (Status s = read_struct(c, "BrightnessContrast", k, a,
                                 [](auto& a, std::size_t i, const Value& f) -> Status {
                                   if (i == 2) return jr::read_bool(f, a.legacy);
                                   return jr::read_f32(f, i == 0 ? a.brightness : a.contrast);
                                 }))
        return s;
      out.params = a;
      return std::nullopt;
    }
    case 1: {
      static constexpr std::string_view k[] = {"master", "per_channel", "space", "black"};
      Adjustment::Levels a;
      if (Status s =
              read_struct(c, "Levels", k, a, [](auto& a, std::size_t i, const Value& f) -> Status {
                switch (i) {
                  case 0:
                    return read_levels(f, a.master);
                  case 1:
                    return read_fixed_records(f, a.per_channel, read_levels);
                  case 2:
                    return read_enum(f, kChannelSpaceNames, a.space);
                  default:
                    return read_levels(f, a.black);
                }
              }))
        return s;
      out.params = a;
      return std::nullopt;
    }
    case 2: {
      static constexpr std::string_view k[] = {"master", "per_channel", "space", "black"};
      Adjustment::Curves a;
      if (Status s =
              read_struct(c, "Curves", k, a, [](auto& a, std::size_t i, const Value& f) -> Status {
                switch (i) {
                  case 0:
                    return read_curve(f, a.master);
                  case 1:
                    return read_fixed_records(f, a.per_channel, read_curve);
                  case 2:
                    return read_enum(f, kChannelSpaceNames, a.space);
                  default:
                    return read_curve(f, a.black);
                }
              }))
        return s;
      out.params = std::move(a);
      return std::nullopt;
    }
    case 3: {
      static constexpr std::string_view k[] = {"exposure", "offset", "gamma"};
      Adjustment::Exposure a;
      if (Status s = read_struct(c, "Exposure", k, a, [](auto& a, std::size_t i, const Value& f) {
            return jr::read_f32(f, i == 0 ? a.exposure : i == 1 ? a.offset : a.gamma);
          }))
        return s;
      out.params = a;
      return std::nullopt;
    }
    case 4: {
      static constexpr std::string_view k[] = {"vibrance", "saturation"};
      Adjustment::Vibrance a;
      if (Status s = read_struct(c, "Vibrance", k, a, [](auto& a, std::size_t i, const Value& f) {
            return jr::read_f32(f, i == 0 ? a.vibrance : a.saturation);
          }))
        return s;
      out.params = a;
      return std::nullopt;
    }
    case 5: {
      static constexpr std::string_view k[] = {"hue", "saturation", "lightness", "colorize",
                                               "ranges"};
      Adjustment::HueSaturation a;
      if (Status s = read_struct(c, "HueSaturation", k, a,
                                 [](auto& a, std::size_t i, const Value& f) -> Status {
                                   switch (i) {
                                     case 0:
                                       return jr::read_f32(f, a.hue);
                                     case 1:
                                       return jr::read_f32(f, a.saturation);
                                     case 2:
                                       return jr::read_f32(f, a.lightness);
                                     case 3:
                                       return jr::read_bool(f, a.colorize);
                                     default:
                                       return read_fixed_records(f, a.ranges, read_hue_range);
                                   }
                                 }))
        return s;
      out.params = a;
      return std::nullopt;
    }
    case 6: {
      static constexpr std::string_view k[] = {"shadows", "midtones", "highlights",
                                               "preserve_luminosity"};
      Adjustment::ColorBalance a;
      if (Status s = read_struct(c, "ColorBalance", k, a,
                                 [](auto& a, std::size_t i, const Value& f) -> Status {
                                   switch (i) {
                                     case 0:
                                       return read_f32s(f, a.shadows);
                                     case 1:
                                       return read_f32s(f, a.midtones);
                                     case 2:
                                       return read_f32s(f, a.highlights);
                                     default:
                                       return jr::read_bool(f, a.preserve_luminosity);
                                   }
                                 }))
        return s;
      out.params = a;
      return std::nullopt;
    }
    case 7: {
      static constexpr std::string_view k[] = {"weights", "tint"};
      Adjustment::BlackWhite a;
      if (Status s = read_struct(c, "BlackWhite", k, a,
                                 [](auto& a, std::size_t i, const Value& f) -> Status {
                                   if (i == 0) return read_f32s(f, a.weights);
                                   if (f.is_null()) {
                                     a.tint.reset();
                                     return std::nullopt;
                                   }
                                   std::array<float, 3> t{};
                                   if (Status e = read_f32s(f, t)) return e;
                                   a.tint = t;
                                   return std::nullopt;
                                 }))
        return s;
      out.params = a;
      return std::nullopt;
    }
    case 8: {
      static constexpr std::string_view k[] = {"color", "density", "preserve_luminosity"};
      Adjustment::PhotoFilter a;
      if (Status s = read_struct(c, "PhotoFilter", k, a,
                                 [](auto& a, std::size_t i, const Value& f) -> Status {
                                   if (i == 0) return read_f32s(f, a.color);
                                   if (i == 1) return jr::read_f32(f, a.density);
                                   return jr::read_bool(f, a.preserve_luminosity);
                                 }))
        return s;
      out.params = a;
      return std::nullopt;
    }
    case 9: {
      static constexpr std::string_view k[] = {"matrix", "monochrome"};
      Adjustment::ChannelMixer a;
      if (Status s = read_struct(
              c, "ChannelMixer", k, a, [](auto& a, std::size_t i, const Value& f) -> Status {
                if (i == 0) {
                  return read_fixed_records(
                      f, a.matrix,
                      [](const Value& row, std::array<float, 4>& r) { return read_f32s(row, r); });
                }
                return jr::read_bool(f, a.monochrome);
              }))
        return s;
      out.params = a;
      return std::nullopt;
    }
    case 10: {
      static constexpr std::string_view k[] = {"name", "lut", "size", "tetrahedral", "dither"};
      Adjustment::ColorLookup a;
      if (Status s = read_struct(c, "ColorLookup", k, a,
                                 [](auto& a, std::size_t i, const Value& f) -> Status {
                                   switch (i) {
                                     case 0:
                                       return jr::read_string(f, a.name);
                                     case 1: {
                                       if (f.is_null()) {
                                         a.lut = {};
                                         return std::nullopt;
                                       }
                                       std::vector<float> lut;
                                       if (Status e = read_f32_list(f, lut)) return e;
                                       a.lut = Shared<std::vector<float>>(std::move(lut));
                                       return std::nullopt;
                                     }
                                     case 2:
                                       return jr::read_u32(f, a.size);
                                     case 3:
                                       return jr::read_bool(f, a.tetrahedral);
                                     default:
                                       return jr::read_bool(f, a.dither);
                                   }
                                 }))
        return s;
      out.params = std::move(a);
      return std::nullopt;
    }
    case 12: {
      static constexpr std::string_view k[] = {"levels"};
      Adjustment::Posterize a;
      if (Status s = read_struct(c, "Posterize", k, a, [](auto& a, std::size_t, const Value& f) {
            return jr::read_u32(f, a.levels);
          }))
        return s;
      out.params = a;
      return std::nullopt;
    }
    case 13: {
      static constexpr std::string_view k[] = {"level"};
      Adjustment::Threshold a;
      if (Status s = read_struct(c, "Threshold", k, a, [](auto& a, std::size_t, const Value& f) {
            return jr::read_f32(f, a.level);
          }))
        return s;
      out.params = a;
      return std::nullopt;
    }
    case 14: {
      static constexpr std::string_view k[] = {"stops", "reverse", "dither"};
      Adjustment::GradientMap a;
      if (Status s = read_struct(
              c, "GradientMap", k, a, [](auto& a, std::size_t i, const Value& f) -> Status {
                if (i == 0) {
                  return jr::read_list(f, a.stops, [](const Value& e, GradientMapStop& st) {
                    return read_pair(e, st.first, st.second, jr::read_f32,
                                     [](const Value& c, std::array<float, 3>& rgb) {
                                       return read_f32s(c, rgb);
                                     });
                  });
                }
                return jr::read_bool(f, i == 1 ? a.reverse : a.dither);
              }))
        return s;
      out.params = std::move(a);
      return std::nullopt;
    }
    case 15: {
      static constexpr std::string_view k[] = {"relative", "adjustments"};
      Adjustment::SelectiveColor a;
      if (Status s = read_struct(
              c, "SelectiveColor", k, a, [](auto& a, std::size_t i, const Value& f) -> Status {
                if (i == 0) return jr::read_bool(f, a.relative);
                return read_fixed_records(
                    f, a.adjustments,
                    [](const Value& row, std::array<float, 4>& r) { return read_f32s(row, r); });
              }))
        return s;
      out.params = a;
      return std::nullopt;
    }
    default: {
      static constexpr std::string_view k[] = {"psd_key", "raw"};
      Adjustment::Unsupported a;
      if (Status s = read_struct(c, "Unsupported", k, a,
                                 [](auto& a, std::size_t i, const Value& f) -> Status {
                                   if (i == 0) return jr::read_string(f, a.psd_key);
                                   return read_bytes(f, a.raw);
                                 }))
        return s;
      out.params = std::move(a);
      return std::nullopt;
    }
  }
}

}  // namespace

Value adjustment_to_json_value(const Adjustment& a) {
  const std::string_view name = adjustment_kind_name(a.kind());
  if (a.kind() == Adjustment::Kind::Invert) return str(name);
  Object o;
  std::visit(AdjustmentWriter{o}, a.params);
  return variant_value(name, Value(std::move(o)));
}

JsonResult<Adjustment> adjustment_from_json_value(const Value& value) {
  std::size_t kind = 0;
  const Value* content = nullptr;
  if (Status s = jr::read_variant(value, kAdjustmentNames, kind, content))
    return core::Err{s->message()};
  Adjustment out{Adjustment::Invert{}};
  if (kind == static_cast<std::size_t>(Adjustment::Kind::Invert)) {
    if (!content->is_null())
      return core::Err{json::invalid_type(json::describe(*content), kUnit).message()};
    out.params = Adjustment::Invert{};
    return out;
  }
  if (Status s = struct_variant_payload(value, *content)) return core::Err{s->message()};
  if (Status s = read_adjustment_payload(kind, *content, out)) return core::Err{s->message()};
  return out;
}

// ---- Effects ---------------------------------------------------------------

namespace {

Value fx_common_value(const FxCommon& c) {
  Object o;
  o.insert_or_assign("enabled", Value(c.enabled));
  o.insert_or_assign("blend", str(blend_mode_name(c.blend)));
  o.insert_or_assign("opacity", Value(c.opacity));
  return Value(std::move(o));
}

Status read_fx_common(const Value& v, FxCommon& c) {
  static constexpr Field kFields[] = {{"enabled", true}, {"blend", true}, {"opacity", true}};
  return jr::read_record(v, "FxCommon", kFields, [&c](std::size_t i, const Value& f) -> Status {
    if (i == 0) return jr::read_bool(f, c.enabled);
    if (i == 1) return read_enum(f, kBlendNames, c.blend);
    return jr::read_f32(f, c.opacity);
  });
}

Value contour_value(const Contour& c) {
  if (const auto* custom = std::get_if<Contour::Custom>(&c.curve)) {
    Object o;
    o.insert_or_assign("name", Value(custom->name));
    o.insert_or_assign("points", curve_value(custom->points));
    return variant_value("Custom", Value(std::move(o)));
  }
  return str("Linear");
}

Status read_contour(const Value& v, Contour& out) {
  std::size_t kind = 0;
  const Value* content = nullptr;
  if (Status s = jr::read_variant(v, kContourNames, kind, content)) return s;
  if (kind == 0) {
    if (!content->is_null()) return json::invalid_type(json::describe(*content), kUnit);
    out.curve = Contour::Linear{};
    return std::nullopt;
  }
  if (Status s = struct_variant_payload(v, *content)) return s;
  static constexpr Field kFields[] = {{"name", true}, {"points", true}};
  Contour::Custom c;
  if (Status s = jr::read_record(*content, "Custom", kFields, [&c](std::size_t i, const Value& f) {
        return i == 0 ? jr::read_string(f, c.name) : read_curve(f, c.points);
      }))
    return s;
  out.curve = std::move(c);
  return std::nullopt;
}

Value fx_paint_value(const FxPaint& p) {
  switch (p.kind()) {
    case FxPaint::Kind::Color:
      return variant_value("Color", jr::write_color(std::get<Color>(p.paint)));
    case FxPaint::Kind::Gradient:
      return variant_value("Gradient", gradient_value(std::get<Gradient>(p.paint)));
    case FxPaint::Kind::Pattern: {
      const auto& pat = std::get<FxPaint::Pattern>(p.paint);
      Object o;
      o.insert_or_assign("name", Value(pat.name));
      o.insert_or_assign("id", Value(pat.id));
      o.insert_or_assign("scale", Value(pat.scale));
      return variant_value("Pattern", Value(std::move(o)));
    }
  }
  return Value();
}

Status read_fx_paint(const Value& v, FxPaint& out) {
  std::size_t kind = 0;
  const Value* content = nullptr;
  if (Status s = jr::read_variant(v, kFxPaintNames, kind, content)) return s;
  if (kind == 0 || kind == 1) {
    if (Status s = newtype_variant_payload(v)) return s;
    if (kind == 0) {
      Color c;
      if (Status s = read_color(*content, c)) return s;
      out.paint = c;
    } else {
      Gradient g;
      if (Status s = read_gradient(*content, g)) return s;
      out.paint = std::move(g);
    }
    return std::nullopt;
  }
  if (Status s = struct_variant_payload(v, *content)) return s;
  static constexpr Field kFields[] = {{"name", true}, {"id", true}, {"scale", true}};
  FxPaint::Pattern p;
  if (Status s = jr::read_record(*content, "Pattern", kFields,
                                 [&p](std::size_t i, const Value& f) -> Status {
                                   if (i == 2) return jr::read_f32(f, p.scale);
                                   return jr::read_string(f, i == 0 ? p.name : p.id);
                                 }))
    return s;
  out.paint = std::move(p);
  return std::nullopt;
}

Value shadow_value(const Shadow& s) {
  Object o;
  o.insert_or_assign("common", fx_common_value(s.common));
  o.insert_or_assign("color", jr::write_color(s.color));
  o.insert_or_assign("angle", Value(s.angle));
  o.insert_or_assign("use_global_light", Value(s.use_global_light));
  o.insert_or_assign("distance", Value(s.distance));
  o.insert_or_assign("spread", Value(s.spread));
  o.insert_or_assign("size", Value(s.size));
  o.insert_or_assign("contour", contour_value(s.contour));
  o.insert_or_assign("anti_alias", Value(s.anti_alias));
  o.insert_or_assign("noise", Value(s.noise));
  o.insert_or_assign("knocks_out", Value(s.knocks_out));
  return Value(std::move(o));
}

Status read_shadow(const Value& v, Shadow& s) {
  static constexpr std::string_view k[] = {"common",     "color",  "angle",     "use_global_light",
                                           "distance",   "spread", "size",      "contour",
                                           "anti_alias", "noise",  "knocks_out"};
  return read_struct(v, "Shadow", k, s, [](Shadow& s, std::size_t i, const Value& f) -> Status {
    switch (i) {
      case 0:
        return read_fx_common(f, s.common);
      case 1:
        return read_color(f, s.color);
      case 2:
        return jr::read_f32(f, s.angle);
      case 3:
        return jr::read_bool(f, s.use_global_light);
      case 4:
        return jr::read_f32(f, s.distance);
      case 5:
        return jr::read_f32(f, s.spread);
      case 6:
        return jr::read_f32(f, s.size);
      case 7:
        return read_contour(f, s.contour);
      case 8:
        return jr::read_bool(f, s.anti_alias);
      case 9:
        return jr::read_f32(f, s.noise);
      default:
        return jr::read_bool(f, s.knocks_out);
    }
  });
}

Value glow_value(const Glow& g) {
  Object o;
  o.insert_or_assign("common", fx_common_value(g.common));
  o.insert_or_assign("paint", fx_paint_value(g.paint));
  o.insert_or_assign("technique", str(glow_technique_name(g.technique)));
  o.insert_or_assign("spread", Value(g.spread));
  o.insert_or_assign("size", Value(g.size));
  o.insert_or_assign("contour", contour_value(g.contour));
  o.insert_or_assign("anti_alias", Value(g.anti_alias));
  o.insert_or_assign("range", Value(g.range));
  o.insert_or_assign("jitter", Value(g.jitter));
  o.insert_or_assign("noise", Value(g.noise));
  o.insert_or_assign("source", str(glow_origin_name(g.source)));
  return Value(std::move(o));
}

Status read_glow(const Value& v, Glow& g) {
  static constexpr std::string_view k[] = {"common", "paint",   "technique",  "spread",
                                           "size",   "contour", "anti_alias", "range",
                                           "jitter", "noise",   "source"};
  return read_struct(v, "Glow", k, g, [](Glow& g, std::size_t i, const Value& f) -> Status {
    switch (i) {
      case 0:
        return read_fx_common(f, g.common);
      case 1:
        return read_fx_paint(f, g.paint);
      case 2:
        return read_enum(f, kGlowTechniqueNames, g.technique);
      case 3:
        return jr::read_f32(f, g.spread);
      case 4:
        return jr::read_f32(f, g.size);
      case 5:
        return read_contour(f, g.contour);
      case 6:
        return jr::read_bool(f, g.anti_alias);
      case 7:
        return jr::read_f32(f, g.range);
      case 8:
        return jr::read_f32(f, g.jitter);
      case 9:
        return jr::read_f32(f, g.noise);
      default:
        return read_enum(f, kGlowOriginNames, g.source);
    }
  });
}

Value stroke_value(const StrokeFx& s) {
  Object o;
  o.insert_or_assign("common", fx_common_value(s.common));
  o.insert_or_assign("size", Value(s.size));
  o.insert_or_assign("position", str(stroke_position_name(s.position)));
  o.insert_or_assign("paint", fx_paint_value(s.paint));
  return Value(std::move(o));
}

Status read_stroke(const Value& v, StrokeFx& s) {
  static constexpr std::string_view k[] = {"common", "size", "position", "paint"};
  return read_struct(v, "StrokeFx", k, s, [](StrokeFx& s, std::size_t i, const Value& f) -> Status {
    switch (i) {
      case 0:
        return read_fx_common(f, s.common);
      case 1:
        return jr::read_f32(f, s.size);
      case 2:
        return read_enum(f, kStrokePositionNames, s.position);
      default:
        return read_fx_paint(f, s.paint);
    }
  });
}

Value satin_value(const Satin& s) {
  Object o;
  o.insert_or_assign("common", fx_common_value(s.common));
  o.insert_or_assign("color", jr::write_color(s.color));
  o.insert_or_assign("angle", Value(s.angle));
  o.insert_or_assign("distance", Value(s.distance));
  o.insert_or_assign("size", Value(s.size));
  o.insert_or_assign("contour", contour_value(s.contour));
  o.insert_or_assign("anti_alias", Value(s.anti_alias));
  o.insert_or_assign("invert", Value(s.invert));
  return Value(std::move(o));
}

Status read_satin(const Value& v, Satin& s) {
  static constexpr std::string_view k[] = {"common", "color",   "angle",      "distance",
                                           "size",   "contour", "anti_alias", "invert"};
  return read_struct(v, "Satin", k, s, [](Satin& s, std::size_t i, const Value& f) -> Status {
    switch (i) {
      case 0:
        return read_fx_common(f, s.common);
      case 1:
        return read_color(f, s.color);
      case 2:
        return jr::read_f32(f, s.angle);
      case 3:
        return jr::read_f32(f, s.distance);
      case 4:
        return jr::read_f32(f, s.size);
      case 5:
        return read_contour(f, s.contour);
      case 6:
        return jr::read_bool(f, s.anti_alias);
      default:
        return jr::read_bool(f, s.invert);
    }
  });
}

Value bevel_value(const Bevel& b) {
  Object o;
  o.insert_or_assign("enabled", Value(b.enabled));
  o.insert_or_assign("style", str(bevel_style_name(b.style)));
  o.insert_or_assign("technique", str(bevel_technique_name(b.technique)));
  o.insert_or_assign("depth", Value(b.depth));
  o.insert_or_assign("up", Value(b.up));
  o.insert_or_assign("size", Value(b.size));
  o.insert_or_assign("soften", Value(b.soften));
  o.insert_or_assign("angle", Value(b.angle));
  o.insert_or_assign("altitude", Value(b.altitude));
  o.insert_or_assign("use_global_light", Value(b.use_global_light));
  o.insert_or_assign("gloss_contour", contour_value(b.gloss_contour));
  o.insert_or_assign("highlight", fx_common_value(b.highlight));
  o.insert_or_assign("highlight_color", jr::write_color(b.highlight_color));
  o.insert_or_assign("shadow", fx_common_value(b.shadow));
  o.insert_or_assign("shadow_color", jr::write_color(b.shadow_color));
  if (b.contour) {
    Object c;
    c.insert_or_assign("contour", contour_value(b.contour->contour));
    c.insert_or_assign("range", Value(b.contour->range));
    c.insert_or_assign("anti_alias", Value(b.contour->anti_alias));
    o.insert_or_assign("contour", Value(std::move(c)));
  } else {
    o.insert_or_assign("contour", Value());
  }
  if (b.texture) {
    const BevelTexture& t = *b.texture;
    Object x;
    x.insert_or_assign("name", Value(t.name));
    x.insert_or_assign("id", Value(t.id));
    x.insert_or_assign("scale", Value(t.scale));
    x.insert_or_assign("depth", Value(t.depth));
    x.insert_or_assign("invert", Value(t.invert));
    x.insert_or_assign("link", Value(t.link));
    x.insert_or_assign("phase", f32s(t.phase));
    o.insert_or_assign("texture", Value(std::move(x)));
  } else {
    o.insert_or_assign("texture", Value());
  }
  return Value(std::move(o));
}

Status read_bevel(const Value& v, Bevel& b) {
  static constexpr std::string_view k[] = {
      "enabled",       "style",     "technique",       "depth",    "up",
      "size",          "soften",    "angle",           "altitude", "use_global_light",
      "gloss_contour", "highlight", "highlight_color", "shadow",   "shadow_color",
      "contour",       "texture"};
  return read_struct(v, "Bevel", k, b, [](Bevel& b, std::size_t i, const Value& f) -> Status {
    switch (i) {
      case 0:
        return jr::read_bool(f, b.enabled);
      case 1:
        return read_enum(f, kBevelStyleNames, b.style);
      case 2:
        return read_enum(f, kBevelTechniqueNames, b.technique);
      case 3:
        return jr::read_f32(f, b.depth);
      case 4:
        return jr::read_bool(f, b.up);
      case 5:
        return jr::read_f32(f, b.size);
      case 6:
        return jr::read_f32(f, b.soften);
      case 7:
        return jr::read_f32(f, b.angle);
      case 8:
        return jr::read_f32(f, b.altitude);
      case 9:
        return jr::read_bool(f, b.use_global_light);
      case 10:
        return read_contour(f, b.gloss_contour);
      case 11:
        return read_fx_common(f, b.highlight);
      case 12:
        return read_color(f, b.highlight_color);
      case 13:
        return read_fx_common(f, b.shadow);
      case 14:
        return read_color(f, b.shadow_color);
      case 15: {
        if (f.is_null()) {
          b.contour.reset();
          return std::nullopt;
        }
        static constexpr std::string_view ck[] = {"contour", "range", "anti_alias"};
        BevelContour c;
        if (Status s = read_struct(f, "BevelContour", ck, c,
                                   [](BevelContour& c, std::size_t j, const Value& g) -> Status {
                                     if (j == 0) return read_contour(g, c.contour);
                                     if (j == 1) return jr::read_f32(g, c.range);
                                     return jr::read_bool(g, c.anti_alias);
                                   }))
          return s;
        b.contour = std::move(c);
        return std::nullopt;
      }
      default: {
        if (f.is_null()) {
          b.texture.reset();
          return std::nullopt;
        }
        static constexpr std::string_view tk[] = {"name",   "id",   "scale", "depth",
                                                  "invert", "link", "phase"};
        BevelTexture t;
        if (Status s = read_struct(f, "BevelTexture", tk, t,
                                   [](BevelTexture& t, std::size_t j, const Value& g) -> Status {
                                     switch (j) {
                                       case 0:
                                         return jr::read_string(g, t.name);
                                       case 1:
                                         return jr::read_string(g, t.id);
                                       case 2:
                                         return jr::read_f32(g, t.scale);
                                       case 3:
                                         return jr::read_f32(g, t.depth);
                                       case 4:
                                         return jr::read_bool(g, t.invert);
                                       case 5:
                                         return jr::read_bool(g, t.link);
                                       default:
                                         return jr::read_f32_pair(g, t.phase[0], t.phase[1]);
                                     }
                                   }))
          return s;
        b.texture = std::move(t);
        return std::nullopt;
      }
    }
  });
}

Value effect_value(const Effect& e) {
  Value payload = std::visit(
      [](const auto& fx) -> Value {
        using F = std::decay_t<decltype(fx)>;
        if constexpr (std::is_same_v<F, Effect::DropShadow> ||
                      std::is_same_v<F, Effect::InnerShadow>) {
          return shadow_value(fx);
        } else if constexpr (std::is_same_v<F, Effect::OuterGlow> ||
                             std::is_same_v<F, Effect::InnerGlow>) {
          return glow_value(fx);
        } else if constexpr (std::is_same_v<F, Effect::Stroke>) {
          return stroke_value(fx);
        } else if constexpr (std::is_same_v<F, Effect::ColorOverlay>) {
          Object o;
          o.insert_or_assign("common", fx_common_value(fx.common));
          o.insert_or_assign("color", jr::write_color(fx.color));
          return Value(std::move(o));
        } else if constexpr (std::is_same_v<F, Effect::GradientOverlay>) {
          Object o;
          o.insert_or_assign("common", fx_common_value(fx.common));
          o.insert_or_assign("gradient", gradient_value(fx.gradient));
          o.insert_or_assign("dither", Value(fx.dither));
          return Value(std::move(o));
        } else if constexpr (std::is_same_v<F, Effect::PatternOverlay>) {
          Object o;
          o.insert_or_assign("common", fx_common_value(fx.common));
          o.insert_or_assign("name", Value(fx.name));
          o.insert_or_assign("id", Value(fx.id));
          o.insert_or_assign("scale", Value(fx.scale));
          o.insert_or_assign("angle", Value(fx.angle));
          o.insert_or_assign("link", Value(fx.link));
          o.insert_or_assign("phase", f32s(fx.phase));
          return Value(std::move(o));
        } else if constexpr (std::is_same_v<F, Effect::Satin>) {
          return satin_value(fx);
        } else {
          return bevel_value(fx);
        }
      },
      e.fx);
  return variant_value(effect_kind_name(e.kind()), std::move(payload));
}

Status read_effect(const Value& v, Effect& out) {
  std::size_t kind = 0;
  const Value* content = nullptr;
  if (Status s = jr::read_variant(v, kEffectNames, kind, content)) return s;
  const bool struct_like = kind == 5 || kind == 6 || kind == 7;
  if (Status s = struct_like ? struct_variant_payload(v, *content) : newtype_variant_payload(v))
    return s;
  const Value& c = *content;
  switch (kind) {
    case 0:
    case 1: {
      Shadow s;
      if (Status e = read_shadow(c, s)) return e;
      if (kind == 0) {
        out.fx = Effect::DropShadow{s};
      } else {
        out.fx = Effect::InnerShadow{s};
      }
      return std::nullopt;
    }
    case 2:
    case 3: {
      Glow g;
      if (Status e = read_glow(c, g)) return e;
      if (kind == 2) {
        out.fx = Effect::OuterGlow{std::move(g)};
      } else {
        out.fx = Effect::InnerGlow{std::move(g)};
      }
      return std::nullopt;
    }
    case 4: {
      StrokeFx s;
      if (Status e = read_stroke(c, s)) return e;
      out.fx = Effect::Stroke{std::move(s)};
      return std::nullopt;
    }
    case 5: {
      static constexpr std::string_view k[] = {"common", "color"};
      Effect::ColorOverlay o;
      if (Status e = read_struct(
              c, "ColorOverlay", k, o, [](auto& o, std::size_t i, const Value& f) -> Status {
                return i == 0 ? read_fx_common(f, o.common) : read_color(f, o.color);
              }))
        return e;
      out.fx = o;
      return std::nullopt;
    }
    case 6: {
      static constexpr std::string_view k[] = {"common", "gradient", "dither"};
      Effect::GradientOverlay o;
      if (Status e = read_struct(c, "GradientOverlay", k, o,
                                 [](auto& o, std::size_t i, const Value& f) -> Status {
                                   if (i == 0) return read_fx_common(f, o.common);
                                   if (i == 1) return read_gradient(f, o.gradient);
                                   return jr::read_bool(f, o.dither);
                                 }))
        return e;
      out.fx = std::move(o);
      return std::nullopt;
    }
    case 7: {
      static constexpr std::string_view k[] = {"common", "name", "id",   "scale",
                                               "angle",  "link", "phase"};
      Effect::PatternOverlay o;
      if (Status e = read_struct(c, "PatternOverlay", k, o,
                                 [](auto& o, std::size_t i, const Value& f) -> Status {
                                   switch (i) {
                                     case 0:
                                       return read_fx_common(f, o.common);
                                     case 1:
                                       return jr::read_string(f, o.name);
                                     case 2:
                                       return jr::read_string(f, o.id);
                                     case 3:
                                       return jr::read_f32(f, o.scale);
                                     case 4:
                                       return jr::read_f32(f, o.angle);
                                     case 5:
                                       return jr::read_bool(f, o.link);
                                     default:
                                       return jr::read_f32_pair(f, o.phase[0], o.phase[1]);
                                   }
                                 }))
        return e;
      out.fx = std::move(o);
      return std::nullopt;
    }
    case 8: {
      Satin s;
      if (Status e = read_satin(c, s)) return e;
      out.fx = Effect::Satin{std::move(s)};
      return std::nullopt;
    }
    default: {
      Bevel b;
      if (Status e = read_bevel(c, b)) return e;
      out.fx = Effect::BevelEmboss{std::move(b)};
      return std::nullopt;
    }
  }
}

}  // namespace

Value effect_to_json_value(const Effect& effect) {
  return effect_value(effect);
}

JsonResult<Effect> effect_from_json_value(const Value& value) {
  Effect e;
  Status st = read_effect(value, e);
  return finish(st, std::move(e));
}

Value effects_to_json_value(const Effects& fx) {
  Object o;
  o.insert_or_assign("enabled", Value(fx.enabled));
  Value::Array items;
  for (const Effect& e : fx.items) items.push_back(effect_value(e));
  o.insert_or_assign("items", Value(std::move(items)));
  o.insert_or_assign("psd_raw",
                     fx.psd_raw ? bytes_value(fx.psd_raw->data(), fx.psd_raw->size()) : Value());
  o.insert_or_assign("reference", fx.reference ? f64s(*fx.reference) : Value());
  return Value(std::move(o));
}

JsonResult<Effects> effects_from_json_value(const Value& value) {
  static constexpr Field kFields[] = {
      {"enabled", true}, {"items", true}, {"psd_raw", false}, {"reference", false}};
  Effects fx;
  Status s =
      jr::read_record(value, "Effects", kFields, [&fx](std::size_t i, const Value& f) -> Status {
        switch (i) {
          case 0:
            return jr::read_bool(f, fx.enabled);
          case 1:
            return jr::read_list(f, fx.items, read_effect);
          case 2: {
            if (f.is_null()) {
              fx.psd_raw = {};
              return std::nullopt;
            }
            Bytes raw;
            if (Status e = read_bytes(f, raw)) return e;
            fx.psd_raw = SharedBytes(std::move(raw));
            return std::nullopt;
          }
          default: {
            if (f.is_null()) {
              fx.reference.reset();
              return std::nullopt;
            }
            std::array<double, 2> r{};
            if (Status e = read_f64s(f, r)) return e;
            fx.reference = r;
            return std::nullopt;
          }
        }
      });
  Status st = s;
  return finish(st, std::move(fx));
}

}  // namespace av::doc
