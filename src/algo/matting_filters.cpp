#include "algo/matting_filters.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/checked.h"
#include "core/contract.h"

namespace av::algo {

namespace {

void require_size(std::size_t have, std::size_t width, std::size_t height, const char* what) {
  core::require(have >= core::checked_size(width, height), what);
}

}  // namespace

std::vector<float> box_mean(std::span<const float> values, std::size_t w, std::size_t h,
                            std::size_t r) {
  require_size(values.size(), w, h, "box_mean: the values do not cover the image");
  std::vector<float> t(w * h), out(w * h);
  std::vector<double> P(w + 1);
  for (std::size_t y = 0; y < h; ++y) {
    const float* row = values.data() + y * w;
    P[0] = 0.0;
    for (std::size_t j = 1; j <= w; ++j) P[j] = P[j - 1] + static_cast<double>(row[j - 1]);
    for (std::size_t x = 0; x < w; ++x) {
      const std::size_t lo = x > r ? x - r : 0, hi = std::min(x + r + 1, w);
      t[y * w + x] = static_cast<float>((P[hi] - P[lo]) / static_cast<double>(hi - lo));
    }
  }
  std::vector<double> S((h + 1) * w, 0.0);
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x)
      S[(y + 1) * w + x] = S[y * w + x] + static_cast<double>(t[y * w + x]);
  for (std::size_t y = 0; y < h; ++y) {
    const std::size_t lo = y > r ? y - r : 0, hi = std::min(y + r + 1, h);
    for (std::size_t x = 0; x < w; ++x)
      out[y * w + x] =
          static_cast<float>((S[hi * w + x] - S[lo * w + x]) / static_cast<double>(hi - lo));
  }
  return out;
}

std::vector<float> guided_filter_gray(std::span<const float> I, std::span<const float> p,
                                      std::size_t w, std::size_t h, std::size_t r, float eps) {
  const std::size_t n = core::checked_size(w, h);
  require_size(std::min(I.size(), p.size()), w, h, "guided filter: the buffers do not cover the image");
  std::vector<float> Ip(n), II(n);
  for (std::size_t i = 0; i < n; ++i) {
    Ip[i] = I[i] * p[i];
    II[i] = I[i] * I[i];
  }
  const std::vector<float> mI = box_mean(I, w, h, r), mp = box_mean(p, w, h, r);
  const std::vector<float> mIp = box_mean(Ip, w, h, r), mII = box_mean(II, w, h, r);
  std::vector<float> a(n), b(n);
  for (std::size_t i = 0; i < n; ++i) {
    a[i] = (mIp[i] - mI[i] * mp[i]) / (mII[i] - mI[i] * mI[i] + eps);
    b[i] = mp[i] - a[i] * mI[i];
  }
  const std::vector<float> ma = box_mean(a, w, h, r), mb = box_mean(b, w, h, r);
  std::vector<float> q(n);
  for (std::size_t i = 0; i < n; ++i) q[i] = ma[i] * I[i] + mb[i];
  return q;
}

