#pragma once
// The toolkit's state file: one JSON object
//   {"imgui": ImGui's ini text, "memory": Memory::to_json(),
//    "window": {"x", "y", "width", "height" (integers), "maximized"}}
// saved atomically every 30 seconds while the window is open and at exit.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/atomic_file.h"
#include "core/result.h"
#include "ui/toolkit/memory.h"

namespace av::ui {

// Its name in the settings folder.
inline constexpr std::string_view kStateFileName = "toolkit-state.json";
// Seconds between two saves while the window is open.
inline constexpr double kStateSaveInterval = 30.0;

struct WindowGeometry {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool maximized = false;
  friend bool operator==(const WindowGeometry&, const WindowGeometry&) = default;
};

struct ToolkitState {
  std::string imgui_ini;
  Memory memory;
  std::optional<WindowGeometry> window;
};

json::Value state_to_json(const ToolkitState& s);
// Parts that do not fit are left at their defaults.
ToolkitState state_from_json(const json::Value& v);

// Reads the file; a missing, unreadable, oversized or unparsable file gives
// the defaults.
ToolkitState load_state_file(const std::string& path);
[[nodiscard]] core::Result<core::Done, core::IoError> save_state_file(
    const std::string& path, const ToolkitState& s);

}  // namespace av::ui
