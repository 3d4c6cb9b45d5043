#include "cms/lut_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using av::cms::Lut3d;
using av::cms::LutResult;

namespace {

std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A size-2 cube body: 8 data lines of the identity.
std::string identity2_lines() {
  std::string s;
  for (int b = 0; b < 2; ++b)
    for (int g = 0; g < 2; ++g)
      for (int r = 0; r < 2; ++r)
        s += std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) + "\n";
  return s;
}

std::string error_of(const LutResult& r) {
  return r.ok() ? std::string("<ok>") : r.error().message;
}

std::string hex_floats(const std::vector<float>& v) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (float f : v) {
    std::uint8_t b[4];
    std::memcpy(b, &f, 4);  // the test machine is little-endian, like the format
    for (std::uint8_t x : b) {
      out.push_back(digits[x >> 4]);
      out.push_back(digits[x & 15]);
    }
    out.push_back(' ');
  }
  return out;
}

}  // namespace

TEST(CubeReader, Reads3dTableWithTitleCommentsAndDomain) {
  const std::string text =
      "# leading comment\r\n"
      "TITLE \"My \"\"Look\"\r\n"
      "LUT_3D_SIZE 2 ignored\n"
      "DOMAIN_MIN 0 0 0\n"
      "DOMAIN_MAX 1 2 4\n"
      "SOMETHING_ELSE 7\n"
      "plain words\n"
      "0 0 0 # note\n"
      "1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n"
      "  1   1\t1  \n";
  auto r = av::cms::parse_cube(text);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r->title, "My \"\"Look");
  EXPECT_EQ(r->size, 2u);
  EXPECT_EQ(r->domain_max, (std::array<float, 3>{1, 2, 4}));
  EXPECT_EQ(r->data, av::cms::lut3d_identity(2).data);
}

TEST(CubeReader, TitleHashStartsAComment) {
  auto r = av::cms::parse_cube("TITLE \"Film #2\"\nLUT_3D_SIZE 2\n" + identity2_lines());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->title, "Film");
}

TEST(CubeReader, DataLineSkipsNonNumbersAndKeepsLastKeyword) {
  auto r =
      av::cms::parse_cube("LUT_3D_SIZE 7\nLUT_3D_SIZE +2\n0.1 0.2 x 0.3\n" +
                          std::string("0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n.5 -inf 1e-50\n"));
  ASSERT_FALSE(r.ok());
  // -inf is read as a number and then rejected by the finishing check.
  EXPECT_EQ(r.error().message, "non-finite LUT value");

  auto ok = av::cms::parse_cube(
      "LUT_3D_SIZE 2\n0.1 0.2 x 0.3\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n+.5 1. 1e-50\n");
  ASSERT_TRUE(ok.ok()) << ok.error().message;
  EXPECT_FLOAT_EQ(ok->data[0], 0.1f);
  EXPECT_FLOAT_EQ(ok->data[1], 0.2f);
  EXPECT_FLOAT_EQ(ok->data[2], 0.3f);
  EXPECT_EQ(ok->data[21], 0.5f);
  EXPECT_EQ(ok->data[22], 1.0f);
  EXPECT_EQ(ok->data[23], 0.0f);
}

