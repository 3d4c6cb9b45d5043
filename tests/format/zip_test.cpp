// The ZIP container: the writer's exact bytes and limits, other tools'
// acceptance, and the reader on damaged and hostile archives.

#include "format/zip.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "format/zip_internal.h"

namespace av::format {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

void put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  put16(b, at, static_cast<std::uint16_t>(v));
  put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}
std::uint32_t get32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

Bytes archive_of(const std::vector<std::pair<std::string, Bytes>>& entries) {
  ZipWriter w;
  for (const auto& [name, data] : entries) EXPECT_TRUE(zip_add_stored(w, name, data).ok());
  auto r = zip_finish(std::move(w));
  EXPECT_TRUE(r.ok());
  return std::move(r).value();
}

Bytes raw_deflate(const Bytes& data) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes out(deflateBound(&z, static_cast<uLong>(data.size())));
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A one-entry archive holding `data` as a method-8 entry of declared size
// `size` and CRC `crc`: written stored, then patched.
Bytes deflate_archive(const std::string& name, const Bytes& data, std::uint32_t size,
                      std::uint32_t crc) {
  Bytes z = raw_deflate(data);
  Bytes a = archive_of({{name, z}});
  const std::size_t central = get32(a, a.size() - 22 + 16);
  for (std::size_t at : {std::size_t{8}, central + 10}) put16(a, at, 8);
  put32(a, central + 16, crc);
  put32(a, central + 24, size);
  return a;
}

std::string error_of(const FormatResult<Bytes>& r) { return r.ok() ? "ok" : r.error().text(); }

TEST(Crc32, MatchesZlib) {
  std::mt19937 rng(5);
  for (std::size_t n : {0, 1, 7, 8, 9, 63, 1000, 65537}) {
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    EXPECT_EQ(crc32(b), ::crc32(0, b.data(), static_cast<uInt>(b.size()))) << n;
  }
  // Every length around the folding steps, and a continued run, agree with
  // the byte tables.
  Bytes b(700);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  for (std::size_t n = 0; n <= b.size(); ++n) {
    const auto part = std::span(b).first(n);
    ASSERT_EQ(crc32(part), detail::crc32_tables(part)) << n;
    ASSERT_EQ(crc32(part, 0x12345678u), detail::crc32_tables(part, 0x12345678u)) << n;
  }
  EXPECT_EQ(crc32({}), 0u);
  // Continuing a run equals one run.
  const Bytes ab = bytes_of("hello world");
  EXPECT_EQ(crc32(std::span(ab).subspan(5), crc32(std::span(ab).first(5))), crc32(ab));
}

TEST(ZipWriter, ExactBytesOfOneEntry) {
  const Bytes a = archive_of({{"a", bytes_of("xy")}});
  const std::uint32_t crc = crc32(bytes_of("xy"));
  Bytes want = {0x50, 0x4B, 0x03, 0x04, 20, 0, 0x00, 0x08, 0, 0, 0, 0, 0x21, 0};
  for (int i = 0; i < 4; ++i) want.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
  for (std::uint8_t b : {2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0}) want.push_back(b);
  want.push_back('a');
  want.push_back('x');
  want.push_back('y');
  Bytes central = {0x50, 0x4B, 0x01, 0x02, 20, 0, 20, 0, 0x00, 0x08, 0, 0, 0, 0, 0x21, 0};
  for (int i = 0; i < 4; ++i) central.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
  for (std::uint8_t b : {2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})
    central.push_back(b);
  central.push_back('a');
  want.insert(want.end(), central.begin(), central.end());
  const Bytes end = {0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0, 1, 0, 1, 0,
                     47,   0,    0,    0,    33, 0, 0, 0, 0, 0};
  want.insert(want.end(), end.begin(), end.end());
  EXPECT_EQ(a, want);
  EXPECT_EQ(archive_of({}), Bytes({0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   0, 0, 0, 0, 0}));
}

