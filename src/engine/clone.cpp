#include "engine/clone.h"

namespace av::engine {

// The document model's records copy by value with exactly these rules:
// lists and texts are duplicated, surfaces share their tile maps until
// written, Shared<> blocks take one more reference, ids are kept.

doc::Document document_clone(const doc::Document& document) {
  return document;
}
doc::Layer engine_layer_clone(const doc::Layer& layer) {
  return doc::layer_clone(layer);
}
std::vector<doc::Layer> layer_list_clone(const std::vector<doc::Layer>& layers) {
  return layers;
}
doc::Channel channel_clone(const doc::Channel& channel) {
  return channel;
}
std::vector<doc::Channel> channel_list_clone(const std::vector<doc::Channel>& channels) {
  return channels;
}
doc::Effect layer_effect_clone(const doc::Effect& effect) {
  return effect;
}
std::vector<doc::Effect> layer_effect_vec_clone(const std::vector<doc::Effect>& effects) {
  return effects;
}
doc::TextContent text_content_clone(const doc::TextContent& text) {
  return text;
}
doc::SmartContent smart_object_clone(const doc::SmartContent& smart) {
  return smart;
}
doc::BezierMesh warp_mesh_clone(const doc::BezierMesh& mesh) {
  return mesh;
}
doc::Pattern pattern_clone(const doc::Pattern& pattern) {
  return pattern;
}
std::vector<doc::Pattern> pattern_vec_clone(const std::vector<doc::Pattern>& patterns) {
  return patterns;
}
doc::Slice slice_clone(const doc::Slice& slice) {
  return slice;
}
doc::Variables variables_clone(const doc::Variables& variables) {
  return variables;
}
doc::DataSet data_set_clone(const doc::DataSet& data_set) {
  return data_set;
}
doc::TextStyles text_styles_clone(const doc::TextStyles& styles) {
  return styles;
}
std::vector<doc::NamedPath> named_path_vec_clone(const std::vector<doc::NamedPath>& paths) {
  return paths;
}
raster::Surface surface_clone(const raster::Surface& surface) {
  return surface;
}

}  // namespace av::engine
