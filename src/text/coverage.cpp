#include "text/coverage.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/saturate.h"

namespace av::text {

namespace {

// Coverage below this is the rounding left by the running sum where no
// contour is (it stores as 0 at 8 and 16 bits): it counts as none, and a
// sum this small at the end of a row does not carry into the next one.
constexpr float kResidue = 1.0f / (1 << 17);
constexpr std::size_t kKeepCells = std::size_t{1} << 20;  // floats a thread keeps for later rasters

float coverage_of(float sum) {
  const float a = std::fabs(sum);
  return a < kResidue ? 0.0f : std::min(a, 1.0f);
}

// The cells and row reaches of the thread's last raster: their pages are
// mapped already, and the cells are all zero.
struct Pool {
  std::vector<float> cells;
  std::vector<std::uint64_t> marks;
};
thread_local Pool pool;

// Stretches of empty cells up to this long stay inside a span instead of
// becoming a fill of their own.
constexpr std::size_t kShortGap = 4;

}  // namespace

CoverageRaster::CoverageRaster(std::uint32_t width, std::uint32_t height)
    : cells_(std::move(pool.cells)), marks_(std::move(pool.marks)), width_(width), height_(height) {
  const std::size_t n = static_cast<std::size_t>(width) * height + 2;
  if (cells_.size() < n) cells_.resize(n, 0.0f);
  if (marks_.size() < n / 64 + 1) marks_.resize(n / 64 + 1, 0);
}

CoverageRaster::~CoverageRaster() {
  // Clear what is left (everything when the raster was never accumulated),
  // so that the buffers go back to the pool all zero.
  const std::size_t n = static_cast<std::size_t>(width_) * height_ + 2;
  for (std::size_t k = 0; k <= n / 64; ++k) {
    for (std::uint64_t m = marks_[k]; m != 0; m &= m - 1) cells_[k * 64 + static_cast<std::size_t>(std::countr_zero(m))] = 0.0f;
    marks_[k] = 0;
  }
  if (cells_.size() <= kKeepCells && cells_.size() > pool.cells.size()) {
    pool.cells = std::move(cells_);
    pool.marks = std::move(marks_);
  }
}

// Cells first … last of a row (numbered from the row's first cell; numbers
// from width on are the next row's first cells, or the spare cells).
void CoverageRaster::touch(std::size_t row, std::size_t first, std::size_t last) {
  std::size_t a = row * width_ + first;
  const std::size_t b = row * width_ + last;
  while (a <= b) {
    const std::size_t k = a / 64, lo = a % 64, hi = std::min<std::size_t>(63, lo + (b - a));
    const std::uint64_t bits = (hi == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (hi + 1)) - 1) &
                               ~((std::uint64_t{1} << lo) - 1);
    marks_[k] |= bits;
    a = k * 64 + hi + 1;
  }
}

