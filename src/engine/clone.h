#pragma once
// Copies of document records. A copy duplicates texts and lists, shares the
// reference-counted immutable parts (pixel tiles, profile bytes, kept PSD
// blocks, embedded files, colour-lookup tables) and keeps every identifier;
// no pixel is copied, so a document copy costs its structure, not its pixels.

#include <vector>

#include "doc/document.h"

namespace av::engine {

doc::Document document_clone(const doc::Document& document);
// Keeps every id (also of the children).
doc::Layer engine_layer_clone(const doc::Layer& layer);
std::vector<doc::Layer> layer_list_clone(const std::vector<doc::Layer>& layers);
doc::Channel channel_clone(const doc::Channel& channel);
std::vector<doc::Channel> channel_list_clone(const std::vector<doc::Channel>& channels);
doc::Effect layer_effect_clone(const doc::Effect& effect);
std::vector<doc::Effect> layer_effect_vec_clone(const std::vector<doc::Effect>& effects);
doc::TextContent text_content_clone(const doc::TextContent& text);
doc::SmartContent smart_object_clone(const doc::SmartContent& smart);
doc::BezierMesh warp_mesh_clone(const doc::BezierMesh& mesh);
doc::Pattern pattern_clone(const doc::Pattern& pattern);
std::vector<doc::Pattern> pattern_vec_clone(const std::vector<doc::Pattern>& patterns);
doc::Slice slice_clone(const doc::Slice& slice);
doc::Variables variables_clone(const doc::Variables& variables);
doc::DataSet data_set_clone(const doc::DataSet& data_set);
doc::TextStyles text_styles_clone(const doc::TextStyles& styles);
std::vector<doc::NamedPath> named_path_vec_clone(const std::vector<doc::NamedPath>& paths);
// A surface: shares the tile map (and so every tile) until either side is
// written.
raster::Surface surface_clone(const raster::Surface& surface);

}  // namespace av::engine
