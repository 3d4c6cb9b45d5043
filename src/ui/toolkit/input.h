#pragma once
// One frame's input as the window shell gathered it: the list of input events
// in arrival order and the window's state. The application's raw-input hook
// sees and may change this list before any widget does. A press and its
// release may both be in one frame's list here; where the list is fed to the
// widgets, a release that follows its press in the same frame waits for the
// next frame (the widgets see button and key states, not events).

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "ui/toolkit/keys.h"

namespace av::ui {

struct Vec2 {
  float x = 0;
  float y = 0;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct Modifiers {
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
  // The Mac command key (never set by this platform's keyboard).
  bool mac_cmd = false;
  // The platform's command modifier: Ctrl here.
  bool command = false;
  friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

enum class PointerButton : std::uint8_t { Primary, Secondary, Middle, Extra1, Extra2 };
inline constexpr int kPointerButtonCount = 5;

// An RGBA image, 8 bits per sample, rows top to bottom.
struct ColorImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

struct KeyEvent {
  Key key{};
  bool pressed = false;
  bool repeat = false;
  Modifiers modifiers;
};
struct TextEvent {
  std::string text;
};
struct PointerMovedEvent {
  Vec2 pos;
};
struct PointerButtonEvent {
  Vec2 pos;
  PointerButton button = PointerButton::Primary;
  bool pressed = false;
  Modifiers modifiers;
};
// The pointer left the window.
struct PointerGoneEvent {};
// Wheel or touchpad scrolling, in lines (fractional steps allowed); positive
// y scrolls up, positive x to the right.
struct WheelEvent {
  Vec2 delta;
  Modifiers modifiers;
};
// A zoom gesture: the factor to multiply the zoom by (1 = no change).
struct ZoomEvent {
  float factor = 1;
};
struct FocusEvent {
  bool focused = false;
};
// The answer to a screenshot command, delivered in the frame after the one
// whose picture it holds.
struct ScreenshotEvent {
  std::shared_ptr<const ColorImage> image;
  std::uint64_t user_data = 0;  // the Screenshot command's
};

using Event = std::variant<KeyEvent, TextEvent, PointerMovedEvent, PointerButtonEvent,
                           PointerGoneEvent, WheelEvent, ZoomEvent, FocusEvent, ScreenshotEvent>;

// True for a key release or a pointer-button release.
bool is_release(const Event& e);

struct ViewportInfo {
  bool focused = true;
  bool minimized = false;
  bool maximized = false;
  bool visible = true;
  // The window's inner size, in points.
  Vec2 inner_size;
  // The user (or the application's own close command) asked to close the
  // window; the application may cancel it in this frame.
  bool close_requested = false;
};

struct RawInput {
  std::vector<Event> events;
  // Paths of files dropped onto the window in this frame.
  std::vector<std::string> dropped_files;
  // Seconds since the shell started.
  double time = 0;
  ViewportInfo viewport;
};

}  // namespace av::ui
