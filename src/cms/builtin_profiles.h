#pragma once
// The ten profiles the colour management carries itself: six RGB working
// spaces, two gray spaces, a Lab identity profile and a coated CMYK press
// profile. Each row is built once, on first use, and then shared read-only
// for the life of the process.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace av::cms {

struct IccProfile;
struct ToneCurve;
class ColorSpace;

enum class BuiltinProfile : std::uint8_t {
  Srgb = 0,
  DisplayP3 = 1,
  RarevRgbCompat = 2,
  ProphotoCompat = 3,
  LinearSrgb = 4,
  Rec2020 = 5,
  GrayGamma22 = 6,
  Sgray = 7,
  LabD50 = 8,
  CoatedCmyk = 9,
};
inline constexpr std::size_t kBuiltinProfileCount = 10;
// The byte that stands for "no built-in profile" where a row is stored.
inline constexpr std::uint8_t kNoBuiltinProfile = 255;

// The id by which the rest of the system names a row ("srgb", ...).
const char* builtin_profile_id(BuiltinProfile row);
// The description the row's profile carries.
const char* builtin_profile_description(BuiltinProfile row);

// The shared profile of a row, built on the first request. Concurrent first
// callers wait for one build.
std::shared_ptr<const IccProfile> builtin_profile(BuiltinProfile row);

// The row with this name, id or description, or none.
std::optional<BuiltinProfile> builtin_profile_from_name(std::string_view text);

// The default profile of a colour space (Lab, Rgb, Gray, Cmyk), or null.
std::shared_ptr<const IccProfile> builtin_profile_for_space(ColorSpace space);

using Chromaticity = std::array<double, 2>;  // x, y
using Matrix3 = std::array<double, 9>;       // row-major

// The RGB-to-XYZ matrix (rows X, Y, Z; columns red, green, blue) of three
// primaries for a white; none when the primaries are dependent.
std::optional<Matrix3> primaries_to_xyz_matrix(const Chromaticity& red, const Chromaticity& green,
                                               const Chromaticity& blue,
                                               const std::array<double, 3>& white);

// Bradford chromatic adaptation from one white to another.
Matrix3 bradford_adaptation_matrix(const std::array<double, 3>& from_white,
                                   const std::array<double, 3>& to_white);

// An RGB display profile from primaries (red, green, blue), a white (XYZ)
// and one tone curve for all three channels. Fatal stop "built-in primaries
// are independent" when the primaries give no matrix.
IccProfile matrix_profile_from_primaries(std::string description,
                                         const std::array<Chromaticity, 3>& primaries,
                                         const std::array<double, 3>& white,
                                         const ToneCurve& curve);

// A gray display profile with one tone curve.
IccProfile gray_profile_from_curve(std::string description, const ToneCurve& curve);

// The stored coated CMYK press profile as embedded in the program
// (236,844 bytes, the output of coated_cmyk_profile_synthesise).
std::span<const std::uint8_t> coated_cmyk_stored_bytes();

// The CMYK row from stored bytes: the parsed profile, or, when the bytes do
// not parse, the synthesised one.
IccProfile coated_cmyk_profile_from_stored(std::span<const std::uint8_t> bytes);

}  // namespace av::cms
