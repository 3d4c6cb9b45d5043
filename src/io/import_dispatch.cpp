#include "io/import_dispatch.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/ascii.h"
#include "format/bundle/bundle.h"
#include "format/format_error.h"
#include "format/zip.h"
#include "io/import_internal.h"
#include "io/import_older.h"
#include "io/import_raster.h"
#include "io/import_raw_sniff.h"
#include "io/pdf_import.h"
#include "io/svg_import.h"

namespace av::io {

namespace {

using Bytes = std::span<const std::uint8_t>;

// The last path component, cut at the last "/" or "\".
std::string_view last_component(std::string_view path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

bool starts_with(Bytes bytes, std::string_view sig) {
  return bytes.size() >= sig.size() && std::memcmp(bytes.data(), sig.data(), sig.size()) == 0;
}

// ---- the roads

bool claims_older_project(std::string_view, Bytes bytes) {
  return is_older_project(bytes);
}

bool claims_bundle(std::string_view path, Bytes bytes) {
  return path_has_extension(path, "qlmr") || path_has_extension(path, "amvale") ||
         format::is_bundle_bytes(bytes);
}

IoResult<ImportedDocument> read_bundle(std::string_view, Bytes bytes, const ImportProgress&,
                                       const ImportLimits& limits) {
  auto opened = format::open_bundle_bytes(bytes, limits.bundle);
  if (!opened.ok()) return core::Err{IoError::bundle(opened.error().text())};
  ImportedDocument out;
  out.document = std::move(opened).value();
  return out;
}

bool claims_psd(std::string_view, Bytes bytes) {
  return starts_with(bytes, "8BPS");
}

IoResult<ImportedDocument> read_psd(std::string_view, Bytes, const ImportProgress&,
                                    const ImportLimits&) {
  return core::Err{not_available_yet("PSD import")};
}

bool claims_affinity(std::string_view path, Bytes bytes) {
  return has_affinity_signature(bytes) || has_affinity_extension(path);
}

IoResult<ImportedDocument> read_affinity(std::string_view, Bytes, const ImportProgress&,
                                         const ImportLimits&) {
  return core::Err{not_available_yet("Affinity import")};
}

bool claims_camera_raw(std::string_view, Bytes bytes) {
  return looks_like_camera_raw(bytes);
}

IoResult<ImportedDocument> read_camera_raw(std::string_view, Bytes, const ImportProgress&,
                                           const ImportLimits&) {
  return core::Err{not_available_yet("Camera raw import")};
}

bool claims_pdf(std::string_view path, Bytes bytes) {
  if (path_has_extension(path, "pdf")) return true;
  constexpr std::string_view kMarker = "%PDF-";
  const std::size_t window = std::min<std::size_t>(bytes.size(), 1024);
  if (window < kMarker.size()) return false;
  const auto* begin = reinterpret_cast<const char*>(bytes.data());
  return std::string_view(begin, window).find(kMarker) != std::string_view::npos;
}

IoResult<ImportedDocument> read_pdf(std::string_view path, Bytes bytes,
                                    const ImportProgress& progress, const ImportLimits& limits) {
  return import_pdf_within(path, bytes, progress, limits);
}

bool claims_svg(std::string_view path, Bytes bytes) {
  return path_has_extension(path, "svg") || path_has_extension(path, "svgz") || sniff_svg(bytes);
}

IoResult<ImportedDocument> read_svg(std::string_view path, Bytes bytes, const ImportProgress&,
                                    const ImportLimits&) {
  return import_svg(path, bytes);
}

IoResult<ImportedDocument> read_older(std::string_view path, Bytes bytes, const ImportProgress&,
                                      const ImportLimits&) {
  return import_older_project(path, bytes);
}

bool claims_everything(std::string_view, Bytes) {
  return true;
}

IoResult<ImportedDocument> read_flat(std::string_view path, Bytes bytes, const ImportProgress&,
                                     const ImportLimits& limits) {
  return import_flat_image_within(path, bytes, limits.decode);
}

constexpr std::array<ImportRoad, 8> kRoads = {{
    {"older project", claims_older_project, read_older},
    {"native bundle", claims_bundle, read_bundle},
    {"PSD", claims_psd, read_psd},
    {"Affinity", claims_affinity, read_affinity},
    {"camera raw", claims_camera_raw, read_camera_raw},
    {"PDF", claims_pdf, read_pdf},
    {"SVG", claims_svg, read_svg},
    {"flat image", claims_everything, read_flat},
}};

}  // namespace

const ImportProgress& ImportProgress::none() {
  static const ImportProgress progress{[] { return false; }, [](float) {}};
  return progress;
}

std::span<const ImportRoad> import_roads() {
  return kRoads;
}

const ImportLimits& standard_import_limits() {
  static const ImportLimits limits;
  return limits;
}

IoResult<ImportedDocument> import_document(std::string_view path, Bytes bytes,
                                           const ImportProgress& progress) {
  return import_document_within(path, bytes, progress, standard_import_limits());
}

IoResult<ImportedDocument> import_document_within(std::string_view path, Bytes bytes,
                                                  const ImportProgress& progress,
                                                  const ImportLimits& limits) {
  if (progress.cancelled()) return core::Err{IoError::cancelled()};
  for (const ImportRoad& road : kRoads) {
    if (!road.claims(path, bytes)) continue;
    auto imported = road.read(path, bytes, progress, limits);
    if (!imported.ok()) return imported;
    // Readers that never ask run to their end; their document is dropped.
    if (progress.cancelled()) return core::Err{IoError::cancelled()};
    progress.report(1.0f);
    return imported;
  }
  return core::Err{IoError::codec("unrecognized image format")};
}

bool path_has_extension(std::string_view path, std::string_view lower) {
  const std::string_view name = last_component(path);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  return core::ascii_iequals(name.substr(dot + 1), lower);
}

bool has_affinity_extension(std::string_view path) {
  const std::string_view name = last_component(path);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view ext = name.substr(dot + 1);
  for (std::string_view known : {"af", "afpub", "afphoto", "afdesign"}) {
    if (core::ascii_iequals(ext, known)) return true;
  }
  return false;
}

bool has_affinity_signature(Bytes bytes) {
  return bytes.size() >= 4 && bytes[0] == 0x00 && bytes[1] == 0xFF && bytes[2] == 0x4B &&
         bytes[3] == 0x41;
}

bool is_older_project(Bytes bytes) {
  if (!starts_with(bytes, "PK\x03\x04")) return false;
  auto listed = format::zip_parse(bytes);
  if (!listed.ok()) return false;
  bool document = false;
  for (const format::ZipEntry& e : listed->entries) {
    if (e.name == "manifest.json") return false;
    if (e.name == "document.json") document = true;
  }
  return document;
}

}  // namespace av::io
