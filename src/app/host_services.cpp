#include "app/host_services.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>

#include "automation/security.h"
#include "codecs/encode.h"
#include "codecs/errors.h"
#include "codecs/image.h"
#include "core/atomic_file.h"
#include "core/os_error.h"
#include "core/utf8.h"
#include "core/whole_file.h"
#include "engine/prefs/preferences.h"

namespace av::app {

ServiceResult append_to_file(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return core::Err{core::os_error_text(errno)};
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : EIO;
      ::close(fd);
      return core::Err{core::os_error_text(err)};
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::close(fd) != 0 && errno != EINTR) return core::Err{core::os_error_text(errno)};
  return core::Done{};
}

HostServices standard_host_services(const std::optional<std::string>& settings_dir,
                                    std::shared_ptr<ClipboardHandle> clipboard) {
  HostServices host;
  std::optional<std::string> prefs_path;
  if (settings_dir) {
    prefs_path = (std::filesystem::path(*settings_dir) / std::string(engine::kPreferencesFileName))
                     .string();
  }
  // Absent, unreadable or not UTF-8: no text, and no message.
  host.read_preferences = [prefs_path]() -> std::optional<std::string> {
    if (!prefs_path) return std::nullopt;
    auto bytes = core::read_whole_file(*prefs_path);
    if (!bytes.ok() || !core::is_valid_utf8(bytes.value())) return std::nullopt;
    return std::string(bytes.value().begin(), bytes.value().end());
  };
  host.write_preferences = [prefs_path](std::string_view bytes) -> ServiceResult {
    if (!prefs_path) return core::Err{std::string("no config directory")};
    auto r = core::write_file_atomic(*prefs_path, bytes);
    if (!r.ok()) return core::Err{r.error().text()};
    return core::Done{};
  };
  host.write_file = [](const std::string& path, std::string_view bytes) -> ServiceResult {
    auto r = core::write_file_atomic(path, bytes);
    if (!r.ok()) return core::Err{r.error().text()};
    return core::Done{};
  };
  host.append_to_file = &append_to_file;
  host.open_external = &open_external;
  host.show_file_dialog = [](FileDialogRequest request, std::optional<std::uint64_t> parent,
                             DialogReply reply) {
    show_file_dialog(std::move(request), parent, std::move(reply));
  };
  if (!clipboard) clipboard = std::make_shared<ClipboardHandle>(nullptr);
  host.set_clipboard_image = [clipboard](std::uint32_t width, std::uint32_t height,
                                         std::span<const std::uint8_t> rgba) {
    return set_clipboard_image(*clipboard, width, height, rgba);
  };
  host.get_clipboard_image = [clipboard] { return get_clipboard_image(*clipboard); };
  host.encode_png_rgba = [](std::uint32_t width, std::uint32_t height,
                            std::vector<std::uint8_t> rgba)
      -> core::Result<std::vector<std::uint8_t>, std::string> {
    auto image = codecs::DecodedImage::from_raw(width, height, codecs::ChannelLayout::Rgba,
                                                codecs::SampleFormat::U8, std::move(rgba));
    if (!image.ok()) return core::Err{image.error().to_string()};
    auto bytes = codecs::encode_image(image.value(), codecs::ImageFormat::Png, {});
    if (!bytes.ok()) return core::Err{bytes.error().to_string()};
    return std::move(bytes).value();
  };
  host.open_document = [](std::string_view name, std::span<const std::uint8_t> bytes)
      -> core::Result<io::ImportedDocument, std::string> {
    auto imported = io::import_document(name, bytes, io::ImportProgress::none());
    if (!imported.ok()) return core::Err{imported.error().text()};
    return std::move(imported).value();
  };
  host.save_document = [](const doc::Document& document, std::string_view path,
                          const io::ExportOptions& options)
      -> core::Result<io::ExportOutput, std::string> {
    auto out = io::export_document(document, path, options);
    if (!out.ok()) return core::Err{out.error().text()};
    return std::move(out).value();
  };
  return host;
}

void add_automation_services(HostServices& host, const automation::AutomationGrants& grants) {
  host.automation_read = [read = grants.read](std::string_view path)
      -> core::Result<AutomationRead, std::string> {
    auto checked = automation::check_automation_path(path);
    if (!checked.ok()) return core::Err{automation::automation_error_display(checked.error())};
    auto bytes = automation::read_automation_file(read, path);
    if (!bytes.ok()) return core::Err{automation::automation_error_display(bytes.error())};
    return AutomationRead{std::move(checked).value(), std::move(bytes).value()};
  };
  host.automation_write = [write = grants.write](std::string_view path, std::string_view bytes)
      -> core::Result<core::Done, std::string> {
    auto r = automation::write_automation_file(write, path, bytes);
    if (!r.ok()) return core::Err{automation::automation_error_display(r.error())};
    return core::Done{};
  };
  host.automation_command_check = [](std::string_view id, const json::Value& params)
      -> core::Result<core::Done, std::string> {
    auto r = automation::check_automation_command(id, params);
    if (!r.ok()) return core::Err{automation::automation_error_display(r.error())};
    return core::Done{};
  };
  host.automation_command_guard = &automation::automation_command_guard;
}

}  // namespace av::app