void CoverageRaster::line(double dx0, double dy0, double dx1, double dy1) {
  const float x0 = static_cast<float>(dx0), y0 = static_cast<float>(dy0);
  const float x1 = static_cast<float>(dx1), y1 = static_cast<float>(dy1);
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
  if (y0 == y1) return;
  const float h = static_cast<float>(height_);
  const float w = static_cast<float>(width_);
  const float dir = y0 < y1 ? 1.0f : -1.0f;
  const float ymin = std::min(y0, y1), ymax = std::max(y0, y1);
  if (ymax <= 0.0f || ymin >= h) return;
  const float xa = y0 < y1 ? x0 : x1;
  const float xb = y0 < y1 ? x1 : x0;
  const float dxdy = (xb - xa) / (ymax - ymin);
  float x = ymin < 0.0f ? xa - ymin * dxdy : xa;
  float ytop = std::max(ymin, 0.0f);
  const float yend = std::min(h, ymax);
  if (ytop >= yend) return;
  // ytop, xl and xr are never negative (and far below 2^31): truncation is
  // their floor.
  auto row = static_cast<std::size_t>(ytop);
  while (true) {
    const float ynext = std::min(yend, static_cast<float>(row + 1));
    const float dy = ynext - ytop;
    const float d = dir * dy;
    const float xnext = x + dxdy * dy;
    const float xl = std::min(w, std::max(0.0f, std::min(x, xnext)));
    const float xr = std::min(w, std::max(0.0f, std::max(x, xnext)));
    const auto il = static_cast<std::size_t>(xl);
    const std::size_t tr = static_cast<std::size_t>(xr);
    const std::size_t ir = tr + (static_cast<float>(tr) < xr ? 1 : 0);
    const auto fl = static_cast<float>(il), fr = static_cast<float>(ir);
    float* c = cells_.data() + row * width_;
    if (ir <= il + 1) {
      const float m = (xl + xr) / 2.0f - fl;
      c[il] += d - d * m;
      c[il + 1] += d * m;
      const std::size_t at = row * width_ + il;
      if ((at & 63) != 63) marks_[at >> 6] |= std::uint64_t{3} << (at & 63);  // both cells in one word
      else touch(row, il, il + 1);
    } else {
      const float s = 1.0f / (xr - xl);
      const float f0 = xl - fl;
      const float a0 = 0.5f * s * (1.0f - f0) * (1.0f - f0);
      const float f1 = xr - fr + 1.0f;
      const float am = 0.5f * s * f1 * f1;
      c[il] += d * a0;
      if (ir == il + 2) {
        c[il + 1] += d * (1.0f - a0 - am);
      } else {
        const float a1 = s * (1.5f - f0);
        c[il + 1] += d * (a1 - a0);
        for (std::size_t i = il + 2; i + 1 < ir; ++i) c[i] += d * s;
        const float a2 = a1 + static_cast<float>(ir - il - 3) * s;
        c[ir - 1] += d * (1.0f - a2 - am);
      }
      c[ir] += d * am;
      const std::size_t at = row * width_ + il, last = row * width_ + ir;
      if ((at >> 6) == (last >> 6)) marks_[at >> 6] |= ((std::uint64_t{2} << (last - at)) - 1) << (at & 63);
      else touch(row, il, ir);
    }
    if (!(ynext < yend)) break;
    x = xnext;
    ytop = ynext;
    ++row;
  }
}

std::vector<float> CoverageRaster::accumulate() && {
  struct Out final : CoverageRowSink {
    std::vector<float> v;
    std::size_t w = 0;
    void span(std::uint32_t y, std::uint32_t x0, const float* values, std::uint32_t count) override {
      std::copy(values, values + count, v.begin() + static_cast<std::ptrdiff_t>(y * w + x0));
    }
    void fill(std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float value) override {
      std::fill(v.begin() + static_cast<std::ptrdiff_t>(y * w + x0), v.begin() + static_cast<std::ptrdiff_t>(y * w + x1),
                value);
    }
  } out;
  out.w = width_;
  out.v.assign(static_cast<std::size_t>(width_) * height_, 0.0f);
  std::move(*this).accumulate_rows(out);
  return std::move(out.v);
}

void CoverageRaster::accumulate_rows(CoverageRowSink& sink) && {
  // One running sum over the cells in order, across row ends. Only marked
  // cells can hold a contribution; the stretches between them keep the sum,
  // so they are filled without being summed.
  thread_local std::vector<float> values;
  if (values.size() < width_) values.resize(width_);
  float sum = 0.0f;
  const std::size_t w = width_;
  for (std::size_t y = 0; y < height_; ++y) {
    const std::size_t base = y * w, end = base + w;
    std::size_t pos = base;         // first cell not yet handed out
    std::size_t open = end;         // start of the span being gathered, or none
    auto close_span = [&](std::size_t upto) {
      if (open == end) return;
      sink.span(static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(open - base), values.data() + (open - base),
                static_cast<std::uint32_t>(upto - open));
      open = end;
    };
    auto fill = [&](std::size_t from, std::size_t to) {
      const float v = coverage_of(sum);
      if (from < to && v > 0.0f)
        sink.fill(static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(from - base), static_cast<std::uint32_t>(to - base), v);
    };
    std::size_t k = pos / 64;
    std::uint64_t m = marks_[k] & (~std::uint64_t{0} << (pos % 64));
    while (true) {
      while (m == 0 && (k + 1) * 64 < end) m = marks_[++k];
      if (m == 0) break;
      const std::size_t c = k * 64 + static_cast<std::size_t>(std::countr_zero(m));
      if (c >= end) break;
      m &= m - 1;
      marks_[k] &= ~(std::uint64_t{1} << (c % 64));
      if (c - pos > kShortGap || open == end) {
        close_span(pos);
        fill(pos, c);
        open = c;
      } else {
        const float v = coverage_of(sum);
        std::fill(values.data() + (pos - base), values.data() + (c - base), v);
      }
      sum += cells_[c];
      cells_[c] = 0.0f;
      values[c - base] = coverage_of(sum);
      pos = c + 1;
    }
    close_span(pos);
    fill(pos, end);
    if (std::fabs(sum) < kResidue) sum = 0.0f;
  }
  if (values.size() > kKeepCells) std::vector<float>().swap(values);
}

