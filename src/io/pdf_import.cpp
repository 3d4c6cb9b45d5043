#include "io/pdf_import.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include <fmt/format.h>
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include "color/pixel_format.h"
#include "core/parallel.h"
#include "io/import_internal.h"
#include "raster/region.h"
#include "raster/surface.h"

namespace av::io {

namespace {

constexpr float kMaxScale = 300.0f / 72.0f;

// The reader's own diagnostics would go to the terminal; failures reach the
// user through the import's messages instead.
void silence_reader() {
  static std::once_flag once;
  std::call_once(
      once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

IoError unreadable(std::string_view why) {
  return IoError::unsupported(fmt::format(
      "PDF: this file can't be read ({}); password-protected PDFs are not supported", why));
}

struct PageSize {
  float width;
  float height;
};

PageSize visible_size(const poppler::page& page) {
  const poppler::rectf media = page.page_rect(poppler::media_box);
  const poppler::rectf crop = page.page_rect(poppler::crop_box);
  const double w =
      std::max(0.0, std::min(media.right(), crop.right()) - std::max(media.left(), crop.left()));
  const double h =
      std::max(0.0, std::min(media.bottom(), crop.bottom()) - std::max(media.top(), crop.top()));
  PageSize size{static_cast<float>(w), static_cast<float>(h)};
  if (size.width <= 1.0f / 4096.0f || size.height <= 1.0f / 4096.0f) size = {595.2756f, 841.8898f};
  const poppler::page::orientation_enum o = page.orientation();
  if (o == poppler::page::landscape || o == poppler::page::seascape)
    std::swap(size.width, size.height);
  size.width = std::max(size.width, 1.0f);
  size.height = std::max(size.height, 1.0f);
  return size;
}

float page_scale(PageSize size, const ImportLimits& limits) {
  const float longer = std::max(size.width, size.height);
  return std::min({kMaxScale, limits.pdf_max_side / longer,
                   std::sqrt(limits.pdf_max_pixels / (size.width * size.height))});
}

// Rows of the rendered page per conversion step: the converted copy stays
// small however large the page is.
constexpr std::int32_t kBandRows = 256;

// Premultiplied 32-bit ARGB words (native order) to straight RGBA, written
// into the 8-bit surface band by band; rows are converted on the pool.
void write_page(const poppler::image& image, raster::Surface& surface) {
  const auto width = static_cast<std::size_t>(image.width());
  const std::int32_t height = image.height();
  const char* data = image.const_data();
  std::vector<std::uint8_t> band;
  for (std::int32_t y0 = 0; y0 < height; y0 += kBandRows) {
    const std::int32_t y1 = std::min(height, y0 + kBandRows);
    band.assign(width * static_cast<std::size_t>(y1 - y0) * 4, 0);
    core::parallel_for(static_cast<std::size_t>(y1 - y0), [&](std::size_t r) {
      const auto* row = reinterpret_cast<const std::uint8_t*>(
          data +
          (static_cast<std::size_t>(y0) + r) * static_cast<std::size_t>(image.bytes_per_row()));
      std::uint8_t* out = band.data() + r * width * 4;
      for (std::size_t x = 0; x < width; ++x) {
        std::uint32_t argb = 0;
        std::memcpy(&argb, row + x * 4, 4);
        const float a = static_cast<float>(argb >> 24) / 255.0f;
        if (a > 0.0f) {
          std::uint8_t* px = out + x * 4;
          px[0] = color::encode_u8(
              std::min(static_cast<float>((argb >> 16) & 0xFF) / 255.0f / a, 1.0f));
          px[1] =
              color::encode_u8(std::min(static_cast<float>((argb >> 8) & 0xFF) / 255.0f / a, 1.0f));
          px[2] = color::encode_u8(std::min(static_cast<float>(argb & 0xFF) / 255.0f / a, 1.0f));
          px[3] = color::encode_u8(a);
        }
      }
    });
    raster::surface_write_region_interleaved(surface, {0, y0, static_cast<std::int32_t>(width), y1},
                                             band);
  }
}

}  // namespace

IoResult<ImportedDocument> import_pdf(std::string_view path, std::span<const std::uint8_t> bytes,
                                      const ImportProgress& progress) {
  return import_pdf_within(path, bytes, progress, standard_import_limits());
}

IoResult<ImportedDocument> import_pdf_within(std::string_view path,
                                             std::span<const std::uint8_t> bytes,
                                             const ImportProgress& progress,
                                             const ImportLimits& limits) {
  silence_reader();
  if (bytes.size() > static_cast<std::size_t>(INT_MAX))
    return core::Err{unreadable("file too large")};
  // The reader keeps reading the bytes while the document lives.
  const std::vector<char> data(bytes.begin(), bytes.end());
  std::unique_ptr<poppler::document> pdf(
      poppler::document::load_from_raw_data(data.data(), static_cast<int>(data.size())));
  if (!pdf) return core::Err{unreadable("damaged or not a PDF")};
  if (pdf->is_locked()) return core::Err{unreadable("password-protected document")};
  const int pages = pdf->pages();
  if (pages <= 0) return core::Err{IoError::unsupported("PDF: the file has no pages")};

  ImportedDocument out;
  if (pages > limits.pdf_pages) {
    out.warnings.push_back(
        fmt::format("PDF: {} pages; only the first {} were imported", pages, limits.pdf_pages));
  }
  const int count = std::min(pages, limits.pdf_pages);
  std::optional<doc::Document> document;
  std::vector<doc::Layer> layers;
  poppler::page_renderer renderer;
  renderer.set_paper_color(0xFFFFFFFF);
  renderer.set_image_format(poppler::image::format_argb32);
  renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
  renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
  for (int i = 0; i < count; ++i) {
    const int number = i + 1;
    if (progress.cancelled()) return core::Err{IoError::cancelled()};
    std::unique_ptr<poppler::page> page(pdf->create_page(i));
    if (!page) {
      out.warnings.push_back(fmt::format("PDF: page {} is empty", number));
      continue;
    }
    const float scale = page_scale(visible_size(*page), limits);
    if (scale < kMaxScale) {
      out.warnings.push_back(
          fmt::format("PDF: page {} is very large; rendered at {:.0f} ppi", number, 72.0f * scale));
    }
    const double dpi = 72.0 * static_cast<double>(scale);
    const poppler::image image = renderer.render_page(page.get(), dpi, dpi);
    if (!image.is_valid() || image.width() <= 0 || image.height() <= 0) {
      out.warnings.push_back(fmt::format("PDF: page {} is empty", number));
      continue;
    }
    const std::int32_t width = image.width();
    const std::int32_t height = image.height();
    if (!document) {
      document = doc::document_new(std::string(path), width, height, color::ColorMode::Rgb,
                                   color::SampleDepth::U8);
      document->resolution_dpi = 72.0f * scale;
    }
    raster::Surface surface =
        raster::surface_new({color::ColorMode::Rgb, color::SampleDepth::U8, true});
    write_page(image, surface);
    doc::Layer layer{doc::LayerContent(std::move(surface))};
    layer.name = fmt::format("Page {}", number);
    layer.visible = number == 1;
    layers.push_back(std::move(layer));
    const float done =
        std::min(1.0f, static_cast<float>(i + 1) / static_cast<float>(count) * 0.95f);
    if (std::isfinite(done)) progress.report(done);
  }
  if (!document) return core::Err{IoError::unsupported("PDF: no page could be rendered")};
  std::reverse(layers.begin(), layers.end());
  document->layers = std::move(layers);
  out.document = std::move(*document);
  return out;
}

}  // namespace av::io
