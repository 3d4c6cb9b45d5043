#pragma once
// The colour stops and the gradient of effects and paints in the manifest's
// form, shared by the effect records and the records a layer holds.
//
// Heavy (record declarations): include in .cpp files and tests.

#include "doc/fill.h"
#include "format/manifest/manifest_records.h"
#include "json/record.h"

namespace av::format::mcodec {

using F32 = json::Codec<float>;
using F32Pair = json::ArrayAsTuple<float, 2>;

// A colour stop, [location, colour]: "a tuple of size 2", the colour in the
// manifest's own form.
struct ColorStopM {
  using value_type = doc::ColorStop;
  static bool read(json::Value&& v, doc::ColorStop& out, json::ValueCtx& cx) {
    return json::detail::read_fixed_value<2>(
        std::move(v), json::detail::tuple_expectation(2), cx,
        [&](std::size_t i, json::Value&& e) {
          return i == 0 ? F32::read(std::move(e), out.location, cx)
                        : ColorCodec::read(std::move(e), out.color, cx);
        });
  }
  static bool read(json::TextReader& r, doc::ColorStop& out) {
    return json::detail::read_fixed_text<2>(r, json::detail::tuple_expectation(2),
                                            [&](std::size_t i) {
                                              return i == 0 ? F32::read(r, out.location)
                                                            : ColorCodec::read(r, out.color);
                                            });
  }
  static json::Value to_value(const doc::ColorStop& x) {
    json::Array a;
    a.push_back(F32::to_value(x.location));
    a.push_back(ColorCodec::to_value(x.color));
    return json::Value(std::move(a));
  }
  static void write(json::Writer& w, const doc::ColorStop& x) {
    w.begin_array();
    F32::write(w, x.location);
    ColorCodec::write(w, x.color);
    w.end_array();
  }
};
using ColorStopsM = json::ListOf<doc::ColorStop, ColorStopM>;

// The gradient of effects and paints: eight keys, all required; the fill
// layer's gradient is another record.
inline constexpr auto kGradientRecord = json::record<doc::Gradient>(
    "Gradient", json::required<ColorStopsM>("stops", &doc::Gradient::stops),
    json::required("opacity_stops", &doc::Gradient::opacity_stops),
    json::required("style", &doc::Gradient::style), json::required("angle", &doc::Gradient::angle),
    json::required("scale", &doc::Gradient::scale),
    json::required("reverse", &doc::Gradient::reverse),
    json::required("align", &doc::Gradient::align),
    json::required<F32Pair>("offset", &doc::Gradient::offset));
using GradientM = json::RecordCodec<kGradientRecord>;

}  // namespace av::format::mcodec