void BoundsAccumulator::extend(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  if (!has) {
    has = true;
    min_x = max_x = x;
    min_y = max_y = y;
    return;
  }
  min_x = std::min(min_x, x);
  min_y = std::min(min_y, y);
  max_x = std::max(max_x, x);
  max_y = std::max(max_y, y);
}

namespace {

struct Pt {
  double x, y;
};

// The points of a warped segment, mapped by the transform.
template <typename Fn>
void warp_points(const TextWarpParams& warp, const Matrix& t, double x0, double y0, double x1,
                 double y1, Fn&& fn) {
  const double step =
      std::max(std::min(warp.half_size.x, warp.half_size.y) * 0.0625, 0.5);
  const double len = std::hypot(x1 - x0, y1 - y0);
  unsigned n = core::saturating_cast<unsigned>(std::ceil(len / step));
  n = std::clamp(n, 1u, 256u);
  for (unsigned i = 0; i <= n; ++i) {
    const double f = static_cast<double>(i) / n;
    const doc::Point p = text_warp_map_point(warp, x0 + (x1 - x0) * f, y0 + (y1 - y0) * f);
    fn(Pt{t[0] * p.x + t[2] * p.y + t[4], t[1] * p.x + t[3] * p.y + t[5]});
  }
}

}  // namespace

void WarpRasterSink::segment(double x0, double y0, double x1, double y1) {
  bool first = true;
  Pt prev{0, 0};
  warp_points(warp_, transform_, x0, y0, x1, y1, [&](Pt p) {
    if (!first) target_.line(prev.x, prev.y, p.x, p.y);
    first = false;
    prev = p;
  });
}

void WarpBoundsSink::segment(double x0, double y0, double x1, double y1) {
  warp_points(warp_, transform_, x0, y0, x1, y1, [&](Pt p) { target_.extend(p.x, p.y); });
}

GlyphPen::P GlyphPen::map(float fx, float fy) const {
  const double x = fx, y = fy;
  return {m_[0] * x + m_[2] * y + m_[4], m_[1] * x + m_[3] * y + m_[5]};
}

void GlyphPen::to(P p) {
  sink_.segment(current_.x, current_.y, p.x, p.y);
  current_ = p;
}

unsigned GlyphPen::count(P a, P b, P c) const {
  const double dx = a.x - 2 * b.x + c.x, dy = a.y - 2 * b.y + c.y;
  const double dd = std::sqrt(dx * dx + dy * dy);
  const unsigned n = core::saturating_cast<unsigned>(std::ceil(std::sqrt(0.75 * dd / tolerance_)));
  return std::clamp(n, 1u, 100u);
}

void GlyphPen::move_to(float x, float y) {
  close();
  start_ = current_ = map(x, y);
}

void GlyphPen::line_to(float x, float y) { to(map(x, y)); }

void GlyphPen::quad_to(float cx, float cy, float x, float y) {
  const P p0 = current_, c = map(cx, cy), p2 = map(x, y);
  const unsigned n = count(p0, c, p2);
  for (unsigned i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / n, u = 1.0 - t;
    to({u * u * p0.x + 2 * u * t * c.x + t * t * p2.x, u * u * p0.y + 2 * u * t * c.y + t * t * p2.y});
  }
}

void GlyphPen::curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y) {
  const P p0 = current_, c1 = map(c1x, c1y), c2 = map(c2x, c2y), p3 = map(x, y);
  const unsigned n = std::max(count(p0, c1, c2), count(c1, c2, p3));
  for (unsigned i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / n, u = 1.0 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    to({a * p0.x + b * c1.x + c * c2.x + d * p3.x, a * p0.y + b * c1.y + c * c2.y + d * p3.y});
  }
}

void GlyphPen::close() {
  if (!(current_.x == start_.x) || !(current_.y == start_.y)) sink_.segment(current_.x, current_.y, start_.x, start_.y);
  current_ = start_;
}

Matrix matrix_multiply(const Matrix& a, const Matrix& b) {
  return {a[0] * b[0] + a[2] * b[1],        a[1] * b[0] + a[3] * b[1],
          a[0] * b[2] + a[2] * b[3],        a[1] * b[2] + a[3] * b[3],
          a[0] * b[4] + a[2] * b[5] + a[4], a[1] * b[4] + a[3] * b[5] + a[5]};
}

}  // namespace av::text
