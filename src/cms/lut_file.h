#pragma once
// Three-dimensional colour lookup tables read from and written to text
// files: `.cube` (read and written), `.3dl` and `.look` (read).
//
// Every reader takes hostile input: nothing is allocated from a size read in
// the file (sizes are checked against the data actually present), and every
// failure is a message text that the caller prefixes with its own context.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace av::cms {

// A cube of N x N x N RGB entries. The entry for grid indices (r, g, b)
// starts at 3 * (r + N*g + N*N*b): red varies fastest, then green, then blue.
struct Lut3d {
  std::string title;
  std::vector<float> data;
  std::uint64_t size = 0;
  std::array<float, 3> domain_min{0.0f, 0.0f, 0.0f};
  std::array<float, 3> domain_max{1.0f, 1.0f, 1.0f};

  friend bool operator==(const Lut3d&, const Lut3d&) = default;
};

// Why a table file could not be read: a message that the caller prefixes
// with its own context.
struct LutError {
  std::string message;

  friend bool operator==(const LutError&, const LutError&) = default;
};

using LutResult = core::Result<Lut3d, LutError>;

// Chooses the reader by the file name (".3dl", ".look", else by content) and
// decodes the contents as UTF-8, replacing invalid sequences by U+FFFD.
LutResult parse_lut_file(std::string_view file_name, std::span<const std::uint8_t> contents);

LutResult parse_cube(std::string_view text);
LutResult parse_look(std::string_view text);
LutResult parse_3dl(std::string_view text);

// Validates an assembled table: size 2..129, N^3 entries, finite values.
LutResult lut3d_finish(Lut3d lut);

// The table as `.cube` text (TITLE when present, LUT_3D_SIZE, data lines).
std::string lut3d_to_cube_text(const Lut3d& lut);

// The identity table of n points per axis, titled "Identity".
Lut3d lut3d_identity(std::uint64_t n);

// The text between the first "<tag>" and the first "</tag>" after it.
std::optional<std::string_view> xml_tag_text(std::string_view text, std::string_view tag);

}  // namespace av::cms
