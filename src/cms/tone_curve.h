#pragma once
// One-dimensional transfer functions on normalised channel values: the tone
// response curves of matrix/TRC and gray profiles, the per-channel curves of
// lookup-table tags and the curve sets of transform pipelines.
//
// Curve parameters and the inverse search are double precision; sampled
// tables are evaluated and inverted in single precision.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace av::cms {

// A tagged curve value. Only the payload of the current kind is meaningful;
// the others keep their defaults. Copying a curve copies its samples.
struct ToneCurve {
  enum class Kind : std::uint16_t { Identity = 0, Gamma = 1, Parametric = 2, Table = 3 };

  Kind kind = Kind::Identity;
  double gamma = 1.0;               // Gamma: y = x^gamma
  std::uint16_t function_type = 0;  // Parametric: ICC function type 0..4
  std::array<double, 7> params{};   // Parametric: g, a, b, c, d, e, f
  std::vector<float> samples;       // Table: equally spaced over 0..1

  static ToneCurve identity() { return ToneCurve{}; }
  static ToneCurve make_gamma(double g) {
    ToneCurve c;
    c.kind = Kind::Gamma;
    c.gamma = g;
    return c;
  }
  static ToneCurve parametric(std::uint16_t type, const std::array<double, 7>& p) {
    ToneCurve c;
    c.kind = Kind::Parametric;
    c.function_type = type;
    c.params = p;
    return c;
  }
  static ToneCurve table(std::vector<float> s) {
    ToneCurve c;
    c.kind = Kind::Table;
    c.samples = std::move(s);
    return c;
  }

  // Equal kind and equal payload of that kind.
  friend bool operator==(const ToneCurve& a, const ToneCurve& b) noexcept;
};

// Forward value of the curve at x.
double curve_eval(const ToneCurve& curve, double x);

// The ICC parametric formula alone; function types above 3 evaluate as 4.
double parametric_eval(std::uint16_t function_type, const std::array<double, 7>& params, double x);

// The x whose forward value is y (closed form where one exists, otherwise a
// 60-step bisection over 0..1).
double curve_eval_inverse(const ToneCurve& curve, double y);

// Closed-form inverse of a parametric curve; nullopt when the parameters
// give none.
std::optional<double> parametric_inverse(std::uint16_t function_type,
                                         const std::array<double, 7>& params, double y);

// The sampled-table rule of forward evaluation, in single precision.
float curve_table_eval(std::span<const float> samples, float x);

// The position in 0..1 at which a sampled table reaches y.
float curve_table_inverse(std::span<const float> samples, float y);

// A matrix handed to shaper_tables_build: row-major coefficients and one
// offset per row.
struct ShaperMatrixSource {
  std::span<const double> coefficients;
  std::size_t rows = 0;
  std::size_t cols = 0;
  std::span<const double> offsets;
};

// The matrix of the fast shaper form, narrowed to single precision.
struct ShaperMatrix {
  std::size_t rows = 0;
  std::size_t cols = 0;
  std::vector<float> coefficients;  // rows * cols, row-major
  std::vector<float> offsets;       // one per row
};

inline constexpr std::size_t kShaperU8TableSize = 256;
inline constexpr std::size_t kShaperCurveTableSize = 4097;

// The tabulated input curves (and optional matrix) of the fast shaper form.
struct Shaper {
  // Per curve: the curve at j/255 for j = 0..255.
  std::vector<std::array<float, kShaperU8TableSize>> input_u8_tables;
  // Per curve: the curve at j/4096 for j = 0..4095, then the curve at 1.0.
  std::vector<std::array<float, kShaperCurveTableSize>> input_curve_tables;
  std::optional<ShaperMatrix> matrix;
};

Shaper shaper_tables_build(std::span<const ToneCurve> curves,
                           const std::optional<ShaperMatrixSource>& matrix = std::nullopt);

}  // namespace av::cms
