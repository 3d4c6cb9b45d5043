#include "doc/warp.h"

#include "doc/text_form.h"

namespace av::doc {

namespace {
constexpr const char* kWarpStyleNames[kWarpStyleCount] = {
    "None",  "Custom",     "Arc",        "ArcLower", "ArcUpper", "Arch",
    "Bulge", "ShellLower", "ShellUpper", "Flag",     "Wave",     "Fish",
    "Rise",  "Fisheye",    "Inflate",    "Squeeze",  "Twist"};
}  // namespace

namespace detail {

void write(TextForm& t, const BezierMesh& m) {
  t.open("BezierMesh");
  t.key("us"), t.list_open();
  for (double u : m.us) t.list_sep(), t.f64(u);
  t.list_close();
  t.key("vs"), t.list_open();
  for (double v : m.vs) t.list_sep(), t.f64(v);
  t.list_close();
  t.key("points"), t.list_open();
  for (const Point& p : m.points) t.list_sep(), write(t, p);
  t.list_close();
  t.close();
}

void write(TextForm& t, const Warp& w) {
  t.open("Warp");
  t.key("style");
  const auto style = static_cast<std::uint8_t>(w.style);
  if (style < kWarpStyleCount) {
    t.raw(kWarpStyleNames[style]);
  } else {
    t.u64(style);
  }
  t.key("bend"), t.f64(w.bend);
  t.key("h_distort"), t.f64(w.h_distort);
  t.key("v_distort"), t.f64(w.v_distort);
  t.key("vertical"), t.boolean(w.vertical);
  t.key("bounds"), t.f64s(w.bounds);
  t.key("mesh");
  if (w.mesh) {
    t.some_open(), write(t, *w.mesh), t.some_close();
  } else {
    t.none();
  }
  t.close();
}

}  // namespace detail

std::string to_text(const BezierMesh& v) {
  return detail::text_of(v);
}
std::string to_text(const Warp& v) {
  return detail::text_of(v);
}

}  // namespace av::doc
