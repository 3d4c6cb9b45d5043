#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "doc/document.h"
#include "io/export_dispatch.h"
#include "io/import_dispatch.h"
#include "io/pdf_import.h"
#include "raster/region.h"
#include "raster/surface.h"

namespace av::io {
namespace {

struct TestPage {
  std::string media = "0 0 72 36";
  std::string crop;  // none when empty
  int rotate = 0;
  // Fills the whole page in this gray (0 black .. 1 white).
  double gray = 0.0;
};

// A small PDF with one object per line, its cross-reference table exact.
std::vector<std::uint8_t> make_pdf(const std::vector<TestPage>& pages) {
  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  auto object = [&](const std::string& body) {
    offsets.push_back(out.size());
    out += fmt::format("{} 0 obj\n{}\nendobj\n", offsets.size(), body);
  };
  std::string kids;
  for (std::size_t i = 0; i < pages.size(); ++i) kids += fmt::format("{} 0 R ", 3 + 2 * i);
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object(fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, pages.size()));
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const TestPage& p = pages[i];
    std::string page = fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [{}] /Contents {} 0 R",
                                   p.media, 4 + 2 * i);
    if (!p.crop.empty()) page += fmt::format(" /CropBox [{}]", p.crop);
    if (p.rotate) page += fmt::format(" /Rotate {}", p.rotate);
    object(page + " >>");
    const std::string content = fmt::format("{} g -10000 -10000 20000 20000 re f", p.gray);
    object(fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content));
  }
  const std::size_t xref = out.size();
  out += fmt::format("xref\n0 {}\n0000000000 65535 f \n", offsets.size() + 1);
  for (std::size_t o : offsets) out += fmt::format("{:010} 00000 n \n", o);
  out += fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n",
                     offsets.size() + 1, xref);
  return std::vector<std::uint8_t>(out.begin(), out.end());
}

const raster::Surface& surface_of(const doc::Layer& layer) {
  return std::get<raster::Surface>(layer.content.value);
}

TEST(PdfImport, PagesBecomeLayersPageOneOnTop) {
  const auto pdf = make_pdf({{"0 0 72 36", "", 0, 0.0}, {"0 0 36 36", "", 0, 1.0}});
  std::vector<float> reports;
  ImportProgress progress{[] { return false; }, [&](float f) { reports.push_back(f); }};
  auto r = import_document("doc.pdf", pdf, progress);
  ASSERT_TRUE(r.ok()) << r.error().text();
  const doc::Document& d = r->document;
  EXPECT_EQ(d.name, "doc.pdf");
  EXPECT_EQ(d.size.width, 300);  // 72 points at 300 ppi
  EXPECT_EQ(d.size.height, 150);
  EXPECT_NEAR(d.resolution_dpi, 300.0f, 0.01f);
  ASSERT_EQ(d.layers.size(), 2u);
  EXPECT_EQ(d.layers[1].name, "Page 1");
  EXPECT_TRUE(d.layers[1].visible);
  EXPECT_EQ(d.layers[0].name, "Page 2");
  EXPECT_FALSE(d.layers[0].visible);
  // Page 2 keeps its own size.
  EXPECT_EQ(raster::surface_content_bounds(surface_of(d.layers[0])).x1, 150);
  EXPECT_EQ(raster::surface_read_region_bytes(surface_of(d.layers[1]), {10, 10, 11, 11}),
            (std::vector<std::uint8_t>{0, 0, 0, 255}));
  EXPECT_EQ(reports, (std::vector<float>{0.475f, 0.95f, 1.0f}));
  EXPECT_TRUE(r->warnings.empty());
}

TEST(PdfImport, BoxesRotationAndLimits) {
  struct Case {
    TestPage page;
    std::int32_t width, height;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      // The visible area is where the crop box overlaps the media box.
      {{"0 0 144 72", "36 0 180 72", 0, 0.5}, 450, 300, {}},
      // No overlap: the reader itself falls back to the media box.
      {{"0 0 72 72", "100 100 200 200", 0, 0.5}, 300, 300, {}},
      {{"0 0 72 36", "", 90, 0.5}, 150, 300, {}},
      // The longer side is held at 12,000 pixels.
      {{"0 0 6000 10", "", 0, 0.5}, 12000, 20, {"PDF: page 1 is very large; rendered at 144 ppi"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page.media + " / " + c.page.crop);
    auto r = import_pdf("p.pdf", make_pdf({c.page}), ImportProgress::none());
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_NEAR(r->document.size.width, c.width, 1);
    EXPECT_NEAR(r->document.size.height, c.height, 1);
    EXPECT_EQ(r->warnings, c.warnings);
  }
}

TEST(PdfImport, ManyPagesAndFailures) {
  std::vector<TestPage> many(31, TestPage{"0 0 4 4", "", 0, 0.2});
  auto r = import_pdf("m.pdf", make_pdf(many), ImportProgress::none());
  ASSERT_TRUE(r.ok()) << r.error().text();
  EXPECT_EQ(r->document.layers.size(), 30u);
  EXPECT_EQ(r->document.layers.front().name, "Page 30");
  EXPECT_EQ(r->warnings,
            std::vector<std::string>{"PDF: 31 pages; only the first 30 were imported"});

  int asked = 0;
  ImportProgress cancel_second{[&] { return ++asked == 2; }, [](float) {}};
  auto cancelled = import_pdf("m.pdf", make_pdf(many), cancel_second);
  ASSERT_FALSE(cancelled.ok());
  EXPECT_EQ(cancelled.error().kind(), IoError::Kind::Cancelled);

  const std::string junk = "%PDF-1.4\nnothing here";
  auto bad = import_document("x.pdf", std::vector<std::uint8_t>(junk.begin(), junk.end()),
                             ImportProgress::none());
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().text(),
            "unsupported: PDF: this file can't be read (damaged or not a PDF); password-protected "
            "PDFs are not supported");
  auto none = import_pdf("z.pdf", make_pdf({}), ImportProgress::none());
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().text(), "unsupported: PDF: the file has no pages");
}

TEST(PdfImport, OwnPdfExportReadsBack) {
  doc::Document d = doc::document_new("d", 30, 20, color::ColorMode::Rgb, color::SampleDepth::U8);
  raster::Surface s = raster::surface_new({color::ColorMode::Rgb, color::SampleDepth::U8, true});
  const std::vector<float> colour = {0.2f, 0.6f, 0.9f, 1.0f};
  raster::surface_fill_rect(s, {0, 0, 30, 20}, colour);
  d.layers.emplace_back(doc::LayerContent(std::move(s)));
  d.resolution_dpi = 300;
  auto pdf = export_document(d, "d.pdf", {});
  ASSERT_TRUE(pdf.ok());
  auto back = import_document("d.pdf", pdf->bytes, ImportProgress::none());
  ASSERT_TRUE(back.ok()) << back.error().text();
  EXPECT_EQ(back->document.size.width, 30);
  EXPECT_EQ(back->document.size.height, 20);
  const auto px =
      raster::surface_read_region_bytes(surface_of(back->document.layers[0]), {15, 10, 16, 11});
  EXPECT_NEAR(px[0], 51, 1);
  EXPECT_NEAR(px[1], 153, 1);
  EXPECT_NEAR(px[2], 230, 1);
}

}  // namespace
}  // namespace av::io
