#include "algo/segment_gmm.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/contract.h"

namespace av::algo {

namespace {

constexpr double kHalfLog2PiCubed = 2.756815599614018;  // 1.5 ln(2 pi)
constexpr std::size_t kMaxEvaluated = 16;

struct Accumulator {
  double n = 0.0;
  std::array<double, 3> sum{};
  std::array<double, 9> prod{};
  void add(const ColourSample& c, double weight) {
    n += weight;
    for (int i = 0; i < 3; ++i) {
      sum[i] += weight * c[i];
      for (int j = 0; j < 3; ++j) prod[i * 3 + j] += weight * c[i] * c[j];
    }
  }
};

float distance2(const ColourSample& a, const ColourSample& b) {
  const float d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
  return d0 * d0 + d1 * d1 + d2 * d2;
}

std::size_t nearest(const ColourSample& c, const std::vector<ColourSample>& centres) {
  std::size_t best = 0;
  float best_d = std::numeric_limits<float>::max();
  for (std::size_t j = 0; j < centres.size(); ++j) {
    const float d = distance2(c, centres[j]);
    if (d < best_d) {
      best_d = d;
      best = j;
    }
  }
  return best;
}

// The M-step: the model of the accumulated components (N the sample count).
std::optional<Gmm> model_of(const std::vector<Accumulator>& acc, double N, float regularisation) {
  Gmm g;
  g.regularisation = regularisation;
  for (const Accumulator& a : acc) {
    if (!(a.n > 0.0) || !(a.n / N > 0.0)) continue;
    const double weight = a.n / N;
    std::array<double, 3> mean{};
    for (int i = 0; i < 3; ++i) mean[i] = a.sum[i] / a.n;
    std::array<double, 9> c{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) c[i * 3 + j] = a.prod[i * 3 + j] / a.n - mean[i] * mean[j];
    for (int i = 0; i < 3; ++i) c[i * 3 + i] += static_cast<double>(regularisation);
    const double det = c[0] * (c[4] * c[8] - c[5] * c[7]) - c[1] * (c[3] * c[8] - c[5] * c[6]) +
                       c[2] * (c[3] * c[7] - c[4] * c[6]);
    if (!(det > 1e-30)) continue;
    GmmComponent comp;
    const std::array<double, 9> adj{c[4] * c[8] - c[5] * c[7], c[2] * c[7] - c[1] * c[8],
                                    c[1] * c[5] - c[2] * c[4], c[5] * c[6] - c[3] * c[8],
                                    c[0] * c[8] - c[2] * c[6], c[2] * c[3] - c[0] * c[5],
                                    c[3] * c[7] - c[4] * c[6], c[1] * c[6] - c[0] * c[7],
                                    c[0] * c[4] - c[1] * c[3]};
    for (int i = 0; i < 9; ++i) {
      comp.inv_cov[i] = adj[i] / det;
      comp.cov[i] = static_cast<float>(c[i]);
    }
    comp.log_norm = std::log(weight) - 0.5 * std::log(det) - kHalfLog2PiCubed;
    comp.weight = static_cast<float>(weight);
    for (int i = 0; i < 3; ++i) comp.mean[i] = static_cast<float>(mean[i]);
    g.components.push_back(comp);
  }
  if (g.components.empty()) return std::nullopt;
  return g;
}

double component_term(const GmmComponent& comp, const ColourSample& c) {
  const double d[3] = {static_cast<double>(c[0] - comp.mean[0]),
                       static_cast<double>(c[1] - comp.mean[1]),
                       static_cast<double>(c[2] - comp.mean[2])};
  double q = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) q += d[i] * comp.inv_cov[i * 3 + j] * d[j];
  return comp.log_norm - 0.5 * q;
}

struct XorShift {
  std::uint64_t s;
  explicit XorShift(std::uint64_t n)
      : s((n * 0x9E3779B97F4A7C15ull - 0x27F23287CE7B6A8Full) | 1ull) {}
  std::uint64_t step() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
};

}  // namespace

