#include "algo/segment_subject.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

#include "algo/matting_filters.h"
#include "algo/segment_finish.h"
#include "algo/segment_grabcut.h"
#include "algo/segment_slic.h"
#include "core/checked.h"
#include "core/saturate.h"

namespace av::algo {

namespace {

float colour_distance(const std::array<float, 3>& a, const std::array<float, 3>& b) {
  const float d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
  return std::sqrt(d0 * d0 + d1 * d1 + d2 * d2);
}

// max ignoring NaN, from the given start.
float nan_max(std::span<const float> v, float start) {
  float m = start;
  for (float x : v)
    if (x > m) m = x;
  return m;
}

std::vector<std::array<float, 3>> binomial_blur(const std::vector<std::array<float, 3>>& in,
                                                std::size_t w, std::size_t h) {
  std::vector<std::array<float, 3>> tmp(in.size()), out(in.size());
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      const auto& l = in[y * w + (x > 0 ? x - 1 : x)];
      const auto& c = in[y * w + x];
      const auto& r = in[y * w + (x + 1 < w ? x + 1 : x)];
      for (int k = 0; k < 3; ++k) tmp[y * w + x][k] = (l[k] + 2.0f * c[k] + r[k]) / 4.0f;
    }
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      const auto& u = tmp[(y > 0 ? y - 1 : y) * w + x];
      const auto& c = tmp[y * w + x];
      const auto& d = tmp[(y + 1 < h ? y + 1 : y) * w + x];
      for (int k = 0; k < 3; ++k) out[y * w + x][k] = (u[k] + 2.0f * c[k] + d[k]) / 4.0f;
    }
  return out;
}

}  // namespace

float otsu_threshold(std::span<const float> values) {
  std::array<std::uint64_t, 256> hist{};
  for (float v : values) {
    const std::size_t bin = std::isnan(v) ? 0 : static_cast<std::size_t>(std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    ++hist[bin];
  }
  double T = 0.0;
  for (std::size_t k = 0; k < 256; ++k) T += static_cast<double>(k) * static_cast<double>(hist[k]);
  const double N = static_cast<double>(values.size());
  double w0 = 0.0, m0 = 0.0, best = -1.0;
  std::size_t best_bin = 0;
  for (std::size_t k = 0; k < 256; ++k) {
    w0 += static_cast<double>(hist[k]);
    m0 += static_cast<double>(k) * static_cast<double>(hist[k]);
    if (w0 == 0.0) continue;
    const double w1 = N - w0;
    if (w1 == 0.0) break;
    const double d = m0 / w0 - (T - m0) / w1;
    const double between = w0 * w1 * d * d;
    if (between > best) {
      best = between;
      best_bin = k;
    }
  }
  return (static_cast<float>(best_bin) + 0.5f) / 255.0f;
}

std::vector<float> subject_saliency_map(const FeatureImage& image) {
  const std::size_t w = image.width, h = image.height, N = core::checked_size(w, h);
  if (N == 0) return {};
  std::vector<std::array<float, 3>> lab(N);
  for (std::size_t i = 0; i < N; ++i)
    lab[i] = srgb_to_lab_d65(image.pixels[i][0], image.pixels[i][1], image.pixels[i][2]);
  const std::size_t K = std::min<std::size_t>(std::max<std::size_t>(N / 150, 16), 400);
  const SuperpixelMap sp = slic_superpixels(lab, w, h, K, 10.0f, 8);
  const std::size_t n = sp.count;
  std::vector<std::array<double, 6>> acc(n, {0, 0, 0, 0, 0, 0});
  std::vector<char> border(n, 0);
  for (std::size_t i = 0; i < N; ++i) {
    const std::uint32_t l = sp.labels[i];
    const std::size_t x = i % w, y = i / w;
    for (int c = 0; c < 3; ++c) acc[l][c] += lab[i][c];
    acc[l][3] += static_cast<double>(x) / static_cast<double>(w);
    acc[l][4] += static_cast<double>(y) / static_cast<double>(h);
    acc[l][5] += 1.0;
    if (x == 0 || y == 0 || x + 1 == w || y + 1 == h) border[l] = 1;
  }
  std::vector<std::array<float, 3>> mean(n);
  std::vector<std::array<float, 2>> pos(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double c = std::max(acc[i][5], 1.0);
    mean[i] = {static_cast<float>(acc[i][0] / c), static_cast<float>(acc[i][1] / c), static_cast<float>(acc[i][2] / c)};
    pos[i] = {static_cast<float>(acc[i][3] / c), static_cast<float>(acc[i][4] / c)};
  }
  std::vector<std::vector<std::uint32_t>> adj(n);
  auto link = [&](std::uint32_t a, std::uint32_t b) {
    if (a == b || std::find(adj[a].begin(), adj[a].end(), b) != adj[a].end()) return;
    adj[a].push_back(b);
    adj[b].push_back(a);
  };
  for (std::size_t i = 0; i < N; ++i) {
    const std::size_t x = i % w, y = i / w;
    if (x + 1 < w) link(sp.labels[i], sp.labels[i + 1]);
    if (y + 1 < h) link(sp.labels[i], sp.labels[i + w]);
  }
  std::vector<float> wbg(n), wfg(n), G(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::fill(G.begin(), G.end(), std::numeric_limits<float>::infinity());
    G[i] = 0.0f;
    using Entry = std::pair<float, std::uint32_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> q;
    q.emplace(0.0f, static_cast<std::uint32_t>(i));
    while (!q.empty()) {
      const auto [d, u] = q.top();
      q.pop();
      if (d > G[u]) continue;
      for (std::uint32_t v : adj[u]) {
        const float nd = d + colour_distance(mean[u], mean[v]);
        if (nd < G[v]) {
          G[v] = nd;
          q.emplace(nd, v);
        }
      }
    }
    float area = 0.0f, boundary = 0.0f;
    for (std::size_t j = 0; j < n; ++j) {
      const float e = std::exp(-G[j] * G[j] / 200.0f);
      area += e;
      if (border[j]) boundary += e;
    }
    const float bc = boundary / std::sqrt(std::max(area, 0.000001f));
    wbg[i] = 1.0f - std::exp(-0.5f * bc * bc);
  }
  std::vector<float> ctr(n, 0.0f);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      const float dx = pos[i][0] - pos[j][0], dy = pos[i][1] - pos[j][1];
      ctr[i] += colour_distance(mean[i], mean[j]) * std::exp(-8.0f * (dx * dx + dy * dy)) * wbg[j];
    }
  const float cmax = std::max(nan_max(ctr, -std::numeric_limits<float>::infinity()), 0.000001f);
  for (std::size_t i = 0; i < n; ++i) wfg[i] = ctr[i] / cmax;
  std::vector<std::vector<float>> wt(n);
  for (std::size_t i = 0; i < n; ++i)
    for (std::uint32_t j : adj[i]) {
      const float d = colour_distance(mean[i], mean[j]);
      wt[i].push_back(std::exp(-d * d / 200.0f) + 0.1f);
    }
  std::vector<float> s = wfg;
  for (int sweep = 0; sweep < 200; ++sweep)
    for (std::size_t i = 0; i < n; ++i) {
      float num = wfg[i], den = wbg[i] + wfg[i];
      for (std::size_t k = 0; k < adj[i].size(); ++k) {
        num += wt[i][k] * s[adj[i][k]];
        den += wt[i][k];
      }
      s[i] = num / std::max(den, 0.000001f);
    }
  const auto blurred = binomial_blur(binomial_blur(lab, w, h), w, h);
  std::array<double, 3> msum{};
  for (const auto& p : lab)
    for (int c = 0; c < 3; ++c) msum[c] += p[c];
  const std::array<float, 3> m{static_cast<float>(msum[0] / double(N)), static_cast<float>(msum[1] / double(N)),
                               static_cast<float>(msum[2] / double(N))};
  std::vector<float> ft(N);
  for (std::size_t i = 0; i < N; ++i) ft[i] = colour_distance(blurred[i], m);
  const float ftmax = std::max(nan_max(ft, -std::numeric_limits<float>::infinity()), 0.000001f);
  float smin = std::numeric_limits<float>::infinity(), smax = -smin;
  for (float v : s) {
    smin = std::min(smin, v);
    smax = std::max(smax, v);
  }
  std::vector<float> out(N);
  for (std::size_t i = 0; i < N; ++i)
    out[i] = 0.75f * (s[sp.labels[i]] - smin) / std::max(smax - smin, 0.000001f) + 0.25f * ft[i] / ftmax;
  const auto [vmin, vmax] = std::minmax_element(out.begin(), out.end());
  const float lo = *vmin, span = std::max(*vmax - *vmin, 0.000001f);
  for (float& v : out) v = (v - lo) / span;
  return out;
}

