#include "cms/synthesis.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "cms/clut.h"
#include "cms/icc_profile.h"
#include "cms/icc_tags.h"
#include "cms/icc_writer.h"
#include "cms/pipeline.h"
#include "cms/tone_curve.h"
#include "core/parallel.h"
#include "core/saturate.h"

namespace av::cms {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// D50-relative XYZ of the eight primaries without black (Lab 95 0 -2 for the
// paper, then C, M, C+M, Y, C+Y, M+Y, C+M+Y).
constexpr std::array<std::array<double, 3>, 8> kPrimariesNoBlack = {{
    {0.84481593277194622, 0.8761832947230308, 0.74566084346851447},
    {0.1502038132682221, 0.2292984285948583, 0.52847851490426001},
    {0.33032975434418177, 0.1679445651728238, 0.15014692253108319},
    {0.056681108498494379, 0.041002091106646446, 0.15668019716588216},
    {0.69165130044082168, 0.741641339333306, 0.070350917751790226},
    {0.081556455806773551, 0.18418651851244416, 0.067416619164806374},
    {0.30197774254867576, 0.16019452929599412, 0.022970684408179922},
    {0.036642658959981957, 0.038003172536799378, 0.031348817025605803},
}};

// The black primaries pull each primary towards the solid black (Lab 16 0 0)
// above a reflectance floor of 0.6 % of the paper:
// F + (P - F) (K - F) / (W - F), with these constants per X, Y, Z.
constexpr std::array<double, 3> kFloor = {0.0050688955966316776, 0.0052570997683381851,
                                          0.004473965060811087};
constexpr std::array<double, 3> kBlackMinusFloor = {0.01517262312082291, 0.015735970878264789,
                                                    0.012843218915571707};
constexpr std::array<double, 3> kWhiteMinusFloor = {0.83974703717531451, 0.87092619495469259,
                                                    0.74118687840770336};

constexpr double kLabEpsilon = 0.008856451679035631;  // 216 / 24389
constexpr double kLabKappa = 903.2962962962963;       // 24389 / 27

double lab_f(double t) {
  return t > kLabEpsilon ? std::cbrt(t) : (t * kLabKappa + 16.0) / 116.0;
}

double clamp01(double v) {
  return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

Triple lab_of(const InkModel& model, const Triple& cmy, double k) {
  return ink_model_lab(model, cmy[0], cmy[1], cmy[2], k);
}

// Hue of (a, b) as a fraction of the full turn, in 0..1.
double hue_fraction(double a, double b) {
  double h = std::atan2(b, a);
  if (h < 0.0) h += kTwoPi;
  return h / kTwoPi;
}

constexpr std::size_t kLightnessSteps = 41;
constexpr std::size_t kHueSteps = 72;

}  // namespace

CmykSynthesisParams coated_cmyk_synthesis_params() {
  CmykSynthesisParams p;
  p.description = "Ambervale Coated CMYK (synthetic, 300% TAC, medium GCR)";
  p.total_ink_limit = 3.0;
  p.gcr_start = 0.2;
  p.gcr_strength = 0.95;
  p.gcr_exponent = 1.1;
  p.dot_gain = {0.14, 0.14, 0.14, 0.17};
  p.a2b_grid = 11;
  p.b2a_grid = 21;
  return p;
}

InkModel ink_model_new(const std::array<double, 4>& dot_gain) {
  InkModel model;
  model.dot_gain = dot_gain;
  std::array<std::array<double, 3>, 16> xyz{};
  for (std::size_t i = 0; i < 8; ++i) {
    xyz[i] = kPrimariesNoBlack[i];
    for (std::size_t c = 0; c < 3; ++c) {
      const double p = kPrimariesNoBlack[i][c];
      const double f = kFloor[c];
      xyz[i + 8][c] = f + (p - f) * kBlackMinusFloor[c] / kWhiteMinusFloor[c];
    }
  }
  for (std::size_t i = 0; i < 16; ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      model.primary_roots[i][c] = std::sqrt(std::max(xyz[i][c], 0.0));
    }
  }
  model.paper_white = kPrimariesNoBlack[0];
  return model;
}

