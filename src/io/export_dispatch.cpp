#include "io/export_dispatch.h"

#include <fmt/format.h>

#include "codecs/encode.h"
#include "codecs/format.h"
#include "codecs/image.h"
#include "compose/compose.h"
#include "core/ascii.h"
#include "doc/document.h"
#include "format/bundle/bundle.h"
#include "format/zip.h"
#include "io/export_flat.h"
#include "io/export_flatten.h"
#include "io/export_pdf.h"

namespace av::io {

namespace {

// The document flattened to at most `longest` pixels a side as 8-bit RGBA;
// none for an empty canvas.
std::optional<format::PreviewImage> preview_image(const doc::Document& document,
                                                  std::uint32_t longest) {
  const compose::RgbaRegion region = compose::compose_preview(document, longest);
  if (region.rect.width() <= 0 || region.rect.height() <= 0) return std::nullopt;
  format::PreviewImage image;
  image.width = static_cast<std::uint32_t>(region.rect.width());
  image.height = static_cast<std::uint32_t>(region.rect.height());
  image.pixels = compose::rgba_f32_to_rgba8(region);
  return image;
}

}  // namespace

std::string export_extension(std::string_view path) {
  const std::size_t cut = path.find_last_of("./\\");
  std::string ext(cut == std::string_view::npos ? path : path.substr(cut + 1));
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

IoResult<ExportOutput> export_document(const doc::Document& document, std::string_view path,
                                       const ExportOptions& options) {
  const std::string ext = export_extension(path);
  if (ext == "af" || ext == "afpub" || ext == "afphoto" || ext == "afdesign") {
    return core::Err{IoError::unsupported(
        "Affinity export is not implemented; save a new PSD, PNG or .amvale copy")};
  }
  if (format::has_bundle_extension(ext)) {
    format::BundlePreviews previews;
    previews.thumbnail = preview_image(document, 256);
    previews.composite = preview_image(document, 1024);
    auto bytes = format::encode_bundle(document, previews);
    if (!bytes.ok()) return core::Err{IoError::bundle(bytes.error().text())};
    return ExportOutput{std::move(bytes).value(), {}};
  }
  if (ext == "pdf") return write_single_page_pdf(document);
  if (ext == "psd" || ext == "psb") return core::Err{not_available_yet("PSD export")};
  const std::optional<codecs::ImageFormat> format = codecs::image_format_from_extension(ext);
  if (!format || ext.empty()) return core::Err{IoError::unknown_format(std::string(path))};
  if (*format == codecs::ImageFormat::Tiff && options.tiff_layers) {
    const raster::Surface* single = single_layer_surface(document);
    const bool background = single && doc::layer_is_background(document, doc::LayerPath{0});
    if (!background) {
      const bool flat_only = document.layers.empty() || document.mode == color::ColorMode::Lab ||
                             document.mode == color::ColorMode::Multichannel;
      if (!flat_only) return core::Err{not_available_yet("Layered TIFF export")};
      auto flat = export_flat(document, *format, options);
      if (flat.ok() && !document.layers.empty()) {
        flat->warnings.push_back(
            fmt::format("{} documents are saved as a flat TIFF: their layers are not kept",
                        document.mode == color::ColorMode::Lab ? "Lab" : "Multichannel"));
      }
      return flat;
    }
  }
  return export_flat(document, *format, options);
}

}  // namespace av::io
