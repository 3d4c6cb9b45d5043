#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/encode.h"
#include "codecs/image.h"
#include "format/bundle/bundle.h"
#include "format/zip.h"
#include "io/import_dispatch.h"
#include "io/svg_import.h"

namespace av::io {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

Bytes zip_of(std::initializer_list<std::string_view> names) {
  format::ZipWriter w;
  const Bytes body = bytes_of("{}");
  for (std::string_view n : names) EXPECT_TRUE(format::zip_add_stored(w, n, body).ok());
  return format::zip_finish(std::move(w)).value();
}

Bytes png_2x1() {
  auto image = codecs::DecodedImage::from_raw(
      2, 1, codecs::ChannelLayout::Rgba, codecs::SampleFormat::U8, {255, 0, 0, 255, 0, 0, 255, 0});
  return codecs::encode_image(image.value(), codecs::ImageFormat::Png, {}).value();
}

constexpr std::string_view kPdfUnreadable =
    "unsupported: PDF: this file can't be read (damaged or not a PDF); password-protected PDFs "
    "are not supported";

std::string import_error(std::string_view path, const Bytes& bytes) {
  auto r = import_document(path, bytes, ImportProgress::none());
  return r.ok() ? "ok" : r.error().text();
}

TEST(ImportExtensions, CutAtTheLastComponentAndTheLastDot) {
  struct Case {
    std::string_view path, ext;
    bool expected;
  };
  const Case cases[] = {
      {"photo.QLMR", "qlmr", true},     {"dir/photo.AmVale", "amvale", true},
      {".qlmr", "qlmr", false},         {"photo.qlmr.bak", "qlmr", false},
      {"a.b\\c.pdf", "pdf", true},      {"a.pdf/c", "pdf", false},
      {"x.svgz", "svg", false},         {"x.", "pdf", false},
      {"C:\\work\\x.Svg", "svg", true},
  };
  for (const Case& c : cases) EXPECT_EQ(path_has_extension(c.path, c.ext), c.expected) << c.path;

  EXPECT_TRUE(has_affinity_extension("x.AFPHOTO"));
  EXPECT_TRUE(has_affinity_extension(".afphoto"));
  EXPECT_TRUE(has_affinity_extension("d/x.af"));
  EXPECT_FALSE(has_affinity_extension("x.afphotox"));
  EXPECT_FALSE(has_affinity_extension("afphoto"));
}

TEST(ImportDispatch, OlderProjectNeedsDocumentAndNoManifest) {
  EXPECT_TRUE(is_older_project(zip_of({"document.json", "layer0.png"})));
  EXPECT_FALSE(is_older_project(zip_of({"document.json", "manifest.json"})));
  EXPECT_FALSE(is_older_project(zip_of({"Document.json"})));
  EXPECT_FALSE(is_older_project(bytes_of("PK\x03\x04 broken")));
  EXPECT_FALSE(is_older_project({}));
}

TEST(ImportDispatch, RoadsInDecisionOrder) {
  std::vector<std::string_view> names;
  for (const ImportRoad& r : import_roads()) names.push_back(r.name);
  EXPECT_EQ(names,
            (std::vector<std::string_view>{"older project", "native bundle", "PSD", "Affinity",
                                           "camera raw", "PDF", "SVG", "flat image"}));
}

TEST(ImportDispatch, NameAndContentChooseTheRoad) {
  const Bytes psd = bytes_of("8BPS\0\1");
  const Bytes png = png_2x1();
  Bytes pdf_1019(1019, ' ');
  for (char c : std::string_view("%PDF-1.4")) pdf_1019.push_back(static_cast<std::uint8_t>(c));
  Bytes pdf_1020 = pdf_1019;
  pdf_1020.insert(pdf_1020.begin(), ' ');
  struct Case {
    std::string_view path;
    Bytes bytes;
    std::string_view error;
  };
  const Case cases[] = {
      {"a.psd", psd, "PSD import is not available yet"},
      {"a.png", psd, "PSD import is not available yet"},
      // A native extension never falls back to another reader.
      {"a.qlmr", psd, "amvale: corrupt .amvale bundle: not a zip archive (too short)"},
      {"a.AmVale", png, "amvale: corrupt .amvale bundle: zip end-of-central-directory not found"},
      {"a.afdesign", png, "Affinity import is not available yet"},
      {"a.png", bytes_of(std::string_view("\0\xFF\x4B\x41rest", 8)),
       "Affinity import is not available yet"},
      {"a.bin", pdf_1019, kPdfUnreadable},
      {"a.bin", pdf_1020, "codec: unrecognized image format"},
      {"a.pdf", png, kPdfUnreadable},
      {"a.svgz", png, "SVG: provided data has not an UTF-8 encoding"},
      {"a.txt", bytes_of("\xEF\xBB\xBF  <svg/>"), "ok"},
      {"a.zip", zip_of({"document.json"}), "unsupported: Quillmere 0.3 project: missing or invalid canvas size"},
      {"a.dng", bytes_of(std::string_view("FUJIFILMCCD-RAW 0201", 20)),
       "Camera raw import is not available yet"},
      {"empty", {}, "codec: unrecognized image format"},
      {"empty.pdf", {}, kPdfUnreadable},
  };
  for (const Case& c : cases) EXPECT_EQ(import_error(c.path, c.bytes), c.error) << c.path;
}

TEST(ImportDispatch, BundleKeepsItsStoredName) {
  doc::Document d =
      doc::document_new("Stored name", 3, 2, color::ColorMode::Rgb, color::SampleDepth::U8);
  const Bytes bundle = format::encode_bundle(d).value();
  // Recognised by content whatever the name.
  auto r = import_document("renamed.bin", bundle, ImportProgress::none());
  ASSERT_TRUE(r.ok()) << r.error().text();
  EXPECT_EQ(r->document.name, "Stored name");
  EXPECT_EQ(r->document.size.width, 3);
  EXPECT_TRUE(r->warnings.empty());
  EXPECT_FALSE(r->converted_project);
  EXPECT_FALSE(r->preview_only);
}

TEST(ImportDispatch, CancellationAtEntryAndAfterTheReader) {
  const Bytes png = png_2x1();
  int asked = 0;
  std::vector<float> reports;
  ImportProgress at_entry{[&] { return ++asked >= 1; }, [&](float f) { reports.push_back(f); }};
  auto first = import_document("a.png", png, at_entry);
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error().kind(), IoError::Kind::Cancelled);
  EXPECT_EQ(first.error().text(), "cancelled");

