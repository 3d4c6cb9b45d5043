#pragma once
// Vector paths as PSD stores them (vector masks, saved and clipping paths):
// runs of 26-byte records, converted to and from subpaths of Bezier knots.
// Coordinates are the file's fixed-point values (24 fraction bits) as
// fractions of the document's width and height; the mapping scales them.

#include <array>
#include <cstdint>
#include <vector>

#include "psd/io.h"

namespace av::psd {

struct PathRecord {
  std::uint16_t selector = 0;
  std::array<std::uint8_t, 24> data{};  // as in the file, big-endian
  bool operator==(const PathRecord&) const = default;
};

struct PathPoint {
  double x = 0, y = 0;
  bool operator==(const PathPoint&) const = default;
};

struct PathKnot {
  PathPoint preceding, anchor, leaving;
  bool linked = false;
  bool operator==(const PathKnot&) const = default;
};

struct PathSubpath {
  std::vector<PathKnot> knots;
  std::uint16_t operation = 65535;  // 65535: no length record gave one
  bool closed = false;
  bool operator==(const PathSubpath&) const = default;
};

struct VectorMaskData {
  std::uint32_t version = 3;
  std::uint32_t flags = 0;
  std::vector<PathRecord> records;
};

std::vector<PathSubpath> records_to_subpaths(const std::vector<PathRecord>& records);
std::vector<PathRecord> subpaths_to_records(const std::vector<PathSubpath>& subpaths,
                                            std::uint16_t initial_fill);
Bytes path_records_bytes(const std::vector<PathRecord>& records);
Bytes vector_mask_bytes(const VectorMaskData& mask);

}  // namespace av::psd
