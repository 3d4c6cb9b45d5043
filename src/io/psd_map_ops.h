#pragma once
// Small operations the mappings between PSD data and the document model
// share: the empty document every importer starts from, names, colours,
// line ends, key and number queries, the parallelogram test and the
// removal of blocks that only a TIFF file can hold.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "color/pixel_format.h"
#include "psd/io.h"

namespace av::doc {
struct Document;
struct DuotoneInk;
}  // namespace av::doc

namespace av::psd {
struct DescItem;
struct Descriptor;
}  // namespace av::psd

namespace av::io {

// A new document with a fresh id and the model's defaults; the size is kept
// as given (a side beyond the model's range saturates).
doc::Document io_new_document(std::string name, std::uint32_t width, std::uint32_t height,
                              color::ColorMode mode, color::SampleDepth depth);

// The caller's name, else the text of the first "Nm  " item when it is a text.
std::optional<std::string> descriptor_name_or(std::optional<std::string> name,
                                              std::span<const psd::DescItem> items);
// 0..255 components as 0..1, clamped.
std::array<float, 3> rgb255_to_unit(double r, double g, double b);
// The ink "Black" with the identity transfer curve.
doc::DuotoneInk duotone_ink_black(const std::array<float, 3>& color);
// CR LF pairs become LF; lone CR and LF stay.
std::string normalize_crlf(std::string_view text);
// The largest absolute value among all given, NaN skipped; 0 for none.
double max_abs_value(std::span<const double> values,
                     std::span<const std::pair<double, double>> pairs = {},
                     std::span<const double> more = {});

// The index of the first block whose key is the first candidate with a match.
std::optional<std::size_t> find_block_by_keys(std::span<const psd::FourCC> candidates,
                                              std::span<const psd::TaggedBlock> blocks);
struct ExpectedNumber {
  std::string_view key;
  double value = 0;
};
// True when each named number is within 1e-9 of its expected value (an
// item of another kind, or none, counts as the expected value).
bool descriptor_numbers_match(const psd::Descriptor& descriptor,
                              std::span<const ExpectedNumber> expected);
// Corners x0, y0 ... x3, y3 in order around the quad.
bool quad_is_not_parallelogram(const std::array<double, 8>& corners, double tolerance);
// False, with a warning, for a block kept in little-endian layout.
bool keep_block_for_psd(std::vector<std::string>& warnings, std::string_view prefix,
                        const psd::TaggedBlock& block);

}  // namespace av::io