TEST(ZipWriter, OtherToolsAcceptOurArchivesAndWritesRepeat) {
  if (std::system("unzip -v >/dev/null 2>&1 && zipinfo -h >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "unzip and zipinfo are not installed (tools/setup.sh installs them)";
  Bytes tile(70000);
  for (std::size_t i = 0; i < tile.size(); ++i) tile[i] = static_cast<std::uint8_t>(i * 13);
  const std::vector<std::pair<std::string, Bytes>> entries = {
      {"manifest.json", bytes_of("{\"format_version\":1}")},
      {"thumb.png", Bytes{}},
      {"tiles/" + std::string(64, 'a') + ".zst", tile},
      {"blobs/\xc3\xa9t\xc3\xa9.zst", bytes_of("utf-8 name")}};
  const Bytes a = archive_of(entries);
  EXPECT_EQ(archive_of(entries), a);
  const std::string path = testing::TempDir() + "/av_zip_" + std::to_string(::getpid()) + ".qlmr";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(a.data()), static_cast<std::streamsize>(a.size()));
  EXPECT_EQ(std::system(("unzip -tq " + path + " >/dev/null").c_str()), 0);
  EXPECT_EQ(std::system(("zipinfo -v " + path + " >/dev/null").c_str()), 0);
  std::remove(path.c_str());
}

TEST(ZipWriter, Limits) {
  const std::pair<FormatResult<core::Done>, std::string> cases[] = {
      {detail::zip_check_add(65535, 0, 0), "more than 65535 zip entries (ZIP64 not supported)"},
      {detail::zip_check_add(65535, 1ull << 32, 1ull << 32),
       "more than 65535 zip entries (ZIP64 not supported)"},
      {detail::zip_check_add(0, 1ull << 32, 0), "zip entry over 4 GiB"},
      {detail::zip_check_add(0, 0, 1ull << 32), "zip over 4 GiB"},
      {detail::zip_check_finish(1ull << 32), "zip over 4 GiB"},
  };
  for (const auto& [r, text] : cases) {
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "unsupported .amvale feature: " + text);
  }
  EXPECT_TRUE(detail::zip_check_add(65534, (1ull << 32) - 1, (1ull << 32) - 1).ok());
  EXPECT_TRUE(detail::zip_check_finish((1ull << 32) - 1).ok());

  // The 65,535th entry is added, the 65,536th refused and nothing appended.
  ZipWriter w;
  for (int i = 0; i < 65535; ++i) ASSERT_TRUE(zip_add_stored(w, "e", {}).ok());
  EXPECT_FALSE(zip_add_stored(w, "f", bytes_of("x")).ok());
  auto a = zip_finish(std::move(w));
  ASSERT_TRUE(a.ok());
  auto parsed = zip_parse(*a);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed->entries.size(), 65535u);
}

TEST(ZipReader, ReadsWhatTheWriterWrote) {
  const Bytes a = archive_of({{"manifest.json", bytes_of("{}")},
                              {"dup", bytes_of("first")},
                              {"dup", bytes_of("second")},
                              {"empty", {}}});
  auto parsed = zip_parse(a);
  ASSERT_TRUE(parsed.ok());
  ASSERT_EQ(parsed->entries.size(), 4u);
  EXPECT_EQ(parsed->entries[1].data_offset, 30u + 13 + 2 + 30 + 3);
  EXPECT_EQ(*zip_source_read(*parsed, "dup", 100), bytes_of("first"));
  EXPECT_TRUE(zip_source_read(*parsed, "empty", 0)->empty());
  // The size may equal the limit; one byte less fails before any data is touched.
  EXPECT_EQ(error_of(zip_source_read(*parsed, "dup", 5)), "ok");
  EXPECT_EQ(error_of(zip_source_read(*parsed, "dup", 4)),
            "limit exceeded: zip entry `dup` is 5 bytes (max 4)");
  EXPECT_EQ(error_of(zip_source_read(*parsed, "Dup", 100)), "corrupt .amvale bundle: missing `Dup`");
}

