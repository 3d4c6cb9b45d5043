#include "cms/builtin_profiles.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <string>

#include "cms/icc_profile.h"
#include "cms/icc_tags.h"
#include "cms/icc_writer.h"
#include "cms/pipeline.h"
#include "cms/synthesis.h"
#include "cms/tone_curve.h"
#include "core/ascii.h"
#include "core/contract.h"
#include "core/parallel.h"

namespace av::cms {

// The stored coated CMYK profile, generated into the build from the data
// folder.
namespace embedded {
extern const std::uint8_t kCoatedCmykIcc[];
extern const std::size_t kCoatedCmykIccSize;
}  // namespace embedded

namespace {

struct RowInfo {
  const char* id;
  const char* description;
};

constexpr RowInfo kRows[kBuiltinProfileCount] = {
    {"srgb", "sRGB IEC61966-2.1"},
    {"display-p3", "Display P3"},
    {"rarev-rgb-compat", "ClayRGB wide gamut (Quillmere)"},
    {"prophoto-compat", "ProPhoto RGB-compatible (ROMM primaries, Ambervale)"},
    {"linear-srgb", "Linear sRGB (Ambervale)"},
    {"rec2020", "Rec. ITU-R BT.2020 (Ambervale)"},
    {"gray-gamma-2.2", "Gray Gamma 2.2 (Ambervale)"},
    {"sgray", "sGray (sRGB tone curve, Ambervale)"},
    {"lab-d50", "Lab D50 identity (Ambervale)"},
    {"coated-cmyk", "Ambervale Coated CMYK (synthetic, 300% TAC, medium GCR)"},
};

struct NameKey {
  const char* key;
  BuiltinProfile row;
};

// Normalised names (ASCII letters lower-cased, only letters and digits
// kept). Every id must find its own row here: "rarevrgbcompat" (the id of
// row 2) and "rarevrgb1998" sit beside the older keys of that row.
constexpr NameKey kNameKeys[] = {
    {"srgb", BuiltinProfile::Srgb},
    {"srgbiec61966", BuiltinProfile::Srgb},
    {"srgbiec6196621", BuiltinProfile::Srgb},
    {"p3", BuiltinProfile::DisplayP3},
    {"displayp3", BuiltinProfile::DisplayP3},
    {"clayrgb", BuiltinProfile::RarevRgbCompat},
    {"adobergb", BuiltinProfile::RarevRgbCompat},
    {"adobergb1998", BuiltinProfile::RarevRgbCompat},
    {"adobergbcompat", BuiltinProfile::RarevRgbCompat},
    {"rarevrgb1998", BuiltinProfile::RarevRgbCompat},
    {"rarevrgbcompat", BuiltinProfile::RarevRgbCompat},
    {"romm", BuiltinProfile::ProphotoCompat},
    {"rommrgb", BuiltinProfile::ProphotoCompat},
    {"prophoto", BuiltinProfile::ProphotoCompat},
    {"prophotorgb", BuiltinProfile::ProphotoCompat},
    {"prophotocompat", BuiltinProfile::ProphotoCompat},
    {"linear", BuiltinProfile::LinearSrgb},
    {"linearsrgb", BuiltinProfile::LinearSrgb},
    {"srgblinear", BuiltinProfile::LinearSrgb},
    {"bt2020", BuiltinProfile::Rec2020},
    {"rec2020", BuiltinProfile::Rec2020},
    {"gray", BuiltinProfile::GrayGamma22},
    {"gamma22", BuiltinProfile::GrayGamma22},
    {"graygamma22", BuiltinProfile::GrayGamma22},
    {"sgray", BuiltinProfile::Sgray},
    {"graysrgb", BuiltinProfile::Sgray},
    {"lab", BuiltinProfile::LabD50},
    {"labd50", BuiltinProfile::LabD50},
    {"cielab", BuiltinProfile::LabD50},
    {"cmyk", BuiltinProfile::CoatedCmyk},
    {"coatedcmyk", BuiltinProfile::CoatedCmyk},
    {"defaultcmyk", BuiltinProfile::CoatedCmyk},
    {"ambervalecoatedcmyk", BuiltinProfile::CoatedCmyk},
};

constexpr std::array<double, 3> kD65 = {0.9504559270516716, 1.0, 1.0890577507598784};
constexpr std::array<double, 3> kD50 = {0.9642, 1.0, 0.8249};

ToneCurve srgb_curve() {
  return ToneCurve::parametric(
      3, {2.4, 0.9478672985781991, 0.05213270142180095, 0.07739938080495357, 0.04045, 0.0, 0.0});
}

ToneCurve bt2020_curve() {
  return ToneCurve::parametric(3, {2.2222222222222223, 0.9099181073703367, 0.0900818926296633,
                                   0.2222222222222222, 0.081, 0.0, 0.0});
}

struct RgbRow {
  std::array<Chromaticity, 3> primaries;
  std::array<double, 3> white;
};

RgbRow rgb_row(BuiltinProfile row) {
  switch (row) {
    case BuiltinProfile::Srgb:
    case BuiltinProfile::LinearSrgb:
      return {{{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}}}, kD65};
    case BuiltinProfile::DisplayP3:
      return {{{{0.68, 0.32}, {0.265, 0.69}, {0.15, 0.06}}}, kD65};
    case BuiltinProfile::RarevRgbCompat:
      return {{{{0.64, 0.33}, {0.21, 0.71}, {0.15, 0.06}}}, kD65};
    case BuiltinProfile::ProphotoCompat:
      return {{{{0.7347, 0.2653}, {0.1596, 0.8404}, {0.0366, 0.0001}}}, kD50};
    default:  // Rec2020
      return {{{{0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}}}, kD65};
  }
}

ToneCurve rgb_row_curve(BuiltinProfile row) {
  switch (row) {
    case BuiltinProfile::RarevRgbCompat:
      return ToneCurve::make_gamma(2.19921875);  // 563/256
    case BuiltinProfile::ProphotoCompat:
      return ToneCurve::make_gamma(1.8);
    case BuiltinProfile::LinearSrgb:
      return ToneCurve::make_gamma(1.0);
    case BuiltinProfile::Rec2020:
      return bt2020_curve();
    default:
      return srgb_curve();
  }
}

// Rounded to a multiple of 1/65536, halves away from zero.
double round_s15(double v) {
  return std::round(v * 65536.0) / 65536.0;
}

IccProfile lab_identity_profile() {
  IccProfile p =
      built_profile_header(ProfileClass::ColorSpace, ColorSpace::Lab, true, kRows[8].description);
  p.media_white = kD50WhiteStored;
  IccLut identity;
  identity.kind = LutKind::LutAB;
  identity.input_channels = 3;
  identity.output_channels = 3;
  identity.stages.push_back(stage_curves(std::vector<ToneCurve>(3, ToneCurve::identity())));
  p.a2b[0] = identity;
  p.b2a[0] = identity;
  return profile_with_written_bytes(std::move(p));
}

IccProfile build_row(BuiltinProfile row) {
  const auto index = static_cast<std::size_t>(row);
  switch (row) {
    case BuiltinProfile::Srgb:
    case BuiltinProfile::DisplayP3:
    case BuiltinProfile::RarevRgbCompat:
    case BuiltinProfile::ProphotoCompat:
    case BuiltinProfile::LinearSrgb:
    case BuiltinProfile::Rec2020: {
      const RgbRow r = rgb_row(row);
      return matrix_profile_from_primaries(kRows[index].description, r.primaries, r.white,
                                           rgb_row_curve(row));
    }
    case BuiltinProfile::GrayGamma22:
      return gray_profile_from_curve(kRows[index].description, ToneCurve::make_gamma(2.2));
    case BuiltinProfile::Sgray:
      return gray_profile_from_curve(kRows[index].description, srgb_curve());
    case BuiltinProfile::LabD50:
      return lab_identity_profile();
    case BuiltinProfile::CoatedCmyk:
      return coated_cmyk_profile_from_stored(coated_cmyk_stored_bytes());
  }
  core::contract_violation(core::kIndexOutOfRange);
}

// One slot per row: empty, being built (the mutex held) or built. A build
// that throws leaves the slot empty for a later request.
struct Slot {
  std::atomic<bool> built{false};
  std::mutex mutex;
  std::shared_ptr<const IccProfile> profile;
};

Slot& slot(std::size_t index) {
  // Never destroyed: the rows live for the whole process.
  static Slot* const slots = new Slot[kBuiltinProfileCount];
  return slots[index];
}

}  // namespace