std::optional<ByteMask> segment_select_subject(const ImageSource& source, color::Rect rect,
                                               const CancelCheck& cancelled) {
  if (rect.x1 <= rect.x0 || rect.y1 <= rect.y0 || rect.width() < 4 || rect.height() < 4) return std::nullopt;
  const double area = static_cast<double>(rect.area());
  const std::uint64_t s = std::max<std::uint64_t>(
      core::saturating_cast<std::uint64_t>(std::ceil(std::sqrt(area / 110000.0))), 1);
  FeatureImage image = source.read_features_at_scale(rect, s);
  const std::size_t w = image.width, h = image.height, n = core::checked_size(w, h);
  if (is_cancelled(cancelled)) return std::nullopt;
  const std::vector<float> S = subject_saliency_map(image);
  if (is_cancelled(cancelled)) return std::nullopt;
  const float t = std::clamp(otsu_threshold(S), 0.15f, 0.85f);
  std::vector<std::uint8_t> classes(n);
  bool any = false;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t x = i % w, y = i / w;
    const bool edge = x == 0 || y == 0 || x + 1 == w || y + 1 == h;
    if (S[i] >= t) {
      classes[i] = static_cast<std::uint8_t>(GrabCutClass::ProbableForeground);
      any = true;
    } else if (edge || S[i] < 0.4f * t) {
      classes[i] = static_cast<std::uint8_t>(GrabCutClass::Background);
    } else {
      classes[i] = static_cast<std::uint8_t>(GrabCutClass::ProbableBackground);
    }
  }
  if (!any) return std::nullopt;
  const auto models = grabcut_refine(image, classes, 6, cancelled);
  if (!models) return std::nullopt;
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = (classes[i] & ~2u) == 1 ? 1 : 0;
  bytes = mask_cleanup_components(bytes, w, h, 0.2f, 0.05f);
  if (std::none_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 1; })) return std::nullopt;
  return segment_finish_mask(source, rect, CoarseSegmentation{s, bytes, w, h, &models->first, &models->second},
                             cancelled);
}

}  // namespace av::algo
