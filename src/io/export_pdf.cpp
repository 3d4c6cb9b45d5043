#include "io/export_pdf.h"

#include <cmath>

#include <fmt/format.h>
#include <zlib.h>

#include "cms/builtin_profiles.h"
#include "cms/icc_profile.h"
#include "cms/transform.h"
#include "codecs/image.h"
#include "doc/document.h"
#include "io/export_flat.h"
#include "io/export_flatten.h"

namespace av::io {

namespace {

using codecs::ChannelLayout;

void append(std::vector<std::uint8_t>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

// One zlib stream at level 6.
IoResult<std::vector<std::uint8_t>> deflate_samples(const std::vector<std::uint8_t>& in) {
  z_stream z{};
  if (deflateInit(&z, 6) != Z_OK) {
    return core::Err{
        IoError::unsupported(fmt::format("PDF: {}", z.msg ? z.msg : "deflate failed"))};
  }
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> chunk(32768);
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = 0;
  std::size_t left = in.size();
  int status = Z_OK;
  do {
    if (z.avail_in == 0 && left > 0) {
      const auto step = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
      z.avail_in = step;
      left -= step;
    }
    z.next_out = chunk.data();
    z.avail_out = static_cast<uInt>(chunk.size());
    status = deflate(&z, left == 0 && z.avail_in == 0 ? Z_FINISH : Z_NO_FLUSH);
    if (status == Z_STREAM_ERROR) {
      deflateEnd(&z);
      return core::Err{
          IoError::unsupported(fmt::format("PDF: {}", z.msg ? z.msg : "deflate failed"))};
    }
    out.insert(out.end(), chunk.begin(),
               chunk.begin() + static_cast<std::ptrdiff_t>(chunk.size() - z.avail_out));
  } while (status != Z_STREAM_END);
  deflateEnd(&z);
  return out;
}

}  // namespace

void pdf_push_object(std::vector<std::uint64_t>& offsets, std::vector<std::uint8_t>& out,
                     std::string_view body) {
  offsets.push_back(out.size());
  append(out, fmt::format("{} 0 obj\n", offsets.size()));
  append(out, body);
  append(out, "\nendobj\n");
}

IoResult<ExportOutput> write_single_page_pdf(const doc::Document& document) {
  std::vector<std::string> warnings{"PDF: the image is flattened over white (layers are not kept)"};
  auto flat = flatten_to_image(document, warnings);
  if (!flat.ok()) return core::Err{std::move(flat).error()};
  codecs::DecodedImage image = std::move(flat).value();
  if (codecs::has_alpha(image.layout)) {
    auto over = composite_over_white(image);
    if (!over.ok()) return core::Err{std::move(over).error()};
    image = std::move(over).value();
  }
  if (image.layout == ChannelLayout::Cmyk || image.layout == ChannelLayout::CmykA) {
    auto rgb = cmyk_to_srgb(image);
    if (!rgb.ok()) return core::Err{std::move(rgb).error()};
    image = std::move(rgb).value();
    warnings.emplace_back("PDF: CMYK converted to sRGB through the document's colour profile");
  }
  if (image.layout == ChannelLayout::Rgb || image.layout == ChannelLayout::Rgba) {
    auto srgb = convert_rgb_to_profile(image, *cms::builtin_profile(cms::BuiltinProfile::Srgb),
                                       cms::RenderingIntent::Perceptual, true, image.sample);
    if (!srgb.ok()) return core::Err{std::move(srgb).error()};
    if (*srgb) image = std::move(**srgb);
  }
  const codecs::DecodedImage rgb = image.convert(ChannelLayout::Rgb, codecs::SampleFormat::U8);
  if (rgb.width == 0 || rgb.height == 0) {
    return core::Err{IoError::unsupported("PDF export needs a non-empty canvas")};
  }
  auto compressed = deflate_samples(rgb.pixels);
  if (!compressed.ok()) return core::Err{std::move(compressed).error()};

  const double resolution = document.resolution_dpi;
  const double scale = std::isfinite(resolution) && resolution > 0 ? 72.0 / resolution : 1.0;
  const double width_pt = rgb.width * scale;
  const double height_pt = rgb.height * scale;

  std::vector<std::uint8_t> out;
  std::vector<std::uint64_t> offsets;
  append(out, "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  pdf_push_object(offsets, out, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf_push_object(offsets, out, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf_push_object(offsets, out,
                  fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {:.3f} {:.3f}] "
                              "/Resources << /XObject << /Im0 5 0 R >> >> /Contents 4 0 R >>",
                              width_pt, height_pt));
  const std::string content =
      fmt::format("q {:.3f} 0 0 {:.3f} 0 0 cm /Im0 Do Q", width_pt, height_pt);
  pdf_push_object(offsets, out,
                  fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content));
  std::string image_body = fmt::format(
      "<< /Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace /DeviceRGB "
      "/BitsPerComponent 8 /Filter /FlateDecode /Length {} >>\nstream\n",
      rgb.width, rgb.height, compressed->size());
  image_body.append(reinterpret_cast<const char*>(compressed->data()), compressed->size());
  image_body.append("\nendstream");
  pdf_push_object(offsets, out, image_body);
  pdf_push_object(offsets, out, "<< /Producer (Quillmere) >>");
  const std::uint64_t xref = out.size();
  append(out, fmt::format("xref\n0 {}\n0000000000 65535 f \n", offsets.size() + 1));
  for (std::uint64_t offset : offsets) append(out, fmt::format("{:010} 00000 n \n", offset));
  append(out,
         fmt::format("trailer\n<< /Size {} /Root 1 0 R /Info {} 0 R >>\nstartxref\n{}\n%%EOF\n",
                     offsets.size() + 1, offsets.size(), xref));
  return ExportOutput{std::move(out), std::move(warnings)};
}

}  // namespace av::io
