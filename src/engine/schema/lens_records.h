#pragma once
// The adaptive wide-angle correction's settings and their constraint lines,
// as the engine reads and writes them.
//
// Heavy (the record declarations): include in .cpp files and tests.

#include <span>
#include <vector>

#include "core/result.h"
#include "engine/schema/param_enums.h"
#include "engine/schema/schema_family.h"
#include "engine/schema/warp_records.h"
#include "json/error.h"
#include "json/record.h"
#include "json/value.h"

namespace av::engine {

// A line the correction must bring to the given orientation.
struct Constraint {
  PointXY a{};
  PointXY b{};
  ConstraintOrientation orientation = ConstraintOrientation::Free;

  friend bool operator==(const Constraint&, const Constraint&) = default;
};

// The adaptive wide-angle settings; every field has a default, so {} is the
// neutral setting.
struct WideAngle {
  WideAngleModel model = WideAngleModel::Auto;
  double focal_length = 0.0;  // mm; 0 when not given
  double crop_factor = 1.0;
  double scale = 100.0;  // percent
  std::vector<Constraint> constraints;

  friend bool operator==(const WideAngle&, const WideAngle&) = default;
};

namespace schema_codec {

inline constexpr auto kConstraintRecord = json::record<Constraint>(
    "Constraint", json::required("a", &Constraint::a), json::required("b", &Constraint::b),
    json::defaulted("orientation", &Constraint::orientation));
inline constexpr auto kWideAngleRecord =
    json::record<WideAngle>("WideAngle", json::defaulted("model", &WideAngle::model),
                            json::defaulted("focalLength", &WideAngle::focal_length),
                            json::defaulted("cropFactor", &WideAngle::crop_factor),
                            json::defaulted("scale", &WideAngle::scale),
                            json::defaulted("constraints", &WideAngle::constraints));

}  // namespace schema_codec

core::Result<std::vector<Constraint>, json::Error> constraints_from_json_value(json::Value value);
core::Result<WideAngle, json::Error> wide_angle_from_json_value(json::Value value);
json::Value wide_angle_to_json_value(const WideAngle& settings);

std::span<const SchemaFamily> lens_schema_families();

}  // namespace av::engine

template <>
struct av::json::Codec<av::engine::Constraint>
    : av::json::RecordCodec<av::engine::schema_codec::kConstraintRecord> {};
template <>
struct av::json::Codec<av::engine::WideAngle>
    : av::json::RecordCodec<av::engine::schema_codec::kWideAngleRecord> {};
