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

class CoverageRaster final : public SegmentSink {
 public:
  // `storage` only lends its capacity (the cells start at 0 whatever it holds).
  CoverageRaster(std::uint32_t width, std::uint32_t height, std::vector<float> storage = {});
  void segment(double x0, double y0, double x1, double y1) override { line(x0, y0, x1, y1); }
  void line(double x0, double y0, double x1, double y1);
  // width × height coverages in 0..1, row-major; the raster is spent.
  std::vector<float> accumulate() &&;
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }

 private:
  std::vector<float> cells_;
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
