// The editor's process entry.

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/startup.h"
#include "ui/toolkit/shell.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  av::app::EntryServices services = av::app::process_entry_services();
  services.run_window = [](std::string_view name, av::ui::NativeOptions options,
                           av::ui::AppCreator creator) {
    return av::ui::Shell::run(name, std::move(options), std::move(creator));
  };
  services.message_box = [](const std::string& title, const std::string& text) {
    // Without a display the box cannot show; the report on standard error
    // stays. SDL would still try a helper program (zenity) that only prints
    // its own complaint onto our standard error, so do not ask it then.
    const auto named = [](const char* var) {
      const char* v = std::getenv(var);
      return v != nullptr && *v != '\0';
    };
    if (!named("DISPLAY") && !named("WAYLAND_DISPLAY")) return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr);
  };
  return av::app::run_entry(args, services);
}
