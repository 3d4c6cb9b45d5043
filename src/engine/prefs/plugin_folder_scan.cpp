#include "engine/prefs/plugin_folder_scan.h"

#include <mutex>

#include "engine/services.h"

namespace av::engine {

namespace {

struct ScanCache {
  std::mutex mutex;
  std::optional<PluginFolderScan> last;
};

ScanCache& cache() {
  static ScanCache c;
  return c;
}

}  // namespace

void plugin_folder_scan_if_changed(std::string_view folder) {
  auto scan = family_services().scan_plugin_folder;
  if (!scan) return;
  ScanCache& c = cache();
  std::lock_guard lock(c.mutex);
  if (c.last && c.last->folder == folder) return;
  std::string text(folder);
  json::Value report = scan(text);
  c.last = PluginFolderScan{std::move(text), std::move(report)};
}

std::optional<PluginFolderScan> plugin_folder_last_scan() {
  ScanCache& c = cache();
  std::lock_guard lock(c.mutex);
  return c.last;
}

void plugin_folder_scan_forget() {
  ScanCache& c = cache();
  std::lock_guard lock(c.mutex);
  c.last.reset();
}

}  // namespace av::engine
