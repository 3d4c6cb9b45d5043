#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../psd/psd_test_util.h"
#include "io/resource_swatch.h"

namespace av::io {
namespace {

using psd::Bytes;
using psd::test::Be;
using psd::test::err_text;

std::vector<AcoSwatch> some_aco() {
  return {{"Red", {AcoColor::Rgb{{65535, 0, 0}}}},
          {"", {AcoColor::Hsb{{1, 2, 3}}}},
          {"Ink", {AcoColor::Cmyk{{65535, 0, 100, 200}}}},
          {"Lab", {AcoColor::Lab{{5000, 65000, 300}}}},
          {"Gray", {AcoColor::Gray{7}}},
          {"Book", {AcoColor::Other{3, {1, 2, 3, 4}}}}};
}

TEST(Aco, RoundTripAndSections) {
  auto bytes = write_aco(some_aco());
  ASSERT_TRUE(bytes.ok());
  auto back = read_aco(*bytes);
  ASSERT_TRUE(back.ok()) << err_text(back);
  EXPECT_TRUE(back->has_names);
  EXPECT_EQ(back->swatches, some_aco());
  // CMYK ink 65535 is the stored word 0.
  EXPECT_EQ((*bytes)[4 + 2 * 10 + 2], 0);
  EXPECT_EQ((*bytes)[4 + 2 * 10 + 3], 0);

  // A version 1 section alone, or followed by stray bytes or a section that is not version 2.
  const std::size_t v1 = 4 + 6 * 10;
  for (const Bytes& tail : {Bytes{}, Bytes{0, 2, 0}, Bytes{0, 3, 0, 0}}) {
    Bytes only(bytes->begin(), bytes->begin() + v1);
    only.insert(only.end(), tail.begin(), tail.end());
    auto r = read_aco(only);
    ASSERT_TRUE(r.ok()) << err_text(r);
    EXPECT_FALSE(r->has_names);
    ASSERT_EQ(r->swatches.size(), 6u);
    EXPECT_EQ(r->swatches[0].name, "");
    EXPECT_EQ(r->swatches[2].color, some_aco()[2].color);
  }
  // A broken version 2 section fails the whole read.
  Bytes broken(bytes->begin(), bytes->end() - 3);
  EXPECT_EQ(err_text(read_aco(broken)).rfind("unexpected end of data", 0), 0u);
}

TEST(Aco, ErrorsAndLimits) {
  struct Case {
    Bytes bytes;
    std::string text;
  } cases[] = {
      {{}, "unexpected end of data at offset 0 (needed 2 more bytes)"},
      {{0, 3}, "unsupported file version 3"},
      {Be().u16(1).u16(2).zeros(10).b, "unexpected end of data at offset 4 (needed 10 more bytes)"},
      {Be().u16(2).u16(1).zeros(10).u32(4).u16('a').b,
       "unexpected end of data at offset 18 (needed 6 more bytes)"},
  };
  for (const Case& c : cases) EXPECT_EQ(err_text(read_aco(c.bytes)), c.text);
  const std::vector<AcoSwatch> many(65536, some_aco()[0]);
  EXPECT_EQ(err_text(write_aco(many)), "limit exceeded: an .aco file holds at most 65535 swatches");
  EXPECT_TRUE(write_aco(std::vector<AcoSwatch>(65535, some_aco()[4])).ok());
  // Long names keep their first 1024 units, both ways.
  AcoSwatch named = some_aco()[0];
  named.name.assign(1500, 'n');
  auto b = write_aco({named});
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(read_aco(*b)->swatches[0].name, std::string(1024, 'n'));
  Be v2;
  v2.u16(2).u16(1).u16(8).zeros(8).u32(1500);
  for (int i = 0; i < 1500; ++i) v2.u16('m');
  EXPECT_EQ(read_aco(v2.b)->swatches[0].name, std::string(1024, 'm'));
}

std::vector<AseEntry> some_ase() {
  AseGroup g{"Group", {{"In", {AseColor::Gray{0.5f}}, AseColorType::Spot},
                       {"Lab", {AseColor::Lab{{50, -10, 20}}}, AseColorType::Global}}};
  return {AseSwatch{"Red", {AseColor::Rgb{{1, 0, 0}}}, AseColorType::Normal}, g,
          AseSwatch{"", {AseColor::Cmyk{{0.1f, 0.2f, 0.3f, 0.4f}}}, AseColorType::Normal},
          AseSwatch{"Odd", {AseColor::Other{psd::fourcc("XYZ "), {1, 2, 3}}}, AseColorType::Spot}};
}

TEST(Ase, RoundTripAndGroups) {
  auto bytes = write_ase(some_ase());
  ASSERT_TRUE(bytes.ok());
  auto back = read_ase(*bytes);
  ASSERT_TRUE(back.ok()) << err_text(back);
  EXPECT_EQ(*back, some_ase());
  auto again = write_ase(*back);
  EXPECT_EQ(*again, *bytes);

  // A group start while a group is open closes it; type 7 reads as Normal; NaN reads 0.
  Be f;
  f.str("ASEF").u16(1).u16(0).u32(4);
  f.u16(0xC001).u32(6).u16(2).u16('A').u16(0);
  f.u16(0xC001).u32(6).u16(2).u16('B').u16(0);
  Be entry;
  entry.u16(1).u16(0).str("CMYK").u32(0x7FC00000).u32(0).u32(0).u32(0x7F800000).u16(7);
  f.u16(1).u32(static_cast<std::uint32_t>(entry.b.size())).raw(entry.b);
  f.u16(0x0042).u32(0);
  auto r = read_ase(f.b);
  ASSERT_TRUE(r.ok()) << err_text(r);
  ASSERT_EQ(r->size(), 2u);
  EXPECT_EQ(std::get<AseGroup>((*r)[0]).name, "A");
  const AseGroup& b = std::get<AseGroup>((*r)[1]);
  ASSERT_EQ(b.swatches.size(), 1u);
  EXPECT_EQ(b.swatches[0].kind, AseColorType::Normal);
  EXPECT_EQ(b.swatches[0].color, (AseColor{AseColor::Cmyk{{0, 0, 0, 0}}}));
}

TEST(Ase, ErrorsAndLimits) {
  struct Case {
    Bytes bytes;
    std::string text;
  } cases[] = {
      {{'A', 'S'}, "unexpected end of data at offset 0 (needed 2 more bytes)"},
      {{'A', 'S', 'E', 'X', 0, 1}, "invalid signature [65, 83, 69, 88], expected ASEF"},
      {{'A', 'S', 'E', 'F', 0}, "unexpected end of data at offset 4 (needed 1 more bytes)"},
      {Be().str("ASEF").u16(2).u16(0).u32(0).b, "unsupported file version 2"},
      {Be().str("ASEF").u16(1).u16(0).u16(0).b, "unexpected end of data at offset 8 (needed 2 more bytes)"},
      {Be().str("ASEF").u16(1).u16(0).u32(2).zeros(6).b, "unexpected end of data at offset 12 (needed 6 more bytes)"},
      {Be().str("ASEF").u16(1).u16(0).u32(1).u16(1).u32(9).zeros(2).b,
       "unexpected end of data at offset 18 (needed 7 more bytes)"},
  };
  for (const Case& c : cases) EXPECT_EQ(err_text(read_ase(c.bytes)), c.text);

  std::vector<AseEntry> many(100000, AseSwatch{"", {AseColor::Gray{1}}, AseColorType::Normal});
  auto ok = write_ase(many);
  ASSERT_TRUE(ok.ok());
  EXPECT_TRUE(read_ase(*ok).ok());
  many.push_back(many.front());
  EXPECT_EQ(err_text(write_ase(many)), "limit exceeded: too many swatches for an .ase file");
  // Reading counts colour entries too.
  Bytes over = *ok;
  over[11] = static_cast<std::uint8_t>(over[11] + 1);  // one more block
  const Bytes last(ok->end() - 20, ok->end());  // the last block
  over.insert(over.end(), last.begin(), last.end());
  EXPECT_EQ(err_text(read_ase(over)), "limit exceeded: too many swatches in an .ase file");
}

}  // namespace
}  // namespace av::io