TEST(CubeReader, ErrorMessages) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"no size", "0 0 0\n", "no LUT_3D_SIZE in .cube file"},
      {"empty", "", "no LUT_3D_SIZE in .cube file"},
      {"size 0 is no size", "LUT_3D_SIZE 0\n", "no LUT_3D_SIZE in .cube file"},
      {"size 1", "LUT_3D_SIZE 1\n0 0 0\n", "unsupported LUT size 1"},
      {"size 130", "LUT_3D_SIZE 130\n", "unsupported LUT size 130"},
      {"huge size does not allocate", "LUT_3D_SIZE 1000000\n", "unsupported LUT size 1000000"},
      {"max u64", "LUT_3D_SIZE 18446744073709551615\n",
       "unsupported LUT size 18446744073709551615"},
      {"u64 overflow", "LUT_3D_SIZE 18446744073709551616\n", "bad LUT_3D_SIZE"},
      {"negative size", "LUT_3D_SIZE -2\n", "bad LUT_3D_SIZE"},
      {"missing size", "LUT_3D_SIZE\n", "bad LUT_3D_SIZE"},
      {"bad 1d size", "LUT_1D_SIZE 2.0\n", "bad LUT_1D_SIZE"},
      {"too few entries", "LUT_3D_SIZE 2\n0 0 0\n", "expected 8 entries, found 1"},
      {"two numbers", "LUT_3D_SIZE 2\n0.1 0.2\n", "bad data line `0.1 0.2`"},
      {"four numbers", "LUT_3D_SIZE 2\n0.1 0.2 0.3 0.4  # c\n", "bad data line `0.1 0.2 0.3 0.4`"},
      {"bad first number", "LUT_3D_SIZE 2\n-x 0 0\n", "bad number in `-x 0 0`"},
      {"lone point", "LUT_3D_SIZE 2\n. 0 0\n", "bad number in `. 0 0`"},
      {"bad domain line", "DOMAIN_MIN 0 0\n", "bad line `DOMAIN_MIN 0 0`"},
      {"domain order", "LUT_3D_SIZE 2\nDOMAIN_MAX 1 1 0\n",
       "DOMAIN_MIN [0.0, 0.0, 0.0] must lie below DOMAIN_MAX [1.0, 1.0, 0.0]"},
      {"domain number forms",
       "LUT_3D_SIZE 2\nDOMAIN_MIN 0.5 1.5e-7 123456.5\nDOMAIN_MAX 1e16 0.0001 -4\n",
       "DOMAIN_MIN [0.5, 1.5e-7, 123456.5] must lie below DOMAIN_MAX [1e16, 0.0001, -4.0]"},
      {"domain nan", "LUT_1D_SIZE 2\nDOMAIN_MAX nan 1 1\n",
       "DOMAIN_MIN [0.0, 0.0, 0.0] must lie below DOMAIN_MAX [NaN, 1.0, 1.0]"},
      {"bad domain without size", "DOMAIN_MAX 0 0 0\n", "no LUT_3D_SIZE in .cube file"},
      {"input range sets domain", "LUT_3D_SIZE 2\nLUT_3D_INPUT_RANGE 1 0\n",
       "DOMAIN_MIN [1.0, 1.0, 1.0] must lie below DOMAIN_MAX [0.0, 0.0, 0.0]"},
      {"1d size too small", "LUT_1D_SIZE 1\n0 0 0\n", "no LUT_3D_SIZE in .cube file"},
      {"1d count mismatch", "LUT_1D_SIZE 3\n0 0 0\n1 1 1\n", "no LUT_3D_SIZE in .cube file"},
      {"1d size overflow", "LUT_1D_SIZE 6148914691236517206\n",
       "unsupported 1D LUT size 6148914691236517206"},
      {"nan value", "LUT_3D_SIZE 2\n0 nan 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n",
       "non-finite LUT value"},
      {"nan first is not a data line", "LUT_3D_SIZE 2\nnan 0 0\n", "expected 8 entries, found 0"},
      {"overflowing value",
       "LUT_3D_SIZE 2\n1e39 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n",
       "non-finite LUT value"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(av::cms::parse_cube(c.text)), c.error) << c.name;
  }
}

TEST(CubeReader, InputRangeWithOtherCountsHasNoEffect) {
  auto r = av::cms::parse_cube("LUT_3D_SIZE 2\nLUT_3D_INPUT_RANGE 0 1 2\n" + identity2_lines());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->domain_min, (std::array<float, 3>{0, 0, 0}));
  auto r2 = av::cms::parse_cube("LUT_3D_SIZE 2\nLUT_1D_INPUT_RANGE -1 x 2\n" + identity2_lines());
  ASSERT_TRUE(r2.ok());
  EXPECT_EQ(r2->domain_min, (std::array<float, 3>{-1, -1, -1}));
  EXPECT_EQ(r2->domain_max, (std::array<float, 3>{2, 2, 2}));
}

TEST(CubeReader, BothSizesReadAs3d) {
  auto r = av::cms::parse_cube("LUT_1D_SIZE 2\nLUT_3D_SIZE 2\n0 0 0\n1 1 1\n");
  EXPECT_EQ(error_of(r), "expected 8 entries, found 2");
}

TEST(CubeReader, OneDimensionalTableBecomes33PointCube) {
  auto r = av::cms::parse_cube("TITLE \"ramp\"\nLUT_1D_SIZE 2\n0 0 0\n1 1 1\n");
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r->size, 33u);
  EXPECT_EQ(r->title, "ramp");
  ASSERT_EQ(r->data.size(), 33u * 33 * 33 * 3);
  for (std::size_t b = 0; b < 33; b += 8)
    for (std::size_t g = 0; g < 33; g += 4)
      for (std::size_t r0 = 0; r0 < 33; ++r0) {
        const std::size_t p = (r0 + 33 * g + 33 * 33 * b) * 3;
        ASSERT_EQ(r->data[p], r0 / 32.0f);
        ASSERT_EQ(r->data[p + 1], g / 32.0f);
        ASSERT_EQ(r->data[p + 2], b / 32.0f);
      }
}

