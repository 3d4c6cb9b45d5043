// One import's decoded-bytes budget, the cancel poll of the ZIP check on
// open, and a hostile file decoded under a small address-space limit.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "psd/compression_internal.h"
#include "psd/file.h"
#include "psd/pixels.h"
#include "psd_test_util.h"

namespace av::psd {
namespace {

using test::err_text;

TEST(DecodeBudget, SixteenGibibytesPerImportAndTheRefusedChargeIsNotTaken) {
  DecodeBudget budget;
  EXPECT_EQ(budget.limit(), 17179869184u);
  EXPECT_TRUE(budget.charge(8ull << 30).ok());
  EXPECT_TRUE(budget.charge(8ull << 30).ok());
  EXPECT_EQ(err_text(budget.charge(1)),
            "limit exceeded: decoding 1 more bytes would exceed the import's budget of "
            "17179869184 bytes (17179869184 already decoded)");
  EXPECT_EQ(budget.used(), 17179869184u);

  DecodeBudget small(100);
  EXPECT_EQ(err_text(small.charge(UINT64_MAX)),
            "limit exceeded: decoding 18446744073709551615 more bytes would exceed the "
            "import's budget of 100 bytes (0 already decoded)");
  EXPECT_TRUE(small.charge(60).ok());
  EXPECT_FALSE(small.charge(41).ok());
  EXPECT_TRUE(small.charge(40).ok());
  EXPECT_EQ(small.used(), 100u);
}

// Every buffer a decoder reserves is charged before it is reserved: a plane
// one byte over what is left is refused and takes nothing.
TEST(DecodeBudget, DecodersChargeWhatTheyReserve) {
  const PlaneLayout l{1, 10, 10, 8, false};
  const Bytes raw(100, 7);
  DecodeBudget budget(150);
  ASSERT_TRUE(decode_channel(PsdCompression::Raw, 0, raw, l, &budget).ok());
  EXPECT_EQ(budget.used(), 100u);
  EXPECT_EQ(err_text(decode_channel(PsdCompression::Raw, 0, raw, l, &budget)),
            "limit exceeded: decoding 100 more bytes would exceed the import's budget of 150 "
            "bytes (100 already decoded)");
  EXPECT_EQ(budget.used(), 100u);
  // An unknown method is refused before anything is charged.
  EXPECT_EQ(err_text(decode_channel(PsdCompression::Unknown, 9, raw, l, &budget)),
            "unsupported: compression method 9");

  // The merged image: the decoded planes (2 x 2 x 3), each 8-bit plane (3 x
  // 4) and the RGBA image (16): 40 bytes in all.
  PsdFile f;
  f.header = {PsdColorMode::Rgb, 3, 2, 2, {}, 3, 8, false};
  f.image_data = {0, Bytes(12, 200)};
  for (std::uint64_t limit : {11u, 12u, 23u, 39u}) {
    DecodeBudget b(limit);
    EXPECT_FALSE(psd_merged_rgba8(f, &b).ok()) << limit;
  }
  DecodeBudget enough(40);
  auto img = psd_merged_rgba8(f, &enough);
  ASSERT_TRUE(img.ok());
  EXPECT_EQ(enough.used(), 40u);
  EXPECT_EQ(img->pixels, Bytes({200, 200, 200, 255, 200, 200, 200, 255, 200, 200, 200, 255,
                                200, 200, 200, 255}));

  // A 1-bit plane is charged as its unpacked bytes.
  DecodeBudget bits(9);
  EXPECT_FALSE(unpack_bit_plane(Bytes{0xFF, 0xFF}, 10, 1, &bits).ok());
  EXPECT_TRUE(unpack_bit_plane(Bytes{0xFF, 0xFF}, 9, 1, &bits).ok());
}

// The header, empty colour data, resources and layer section of a
// `side` x `side` grey image, then the compression code.
test::Be grey_file_head(std::uint32_t side, std::uint16_t code) {
  test::Be h;
  h.b.reserve(64);
  h.str("8BPS").u16(1).zeros(6).u16(1).u32(side).u32(side).u16(8).u16(1);
  h.u32(0).u32(0).u32(0).u16(code);
  return h;
}

// A flat grey image whose merged data is one ZIP stream of `side` x `side`
// varied bytes, so the check on open takes many chunks.
Bytes zip_merged_file(std::uint32_t side) {
  Bytes plane(std::size_t(side) * side);
  std::uint32_t x = 12345;
  for (std::uint8_t& b : plane) b = std::uint8_t((x = x * 1103515245 + 12345) >> 24);
  return grey_file_head(side, 2).raw(zlib_compress(plane)).b;
}

TEST(ReadPsdCancel, TheZipCheckPollsBetweenChunksAndStopsAtOnce) {
  const Bytes file = zip_merged_file(512);
  int polls = 0;
  ASSERT_TRUE(read_psd(file, [&] { return ++polls, false; }).ok());
  const int all = polls;
  EXPECT_GT(all, 8);  // 256 KiB of output in chunks of 8 KiB

  for (int stop_at : {1, 3, all}) {
    polls = 0;
    auto r = read_psd(file, [&] { return ++polls >= stop_at; });
    EXPECT_EQ(err_text(r), "decompression failed: cancelled") << stop_at;
    EXPECT_EQ(polls, stop_at);
  }
  // The one-argument form never stops; a file without ZIP data never asks.
  EXPECT_TRUE(read_psd(file).ok());
  polls = 0;
  EXPECT_TRUE(read_psd(grey_file_head(1, 0).u8(9).b, [&] { return ++polls, true; }).ok());
  EXPECT_EQ(polls, 0);
  EXPECT_EQ(err_text(detail::zlib_check_stream(zlib_compress(Bytes(10)), 10, [] { return true; })),
            "decompression failed: cancelled");
}

#if defined(__SANITIZE_ADDRESS__)
#define AV_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define AV_UNDER_ASAN 1
#endif
#endif

// A layered file of `layers` layers whose one channel each is a ZIP stream
// of a 2048 x 2048 plane of zeros: 4 MiB decoded per layer from 4 KiB.
[[maybe_unused]] Bytes hostile_layered_file(int layers) {
  const PlaneLayout plane{1, 2048, 2048, 8, false};
  const Bytes stored = *psd_compress_channel(PsdCompression::Zip, 2, Bytes(2048 * 2048), plane);
  PsdFile f;
  f.header = {PsdColorMode::Grayscale, 1, 1, 1, {}, 1, 8, false};
  LayerInfo info;
  for (int i = 0; i < layers; ++i) {
    LayerRecord r;
    r.bounds = {0, 0, 2048, 2048};
    r.channels.push_back({0, 2, stored});
    info.records.push_back(std::move(r));
  }
  f.layer_info = std::move(info);
  f.image_data = {0, Bytes{0}};
  return *write_psd(f);
}

// Reads the file in a child whose address space is limited to what it uses
// now plus 96 MiB and decodes every layer, keeping each plane as an import
// does. Exit 0: the decode stopped with `expected` as its error text.
[[maybe_unused]] int decode_in_limited_child(const Bytes& file, DecodeBudget* budget,
                                             const std::string& expected) {
  const pid_t child = ::fork();
  if (child == 0) {
    long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    if (pages <= 0) ::_exit(10);
    const rlim_t limit = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (96ull << 20);
    const rlimit rl{limit, limit};
    if (::setrlimit(RLIMIT_AS, &rl) != 0) ::_exit(11);
    auto read = read_psd(file);
    if (!read.ok()) ::_exit(12);
    std::vector<Bytes> planes;
    for (const LayerRecord& r : read->layer_info->records) {
      auto plane = layer_channel_pixels(r, 0, 8, false, budget);
      if (!plane.ok()) ::_exit(plane.error().text() == expected ? 0 : 13);
      planes.push_back(std::move(plane).value());
    }
    ::_exit(14);  // everything decoded: the limit did not bite
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(DecodeBudget, AHostileFileIsRefusedByTheBudgetBeforeMemoryRunsOut) {
#if defined(AV_UNDER_ASAN)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#else
  const Bytes file = hostile_layered_file(64);  // 256 MiB decoded from 256 KiB
  ASSERT_LT(file.size(), 1u << 20);
  // The budget (here 32 MiB) stops the ninth plane with its own error.
  DecodeBudget budget(32u << 20);
  EXPECT_EQ(decode_in_limited_child(
                file, &budget,
                "limit exceeded: decoding 4194304 more bytes would exceed the import's budget "
                "of 33554432 bytes (33554432 already decoded)"),
            0);
  // Without one the same decode runs into the address-space limit, which
  // shows that the limit is real: the plane's reservation fails.
  EXPECT_EQ(decode_in_limited_child(
                file, nullptr, "limit exceeded: not enough memory for the decoded channel data"),
            0);
#endif
}

}  // namespace
}  // namespace av::psd
