#include "psd/paths.h"

#include <algorithm>
#include <cmath>

namespace av::psd {

namespace {

constexpr double kFixedOne = 16777216.0;  // 2^24
constexpr std::size_t kMaxKnotReserve = 4096;

std::int32_t be_i32(const std::uint8_t* p) {
  return static_cast<std::int32_t>((std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                                   (std::uint32_t(p[2]) << 8) | p[3]);
}
std::uint16_t be_u16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

void put_i32(std::uint8_t* p, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  p[0] = std::uint8_t(u >> 24);
  p[1] = std::uint8_t(u >> 16);
  p[2] = std::uint8_t(u >> 8);
  p[3] = std::uint8_t(u);
}
void put_u16(std::uint8_t* p, std::uint16_t v) {
  p[0] = std::uint8_t(v >> 8);
  p[1] = std::uint8_t(v);
}

// Vertical first, as the file stores a point.
PathPoint read_point(const std::uint8_t* p) {
  return {be_i32(p + 4) / kFixedOne, be_i32(p) / kFixedOne};
}

// Rounded half away from zero, clamped to i32, NaN as 0.
std::int32_t to_fixed(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(v * kFixedOne);
  if (r >= 2147483647.0) return 2147483647;
  if (r <= -2147483648.0) return -2147483647 - 1;
  return static_cast<std::int32_t>(r);
}

void write_point(std::uint8_t* p, const PathPoint& pt) {
  put_i32(p, to_fixed(pt.y));
  put_i32(p + 4, to_fixed(pt.x));
}

}  // namespace

std::vector<PathSubpath> records_to_subpaths(const std::vector<PathRecord>& records) {
  std::vector<PathSubpath> out;
  std::size_t outstanding = 0;
  for (const PathRecord& r : records) {
    if (r.selector > 5) continue;
    if (r.selector == 0 || r.selector == 3) {
      PathSubpath s;
      s.closed = r.selector == 0;
      s.operation = be_u16(r.data.data() + 2);
      outstanding = be_u16(r.data.data());
      s.knots.reserve(std::min(outstanding, kMaxKnotReserve));
      out.push_back(std::move(s));
      continue;
    }
    const bool closed = r.selector < 3;
    if ((outstanding == 0 && out.empty()) || (!out.empty() && out.back().closed != closed)) {
      PathSubpath s;
      s.closed = closed;
      out.push_back(std::move(s));
    }
    if (outstanding > 0) --outstanding;
    PathKnot k;
    k.preceding = read_point(r.data.data());
    k.anchor = read_point(r.data.data() + 8);
    k.leaving = read_point(r.data.data() + 16);
    k.linked = r.selector == 1 || r.selector == 4;
    out.back().knots.push_back(k);
  }
  return out;
}

std::vector<PathRecord> subpaths_to_records(const std::vector<PathSubpath>& subpaths,
                                            std::uint16_t initial_fill) {
  std::vector<PathRecord> out;
  out.push_back(PathRecord{6, {}});
  PathRecord initial{8, {}};
  put_u16(initial.data.data(), initial_fill);
  out.push_back(initial);
  for (const PathSubpath& s : subpaths) {
    const std::size_t n = std::min<std::size_t>(s.knots.size(), 65535);
    PathRecord len{static_cast<std::uint16_t>(s.closed ? 0 : 3), {}};
    put_u16(len.data.data(), static_cast<std::uint16_t>(n));
    put_u16(len.data.data() + 2, s.operation);
    put_u16(len.data.data() + 4, 1);
    out.push_back(len);
    for (std::size_t i = 0; i < n; ++i) {
      const PathKnot& k = s.knots[i];
      const std::uint16_t base = s.closed ? 1 : 4;
      PathRecord rec{static_cast<std::uint16_t>(base + (k.linked ? 0 : 1)), {}};
      write_point(rec.data.data(), k.preceding);
      write_point(rec.data.data() + 8, k.anchor);
      write_point(rec.data.data() + 16, k.leaving);
      out.push_back(rec);
    }
  }
  return out;
}

Bytes path_records_bytes(const std::vector<PathRecord>& records) {
  Bytes out;
  out.reserve(records.size() * 26);
  PsdWriter w(out);
  for (const PathRecord& r : records) {
    w.u16(r.selector);
    w.bytes(r.data);
  }
  return out;
}

Bytes vector_mask_bytes(const VectorMaskData& mask) {
  Bytes out;
  PsdWriter w(out);
  w.u32(mask.version);
  w.u32(mask.flags);
  const Bytes records = path_records_bytes(mask.records);
  w.bytes(records);
  return out;
}

}  // namespace av::psd