Triple ink_model_xyz(const InkModel& model, double c, double m, double y, double k) {
  const double amounts[4] = {c, m, y, k};
  double printed[4];
  for (int i = 0; i < 4; ++i) {
    const double v = clamp01(amounts[i]);
    const double g = model.dot_gain[static_cast<std::size_t>(i)];
    printed[i] = clamp01(v + 4.0 * g * v * (1.0 - v));
  }
  Triple sum = {0.0, 0.0, 0.0};
  for (std::size_t p = 0; p < 16; ++p) {
    double w = 1.0;
    for (int ink = 0; ink < 4; ++ink) {
      w *= (p >> ink) & 1u ? printed[ink] : 1.0 - printed[ink];
    }
    if (w == 0.0) continue;
    for (std::size_t ch = 0; ch < 3; ++ch) sum[ch] += w * model.primary_roots[p][ch];
  }
  return {sum[0] * sum[0], sum[1] * sum[1], sum[2] * sum[2]};
}

Triple ink_model_lab(const InkModel& model, double c, double m, double y, double k) {
  const Triple xyz = ink_model_xyz(model, c, m, y, k);
  const double fx = lab_f(xyz[0] / model.paper_white[0]);
  const double fy = lab_f(xyz[1] / model.paper_white[1]);
  const double fz = lab_f(xyz[2] / model.paper_white[2]);
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

Triple limit_cmy_total(double c, double m, double y, double limit) {
  Triple v = {c, m, y};
  for (int pass = 0; pass < 4; ++pass) {
    for (double& x : v) x = clamp01(x);
    const double sum = v[0] + v[1] + v[2];
    if (sum <= limit + 1e-12) return v;
    int positive = 0;
    for (double x : v) positive += x > 0.0 ? 1 : 0;
    const double share = (sum - limit) / static_cast<double>(positive == 0 ? 1 : positive);
    for (double& x : v) {
      if (x > 0.0) x -= share;
    }
  }
  return v;  // the last subtraction is not clamped
}

CmySolution solve_cmy_for_lab(const InkModel& model, const Triple& target_lab, double k,
                              double limit, std::span<const Triple> starts) {
  constexpr double kStep = 1e-5;
  Triple best_x = {0.0, 0.0, 0.0};
  double best_e = std::numeric_limits<double>::infinity();
  bool have_best = false;

  for (const Triple& start : starts) {
    Triple x = limit_cmy_total(start[0], start[1], start[2], limit);
    Triple lab = lab_of(model, x, k);
    Triple r = {lab[0] - target_lab[0], lab[1] - target_lab[1], lab[2] - target_lab[2]};
    double e = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
    double lambda = 0.001;

    for (int iter = 0; iter < 60; ++iter) {
      // Jacobian by forward differences: J[i][j] = d Lab_i / d ink_j.
      double jac[3][3];
      for (std::size_t j = 0; j < 3; ++j) {
        Triple xp = x;
        xp[j] += kStep;  // not limited: the model clamps
        const Triple lp = lab_of(model, xp, k);
        for (std::size_t i = 0; i < 3; ++i) jac[i][j] = (lp[i] - lab[i]) / kStep;
      }
      double h[3][3];
      double g[3];
      for (std::size_t a = 0; a < 3; ++a) {
        for (std::size_t b = 0; b < 3; ++b) {
          h[a][b] = jac[0][a] * jac[0][b] + jac[1][a] * jac[1][b] + jac[2][a] * jac[2][b];
        }
        g[a] = jac[0][a] * r[0] + jac[1][a] * r[1] + jac[2][a] * r[2];
      }

      bool improved = false;
      Triple new_x{};
      Triple new_lab{};
      Triple new_r{};
      double new_e = 0.0;
      for (int attempt = 0; attempt < 8; ++attempt) {
        double am[3][3];
        for (std::size_t a = 0; a < 3; ++a) {
          for (std::size_t b = 0; b < 3; ++b) am[a][b] = h[a][b];
          am[a][a] = h[a][a] + lambda * (h[a][a] + 1.0);
        }
        // Explicit inverse by cofactors.
        const double c00 = am[1][1] * am[2][2] - am[1][2] * am[2][1];
        const double c01 = am[1][2] * am[2][0] - am[1][0] * am[2][2];
        const double c02 = am[1][0] * am[2][1] - am[1][1] * am[2][0];
        const double det = am[0][0] * c00 + am[0][1] * c01 + am[0][2] * c02;
        if (!std::isfinite(det) || std::fabs(det) < 1e-12) {
          lambda *= 10.0;
          continue;
        }
        const double inv[3][3] = {
            {c00 / det, (am[0][2] * am[2][1] - am[0][1] * am[2][2]) / det,
             (am[0][1] * am[1][2] - am[0][2] * am[1][1]) / det},
            {c01 / det, (am[0][0] * am[2][2] - am[0][2] * am[2][0]) / det,
             (am[0][2] * am[1][0] - am[0][0] * am[1][2]) / det},
            {c02 / det, (am[0][1] * am[2][0] - am[0][0] * am[2][1]) / det,
             (am[0][0] * am[1][1] - am[0][1] * am[1][0]) / det},
        };
        Triple delta;
        for (std::size_t a = 0; a < 3; ++a) {
          delta[a] = -(inv[a][0] * g[0] + inv[a][1] * g[1] + inv[a][2] * g[2]);
        }
        const Triple candidate =
            limit_cmy_total(x[0] + delta[0], x[1] + delta[1], x[2] + delta[2], limit);
        const Triple cand_lab = lab_of(model, candidate, k);
        const Triple cand_r = {cand_lab[0] - target_lab[0], cand_lab[1] - target_lab[1],
                               cand_lab[2] - target_lab[2]};
        const double cand_e = cand_r[0] * cand_r[0] + cand_r[1] * cand_r[1] + cand_r[2] * cand_r[2];
        if (!(cand_e < e)) {
          lambda *= 10.0;
          continue;
        }
        improved = true;
        new_x = candidate;
        new_lab = cand_lab;
        new_r = cand_r;
        new_e = cand_e;
        break;
      }
      if (!improved) break;
      double largest_change = 0.0;
      for (std::size_t a = 0; a < 3; ++a) {
        largest_change = std::max(largest_change, std::fabs(new_x[a] - x[a]));
      }
      x = new_x;
      lab = new_lab;
      r = new_r;
      e = new_e;
      if (largest_change <= 1e-9 || e < 1e-10) break;
      lambda = std::max(0.3 * lambda, 1e-9);
    }

    if (!have_best || e < best_e) {
      have_best = true;
      best_e = e;
      best_x = x;
      if (e < 1e-6) break;
    }
  }
  return {best_x, std::sqrt(best_e)};
}

Separation separate_lab_to_cmyk(const InkModel& model, const CmykSynthesisParams& params,
                                const Triple& target_lab, const std::optional<Triple>& hint) {
  static constexpr Triple kStarts[] = {
      {0.3, 0.3, 0.3}, {0.05, 0.05, 0.05}, {0.8, 0.8, 0.8}, {0.9, 0.2, 0.2}, {0.2, 0.9, 0.9}};
  Triple starts[8];
  std::size_t count = 0;
  if (hint) starts[count++] = *hint;
  for (const Triple& s : kStarts) starts[count++] = s;

  const CmySolution first =
      solve_cmy_for_lab(model, target_lab, 0.0, 3.0, std::span<const Triple>(starts, count));
  const Triple& c0 = first.cmy;

  const double grey = std::min({c0[0], c0[1], c0[2]});
  double k = 0.0;
  if (grey > params.gcr_start) {
    k = params.gcr_strength *
        std::pow((grey - params.gcr_start) / (1.0 - params.gcr_start), params.gcr_exponent);
  }

  Triple second_starts[10];
  std::size_t n2 = 0;
  second_starts[n2++] = {std::max(c0[0] - k, 0.0), std::max(c0[1] - k, 0.0),
                         std::max(c0[2] - k, 0.0)};
  second_starts[n2++] = c0;
  for (std::size_t i = 0; i < count; ++i) second_starts[n2++] = starts[i];
  const CmySolution second =
      solve_cmy_for_lab(model, target_lab, k, std::max(params.total_ink_limit - k, 0.0),
                        std::span<const Triple>(second_starts, n2));

  return {second.cmy[0], second.cmy[1], second.cmy[2], k, second.error};
}

GamutBoundary gamut_boundary_compute(const InkModel& model, const CmykSynthesisParams& params) {
  GamutBoundary gb;
  gb.lightness_steps = kLightnessSteps;
  gb.hue_steps = kHueSteps;
  std::vector<double> cells(kLightnessSteps * kHueSteps, 0.0);
  double min_l = 100.0;
  for (int ci = 0; ci <= 20; ++ci) {
    const double c = ci * 0.05;
    for (int mi = 0; mi <= 20; ++mi) {
      const double m = mi * 0.05;
      for (int yi = 0; yi <= 20; ++yi) {
        const double y = yi * 0.05;
        for (int ki = 0; ki <= 10; ++ki) {
          const double k = ki * 0.1;
          if (c + m + y + k > params.total_ink_limit + 1e-9) continue;
          const Triple lab = ink_model_lab(model, c, m, y, k);
          const double chroma = std::hypot(lab[1], lab[2]);
          const double u = hue_fraction(lab[1], lab[2]);
          std::int64_t ls = core::saturating_cast<std::int64_t>(std::round(lab[0] / 100.0 * 40.0));
          ls = std::clamp<std::int64_t>(ls, 0, 40);
          const std::int64_t hs = core::saturating_cast<std::int64_t>(std::round(u * 72.0)) % 72;
          double& cell =
              cells[static_cast<std::size_t>(hs) + kHueSteps * static_cast<std::size_t>(ls)];
          cell = std::max(cell, chroma);
          min_l = std::min(min_l, lab[0]);
        }
      }
    }
  }

  auto neighbourhood = [&](const std::vector<double>& src, std::size_t s, std::size_t h,
                           auto&& combine) {
    for (int ds = -1; ds <= 1; ++ds) {
      const std::int64_t sl = std::clamp<std::int64_t>(static_cast<std::int64_t>(s) + ds, 0, 40);
      for (int dh = -1; dh <= 1; ++dh) {
        const std::size_t hh =
            static_cast<std::size_t>((static_cast<std::int64_t>(h) + dh + 72) % 72);
        combine(src[hh + kHueSteps * static_cast<std::size_t>(sl)]);
      }
    }
  };
  std::vector<double> widened(cells.size());
  for (std::size_t s = 0; s < kLightnessSteps; ++s) {
    for (std::size_t h = 0; h < kHueSteps; ++h) {
      double mx = 0.0;
      neighbourhood(cells, s, h, [&](double v) { mx = std::max(mx, v); });
      widened[h + kHueSteps * s] = mx;
    }
  }
  gb.max_chroma.resize(cells.size());
  for (std::size_t s = 0; s < kLightnessSteps; ++s) {
    for (std::size_t h = 0; h < kHueSteps; ++h) {
      double sum = 0.0;
      neighbourhood(widened, s, h, [&](double v) { sum += v; });
      gb.max_chroma[h + kHueSteps * s] = sum / 9.0;
    }
  }
  gb.min_lightness = min_l;
  return gb;
}

Triple gamut_map_lab(const GamutBoundary& gb, const Triple& lab) {
  const double min_l = gb.min_lightness;
  const double lp = min_l + (100.0 - min_l) * std::min(lab[0], 100.0) / 100.0;
  double chroma = std::hypot(lab[1], lab[2]);
  if (chroma < 1e-9) return {lp, 0.0, 0.0};
  const double h = std::atan2(lab[2], lab[1]);
  const double u = hue_fraction(lab[1], lab[2]);
  const double p = std::clamp(lp / 100.0, 0.0, 1.0) * 40.0;
  const double q = u * 72.0;
  const double sf = std::floor(p);
  const double tf = std::floor(q);
  const std::size_t s = core::saturating_cast<std::size_t>(sf);
  const std::size_t s2 = std::min<std::size_t>(s + 1, 40);
  const std::size_t t0 = core::saturating_cast<std::size_t>(tf) % kHueSteps;
  const std::size_t t1 = (t0 + 1) % kHueSteps;
  const double fh = q - tf;
  const double fl = p - sf;
  auto at = [&](std::size_t step, std::size_t hue) {
    return gb.max_chroma[hue + kHueSteps * step];
  };
  const double row0 = at(s, t0) + (at(s, t1) - at(s, t0)) * fh;
  const double row1 = at(s2, t0) + (at(s2, t1) - at(s2, t0)) * fh;
  const double cmax = std::max(row0 + (row1 - row0) * fl, 0.001);
  const double knee = 0.8 * cmax;
  if (chroma > knee) chroma = knee + (cmax - knee) * std::tanh((chroma - knee) / (cmax - knee));
  return {lp, chroma * std::cos(h), chroma * std::sin(h)};
}

std::vector<float> b2a_row_samples(std::size_t row, std::size_t n, const InkModel& model,
                                   const CmykSynthesisParams& params,
                                   const GamutBoundary* boundary) {
  std::vector<float> out;
  out.reserve(4 * n);
  const std::size_t i = row / n;
  const std::size_t j = row % n;
  // Grid fraction of an index; a single-point axis sits at 0.
  auto frac = [&](std::size_t q) {
    return n > 1 ? static_cast<double>(q) / static_cast<double>(n - 1) : 0.0;
  };
  const double l = frac(i) * 100.0 * 65535.0 / 65280.0;
  const double a = frac(j) * 65535.0 / 256.0 - 128.0;
  std::optional<Triple> hint;
  for (std::size_t kk = 0; kk < n; ++kk) {
    const double b = frac(kk) * 65535.0 / 256.0 - 128.0;
    Triple lab = {l, a, b};
    if (boundary != nullptr) lab = gamut_map_lab(*boundary, lab);
    const Separation sep = separate_lab_to_cmyk(model, params, lab, hint);
    out.push_back(static_cast<float>(sep.c));
    out.push_back(static_cast<float>(sep.m));
    out.push_back(static_cast<float>(sep.y));
    out.push_back(static_cast<float>(sep.k));
    hint = Triple{sep.c, sep.m, sep.y};
  }
  return out;
}

std::vector<float> a2b_table_samples(const InkModel& model, std::size_t grid) {
  const std::size_t nodes = grid * grid * grid * grid;
  std::vector<float> data;
  data.reserve(nodes * 3);
  const float span = grid > 1 ? static_cast<float>(grid - 1) : 1.0f;
  auto coord = [&](std::size_t q) {
    return grid > 1 ? static_cast<double>(static_cast<float>(q) / span) : 0.0;
  };
  for (std::size_t ci = 0; ci < grid; ++ci) {
    for (std::size_t mi = 0; mi < grid; ++mi) {
      for (std::size_t yi = 0; yi < grid; ++yi) {
        for (std::size_t ki = 0; ki < grid; ++ki) {
          const Triple lab = ink_model_lab(model, coord(ci), coord(mi), coord(yi), coord(ki));
          data.push_back(static_cast<float>(clamp01(lab[0] / 100.390625)));
          data.push_back(static_cast<float>(clamp01((lab[1] + 128.0) * 256.0 / 65535.0)));
          data.push_back(static_cast<float>(clamp01((lab[2] + 128.0) * 256.0 / 65535.0)));
        }
      }
    }
  }
  return data;
}

std::vector<float> b2a_table_samples(const InkModel& model, const CmykSynthesisParams& params,
                                     const GamutBoundary* boundary) {
  const std::size_t n = params.b2a_grid;
  const std::size_t rows = n * n;
  std::vector<float> data(rows * n * 4);
  // Each row carries its own hint chain, so rows can run in any order on
  // any thread and land in their fixed place.
  core::parallel_for(rows, [&](std::size_t row) {
    const std::vector<float> values = b2a_row_samples(row, n, model, params, boundary);
    std::copy(values.begin(), values.end(),
              data.begin() + static_cast<std::ptrdiff_t>(row * n * 4));
  });
  return data;
}

Clut a2b_clut_build(const InkModel& model, const CmykSynthesisParams& params) {
  const std::uint64_t g = params.a2b_grid;
  return clut_new({g, g, g, g}, 3, a2b_table_samples(model, params.a2b_grid));
}

Clut b2a_clut_build(const InkModel& model, const CmykSynthesisParams& params,
                    const GamutBoundary* boundary) {
  const std::uint64_t n = params.b2a_grid;
  return clut_new({n, n, n}, 4, b2a_table_samples(model, params, boundary));
}

IccLut lut16_from_clut(Clut clut) {
  const std::uint64_t inputs = clut.inputs;
  const std::uint64_t outputs = clut.outputs;
  auto identity_tables = [](std::uint64_t count) {
    return std::vector<ToneCurve>(count, ToneCurve::table({0.0f, 1.0f}));
  };
  IccLut lut;
  lut.kind = LutKind::Lut16;
  lut.input_channels = inputs;
  lut.output_channels = outputs;
  lut.stages.push_back(stage_curves(identity_tables(inputs)));
  lut.stages.push_back(stage_clut(std::move(clut)));
  lut.stages.push_back(stage_curves(identity_tables(outputs)));
  return lut;
}

IccProfile built_profile_header(ProfileClass profile_class, ColorSpace color_space, bool pcs_is_lab,
                                std::string description) {
  IccProfile p;
  p.profile_class = profile_class;
  p.color_space = color_space;
  p.pcs_is_lab = pcs_is_lab;
  p.version_major = 4;
  p.version_minor = 0x30;
  p.rendering_intent = 0;
  p.description = std::move(description);
  p.cprt_text = kBuiltProfileCopyright;
  return p;
}

IccProfile cmyk_profile_synthesise(const CmykSynthesisParams& params) {
  const InkModel model = ink_model_new(params.dot_gain);
  Clut a2b = a2b_clut_build(model, params);
  const GamutBoundary boundary = gamut_boundary_compute(model, params);
  Clut perceptual = b2a_clut_build(model, params, &boundary);
  Clut colorimetric = b2a_clut_build(model, params, nullptr);

  IccProfile profile =
      built_profile_header(ProfileClass::Output, ColorSpace::Cmyk, true, params.description);
  for (std::size_t c = 0; c < 3; ++c) {
    // The white as stored (a multiple of 1/65536), so that it reads back
    // unchanged.
    profile.media_white[c] = std::round(model.paper_white[c] * 65536.0) / 65536.0;
  }
  const IccLut a2b_lut = lut16_from_clut(std::move(a2b));
  profile.a2b = {a2b_lut, a2b_lut, a2b_lut};
  const IccLut perceptual_lut = lut16_from_clut(std::move(perceptual));
  profile.b2a = {perceptual_lut, lut16_from_clut(std::move(colorimetric)), perceptual_lut};
  return profile_with_written_bytes(std::move(profile));
}

IccProfile coated_cmyk_profile_synthesise() {
  return cmyk_profile_synthesise(coated_cmyk_synthesis_params());
}

}  // namespace av::cms