const char* builtin_profile_id(BuiltinProfile row) {
  const auto i = static_cast<std::size_t>(row);
  core::require(i < kBuiltinProfileCount, core::kIndexOutOfRange);
  return kRows[i].id;
}

const char* builtin_profile_description(BuiltinProfile row) {
  const auto i = static_cast<std::size_t>(row);
  core::require(i < kBuiltinProfileCount, core::kIndexOutOfRange);
  return kRows[i].description;
}

std::span<const std::uint8_t> coated_cmyk_stored_bytes() {
  return {embedded::kCoatedCmykIcc, embedded::kCoatedCmykIccSize};
}

IccProfile coated_cmyk_profile_from_stored(std::span<const std::uint8_t> bytes) {
  auto parsed = icc_profile_parse(bytes);
  if (parsed.ok()) return std::move(parsed).value();
  // Damaged or missing bytes: the same profile, computed.
  return coated_cmyk_profile_synthesise();
}

std::shared_ptr<const IccProfile> builtin_profile(BuiltinProfile row) {
  const auto index = static_cast<std::size_t>(row);
  core::require(index < kBuiltinProfileCount, core::kIndexOutOfRange);
  Slot& s = slot(index);
  if (!s.built.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.built.load(std::memory_order_relaxed)) {
      // Isolated: while the builder waits for pool work (the synthesis), this
      // thread must not pick up an unrelated task that asks for this row.
      std::shared_ptr<const IccProfile> built;
      core::pool_isolate([&] { built = std::make_shared<const IccProfile>(build_row(row)); });
      s.profile = std::move(built);
      s.built.store(true, std::memory_order_release);
    }
  }
  return s.profile;
}

