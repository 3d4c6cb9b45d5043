#include "engine/schema/warp_records.h"

#include <vector>

namespace av::engine {

using namespace schema_codec;

json::Value warp_to_json_value(const doc::Warp& warp) {
  return json::to_value<doc::Warp, WarpCodec>(warp);
}

core::Result<doc::Warp, json::Error> warp_from_json_value(json::Value value) {
  return json::from_value<doc::Warp, WarpCodec>(std::move(value));
}

core::Result<doc::BezierMesh, json::Error> bezier_mesh_from_json_value(json::Value value) {
  return json::from_value<doc::BezierMesh, BezierMeshCodec>(std::move(value));
}

core::Result<doc::WarpStyle, json::Error> warp_style_from_json_value(json::Value value) {
  return json::from_value<doc::WarpStyle, WarpStyleCodec>(std::move(value));
}

json::Value perspective_planes_to_json_value(std::span<const Plane> planes) {
  json::Array out;
  out.reserve(planes.size());
  for (const Plane& p : planes) out.push_back(json::to_value(p));
  return json::Value(std::move(out));
}

std::span<const SchemaFamily> warp_schema_families() {
  static const SchemaFamily families[] = {
      schema_family<doc::Warp, WarpCodec>("Warp"),
      schema_family<doc::BezierMesh, BezierMeshCodec>("BezierMesh"),
      schema_family<std::vector<Plane>>("Plane list"),
      schema_family<Quad>("Quad"),
      schema_family<std::vector<std::vector<double>>>("Number lists"),
  };
  return families;
}

}  // namespace av::engine
