#pragma once
// Envelope warps: the fifteen parametric warp styles, custom Bezier meshes
// (grids of bicubic patches), the mesh editing primitives and the inverse
// search from a point back to mesh parameters. Everything is f64 in document
// pixels and a pure function of its arguments; invalid input is answered by
// the identity mapping or a `false` result, never an error.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geom/vec2.h"

namespace av::geom {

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
// Returned by warp_style_parse when no style matches.
inline constexpr std::uint8_t kNoWarpStyle = 0xFF;

// Control mesh of a custom warp: cols = us.size() - 1 cells along u,
// rows = vs.size() - 1 along v, and (3 cols + 1) x (3 rows + 1) control
// points, row-major by v: point (i, j) is points[j * (3 cols + 1) + i].
struct BezierMesh {
  std::vector<double> us;
  std::vector<double> vs;
  std::vector<Vec2> points;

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

// A style warp prepared for mapping many points.
struct StyleWarpParams {
  Vec2 centre;
  Vec2 half_size;
  double bend = 0.0;       // normalised, -1..1
  double h_distort = 0.0;  // normalised, -1..1
  double v_distort = 0.0;  // normalised, -1..1
  std::uint8_t style = 0;
  std::uint8_t vertical = 0;
};

// The warp of a text layer.
struct TextWarp {
  std::string style;  // long name, e.g. "warpArc"
  float bend = 0.0f;  // percent
  float h_distort = 0.0f;
  float v_distort = 0.0f;
  bool horizontal = true;

  friend bool operator==(const TextWarp&, const TextWarp&) = default;
};

// Maps (x, y) to (a x + c y + e, b x + d y + f).
struct Affine {
  double a = 1.0, b = 0.0, c = 0.0, d = 1.0, e = 0.0, f = 0.0;

  friend constexpr bool operator==(const Affine&, const Affine&) = default;
};

// Style names.
std::uint8_t warp_style_parse(std::string_view text);
const char* warp_style_id(WarpStyle style);
const char* warp_style_long_name(WarpStyle style);
bool warp_style_name_matches(std::string_view lowered, WarpStyle style);

// A percentage as the warps use it: /100 clamped to -1..1; NaN and
// infinities count as 0.
double warp_normalize_percent(double percent);

bool warp_is_identity(const Warp& warp);
Vec2 warp_map_point(const Warp& warp, double x, double y);
Vec2 warp_style_map_point(const StyleWarpParams& params, double x, double y);

// The prepared form of a text layer's warp over the layout bounds
// (x0, y0, x1, y1), or nothing when the text stays unwarped.
std::optional<StyleWarpParams> text_warp_params(const TextWarp& warp,
                                                const std::array<float, 4>& bounds);

// Meshes.
BezierMesh warp_to_bezier_mesh(const Warp& warp, unsigned cols, unsigned rows);
BezierMesh bezier_mesh_identity(double x0, double y0, double x1, double y1, unsigned cols,
                                unsigned rows);
BezierMesh bezier_mesh_fit(const std::vector<double>& us, const std::vector<double>& vs,
                           const std::function<Vec2(double, double)>& mapping);
Vec2 bezier_mesh_eval(const BezierMesh& mesh, double u, double v);
Vec2 bezier_mesh_find_uv(const BezierMesh& mesh, Vec2 target);
bool bezier_mesh_insert_u_split(BezierMesh& mesh, double u);
bool bezier_mesh_remove_u_split(BezierMesh& mesh, std::size_t knot_index);
void bezier_mesh_transpose(BezierMesh& mesh);
bool bezier_mesh_is_valid(const BezierMesh& mesh);

Affine affine_mul(const Affine& left, const Affine& right);

}  // namespace av::geom
