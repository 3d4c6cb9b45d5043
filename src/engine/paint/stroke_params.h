#pragma once
// What a painting command's parameters resolve to before a dab is laid: the
// stroke's points, the final brush and the place painted.

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/command_error.h"
#include "engine/params.h"
#include "engine/session.h"
#include "paint/stroke.h"
#include "raster/surface.h"

namespace av::engine {

using paint::StrokePoint;

inline constexpr double kMaxStrokeCoordinate = 1000000.0;

// "points": [[x, y, pressure?, tiltX?, tiltY?, rotation?, timeMs?, wheel?], …]
// or objects {"x", "y", "pressure", "tiltX", "tiltY", "rotation", "time",
// "wheel"}; elements that do not read as a point are passed over.
CommandResult<std::vector<StrokePoint>> parse_stroke_points(const json::Value& points,
                                                            std::string_view id);
CommandResult<Done> check_stroke_points(std::span<const StrokePoint> points, std::string_view id);
CommandResult<Done> check_brush_limits(const BrushSettings& settings, std::string_view id);
// The refusal of a stroke that breaks a work bound of the stroke engine.
CommandError stroke_overflow_error(paint::StrokeOverflow over, std::string_view id);

// "#rrggbb[aa]" (any number of leading '#') or [r, g, b, a?]; else `fallback`.
std::array<float, 4> color_param_rgba(const json::Value* value, const std::array<float, 4>& fallback);

// The seed of a stroke without one: a hash of the compact text of its points.
std::uint64_t stroke_seed_from_points(const json::Value* points);

// The parameters a brush stroke is painted from, as given.
struct StrokeBrushParams {
  const json::Value* preset = nullptr;
  const json::Value* brush = nullptr;
  const json::Value* size = nullptr;
  const json::Value* hardness = nullptr;
  const json::Value* opacity = nullptr;
  const json::Value* flow = nullptr;
  const json::Value* spacing = nullptr;
  const json::Value* smoothing = nullptr;
  const json::Value* color = nullptr;
  const json::Value* erase = nullptr;
  const json::Value* seed = nullptr;
  const json::Value* points = nullptr;
  const json::Value* mode = nullptr;
};

// The session's brush with the preset, the patch and the overrides applied,
// the colours and the erase switch set, the seed given or derived.
CommandResult<BrushSettings> resolve_stroke_brush(const Session& session,
                                                  const StrokeBrushParams& p, std::string_view id);
// Erasing paints in Normal mode; else a recognised "mode" label is taken.
void apply_stroke_mode(BrushSettings& settings, const json::Value* mode);

// The Pencil: the stroke brush, hard (unless "hardness" is a number), at
// full flow (unless "flow" is a number) and aliased.
CommandResult<BrushSettings> pencil_brush_from_params(const Session& session,
                                                      const StrokeBrushParams& p,
                                                      const json::Value* hardness,
                                                      const json::Value* flow);

// When the pixel under the first point is opaque enough and within 1.5/255
// of `compare` in red, green and blue, the brush paints `replacement`.
void auto_erase_color(BrushSettings& settings, const raster::Surface& surface,
                      const StrokePoint* first, const std::array<float, 4>& compare,
                      const std::array<float, 4>& replacement);

struct StrokeRequest {
  PaintTarget target;
  std::optional<LayerId> layer;
  BrushSettings brush;
  float zoom = 1.0f;
};

// The paint target, its layer (pixels and mask) and the zoom; erasing a
// one-channel target paints the background colour instead.
CommandResult<StrokeRequest> stroke_target_from_params(const Session& session,
                                                       const json::Value& params,
                                                       BrushSettings settings);

}  // namespace av::engine
