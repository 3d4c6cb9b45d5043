#pragma once
// The local tone adjustments on RGBA f32 pixels (sRGB-encoded, straight
// alpha, row-major): Shadows/Highlights, Replace Color and Match Color.
// Alpha never changes; pixels with alpha <= 0 are left as they are.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace av::algo {

struct ShadowsHighlightsParams {
  float shadow_amount = 35, shadow_tone = 50, shadow_radius = 30;
  float highlight_amount = 0, highlight_tone = 50, highlight_radius = 30;
  float color = 20, midtone = 0;
  float black_clip = 0.01f, white_clip = 0.01f;
};
// Rec. 601 luma of every pixel, blurred with sigma max(radius, 0) / 2.
std::vector<float> blurred_luma(std::span<const float> pixels, std::size_t width,
                                std::size_t height, float radius);
// Lifts dark neighbourhoods, darkens bright ones, then midtone contrast,
// colour correction and the black/white clip stretch.
void shadows_highlights(std::span<float> pixels, std::size_t width, std::size_t height,
                        const ShadowsHighlightsParams& params);

// Shifts hue, saturation and lightness of the pixels near the target colour
// (Chebyshev distance in code units against fuzziness), blended by their
// weight. Returns the weights.
std::vector<float> replace_color(std::span<float> pixels, float r, float g, float b,
                                 float fuzziness, float hue, float saturation, float lightness);

struct HdrToningParams {
  std::vector<std::array<float, 2>> curve;  // (in, out) in 0..1; under two points: none
  float radius = 30, strength = 0.5f, gamma = 1, exposure = 0, detail = 30;
  float shadow = 0, highlight = 0, vibrance = 0, saturation = 20;
};
// Local adaptation: the log luma split into a blurred base (compressed
// towards its mean) and detail (amplified), then exposure, gamma, shadow
// and highlight terms, the tone curve and the colour change.
void hdr_toning(std::span<float> pixels, std::size_t width, std::size_t height,
                const HdrToningParams& params);

enum class ToneMapKind : std::uint8_t { LocalAdaptation, ExposureGamma, HighlightCompression, EqualizeHistogram };
struct ToneMapMethod {
  ToneMapKind kind = ToneMapKind::LocalAdaptation;
  HdrToningParams toning;              // LocalAdaptation
  float exposure = 0.0f, gamma = 1.0f;  // ExposureGamma
};
// Scene-linear radiance to sRGB-encoded 0..1 values, in place (alpha kept).
void tone_map_hdr(std::span<float> pixels, std::size_t width, std::size_t height,
                  const ToneMapMethod& method);

struct LabStats {
  float mean_l = 0, mean_a = 0, mean_b = 0;
  float sd_l = 0, sd_a = 0, sd_b = 0;
};
struct MatchColorOptions {
  float luminance = 100, intensity = 100, fade = 0;
  bool neutralize = false;
};
// Alpha-weighted (times the mask, 0 past its end) Lab means and deviations;
// none when no pixel has positive weight.
std::optional<LabStats> lab_statistics(std::span<const float> pixels,
                                       std::optional<std::span<const float>> mask);
// Gives the pixels (measured as `target`) the statistics of `source` (the
// target's own when none).
void match_color_apply(std::span<float> pixels, const LabStats& target,
                       const std::optional<LabStats>& source, const MatchColorOptions& options);

}  // namespace av::algo
