#pragma once
// Planar transforms fitted to point correspondences: exact least squares
// for translation, rigid, similarity and homography, and a seeded RANSAC
// that keeps the model with the most inliers. Deterministic for a seed.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "algo/photo_homography.h"

namespace av::algo {

enum class TransformKind : std::uint8_t { Translation = 0, Rigid = 1, Similarity = 2, Homography = 3 };

struct RobustFit {
  Mat3 model{};
  std::vector<std::size_t> inliers;  // ascending
};

struct LeastSquaresRow {
  std::vector<double> a;
  double target = 0.0;
};
// The normal equations of the rows solved by elimination with partial
// pivoting; none when a pivot is below 1e-12. 1 <= n <= 8.
std::optional<std::vector<double>> solve_normal_equations(std::span<const LeastSquaresRow> rows,
                                                          std::size_t n);

// Least-squares fit over all correspondences (src[k] -> dst[k]); none when
// too few points or singular.
std::optional<Mat3> fit_transform(TransformKind kind, std::span<const PointXY> src,
                                  std::span<const PointXY> dst);
// Similarity or homography (normalised DLT); other kinds give none.
std::optional<Mat3> fit_transform_linear(TransformKind kind, std::span<const PointXY> src,
                                         std::span<const PointXY> dst);
// Indices whose src projects within `threshold` of dst, ascending.
std::vector<std::size_t> transform_inliers(const Mat3& model, std::span<const PointXY> src,
                                           std::span<const PointXY> dst, double threshold);
std::optional<RobustFit> ransac_fit_transform(TransformKind kind, std::span<const PointXY> src,
                                              std::span<const PointXY> dst,
                                              std::uint32_t iterations, double threshold,
                                              std::uint64_t seed);

}  // namespace av::algo