TEST(CubeReader, OneDimensionalTableUsesDomainAndChannels) {
  // Red inverted, green squared-ish through three entries, blue constant;
  // the domain 0..0.5 saturates the upper half of the grid.
  auto r = av::cms::parse_cube(
      "LUT_1D_SIZE 3\nDOMAIN_MAX 0.5 0.5 0.5\n1 0 0.25\n0.5 0.25 0.25\n0 1 0.25\n");
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r->domain_max, (std::array<float, 3>{1, 1, 1}));
  auto at = [&](std::size_t ri, std::size_t gi, std::size_t bi, int c) {
    return r->data[(ri + 33 * gi + 33 * 33 * bi) * 3 + c];
  };
  EXPECT_FLOAT_EQ(at(0, 0, 0, 0), 1.0f);
  EXPECT_FLOAT_EQ(at(8, 0, 0, 0), 0.5f);     // x = 0.25 -> t = 0.5 -> entry 1
  EXPECT_FLOAT_EQ(at(4, 0, 0, 0), 0.75f);    // halfway between entries 0 and 1
  EXPECT_FLOAT_EQ(at(32, 0, 0, 0), 0.0f);    // beyond the domain: clamped
  EXPECT_FLOAT_EQ(at(0, 12, 0, 1), 0.625f);  // t = 0.75 -> between 0.25 and 1
  EXPECT_FLOAT_EQ(at(0, 0, 20, 2), 0.25f);
}

TEST(LookReader, ReadsRgbAndRgbaData) {
  std::vector<float> rgb = av::cms::lut3d_identity(2).data;
  std::vector<float> rgba;
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    rgba.insert(rgba.end(), rgb.begin() + i, rgb.begin() + i + 3);
    rgba.push_back(9.0f);
  }
  const std::string rgb_text =
      "<look><title>T1</title><size>\" 2 \"</size><data>" + hex_floats(rgb) + "</data></look>";
  auto a = av::cms::parse_look(rgb_text);
  ASSERT_TRUE(a.ok()) << a.error().message;
  EXPECT_EQ(a->title, "T1");
  EXPECT_EQ(a->data, rgb);

  // Quotes and line breaks inside the data are dropped, a final odd digit too.
  const std::string rgba_text = "<size>+2</size><data>\"" + hex_floats(rgba) + "\n7</data>";
  auto b = av::cms::parse_look(rgba_text);
  ASSERT_TRUE(b.ok()) << b.error().message;
  EXPECT_EQ(b->title, "");
  EXPECT_EQ(b->data, rgb);
}

TEST(LookReader, ErrorMessages) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<data>00</data>", "no <size> in .look"},
      {"<size>x</size><data></data>", "no <size> in .look"},
      {"<size>2", "no <size> in .look"},
      {"<size>1</size>", "unsupported LUT size 1"},
      {"<size>130</size><data></data>", "unsupported LUT size 130"},
      {"<size>99999999999</size><data></data>", "unsupported LUT size 99999999999"},
      {"<size>2</size>", "no <data> in .look"},
      {"<size>2</size><data>0000803f</data>", "expected 8 entries, found 0"},
      {"<size>2</size><data>" + hex_floats(std::vector<float>(25, 0.5f)) + "</data>",
       "expected 8 entries, found 8"},  // 25 floats: neither RGB nor RGBA
      {"<size>2</size><data>" + hex_floats(std::vector<float>(24, NAN)) + "</data>",
       "non-finite LUT value"},
  };
  for (const auto& [text, error] : cases)
    EXPECT_EQ(error_of(av::cms::parse_look(text)), error) << text;
}

TEST(ThreeDlReader, ScalesAndReordersBlueFastest) {
  // Size 2: header line of input positions, then entries with blue fastest.
  std::string text = "Mesh 1 10\n0 1023\n";
  std::vector<std::array<int, 3>> file_order;
  for (int r = 0; r < 2; ++r)
    for (int g = 0; g < 2; ++g)
      for (int b = 0; b < 2; ++b) {
        text += std::to_string(r * 1000) + " " + std::to_string(g * 1000) + " " +
                std::to_string(b * 1000) + "\n";
      }
  auto lut = av::cms::parse_3dl(text);
  ASSERT_TRUE(lut.ok()) << lut.error().message;
  EXPECT_EQ(lut->size, 2u);
  // Stored red fastest; largest value 1000 selects the 10-bit scale.
  for (int b = 0; b < 2; ++b)
    for (int g = 0; g < 2; ++g)
      for (int r = 0; r < 2; ++r) {
        const std::size_t p = (r + 2 * g + 4 * b) * 3;
        EXPECT_EQ(lut->data[p], static_cast<float>(r * 1000 / 1023.0));
        EXPECT_EQ(lut->data[p + 1], static_cast<float>(g * 1000 / 1023.0));
        EXPECT_EQ(lut->data[p + 2], static_cast<float>(b * 1000 / 1023.0));
      }
}

