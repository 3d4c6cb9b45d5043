#pragma once
// Our own translation of SDL's events into the frame's event list. (The
// packaged SDL backend of ImGui polls the mouse state each frame, which would
// override synthetic input.)

#include <cstdint>
#include <optional>

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_video.h>

#include "ui/toolkit/input.h"

namespace av::ui {

struct SdlInputState {
  Modifiers modifiers;
  Vec2 pointer;
  ViewportInfo viewport;
  // The window's close button or SIGINT / SIGTERM (SDL_QUIT).
  bool close_requested = false;
};

Modifiers modifiers_from_sdl(std::uint16_t mod);

// Adds what one SDL event means to the frame's input and the window state.
// Events of other kinds are ignored; a dropped file's path is copied (the
// caller frees SDL's string).
void translate_sdl_event(const SDL_Event& e, SdlInputState& state, RawInput& out);

// The window's X11 id, none under another window system. (Apart from the
// rest: the window-system headers define macros such as None and Success.)
std::optional<std::uint64_t> x11_window_id(SDL_Window* window);

}  // namespace av::ui
