#pragma once
// The fixed tables of VP8 key frames (RFC 6386), shared by the macroblock
// coder and the frame writer.

#include <array>
#include <cstdint>

namespace av::codecs::vp8 {

// [block type][band][context][tree node]
using CoeffProbs = std::array<std::array<std::array<std::array<std::uint8_t, 11>, 3>, 8>, 4>;

extern const std::array<std::uint8_t, 128> kDcQLookup;
extern const std::array<std::uint16_t, 128> kAcQLookup;
extern const CoeffProbs kDefaultCoeffProbs;
extern const CoeffProbs kCoeffUpdateProbs;
// [above sub-block mode][left sub-block mode][tree node]
extern const std::array<std::array<std::array<std::uint8_t, 9>, 10>, 10> kKfBmodeProbs;

// Zigzag index -> transform position (4 * vertical + horizontal frequency).
inline constexpr std::array<std::uint8_t, 16> kZigzag = {0, 1,  4,  8,  5, 2,  3,  6,
                                                         9, 12, 13, 10, 7, 11, 14, 15};
inline constexpr std::array<std::uint8_t, 17> kCoeffBands = {0, 1, 2, 3, 6, 4, 5, 6, 6,
                                                             6, 6, 6, 6, 6, 6, 7, 0};

// Trees as RFC 6386 writes them: a positive entry is the index of the next
// node pair, any other entry the negated leaf value.
inline constexpr std::array<std::int8_t, 22> kCoeffTree = {
    -11, 2, 0, 4, -1, 6, 8, 12, -2, 10, -3, -4, 14, 16, -5, -6, 18, 20, -7, -8, -9, -10};
inline constexpr std::array<std::int8_t, 8> kKfYmodeTree = {-4, 2, 4, 6, 0, -1, -2, -3};
inline constexpr std::array<std::int8_t, 6> kUvModeTree = {0, 2, -1, 4, -2, -3};
inline constexpr std::array<std::int8_t, 18> kBmodeTree = {0,  2,  -1, 4,  -2, 6,  8,  12, -3,
                                                           10, -5, -6, -4, 14, -7, 16, -8, -9};
inline constexpr std::array<std::uint8_t, 4> kKfYmodeProbs = {145, 156, 163, 128};
inline constexpr std::array<std::uint8_t, 3> kKfUvModeProbs = {142, 114, 183};

// Extra-bit probabilities of the tokens CAT1..CAT6, most significant bit first.
inline constexpr std::array<std::uint8_t, 1> kPcat1 = {159};
inline constexpr std::array<std::uint8_t, 2> kPcat2 = {165, 145};
inline constexpr std::array<std::uint8_t, 3> kPcat3 = {173, 148, 140};
inline constexpr std::array<std::uint8_t, 4> kPcat4 = {176, 155, 140, 135};
inline constexpr std::array<std::uint8_t, 5> kPcat5 = {180, 157, 141, 134, 130};
inline constexpr std::array<std::uint8_t, 11> kPcat6 = {254, 254, 243, 230, 196, 177,
                                                        153, 140, 133, 130, 129};

}  // namespace av::codecs::vp8
