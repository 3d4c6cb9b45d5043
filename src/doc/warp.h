#pragma once
// Envelope warps as data: the style, its bend and distortions, the warp box
// and the optional custom mesh. Smart objects and warped text store them; the
// geometry module maps points through them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/path.h"
#include "json/enum_traits.h"

namespace av::doc {

enum class WarpStyle : std::uint8_t {
  None = 0,
  Custom = 1,
  Arc = 2,
  ArcLower = 3,
  ArcUpper = 4,
  Arch = 5,
  Bulge = 6,
  ShellLower = 7,
  ShellUpper = 8,
  Flag = 9,
  Wave = 10,
  Fish = 11,
  Rise = 12,
  Fisheye = 13,
  Inflate = 14,
  Squeeze = 15,
  Twist = 16,
};
inline constexpr int kWarpStyleCount = 17;
// The styles' short ids ("arcLower"), the engine's and the tools' spelling
// beside the document model's names (EnumTraits below).
inline constexpr std::array<std::string_view, 17> kWarpStyleIds = {
    "none",  "custom",     "arc",        "arcLower", "arcUpper", "arch",
    "bulge", "shellLower", "shellUpper", "flag",     "wave",     "fish",
    "rise",  "fisheye",    "inflate",    "squeeze",  "twist"};

// A grid of bicubic Bézier patches: us (cols + 1 knots), vs (rows + 1
// knots), and (3·cols + 1) × (3·rows + 1) control points, row-major by v.
struct BezierMesh {
  std::vector<double> us;
  std::vector<double> vs;
  std::vector<Point> points;

  friend bool operator==(const BezierMesh&, const BezierMesh&) = default;
};

struct Warp {
  WarpStyle style = WarpStyle::None;
  double bend = 0.0;       // percent
  double h_distort = 0.0;  // percent
  double v_distort = 0.0;  // percent
  bool vertical = false;
  std::array<double, 4> bounds{};  // x0, y0, x1, y1
  std::optional<BezierMesh> mesh;

  friend bool operator==(const Warp&, const Warp&) = default;
};

std::string to_text(const BezierMesh& m);
std::string to_text(const Warp& w);

}  // namespace av::doc

template <>
struct av::json::EnumTraits<av::doc::WarpStyle> {
  static constexpr std::array<std::string_view, 17> names = {
      "None",  "Custom",     "Arc",        "ArcLower", "ArcUpper", "Arch",
      "Bulge", "ShellLower", "ShellUpper", "Flag",     "Wave",     "Fish",
      "Rise",  "Fisheye",    "Inflate",    "Squeeze",  "Twist"};
};
