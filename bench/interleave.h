#pragma once
// Side-by-side timing of our code and a reference on the same work: warm-up
// calls of both first (page faults, lazy tables and caches of a first call
// are not what is compared), then rounds in which the two run in a random
// order, so that drift in the machine's load or clock touches both alike;
// the medians of the rounds are compared.

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <vector>

namespace av::bench {

struct PairTimes {
  double ours = 0.0;       // median seconds
  double reference = 0.0;  // median seconds
  double ratio() const { return ours > 0.0 ? reference / ours : 0.0; }
};

inline double median_of(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

inline double seconds_of(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// `warmup` untimed calls of each, then `rounds` timed calls of each in a
// random order per round (a fixed seed: runs are comparable).
inline PairTimes interleaved_medians(const std::function<void()>& ours,
                                     const std::function<void()>& reference, int rounds,
                                     int warmup = 1) {
  for (int i = 0; i < warmup; ++i) {
    ours();
    reference();
  }
  static std::mt19937 rng(20261218);
  std::vector<double> a, b;
  for (int r = 0; r < rounds; ++r) {
    if (rng() & 1) {
      a.push_back(seconds_of(ours));
      b.push_back(seconds_of(reference));
    } else {
      b.push_back(seconds_of(reference));
      a.push_back(seconds_of(ours));
    }
  }
  return {median_of(a), median_of(b)};
}

// Medians of one side alone, after the warm-up.
inline double warm_median(const std::function<void()>& f, int rounds, int warmup = 1) {
  for (int i = 0; i < warmup; ++i) f();
  std::vector<double> t;
  for (int r = 0; r < rounds; ++r) t.push_back(seconds_of(f));
  return median_of(t);
}

}  // namespace av::bench
