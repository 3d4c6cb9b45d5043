#pragma once
// A transform session of the transform tools (scale and rotate, skew,
// distort, perspective, warp) on one layer, and its JSON form: the UI-state
// snapshot reports an on-canvas type transform through it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "doc/layer.h"
#include "doc/warp.h"
#include "json/value.h"

namespace av::ui {

// What made the transformed content: a paste or a place command.
enum class TransformMade : std::uint8_t { Copy = 0, Place = 1 };
enum class TransformMode : std::uint8_t { Free = 0, Skew = 1, Distort = 2, Perspective = 3 };

struct ToolSession {
  std::uint64_t session = 0;
  doc::LayerId layer = 0;
  std::array<double, 4> rect{};
  std::array<std::array<double, 2>, 4> quad{};
  std::array<double, 2> pivot{};
  std::string interpolation;
  std::optional<doc::Warp> warp;
  bool selection = false;
  std::optional<json::Value> target;
  std::optional<TransformMade> made;
  TransformMode mode = TransformMode::Free;
};

// The 11 members; a number that is NaN or infinite is written as null, each
// element on its own.
json::Value tool_session_to_json(const ToolSession& session);

}  // namespace av::ui
