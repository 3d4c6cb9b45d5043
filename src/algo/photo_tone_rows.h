#pragma once
// The per-pixel steps of Merge to HDR (radiance), HDR Toning (local
// adaptation) and Shadows/Highlights, each one pool job per row over
// interleaved RGBA f32 pixels (straight alpha, row-major). The callers
// prepare the response curves, luminance maps and derived amounts.

#include <array>
#include <span>
#include <vector>

namespace av::algo {

// 256 log-exposure values g(0..255) of one colour channel.
using ResponseCurve = std::array<double, 256>;

// Writes every output pixel: per channel exp of the weighted mean of
// g(z) - ln t over the images (hat weights peaking at mid-grey), or, where
// every sample is at an end, the longest exposure of a dark pixel and the
// shortest of a bright one. Alpha is the images' largest (at least 0).
// All images have the output's pixel count.
void hdr_merge_radiance_rows(std::span<float> out, std::size_t width,
                             std::span<const std::span<const float>> images,
                             const std::array<ResponseCurve, 3>& curves,
                             std::span<const double> log_times);

struct HdrToningRowInputs {
  float mean = 0.0f;                 // of the blurred map over visible pixels
  std::span<const float> blurred;    // B: blurred log-luma
  float compression = 1.0f;          // k
  std::span<const float> log_luma;   // l: unblurred log-luma
  float detail = 1.0f;               // d
  float exposure_gain = 1.0f;        // E
  float gamma = 1.0f;                // clamped to 0.1..4 by the caller
  float shadow = 0, highlight = 0, vibrance = 0, saturation = 0;  // parameter units
  std::vector<std::array<float, 2>> curve;  // (input, output) in 0..1, sorted by input
};
void hdr_toning_rows(std::span<float> pixels, std::size_t width, const HdrToningRowInputs& in);

struct ShadowsHighlightsRowInputs {
  float shadow_tone = 0.01f;   // t_s
  std::span<const float> shadow_map;
  float highlight_tone = 0.01f;  // t_h
  std::span<const float> highlight_map;
  float shadow_amount = 0, highlight_amount = 0, midtone = 0, color = 0;
};
void shadows_highlights_rows(std::span<float> pixels, std::size_t width,
                             const ShadowsHighlightsRowInputs& in);

}  // namespace av::algo
