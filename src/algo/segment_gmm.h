#pragma once
// Gaussian mixture models of three-channel colours: fitted by k-means++
// seeding, Lloyd iterations, a hard-assignment fit and soft EM iterations;
// refitted on new samples; evaluated as a log density. Deterministic: the
// seeding's generator depends only on the sample count.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace av::algo {

using ColourSample = std::array<float, 3>;

struct GmmComponent {
  std::array<double, 9> inv_cov{};
  double log_norm = 0.0;  // ln(weight) - 0.5 ln(det) - 1.5 ln(2 pi)
  float weight = 0.0f;
  std::array<float, 3> mean{};
  std::array<float, 9> cov{};  // regularisation included
};

// Never empty: a fit that keeps no component gives no model.
struct Gmm {
  std::vector<GmmComponent> components;
  float regularisation = 0.0f;  // added to the covariance diagonal, reused by refits
};

std::optional<Gmm> gmm_fit(std::span<const ColourSample> samples, std::size_t k,
                           float regularisation, std::size_t em_iterations);
// The model refitted on the samples, each assigned to its likeliest component.
std::optional<Gmm> gmm_refit(const Gmm& model, std::span<const ColourSample> samples);
// The model of samples assigned to components (every index below k).
std::optional<Gmm> gmm_fit_assigned(std::span<const ColourSample> samples,
                                    std::span<const std::uint64_t> assignment, std::size_t k,
                                    float regularisation);
// ln of the mixture density (its first 16 components); minus infinity
// without a model.
double gmm_log_likelihood(const Gmm* model, const ColourSample& colour);
// Between 1 and k centres (samples must not be empty).
std::vector<ColourSample> kmeans_pp_centres(std::span<const ColourSample> samples, std::size_t k,
                                            std::size_t iterations);

}  // namespace av::algo