  asked = 0;
  ImportProgress after_reader{[&] { return ++asked >= 2; }, [&](float f) { reports.push_back(f); }};
  auto second = import_document("a.png", png, after_reader);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().kind(), IoError::Kind::Cancelled);
  EXPECT_TRUE(reports.empty());

  ImportProgress never{[] { return false; }, [&](float f) { reports.push_back(f); }};
  ASSERT_TRUE(import_document("a.png", png, never).ok());
  EXPECT_EQ(reports, std::vector<float>{1.0f});
}

TEST(SniffSvg, StartOfTheDocument) {
  struct Case {
    std::string_view text;
    bool svg;
  };
  const Case cases[] = {
      {"<svg xmlns='http://www.w3.org/2000/svg'/>", true},
      {"\xEF\xBB\xBF\xEF\xBB\xBF \n\t<svg>", true},
      {"\xE3\x80\x80<svg>", true},  // ideographic space
      {"<?xml version='1.0'?><svg/>", true},
      {"<?xml version='1.0'?><html/>", false},
      {"<!DOCTYPE svg><svg/>", true},
      {"<!-- c --><svg/>", true},
      {"<SVG/>", false},
      {"<sv", false},
      {" x <svg>", false},
  };
  for (const Case& c : cases) EXPECT_EQ(sniff_svg(bytes_of(c.text)), c.svg) << c.text;
  // Only the first 4096 bytes are looked at.
  std::string late = "<?xml version='1.0'?>" + std::string(4096, ' ') + "<svg/>";
  EXPECT_FALSE(sniff_svg(bytes_of(late)));
}

}  // namespace
}  // namespace av::io
