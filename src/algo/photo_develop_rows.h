#pragma once
// The per-row stages of the camera-raw develop: gains, dehaze recovery,
// tone, colour, vignette and grain. Each works in place on interleaved RGBA
// f32 pixels (straight alpha, display-encoded sRGB, row-major), runs one
// job per row on the data-parallel pool and never touches alpha. The
// caller prepares each stage's inputs (maps, tables, derived amounts).
//
// The pixel block is cut into rows of exactly `width` pixels (a zero width
// counts as 1); a short last chunk is a row of its own.

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace av::engine {
struct CameraRaw;
struct Wheel;
}  // namespace av::engine

namespace av::algo {

using Rgb = std::array<float, 3>;

// Rec. 709 luminance.
float develop_lum(float r, float g, float b);

// Stage 1: decode each of R, G, B to linear light, multiply by its gain
// (clamped below at 0) and encode again, without an upper clamp.
void develop_apply_gains(std::span<float> pixels, std::size_t width, Rgb gains);
// The gains of the white balance and exposure settings.
Rgb develop_gains(float temperature, float tint, float exposure);

// Stage 2 inputs: a row-major grid of gw x gh refined transmission values
// over square cells of `cell` pixels, the airlight and the amount
// (dehaze / 100).
struct DehazeRowInputs {
  std::span<const float> transmission;
  std::size_t gw = 0, gh = 0, cell = 1;
  Rgb airlight{};
  float amount = 0.0f;
};
void develop_dehaze_rows(std::span<float> pixels, std::size_t width, const DehazeRowInputs& in);

// Stage 3 inputs: the luminance planes (indexed like the pixels) and the
// contrast amount k and period P. An empty optional plane skips its step.
struct ToneRowInputs {
  std::span<const float> l_raw, l;
  std::span<const float> m_hs, m_cl, m_tx;
  float contrast_k = 0.0f;
  float contrast_period = 6.2831855f;
};
void develop_tone_rows(std::span<float> pixels, std::size_t width,
                       const engine::CameraRaw& settings, const ToneRowInputs& in);

// Stage 4 inputs: optional 1024-entry curve tables (empty = absent), the
// HSL and grading flags, the grading centre and width and the tints of the
// shadows, midtones, highlights and global wheels.
struct ColorRowInputs {
  std::span<const float> t_param, t_point, t_red, t_green, t_blue;
  bool hsl = false;
  bool grading = false;
  float grade_centre = 0.5f;
  float grade_width = 0.325f;
  std::array<Rgb, 4> tints{};
};
void develop_color_rows(std::span<float> pixels, std::size_t width,
                        const engine::CameraRaw& settings, const ColorRowInputs& in);
// A curve table read at v with linear interpolation; values outside 0..1
// (and NaN) are shifted by the end entries.
float develop_curve_lookup(std::span<const float> table, float v);
// The tint a grading wheel adds: the saturated colour of its hue minus its
// own luminance, times sat / 100 x 0.3.
Rgb develop_wheel_tint(const engine::Wheel& wheel);

// Stage 5 inputs: centre, radii, exponent, edges, style, amount
// (vignetteAmount / 100) and highlight protection (0..1).
struct VignetteRowInputs {
  float cx = 0, cy = 0, rx = 1, ry = 1, p = 2, e0 = 0, e1 = 1;
  std::string style = "highlightPriority";
  float amount = 0.0f;
  float highlights = 0.0f;
};
void develop_vignette_rows(std::span<float> pixels, std::size_t width,
                           const VignetteRowInputs& in);
// The vignette geometry of the settings for an image of width x height.
VignetteRowInputs develop_vignette_inputs(const engine::CameraRaw& settings, std::size_t width,
                                          std::size_t height);

// Stage 6 inputs: inverse pixel scale q, grain size s, seed, roughness and
// amplitude. The same inputs give the same grain on every run and thread.
struct GrainRowInputs {
  float inverse_scale = 1.0f;
  float size = 2.0f;
  std::uint32_t seed = 0;
  float roughness = 0.5f;
  float amplitude = 0.0f;
};
void develop_grain_rows(std::span<float> pixels, std::size_t width, const GrainRowInputs& in);
GrainRowInputs develop_grain_inputs(const engine::CameraRaw& settings);

}  // namespace av::algo
