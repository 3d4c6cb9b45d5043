#pragma once
// The host's services as the application object sees them: callables the
// application creator fills in, each optional (an absent entry means the
// service is not offered in this run).

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/session.h"
#include "io/export_dispatch.h"
#include "io/import_dispatch.h"
#include "json/value.h"

namespace av::automation {
struct AutomationGrants;
struct ControlServerConfig;
}  // namespace av::automation

namespace av::app {

// A file read through the automation read root: the checked path and the
// file's bytes.
struct AutomationRead {
  std::string path;
  std::vector<std::uint8_t> bytes;
};

struct HostServices {
  // The automation read and write authorities and command check (errors as
  // their display text); present only with a control server.
  std::function<core::Result<AutomationRead, std::string>(std::string_view path)> automation_read;
  std::function<core::Result<core::Done, std::string>(std::string_view path,
                                                      std::string_view bytes)>
      automation_write;
  std::function<core::Result<core::Done, std::string>(std::string_view id,
                                                      const json::Value& params)>
      automation_command_check;
  // What the session's automation_path_check holds while an automation
  // command runs.
  engine::AutomationPathCheck automation_command_guard = nullptr;
  // A file's bytes as a document, named after the given name (the import
  // dispatcher); a document as the bytes of the file the path names (the
  // export dispatcher); bytes written to a path through the atomic write.
  std::function<core::Result<io::ImportedDocument, std::string>(
      std::string_view name, std::span<const std::uint8_t> bytes)>
      open_document;
  std::function<core::Result<io::ExportOutput, std::string>(
      const doc::Document& document, std::string_view path, const io::ExportOptions& options)>
      save_document;
  std::function<core::Result<core::Done, std::string>(std::string_view path,
                                                      std::span<const std::uint8_t> bytes)>
      write_file;
  // 8-bit RGBA rows to PNG file bytes.
  std::function<core::Result<std::vector<std::uint8_t>, std::string>(
      std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba)>
      encode_png_rgba;
  // The preferences file's text; none when there is no file to read.
  std::function<std::optional<std::string>()> read_preferences;
  // True on window systems where files cannot be dropped on the window.
  bool no_file_drop = false;
};

// The services that need no shared state: PNG encoding through the codecs,
// opening and saving documents through the import and export dispatchers,
// the preferences file of the settings folder (when there is one).
HostServices standard_host_services(const std::optional<std::string>& settings_dir);
// Adds the four automation entries over the granted roots.
void add_automation_services(HostServices& host, const automation::AutomationGrants& grants);

}  // namespace av::app
