#pragma once
// The host's services as the application object sees them: callables the
// application creator fills in, each optional (an absent entry means the
// service is not offered in this run).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/clipboard.h"
#include "app/file_dialog.h"
#include "app/screen_capture.h"
#include "doc/document.h"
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

using ServiceResult = core::Result<core::Done, std::string>;

// A document the crash-recovery scan found: its recovery key, what the
// prompt shows of it and the document read back.
struct RecoveryEntry {
  std::string key;
  std::string document_name;
  std::optional<std::string> original_path;
  std::uint64_t revision = 0;
  doc::Document document;
};

struct HostServices {
  // Starts a capture of every monitor (absent where the window system offers
  // no screen to read).
  std::function<ScreenCaptureHandle()> start_screen_color_capture;
  // Shows the desktop's open or save dialog; the answer comes through the
  // reply. The optional number is the parent window.
  std::function<void(FileDialogRequest, std::optional<std::uint64_t>, DialogReply)>
      show_file_dialog;
  // Writes a whole file through the atomic write.
  std::function<ServiceResult(const std::string& path, std::string_view bytes)> write_file;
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
  // export dispatcher).
  std::function<core::Result<io::ImportedDocument, std::string>(
      std::string_view name, std::span<const std::uint8_t> bytes)>
      open_document;
  std::function<core::Result<io::ExportOutput, std::string>(
      const doc::Document& document, std::string_view path, const io::ExportOptions& options)>
      save_document;
  // 8-bit RGBA rows to PNG file bytes.
  std::function<core::Result<std::vector<std::uint8_t>, std::string>(
      std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba)>
      encode_png_rgba;
  // Opens a URL, file or folder with the desktop's default handler.
  std::function<ServiceResult(std::string_view target)> open_external;
  // The desktop clipboard's image (RGBA).
  std::function<ServiceResult(std::uint32_t width, std::uint32_t height,
                              std::span<const std::uint8_t> rgba)>
      set_clipboard_image;
  std::function<std::optional<ClipboardImage>()> get_clipboard_image;
  // The preferences file's text; none when there is no file to read.
  std::function<std::optional<std::string>()> read_preferences;
  // Writes the preferences file ("no config directory" without a settings
  // folder).
  std::function<ServiceResult(std::string_view bytes)> write_preferences;
  // Crash recovery (offered once the autosave store exists): the documents
  // the recovery folder holds, and making a restored document's later
  // autosaves go to its own recovery files.
  std::function<std::vector<RecoveryEntry>()> list_recovery_entries;
  std::function<void(std::uint64_t document_id, std::string key)> adopt_recovery_key;
  // Adds bytes at the end of a file, creating it when missing.
  std::function<ServiceResult(const std::string& path, std::string_view bytes)> append_to_file;
  // The pointer relative to the window's client area, in points; none when
  // it cannot be told (no window, minimized).
  std::function<std::optional<ui::Vec2>()> read_pointer_position;
  // True on window systems where files cannot be dropped on the window.
  bool no_file_drop = false;
};

// The services that need no shared state (PNG encoding through the codecs,
// opening and saving documents through the import and export dispatchers,
// files, the preferences file of the settings folder when there is one, the
// file dialog and the system opener) and the clipboard services over the
// given handle.
HostServices standard_host_services(const std::optional<std::string>& settings_dir,
                                    std::shared_ptr<ClipboardHandle> clipboard = nullptr);

// Appends `bytes` to the file, creating it when missing; the error is the
// system's text.
ServiceResult append_to_file(const std::string& path, std::string_view bytes);
// Adds the four automation entries over the granted roots.
void add_automation_services(HostServices& host, const automation::AutomationGrants& grants);

}  // namespace av::app
