#pragma once
// The stroke engine: the points of one gesture become smoothed, spaced dab
// placements, and each placement one or more dabs under the brush's
// dynamics. Every random choice is a pure function of the brush seed, the
// dab counters and a constant per quantity, so the same settings, points
// and batching give the same dabs.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "color/pixel_format.h"
#include "paint/tile.h"
#include "paint/tips.h"

namespace av::paint {

// Bounds on the work of one stroke, far beyond any drawn stroke: hostile
// input (a million points, a segment across the whole coordinate range at
// half-pixel spacing, a huge brush dragged far) is refused before its dabs
// are rasterised. The area bounds match the ones image decoding applies.
inline constexpr std::uint64_t kMaxStrokeDabs = 1000000;
inline constexpr std::size_t kMaxStrokePoints = 1000000;
inline constexpr std::uint64_t kMaxStrokePixels = 1073741824;  // 2^30
inline constexpr std::int64_t kMaxStrokeSide = 262144;

// Why a stroke was refused.
enum class StrokeOverflow : std::uint8_t { Dabs, Area };

struct StrokePoint {
  double x = 0.0;
  double y = 0.0;
  double time_ms = 0.0;
  float pressure = 1.0f;
  float tilt_x = 0.0f;
  float tilt_y = 0.0f;
  float rotation = 0.0f;
  float wheel = 0.0f;
  friend bool operator==(const StrokePoint&, const StrokePoint&) = default;
};

struct DabPlacement {
  StrokePoint point;
  std::uint64_t index = 0;
  float direction = 0.0f;          // radians, atan2(-dy, dx)
  float initial_direction = 0.0f;  // radians
};

// One imprint of the tip.
struct Dab {
  double x = 0.0;
  double y = 0.0;
  std::array<float, 4> color{0.0f, 0.0f, 0.0f, 1.0f};
  std::uint64_t index = 0;
  float radius = 0.5f;
  float flow = 1.0f;
  float angle = 0.0f;  // radians
  float roundness = 1.0f;
  float opacity = 1.0f;  // ceiling of the coverage this dab reaches
  float texture_depth = 1.0f;
  float projection_angle = 0.0f;
  float projection_scale = 1.0f;
  float wetness = 1.0f;
  float mix = 1.0f;
  bool flip_x = false;
  bool flip_y = false;
  friend bool operator==(const Dab&, const Dab&) = default;
};

struct SpacingTrack {
  std::optional<StrokePoint> last;
  std::optional<StrokePoint> pending_first;
  bool build_up = false;
  double build_up_interval_ms = 50.0;
  bool time_spacing = false;
  double time_interval_ms = 8.0;
  bool has_initial_direction = false;
  float initial_direction = 0.0f;
  float direction = 0.0f;
  double distance_to_next = 0.0;
  std::uint64_t placements = 0;
  double build_up_elapsed_ms = 0.0;
  double time_elapsed_ms = 0.0;
};

struct DabDynamics {
  std::uint64_t seed = 0;
  std::uint64_t dab_count = 0;
  std::optional<std::array<float, 4>> stroke_color;
};

// The part of a stroke that decides where dabs go; copied to preview a
// stroke's end without changing it.
struct StrokeEngineState {
  std::optional<StrokePoint> smoothed;
  std::optional<StrokePoint> last_raw;
  engine::Smoothing smoothing;
  double zoom = 1.0;
  SpacingTrack main_track;
  std::optional<SpacingTrack> dual_track;
  DabDynamics main_dynamics;
  std::optional<DabDynamics> dual_dynamics;
  // Dabs placed on both tracks; past kMaxStrokeDabs placing stops and the
  // stroke is marked, so callers refuse it before rasterising.
  std::uint64_t dabs_placed = 0;
  bool dab_limit_reached = false;
};

struct BrushStroke {
  BrushTipSet tips;
  StrokeEngineState engine;
  std::vector<StrokePoint> point_buffer;
  std::vector<float> scratch;
  std::vector<Dab> pending_main;
  std::vector<Dab> pending_dual;
  CoverageTiles main_coverage;
  std::optional<CoverageTiles> dual_coverage;
  std::optional<std::vector<Dab>> dab_record;
  std::uint64_t dabs_rendered = 0;
  bool per_pixel_color = false;
  std::optional<color::PixelFormat> target_format;
};

BrushStroke brush_stroke_new(const BrushSettings& settings,
                             std::optional<color::PixelFormat> target_format, float zoom);
// Appends the dabs of the points to `main` and `dual` (normally the stroke's
// own pending lists); returns the number of smoothed points produced.
std::size_t brush_stroke_add_points(BrushStroke& stroke, std::span<const StrokePoint> points,
                                    std::vector<Dab>& main, std::vector<Dab>& dual);
// The end-of-stroke dabs (catch-up on end, a still pending first point).
void brush_stroke_finish(BrushStroke& stroke, std::vector<Dab>& main, std::vector<Dab>& dual);
// Finishing on an engine state alone (a copy, for a provisional end).
void brush_stroke_finish_state(const BrushSettings& settings, StrokeEngineState& state,
                               std::vector<Dab>& main, std::vector<Dab>& dual);
// The main dabs of a whole stroke, without tips or coverage.
std::vector<Dab> brush_compute_dabs(const BrushSettings& settings,
                                    std::span<const StrokePoint> points);

// Dynamics (shared with the tools that lay dabs themselves).
float dynamic_factor(const engine::Dynamic& d, const DabPlacement& p, float u);
float dab_base_size(const BrushSettings& s, const DabPlacement& p);
// u(seed, counter, stream) in [0, 1) with 24 bits.
float brush_random(std::uint64_t seed, std::uint64_t counter, std::uint64_t stream);
std::uint64_t brush_mix64(std::uint64_t z);
void dabs_from_placement(const BrushSettings& s, DabDynamics& dyn, const DabPlacement& p,
                         std::vector<Dab>& out);
void dual_dabs_from_placement(const BrushSettings& s, DabDynamics& dyn, const DabPlacement& p,
                              std::vector<Dab>& out);
std::array<float, 4> jittered_color(const BrushSettings& s, std::uint64_t seed,
                                    const DabPlacement& p, std::uint64_t k);

}  // namespace av::paint
