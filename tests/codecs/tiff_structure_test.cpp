#include <gtest/gtest.h>

#include "codecs/codecs/tiff/tiff_internal.h"
#include "tiff_fixtures.h"

using namespace av::codecs;
using namespace av::codecs::tiff;
using tiff_fixtures::Builder;

namespace {

TiffView view_of(const std::vector<std::uint8_t>& bytes) {
  auto v = tiff_view(bytes);
  EXPECT_TRUE(v.has_value());
  return *v;
}

}  // namespace

TEST(TiffStructure, CyclicChainListsEachDirectoryOnceAndIsIncomplete) {
  Builder b;
  const auto d0 = b.image(1, 1, 1, 8, 1, {7});
  const auto d1 = b.image(1, 1, 1, 8, 1, {8});
  b.set_next(d0, d1);
  b.set_next(d1, d0);
  const auto list = list_tiff_pages(view_of(b.bytes()));
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(list->pages.size(), 2u);
  EXPECT_FALSE(list->complete);
}

TEST(TiffStructure, DirectoryReadingRejectsWhatDoesNotFit) {
  Builder b;
  b.image(1, 1, 1, 8, 1, {7});
  const TiffView v = view_of(b.bytes());
  EXPECT_FALSE(read_tiff_directory(v, 4).has_value());  // inside the header
  EXPECT_FALSE(read_tiff_directory(v, b.bytes().size() - 3).has_value());

  // BigTIFF with a directory declaring 70000 entries.
  std::vector<std::uint8_t> big = {'I', 'I', 43, 0, 8, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0};
  big.resize(16 + 8 + 70000 * 20 + 8, 0);
  big[16] = 0x70;
  big[17] = 0x11;
  big[18] = 0x01;  // 70000
  auto bv = tiff_view(big);
  ASSERT_TRUE(bv && bv->big_tiff);
  EXPECT_FALSE(read_tiff_directory(*bv, 16).has_value());
  EXPECT_FALSE(list_tiff_pages(*bv).ok());
  EXPECT_EQ(list_tiff_pages(*bv).error().to_string(),
            "Tiff: malformed data: the first image directory is missing or cut off");
}

TEST(TiffStructure, EntryValuesTypesAndNumbers) {
  Builder b;
  const auto d = b.dir({b.shorts(258, {8, 16}),           // two SHORTs inline
                        {300, 15, 1, {1, 0, 0, 0}},        // unknown type: dropped
                        b.rational(282, 0, 0),             // no number
                        {283, 12, 1, {0, 0, 0, 0, 0, 0, 0x59, 0x40}},  // DOUBLE 100
                        b.rational(284, 3, 2), b.ascii(305, "Tool\0\0")});
  const TiffView v = view_of(b.bytes());
  const auto dir = read_tiff_directory(v, d);
  ASSERT_TRUE(dir);
  ASSERT_EQ(dir->entries.size(), 5u);
  EXPECT_EQ(dir->entry_count, 6u);
  const auto values = tiff_entry_values(v, dir->entries, 258, 10);
  ASSERT_TRUE(values);
  EXPECT_EQ(*values, (std::vector<std::uint64_t>{8, 16}));
  EXPECT_FALSE(tiff_entry_number(v, dir->entries, 282));
  EXPECT_EQ(tiff_entry_number(v, dir->entries, 283), 100.0);
  EXPECT_EQ(tiff_entry_number(v, dir->entries, 284), 1.5);
  EXPECT_EQ(tiff_text_value(v, dir->entries, 305), "Tool");
  EXPECT_FALSE(tiff_find_entry(dir->entries, 300));
  const auto missing = tiff_required_value(v, dir->entries, 256, "ImageWidth");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().to_string(), "Tiff: malformed data: missing or unreadable ImageWidth");
}

TEST(TiffStructure, SubIfdsArePreOrderCappedAndDepthLimited) {
  Builder b;
  // A chain of SubIFDs nested five deep below the first directory.
  std::uint32_t child = b.image(1, 1, 1, 8, 1, {1});
  for (int depth = 0; depth < 4; ++depth) {
    child = b.image(1, 1, 1, 8, 1, {1}, {b.longs(330, {child})});
  }
  const auto root = b.image(2, 2, 1, 8, 1, {0, 0, 0, 0}, {b.longs(330, {child})});
  const auto next = b.image(3, 3, 1, 8, 1, std::vector<std::uint8_t>(9));
  b.set_first(root);
  b.set_next(root, next);
  auto list = list_tiff_pages(view_of(b.bytes()));
  ASSERT_TRUE(list.ok());
  // root, 4 nested levels (depth 1..4), then the main chain's second page;
  // the fifth level hangs below depth 4 and is not followed.
  ASSERT_EQ(list->pages.size(), 6u);
  EXPECT_EQ(list->pages[0].width, 2u);
  EXPECT_FALSE(list->pages[0].parent);
  EXPECT_EQ(list->pages[1].parent, 0u);
  EXPECT_EQ(list->pages[4].parent, 3u);
  EXPECT_EQ(list->pages[5].width, 3u);
  EXPECT_FALSE(list->pages[5].parent);
  EXPECT_TRUE(list->complete);

  // 300 SubIFD offsets, one of them zero: 255 followed.
  Builder c;
  const auto leaf = c.image(1, 1, 1, 8, 1, {1});
  std::vector<std::uint8_t> offs;
  for (int i = 0; i < 300; ++i) {
    const std::uint32_t o = i == 3 ? 0 : c.image(1, 1, 1, 8, 1, {1});
    for (int k = 0; k < 4; ++k) offs.push_back(static_cast<std::uint8_t>(o >> (8 * k)));
  }
  const auto top = c.image(1, 1, 1, 8, 1, {1}, {{330, 4, 300, offs}});
  c.set_first(top);
  (void)leaf;
  auto many = list_tiff_pages(view_of(c.bytes()));
  ASSERT_TRUE(many.ok());
  EXPECT_EQ(many->pages.size(), 1u + 255u);
}

TEST(TiffStructure, WalkStopsAfterTenMillionEntries) {
  // 200 overlapping directories of 65535 entries each, chained: the walk
  // stops quietly once ten million entries have been read.
  constexpr std::uint32_t kDirs = 200;
  constexpr std::uint32_t kTable = 2 + 12 * 65535;
  std::vector<std::uint8_t> f(8 + 4 * kDirs + kTable + 4, 0);
  f[0] = f[1] = 'I';
  f[2] = 42;
  f[4] = 8;
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) f[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
  };
  for (std::uint32_t k = 0; k < kDirs; ++k) {
    const std::uint32_t at = 8 + 4 * k;
    f[at] = f[at + 1] = 0xFF;
    put32(at + kTable, k + 1 < kDirs ? at + 4 : 0);
  }
  auto list = list_tiff_pages(view_of(f));
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(list->pages.size(), 153u);  // ceil(10,000,000 / 65,535)
  EXPECT_FALSE(list->complete);
}

TEST(TiffStructure, SubfileKindAndDefaultPage) {
  Builder b;
  const auto thumb = b.image(1, 1, 1, 8, 1, {1}, {b.longs(254, {1})});
  const auto mask = b.image(1, 1, 1, 8, 1, {1}, {b.longs(254, {4})});
  const auto full = b.image(2, 1, 1, 8, 1, {1, 2});
  b.set_next(thumb, mask);
  b.set_next(mask, full);
  auto list = list_tiff_pages(view_of(b.bytes()));
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(list->pages[0].subfile_kind, 1);
  EXPECT_EQ(list->pages[1].subfile_kind, 2);
  EXPECT_EQ(tiff_default_page(list->pages), 2u);
}