std::vector<ColourSample> kmeans_pp_centres(std::span<const ColourSample> samples, std::size_t k,
                                            std::size_t iterations) {
  core::require(!samples.empty(), "k-means++: no samples");
  const std::size_t n = samples.size();
  XorShift rng(n);
  std::vector<ColourSample> centres{samples[rng.step() % n]};
  std::vector<float> D(n);
  for (std::size_t i = 0; i < n; ++i) D[i] = distance2(samples[i], centres[0]);
  while (centres.size() < k) {
    double total = 0.0;
    for (float d : D) total += static_cast<double>(d);
    rng.step();
    if (total <= 1e-12) break;
    const float u = static_cast<float>(rng.s >> 40) * 5.9604644775390625e-8f;  // 2^-24
    double target = total * static_cast<double>(u);
    std::size_t chosen = n - 1;
    for (std::size_t i = 0; i < n; ++i) {
      target -= static_cast<double>(D[i]);
      if (target <= 0.0) {
        chosen = i;
        break;
      }
    }
    centres.push_back(samples[chosen]);
    for (std::size_t i = 0; i < n; ++i) {
      const float d = distance2(samples[i], centres.back());
      if (d < D[i]) D[i] = d;
    }
  }
  for (std::size_t it = 0; it < iterations; ++it) {
    std::vector<std::array<double, 3>> sums(centres.size(), {0.0, 0.0, 0.0});
    std::vector<std::size_t> counts(centres.size(), 0);
    for (const ColourSample& c : samples) {
      const std::size_t j = nearest(c, centres);
      for (int a = 0; a < 3; ++a) sums[j][a] += static_cast<double>(c[a]);
      ++counts[j];
    }
    std::vector<ColourSample> next;
    for (std::size_t j = 0; j < centres.size(); ++j) {
      if (counts[j] == 0) continue;
      const double cnt = static_cast<double>(counts[j]);
      next.push_back({static_cast<float>(sums[j][0] / cnt), static_cast<float>(sums[j][1] / cnt),
                      static_cast<float>(sums[j][2] / cnt)});
    }
    const bool same = next == centres;
    centres = std::move(next);
    if (same) break;
  }
  return centres;
}

std::optional<Gmm> gmm_fit_assigned(std::span<const ColourSample> samples,
                                    std::span<const std::uint64_t> assignment, std::size_t k,
                                    float regularisation) {
  std::vector<Accumulator> acc(k);
  const std::size_t used = std::min(samples.size(), assignment.size());
  for (std::size_t i = 0; i < used; ++i) {
    core::require(assignment[i] < k, "gmm: component index out of range");
    acc[assignment[i]].add(samples[i], 1.0);
  }
  return model_of(acc, static_cast<double>(samples.size()), regularisation);
}

std::optional<Gmm> gmm_fit(std::span<const ColourSample> samples, std::size_t k,
                           float regularisation, std::size_t em_iterations) {
  if (samples.empty()) return std::nullopt;
  const std::size_t kk = k == 0 ? 1 : std::min(k, samples.size());
  const std::vector<ColourSample> centres = kmeans_pp_centres(samples, kk, 10);
  std::vector<std::uint64_t> assignment(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) assignment[i] = nearest(samples[i], centres);
  std::optional<Gmm> model = gmm_fit_assigned(samples, assignment, centres.size(), regularisation);
  if (!model) return std::nullopt;
  std::vector<double> u;
  for (std::size_t it = 0; it < em_iterations; ++it) {
    const std::size_t m = model->components.size();
    std::vector<Accumulator> acc(m);
    u.resize(m);
    for (const ColourSample& c : samples) {
      double l = -std::numeric_limits<double>::infinity();
      for (std::size_t j = 0; j < m; ++j) {
        u[j] = component_term(model->components[j], c);
        if (u[j] > l) l = u[j];
      }
      double s = 0.0;
      for (std::size_t j = 0; j < m; ++j) {
        u[j] = std::exp(u[j] - l);
        s += u[j];
      }
      for (std::size_t j = 0; j < m; ++j) {
        const double p = u[j] / s;
        if (p > 1e-6) acc[j].add(c, p);
      }
    }
    if (std::optional<Gmm> next = model_of(acc, static_cast<double>(samples.size()),
                                           model->regularisation))
      model = std::move(next);
  }
  return model;
}

std::optional<Gmm> gmm_refit(const Gmm& model, std::span<const ColourSample> samples) {
  std::vector<std::uint64_t> assignment(samples.size(), 0);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    double best = std::numeric_limits<double>::lowest();
    for (std::size_t j = 0; j < model.components.size(); ++j) {
      const double v = component_term(model.components[j], samples[i]);
      if (v > best) {
        best = v;
        assignment[i] = j;
      }
    }
  }
  return gmm_fit_assigned(samples, assignment, model.components.size(), model.regularisation);
}

double gmm_log_likelihood(const Gmm* model, const ColourSample& colour) {
  if (!model || model->components.empty()) return -std::numeric_limits<double>::infinity();
  const std::size_t m = std::min(model->components.size(), kMaxEvaluated);
  std::array<double, kMaxEvaluated> u{};
  double top = std::numeric_limits<double>::lowest();
  for (std::size_t j = 0; j < m; ++j) {
    u[j] = component_term(model->components[j], colour);
    if (u[j] > top) top = u[j];
  }
  double s = 0.0;
  for (std::size_t j = 0; j < m; ++j) s += std::exp(u[j] - top);
  return top + std::log(s);
}

}  // namespace av::algo