std::optional<BuiltinProfile> builtin_profile_from_name(std::string_view text) {
  std::string key;
  key.reserve(text.size());
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') {
      key.push_back(static_cast<char>(c - 'A' + 'a'));
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      key.push_back(c);
    }
  }
  for (const NameKey& k : kNameKeys) {
    if (key == k.key) return k.row;
  }
  for (std::size_t i = 0; i < kBuiltinProfileCount; ++i) {
    if (core::ascii_iequals(text, kRows[i].description)) return static_cast<BuiltinProfile>(i);
  }
  return std::nullopt;
}

std::shared_ptr<const IccProfile> builtin_profile_for_space(ColorSpace space) {
  switch (space.kind()) {
    case ColorSpace::Kind::Lab:
      return builtin_profile(BuiltinProfile::LabD50);
    case ColorSpace::Kind::Rgb:
      return builtin_profile(BuiltinProfile::Srgb);
    case ColorSpace::Kind::Gray:
      return builtin_profile(BuiltinProfile::Sgray);
    case ColorSpace::Kind::Cmyk:
      return builtin_profile(BuiltinProfile::CoatedCmyk);
    default:
      return nullptr;
  }
}

std::optional<Matrix3> primaries_to_xyz_matrix(const Chromaticity& red, const Chromaticity& green,
                                               const Chromaticity& blue,
                                               const std::array<double, 3>& white) {
  const double xr = red[0] / red[1], zr = (1.0 - red[0] - red[1]) / red[1];
  const double xg = green[0] / green[1], zg = (1.0 - green[0] - green[1]) / green[1];
  const double xb = blue[0] / blue[1], zb = (1.0 - blue[0] - blue[1]) / blue[1];
  const double det = xr * (zb - zg) - xg * (zb - zr) + xb * (zg - zr);
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return std::nullopt;
  const double wx = white[0], wy = white[1], wz = white[2];
  // Cramer's rule on the columns (X, 1, Z) of red, green and blue.
  const double sr = (wx * (zb - zg) - xg * (wy * zb - wz) + xb * (wy * zg - wz)) / det;
  const double sg = (xr * (wy * zb - wz) - wx * (zb - zr) + xb * (wz - zr * wy)) / det;
  const double sb = (xr * (wz - zg * wy) - xg * (wz - zr * wy) + wx * (zg - zr)) / det;
  return Matrix3{sr * xr, sg * xg, sb * xb,  //
                 sr,      sg,      sb,       //
                 sr * zr, sg * zg, sb * zb};
}

