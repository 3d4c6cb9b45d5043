// The import formats: the first format that claims a file decides, its
// failure stands, and the cancel check is asked at entry and after the read.

#include "engine/document/import_formats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_test_util.h"

namespace av::engine {
namespace {

// A format that claims files whose first byte is `first` and records that
// it was asked and that it read.
ImportFormat recording_format(std::string name, std::uint8_t first, bool fails,
                              std::vector<std::string>& log) {
  return ImportFormat{
      name,
      [name, first, &log](std::string_view, std::span<const std::uint8_t> bytes) {
        log.push_back("claims? " + name);
        return !bytes.empty() && bytes[0] == first;
      },
      [name, fails, &log](
          std::string_view path, std::span<const std::uint8_t>, const std::function<bool()>&,
          const std::function<void(float)>&) -> core::Result<ImportedDocument, ImportFailure> {
        log.push_back("reads " + name);
        if (fails) return core::Err{ImportFailure{false, name + ": broken"}};
        ImportedDocument out{test::make_document(1), {name}, false};
        out.document.name = std::string(path);
        return out;
      }};
}

TEST(ImportFormats, TheFirstClaimingFormatDecidesAndItsFailureStands) {
  struct Case {
    std::uint8_t first;
    std::vector<std::string> log;
    std::string result;  // the warning of the format that read, or the failure
  };
  const Case cases[] = {
      {1, {"claims? older", "reads older"}, "older"},
      // "bundle" fails on 2 although "flat" would claim the file too.
      {2, {"claims? older", "claims? bundle", "reads bundle"}, "bundle: broken"},
      {3, {"claims? older", "claims? bundle", "claims? flat", "reads flat"}, "flat"},
      {9, {"claims? older", "claims? bundle", "claims? flat"}, "unknown file format: f.bin"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> log;
    std::vector<ImportFormat> formats;
    formats.push_back(recording_format("older", 1, false, log));
    formats.push_back(recording_format("bundle", 2, true, log));
    // Claims 2 as well as 3: never asked about 2, decided before.
    ImportFormat flat = recording_format("flat", 3, false, log);
    flat.claims = [&log](std::string_view, std::span<const std::uint8_t> bytes) {
      log.push_back("claims? flat");
      return !bytes.empty() && (bytes[0] == 2 || bytes[0] == 3);
    };
    formats.push_back(std::move(flat));
    install_import_formats(std::move(formats));
    const std::vector<std::uint8_t> bytes{c.first};
    std::vector<float> reported;
    auto r = import_document(
        "/in/f.bin", bytes, [] { return false; }, [&](float f) { reported.push_back(f); });
    EXPECT_EQ(log, c.log) << int(c.first);
    if (r.ok()) {
      EXPECT_EQ(r->warnings, std::vector<std::string>{c.result});
      EXPECT_EQ(r->document.name, "/in/f.bin");
      EXPECT_EQ(reported, std::vector<float>{1.0f});
    } else {
      EXPECT_FALSE(r.error().cancelled);
      EXPECT_EQ(r.error().text, c.result);
      EXPECT_TRUE(reported.empty());
    }
  }
  install_import_formats({});
}

TEST(ImportFormats, CancelledAtEntryOrWhileAFormatRead) {
  std::vector<std::string> log;
  std::vector<ImportFormat> formats;
  formats.push_back(recording_format("flat", 3, false, log));
  install_import_formats(std::move(formats));
  const std::vector<std::uint8_t> bytes{3};
  int asked = 0;
  // Asked at entry (no) and after the read (yes): the document is dropped.
  auto late = import_document(
      "f", bytes, [&] { return ++asked > 1; }, [](float) {});
  ASSERT_FALSE(late.ok());
  EXPECT_TRUE(late.error().cancelled);
  EXPECT_EQ(log, (std::vector<std::string>{"claims? flat", "reads flat"}));
  log.clear();
  auto early = import_document(
      "f", bytes, [] { return true; }, [](float) {});
  ASSERT_FALSE(early.ok());
  EXPECT_TRUE(early.error().cancelled);
  EXPECT_TRUE(log.empty());
  install_import_formats({});
}

}  // namespace
}  // namespace av::engine