std::vector<float> guided_filter_rgb(const FeatureImage& guide, std::span<const float> p,
                                     std::size_t r, float eps) {
  const std::size_t w = guide.width, h = guide.height, n = core::checked_size(w, h);
  require_size(std::min(guide.pixels.size(), p.size()), w, h,
               "guided filter: the buffers do not cover the image");
  std::array<std::vector<float>, 3> I;
  for (auto& plane : I) plane.resize(n);
  for (std::size_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) I[c][i] = guide.pixels[i][c];
  auto product_mean = [&](const std::vector<float>& a, std::span<const float> b) {
    std::vector<float> prod(n);
    for (std::size_t i = 0; i < n; ++i) prod[i] = a[i] * b[i];
    return box_mean(prod, w, h, r);
  };
  std::array<std::vector<float>, 3> m, mIp;
  for (int c = 0; c < 3; ++c) m[c] = box_mean(I[c], w, h, r);
  const std::vector<float> mp = box_mean(p, w, h, r);
  for (int c = 0; c < 3; ++c) mIp[c] = product_mean(I[c], p);
  const std::vector<float> rr = product_mean(I[0], I[0]), rg = product_mean(I[0], I[1]),
                           rb = product_mean(I[0], I[2]), gg = product_mean(I[1], I[1]),
                           gb = product_mean(I[1], I[2]), bb = product_mean(I[2], I[2]);
  std::array<std::vector<float>, 4> coef;
  for (auto& plane : coef) plane.resize(n);
  const double e = static_cast<double>(eps);
  for (std::size_t i = 0; i < n; ++i) {
    const double mr = m[0][i], mg = m[1][i], mbv = m[2][i], mpv = mp[i];
    const double Srr = double(rr[i]) - mr * mr + e, Sgg = double(gg[i]) - mg * mg + e,
                 Sbb = double(bb[i]) - mbv * mbv + e;
    const double Srg = double(rg[i]) - mr * mg, Srb = double(rb[i]) - mr * mbv,
                 Sgb = double(gb[i]) - mg * mbv;
    const double c0 = double(mIp[0][i]) - mr * mpv, c1 = double(mIp[1][i]) - mg * mpv,
                 c2 = double(mIp[2][i]) - mbv * mpv;
    // Adjugate of the symmetric matrix.
    const double A00 = Sgg * Sbb - Sgb * Sgb, A01 = Srb * Sgb - Srg * Sbb, A02 = Srg * Sgb - Srb * Sgg;
    const double A11 = Srr * Sbb - Srb * Srb, A12 = Srg * Srb - Srr * Sgb, A22 = Srr * Sgg - Srg * Srg;
    const double det = Srr * A00 + Srg * A01 + Srb * A02;
    double sr = 0.0, sg = 0.0, sb = 0.0;
    if (!(std::fabs(det) < 1e-30)) {
      sr = (A00 * c0 + A01 * c1 + A02 * c2) / det;
      sg = (A01 * c0 + A11 * c1 + A12 * c2) / det;
      sb = (A02 * c0 + A12 * c1 + A22 * c2) / det;
    }
    coef[0][i] = static_cast<float>(sr);
    coef[1][i] = static_cast<float>(sg);
    coef[2][i] = static_cast<float>(sb);
    coef[3][i] = static_cast<float>(mpv - (sr * mr + sg * mg + sb * mbv));
  }
  std::array<std::vector<float>, 4> mc;
  for (int k = 0; k < 4; ++k) mc[k] = box_mean(coef[k], w, h, r);
  std::vector<float> q(n);
  for (std::size_t i = 0; i < n; ++i)
    q[i] = mc[2][i] * I[2][i] + mc[1][i] * I[1][i] + mc[0][i] * I[0][i] + mc[3][i];
  return q;
}

std::array<float, 3> srgb_to_lab_d65(float r, float g, float b) {
  auto lin = [](float v) {
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
  };
  const float R = lin(r), G = lin(g), B = lin(b);
  const float X = 0.4124564f * R + 0.3575761f * G + 0.1804375f * B;
  const float Y = 0.2126729f * R + 0.7151522f * G + 0.072175f * B;
  const float Z = 0.0193339f * R + 0.119192f * G + 0.9503041f * B;
  auto f = [](float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 0.13793103f; };
  const float fx = f(X / 0.95047f), fy = f(Y), fz = f(Z / 1.08883f);
  return {116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)};
}

void running_min_max(std::span<const float> in, std::span<float> out, std::size_t R,
                     bool take_max, MinMaxScratch& s) {
  const std::size_t n = std::min(in.size(), out.size());
  if (n == 0) return;
  R = std::min(R, n);  // a wider window already covers the whole line
  const float neutral = take_max ? -std::numeric_limits<float>::infinity()
                                 : std::numeric_limits<float>::infinity();
  auto pick = [take_max](float a, float b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return take_max ? std::max(a, b) : std::min(a, b);
  };
  const std::size_t padded = n + 2 * R, block = 2 * R + 1;
  if (s.prefix.size() < padded) s.prefix.resize(padded);
  if (s.suffix.size() < padded) s.suffix.resize(padded);
  auto at = [&](std::size_t i) { return i < R || i >= R + n ? neutral : in[i - R]; };
  for (std::size_t i = 0; i < padded; ++i)
    s.prefix[i] = i % block == 0 ? at(i) : pick(s.prefix[i - 1], at(i));
  for (std::size_t i = padded; i-- > 0;) {
    const bool block_end = i + 1 == padded || (i + 1) % block == 0;
    s.suffix[i] = block_end ? at(i) : pick(s.suffix[i + 1], at(i));
  }
  for (std::size_t i = 0; i < n; ++i) out[i] = pick(s.suffix[i], s.prefix[i + 2 * R]);
}

