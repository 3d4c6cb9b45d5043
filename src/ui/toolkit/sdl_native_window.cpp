#include <SDL2/SDL_syswm.h>

#include "ui/toolkit/sdl_events_internal.h"

namespace av::ui {

std::optional<std::uint64_t> x11_window_id(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    return static_cast<std::uint64_t>(info.info.x11.window);
  }
#else
  (void)window;
#endif
  return std::nullopt;
}

}  // namespace av::ui
