#include "engine/adjust/curves_eyedropper.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "compose/compose.h"
#include "compose/levels_curves.h"
#include "core/saturate.h"
#include "doc/document.h"
#include "engine/adjust/adjustment_params.h"
#include "engine/session.h"

namespace av::engine {

using doc::Adjustment;
using doc::CurvePoint;

namespace {

constexpr std::string_view kId = "curves eyedropper";

CommandError bad(std::string_view message) {
  return CommandError::invalid_params(kId, message);
}

float clamp01(float v) {
  return std::min(std::max(v, 0.0f), 1.0f);
}

// A coordinate as the parameter writer rounds it and the reader reads it back.
float round_trip_value(float v) {
  const double written = static_cast<double>(std::round(v * 255.0f * 100.0f)) / 100.0;
  return std::min(std::max(core::narrow_to_f32(written), 0.0f), 255.0f) / 255.0f;
}

std::int32_t saturating_add_one(std::int32_t v) {
  return v == std::numeric_limits<std::int32_t>::max() ? v : v + 1;
}

// The gray point on one channel curve: the channel's own component c maps
// to the target level.
void set_gray_point(std::vector<CurvePoint>& curve, float c, float target) {
  std::vector<CurvePoint> copy = curve;
  auto near = std::find_if(copy.begin(), copy.end(), [c](const CurvePoint& p) {
    return std::fabs(p.input - c) < kCurveInputTolerance;
  });
  if (near != copy.end()) {
    near->output = target;
  } else if (copy.size() < kMaxCurvePoints) {
    copy.push_back(CurvePoint{c, target});
  } else {
    // Full: the interior point nearest to c gives way (the earlier on a tie).
    std::size_t best = 1;
    float best_distance = std::numeric_limits<float>::infinity();
    for (std::size_t i = 1; i + 1 < copy.size(); ++i) {
      const float d = std::fabs(copy[i].input - c);
      if (d < best_distance) {
        best_distance = d;
        best = i;
      }
    }
    copy[best] = CurvePoint{c, target};
  }
  std::stable_sort(copy.begin(), copy.end(),
                   [](const CurvePoint& a, const CurvePoint& b) { return a.input < b.input; });
  if (curve_round_trip_has_point(copy, c, target)) {
    curve = std::move(copy);
    return;
  }
  // The new point would not survive (merged away or rounded off): lift the
  // two points around c instead.
  if (curve.empty()) return;
  const std::size_t n = curve.size();
  const auto below = static_cast<std::size_t>(
      std::count_if(curve.begin(), curve.end(), [c](const CurvePoint& p) { return p.input < c; }));
  if (n == 1) {
    curve[0].output = target;
    return;
  }
  std::size_t hi = std::clamp<std::size_t>(below, 1, n - 1);
  curve[hi - 1].output = target;
  curve[hi].output = target;
}

}  // namespace

void curve_set_end_point(std::vector<CurvePoint>& curve, float level, bool black) {
  if (curve.empty()) return;
  const float x = clamp01(level);
  std::vector<CurvePoint> copy = curve;
  if (black) {
    for (CurvePoint& p : copy) p.input = p.input * (1.0f - x) + x;
    copy.front() = CurvePoint{x, 0.0f};
  } else {
    for (CurvePoint& p : copy) p.input = p.input * x;
    copy.back() = CurvePoint{x, 1.0f};
  }
  if (curve_round_trip_has_point(copy, x, black ? 0.0f : 1.0f)) {
    curve = std::move(copy);
    return;
  }
  // The remapped curve collapsed (a black point near white, a white point
  // near black): flatten the far end of the curve as it was.
  if (black) {
    const std::size_t from = curve.size() >= 2 ? curve.size() - 2 : 0;
    for (std::size_t i = from; i < curve.size(); ++i) curve[i].output = 0.0f;
  } else {
    const std::size_t to = std::min<std::size_t>(2, curve.size());
    for (std::size_t i = 0; i < to; ++i) curve[i].output = 1.0f;
  }
}

float curve_gray_target(std::span<const CurvePoint> master, float luminance) {
  const bool identity = master.size() == 2 && master[0] == CurvePoint{0.0f, 0.0f} &&
                        master[1] == CurvePoint{1.0f, 1.0f};
  if (master.size() < 2 || identity) return luminance;
  const compose::ChannelTable table = compose::curve_points_lut(master);
  std::size_t best = 0;
  float best_distance = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const float d = std::fabs(table[i] - luminance);
    if (d < best_distance) {
      best_distance = d;
      best = i;
    }
  }
  return static_cast<float>(best) / 4095.0f;
}

bool curve_round_trip_has_point(std::span<const CurvePoint> points, float a, float b) {
  const json::Value written = curve_points_to_json(points);
  auto read = curve_points_from_json(kId, "curve", written);
  if (!read.ok() || read.value().size() != written.as_array().size()) return false;
  const float ra = round_trip_value(a), rb = round_trip_value(b);
  for (const CurvePoint& p : read.value()) {
    if (std::fabs(p.input - ra) <= 0.000001f && std::fabs(p.output - rb) <= 0.000001f) return true;
  }
  return false;
}

