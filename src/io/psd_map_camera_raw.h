#pragma once
// Camera Raw settings between the filter's JSON parameters and a PSD Camera
// Raw settings descriptor: the complete JSON form of the record, the
// descriptor key of each setting and the two checks a settings descriptor
// must pass before it is mapped.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "json/error.h"
#include "json/value.h"

namespace av::engine {
struct CameraRaw;
}
namespace av::psd {
struct DescItem;
}

namespace av::io {

// The record from an object (by key) or a list (by position); absent
// settings at their defaults.
core::Result<engine::CameraRaw, json::Error> camera_raw_from_json(json::Value value);
// An object holding all 50 settings.
json::Value camera_raw_to_json(const engine::CameraRaw& settings);
json::Value points_to_json(const std::vector<std::array<float, 2>>& points);

struct CameraRawKey {
  std::string_view json;  // a key, or "wheel.part"
  std::string_view descriptor;
};
struct CameraRawListKeys {
  std::string_view json;
  std::span<const std::string_view> descriptor;  // one per element
};
struct CameraRawNeutral {
  std::string_view descriptor;
  std::int32_t value = 0;
};

extern const std::span<const CameraRawKey> CAMERA_RAW_DESCRIPTOR_KEYS;
extern const std::span<const CameraRawKey> CAMERA_RAW_POINT_CURVE_KEYS;
extern const std::span<const CameraRawListKeys> CAMERA_RAW_LIST_KEYS;
extern const std::span<const CameraRawNeutral> CAMERA_RAW_NEUTRAL_SETTINGS;

bool camera_raw_descriptor_has_unrecognised_key(std::span<const psd::DescItem> items);
bool camera_raw_descriptor_has_non_neutral_setting(std::span<const psd::DescItem> items);

}  // namespace av::io
