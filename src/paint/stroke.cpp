#include "paint/stroke.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/saturate.h"

namespace av::paint {

namespace {

using engine::DynamicControl;

// Stream constants: one per varied quantity.
constexpr std::uint64_t kCount = 0x65C95D3979EC6EB8ull;
constexpr std::uint64_t kSize = 0x8CB92BA72F3D8DD7ull;
constexpr std::uint64_t kAngle = 0x1972574E5E7B1BAEull;
constexpr std::uint64_t kRoundness = 0xA62B82F58DB8A985ull;
constexpr std::uint64_t kFlipX = 0x32E4AE9CBCF6375Cull;
constexpr std::uint64_t kFlipY = 0xBF9DDA43EC33C533ull;
constexpr std::uint64_t kScatter1 = 0x4C5705EB1B71530Aull;
constexpr std::uint64_t kScatter2 = 0xD91031924AAEE0E1ull;
constexpr std::uint64_t kOpacity = 0xF28288E0A929FC8Full;
constexpr std::uint64_t kFlow = 0x7F3BB487D8678A66ull;
constexpr std::uint64_t kWetness = 0x71BE3D68819186F5ull;
constexpr std::uint64_t kMix = 0xFE77690FB0CF14CCull;
constexpr std::uint64_t kDepth = 0x3ED98ECBC49B4F99ull;
constexpr std::uint64_t kFgBg = 0x0BF4E02F07A5183Dull;
constexpr std::uint64_t kHue = 0x98AE0BD636E2A614ull;
constexpr std::uint64_t kSaturation = 0x2567377D662033EBull;
constexpr std::uint64_t kBrightness = 0xB2206324955DC1C2ull;
constexpr std::uint64_t kDualScatter1 = 0xCB92BA72F3D8DD70ull;
constexpr std::uint64_t kDualScatter2 = 0x584BE61A23166B47ull;
constexpr std::uint64_t kDualFlip = 0xE50511C15253F91Eull;
constexpr std::uint64_t kDualSeed = 0xD0A1ull;

constexpr float kDegToRad = 0.017453292f;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

float control_value(DynamicControl c, std::uint32_t fade_steps, const DabPlacement& p) {
  switch (c) {
    case DynamicControl::Fade:
      return 1.0f - std::min(static_cast<float>(p.index) /
                                 static_cast<float>(std::max<std::uint32_t>(fade_steps, 1)),
                             1.0f);
    case DynamicControl::PenPressure:
      return clamp01(p.point.pressure);
    case DynamicControl::PenTilt: {
      const float t = std::sqrt(p.point.tilt_x * p.point.tilt_x + p.point.tilt_y * p.point.tilt_y);
      return 1.0f - clamp01(t / 90.0f);
    }
    case DynamicControl::StylusWheel:
      return clamp01(p.point.wheel);
    case DynamicControl::Rotation: {
      float r = std::fmod(p.point.rotation, 360.0f);
      if (r < 0.0f) r += 360.0f;
      return r / 360.0f;
    }
    default:
      return 1.0f;
  }
}

float control_value(const engine::Dynamic& d, const DabPlacement& p) {
  return control_value(d.control, d.fade_steps, p);
}

float fade_fraction(const engine::Dynamic& d, const DabPlacement& p) {
  return std::min(static_cast<float>(p.index) /
                      static_cast<float>(std::max<std::uint32_t>(d.fade_steps, 1)),
                  1.0f);
}

float angle_offset_degrees(const engine::Dynamic& d, const DabPlacement& p) {
  constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;
  switch (d.control) {
    case DynamicControl::Fade:
      return fade_fraction(d, p) * 360.0f;
    case DynamicControl::PenPressure:
      return 360.0f * clamp01(p.point.pressure);
    case DynamicControl::PenTilt:
      if (p.point.tilt_x == 0.0f && p.point.tilt_y == 0.0f) return 0.0f;
      return std::atan2(-p.point.tilt_y, p.point.tilt_x) * kRadToDeg;
    case DynamicControl::StylusWheel:
      return 360.0f * clamp01(p.point.wheel);
    case DynamicControl::Rotation:
      return p.point.rotation;
    case DynamicControl::InitialDirection:
      return p.initial_direction * kRadToDeg;
    case DynamicControl::Direction:
      return p.direction * kRadToDeg;
    default:
      return 0.0f;
  }
}

float tilt_magnitude(const StrokePoint& q) {
  return std::clamp(std::sqrt(q.tilt_x * q.tilt_x + q.tilt_y * q.tilt_y), 0.0f, 90.0f);
}

// Spacing distance at a point: the base size, counting a fade size control
// as its first dab.
double spacing_distance(const BrushSettings& s, const StrokePoint& q) {
  DabPlacement p;
  p.point = q;
  const float base = dab_base_size(s, p);
  return std::max(0.5, static_cast<double>(std::max(s.spacing, 0.01f) * std::max(1.0f, base)));
}

double dual_spacing_distance(const BrushSettings& s) {
  return std::max(0.5, static_cast<double>(std::max(s.dual_brush.spacing, 0.01f) *
                                           std::max(1.0f, s.dual_brush.size)));
}

StrokePoint lerp_point(const StrokePoint& a, const StrokePoint& b, double f) {
  const float ff = static_cast<float>(f);
  StrokePoint r;
  r.x = a.x + f * (b.x - a.x);
  r.y = a.y + f * (b.y - a.y);
  r.time_ms = a.time_ms + f * (b.time_ms - a.time_ms);
  r.pressure = a.pressure + ff * (b.pressure - a.pressure);
  r.tilt_x = a.tilt_x + ff * (b.tilt_x - a.tilt_x);
  r.tilt_y = a.tilt_y + ff * (b.tilt_y - a.tilt_y);
  r.rotation = a.rotation + ff * (b.rotation - a.rotation);
  r.wheel = a.wheel + ff * (b.wheel - a.wheel);
  return r;
}

// Lays dabs at the placements of one track.
struct Placer {
  const BrushSettings& s;
  SpacingTrack& track;
  DabDynamics& dyn;
  bool dual;
  std::vector<Dab>& out;
  std::uint64_t& placed;
  bool& stopped;

