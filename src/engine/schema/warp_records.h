#pragma once
// The engine's JSON forms of warps, warp meshes, perspective planes and the
// small geometric pieces of the distort and lens filters. The warp keeps the
// document model's type (doc::Warp) with the engine's spelling: camel-case
// keys ("hDistort"), lower-camel style ids ("arcLower") and points as [x, y]
// lists, where the document bundle writes {"x", "y"} objects.
//
// Heavy (the record declarations): include in .cpp files and tests.

#include <array>
#include <span>
#include <vector>

#include "core/result.h"
#include "doc/warp.h"
#include "engine/schema/schema_family.h"
#include "json/error.h"
#include "json/record.h"
#include "json/value.h"

namespace av::engine {

// [x, y], two 64-bit floats ("an array of length 2").
using PointXY = std::array<double, 2>;
// Four corners ("an array of length 4").
using Quad = std::array<PointXY, 4>;

// One plane of the perspective warp: its source and destination corners.
struct Plane {
  Quad src{};
  Quad dst{};

  friend bool operator==(const Plane&, const Plane&) = default;
};

namespace schema_codec {

constexpr PointXY point_form(const doc::Point& p) {
  return {p.x, p.y};
}
constexpr doc::Point point_from_form(const PointXY& p) {
  return {p[0], p[1]};
}
// A document point as [x, y].
using PointXYCodec =
    json::ViaFormCodec<doc::Point, json::Codec<PointXY>, &point_form, &point_from_form>;
using WarpStyleCodec = json::EnumNamesCodec<doc::WarpStyle, doc::kWarpStyleIds>;

inline constexpr auto kBezierMeshRecord = json::record<doc::BezierMesh>(
    "BezierMesh", json::required("us", &doc::BezierMesh::us),
    json::required("vs", &doc::BezierMesh::vs),
    json::required<json::ListOf<doc::Point, PointXYCodec>>("points", &doc::BezierMesh::points));
struct BezierMeshCodec : json::RecordCodec<kBezierMeshRecord> {};

inline constexpr auto kWarpRecord = json::record<doc::Warp>(
    "Warp", json::required<WarpStyleCodec>("style", &doc::Warp::style),
    json::required("bend", &doc::Warp::bend), json::required("hDistort", &doc::Warp::h_distort),
    json::required("vDistort", &doc::Warp::v_distort),
    json::required("vertical", &doc::Warp::vertical), json::required("bounds", &doc::Warp::bounds),
    json::optional<BezierMeshCodec>("mesh", &doc::Warp::mesh));
struct WarpCodec : json::RecordCodec<kWarpRecord> {};

inline constexpr auto kPlaneRecord = json::record<Plane>(
    "Plane", json::required("src", &Plane::src), json::required("dst", &Plane::dst));

}  // namespace schema_codec

json::Value warp_to_json_value(const doc::Warp& warp);
core::Result<doc::Warp, json::Error> warp_from_json_value(json::Value value);
core::Result<doc::BezierMesh, json::Error> bezier_mesh_from_json_value(json::Value value);
core::Result<doc::WarpStyle, json::Error> warp_style_from_json_value(json::Value value);
// A JSON list of {"src", "dst"} objects, in order.
json::Value perspective_planes_to_json_value(std::span<const Plane> planes);

std::span<const SchemaFamily> warp_schema_families();

}  // namespace av::engine

template <>
struct av::json::Codec<av::engine::Plane>
    : av::json::RecordCodec<av::engine::schema_codec::kPlaneRecord> {};
