#pragma once
// The frame machinery shared by Shell and HeadlessShell: feeding the event
// list to Dear ImGui and running one frame of an application.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ui/toolkit/context.h"
#include "ui/toolkit/shell.h"
#include "ui/toolkit/state_file.h"

struct ImGuiIO;

namespace av::ui {

// How many events from the front of the list Dear ImGui can take in one
// frame. ImGui reads button and key states, so a second change of one button
// or key in a frame (a release after its press, a press after its release)
// would cancel the first; the list is cut before such an event, which starts
// the next frame. The first event is always taken.
std::size_t frame_input_prefix(std::span<const Event> events);

// Feeds events to ImGui's input state, holding back what frame_input_prefix
// leaves for the next frame (held-back events go first then).
class InputFeeder {
 public:
  void feed(ImGuiIO& io, std::vector<Event> events);
  bool pending() const { return !held_.empty(); }

 private:
  std::vector<Event> held_;
};

class FrameDriver {
 public:
  // Reads the state file at path (when given) and makes the ImGui context.
  explicit FrameDriver(std::optional<std::string> persistence_path);
  ~FrameDriver();
  FrameDriver(const FrameDriver&) = delete;
  FrameDriver& operator=(const FrameDriver&) = delete;

  Context& context() { return ctx_; }
  const std::shared_ptr<RepaintHandle::Signal>& repaint_signal() const { return ctx_.signal_; }
  const std::optional<WindowGeometry>& saved_window() const { return saved_window_; }

  struct Output {
    std::vector<ViewportCommand> commands;
    bool close = false;       // a close request that was not cancelled
    bool screenshot = false;  // the frame's picture is asked for
    std::vector<std::uint64_t> screenshot_tags;  // the user data of each request
  };
  // One frame: the raw-input hook, the feed to ImGui, ImGui's new frame, the
  // logic and drawing steps, ImGui's render (its draw data is then ready).
  Output run(App& app, RawInput input, Vec2 display_size);

  // Given to the next frame as one ScreenshotEvent per tag, after its real
  // events.
  void deliver_screenshot(std::shared_ptr<const ColorImage> image,
                          std::span<const std::uint64_t> tags);

  // A frame is wanted now: a repaint request since the last frame began,
  // held-back input, or a screenshot to deliver.
  bool frame_wanted() const;
  // The earliest requested repaint time, if any.
  std::optional<double> repaint_at() const { return ctx_.repaint_at_; }

  double next_save_time() const { return next_save_; }
  // Saves the state file when one is set (errors go to standard error).
  void save(double now, std::optional<WindowGeometry> window);

 private:
  Context ctx_;
  std::optional<std::string> path_;
  std::optional<WindowGeometry> saved_window_;
  InputFeeder feeder_;
  std::vector<Event> next_events_;
  double last_time_ = -1;
  double next_save_ = kStateSaveInterval;
};

}  // namespace av::ui