TEST(ThreeDlReader, ScaleTable) {
  struct Case {
    double largest;
    double scale;
  };
  for (const Case c : {Case{1.0, 1.0}, Case{1023, 1023}, Case{1024, 4095}, Case{4096, 16383},
                       Case{65535, 65535}, Case{70000, 70000}}) {
    std::string text;
    for (int i = 0; i < 8; ++i) text += (i == 7 ? std::to_string(c.largest) : "0.5") + " 0 nan\n";
    // A NaN in the file is ignored by the scale choice but fails the check.
    EXPECT_EQ(error_of(av::cms::parse_3dl(text)), "non-finite LUT value");
    std::string clean;
    for (int i = 0; i < 8; ++i) clean += (i == 7 ? std::to_string(c.largest) : "0.5") + " 0 0\n";
    auto lut = av::cms::parse_3dl(clean);
    ASSERT_TRUE(lut.ok()) << lut.error().message;
    // File entry 7 is (r, g, b) = (1, 1, 1): the last stored entry.
    EXPECT_EQ(lut->data[21], static_cast<float>(c.largest / c.scale)) << c.largest;
    EXPECT_EQ(lut->data[0], static_cast<float>(0.5 / c.scale)) << c.largest;
  }
}

TEST(ThreeDlReader, Errors) {
  std::string rows26;
  for (int i = 0; i < 26; ++i) rows26 += "0 0 0\n";
  EXPECT_EQ(error_of(av::cms::parse_3dl(rows26)), "26 rows is not a cube");
  EXPECT_EQ(error_of(av::cms::parse_3dl("")), "0 rows is not a cube");
  EXPECT_EQ(error_of(av::cms::parse_3dl("0 0 0\n")), "1 rows is not a cube");
  std::string rows130;
  rows130.reserve(130 * 130 * 130 * 6);
  for (int i = 0; i < 130 * 130 * 130; ++i) rows130 += "0 0 0\n";
  EXPECT_EQ(error_of(av::cms::parse_3dl(rows130)), "unsupported LUT size 130");
}

TEST(LutFile, ChoosesReaderByNameAndContent) {
  const std::string cube = "LUT_3D_SIZE 2\n" + identity2_lines();
  EXPECT_TRUE(av::cms::parse_lut_file("a.cube", bytes_of(cube)).ok());
  EXPECT_EQ(error_of(av::cms::parse_lut_file("A.LOOK", bytes_of(cube))), "no <size> in .look");
  // Read as .3dl the same lines list blue fastest: a transposed table.
  auto as3dl = av::cms::parse_lut_file("x.3DL", bytes_of(cube));
  ASSERT_TRUE(as3dl.ok());
  EXPECT_NE(as3dl->data, av::cms::lut3d_identity(2).data);
  EXPECT_EQ(error_of(av::cms::parse_lut_file("x.3dl", bytes_of("1 2 3\n"))),
            "1 rows is not a cube");
  // Unknown name, content starting with "<" after white space (here U+3000).
  EXPECT_EQ(error_of(av::cms::parse_lut_file("X.CUBE", bytes_of("\xE3\x80\x80 \n<size>2</size>"))),
            "no <data> in .look");
  EXPECT_EQ(error_of(av::cms::parse_lut_file("noext", bytes_of(" \t\n"))),
            "no LUT_3D_SIZE in .cube file");
}

TEST(LutFile, InvalidUtf8BecomesReplacementCharacters) {
  const std::string raw = "TITLE \"a\xFF\xE2\x82\"\nLUT_3D_SIZE 2\n" + identity2_lines();
  auto r = av::cms::parse_lut_file("t.cube", bytes_of(raw));
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r->title, "a\xEF\xBF\xBD\xEF\xBF\xBD");
  struct Case {
    std::string in, out;
  };
  const std::string R = "\xEF\xBF\xBD";
  for (const Case& c :
       {Case{"\xC0\xAF", R + R}, Case{"\xE0\x80", R + R}, Case{"\xED\xA0\x80", R + R + R},
        Case{"\xF0\x9F\x98", R}, Case{"\xF0\x9F\x98\x80x", "\xF0\x9F\x98\x80x"},
        Case{"\xF4\x90\x80\x80", R + R + R + R}, Case{"\x80z", R + "z"}}) {
    const std::string file = "TITLE \"" + c.in + "\"\nLUT_3D_SIZE 2\n" + identity2_lines();
    auto lut = av::cms::parse_lut_file("t.cube", bytes_of(file));
    ASSERT_TRUE(lut.ok());
    EXPECT_EQ(lut->title, c.out);
  }
}