TEST(ZipReader, EndRecordSearch) {
  Bytes empty = archive_of({});
  ASSERT_TRUE(zip_parse(empty).ok());
  EXPECT_TRUE(zip_parse(empty)->entries.empty());
  // A 65,535-byte comment is within reach; one byte more after it is not.
  Bytes commented = empty;
  put16(commented, 20, 65535);
  commented.resize(commented.size() + 65535, 'c');
  EXPECT_TRUE(zip_parse(commented).ok());
  commented.push_back('c');
  EXPECT_EQ(zip_parse(commented).error().text(),
            "corrupt .amvale bundle: zip end-of-central-directory not found");
  // Of two end records the later one is used.
  Bytes one = archive_of({{"x", bytes_of("1")}});
  Bytes two = one;
  two.insert(two.end(), empty.begin(), empty.end());
  put32(two, two.size() - 22 + 16, 0);
  auto p = zip_parse(two);
  ASSERT_TRUE(p.ok());
  EXPECT_TRUE(p->entries.empty());
  EXPECT_EQ(zip_parse(Bytes(21)).error().text(),
            "corrupt .amvale bundle: not a zip archive (too short)");
}

TEST(ZipReader, DamagedDirectories) {
  const Bytes good = archive_of({{"name", bytes_of("data")}});
  const std::size_t end = good.size() - 22;
  const std::size_t central = get32(good, end + 16);
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    std::string text;
  };
  const Case cases[] = {
      {"directory past the end record", [&](Bytes& b) { put32(b, end + 12, 1000); },
       "corrupt .amvale bundle: zip central directory out of range"},
      {"count larger than the directory", [&](Bytes& b) { put16(b, end + 10, 2); },
       "corrupt .amvale bundle: truncated zip central directory entry"},
      {"bad record signature", [&](Bytes& b) { b[central] = 'X'; },
       "corrupt .amvale bundle: bad zip central directory entry"},
      {"name past the directory", [&](Bytes& b) { put16(b, central + 28, 200); },
       "corrupt .amvale bundle: zip entry name out of range"},
      {"encrypted", [&](Bytes& b) { put16(b, central + 8, 0x0801); },
       "unsupported .amvale feature: encrypted zip entries"},
      {"comment past the directory", [&](Bytes& b) { put16(b, central + 32, 5); },
       "corrupt .amvale bundle: zip central directory entry out of range"},
      {"local header past the archive", [&](Bytes& b) { put32(b, central + 42, 0xFFFFFFF0u); },
       "corrupt .amvale bundle: truncated zip"},
      {"bad local signature", [&](Bytes& b) { b[0] = 'X'; },
       "corrupt .amvale bundle: bad zip local header"},
      {"data past the archive", [&](Bytes& b) { put32(b, central + 20, 0xFFFFFFFFu); },
       "corrupt .amvale bundle: zip entry `name` out of range"},
  };
  for (const Case& c : cases) {
    Bytes b = good;
    c.damage(b);
    auto r = zip_parse(b);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error().text(), c.text) << c.what;
  }
}

