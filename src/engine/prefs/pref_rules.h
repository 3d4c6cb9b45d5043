#pragma once
// Rules that go with single preference keys: the recent-files list kept in
// "fileHandling", and the renderer the program asks for at start-up from the
// "performance" keys of the file.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/prefs/pref_sections.h"

namespace av::engine {

// The most the recent-files list ever holds, whatever recentFileCount says.
inline constexpr std::uint32_t kMaxRecentFiles = 100;

// A file was opened: every entry equal to path (byte for byte) goes, path
// comes first, and the list is cut to recentFileCount entries (at most 100).
void recent_files_push(FileHandling& fh, std::string_view path);
// The recent files offered to the user: the first entries of the list, as
// many as recentFileCount allows (at most 100).
std::span<const std::string> recent_files_offered(const FileHandling& fh);

struct StartupRenderer {
  RenderingMode renderer = RenderingMode::Auto;
  std::optional<GpuBackend> backend;  // the requested back end, when named
};
// Read from the file's text as a plain JSON tree, apart from the record's
// rules: a renderingMode word decides; otherwise "cpu" when useGpu is false
// or gpuBackend is "cpu", else "auto". A useGpu that is missing or not a
// boolean counts as true; a text without a "performance" object gives "auto".
StartupRenderer startup_renderer(std::string_view file_bytes);

}  // namespace av::engine
