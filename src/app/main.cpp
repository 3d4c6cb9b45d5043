// The editor's process entry.

#include <string>
#include <vector>

#include "app/startup.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  av::app::EntryServices services = av::app::process_entry_services();
  services.run_window = [](const av::app::WindowOptions&, const std::function<void()>&) {
    return av::app::RunOutcome(av::core::Err{av::app::RunError{
        av::app::RunErrorKind::Window, "the editor's window is not available yet"}});
  };
  return av::app::run_entry(args, services);
}