std::vector<float> min_max_filter_2d(std::span<const float> values, std::size_t w, std::size_t h,
                                     std::size_t R, bool take_max) {
  require_size(values.size(), w, h, "min_max_filter_2d: the values do not cover the image");
  std::vector<float> out(w * h);
  MinMaxScratch scratch;
  for (std::size_t y = 0; y < h; ++y)
    running_min_max(values.subspan(y * w, w), std::span<float>(out.data() + y * w, w), R, take_max,
                    scratch);
  std::vector<float> col(h), res(h);
  for (std::size_t x = 0; x < w; ++x) {
    for (std::size_t y = 0; y < h; ++y) col[y] = out[y * w + x];
    running_min_max(col, res, R, take_max, scratch);
    for (std::size_t y = 0; y < h; ++y) out[y * w + x] = res[y];
  }
  return out;
}

std::vector<float> gaussian_blur_mask(std::span<const float> values, std::size_t w, std::size_t h,
                                      float sigma) {
  std::vector<float> copy(values.begin(), values.end());
  if (!(sigma >= 0.1f)) return copy;
  require_size(values.size(), w, h, "gaussian_blur_mask: the values do not cover the image");
  const auto r = static_cast<std::int64_t>(std::ceil(3.0f * std::min(sigma, 100000.0f)));
  std::vector<float> k(static_cast<std::size_t>(2 * r + 1));
  float sum = 0.0f;
  for (std::int64_t j = -r; j <= r; ++j) {
    const float v = std::exp(-static_cast<float>(j * j) / (2.0f * sigma * sigma));
    k[static_cast<std::size_t>(j + r)] = v;
    sum += v;
  }
  for (float& v : k) v /= sum;
  const auto W = static_cast<std::int64_t>(w), H = static_cast<std::int64_t>(h);
  std::vector<float> t(w * h), out(w * h);
  for (std::int64_t y = 0; y < H; ++y)
    for (std::int64_t x = 0; x < W; ++x) {
      float acc = 0.0f;
      for (std::int64_t j = -r; j <= r; ++j)
        acc += k[static_cast<std::size_t>(j + r)] *
               values[static_cast<std::size_t>(y * W + std::clamp<std::int64_t>(x + j, 0, W - 1))];
      t[static_cast<std::size_t>(y * W + x)] = acc;
    }
  for (std::int64_t y = 0; y < H; ++y)
    for (std::int64_t x = 0; x < W; ++x) {
      float acc = 0.0f;
      for (std::int64_t j = -r; j <= r; ++j)
        acc += k[static_cast<std::size_t>(j + r)] *
               t[static_cast<std::size_t>(std::clamp<std::int64_t>(y + j, 0, H - 1) * W + x)];
      out[static_cast<std::size_t>(y * W + x)] = acc;
    }
  return out;
}

std::vector<float> shift_edge_morph(std::span<const float> values, std::size_t w, std::size_t h,
                                    std::size_t passes, bool grow) {
  std::vector<float> cur(values.begin(), values.end());
  if (passes == 0) return cur;
  require_size(values.size(), w, h, "shift_edge_morph: the values do not cover the image");
  std::vector<float> next(cur.size());
  for (std::size_t pass = 0; pass < passes; ++pass) {
    const bool square = pass % 2 == 0;
    for (std::size_t y = 0; y < h; ++y)
      for (std::size_t x = 0; x < w; ++x) {
        float v = cur[y * w + x];
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            if ((dx == 0 && dy == 0) || (!square && dx != 0 && dy != 0)) continue;
            if ((dx < 0 && x == 0) || (dy < 0 && y == 0) || (dx > 0 && x + 1 >= w) ||
                (dy > 0 && y + 1 >= h))
              continue;
            const float n = cur[(y + static_cast<std::size_t>(dy + 1) - 1) * w + x +
                                static_cast<std::size_t>(dx + 1) - 1];
            if (std::isnan(n)) continue;
            if (std::isnan(v) || (grow ? n > v : n < v)) v = n;
          }
        next[y * w + x] = v;
      }
    std::swap(cur, next);
  }
  return cur;
}

}  // namespace av::algo
