#pragma once
// What a new session starts with beside its documents: the clone source
// slots and their overlay, the measurement log's data-point choice, and the
// brush presets a preset export writes.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/layer.h"
#include "engine/schema/brush_presets.h"
#include "engine/schema/color_records.h"
#include "engine/schema/status_records.h"
#include "json/value.h"

namespace av::engine {

// One slot of the Clone Source panel.
struct CloneSlot {
  std::optional<std::array<double, 2>> source;  // the sampled point
  std::optional<std::array<double, 2>> anchor;  // the point paired with it
  std::optional<doc::LayerId> layer;
  double width = 100.0;  // percent
  double height = 100.0;
  double rotation = 0.0;  // degrees
  bool flip_h = false;
  bool flip_v = false;

  friend bool operator==(const CloneSlot&, const CloneSlot&) = default;
};

struct CloneSourceState {
  std::array<CloneSlot, 5> slots{};
  std::size_t active = 0;
  CloneSourceOverlay overlay;

  friend bool operator==(const CloneSourceState&, const CloneSourceState&) = default;
};

// The overlay of a new session: shown, clipped and auto-hidden at full
// opacity with the "normal" blend.
CloneSourceOverlay clone_source_overlay_default();
// Five empty slots at 100 % without rotation or flips, slot 0 active.
CloneSourceState clone_source_state_default();

// The data points a measurement records, per kind of measurement: every
// point the kind can produce.
struct DataPointChoice {
  std::vector<std::string> selection;
  std::vector<std::string> ruler;
  std::vector<std::string> count;

  friend bool operator==(const DataPointChoice&, const DataPointChoice&) = default;
};
DataPointChoice data_point_choice_default();

// A gradient preset of the colours ("#rrggbb" texts; others are left out),
// evenly spaced: stop i at i / (n - 1), or at i for one or two stops.
GradientPreset gradient_preset_from_colors(std::string name, std::span<const std::string> colors);
// One preset per colour list, named "<group> NN" from k + 1 on (at least two
// digits).
std::vector<GradientPreset> numbered_gradient_presets(
    std::string_view group, std::size_t k, std::span<const std::vector<std::string>> lists);
// The current gradient of a new session: the foreground colour at 0, the
// background colour at 1, no opacity stops.
GradientPreset foreground_to_background_gradient();

// Copies of the presets a brush-preset export writes: the user's, and the
// built-in ones too when the parameters hold "includeBuiltins": true.
std::vector<BrushPreset> exportable_presets(std::span<const BrushPreset> presets,
                                            const json::Value& params);

}  // namespace av::engine
