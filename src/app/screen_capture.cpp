#include "app/screen_capture.h"

#include <cmath>
#include <system_error>
#include <thread>

#include "core/os_error.h"
#include "core/thread_name.h"

namespace av::app {

namespace {

constexpr const char* kOverBudget = "Screen capture exceeds the 64 MP memory budget";
constexpr const char* kCombinedOverBudget =
    "Combined displays exceed the screen picker memory budget";

ScreenCaptureResult failed(std::string text) { return ScreenCaptureFailed{std::move(text)}; }

// Adds one monitor's pixels to the running total; the refusal text, if any.
const char* over_budget(std::uint64_t width, std::uint64_t height, std::uint64_t& total) {
  const std::uint64_t n = width * height;  // both below 2^32: no overflow
  if (n == 0 || n > kMaxCapturePixels) return kOverBudget;
  total += n;
  if (total > kMaxCapturePixels) return kCombinedOverBudget;
  return nullptr;
}

}  // namespace

ScreenCaptureResult capture_screens(ScreenCaptureFacility& facility,
                                    const std::vector<MonitorRect>& monitors,
                                    const std::atomic<bool>& cancel) {
  auto count = facility.monitor_count();
  if (!count.ok()) return failed(std::move(count).error());
  const std::size_t n = count.value();
  if (n == 0 || n > kMaxCaptureMonitors) return failed("No supported screen is available");

  // Budget pass: nothing is captured when the desktop is over the budget.
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < n; ++i) {
    auto size = facility.size(i);
    if (!size.ok()) return failed(std::move(size).error());
    if (const char* refusal = over_budget(size.value()[0], size.value()[1], total)) {
      return failed(refusal);
    }
  }

  std::vector<CapturedScreen> screens;
  std::uint64_t captured = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (cancel.load()) return ScreenCaptureCancelled{};
    auto size = facility.size(i);
    if (!size.ok()) return failed(std::move(size).error());
    auto scale = facility.scale_factor(i);
    if (!scale.ok()) return failed(std::move(scale).error());
    const float s = scale.value();
    if (!std::isfinite(s) || s <= 0.0f || s > kMaxCaptureScale) return failed("Invalid display scale");
    auto image = facility.capture(i);
    if (!image.ok()) return failed("Screen capture failed: " + image.error());
    if (const char* refusal = over_budget(image.value().width, image.value().height, captured)) {
      return failed(refusal);
    }
    auto pos = facility.position(i);
    if (!pos.ok()) return failed(std::move(pos).error());
    const auto [w, h] = size.value();
    const auto [x, y] = pos.value();
    CapturedScreen screen;
    for (const MonitorRect& m : monitors) {
      if (m.x == x && m.y == y && m.width == w && m.height == h) {
        screen.monitor_index = m.index;
        break;
      }
    }
    screen.rect = {static_cast<float>(x) / s, static_cast<float>(y) / s, static_cast<float>(w) / s,
                   static_cast<float>(h) / s};
    screen.width = image.value().width;
    screen.height = image.value().height;
    screen.pixels = std::move(image.value().rgba);
    screens.push_back(std::move(screen));
  }
  return screens;
}

ScreenCaptureHandle start_screen_color_capture(const ScreenAccess& access,
                                               ui::RepaintHandle repaint) {
  auto [tx, rx] = one_shot_channel<ScreenCaptureResult>(std::move(repaint));
  std::vector<MonitorRect> monitors;
  if (access.enumerate_monitors) monitors = access.enumerate_monitors();
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  auto sender = std::make_shared<OneShotSender<ScreenCaptureResult>>(std::move(tx));
  try {
    std::thread([sender, open = access.open, monitors = std::move(monitors), cancel] {
      core::set_current_thread_name("screen-color-picker");
      auto facility = open ? open()
                           : core::Result<std::unique_ptr<ScreenCaptureFacility>, std::string>(
                                 core::Err{std::string("No supported screen is available")});
      if (!facility.ok()) {
        sender->send(ScreenCaptureFailed{std::move(facility).error()});
        return;
      }
      sender->send(capture_screens(*facility.value(), monitors, *cancel));
    }).detach();
  } catch (const std::system_error& e) {
    sender->send(
        ScreenCaptureFailed{"Could not start screen color picker: " + core::os_error_text(e.code().value())});
  }
  return ScreenCaptureHandle{std::move(rx), std::move(cancel)};
}

ui::Vec2 pointer_in_window(std::array<float, 2> cursor_px, ui::Vec2 client_origin,
                           float pixels_per_point) {
  const float p = pixels_per_point;
  return ui::Vec2{(cursor_px[0] - client_origin.x * p) / p, (cursor_px[1] - client_origin.y * p) / p};
}

}  // namespace av::app