  double spacing_at(const StrokePoint& q) const {
    return dual ? dual_spacing_distance(s) : spacing_distance(s, q);
  }

  void place(const StrokePoint& q) {
    if (stopped) return;
    const std::size_t before = out.size();
    DabPlacement p;
    p.point = q;
    p.index = track.placements++;
    p.direction = track.direction;
    p.initial_direction = track.has_initial_direction ? track.initial_direction : track.direction;
    if (dual) {
      dual_dabs_from_placement(s, dyn, p, out);
    } else {
      dabs_from_placement(s, dyn, p, out);
    }
    placed += out.size() - before;
    if (placed > kMaxStrokeDabs) stopped = true;
  }

  void feed(const StrokePoint& q) {
    if (!track.last) {
      track.last = q;
      track.pending_first = q;
      track.distance_to_next = spacing_at(q);
      return;
    }
    const StrokePoint last = *track.last;
    const double dx = q.x - last.x, dy = q.y - last.y;
    const double d = std::sqrt(dx * dx + dy * dy);
    if (d > 1e-9) {
      track.direction = static_cast<float>(std::atan2(-dy, dx));
      if (!track.has_initial_direction) {
        track.has_initial_direction = true;
        track.initial_direction = track.direction;
      }
    }
    if (track.pending_first) {
      const StrokePoint first = *track.pending_first;
      track.pending_first.reset();
      place(first);
    }
    const double dt = q.time_ms - last.time_ms;
    const bool dt_ok = dt > 0.0 && std::isfinite(dt);
    if (d > 1e-9) {
      if (track.time_spacing && dt_ok) {
        track.time_elapsed_ms += dt;
        const double cap = std::max(std::ceil(2.0 * d), 1.0);
        double made = 0.0;
        while (!stopped && track.time_elapsed_ms >= track.time_interval_ms && made < cap) {
          track.time_elapsed_ms -= track.time_interval_ms;
          place(lerp_point(last, q, std::clamp((dt - track.time_elapsed_ms) / dt, 0.0, 1.0)));
          made += 1.0;
        }
        if (made >= cap) {
          double r = std::fmod(track.time_elapsed_ms, track.time_interval_ms);
          track.time_elapsed_ms = r < 0.0 ? 0.0 : r;
        }
      } else {
        double dist = track.distance_to_next;
        while (!stopped && dist <= d + 1e-9) {
          const StrokePoint at = lerp_point(last, q, std::min(dist / d, 1.0));
          place(at);
          dist += spacing_at(at);
        }
        track.distance_to_next = dist - d;
      }
    }
    if (track.build_up && dt_ok) {
      if (dt > 512.0 * track.build_up_interval_ms) {
        track.build_up_elapsed_ms = 0.0;
        place(q);
      } else {
        track.build_up_elapsed_ms += dt;
        for (int i = 0;
             i < 512 && !stopped && track.build_up_elapsed_ms >= track.build_up_interval_ms; ++i) {
          track.build_up_elapsed_ms -= track.build_up_interval_ms;
          place(lerp_point(last, q, std::clamp((dt - track.build_up_elapsed_ms) / dt, 0.0, 1.0)));
        }
      }
    }
    track.last = q;
  }

