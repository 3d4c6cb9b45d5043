// Levels and Curves parameters: the channel space, the per-channel records
// and the curve point lists.

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "core/saturate.h"
#include "engine/adjust/adjustment_params_internal.h"

namespace av::engine {

using doc::Adjustment;
using doc::ChannelSpace;
using doc::CurvePoint;
using doc::LevelsChannel;
namespace detail = adjustment_params_detail;

namespace {

// The parameter keys of each space's channels, in channel order.
constexpr std::array<std::array<std::string_view, 4>, 3> kChannelKeys{{
    {"red", "green", "blue", ""},
    {"cyan", "magenta", "yellow", "black"},
    {"lightness", "a", "b", ""},
}};

constexpr std::string_view channel_key(ChannelSpace space, std::size_t i) {
  return kChannelKeys[static_cast<std::size_t>(space)][i];
}

std::vector<CurvePoint> identity_curve() {
  return {CurvePoint{0.0f, 0.0f}, CurvePoint{1.0f, 1.0f}};
}

bool is_identity_curve(const std::vector<CurvePoint>& c) {
  return c.size() == 2 && c[0] == CurvePoint{0.0f, 0.0f} && c[1] == CurvePoint{1.0f, 1.0f};
}

// The composite is the master, or the lightness channel of a Lab space.
template <typename T>
auto& composite_of(T& a) {
  return a.space == ChannelSpace::Lab ? a.per_channel[0] : a.master;
}

template <typename T, ChannelSpace Space>
bool in_space(const T& a) {
  return a.space == Space;
}
template <typename T, ChannelSpace Space>
bool read_in_space(const T& a, const json::Value&) {
  return a.space == Space;
}

// ---- Levels -----------------------------------------------------------------------

// One channel in the units of the parameters: levels in 0..255, gamma as is.
struct LevelsChannelParams {
  float in_black = 0.0f;
  float in_white = 255.0f;
  float gamma = 1.0f;
  float out_black = 0.0f;
  float out_white = 255.0f;
};

LevelsChannelParams levels_channel_params(const LevelsChannel& c) {
  return {c.in_black * 255.0f, c.in_white * 255.0f, c.gamma, c.out_black * 255.0f,
          c.out_white * 255.0f};
}

// The white input stays at least two levels above the black input.
LevelsChannel levels_channel_value(LevelsChannelParams&& p) {
  LevelsChannel out;
  out.in_black = p.in_black / 255.0f;
  out.in_white = std::max(p.in_white, p.in_black + 2.0f) / 255.0f;
  out.gamma = p.gamma;
  out.out_black = p.out_black / 255.0f;
  out.out_white = p.out_white / 255.0f;
  return out;
}

using LCP = LevelsChannelParams;
const auto kLevelsChannel =
    param_record<LCP>(
        param::number("inBlack", &LCP::in_black, 0, 253, 0).written_as(detail::level_hundredths),
        param::number("inWhite", &LCP::in_white, 2, 255, 255).written_as(detail::level_hundredths),
        param::number("gamma", &LCP::gamma, 0.01, 9.99, 1).written_as(detail::thousandths),
        param::number("outBlack", &LCP::out_black, 0, 255, 0).written_as(detail::level_hundredths),
        param::number("outWhite", &LCP::out_white, 0, 255, 255)
            .written_as(detail::level_hundredths))
        .stored_as<LevelsChannel>(levels_channel_params, levels_channel_value);

using Levels = Adjustment::Levels;

template <ChannelSpace Space, std::size_t I>
auto levels_channel_field() {
  auto f =
      param::object(channel_key(Space, I), param::element(&Levels::per_channel, I), kLevelsChannel)
          .read_if(read_in_space<Levels, Space>)
          .written_if(in_space<Levels, Space>);
  return f;
}

// The space is settled before the fields are read (levels_from_params): the
// top-level keys are the composite, "gray" also names the composite outside
// Lab, and each space reads its own channel keys.
const auto kLevels =
    param_record<Levels>(
        param::inline_fields(
            param::chosen_by(+[](Levels& l) -> LevelsChannel& { return composite_of(l); }),
            kLevelsChannel),
        param::object("gray", &Levels::master, kLevelsChannel)
            .read_if(
                [](const Levels& l, const json::Value&) { return l.space != ChannelSpace::Lab; })
            .unwritten(),
        levels_channel_field<ChannelSpace::Rgb, 0>(), levels_channel_field<ChannelSpace::Rgb, 1>(),
        levels_channel_field<ChannelSpace::Rgb, 2>(), levels_channel_field<ChannelSpace::Cmyk, 0>(),
        levels_channel_field<ChannelSpace::Cmyk, 1>(),
        levels_channel_field<ChannelSpace::Cmyk, 2>(),
        param::object(channel_key(ChannelSpace::Cmyk, 3), &Levels::black, kLevelsChannel)
            .read_if(read_in_space<Levels, ChannelSpace::Cmyk>)
            .written_if(in_space<Levels, ChannelSpace::Cmyk>),
        levels_channel_field<ChannelSpace::Lab, 0>(), levels_channel_field<ChannelSpace::Lab, 1>(),
        levels_channel_field<ChannelSpace::Lab, 2>())
        .finished_by([](Levels& l) {
          if (l.space != ChannelSpace::Cmyk) l.black = LevelsChannel{};
        });

// ---- Curves -----------------------------------------------------------------------

using Curves = Adjustment::Curves;

// A curve member read by curve_points_from_json and written by
// curve_points_to_json.
template <typename A>
struct CurveField : param::FieldOptions<Curves, CurveField<A>> {
  A access;

