#include "ui/toolkit/sdl_events_internal.h"

#include <optional>
#include <string>

namespace av::ui {
namespace {

std::optional<PointerButton> pointer_button(std::uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return PointerButton::Primary;
    case SDL_BUTTON_RIGHT: return PointerButton::Secondary;
    case SDL_BUTTON_MIDDLE: return PointerButton::Middle;
    case SDL_BUTTON_X1: return PointerButton::Extra1;
    case SDL_BUTTON_X2: return PointerButton::Extra2;
    default: return std::nullopt;
  }
}

}  // namespace

Modifiers modifiers_from_sdl(std::uint16_t mod) {
  Modifiers m;
  m.alt = (mod & KMOD_ALT) != 0;
  m.ctrl = (mod & KMOD_CTRL) != 0;
  m.shift = (mod & KMOD_SHIFT) != 0;
  m.command = m.ctrl;
  return m;
}

void translate_sdl_event(const SDL_Event& e, SdlInputState& state, RawInput& out) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      state.modifiers = modifiers_from_sdl(e.key.keysym.mod);
      std::optional<Key> key = key_from_scancode(e.key.keysym.scancode);
      if (!key) return;
      out.events.push_back(KeyEvent{*key, e.type == SDL_KEYDOWN, e.key.repeat != 0, state.modifiers});
      return;
    }
    case SDL_TEXTINPUT:
      out.events.push_back(TextEvent{std::string(e.text.text)});
      return;
    case SDL_MOUSEMOTION:
      state.pointer = Vec2{static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)};
      out.events.push_back(PointerMovedEvent{state.pointer});
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      std::optional<PointerButton> b = pointer_button(e.button.button);
      if (!b) return;
      state.pointer = Vec2{static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
      out.events.push_back(PointerButtonEvent{state.pointer, *b, e.type == SDL_MOUSEBUTTONDOWN,
                                              state.modifiers});
      return;
    }
    case SDL_MOUSEWHEEL: {
      float dx = e.wheel.preciseX;
      float dy = e.wheel.preciseY;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
        dx = -dx;
        dy = -dy;
      }
      out.events.push_back(WheelEvent{Vec2{dx, dy}, state.modifiers});
      return;
    }
    case SDL_DROPFILE:
      if (e.drop.file != nullptr) out.dropped_files.emplace_back(e.drop.file);
      return;
    case SDL_QUIT:
      state.close_requested = true;
      return;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST: {
          bool focused = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
          state.viewport.focused = focused;
          out.events.push_back(FocusEvent{focused});
          return;
        }
        case SDL_WINDOWEVENT_LEAVE:
          out.events.push_back(PointerGoneEvent{});
          return;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          state.viewport.inner_size =
              Vec2{static_cast<float>(e.window.data1), static_cast<float>(e.window.data2)};
          return;
        case SDL_WINDOWEVENT_MINIMIZED:
          state.viewport.minimized = true;
          return;
        case SDL_WINDOWEVENT_MAXIMIZED:
          state.viewport.minimized = false;
          state.viewport.maximized = true;
          return;
        case SDL_WINDOWEVENT_RESTORED:
          state.viewport.minimized = false;
          state.viewport.maximized = false;
          return;
        case SDL_WINDOWEVENT_SHOWN:
          state.viewport.visible = true;
          return;
        case SDL_WINDOWEVENT_HIDDEN:
          state.viewport.visible = false;
          return;
        case SDL_WINDOWEVENT_CLOSE:
          state.close_requested = true;
          return;
        default:
          return;
      }
    default:
      return;
  }
}

}  // namespace av::ui