  void finish() {
    if (track.pending_first) {
      const StrokePoint first = *track.pending_first;
      track.pending_first.reset();
      place(first);
    }
  }
};

StrokePoint with_pose(const BrushSettings& s, StrokePoint q) {
  if (!s.pose.enabled) return q;
  if (s.pose.override_rotation) q.rotation = s.pose.rotation;
  if (s.pose.override_tilt) {
    q.tilt_x = s.pose.tilt_x;
    q.tilt_y = s.pose.tilt_y;
  }
  if (s.pose.override_pressure) q.pressure = s.pose.pressure;
  return q;
}

void place_point(const BrushSettings& s, StrokeEngineState& e, const StrokePoint& raw,
                 std::vector<Dab>& main, std::vector<Dab>& dual) {
  const StrokePoint q = with_pose(s, raw);
  Placer{s, e.main_track, e.main_dynamics, false, main, e.dabs_placed, e.dab_limit_reached}.feed(q);
  if (e.dual_track && e.dual_dynamics)
    Placer{s, *e.dual_track, *e.dual_dynamics, true, dual, e.dabs_placed, e.dab_limit_reached}.feed(
        q);
}

// Appends the smoothed points that one raw point gives.
void smooth_point(StrokeEngineState& e, const StrokePoint& p, std::vector<StrokePoint>& out) {
  const bool had_prev = e.last_raw.has_value();
  const double t_prev = had_prev ? e.last_raw->time_ms : 0.0;
  e.last_raw = p;
  const float amount = e.smoothing.amount;
  if (!(amount > 0.0f)) {
    out.push_back(p);
    return;
  }
  if (!e.smoothed) {
    e.smoothed = p;
    out.push_back(p);
    return;
  }
  StrokePoint s = *e.smoothed;
  if (e.smoothing.pulled_string) {
    const double r = static_cast<double>(std::min(amount, 1.0f)) * 100.0 /
                     (e.smoothing.adjust_for_zoom ? e.zoom : 1.0);
    const double dx = p.x - s.x, dy = p.y - s.y;
    const double d = std::sqrt(dx * dx + dy * dy);
    if (d > r) {
      StrokePoint n = p;
      n.x = s.x + dx * (d - r) / d;
      n.y = s.y + dy * (d - r) / d;
      e.smoothed = n;
      out.push_back(n);
    }
    return;
  }
  double steps = 1.0;
  if (had_prev && e.smoothing.catch_up && p.time_ms > t_prev) {
    steps = std::clamp(std::round((p.time_ms - t_prev) * 0.0625), 1.0, 64.0);
  }
  if (std::isnan(steps)) return;
  const double w = 1.0 - static_cast<double>(std::min(std::min(amount, 1.0f), 0.95f));
  const int n = static_cast<int>(steps);
  for (int i = 0; i < n; ++i) {
    s.x = s.x + (p.x - s.x) * w;
    s.y = s.y + (p.y - s.y) * w;
    StrokePoint q = p;
    q.x = s.x;
    q.y = s.y;
    out.push_back(q);
  }
  StrokePoint last = p;
  last.x = s.x;
  last.y = s.y;
  e.smoothed = last;
}

StrokeEngineState engine_state(const BrushSettings& s, float zoom) {
  StrokeEngineState e;
  e.smoothing = s.smoothing;
  e.zoom = std::isnan(zoom) ? 0.01 : std::max(static_cast<double>(zoom), 0.01);
  e.main_track.build_up = s.build_up;
  e.main_track.build_up_interval_ms =
      1000.0 / static_cast<double>(std::clamp(s.build_up_rate, 0.1f, 1000.0f));
  e.main_track.time_spacing = !s.spacing_enabled;
  e.main_dynamics.seed = s.seed;
  if (s.dual_brush.enabled) {
    e.dual_track = SpacingTrack{};
    e.dual_track->build_up_interval_ms = e.main_track.build_up_interval_ms;
    e.dual_dynamics = DabDynamics{};
    e.dual_dynamics->seed = s.seed ^ kDualSeed;
  }
  return e;
}

std::size_t add_points(const BrushSettings& s, StrokeEngineState& e,
                       std::vector<StrokePoint>& buffer, std::span<const StrokePoint> points,
                       std::vector<Dab>& main, std::vector<Dab>& dual) {
  // Point by point, so a stroke past the dab bound stops early and the
  // smoothing's catch-up steps never pile up for the whole input.
  std::size_t produced = 0;
  for (const StrokePoint& p : points) {
    if (e.dab_limit_reached) break;
    buffer.clear();
    smooth_point(e, p, buffer);
    produced += buffer.size();
    for (const StrokePoint& q : buffer) place_point(s, e, q, main, dual);
  }
  return produced;
}

void finish(const BrushSettings& s, StrokeEngineState& e, std::vector<Dab>& main,
            std::vector<Dab>& dual) {
  if (e.smoothing.amount > 0.0f && e.smoothing.catch_up_on_end && e.smoothed && e.last_raw &&
      (e.smoothed->x != e.last_raw->x || e.smoothed->y != e.last_raw->y)) {
    e.smoothed = *e.last_raw;
    place_point(s, e, *e.last_raw, main, dual);
  }
  Placer{s, e.main_track, e.main_dynamics, false, main, e.dabs_placed, e.dab_limit_reached}
      .finish();
  if (e.dual_track && e.dual_dynamics)
    Placer{s, *e.dual_track, *e.dual_dynamics, true, dual, e.dabs_placed, e.dab_limit_reached}
        .finish();
}

}  // namespace

std::uint64_t brush_mix64(std::uint64_t z) {
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

float brush_random(std::uint64_t seed, std::uint64_t counter, std::uint64_t stream) {
  const std::uint64_t z = brush_mix64(seed ^ brush_mix64((counter * 0xD1B54A32D192ED03ull) ^ stream));
  return static_cast<float>(z >> 40) * (1.0f / 16777216.0f);
}

float dynamic_factor(const engine::Dynamic& d, const DabPlacement& p, float u) {
  if (!(d.jitter > 0.0f) && d.control == DynamicControl::Off) return 1.0f;
  const float m = clamp01(d.minimum);
  const float j = clamp01(d.jitter);
  const float c = control_value(d, p);
  const float e = (1.0f - u * j) * ((1.0f - m) * c + m);
  if (std::isnan(e)) return m;
  return std::max(e, m);
}

float dab_base_size(const BrushSettings& s, const DabPlacement& p) {
  const auto& sd = s.shape_dynamics;
  if (sd.enabled && sd.size.control != DynamicControl::Off) {
    const float m = clamp01(sd.size.minimum);
    // A fade control counts as its first dab here (index 0 gives 1).
    const float c = control_value(sd.size, p);
    return s.size * (m + (1.0f - m) * c);
  }
  return s.pressure_size ? s.size * clamp01(p.point.pressure) : s.size;
}

std::array<float, 4> jittered_color(const BrushSettings& s, std::uint64_t seed,
                                    const DabPlacement& p, std::uint64_t k) {
  const auto& cd = s.color_dynamics;
  float m = 0.0f;
  if (cd.fg_bg.control != DynamicControl::Off &&
      cd.fg_bg.control != DynamicControl::InitialDirection &&
      cd.fg_bg.control != DynamicControl::Direction) {
    m = 1.0f - control_value(cd.fg_bg, p);
  }
  const float t = clamp01(brush_random(seed, k, kFgBg) * clamp01(cd.fg_bg.jitter) * (1.0f - m) + m);
  std::array<float, 4> c{};
  for (int i = 0; i < 4; ++i) c[i] = s.color[i] + t * (s.background[i] - s.color[i]);
  const float r = c[0], g = c[1], b = c[2];
  float v = std::max({r, g, b});
  const float chroma = v - std::min({r, g, b});
  float h = 0.0f;
  if (chroma > 0.0f) {
    if (v == r) {
      h = std::fmod((g - b) / chroma, 6.0f);
      if (h < 0.0f) h += 6.0f;
    } else if (v == g) {
      h = (b - r) / chroma + 2.0f;
    } else {
      h = (r - g) / chroma + 4.0f;
    }
    h /= 6.0f;
  }
  float sat = v > 0.0f ? chroma / v : 0.0f;
  h = std::fmod(h + (2.0f * brush_random(seed, k, kHue) - 1.0f) * clamp01(cd.hue_jitter) * 0.5f,
                1.0f);
  if (h < 0.0f) h += 1.0f;
  h *= 6.0f;
  sat = clamp01(sat + (2.0f * brush_random(seed, k, kSaturation) - 1.0f) *
                          clamp01(cd.saturation_jitter));
  const float purity = std::clamp(cd.purity, -1.0f, 1.0f);
  sat = purity >= 0.0f ? sat + purity * (1.0f - sat) : sat * (purity + 1.0f);
  v = clamp01(v + (2.0f * brush_random(seed, k, kBrightness) - 1.0f) *
                      clamp01(cd.brightness_jitter));
  const float i = std::floor(h);
  const float f = h - i;
  const float pp = v * (1.0f - sat), qq = v * (1.0f - f * sat), rr = v * (1.0f - (1.0f - f) * sat);
  std::array<float, 3> rgb;
  switch (static_cast<int>(i)) {
    case 0: rgb = {v, rr, pp}; break;
    case 1: rgb = {qq, v, pp}; break;
    case 2: rgb = {pp, v, rr}; break;
    case 3: rgb = {pp, qq, v}; break;
    case 4: rgb = {rr, pp, v}; break;
    default: rgb = {v, pp, qq}; break;
  }
  return {rgb[0], rgb[1], rgb[2], c[3]};
}

void dabs_from_placement(const BrushSettings& s, DabDynamics& dyn, const DabPlacement& p,
                         std::vector<Dab>& out) {
  const auto& sd = s.shape_dynamics;
  const auto& sc = s.scattering;
  std::uint32_t n = 1;
  if (sc.enabled) {
    const float base = static_cast<float>(std::clamp<std::uint32_t>(sc.count, 1, 16));
    const float f = dynamic_factor(sc.count_jitter, p, brush_random(dyn.seed, p.index, kCount));
    n = core::saturating_cast<std::uint32_t>(std::round(f * base));
    n = n == 0 ? 1 : std::min<std::uint32_t>(n, 16);
  }
  const float base_size = dab_base_size(s, p);
  const double theta = p.direction;
  const float tilt = tilt_magnitude(p.point);
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint64_t k = dyn.dab_count++;
    Dab dab;
    dab.index = k;
    float size = base_size;
    if (sd.enabled && sd.size.jitter > 0.0f) {
      size = base_size * std::max(clamp01(sd.size.minimum),
                                  1.0f - brush_random(dyn.seed, k, kSize) * std::min(sd.size.jitter, 1.0f));
    }
    float angle = s.angle;
    if (sd.enabled) {
      angle = (2.0f * brush_random(dyn.seed, k, kAngle) - 1.0f) * clamp01(sd.angle.jitter) * 180.0f +
              angle_offset_degrees(sd.angle, p) + s.angle;
    }
    const float r0 = std::clamp(s.roundness, 0.01f, 1.0f);
    float round = r0;
    if (sd.enabled) {
      round = std::clamp(dynamic_factor(sd.roundness, p, brush_random(dyn.seed, k, kRoundness)) * r0,
                         0.01f, 1.0f);
      if (sd.size.control == DynamicControl::PenTilt && sd.tilt_scale > 0.0f) {
        round = std::clamp(round * (1.0f - (std::min(sd.tilt_scale, 2.0f) / 2.0f) * tilt / 90.0f),
                           0.01f, 1.0f);
      }
    }
    dab.flip_x = s.flip_x;
    dab.flip_y = s.flip_y;
    if (sd.enabled) {
      if (sd.flip_x_jitter && brush_random(dyn.seed, k, kFlipX) < 0.5f) dab.flip_x = !dab.flip_x;
      if (sd.flip_y_jitter && brush_random(dyn.seed, k, kFlipY) < 0.5f) dab.flip_y = !dab.flip_y;
    }
    if (sd.enabled && sd.brush_projection) {
      angle += p.point.rotation;
      if (tilt > 0.0f) {
        dab.projection_angle = std::atan2(-p.point.tilt_y, p.point.tilt_x);
        dab.projection_scale = std::max(std::cos(tilt * kDegToRad), 0.05f);
      }
    }
    dab.radius = std::max(size * 0.5f, 0.5f);
    dab.x = p.point.x;
    dab.y = p.point.y;
    if (sc.enabled && sc.scatter.jitter > 0.0f) {
      const double amp = static_cast<double>(control_value(sc.scatter, p)) * sc.scatter.jitter *
                         dab.radius;
      const double dx = (2.0 * brush_random(dyn.seed, k, kScatter1) - 1.0) * amp;
      if (sc.both_axes) {
        const double dy = (2.0 * brush_random(dyn.seed, k, kScatter2) - 1.0) * amp;
        dab.x += dx;
        dab.y += dy;
      } else {
        dab.x += dx * std::sin(theta);
        dab.y += dx * std::cos(theta);
      }
    }
    const auto& tr = s.transfer;
    float opacity = 1.0f, flow = s.flow;
    if (tr.enabled) {
      opacity = dynamic_factor(tr.opacity, p, brush_random(dyn.seed, k, kOpacity));
      flow = dynamic_factor(tr.flow, p, brush_random(dyn.seed, k, kFlow)) * s.flow;
      dab.wetness = dynamic_factor(tr.wetness, p, brush_random(dyn.seed, k, kWetness));
      dab.mix = dynamic_factor(tr.mix, p, brush_random(dyn.seed, k, kMix));
    }
    if (s.pressure_opacity && !(tr.enabled && tr.opacity.control != DynamicControl::Off)) {
      opacity *= clamp01(p.point.pressure);
    }
    if (s.color_dynamics.enabled) {
      if (s.color_dynamics.per_tip) {
        dab.color = jittered_color(s, dyn.seed, p, k);
      } else {
        if (!dyn.stroke_color) dyn.stroke_color = jittered_color(s, dyn.seed, p, 0);
        dab.color = *dyn.stroke_color;
      }
    } else {
      dab.color = s.color;
    }
    const float d0 = clamp01(s.texture.depth);
    dab.texture_depth =
        s.texture.enabled && s.texture.each_tip
            ? dynamic_factor(s.texture.depth_jitter, p, brush_random(dyn.seed, k, kDepth)) * d0
            : d0;
    dab.flow = clamp01(flow);
    dab.angle = angle * kDegToRad;
    dab.roundness = round;
    dab.opacity = clamp01(opacity);
    out.push_back(dab);
  }
}

void dual_dabs_from_placement(const BrushSettings& s, DabDynamics& dyn, const DabPlacement& p,
                              std::vector<Dab>& out) {
  const auto& db = s.dual_brush;
  const std::uint32_t n = std::clamp<std::uint32_t>(db.count, 1, 16);
  const float radius = std::max(db.size * 0.5f, 0.5f);
  const double amp = static_cast<double>(db.scatter) * radius;
  const double theta = p.direction;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint64_t k = dyn.dab_count++;
    Dab dab;
    dab.index = k;
    const double dx = (2.0 * brush_random(dyn.seed, k, kDualScatter1) - 1.0) * amp;
    if (db.both_axes) {
      const double dy = (2.0 * brush_random(dyn.seed, k, kDualScatter2) - 1.0) * amp;
      dab.x = p.point.x + dx;
      dab.y = p.point.y + dy;
    } else {
      dab.x = p.point.x + dx * std::sin(theta);
      dab.y = p.point.y + dx * std::cos(theta);
    }
    dab.flip_x = db.flip && brush_random(dyn.seed, k, kDualFlip) < 0.5f;
    dab.radius = radius;
    dab.angle = db.angle * kDegToRad;
    dab.roundness = std::clamp(db.roundness, 0.01f, 1.0f);
    out.push_back(dab);
  }
}

