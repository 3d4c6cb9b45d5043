// The conversion between the document model and the manifest records, in
// both directions. Saving never fails: tiles and blobs go into the writer's
// tables under their content hash. Reading fetches them through the
// provider, within its limits, and fails on the first bad record.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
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

MaskM mask_to_manifest(const doc::Mask& k, TileBlobTables& tables) {
  return MaskM{surface_to_manifest(k.surface, tables), k.enabled, k.linked, k.density, k.feather};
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
    case K::Smart: {
      const auto& s = std::get<doc::SmartContent>(content.value);
      ContentM::Smart out;
      if (const auto* e = std::get_if<doc::SmartSource::Embedded>(&s.source.source)) {
        out.source.value = SmartSourceM::Embedded{e->file_name, intern_blob(tables, e->data.ptr())};
      } else {
        out.source.value =
            SmartSourceM::Linked{std::get<doc::SmartSource::Linked>(s.source.source).path};
      }
      out.transform = s.transform;
      out.smart_filters = s.smart_filters;
      out.cache = optional_surface(s.cache, tables);
      out.psd_raw = blob_key(tables, s.psd_raw);
      out.filters_enabled = s.filters_enabled;
      if (s.filter_mask) out.filter_mask = mask_to_manifest(*s.filter_mask, tables);
      out.warp = s.warp;
      out.stack_mode = s.stack_mode;
      if (s.perspective) {
        std::array<double, 9> rows{};
        for (std::size_t r = 0; r < 3; ++r)
          for (std::size_t c = 0; c < 3; ++c) rows[r * 3 + c] = (*s.perspective)[r][c];
        out.perspective = rows;
      }
      return ContentM{std::move(out)};
    }
    case K::Text:
      return ContentM{text_to_manifest(std::get<doc::TextContent>(content.value), tables)};
  }
  // Not reached: every kind is handled above.
  return ContentM{ContentM::Raster{}};
}

ChannelM channel_to_manifest(const doc::Channel& c, TileBlobTables& tables) {
  ChannelM m;
  m.name = c.name;
  m.surface = surface_to_manifest(c.surface, tables);
  // A spot channel's ink is its colour at its solidity.
  if (c.spot) m.spot = SpotInk{c.color, c.opacity};
  m.color = c.color;
  m.opacity = c.opacity;
  m.indicates = c.indicates;
  return m;
}

std::string key4_hex(const std::array<std::uint8_t, 4>& key) { return hex_encode(key); }

MetadataM metadata_to_manifest(const doc::Metadata& md, TileBlobTables& tables) {
  MetadataM m;
  m.xmp = md.xmp;
  m.exif = blob_key(tables, md.exif);
  m.text = md.text;
  for (const auto& r : md.psd_resources)
    m.psd_resources.emplace_back(r.id, r.name, intern_blob(tables, r.data.ptr()));
  for (const auto& b : md.psd_global_blocks)
    m.psd_global_blocks.emplace_back(key4_hex(b.signature), key4_hex(b.key),
                                     intern_blob(tables, b.data.ptr()));
  return m;
}

