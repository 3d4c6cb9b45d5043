#include "app/host_services.h"

#include <filesystem>
#include <utility>

#include "automation/security.h"
#include "codecs/encode.h"
#include "codecs/errors.h"
#include "codecs/image.h"
#include "core/atomic_file.h"
#include "core/whole_file.h"
#include "engine/prefs/preferences.h"

namespace av::app {

HostServices standard_host_services(const std::optional<std::string>& settings_dir) {
  HostServices host;
  if (settings_dir) {
    host.read_preferences = [path = (std::filesystem::path(*settings_dir) /
                                     std::string(engine::kPreferencesFileName))
                                        .string()]() -> std::optional<std::string> {
      auto bytes = core::read_whole_file(path);
      if (!bytes.ok()) return std::nullopt;
      return std::string(bytes.value().begin(), bytes.value().end());
    };
  }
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
  host.write_file = [](std::string_view path, std::span<const std::uint8_t> bytes)
      -> core::Result<core::Done, std::string> {
    auto written = core::write_file_atomic(
        std::string(path),
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!written.ok()) return core::Err{written.error().text()};
    return core::Done{};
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