BrushStroke brush_stroke_new(const BrushSettings& settings,
                             std::optional<color::PixelFormat> target_format, float zoom) {
  BrushStroke stroke;
  stroke.tips = brush_tips_from_settings(settings);
  const BrushSettings& s = stroke.tips.settings;
  stroke.engine = engine_state(s, zoom);
  stroke.per_pixel_color = target_format && s.color_dynamics.enabled && !s.erase;
  if (stroke.per_pixel_color) stroke.main_coverage.channels = color::channel_count(target_format->mode);
  if (s.dual_brush.enabled) stroke.dual_coverage = CoverageTiles{};
  stroke.target_format = target_format;
  return stroke;
}

std::size_t brush_stroke_add_points(BrushStroke& stroke, std::span<const StrokePoint> points,
                                    std::vector<Dab>& main, std::vector<Dab>& dual) {
  return add_points(stroke.tips.settings, stroke.engine, stroke.point_buffer, points, main, dual);
}

void brush_stroke_finish_state(const BrushSettings& settings, StrokeEngineState& state,
                               std::vector<Dab>& main, std::vector<Dab>& dual) {
  finish(settings, state, main, dual);
}

void brush_stroke_finish(BrushStroke& stroke, std::vector<Dab>& main, std::vector<Dab>& dual) {
  finish(stroke.tips.settings, stroke.engine, main, dual);
}

std::vector<Dab> brush_compute_dabs(const BrushSettings& settings,
                                    std::span<const StrokePoint> points) {
  const BrushSettings s = brush_settings_normalised(settings);
  StrokeEngineState e = engine_state(s, 1.0f);
  std::vector<StrokePoint> buffer;
  std::vector<Dab> main, dual;
  add_points(s, e, buffer, points, main, dual);
  finish(s, e, main, dual);
  return main;
}

}  // namespace av::paint
