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

#include "doc/affine.h"
#include "doc/warp.h"
#include "geom/vec2.h"

namespace av::geom {

using WarpStyle = doc::WarpStyle;
using doc::kWarpStyleCount;
// Returned by warp_style_parse when no style matches.
inline constexpr std::uint8_t kNoWarpStyle = 0xFF;

// The warp data types are the document model's.
using BezierMesh = doc::BezierMesh;
using Warp = doc::Warp;
// [a, b, c, d, e, f]: (x, y) -> (a x + c y + e, b x + d y + f).
using Affine = doc::Affine;

// A style warp prepared for mapping many points.
struct StyleWarpParams {
  doc::Point centre;
  doc::Point half_size;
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

// Style names.
std::uint8_t warp_style_parse(std::string_view text);
const char* warp_style_id(WarpStyle style);
const char* warp_style_long_name(WarpStyle style);
bool warp_style_name_matches(std::string_view lowered, WarpStyle style);

// A percentage as the warps use it: /100 clamped to -1..1; NaN and
// infinities count as 0.
double warp_normalize_percent(double percent);

bool warp_is_identity(const Warp& warp);
doc::Point warp_map_point(const Warp& warp, double x, double y);
doc::Point warp_style_map_point(const StyleWarpParams& params, double x, double y);

// The prepared form of a text layer's warp over the layout bounds
// (x0, y0, x1, y1), or nothing when the text stays unwarped.
std::optional<StyleWarpParams> text_warp_params(const TextWarp& warp,
                                                const std::array<float, 4>& bounds);

// Meshes.
BezierMesh warp_to_bezier_mesh(const Warp& warp, unsigned cols, unsigned rows);
BezierMesh bezier_mesh_identity(double x0, double y0, double x1, double y1, unsigned cols,
                                unsigned rows);
BezierMesh bezier_mesh_fit(const std::vector<double>& us, const std::vector<double>& vs,
                           const std::function<doc::Point(double, double)>& mapping);
doc::Point bezier_mesh_eval(const BezierMesh& mesh, double u, double v);
// The result is (u, v) as a point.
doc::Point bezier_mesh_find_uv(const BezierMesh& mesh, doc::Point target);
bool bezier_mesh_insert_u_split(BezierMesh& mesh, double u);
bool bezier_mesh_remove_u_split(BezierMesh& mesh, std::size_t knot_index);
void bezier_mesh_transpose(BezierMesh& mesh);
bool bezier_mesh_is_valid(const BezierMesh& mesh);

Affine affine_mul(const Affine& left, const Affine& right);

}  // namespace av::geom
