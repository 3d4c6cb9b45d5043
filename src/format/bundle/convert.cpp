// The conversion between the document model and the manifest records, in
// both directions. Saving never fails: tiles and blobs go into the writer's
// tables under their content hash. Reading fetches them through the
// provider, within its limits, and fails on the first bad record.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "color/pixel_format.h"
#include "core/result.h"
#include "doc/layer.h"
#include "format/bundle/bundle.h"
#include "format/bundle/bundle_internal.h"
#include "format/content.h"
#include "format/manifest/layer_codecs.h"
#include "format/manifest/manifest_effect_codecs.h"
#include "raster/surface.h"

namespace av::format {

std::optional<std::string> blob_key(TileBlobTables& tables, const doc::SharedBytes& bytes) {
  if (!bytes.get()) return std::nullopt;
  return intern_blob(tables, bytes.ptr());
}

namespace {

EffectsM effects_to_manifest(const doc::Effects& effects, TileBlobTables& tables) {
  return EffectsM{effects.enabled, effects.items, blob_key(tables, effects.psd_raw),
                  effects.reference};
}

std::optional<SurfaceM> optional_surface(const std::optional<raster::Surface>& s,
                                         TileBlobTables& tables) {
  if (!s) return std::nullopt;
  return surface_to_manifest(*s, tables);
}

ContentM content_to_manifest(const doc::LayerContent& content, TileBlobTables& tables) {
  using K = doc::LayerContent::Kind;
  switch (content.kind()) {
    case K::Raster:
      return ContentM{ContentM::Raster{surface_to_manifest(std::get<raster::Surface>(content.value),
                                                           tables)}};
    case K::Group: {
      const auto& g = std::get<doc::GroupContent>(content.value);
      ContentM::Group out;
      out.children.reserve(g.children.size());
      for (const auto& child : g.children) out.children.push_back(layer_to_manifest(child, tables));
      out.expanded = g.expanded;
      out.artboard = g.artboard;
      return ContentM{std::move(out)};
    }
    case K::Adjustment:
      return ContentM{ContentM::Adjustment{std::get<doc::Adjustment>(content.value)}};
    case K::Fill:
      return ContentM{ContentM::Fill{std::get<doc::Fill>(content.value)}};
    case K::Shape: {
      const auto& s = std::get<doc::ShapeContent>(content.value);
      ContentM::Shape out;
      out.fill = s.fill;
      out.cache = optional_surface(s.cache, tables);
      out.psd_raw = blob_key(tables, s.psd_raw);
      out.path = s.path;
      out.stroke = s.stroke;
      out.live = s.live;
      return ContentM{std::move(out)};
    }
    case K::Text:
      return ContentM{text_to_manifest(std::get<doc::TextContent>(content.value), tables)};
    case K::Smart:
      break;
  }
  // Not reached for the kinds encode_bundle accepts.
  return ContentM{ContentM::Raster{}};
}

}  // namespace

SurfaceM surface_to_manifest(const raster::Surface& surface, TileBlobTables& tables) {
  SurfaceM m;
  m.format = surface.format();
  m.default_pixel = hex_encode(surface.default_pixel());
  m.tiles.reserve(surface.tile_count());
  for (const auto& [key, tile] : surface.tiles())
    m.tiles.push_back(TileRef{key.tx, key.ty, intern_tile(tables, surface.format(), tile)});
  return m;
}

LayerM layer_to_manifest(const doc::Layer& layer, TileBlobTables& tables) {
  LayerM m;
  m.content = content_to_manifest(layer.content, tables);
  m.id = layer.id;
  m.name = layer.name;
  m.visible = layer.visible;
  m.locks = layer.locks;
  m.blend = layer.blend;
  m.opacity = layer.opacity;
  m.fill_opacity = layer.fill_opacity;
  m.clipped = layer.clipped;
  if (layer.mask) {
    const auto& k = *layer.mask;
    m.mask = MaskM{surface_to_manifest(k.surface, tables), k.enabled, k.linked, k.density,
                   k.feather};
  }
  m.vector_mask = layer.vector_mask;
  m.effects = effects_to_manifest(layer.effects, tables);
  m.label = layer.label;
  for (const auto& block : layer.psd_blocks) {
    const std::uint8_t key[4] = {
        static_cast<std::uint8_t>(block.key >> 24), static_cast<std::uint8_t>(block.key >> 16),
        static_cast<std::uint8_t>(block.key >> 8), static_cast<std::uint8_t>(block.key)};
    m.psd_blocks.emplace_back(hex_encode(key),
                              blob_key(tables, block.data).value_or(std::string()));
  }
  m.psd_id = layer.psd_id;
  if (layer.fill_cache)
    m.fill_cache =
        FillCacheM{layer.fill_cache->fill, surface_to_manifest(layer.fill_cache->surface, tables)};
  m.link_group = layer.link_group;
  m.excluded_channels = layer.excluded_channels;
  m.blend_if = layer.blend_if;
  m.advanced = layer.advanced;
  if (layer.video) {
    VideoDataM v;
    for (const auto& frame : layer.video->frames)
      v.frames.push_back(surface_to_manifest(frame, tables));
    v.source = layer.video->source;
    v.fps = layer.video->fps;
    v.show_altered = layer.video->show_altered;
    m.video = std::move(v);
  }
  return m;
}

LayerCompM layer_comp_to_manifest(const doc::LayerComp& comp, TileBlobTables& tables) {
  LayerCompM m;
  m.id = comp.id;
  m.name = comp.name;
  m.comment = comp.comment;
  m.apply_visibility = comp.apply_visibility;
  m.apply_position = comp.apply_position;
  m.apply_appearance = comp.apply_appearance;
  for (const auto& s : comp.states) {
    CompStateM st;
    st.layer = s.layer;
    st.visible = s.visible;
    st.position = s.position;
    if (s.appearance)
      st.appearance = CompAppearanceM{s.appearance->blend, s.appearance->opacity,
                                      s.appearance->fill_opacity,
                                      effects_to_manifest(s.appearance->effects, tables)};
    m.states.push_back(std::move(st));
  }
  return m;
}

// ---- reading ----

FormatResult<doc::SharedBytes> fetch_blob(TileBlobProvider& provider,
                                          const std::optional<std::string>& key) {
  if (!key) return doc::SharedBytes{};
  SharedBytes bytes;
  AV_TRY_ASSIGN(bytes, provider.load_blob(*key));
  return doc::SharedBytes{std::move(bytes)};
}

namespace {

FormatResult<doc::Effects> effects_from_manifest(const EffectsM& m, TileBlobProvider& provider) {
  doc::Effects e;
  e.enabled = m.enabled;
  e.items = m.items;
  AV_TRY_ASSIGN(e.psd_raw, fetch_blob(provider, m.psd_raw));
  e.reference = m.reference;
  return e;
}

FormatResult<std::optional<raster::Surface>> optional_surface_from(
    const std::optional<SurfaceM>& m, TileBlobProvider& provider) {
  if (!m) return std::optional<raster::Surface>{};
  raster::Surface s{m->format};
  AV_TRY_ASSIGN(s, surface_from_manifest(*m, provider));
  return std::optional<raster::Surface>{std::move(s)};
}

FormatResult<doc::Layer> layer_from_manifest(const LayerM& m, TileBlobProvider& provider,
                                             LayerIdPolicy& policy, std::size_t depth);

FormatResult<doc::LayerContent> content_from_manifest(const ContentM& m,
                                                      TileBlobProvider& provider,
                                                      LayerIdPolicy& policy, std::size_t depth) {
  using K = ContentM::Kind;
  switch (m.kind()) {
    case K::Raster: {
      raster::Surface s{color::PixelFormat{}};
      AV_TRY_ASSIGN(s, surface_from_manifest(std::get<ContentM::Raster>(m.value).surface,
                                             provider));
      return doc::LayerContent{std::move(s)};
    }
    case K::Group: {
      if (depth >= kBundleMaxGroupDepth)
        return core::Err{FormatError::limit_exceeded("layer groups nested deeper than " +
                                           std::to_string(kBundleMaxGroupDepth))};
      const auto& g = std::get<ContentM::Group>(m.value);
      doc::GroupContent out;
      out.children.reserve(g.children.size());
      for (const auto& child : g.children) {
        doc::Layer layer;
        AV_TRY_ASSIGN(layer, layer_from_manifest(child, provider, policy, depth + 1));
        out.children.push_back(std::move(layer));
      }
      out.artboard = g.artboard;
      out.expanded = g.expanded;
      return doc::LayerContent{std::move(out)};
    }
    case K::Adjustment:
      return doc::LayerContent{std::get<ContentM::Adjustment>(m.value).adjustment};
    case K::Fill:
      return doc::LayerContent{std::get<ContentM::Fill>(m.value).fill};
    case K::Shape: {
      const auto& s = std::get<ContentM::Shape>(m.value);
      doc::ShapeContent out;
      out.path = s.path;
      out.fill = s.fill;
      out.stroke = s.stroke;
      out.live = s.live;
      AV_TRY_ASSIGN(out.cache, optional_surface_from(s.cache, provider));
      AV_TRY_ASSIGN(out.psd_raw, fetch_blob(provider, s.psd_raw));
      return doc::LayerContent{std::move(out)};
    }
    case K::Text: {
      doc::TextContent text;
      AV_TRY_ASSIGN(text, text_from_manifest(std::get<ContentM::Text>(m.value), provider));
      return doc::LayerContent{std::move(text)};
    }
    case K::Smart:
      break;
  }
  return core::Err{FormatError::unsupported("opening smart-object layers")};
}

FormatResult<doc::Layer> layer_from_manifest(const LayerM& m, TileBlobProvider& provider,
                                             LayerIdPolicy& policy, std::size_t depth) {
  doc::Layer layer;
  AV_TRY_ASSIGN(layer.content, content_from_manifest(m.content, provider, policy, depth));
  if (policy.keep_layer_ids) {
    layer.id = m.id;
    if (m.id > policy.largest_kept) policy.largest_kept = m.id;
  }
  layer.name = m.name;
  layer.visible = m.visible;
  layer.locks = m.locks;
  layer.blend = m.blend;
  layer.opacity = m.opacity;
  layer.fill_opacity = m.fill_opacity;
  layer.clipped = m.clipped;
  if (m.mask) {
    doc::Mask mask;
    AV_TRY_ASSIGN(mask.surface, surface_from_manifest(m.mask->surface, provider));
    mask.enabled = m.mask->enabled;
    mask.linked = m.mask->linked;
    mask.density = m.mask->density;
    mask.feather = m.mask->feather;
    layer.mask = std::move(mask);
  }
  layer.vector_mask = m.vector_mask;
  AV_TRY_ASSIGN(layer.effects, effects_from_manifest(m.effects, provider));
  layer.label = m.label;
  for (const auto& [key_text, blob] : m.psd_blocks) {
    std::array<std::uint8_t, 4> key{};
    AV_TRY_ASSIGN(key, decode_hex_key4(key_text));
    doc::PsdBlock block;
    block.key = std::uint32_t{key[0]} << 24 | std::uint32_t{key[1]} << 16 |
                std::uint32_t{key[2]} << 8 | key[3];
    AV_TRY_ASSIGN(block.data, fetch_blob(provider, blob));
    layer.psd_blocks.push_back(std::move(block));
  }
  layer.psd_id = m.psd_id;
  if (m.fill_cache) {
    raster::Surface s{m.fill_cache->surface.format};
    AV_TRY_ASSIGN(s, surface_from_manifest(m.fill_cache->surface, provider));
    layer.fill_cache = doc::FillCache{m.fill_cache->fill, std::move(s)};
  }
  layer.link_group = m.link_group;
  layer.excluded_channels = m.excluded_channels;
  layer.blend_if = m.blend_if;
  layer.advanced = m.advanced;
  if (m.video) {
    doc::VideoData v;
    for (const auto& frame : m.video->frames) {
      raster::Surface s{frame.format};
      AV_TRY_ASSIGN(s, surface_from_manifest(frame, provider));
      v.frames.push_back(std::move(s));
    }
    v.source = m.video->source;
    v.fps = m.video->fps;
    v.show_altered = m.video->show_altered;
    layer.video = std::move(v);
  }
  return layer;
}

FormatResult<doc::LayerComp> comp_from_manifest(const LayerCompM& m,
                                                TileBlobProvider& provider) {
  doc::LayerComp comp;
  comp.id = m.id;
  comp.name = m.name;
  comp.comment = m.comment;
  comp.apply_visibility = m.apply_visibility;
  comp.apply_position = m.apply_position;
  comp.apply_appearance = m.apply_appearance;
  for (const auto& s : m.states) {
    doc::CompState st;
    st.layer = s.layer;
    st.visible = s.visible.value_or(true);
    st.position = s.position;
    if (s.appearance) {
      doc::CompAppearance a;
      a.blend = s.appearance->blend;
      a.opacity = s.appearance->opacity;
      a.fill_opacity = s.appearance->fill_opacity;
      AV_TRY_ASSIGN(a.effects, effects_from_manifest(s.appearance->effects, provider));
      st.appearance = std::move(a);
    }
    comp.states.push_back(std::move(st));
  }
  return comp;
}

}  // namespace

FormatResult<raster::Surface> surface_from_manifest(const SurfaceM& m,
                                                    TileBlobProvider& provider) {
  std::vector<std::uint8_t> pixel;
  AV_TRY_ASSIGN(pixel, decode_hex(m.default_pixel));
  const std::size_t size = color::pixel_size(m.format);
  if (pixel.size() != size)
    return core::Err{FormatError::corrupt("default pixel has wrong size for its format")};
  std::vector<float> samples(color::sample_count(m.format));
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = color::decode_sample_f32(pixel, m.format.sample, i);
  raster::Surface surface = raster::surface_new_with_default(m.format, samples);
  const std::uint64_t tile_len = std::uint64_t{raster::kTilePixels} * size;
  for (const auto& ref : m.tiles) {
    if (ref.tx < -(1 << 23) || ref.tx >= (1 << 23) || ref.ty < -(1 << 23) || ref.ty >= (1 << 23))
      return core::Err{FormatError::corrupt("tile (" + std::to_string(ref.tx) + ", " +
                                  std::to_string(ref.ty) + ") is outside the coordinate range")};
    if (surface.find_tile(ref.tx, ref.ty))
      return core::Err{FormatError::corrupt("duplicate tile (" + std::to_string(ref.tx) + ", " +
                                  std::to_string(ref.ty) + ")")};
    std::vector<std::uint8_t> bytes;
    AV_TRY_ASSIGN(bytes, provider.load_tile(ref.hash, tile_len));
    surface.insert_tile(ref.tx, ref.ty, raster::TileBuffer::copy_of(bytes));
  }
  return surface;
}

FormatResult<doc::Document> manifest_to_document(TileBlobProvider& provider,
                                                 const Manifest& manifest,
                                                 LayerIdPolicy& policy) {
  const DocM& m = manifest.document;
  doc::Document d;
  d.id = m.id;
  d.name = m.name;
  // The model keeps sizes signed; a size beyond its range cannot be held.
  constexpr std::uint32_t kMaxSide = 0x7fffffff;
  if (m.size.width > kMaxSide || m.size.height > kMaxSide)
    return core::Err{FormatError::corrupt("document size out of range")};
  d.size = doc::Size{static_cast<std::int32_t>(m.size.width),
                     static_cast<std::int32_t>(m.size.height)};
  d.resolution_dpi = m.resolution_dpi;
  d.mode = m.mode;
  d.depth = m.depth;
  if (m.icc_profile) {
    SharedBytes icc;
    AV_TRY_ASSIGN(icc, provider.load_blob(*m.icc_profile));
    d.icc_profile = doc::SharedBytes{std::move(icc)};
  }
  d.layers.reserve(m.layers.size());
  for (const auto& lm : m.layers) {
    doc::Layer layer;
    AV_TRY_ASSIGN(layer, layer_from_manifest(lm, provider, policy, 0));
    d.layers.push_back(std::move(layer));
  }
  d.guides = m.guides;
  if (m.selection) {
    raster::Surface s{m.selection->format};
    AV_TRY_ASSIGN(s, surface_from_manifest(*m.selection, provider));
    d.selection = std::move(s);
  }
  d.global_light = m.global_light;
  d.work_path = m.work_path;
  d.clipping_path = m.clipping_path;
  d.color_table = m.color_table;
  d.duotone = m.duotone;
  for (const auto& c : m.layer_comps) {
    doc::LayerComp comp;
    AV_TRY_ASSIGN(comp, comp_from_manifest(c, provider));
    d.layer_comps.push_back(std::move(comp));
  }
  d.last_applied_comp = m.last_applied_comp;
  if (m.last_document_state) {
    doc::LayerComp comp;
    AV_TRY_ASSIGN(comp, comp_from_manifest(*m.last_document_state, provider));
    d.last_document_state = std::move(comp);
  }
  d.variables = m.variables;
  d.timeline = m.timeline;
  d.measurement = m.measurement;
  d.notes = m.notes;
  d.text_styles = m.text_styles;
  return d;
}

}  // namespace av::format
