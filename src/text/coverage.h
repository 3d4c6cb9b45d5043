#pragma once
// Exact-area coverage of straight segments (signed-area accumulation), the
// pen that flattens glyph outlines through an affine matrix, and the
// segment sinks behind it: the raster, a bounds accumulator and two sinks
// that bend segments through a text warp first.

#include <array>
#include <cstdint>
#include <vector>

#include "text/text_warp.h"

namespace av::text {

using Matrix = std::array<double, 6>;  // (x, y) -> (a x + c y + e, b x + d y + f)

class SegmentSink {
 public:
  virtual ~SegmentSink() = default;
  virtual void segment(double x0, double y0, double x1, double y1) = 0;
};

// Receives the coverage of a raster row by row (see `accumulate_rows`).
class CoverageRowSink {
 public:
  virtual ~CoverageRowSink() = default;
  // Pixels x0 .. x0 + count - 1 of row y have the coverages `values`.
  virtual void span(std::uint32_t y, std::uint32_t x0, const float* values, std::uint32_t count) = 0;
  // Pixels x0 .. x1 - 1 of row y all have coverage `value` (above 0).
  virtual void fill(std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float value) = 0;
};

class CoverageRaster final : public SegmentSink {
 public:
  CoverageRaster(std::uint32_t width, std::uint32_t height);
  ~CoverageRaster() override;
  CoverageRaster(const CoverageRaster&) = delete;
  CoverageRaster& operator=(const CoverageRaster&) = delete;
  void segment(double x0, double y0, double x1, double y1) override { line(x0, y0, x1, y1); }
  void line(double x0, double y0, double x1, double y1);
  // width × height coverages in 0..1, row-major; the raster is spent.
  std::vector<float> accumulate() &&;
  // The same coverages handed to `sink` row by row, top to bottom: stretches
  // whose cells no segment reached come as one `fill` (or nothing when
  // their coverage is 0), the rest as `span`s. The raster is spent.
  void accumulate_rows(CoverageRowSink& sink) &&;
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }

 private:
  void touch(std::size_t row, std::size_t first, std::size_t last);

  // Cells of width·height + 2 floats, lent by the thread's pool, all zero
  // whenever they are not in use: accumulation clears what it reads.
  std::vector<float> cells_;
  // One bit per cell that a segment reached, cleared with the cell.
  std::vector<std::uint64_t> marks_;
  std::uint32_t width_, height_;
};

class BoundsAccumulator final : public SegmentSink {
 public:
  void segment(double x0, double y0, double x1, double y1) override {
    extend(x0, y0);
    extend(x1, y1);
  }
  void extend(double x, double y);
  bool has = false;
  double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
};

// Bends each text-space segment through the warp in small steps, maps the
// points by the transform and passes them on.
class WarpRasterSink final : public SegmentSink {
 public:
  WarpRasterSink(CoverageRaster& target, const TextWarpParams& warp, const Matrix& transform)
      : target_(target), warp_(warp), transform_(transform) {}
  void segment(double x0, double y0, double x1, double y1) override;

 private:
  CoverageRaster& target_;
  const TextWarpParams& warp_;
  Matrix transform_;
};

class WarpBoundsSink final : public SegmentSink {
 public:
  WarpBoundsSink(BoundsAccumulator& target, const TextWarpParams& warp, const Matrix& transform)
      : target_(target), warp_(warp), transform_(transform) {}
  void segment(double x0, double y0, double x1, double y1) override;

 private:
  BoundsAccumulator& target_;
  const TextWarpParams& warp_;
  Matrix transform_;
};

class GlyphPen {
 public:
  GlyphPen(SegmentSink& sink, const Matrix& matrix, double tolerance)
      : sink_(sink), m_(matrix), tolerance_(tolerance) {}
  void move_to(float x, float y);
  void line_to(float x, float y);
  void quad_to(float cx, float cy, float x, float y);
  void curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y);
  void close();
  void finish() { close(); }

 private:
  struct P {
    double x, y;
  };
  P map(float x, float y) const;
  unsigned count(P a, P b, P c) const;
  void to(P p);

  SegmentSink& sink_;
  Matrix m_;
  double tolerance_;
  P start_{0, 0}, current_{0, 0};
};

// a ∘ b: first b, then a.
Matrix matrix_multiply(const Matrix& a, const Matrix& b);

}  // namespace av::text