TEST(CubeWriter, WritesTitleSizeAndSixDigitLines) {
  Lut3d lut = av::cms::lut3d_identity(2);
  lut.title = "say \"hi\"";
  lut.data[0] = 0.5f;
  lut.data[1] = -0.25f;
  lut.data[2] = 2.0f;
  const std::string text = av::cms::lut3d_to_cube_text(lut);
  EXPECT_EQ(text.substr(0, text.find("0.000000 1.000000 0.000000")),
            "TITLE \"say 'hi'\"\nLUT_3D_SIZE 2\n0.500000 -0.250000 2.000000\n1.000000 0.000000 "
            "0.000000\n");
  EXPECT_EQ(text.back(), '\n');
  auto back = av::cms::parse_cube(text);
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(back->title, "say 'hi'");
  EXPECT_EQ(back->data, lut.data);

  lut.title.clear();
  EXPECT_EQ(av::cms::lut3d_to_cube_text(lut).rfind("LUT_3D_SIZE 2\n", 0), 0u);
}

TEST(CubeWriter, DomainAndTitleReadBack) {
  struct Case {
    const char* name;
    std::string title;
    std::array<float, 3> dmin, dmax;
    std::string title_back;
    bool domain_lines;
  };
  const Case cases[] = {
      {"plain", "Plain", {0, 0, 0}, {1, 1, 1}, "Plain", false},
      {"wide domain", "Wide", {0, 0, 0}, {2, 2, 2}, "Wide", true},
      {"odd domain", "Odd", {-0.5f, 1e-5f, 0.1f}, {1, 3.25f, 2.5e16f}, "Odd", true},
      // "#" would start a comment; it is kept as a look-alike sign instead.
      {"hash", "Film #2 \"x\"", {0, 0, 0}, {1, 1, 1}, "Film \xEF\xBC\x83" "2 'x'", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lut3d lut = av::cms::lut3d_identity(2);
    lut.title = c.title;
    lut.domain_min = c.dmin;
    lut.domain_max = c.dmax;
    const std::string text = av::cms::lut3d_to_cube_text(lut);
    EXPECT_EQ(text.find("DOMAIN_MIN") != std::string::npos, c.domain_lines) << text;
    auto back = av::cms::parse_cube(text);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(back->title, c.title_back);
    EXPECT_EQ(back->domain_min, c.dmin);
    EXPECT_EQ(back->domain_max, c.dmax);
    EXPECT_EQ(back->data, lut.data);
  }
}

TEST(CubeWriter, LineBreaksInTitleStayOnTheTitleLine) {
  // A .look title may span lines; written as is, its second line would be
  // read back as a data line.
  auto look =
      av::cms::parse_look("<title>Night\n0 0 0\r\nLUT_3D_SIZE 3</title><size>2</size><data>" +
                          hex_floats(av::cms::lut3d_identity(2).data) + "</data>");
  ASSERT_TRUE(look.ok()) << look.error().message;
  const std::string text = av::cms::lut3d_to_cube_text(look.value());
  EXPECT_EQ(text.rfind("TITLE \"Night 0 0 0  LUT_3D_SIZE 3\"\nLUT_3D_SIZE 2\n", 0), 0u);
  auto back = av::cms::parse_cube(text);
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(back->data, look->data);
}

TEST(Identity, SizesAndValues) {
  auto id3 = av::cms::lut3d_identity(3);
  EXPECT_EQ(id3.title, "Identity");
  EXPECT_EQ(id3.data.size(), 81u);
  EXPECT_EQ(id3.data[3], 0.5f);  // entry (1, 0, 0)
  EXPECT_EQ(id3.data[78], 1.0f);
  auto id17 = av::cms::lut3d_identity(17);
  EXPECT_TRUE(av::cms::lut3d_finish(id17).ok());
  EXPECT_EQ(id17.data[3], 1.0f / 16.0f);
}

TEST(XmlTagText, FirstOpenAndFollowingClose) {
  EXPECT_EQ(av::cms::xml_tag_text("</a><a>x</a><a>y</a>", "a"),
            std::optional<std::string_view>("x"));
  EXPECT_EQ(av::cms::xml_tag_text("<a>x", "a"), std::nullopt);
  EXPECT_EQ(av::cms::xml_tag_text("<a></a>", "a"), std::optional<std::string_view>(""));
}
