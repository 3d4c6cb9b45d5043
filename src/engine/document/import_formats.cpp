#include "engine/document/import_formats.h"

#include <memory>
#include <mutex>

#include "io/import_dispatch.h"
#include "io/import_internal.h"

namespace av::engine {

namespace {

using Catalog = std::vector<ImportFormat>;

std::mutex g_formats_mutex;
// Shared, so that an import keeps the catalog it started with while another
// is installed.
std::shared_ptr<const Catalog> g_formats;

std::shared_ptr<const Catalog> current_formats() {
  std::lock_guard lock(g_formats_mutex);
  return g_formats;
}

}  // namespace

void install_import_formats(std::vector<ImportFormat> formats) {
  auto catalog = std::make_shared<const Catalog>(std::move(formats));
  std::lock_guard lock(g_formats_mutex);
  g_formats = std::move(catalog);
}

core::Result<ImportedDocument, ImportFailure> import_document(
    std::string_view path, std::span<const std::uint8_t> bytes,
    const std::function<bool()>& cancelled, const std::function<void(float)>& progress) {
  if (cancelled()) return core::Err{ImportFailure{true, {}}};
  const std::shared_ptr<const Catalog> formats = current_formats();
  if (formats) {
    for (const ImportFormat& format : *formats) {
      if (!format.claims(path, bytes)) continue;
      auto imported = format.import(path, bytes, cancelled, progress);
      if (!imported.ok()) return imported;
      // A reader that does not look at the cancel check runs to its end; its
      // document is dropped here.
      if (cancelled()) return core::Err{ImportFailure{true, {}}};
      progress(1.0f);
      return imported;
    }
  }
  const std::size_t slash = path.find_last_of('/');
  return core::Err{ImportFailure{
      false, "unknown file format: " +
                 std::string(slash == std::string_view::npos ? path : path.substr(slash + 1))}};
}

void install_file_import_formats() {
  std::vector<ImportFormat> formats;
  for (const io::ImportRoad& road : io::import_roads()) {
    formats.push_back(ImportFormat{
        std::string(road.name), road.claims,
        [read = road.read](std::string_view path, std::span<const std::uint8_t> bytes,
                           const std::function<bool()>& cancelled,
                           const std::function<void(float)>& progress)
            -> core::Result<ImportedDocument, ImportFailure> {
          const io::ImportProgress p{cancelled, progress};
          auto r = read(path, bytes, p, io::standard_import_limits());
          if (!r.ok()) {
            return core::Err{ImportFailure{r.error().kind() == io::IoError::Kind::Cancelled,
                                           r.error().text()}};
          }
          io::ImportedDocument& d = r.value();
          return ImportedDocument{std::move(d.document), std::move(d.warnings), d.preview_only,
                                  d.converted_project};
        }});
  }
  install_import_formats(std::move(formats));
}

}  // namespace av::engine
