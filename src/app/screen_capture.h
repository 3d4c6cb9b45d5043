#pragma once
// Sampling colours anywhere on the screen: a capture of every monitor on a
// worker thread ("screen-color-picker"), handed back as one message over a
// one-shot channel, within a 64-megapixel budget; and the pointer position
// relative to the editor's window, also while it is outside the window.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/one_shot.h"
#include "core/result.h"
#include "ui/toolkit/input.h"

namespace av::app {

struct MonitorRect {
  std::uint64_t index = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct CapturedScreen {
  std::optional<std::uint64_t> monitor_index;
  std::vector<std::uint8_t> pixels;  // 8-bit RGBA, rows top to bottom
  std::optional<std::vector<std::uint8_t>> icc_profile;
  std::array<float, 4> rect{};  // x, y, width, height in points
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};

struct ScreenCaptureCancelled {};
struct ScreenCaptureFailed {
  std::string message;
};
using ScreenCaptureResult =
    std::variant<std::vector<CapturedScreen>, ScreenCaptureCancelled, ScreenCaptureFailed>;

inline constexpr std::size_t kMaxCaptureMonitors = 16;
inline constexpr std::uint64_t kMaxCapturePixels = 67108864;
inline constexpr float kMaxCaptureScale = 16.0f;

// What the capture asks of the window system; every operation may fail with
// a display text.
class ScreenCaptureFacility {
 public:
  struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
  };
  virtual ~ScreenCaptureFacility() = default;
  virtual core::Result<std::size_t, std::string> monitor_count() = 0;
  virtual core::Result<std::array<std::uint32_t, 2>, std::string> size(std::size_t monitor) = 0;
  virtual core::Result<float, std::string> scale_factor(std::size_t monitor) = 0;
  virtual core::Result<std::array<std::int32_t, 2>, std::string> position(std::size_t monitor) = 0;
  virtual core::Result<Image, std::string> capture(std::size_t monitor) = 0;
};

struct ScreenCaptureHandle {
  OneShotReceiver<ScreenCaptureResult> result;
  std::shared_ptr<std::atomic<bool>> cancel;
};

// The capture itself (the worker's body): budget pass over every monitor's
// size, then each monitor captured in order; the cancel flag is read before
// each monitor.
ScreenCaptureResult capture_screens(ScreenCaptureFacility& facility,
                                    const std::vector<MonitorRect>& monitors,
                                    const std::atomic<bool>& cancel);

// The window system's side: the monitors in enumeration order and a
// facility for the worker (opened on the worker thread).
struct ScreenAccess {
  std::function<std::vector<MonitorRect>()> enumerate_monitors;
  std::function<core::Result<std::unique_ptr<ScreenCaptureFacility>, std::string>()> open;
};

// Starts a capture on its own thread; never fails (a failure arrives as the
// channel's one message).
ScreenCaptureHandle start_screen_color_capture(const ScreenAccess& access,
                                               ui::RepaintHandle repaint);

// The X11 root window's monitors (XRandR) and pixels, on the named display.
ScreenAccess x11_screen_access(std::string display);

// The pointer relative to the window's client area, in points, from the
// cursor in desktop pixels, the client area's top-left corner in points and
// the pixels per point. Not clamped.
ui::Vec2 pointer_in_window(std::array<float, 2> cursor_px, ui::Vec2 client_origin,
                           float pixels_per_point);

}  // namespace av::app
