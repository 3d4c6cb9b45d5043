#include "algo/segment_grabcut.h"

#include <algorithm>
#include <cmath>

#include "algo/segment_finish.h"
#include "algo/segment_maxflow.h"
#include "core/checked.h"
#include "core/contract.h"
#include "core/parallel.h"
#include "core/saturate.h"

namespace av::algo {

namespace {

constexpr std::size_t kMaxSamples = 40000;
constexpr std::size_t kComponents = 5;
constexpr float kRegularisation = 2e-5f;
constexpr float kGamma = 50.0f;

bool counts_as_foreground(std::uint8_t c) noexcept {
  return (c & ~2u) == 1;
}

}  // namespace

std::vector<ColourSample> thin_samples(std::span<const ColourSample> samples, std::size_t limit) {
  if (samples.size() <= limit || limit == 0) return {samples.begin(), samples.end()};
  const std::size_t s = (samples.size() + limit - 1) / limit;
  std::vector<ColourSample> out;
  out.reserve(samples.size() / s + 1);
  for (std::size_t i = 0; i < samples.size(); i += s) out.push_back(samples[i]);
  return out;
}

std::pair<std::vector<float>, std::vector<float>> grabcut_data_costs(const FeatureImage& image,
                                                                     const Gmm& foreground,
                                                                     const Gmm& background) {
  const std::size_t n = image.pixels.size();
  std::vector<float> fg(n), bg(n);
  core::parallel_for_chunks(n, 4096, [&](std::size_t b, std::size_t e) {
    for (std::size_t i = b; i < e; ++i) {
      fg[i] = static_cast<float>(
          std::clamp(-gmm_log_likelihood(&foreground, image.pixels[i]), -50.0, 200.0));
      bg[i] = static_cast<float>(
          std::clamp(-gmm_log_likelihood(&background, image.pixels[i]), -50.0, 200.0));
    }
  });
  return {std::move(fg), std::move(bg)};
}

std::optional<std::pair<Gmm, Gmm>> grabcut_refine(const FeatureImage& image,
                                                   std::span<std::uint8_t> classes,
                                                   std::size_t iterations,
                                                   const CancelCheck& cancelled) {
  const std::size_t n = core::checked_size(image.width, image.height);
  core::require(classes.size() >= n && image.pixels.size() >= n,
                "grabcut: the classes do not cover the image");
  const float beta = graph_cut_beta(image);
  std::vector<std::uint8_t> fixed(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<GrabCutClass>(classes[i]);
    fixed[i] = c == GrabCutClass::Foreground ? 1 : c == GrabCutClass::Background ? 2 : 0;
  }
  std::optional<Gmm> fg_model, bg_model;
  std::vector<ColourSample> fg_samples, bg_samples;
  for (std::size_t it = 0; it < std::max<std::size_t>(iterations, 1); ++it) {
    fg_samples.clear();
    bg_samples.clear();
    for (std::size_t i = 0; i < n; ++i)
      (counts_as_foreground(classes[i]) ? fg_samples : bg_samples).push_back(image.pixels[i]);
    fg_samples = thin_samples(fg_samples, kMaxSamples);
    bg_samples = thin_samples(bg_samples, kMaxSamples);
    if (it == 0) {
      fg_model = gmm_fit(fg_samples, kComponents, kRegularisation, 3);
      if (!fg_model) return std::nullopt;
      bg_model = gmm_fit(bg_samples, kComponents, kRegularisation, 3);
      if (!bg_model) return std::nullopt;
    } else {
      if (std::optional<Gmm> f = gmm_refit(*fg_model, fg_samples)) fg_model = std::move(f);
      if (std::optional<Gmm> b = gmm_refit(*bg_model, bg_samples)) bg_model = std::move(b);
    }
    const auto [fg_cost, bg_cost] = grabcut_data_costs(image, *fg_model, *bg_model);
    if (is_cancelled(cancelled)) return std::nullopt;
    const std::optional<std::vector<std::uint8_t>> cut =
        graph_cut_segment(image, fg_cost, bg_cost, fixed, kGamma, beta, cancelled);
    if (!cut) return std::nullopt;
    const std::vector<std::uint8_t>& labels = *cut;
    std::size_t changed = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (classes[i] != 2 && classes[i] != 3) continue;
      const std::uint8_t next = labels[i] == 1 ? 3 : 2;
      changed += next != classes[i];
      classes[i] = next;
    }
    if (changed * 2000 < n) break;
  }
  return std::make_pair(std::move(*fg_model), std::move(*bg_model));
}

