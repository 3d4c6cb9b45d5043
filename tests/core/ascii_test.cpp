#include "core/ascii.h"

#include <gtest/gtest.h>

namespace av::core {
namespace {

TEST(Ascii, IequalsFoldsOnlyAsciiLetters) {
  EXPECT_TRUE(ascii_iequals("Infinity", "iNFINITY"));
  EXPECT_TRUE(ascii_iequals("", ""));
  EXPECT_FALSE(ascii_iequals("nan", "nans"));
  EXPECT_FALSE(ascii_iequals("@", "`"));        // 0x40 / 0x60 are not letters
  EXPECT_FALSE(ascii_iequals("\xC9", "\xE9"));  // Latin-1 É / é stay apart
}

}  // namespace
}  // namespace av::core
