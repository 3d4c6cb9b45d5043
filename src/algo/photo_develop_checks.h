#pragma once
// Checks over camera-raw develop settings: whether they are neutral (so a
// develop can be skipped) and whether their point curves are usable.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace av::engine {
struct CameraRaw;
}

namespace av::algo {

// "Zero" below means == 0.0: -0 is zero, NaN is not.
bool camera_raw_hsl_is_neutral(const engine::CameraRaw& s);
// The parametric curve flat and every point curve of two or more points
// within 0.001 of the diagonal.
bool camera_raw_curves_are_identity(const engine::CameraRaw& s);
// Every amount zero, the curves the identity, HSL neutral, the wheels'
// sat and lum zero (members that only shape a zero effect are not read).
bool camera_raw_settings_is_default(const engine::CameraRaw& s);

// One curve of (input, output) points in level units: the first failing
// rule's message, or none. An empty list is valid.
std::optional<std::string> point_curve_validate(std::span<const std::array<float, 2>> points);
// The curve sampled at n inputs spread evenly over 0..1 (both axes scaled
// from level units to 0..1): a monotone cubic through the points sorted by
// input, flat beyond the ends; the identity for fewer than two distinct
// inputs. Any list is accepted.
std::vector<float> point_curve_lut(std::span<const std::array<float, 2>> points, std::size_t n);

// The four point curves in turn; the first failure as "<key>: <message>".
std::optional<std::string> validate_point_curves(const engine::CameraRaw& s);
// As validate_point_curves, skipping curves equal to the old record's.
std::optional<std::string> validate_changed_point_curves(const engine::CameraRaw& now,
                                                         const engine::CameraRaw& old);

}  // namespace av::algo