  void describe(std::vector<ParamFieldInfo>& out) const {
    out.push_back(this->info(ParamType::Json));
  }
  void apply_default(Curves&) const {}
  CommandResult<Done> read(const ParamContext& cx, Curves& out) const {
    if (this->skipped(out, cx.params)) return Done{};
    const json::Value* v = param_given(cx.params, this->key);
    if (!v) return this->require_given(cx);
    auto curve = curve_points_from_json(cx.id, this->key, *v);
    if (!curve.ok()) return this->refuse(cx, std::move(curve).error());
    access(out) = std::move(curve).value();
    return Done{};
  }
  void write(const Curves& in, json::Object& o) const {
    if (this->writes(in))
      o.insert_or_assign(std::string(this->key), curve_points_to_json(access(in)));
  }
};

template <typename Acc>
auto curve(std::string_view key, Acc acc) {
  auto a = param::access(acc);
  CurveField<decltype(a)> f;
  f.key = key;
  f.access = a;
  return f;
}

template <ChannelSpace Space, std::size_t I>
auto curves_channel_field() {
  return curve(channel_key(Space, I), param::element(&Curves::per_channel, I))
      .read_if(read_in_space<Curves, Space>)
      .written_if(in_space<Curves, Space>);
}

// Like Levels, the space is settled first (curves_from_params). "points"
// names the composite, "gray" too when "points" is not given.
const auto kCurves =
    param_record<Curves>(
        curve("points", param::chosen_by(+[](Curves& c) -> std::vector<CurvePoint>& {
                return composite_of(c);
              })),
        curve("gray", param::chosen_by(
                          +[](Curves& c) -> std::vector<CurvePoint>& { return composite_of(c); }))
            .read_if([](const Curves&, const json::Value& params) {
              return !param_given(params, "points");
            })
            .unwritten(),
        curves_channel_field<ChannelSpace::Rgb, 0>(), curves_channel_field<ChannelSpace::Rgb, 1>(),
        curves_channel_field<ChannelSpace::Rgb, 2>(), curves_channel_field<ChannelSpace::Cmyk, 0>(),
        curves_channel_field<ChannelSpace::Cmyk, 1>(),
        curves_channel_field<ChannelSpace::Cmyk, 2>(),
        curve(channel_key(ChannelSpace::Cmyk, 3), &Curves::black)
            .read_if(read_in_space<Curves, ChannelSpace::Cmyk>)
            .written_if(in_space<Curves, ChannelSpace::Cmyk>),
        curves_channel_field<ChannelSpace::Lab, 0>(), curves_channel_field<ChannelSpace::Lab, 1>(),
        curves_channel_field<ChannelSpace::Lab, 2>(),
        // The pickers of the Curves dialog: read by the Curves commands
        // (curves_eyedropper_from_params), not by this reader.
        param::custom<Curves>("eyedropper", ParamType::Json, nullptr))
        .finished_by([](Curves& c) {
          // An identity black curve is kept as none.
          if (c.space != ChannelSpace::Cmyk || c.black.size() < 2 || is_identity_curve(c.black))
            c.black.clear();
        });

}  // namespace

std::array<std::string_view, 4> adjustment_channel_names(ChannelSpace space) {
  return kChannelKeys[static_cast<std::size_t>(space)];
}

ChannelSpace adjustment_space_from_params(const json::Value& params,
                                          std::optional<ChannelSpace> start,
                                          color::ColorMode mode) {
  const auto set = [&](ChannelSpace space, std::size_t i) {
    return param_given(params, channel_key(space, i)) != nullptr;
  };
  if (set(ChannelSpace::Cmyk, 0) || set(ChannelSpace::Cmyk, 1) || set(ChannelSpace::Cmyk, 2) ||
      set(ChannelSpace::Cmyk, 3))
    return ChannelSpace::Cmyk;
  if (set(ChannelSpace::Lab, 1) || set(ChannelSpace::Lab, 2)) return ChannelSpace::Lab;
  const bool rgb =
      set(ChannelSpace::Rgb, 0) || set(ChannelSpace::Rgb, 1) || set(ChannelSpace::Rgb, 2);
  if (set(ChannelSpace::Lab, 0) && !rgb) return ChannelSpace::Lab;
  if (rgb) return ChannelSpace::Rgb;
  if (start) return *start;
  if (mode == color::ColorMode::Cmyk) return ChannelSpace::Cmyk;
  if (mode == color::ColorMode::Lab) return ChannelSpace::Lab;
  return ChannelSpace::Rgb;
}

CommandResult<LevelsChannel> levels_channel_from_params(std::string_view id_text,
                                                        const json::Value& object,
                                                        const LevelsChannel& current) {
  LevelsChannel out = current;
  auto r = kLevelsChannel.read_over(ParamContext{id_text, object, true}, out);
  if (!r.ok()) return core::Err{std::move(r).error()};
  return out;
}

CommandResult<Levels> levels_from_params(std::string_view id_text, const json::Value& params,
                                         const Levels* base, color::ColorMode mode) {
  Levels out;
  if (base) out = *base;
  const ChannelSpace space = adjustment_space_from_params(
      params, base ? std::optional<ChannelSpace>(base->space) : std::nullopt, mode);
  if (base && space != base->space) {
    out.per_channel = {};
    out.black = LevelsChannel{};
  }
  out.space = space;
  auto r = kLevels.read_fields(ParamContext{id_text, params, base != nullptr}, out);
  if (!r.ok()) return core::Err{std::move(r).error()};
  return out;
}

CommandResult<Curves> curves_from_params(std::string_view id_text, const json::Value& params,
                                         const Curves* base, color::ColorMode mode) {
  Curves out;
  if (base) {
    out = *base;
  } else {
    out.master = identity_curve();
    for (auto& c : out.per_channel) c = identity_curve();
    out.black = identity_curve();
  }
  const ChannelSpace space = adjustment_space_from_params(
      params, base ? std::optional<ChannelSpace>(base->space) : std::nullopt, mode);
  if (base && space != base->space) {
    for (auto& c : out.per_channel) c = identity_curve();
    out.black = identity_curve();
  }
  out.space = space;
  auto r = kCurves.read_fields(ParamContext{id_text, params, base != nullptr}, out);
  if (!r.ok()) return core::Err{std::move(r).error()};
  return out;
}

CommandResult<std::vector<CurvePoint>> curve_points_from_json(std::string_view id_text,
                                                              std::string_view key,
                                                              const json::Value& value) {
  const auto fail = [&] {
    return core::Err{param_error(
        id_text,
        fmt::format("`{}` must be an array of 2..=19 [input, output] pairs in 0..255", key))};
  };
  const json::Array* items = value.array_if();
  if (!items || items->size() < 2 || items->size() > 64) return fail();
  std::vector<CurvePoint> points;
  points.reserve(items->size());
  for (const json::Value& entry : *items) {
    const json::Array* pair = entry.array_if();
    if (!pair || pair->size() != 2) return fail();
    float io[2] = {0.0f, 0.0f};
    for (std::size_t i = 0; i < 2; ++i) {
      const json::Value& e = (*pair)[i];
      if (!e.is_number() || !std::isfinite(e.number_to_f64())) return fail();
      io[i] = std::min(std::max(core::narrow_to_f32(e.number_to_f64()), 0.0f), 255.0f) / 255.0f;
    }
    points.push_back(CurvePoint{io[0], io[1]});
  }
  std::stable_sort(points.begin(), points.end(),
                   [](const CurvePoint& a, const CurvePoint& b) { return a.input < b.input; });
  std::vector<CurvePoint> kept;
  kept.reserve(points.size());
  for (const CurvePoint& p : points) {
    if (!kept.empty() && p.input - kept.back().input < kCurveInputTolerance) continue;
    kept.push_back(p);
  }
  if (kept.size() < 2 || kept.size() > kMaxCurvePoints) return fail();
  return kept;
}

json::Value levels_channel_to_json(const LevelsChannel& channel) {
  return kLevelsChannel.write(channel);
}

json::Value curve_points_to_json(std::span<const CurvePoint> points) {
  json::Array out;
  if (points.size() < 2) {
    out.emplace_back(json::Array{json::Value(0.0f), json::Value(0.0f)});
    out.emplace_back(json::Array{json::Value(255.0f), json::Value(255.0f)});
    return json::Value(std::move(out));
  }
  out.reserve(points.size());
  for (const CurvePoint& p : points) {
    out.emplace_back(json::Array{detail::level_hundredths(p.input * 255.0f),
                                 detail::level_hundredths(p.output * 255.0f)});
  }
  return json::Value(std::move(out));
}

namespace adjustment_params_detail {

AdjustmentKindParams levels_kind() {
  return AdjustmentKindParams{
      "levels", Adjustment::Kind::Levels, &kLevels.schema(),
      [](std::string_view id, const json::Value& params, const Adjustment* base,
         color::ColorMode mode) -> CommandResult<Adjustment> {
        auto levels = levels_from_params(id, params,
                                         base ? std::get_if<Levels>(&base->params) : nullptr, mode);
        if (!levels.ok()) return core::Err{std::move(levels).error()};
        return Adjustment{std::move(levels).value()};
      },
      [](const Adjustment& a) { return write_variant<Levels>(kLevels, a); }};
}

AdjustmentKindParams curves_kind() {
  return AdjustmentKindParams{
      "curves", Adjustment::Kind::Curves, &kCurves.schema(),
      [](std::string_view id, const json::Value& params, const Adjustment* base,
         color::ColorMode mode) -> CommandResult<Adjustment> {
        auto curves = curves_from_params(id, params,
                                         base ? std::get_if<Curves>(&base->params) : nullptr, mode);
        if (!curves.ok()) return core::Err{std::move(curves).error()};
        return Adjustment{std::move(curves).value()};
      },
      [](const Adjustment& a) { return write_variant<Curves>(kCurves, a); }};
}

}  // namespace adjustment_params_detail

}  // namespace av::engine
