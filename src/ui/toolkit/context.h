#pragma once
// What an application sees of the toolkit during a frame: the frame's input,
// the memory, repaint requests and the commands to the window (viewport).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "ui/toolkit/input.h"
#include "ui/toolkit/memory.h"

struct ImGuiContext;

namespace av::ui {

// Commands to the window, carried out after the frame that sent them.
namespace viewport {
struct Visible {
  bool visible = true;
};
struct Minimized {
  bool minimized = true;
};
struct Focus {};
struct InnerSize {
  Vec2 size;
};
// Asks to close the window: the next frame sees a close request, which the
// application may cancel like one from the user.
struct Close {};
// Cancels this frame's close request.
struct CancelClose {};
// Reads the picture of this frame after it is drawn; it arrives as a
// ScreenshotEvent in the next frame, carrying the same user data (one event
// per command when several are sent in one frame).
struct Screenshot {
  std::uint64_t user_data = 0;
};
}  // namespace viewport

using ViewportCommand =
    std::variant<viewport::Visible, viewport::Minimized, viewport::Focus, viewport::InnerSize,
                 viewport::Close, viewport::CancelClose, viewport::Screenshot>;

class FrameDriver;

// A handle for repaint requests from any thread; valid after the shell ends
// (requests then do nothing).
class RepaintHandle {
 public:
  struct Signal {
    std::atomic<bool> requested{false};
    std::mutex mutex;
    std::function<void()> wake;  // set by the shell while it runs
  };
  RepaintHandle() : signal_(std::make_shared<Signal>()) {}
  explicit RepaintHandle(std::shared_ptr<Signal> s) : signal_(std::move(s)) {}
  void request() const;

 private:
  std::shared_ptr<Signal> signal_;
};

class Context {
 public:
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // Frames begun so far, the current one included (0 before the first).
  std::uint64_t frame_nr() const { return frame_nr_; }
  // The frame's time in seconds since the shell started.
  double time() const { return input_.time; }
  // The frame's input as the raw-input hook left it.
  const RawInput& input() const { return input_; }
  const ViewportInfo& viewport() const { return input_.viewport; }
  bool close_requested() const { return input_.viewport.close_requested; }

  void send_viewport_command(ViewportCommand command);
  // Another frame as soon as possible / within the given seconds.
  void request_repaint();
  void request_repaint_after(double seconds);
  RepaintHandle repaint_handle() const { return RepaintHandle(signal_); }

  Memory& memory() { return memory_; }
  float zoom_factor() const { return memory_.options.zoom_factor; }
  void set_zoom_factor(float factor);

  // Input held back for the next frame (a release that followed its press in
  // this frame): work that waits for queued input to be consumed waits for
  // this too.
  bool input_pending() const { return input_pending_; }

  ImGuiContext* imgui() const { return imgui_; }

 private:
  friend class FrameDriver;
  Context() = default;

  std::uint64_t frame_nr_ = 0;
  RawInput input_;
  std::vector<ViewportCommand> commands_;
  std::optional<double> repaint_at_;
  std::shared_ptr<RepaintHandle::Signal> signal_ = std::make_shared<RepaintHandle::Signal>();
  Memory memory_;
  bool input_pending_ = false;
  ImGuiContext* imgui_ = nullptr;
};

}  // namespace av::ui
