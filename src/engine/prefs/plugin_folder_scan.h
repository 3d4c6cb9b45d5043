#pragma once
// The last additional plug-ins folder scanned and its report, process-wide
// and guarded by its own lock: the preferences scan a folder when it
// changes; the plug-in commands rescan and report it.

#include <optional>
#include <string>
#include <string_view>

#include "json/value.h"

namespace av::engine {

struct PluginFolderScan {
  std::string folder;
  json::Value report;
};

// Scans the folder unless it is the one scanned last (byte for byte). The
// scan runs under the lock, so a second caller waits for it.
void plugin_folder_scan_if_changed(std::string_view folder);
// The last scan, or none.
std::optional<PluginFolderScan> plugin_folder_last_scan();
// Forgets the last scan (tests).
void plugin_folder_scan_forget();

}  // namespace av::engine
