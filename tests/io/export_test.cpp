#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "cms/builtin_profiles.h"
#include "cms/icc_writer.h"
#include "codecs/decode.h"
#include "codecs/image.h"
#include "doc/document.h"
#include "format/zip.h"
#include "io/export_dispatch.h"
#include "io/export_flat.h"
#include "io/export_flatten.h"
#include "io/export_pdf.h"
#include "io/import_dispatch.h"
#include "raster/region.h"
#include "raster/surface.h"

namespace av::io {
namespace {

using codecs::ChannelLayout;
using codecs::SampleFormat;

// One pixel layer holding a colour over the whole canvas (alpha as given).
doc::Document filled(std::int32_t w, std::int32_t h, color::ColorMode mode,
                     std::vector<float> pixel) {
  doc::Document d = doc::document_new("doc", w, h, mode, color::SampleDepth::U8);
  raster::Surface s = raster::surface_new({mode, color::SampleDepth::U8, true});
  raster::surface_fill_rect(s, {0, 0, w, h}, pixel);
  doc::Layer layer{doc::LayerContent(std::move(s))};
  layer.name = "Layer 1";
  d.layers.push_back(std::move(layer));
  return d;
}

std::string ok_text(const IoResult<ExportOutput>& r) {
  return r.ok() ? "ok" : r.error().text();
}

TEST(ExportDispatch, ExtensionChoosesTheWriter) {
  EXPECT_EQ(export_extension("photo.PNG"), "png");
  EXPECT_EQ(export_extension("C:\\work\\plain"), "plain");
  EXPECT_EQ(export_extension("name."), "");
  EXPECT_EQ(export_extension("C:\\out\\png"), "png");

  const doc::Document d = filled(2, 2, color::ColorMode::Rgb, {1, 0, 0, 1});
  EXPECT_EQ(ok_text(export_document(d, "x.AFDESIGN", {})),
            "unsupported: Affinity export is not implemented; save a new PSD, PNG or .amvale copy");
  EXPECT_EQ(ok_text(export_document(d, "C:\\out\\image.xyz", {})),
            "unknown file format: C:\\out\\image.xyz");
  EXPECT_EQ(ok_text(export_document(d, "out/name.", {})), "unknown file format: out/name.");
  EXPECT_EQ(ok_text(export_document(d, "x.Psd", {})), "PSD export is not available yet");
  EXPECT_EQ(ok_text(export_document(d, "C:\\out\\png", {})), "ok");
  // Known but not writable: refused by the encoder's notes.
  const auto heic = export_document(d, "x.heic", {});
  ASSERT_FALSE(heic.ok());
  EXPECT_EQ(heic.error().kind(), IoError::Kind::Unsupported);
}

TEST(ExportDispatch, NativeBundleReopensEqual) {
  const doc::Document d = filled(3, 2, color::ColorMode::Rgb, {0.2f, 0.4f, 0.6f, 1});
  for (std::string_view path : {"a.QLMR", "a.amvale"}) {
    auto out = export_document(d, path, {});
    ASSERT_TRUE(out.ok()) << out.error().text();
    EXPECT_TRUE(out->warnings.empty());
    // The manifest first, then the thumbnail and the composite preview.
    auto zip = format::zip_parse(out->bytes);
    ASSERT_TRUE(zip.ok());
    ASSERT_GE(zip->entries.size(), 3u);
    EXPECT_EQ(zip->entries[0].name, "manifest.json");
    EXPECT_EQ(zip->entries[1].name, "thumb.png");
    EXPECT_EQ(zip->entries[2].name, "composite/preview.png");
    auto thumb = codecs::decode_image_default_limits(
        format::zip_read_entry(*zip, zip->entries[1], 1 << 20).value());
    ASSERT_TRUE(thumb.ok());
    EXPECT_EQ(thumb->width, 3u);
    auto back = import_document(path, out->bytes, ImportProgress::none());
    ASSERT_TRUE(back.ok()) << back.error().text();
    EXPECT_EQ(back->document.layers.size(), 1u);
    EXPECT_EQ(std::get<raster::Surface>(back->document.layers[0].content.value),
              std::get<raster::Surface>(d.layers[0].content.value));
  }
}

TEST(ExportFlatten, SingleLayerRoadCopiesWithoutWarnings) {
  const doc::Document d = filled(3, 2, color::ColorMode::Rgb, {1, 0.5f, 0, 1});
  ASSERT_NE(single_layer_surface(d), nullptr);
  std::vector<std::string> warnings;
  auto image = flatten_to_image(d, warnings);
  ASSERT_TRUE(image.ok());
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(image->layout, ChannelLayout::Rgb);
  EXPECT_EQ(image->pixels[0], 255);
  EXPECT_EQ(image->pixels[1], 128);
  ASSERT_TRUE(image->metadata.dpi);
  EXPECT_FLOAT_EQ(image->metadata.dpi->first, 72.0f);
}

TEST(ExportFlatten, CompositingRoadWarnsAndKeepsAlphaOnlyWhenNeeded) {
  struct Case {
    float opacity;
    float alpha;
    ChannelLayout layout;
  };
  const Case cases[] = {
      {0.99f, 1.0f, ChannelLayout::Rgba},  // the layer's opacity lets the backdrop through
      {1.0f, 0.5f, ChannelLayout::Rgba},
  };
  for (const Case& c : cases) {
    doc::Document d = filled(2, 2, color::ColorMode::Rgb, {0, 0, 1, c.alpha});
    d.layers[0].opacity = c.opacity;
    // A second layer takes the compositing road.
    d.layers.push_back(doc::Layer{});
    std::vector<std::string> warnings;
    auto image = flatten_to_image(d, warnings);
    ASSERT_TRUE(image.ok());
    EXPECT_EQ(image->layout, c.layout);
    EXPECT_EQ(warnings, std::vector<std::string>{
                            "2 layer(s) flattened; layers, masks and blend modes are not kept"});
  }
  doc::Document opaque = filled(2, 2, color::ColorMode::Grayscale, {0.5f, 1});
  opaque.layers.push_back(doc::Layer{});
  std::vector<std::string> warnings;
  auto gray = flatten_to_image(opaque, warnings);
  ASSERT_TRUE(gray.ok());
  EXPECT_EQ(gray->layout, ChannelLayout::Gray);
}

TEST(ExportFlat, AdaptationsAreReportedInOrder) {
  const doc::Document clear = filled(2, 2, color::ColorMode::Rgb, {1, 0, 0, 0.5f});
  auto jpeg = export_document(clear, "x.jpg", {});
  ASSERT_TRUE(jpeg.ok()) << jpeg.error().text();
  ASSERT_GE(jpeg->warnings.size(), 1u);
  EXPECT_EQ(jpeg->warnings[0], "transparency composited over white for Jpeg");
  auto decoded = codecs::decode_image_default_limits(jpeg->bytes);
  ASSERT_TRUE(decoded.ok());
  // Red at half coverage over white.
  EXPECT_NEAR(decoded->pixels[1], 128, 3);

  const doc::Document cmyk = filled(2, 2, color::ColorMode::Cmyk, {0, 0, 0, 0, 1});
  auto png = export_document(cmyk, "x.png", {});
  ASSERT_TRUE(png.ok()) << png.error().text();
  ASSERT_FALSE(png->warnings.empty());
  EXPECT_EQ(png->warnings[0],
            "CMYK converted to sRGB for Png through the document's colour profile");
  auto tiff = export_document(cmyk, "x.tif", {});
  ASSERT_TRUE(tiff.ok());
  for (const std::string& w : tiff->warnings) EXPECT_EQ(w.find("CMYK"), std::string::npos) << w;

  doc::Document wide = filled(1, 1, color::ColorMode::Rgb, {0, 1, 0, 1});
  wide.icc_profile = doc::SharedBytes(
      *cms::profile_icc_bytes(*cms::builtin_profile(cms::BuiltinProfile::DisplayP3)));
  auto bmp = export_document(wide, "x.bmp", {});
  ASSERT_TRUE(bmp.ok());
  EXPECT_EQ(bmp->warnings.front(),
            "colours converted to sRGB; Bmp can't embed the document's colour profile");
  wide.icc_profile =
      doc::SharedBytes(*cms::profile_icc_bytes(*cms::builtin_profile(cms::BuiltinProfile::Srgb)));
  auto plain = export_document(wide, "x.bmp", {});
  ASSERT_TRUE(plain.ok());
  for (const std::string& w : plain->warnings)
    EXPECT_EQ(w.find("converted"), std::string::npos) << w;
}

TEST(ExportFlat, LayeredTiffRules) {
  ExportOptions layers;
  layers.tiff_layers = true;
  doc::Document lab = filled(2, 2, color::ColorMode::Lab, {0.5f, 0.5f, 0.5f, 1});
  lab.layers.push_back(doc::Layer{});
  auto flat = export_document(lab, "x.tiff", layers);
  ASSERT_TRUE(flat.ok()) << flat.error().text();
  EXPECT_EQ(flat->warnings.back(),
            "Lab documents are saved as a flat TIFF: their layers are not kept");

  doc::Document empty = doc::document_new("e", 2, 2, color::ColorMode::Rgb, color::SampleDepth::U8);
  auto none = export_document(empty, "x.tif", layers);
  ASSERT_TRUE(none.ok());
  for (const std::string& w : none->warnings) EXPECT_EQ(w.find("flat TIFF"), std::string::npos);

  doc::Document two = filled(2, 2, color::ColorMode::Rgb, {1, 1, 1, 1});
  two.layers.push_back(doc::Layer{});
  EXPECT_EQ(ok_text(export_document(two, "x.tif", layers)),
            "Layered TIFF export is not available yet");
  EXPECT_EQ(ok_text(export_document(two, "x.tif", {})), "ok");
}

TEST(ExportFlat, PaletteDocumentsAsIndexedPng) {
  doc::Document d = filled(2, 1, color::ColorMode::Indexed, {1, 0, 0, 1});
  d.color_table = doc::ColorTable{{{0, 0, 0}, {250, 0, 0}, {0, 0, 255}}, std::nullopt};
  auto png = export_document(d, "x.png", {});
  ASSERT_TRUE(png.ok()) << png.error().text();
  EXPECT_EQ(png->warnings, std::vector<std::string>{"written as an 8-bit palette PNG (3 colours)"});
  auto decoded = codecs::decode_image_default_limits(png->bytes);
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded->pixels[0], 250);
}

std::string text_of(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(PdfWriter, LayoutOfTheFile) {
  doc::Document d = filled(1000, 500, color::ColorMode::Rgb, {0, 0.5f, 1, 1});
  d.resolution_dpi = 300;
  auto pdf = export_document(d, "x.pdf", {});
  ASSERT_TRUE(pdf.ok()) << pdf.error().text();
  const std::string s = text_of(pdf->bytes);
  EXPECT_EQ(s.substr(0, 15), "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  EXPECT_EQ(s.substr(15, 8), "1 0 obj\n");
  EXPECT_NE(s.find("/MediaBox [0 0 240.000 120.000]"), std::string::npos);
  EXPECT_NE(s.find("q 240.000 0 0 120.000 0 0 cm /Im0 Do Q"), std::string::npos);
  EXPECT_NE(s.find("/Width 1000 /Height 500"), std::string::npos);
  EXPECT_EQ(pdf->warnings, std::vector<std::string>{
                               "PDF: the image is flattened over white (layers are not kept)"});
  // Every cross-reference line points at its object line.
  const std::size_t xref = s.rfind("xref\n0 7\n");
  ASSERT_NE(xref, std::string::npos);
  EXPECT_NE(s.find("trailer\n<< /Size 7 /Root 1 0 R /Info 6 0 R >>\nstartxref\n" +
                   std::to_string(xref) + "\n%%EOF\n"),
            std::string::npos);
  for (int n = 1; n <= 6; ++n) {
    const std::size_t line = xref + 9 + 20 * static_cast<std::size_t>(n);
    const std::size_t offset = std::stoul(s.substr(line, 10));
    EXPECT_EQ(s.substr(offset, 8), std::to_string(n) + " 0 obj\n");
  }

  d.resolution_dpi = 0;
  auto points = write_single_page_pdf(d);
  ASSERT_TRUE(points.ok());
  EXPECT_NE(text_of(points->bytes).find("/MediaBox [0 0 1000.000 500.000]"), std::string::npos);

  doc::Document empty = doc::document_new("e", 0, 4, color::ColorMode::Rgb, color::SampleDepth::U8);
  EXPECT_EQ(ok_text(write_single_page_pdf(empty)),
            "unsupported: PDF export needs a non-empty canvas");
}

// The PDF is read back by poppler's tools when they are installed.
TEST(PdfWriter, AcceptedAndRenderedByPoppler) {
  if (std::system("command -v pdfinfo >/dev/null 2>&1 && command -v pdftoppm >/dev/null 2>&1") !=
      0) {
    GTEST_SKIP() << "pdfinfo and pdftoppm are not installed";
  }
  doc::Document d = filled(40, 20, color::ColorMode::Rgb, {0.2f, 0.6f, 0.9f, 1});
  auto pdf = export_document(d, "x.pdf", {});
  ASSERT_TRUE(pdf.ok());
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("io_pdf_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "page.pdf").string();
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(pdf->bytes.data()),
             static_cast<std::streamsize>(pdf->bytes.size()));
  EXPECT_EQ(std::system(("pdfinfo " + file + " >/dev/null 2>&1").c_str()), 0);
  ASSERT_EQ(std::system(("pdftoppm -r 72 -png -singlefile " + file + " " + (dir / "out").string() +
                         " >/dev/null 2>&1")
                            .c_str()),
            0);
  std::ifstream in(dir / "out.png", std::ios::binary);
  const std::vector<std::uint8_t> png((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
  auto page = codecs::decode_image_default_limits(png);
  ASSERT_TRUE(page.ok());
  EXPECT_EQ(page->width, 40u);
  EXPECT_EQ(page->height, 20u);
  const std::size_t stride = codecs::channel_count(page->layout);
  const std::size_t mid = (10 * 40 + 20) * stride;
  EXPECT_NEAR(page->pixels[mid], 51, 1);
  EXPECT_NEAR(page->pixels[mid + 1], 153, 1);
  EXPECT_NEAR(page->pixels[mid + 2], 230, 1);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace av::io