std::optional<ByteMask> grabcut_select_rect(const ImageSource& source, color::Rect bounds,
                                            color::Rect rect, std::uint64_t pixel_budget,
                                            const CancelCheck& cancelled) {
  const std::int32_t x0 = std::max(bounds.x0, rect.x0), y0 = std::max(bounds.y0, rect.y0);
  const std::int32_t x1 = std::min(bounds.x1, rect.x1), y1 = std::min(bounds.y1, rect.y1);
  if (!(x0 < x1 && y0 < y1)) return std::nullopt;
  const std::int64_t rw = static_cast<std::int64_t>(x1) - x0, rh = static_cast<std::int64_t>(y1) - y0;
  if (rw < 2 || rh < 2) return std::nullopt;
  std::int32_t m = core::saturating_cast<std::int32_t>(
      std::ceil(0.15f * static_cast<float>(std::max(rw, rh))));
  if (m < 9) m = 8;
  color::Rect R{std::max(bounds.x0, core::sat_add(x0, -static_cast<std::int64_t>(m))),
                std::max(bounds.y0, core::sat_add(y0, -static_cast<std::int64_t>(m))),
                std::min(bounds.x1, core::sat_add(x1, m)), std::min(bounds.y1, core::sat_add(y1, m))};
  if (R.is_empty()) R = color::Rect{};
  const double ratio = static_cast<double>(R.area()) /
                       static_cast<double>(std::max<std::uint64_t>(pixel_budget, 1));
  const std::uint64_t f = std::max<std::uint64_t>(
      core::saturating_cast<std::uint64_t>(std::ceil(std::sqrt(ratio))), 1);
  FeatureImage image = source.read_features_at_scale(R, f);
  const std::size_t cw = image.width, ch = image.height;
  const std::size_t n = core::checked_size(cw, ch);
  if (n == 0) return std::nullopt;
  std::vector<std::uint8_t> classes(n, static_cast<std::uint8_t>(GrabCutClass::Background));
  bool any_outside = false;
  for (std::size_t j = 0; j < ch; ++j)
    for (std::size_t i = 0; i < cw; ++i) {
      const std::int64_t px = static_cast<std::int64_t>(R.x0) + static_cast<std::int64_t>(f / 2 + f * i);
      const std::int64_t py = static_cast<std::int64_t>(R.y0) + static_cast<std::int64_t>(f / 2 + f * j);
      if (px >= x0 && px < x1 && py >= y0 && py < y1) {
        classes[j * cw + i] = static_cast<std::uint8_t>(GrabCutClass::ProbableForeground);
      } else {
        any_outside = true;
      }
    }
  if (!any_outside) {
    const std::size_t b = std::max<std::size_t>(1, (std::min(cw, ch) / 2) / 25);
    for (std::size_t j = 0; j < ch; ++j)
      for (std::size_t i = 0; i < cw; ++i)
        if (j < b || j + b >= ch || i < b || i + b >= cw)
          classes[j * cw + i] = static_cast<std::uint8_t>(GrabCutClass::Background);
  }
  const auto models = grabcut_refine(image, classes, 8, cancelled);
  if (!models) return std::nullopt;
  std::vector<std::uint8_t> labels(n);
  for (std::size_t i = 0; i < n; ++i) labels[i] = counts_as_foreground(classes[i]) ? 1 : 0;
  labels = mask_cleanup_components(labels, cw, ch, 0.1f, 0.002f);
  return segment_finish_mask(source, R,
                             CoarseSegmentation{f, labels, cw, ch, &models->first, &models->second},
                             cancelled);
}

}  // namespace av::algo