CommandResult<Adjustment> curves_eyedropper_apply(const json::Value& params, EyedropperPoint point,
                                                  std::array<float, 3> sample,
                                                  color::ColorMode mode) {
  for (float v : sample) {
    if (!std::isfinite(v)) return core::Err{bad("sample components must be finite")};
  }
  if (mode == color::ColorMode::Grayscale && point == EyedropperPoint::Gray) {
    return core::Err{bad("Neutral Gray is unavailable for Grayscale documents")};
  }
  if (mode != color::ColorMode::Grayscale && mode != color::ColorMode::Rgb) {
    return core::Err{bad("only RGB and Grayscale documents are supported")};
  }
  std::optional<Adjustment> built;
  AV_TRY_ASSIGN(built, adjustment_from_params("curves", params, nullptr, mode));
  Adjustment adjustment = std::move(*built);
  auto& curves = std::get<Adjustment::Curves>(adjustment.params);
  for (float& v : sample) v = clamp01(v);

  if (point != EyedropperPoint::Gray) {
    const bool black = point == EyedropperPoint::Black;
    if (mode == color::ColorMode::Grayscale) {
      curve_set_end_point(curves.master, (sample[0] + sample[1] + sample[2]) / 3.0f, black);
      return adjustment;
    }
    for (std::size_t i = 0; i < 3; ++i)
      curve_set_end_point(curves.per_channel[i], sample[i], black);
    if (!curves.master.empty()) {
      if (black) {
        curves.master.front().output = 0.0f;
      } else {
        curves.master.back().output = 1.0f;
      }
    }
    return adjustment;
  }
  const float luminance = 0.2126f * sample[0] + 0.7152f * sample[1] + 0.0722f * sample[2];
  const float target = clamp01(curve_gray_target(curves.master, luminance));
  for (std::size_t i = 0; i < 3; ++i) set_gray_point(curves.per_channel[i], sample[i], target);
  return adjustment;
}

CommandResult<std::optional<Adjustment>> curves_eyedropper_from_params(const Session& session,
                                                                       const json::Value& params) {
  const json::Value* eyedropper = params.find("eyedropper");
  if (!eyedropper) return std::optional<Adjustment>();
  const json::Value* point_value = eyedropper->find("point");
  const std::string* point_text = point_value ? point_value->string_if() : nullptr;
  EyedropperPoint point = EyedropperPoint::Black;
  if (point_text && *point_text == "black") {
    point = EyedropperPoint::Black;
  } else if (point_text && *point_text == "gray") {
    point = EyedropperPoint::Gray;
  } else if (point_text && *point_text == "white") {
    point = EyedropperPoint::White;
  } else {
    return core::Err{bad("`eyedropper.point` must be \"black\", \"gray\" or \"white\"")};
  }
  const OpenDocument* entry = session_active_document(session);
  if (!entry) return core::Err{CommandError::no_active_document()};
  const doc::Document& document = *entry->document;

  std::array<float, 3> sample{};
  if (const json::Value* color = eyedropper->find("color")) {
    const json::Array* items = color->array_if();
    if (!items || items->size() != 3)
      return core::Err{bad("`eyedropper.color` must be [r, g, b] in 0..1")};
    for (std::size_t i = 0; i < 3; ++i) {
      if (!(*items)[i].is_number())
        return core::Err{bad("`eyedropper.color` must be [r, g, b] in 0..1")};
      sample[i] = core::narrow_to_f32((*items)[i].number_to_f64());
    }
  } else if (const json::Value* at = eyedropper->find("at")) {
    const json::Array* items = at->array_if();
    const auto coordinate_error = [] {
      return core::Err{bad("`eyedropper.at` must be [x, y] in document pixels")};
    };
    if (!items || items->size() != 2) return coordinate_error();
    double xy[2] = {0.0, 0.0};
    for (std::size_t i = 0; i < 2; ++i) {
      if (!(*items)[i].is_number() || !std::isfinite((*items)[i].number_to_f64()))
        return coordinate_error();
      xy[i] = (*items)[i].number_to_f64();
    }
    if (xy[0] < 0.0 || xy[1] < 0.0 || xy[0] >= static_cast<double>(document.size.width) ||
        xy[1] >= static_cast<double>(document.size.height)) {
      return core::Err{bad("`eyedropper.at` is outside the image")};
    }
    const auto x = core::saturating_cast<std::int32_t>(std::floor(xy[0]));
    const auto y = core::saturating_cast<std::int32_t>(std::floor(xy[1]));
    const color::Rect rect{x, y, saturating_add_one(x), saturating_add_one(y)};
    const compose::RgbaRegion region =
        compose::compose_region(document, rect, compose::kComposeTile);
    const compose::Rgba pixel = region.pixels.empty() ? compose::Rgba{} : region.pixels.front();
    if (!(pixel[3] > 0.0f)) return core::Err{bad("the sampled pixel is transparent")};
    sample = {pixel[0], pixel[1], pixel[2]};
  } else {
    return core::Err{bad("`eyedropper` needs `at` [x, y] or `color` [r, g, b]")};
  }
  json::Value rest = params;
  rest.as_object().erase("eyedropper");
  std::optional<Adjustment> applied;
  AV_TRY_ASSIGN(applied, curves_eyedropper_apply(rest, point, sample, document.mode));
  return applied;
}

}  // namespace av::engine