TEST(ZipReader, EntryChecks) {
  Bytes good = archive_of({{"e", bytes_of("data")}, {"z", {}}});
  const std::size_t central = get32(good, good.size() - 22 + 16);
  const std::size_t central2 = central + 46 + 1;
  auto read = [](const Bytes& b, std::string_view name) {
    auto p = zip_parse(b);
    return p.ok() ? error_of(zip_source_read(*p, name, 1000)) : p.error().text();
  };
  EXPECT_EQ(read(good, "e"), "ok");
  Bytes bad_crc = good;
  bad_crc[30 + 1] ^= 1;  // one data byte
  EXPECT_EQ(read(bad_crc, "e"), "corrupt .amvale bundle: zip entry `e` failed its CRC check");
  Bytes zero_bad_crc = good;
  put32(zero_bad_crc, central2 + 16, 1);
  EXPECT_EQ(read(zero_bad_crc, "z"), "corrupt .amvale bundle: zip entry `z` failed its CRC check");
  Bytes sizes_differ = good;
  put32(sizes_differ, central + 24, 3);
  EXPECT_EQ(read(sizes_differ, "e"), "corrupt .amvale bundle: zip entry `e` has wrong size");
  Bytes method = good;
  put16(method, central + 10, 12);
  EXPECT_EQ(read(method, "e"), "unsupported .amvale feature: zip compression method 12 for `e`");
  // A name with invalid UTF-8 is listed with U+FFFD and not found by its bytes.
  Bytes invalid = archive_of({{"a\xff", bytes_of("x")}});
  auto p = zip_parse(invalid);
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p->entries[0].name, "a\xef\xbf\xbd");
  EXPECT_FALSE(zip_source_read(*p, "a\xff", 10).ok());
}

TEST(ZipReader, DeflateEntries) {
  Bytes data(100000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i % 97);
  const std::uint32_t crc = crc32(data);
  const auto n = static_cast<std::uint32_t>(data.size());
  auto read = [](const Bytes& a, std::uint64_t limit) {
    auto p = zip_parse(a);
    return p.ok() ? zip_source_read(*p, "d", limit) : FormatResult<Bytes>(core::Err{p.error()});
  };
  auto ok = read(deflate_archive("d", data, n, crc), n);
  ASSERT_TRUE(ok.ok()) << ok.error().text();
  EXPECT_EQ(*ok, data);
  // A stream longer than declared stops at limit + 1 bytes and is refused.
  EXPECT_EQ(error_of(read(deflate_archive("d", data, 1000, crc), 1000)),
            "corrupt .amvale bundle: zip entry `d` has wrong size");
  EXPECT_EQ(error_of(read(deflate_archive("d", data, n, crc ^ 1), n)),
            "corrupt .amvale bundle: zip entry `d` failed its CRC check");
  // Damaged and cut streams.
  Bytes garbage = deflate_archive("d", data, n, crc);
  const std::size_t data_at = 30 + 1;
  garbage[data_at] = 0xFF;  // block type 3 (reserved)
  EXPECT_EQ(error_of(read(garbage, n)), "corrupt .amvale bundle: zip entry `d`: corrupt deflate stream");
  Bytes z = raw_deflate(data);
  z.resize(z.size() / 2);
  Bytes cut = archive_of({{"d", z}});
  const std::size_t central = get32(cut, cut.size() - 22 + 16);
  put16(cut, central + 10, 8);
  put32(cut, central + 24, n);
  EXPECT_EQ(error_of(read(cut, n)), "corrupt .amvale bundle: zip entry `d`: incomplete deflate stream");
}

TEST(BundleBytes, RecognisedByTheirManifest) {
  EXPECT_TRUE(is_bundle_bytes(archive_of({{"manifest.json", bytes_of("{}")}})));
  EXPECT_TRUE(is_bundle_bytes(archive_of({{"thumb.png", {}}, {"manifest.json", bytes_of("{}")}})));
  EXPECT_FALSE(is_bundle_bytes(archive_of({{"document.json", bytes_of("{}")}})));
  EXPECT_FALSE(is_bundle_bytes(archive_of({})));  // starts with an end record
  Bytes stub = bytes_of("MZ");
  const Bytes a = archive_of({{"manifest.json", bytes_of("{}")}});
  stub.insert(stub.end(), a.begin(), a.end());
  EXPECT_FALSE(is_bundle_bytes(stub));
  EXPECT_FALSE(is_bundle_bytes(bytes_of("PK\x03")));
  for (std::string_view e : {"amvale", "QLMR", "AmVale", "qlmr"}) EXPECT_TRUE(has_bundle_extension(e));
  for (std::string_view e : {".qlmr", "zip", "", "qlm"}) EXPECT_FALSE(has_bundle_extension(e));
}

}  // namespace
}  // namespace av::format
