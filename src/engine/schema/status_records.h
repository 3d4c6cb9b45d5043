#pragma once
// Records that commands report to users and automation clients: which
// monitor profile the canvas display uses and why, the Clone Source
// overlay options, and one row of a document's measurement log.
//
// Heavy (the record declarations): include in .cpp files and tests.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "engine/schema/schema_family.h"
#include "json/record.h"
#include "json/value.h"
#include "json/variant.h"

namespace av::engine {

// The state of the platform's monitor-profile detection; a failed or
// retained detection says why.
struct DetectionState {
  struct Unsupported {
    friend bool operator==(const Unsupported&, const Unsupported&) = default;
  };
  struct Pending {
    friend bool operator==(const Pending&, const Pending&) = default;
  };
  struct WithReason {
    std::string reason;
    friend bool operator==(const WithReason&, const WithReason&) = default;
  };
  struct Failed : WithReason {};
  struct Found {
    friend bool operator==(const Found&, const Found&) = default;
  };
  struct Retained : WithReason {};
  std::variant<Unsupported, Pending, Failed, Found, Retained> state;

  friend bool operator==(const DetectionState&, const DetectionState&) = default;
};

struct DisplayProfileStatus {
  std::string requested;  // "auto", a profile id or a path
  std::string source;     // "auto", "manual" or "fallback"
  std::optional<std::string> display;
  std::string profile;
  std::optional<std::string> profile_name;
  std::string fingerprint;
  DetectionState detection;
  std::optional<std::string> reason;

  friend bool operator==(const DisplayProfileStatus&, const DisplayProfileStatus&) = default;
};

// The overlay options of the Clone Source panel. The writer's key is
// "auto_hide", where the overlay command takes "autoHide".
struct CloneSourceOverlay {
  bool show = false;
  float opacity = 0.0f;
  bool clipped = false;
  bool auto_hide = false;
  bool invert = false;
  std::string blend;  // the overlay's blend mode name as stored

  friend bool operator==(const CloneSourceOverlay&, const CloneSourceOverlay&) = default;
};

// One row of the measurement log: its id and the values measured by name.
struct Measurement {
  std::uint64_t id = 0;
  std::map<std::string, json::Value, std::less<>> values;

  friend bool operator==(const Measurement&, const Measurement&) = default;
};

namespace schema_codec {

inline constexpr auto kDetectionReasonRecord = json::record<DetectionState::WithReason>(
    "DetectionState", json::required("reason", &DetectionState::WithReason::reason));
inline constexpr auto kDetectionStateVariant = json::internally_tagged<DetectionState>(
    "DetectionState", "state", &DetectionState::state,
    json::tag_unit<DetectionState::Unsupported>("unsupported", "Unsupported"),
    json::tag_unit<DetectionState::Pending>("pending", "Pending"),
    json::tag_record<DetectionState::Failed>("failed", "Failed", kDetectionReasonRecord),
    json::tag_unit<DetectionState::Found>("found", "Found"),
    json::tag_record<DetectionState::Retained>("retained", "Retained", kDetectionReasonRecord));

}  // namespace schema_codec
}  // namespace av::engine

template <>
struct av::json::Codec<av::engine::DetectionState>
    : av::json::VariantCodec<av::engine::schema_codec::kDetectionStateVariant> {};

namespace av::engine {
namespace schema_codec {

using D = DisplayProfileStatus;
inline constexpr auto kDisplayProfileStatusRecord = json::record<D>(
    "DisplayProfileStatus", json::required("requested", &D::requested),
    json::required("source", &D::source), json::optional("display", &D::display),
    json::required("profile", &D::profile), json::optional("profileName", &D::profile_name),
    json::required("fingerprint", &D::fingerprint), json::required("detection", &D::detection),
    json::optional("reason", &D::reason));

using O = CloneSourceOverlay;
inline constexpr auto kCloneSourceOverlayRecord = json::record<O>(
    "CloneSourceOverlay", json::required("show", &O::show), json::required("opacity", &O::opacity),
    json::required("clipped", &O::clipped), json::required("auto_hide", &O::auto_hide),
    json::required("invert", &O::invert), json::required("blend", &O::blend));

inline constexpr auto kMeasurementRecord =
    json::record<Measurement>("Measurement", json::required("id", &Measurement::id),
                              json::required("values", &Measurement::values));

}  // namespace schema_codec

json::Value display_profile_status_to_json_value(const DisplayProfileStatus& status);
json::Value clone_source_overlay_to_json_value(const CloneSourceOverlay& overlay);
json::Value measurement_to_json_value(const Measurement& measurement);

std::span<const SchemaFamily> status_schema_families();

}  // namespace av::engine

template <>
struct av::json::Codec<av::engine::DisplayProfileStatus>
    : av::json::RecordCodec<av::engine::schema_codec::kDisplayProfileStatusRecord> {};
template <>
struct av::json::Codec<av::engine::CloneSourceOverlay>
    : av::json::RecordCodec<av::engine::schema_codec::kCloneSourceOverlayRecord> {};
template <>
struct av::json::Codec<av::engine::Measurement>
    : av::json::RecordCodec<av::engine::schema_codec::kMeasurementRecord> {};