Matrix3 bradford_adaptation_matrix(const std::array<double, 3>& from_white,
                                   const std::array<double, 3>& to_white) {
  static constexpr Matrix3 kB = {0.8951, 0.2664, -0.1614, -0.7502, 1.7135,
                                 0.0367, 0.0389, -0.0685, 1.0296};
  static constexpr Matrix3 kBInv = {
      0.9869929054667123,    -0.14705425642099013, 0.15996265166373125,
      0.43230526972339456,   0.5183602715367776,   0.0492912282128556,
      -0.008528664575177328, 0.04004282165408487,  0.9684866957875502};
  std::array<double, 3> s{};
  std::array<double, 3> d{};
  for (std::size_t r = 0; r < 3; ++r) {
    s[r] =
        kB[r * 3] * from_white[0] + kB[r * 3 + 1] * from_white[1] + kB[r * 3 + 2] * from_white[2];
    d[r] = kB[r * 3] * to_white[0] + kB[r * 3 + 1] * to_white[1] + kB[r * 3 + 2] * to_white[2];
  }
  // diag(d / s) * B, then B^-1 times that.
  Matrix3 scaled{};
  for (std::size_t r = 0; r < 3; ++r) {
    const double ratio = d[r] / s[r];
    for (std::size_t c = 0; c < 3; ++c) scaled[r * 3 + c] = ratio * kB[r * 3 + c];
  }
  Matrix3 out{};
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t c = 0; c < 3; ++c) {
      out[r * 3 + c] = kBInv[r * 3] * scaled[c] + kBInv[r * 3 + 1] * scaled[3 + c] +
                       kBInv[r * 3 + 2] * scaled[6 + c];
    }
  }
  return out;
}

IccProfile matrix_profile_from_primaries(std::string description,
                                         const std::array<Chromaticity, 3>& primaries,
                                         const std::array<double, 3>& white,
                                         const ToneCurve& curve) {
  const auto m = primaries_to_xyz_matrix(primaries[0], primaries[1], primaries[2], white);
  if (!m) core::contract_violation("built-in primaries are independent");

  IccProfile p =
      built_profile_header(ProfileClass::Display, ColorSpace::Rgb, false, std::move(description));
  Matrix3 n{};
  if (std::fabs(white[0] - 0.9642) < 0.001 && std::fabs(white[2] - 0.8249) < 0.001) {
    // Already D50: scale each row to the D50 component it must sum to.
    for (std::size_t r = 0; r < 3; ++r) {
      const double sum = (*m)[r * 3] + (*m)[r * 3 + 1] + (*m)[r * 3 + 2];
      const double factor = kD50[r] / sum;
      for (std::size_t c = 0; c < 3; ++c) n[r * 3 + c] = (*m)[r * 3 + c] * factor;
    }
  } else {
    const Matrix3 adapt = bradford_adaptation_matrix(white, kD50);
    Matrix3 stored{};
    for (std::size_t i = 0; i < 9; ++i) stored[i] = round_s15(adapt[i]);
    p.chromatic_adaptation = stored;
    for (std::size_t r = 0; r < 3; ++r) {
      for (std::size_t c = 0; c < 3; ++c) {
        n[r * 3 + c] = adapt[r * 3] * (*m)[c] + adapt[r * 3 + 1] * (*m)[3 + c] +
                       adapt[r * 3 + 2] * (*m)[6 + c];
      }
    }
  }
  for (double& v : n) v = round_s15(v);
  // Make each row sum exactly to the stored D50 white, so that RGB white
  // maps to the connection-space white: the largest element of the row (the
  // later one on equal magnitudes) takes up the difference.
  for (std::size_t r = 0; r < 3; ++r) {
    std::size_t big = 0;
    for (std::size_t c = 1; c < 3; ++c) {
      if (std::fabs(n[r * 3 + c]) >= std::fabs(n[r * 3 + big])) big = c;
    }
    const double sum = n[r * 3] + n[r * 3 + 1] + n[r * 3 + 2];
    n[r * 3 + big] = round_s15(n[r * 3 + big] + kD50WhiteStored[r] - sum);
  }

  p.media_white = kD50WhiteStored;
  p.colorants = n;
  p.rgb_trc = std::array<ToneCurve, 3>{curve, curve, curve};
  return profile_with_written_bytes(std::move(p));
}

IccProfile gray_profile_from_curve(std::string description, const ToneCurve& curve) {
  IccProfile p =
      built_profile_header(ProfileClass::Display, ColorSpace::Gray, false, std::move(description));
  p.media_white = kD50WhiteStored;
  p.gray_trc = curve;
  return profile_with_written_bytes(std::move(p));
}

}  // namespace av::cms