SliceM slice_to_manifest(const doc::Slice& s) {
  SliceM m;
  m.id = s.id;
  m.groupId = s.groupId;
  m.origin = s.layer ? SliceOriginM::Layer
                     : s.origin == doc::SliceOrigin::Auto ? SliceOriginM::Auto
                                                          : SliceOriginM::User;
  m.layer = s.layer;
  m.name = s.name;
  m.rect = s.rect;
  m.kind = s.kind;
  m.url = s.url;
  m.target = s.target;
  m.message = s.message;
  m.alt = s.alt;
  m.cellTextIsHtml = s.cellTextIsHtml;
  m.cellText = s.cellText;
  m.horizontalAlign = s.horizontalAlign;
  m.verticalAlign = s.verticalAlign;
  m.background = s.background;
  m.outsets = s.outsets;
  return m;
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
  if (layer.mask) m.mask = mask_to_manifest(*layer.mask, tables);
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

DocM document_to_manifest(const doc::Document& document, TileBlobTables& tables) {
  DocM m;
  m.id = document.id;
  m.name = document.name;
  m.size = SizeM{static_cast<std::uint32_t>(document.size.width),
                 static_cast<std::uint32_t>(document.size.height)};
  m.resolution_dpi = document.resolution_dpi;
  m.mode = document.mode;
  m.depth = document.depth;
  m.icc_profile = blob_key(tables, document.icc_profile);
  m.layers.reserve(document.layers.size());
  for (const auto& layer : document.layers) m.layers.push_back(layer_to_manifest(layer, tables));
  for (const auto& c : document.channels) m.channels.push_back(channel_to_manifest(c, tables));
  m.guides = document.guides;
  m.selection = optional_surface(document.selection, tables);
  m.metadata = metadata_to_manifest(document.metadata, tables);
  m.global_light = document.global_light;
  for (const auto& p : document.paths)
    m.paths.push_back(NamedPathM{p.name, p.path, blob_key(tables, p.psd_raw)});
  m.work_path = document.work_path;
  m.clipping_path = document.clipping_path;
  if (document.quick_mask) m.quick_mask = channel_to_manifest(*document.quick_mask, tables);
  for (const auto& p : document.patterns)
    m.patterns.push_back(
        PatternM{p.id, p.name, p.width, p.height, surface_to_manifest(p.surface, tables)});
  m.color_table = document.color_table;
  m.duotone = document.duotone;
  for (const auto& comp : document.layer_comps)
    m.layer_comps.push_back(layer_comp_to_manifest(comp, tables));
  m.last_applied_comp = document.last_applied_comp;
  if (document.last_document_state)
    m.last_document_state = layer_comp_to_manifest(*document.last_document_state, tables);
  m.variables = document.variables;
  m.timeline = document.timeline;
  m.measurement = document.measurement;
  m.notes = document.notes;
  m.text_styles = document.text_styles;
  m.slices.groupName = document.slices.groupName;
  for (const auto& slice : document.slices.list) m.slices.list.push_back(slice_to_manifest(slice));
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

FormatResult<doc::Mask> mask_from_manifest(const MaskM& m, TileBlobProvider& provider) {
  doc::Mask mask;
  AV_TRY_ASSIGN(mask.surface, surface_from_manifest(m.surface, provider));
  mask.enabled = m.enabled;
  mask.linked = m.linked;
  mask.density = m.density;
  mask.feather = m.feather;
  return mask;
}

// A mesh is usable when each knot list runs from exactly 0 to exactly 1,
// strictly increasing, with at least two knots, and the control points are
// finite and as many as the knots call for.
bool mesh_is_sound(const doc::BezierMesh& mesh) {
  const auto knots_ok = [](const std::vector<double>& k) {
    if (k.size() < 2 || k.front() != 0.0 || k.back() != 1.0) return false;
    for (std::size_t i = 1; i < k.size(); ++i)
      if (!(k[i] > k[i - 1])) return false;
    return true;
  };
  if (!knots_ok(mesh.us) || !knots_ok(mesh.vs)) return false;
  // Both lists are short enough here for the product not to overflow: each
  // knot is a distinct double read from the manifest.
  const std::uint64_t across = 3 * std::uint64_t{mesh.us.size()} - 2;
  const std::uint64_t down = 3 * std::uint64_t{mesh.vs.size()} - 2;
  if (across > std::numeric_limits<std::uint32_t>::max() ||
      down > std::numeric_limits<std::uint32_t>::max() || mesh.points.size() != across * down)
    return false;
  for (const auto& p : mesh.points)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

FormatResult<doc::LayerContent> smart_from_manifest(const ContentM::Smart& m,
                                                    TileBlobProvider& provider) {
  doc::SmartContent out;
  if (const auto* e = std::get_if<SmartSourceM::Embedded>(&m.source.value)) {
    doc::SmartSource::Embedded embedded;
    embedded.file_name = e->file_name;
    AV_TRY_ASSIGN(embedded.data, fetch_blob(provider, e->blob));
    out.source.source = std::move(embedded);
  } else {
    out.source.source =
        doc::SmartSource::Linked{std::get<SmartSourceM::Linked>(m.source.value).path};
  }
  out.smart_filters = m.smart_filters;
  AV_TRY_ASSIGN(out.cache, optional_surface_from(m.cache, provider));
  AV_TRY_ASSIGN(out.psd_raw, fetch_blob(provider, m.psd_raw));
  if (m.filter_mask) AV_TRY_ASSIGN(out.filter_mask, mask_from_manifest(*m.filter_mask, provider));
  // Unsound geometry is dropped rather than refusing the whole document.
  if (m.warp && (!m.warp->mesh || mesh_is_sound(*m.warp->mesh))) out.warp = m.warp;
  if (m.perspective && std::all_of(m.perspective->begin(), m.perspective->end(),
                                   [](double v) { return std::isfinite(v); })) {
    std::array<std::array<double, 3>, 3> rows{};
    for (std::size_t r = 0; r < 3; ++r)
      for (std::size_t c = 0; c < 3; ++c) rows[r][c] = (*m.perspective)[r * 3 + c];
    out.perspective = rows;
  }
  out.transform = m.transform;
  out.filters_enabled = m.filters_enabled;
  out.stack_mode = m.stack_mode;
  return doc::LayerContent{std::move(out)};
}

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
      const auto& g = std::get<ContentM::Group>(m.value);
      // A group at the deepest level loads only while it is empty.
      if (depth >= kBundleMaxGroupDepth && !g.children.empty())
        return core::Err{FormatError::limit_exceeded("layer groups nested deeper than " +
                                           std::to_string(kBundleMaxGroupDepth))};
      doc::GroupContent out;
      out.children.reserve(g.children.size());
      for (const auto& child : g.children) {
        auto layer = layer_from_manifest(child, provider, policy, depth + 1);
        if (!layer.ok()) return core::Err{std::move(layer).error()};
        out.children.push_back(std::move(layer).value());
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
      return smart_from_manifest(std::get<ContentM::Smart>(m.value), provider);
  }
  // Not reached: every kind is handled above.
  return core::Err{FormatError::corrupt("unknown layer content")};
}

FormatResult<doc::Layer> layer_from_manifest(const LayerM& m, TileBlobProvider& provider,
                                             LayerIdPolicy& policy, std::size_t depth) {
  doc::LayerContent content;
  AV_TRY_ASSIGN(content, content_from_manifest(m.content, provider, policy, depth));
  // Children take their ids before their group.
  const doc::LayerId id = policy.keep_layer_ids ? m.id : doc::next_layer_id();
  if (policy.keep_layer_ids && m.id > policy.largest_kept) policy.largest_kept = m.id;
  policy.layer_id_map.insert_or_assign(m.id, id);
  doc::Layer layer(id, std::move(content));
  layer.name = m.name;
  layer.visible = m.visible;
  layer.locks = m.locks;
  layer.blend = m.blend;
  layer.opacity = m.opacity;
  layer.fill_opacity = m.fill_opacity;
  layer.clipped = m.clipped;
  if (m.mask) AV_TRY_ASSIGN(layer.mask, mask_from_manifest(*m.mask, provider));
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

// A stored id that no loaded layer had becomes a value with its top bit set,
// which no layer id has: the state stays in the comp and names no layer.
doc::LayerId repoint_comp_layer(const LayerIdPolicy& policy, std::uint64_t stored) {
  if (auto it = policy.layer_id_map.find(stored); it != policy.layer_id_map.end())
    return it->second;
  return ~std::min<std::uint64_t>(stored, std::numeric_limits<std::int64_t>::max());
}

FormatResult<doc::LayerComp> comp_from_manifest(const LayerCompM& m, TileBlobProvider& provider,
                                                const LayerIdPolicy& policy) {
  doc::LayerComp comp;
  comp.id = m.id;
  comp.name = m.name;
  comp.comment = m.comment;
  comp.apply_visibility = m.apply_visibility;
  comp.apply_position = m.apply_position;
  comp.apply_appearance = m.apply_appearance;
  for (const auto& s : m.states) {
    doc::CompState st;
    st.layer = repoint_comp_layer(policy, s.layer);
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

FormatResult<doc::Channel> channel_from_manifest(const ChannelM& m, TileBlobProvider& provider) {
  doc::Channel c;
  c.name = m.name;
  AV_TRY_ASSIGN(c.surface, surface_from_manifest(m.surface, provider));
  c.color = m.color;
  c.opacity = m.opacity;
  c.spot = m.spot.has_value();
  c.indicates = m.indicates;
  return c;
}

FormatResult<std::array<std::uint8_t, 4>> key4(const std::string& text) {
  return decode_hex_key4(text);
}

FormatResult<doc::Metadata> metadata_from_manifest(const MetadataM& m,
                                                   TileBlobProvider& provider) {
  doc::Metadata md;
  md.xmp = m.xmp;
  AV_TRY_ASSIGN(md.exif, fetch_blob(provider, m.exif));
  md.text = m.text;
  for (const auto& [id, name, blob] : m.psd_resources) {
    doc::PsdResource r;
    r.id = id;
    r.name = name;
    AV_TRY_ASSIGN(r.data, fetch_blob(provider, blob));
    md.psd_resources.push_back(std::move(r));
  }
  for (const auto& [signature, key, blob] : m.psd_global_blocks) {
    doc::PsdGlobalBlock b;
    AV_TRY_ASSIGN(b.signature, key4(signature));
    AV_TRY_ASSIGN(b.key, key4(key));
    AV_TRY_ASSIGN(b.data, fetch_blob(provider, blob));
    md.psd_global_blocks.push_back(std::move(b));
  }
  return md;
}

// A layer slice whose layer was not loaded becomes a plain user slice.
doc::Slice slice_from_manifest(const SliceM& m, const LayerIdPolicy& policy) {
  doc::Slice s;
  s.id = m.id;
  s.groupId = m.groupId;
  // The model keeps a layer slice as a user slice that names its layer.
  s.origin = m.origin == SliceOriginM::Auto ? doc::SliceOrigin::Auto : doc::SliceOrigin::User;
  if (m.layer) {
    if (auto it = policy.layer_id_map.find(*m.layer); it != policy.layer_id_map.end())
      s.layer = it->second;
  }
  s.name = m.name;
  s.rect = m.rect;
  s.kind = m.kind;
  s.url = m.url;
  s.target = m.target;
  s.message = m.message;
  s.alt = m.alt;
  s.cellTextIsHtml = m.cellTextIsHtml;
  s.cellText = m.cellText;
  s.horizontalAlign = m.horizontalAlign;
  s.verticalAlign = m.verticalAlign;
  s.background = m.background;
  s.outsets = m.outsets;
  return s;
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
    raster::TileBuffer tile;
    AV_TRY_ASSIGN(tile, provider.load_shared_tile(ref.hash, tile_len));
    surface.insert_tile(ref.tx, ref.ty, std::move(tile));
  }
  return surface;
}

FormatResult<doc::Document> manifest_to_document(TileBlobProvider& provider,
                                                 const Manifest& manifest,
                                                 LayerIdPolicy& policy) {
  const DocM& m = manifest.document;
  doc::Document d;
  // The model keeps sizes signed; a size beyond its range cannot be held.
  constexpr std::uint32_t kMaxSide = 0x7fffffff;
  if (m.size.width > kMaxSide || m.size.height > kMaxSide)
    return core::Err{FormatError::corrupt("document size out of range")};

  // Layers first, so that every stored id is known before comps and slices
  // are pointed at the loaded layers.
  d.layers.reserve(m.layers.size());
  for (const auto& lm : m.layers) {
    // Taken out of the result directly: a default layer would draw an id.
    auto layer = layer_from_manifest(lm, provider, policy, 0);
    if (!layer.ok()) return core::Err{std::move(layer).error()};
    d.layers.push_back(std::move(layer).value());
  }
  for (const auto& c : m.channels) {
    doc::Channel channel;
    AV_TRY_ASSIGN(channel, channel_from_manifest(c, provider));
    d.channels.push_back(std::move(channel));
  }
  if (m.quick_mask) AV_TRY_ASSIGN(d.quick_mask, channel_from_manifest(*m.quick_mask, provider));
  AV_TRY_ASSIGN(d.metadata, metadata_from_manifest(m.metadata, provider));
  for (const auto& p : m.paths) {
    doc::NamedPath path{p.name, p.path, {}};
    AV_TRY_ASSIGN(path.psd_raw, fetch_blob(provider, p.psd_raw));
    d.paths.push_back(std::move(path));
  }
  for (const auto& p : m.patterns) {
    doc::Pattern pattern{p.id, p.name, p.width, p.height, raster::Surface{p.surface.format}};
    AV_TRY_ASSIGN(pattern.surface, surface_from_manifest(p.surface, provider));
    d.patterns.push_back(std::move(pattern));
  }
  for (const auto& c : m.layer_comps) {
    doc::LayerComp comp;
    AV_TRY_ASSIGN(comp, comp_from_manifest(c, provider, policy));
    d.layer_comps.push_back(std::move(comp));
  }
  if (m.last_document_state)
    AV_TRY_ASSIGN(d.last_document_state,
                  comp_from_manifest(*m.last_document_state, provider, policy));
  d.slices.groupName = m.slices.groupName;
  for (const auto& slice : m.slices.list)
    d.slices.list.push_back(slice_from_manifest(slice, policy));

  if (policy.keep_layer_ids) {
    d.id = m.id;
    if (m.id > policy.largest_kept) policy.largest_kept = m.id;
  } else {
    d.id = doc::next_layer_id();
  }

  d.name = m.name;
  d.size = doc::Size{static_cast<std::int32_t>(m.size.width),
                     static_cast<std::int32_t>(m.size.height)};
  d.resolution_dpi = m.resolution_dpi;
  d.mode = m.mode;
  d.depth = m.depth;
  AV_TRY_ASSIGN(d.icc_profile, fetch_blob(provider, m.icc_profile));
  d.guides = m.guides;
  AV_TRY_ASSIGN(d.selection, optional_surface_from(m.selection, provider));
  d.global_light = m.global_light;
  d.work_path = m.work_path;
  d.clipping_path = m.clipping_path;
  d.color_table = m.color_table;
  d.duotone = m.duotone;
  d.last_applied_comp = m.last_applied_comp;
  d.variables = m.variables;
  d.timeline = m.timeline;
  d.measurement = m.measurement;
  d.notes = m.notes;
  d.text_styles = m.text_styles;
  return d;
}

}  // namespace av::format
