#pragma once
// Synthesis of a CMYK output profile from a printing model instead of
// measurements: a Yule-Nielsen-modified Neugebauer model with 16 primaries,
// a dot gain per ink, a total ink limit and a grey-component-replacement
// curve. The device-to-Lab table evaluates the model directly; the
// Lab-to-device tables invert it numerically, once plainly (colorimetric)
// and once after compressing colours into the model's gamut (perceptual).

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace av::cms {

struct Clut;
struct IccLut;

struct CmykSynthesisParams {
  std::string description;
  double total_ink_limit = 0.0;  // largest C + M + Y + K, inks 0..1 each
  double gcr_start = 0.0;        // grey level below which no black is used
  double gcr_strength = 0.0;     // black amount at full grey
  double gcr_exponent = 1.0;
  std::array<double, 4> dot_gain{};  // gain at 50 % for C, M, Y, K
  std::size_t a2b_grid = 0;          // points per input of the device-to-Lab table
  std::size_t b2a_grid = 0;          // points per input of the Lab-to-device tables
};

// The one parameter set of the system: the coated press condition.
CmykSynthesisParams coated_cmyk_synthesis_params();

struct InkModel {
  // Square roots of the X, Y, Z of the 16 primaries; bit 0 of the index is
  // cyan, bit 1 magenta, bit 2 yellow, bit 3 black.
  std::array<std::array<double, 3>, 16> primary_roots{};
  std::array<double, 4> dot_gain{};
  std::array<double, 3> paper_white{};
};

struct GamutBoundary {
  // Largest chroma per cell, indexed hue + hue_steps * lightness step.
  std::vector<double> max_chroma;
  std::size_t lightness_steps = 41;  // L* 0, 2.5, ..., 100
  std::size_t hue_steps = 72;        // 5 degrees each
  double min_lightness = 100.0;      // lowest L* within the ink limit
};

struct Separation {
  double c = 0.0;
  double m = 0.0;
  double y = 0.0;
  double k = 0.0;
  double fit_error = 0.0;  // CIE 1976 difference between target and result
};

using Triple = std::array<double, 3>;

struct CmySolution {
  Triple cmy{};
  double error = 0.0;  // CIE 1976 difference
};

InkModel ink_model_new(const std::array<double, 4>& dot_gain);
// D50-relative XYZ of an ink combination.
Triple ink_model_xyz(const InkModel& model, double c, double m, double y, double k);
// Media-relative Lab: the paper maps to (100, 0, 0).
Triple ink_model_lab(const InkModel& model, double c, double m, double y, double k);

Triple limit_cmy_total(double c, double m, double y, double limit);

// Damped Gauss-Newton search for C, M, Y with K fixed, from each start in
// turn; the best result and its colour difference.
CmySolution solve_cmy_for_lab(const InkModel& model, const Triple& target_lab, double k,
                              double limit, std::span<const Triple> starts);

Separation separate_lab_to_cmyk(const InkModel& model, const CmykSynthesisParams& params,
                                 const Triple& target_lab, const std::optional<Triple>& hint);

// The largest chroma the model reaches per lightness and hue, smoothed.
GamutBoundary gamut_boundary_compute(const InkModel& model, const CmykSynthesisParams& params);

// The perceptual table's compression of a Lab colour into the gamut.
Triple gamut_map_lab(const GamutBoundary& boundary, const Triple& lab);

// The 4n values (C, M, Y, K per node) of row `row` of an n-point
// Lab-to-device table; rows are independent of each other.
std::vector<float> b2a_row_samples(std::size_t row, std::size_t n, const InkModel& model,
                                   const CmykSynthesisParams& params,
                                   const GamutBoundary* boundary);

// Encoded Lab values (3 per node) of the device-to-Lab table, C slowest and
// K fastest.
std::vector<float> a2b_table_samples(const InkModel& model, std::size_t grid);

// All n^3 nodes of a Lab-to-device table (4 values each, L* slowest and b*
// fastest), rows computed in parallel.
std::vector<float> b2a_table_samples(const InkModel& model, const CmykSynthesisParams& params,
                                     const GamutBoundary* boundary);

// The device-to-Lab table: 4 inputs, 3 outputs.
Clut a2b_clut_build(const InkModel& model, const CmykSynthesisParams& params);

// A Lab-to-device table (3 inputs, 4 outputs); perceptual when a boundary is
// given, colorimetric otherwise.
Clut b2a_clut_build(const InkModel& model, const CmykSynthesisParams& params,
                    const GamutBoundary* boundary);

// A 16-bit lookup-table tag around the table: two-sample identity curves on
// every input and output.
IccLut lut16_from_clut(Clut clut);

}  // namespace av::cms
