// The bundle writer and the bundle readers.

#include "format/bundle/bundle.h"

#include <sys/stat.h>

#include <atomic>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/atomic_file.h"
#include "core/parallel.h"
#include "core/whole_file.h"
#include "doc/layer.h"
#include "format/content.h"
#include "format/manifest/manifest_text.h"
#include "format/zip.h"
#include "json/value.h"

namespace av::format {

namespace {

constexpr std::uint32_t kFormatVersion = 1;
constexpr const char* kGenerator = "ambervale-format 0.4.2";

std::string group_depth_text() {
  return "layer groups nested deeper than " + std::to_string(kBundleMaxGroupDepth);
}

std::string nesting_text() {
  return "manifest JSON nested deeper than " + std::to_string(kManifestMaxNesting) + " levels";
}

// Whether groups nest deeper than the limit. The walk keeps an explicit
// stack and never goes below the first level past the limit, so a tree of
// any depth is checked in bounded time and stack.
bool groups_too_deep(const std::vector<doc::Layer>& roots) {
  struct Frame {
    const std::vector<doc::Layer>* list;
    std::size_t next;
  };
  std::vector<Frame> stack{{&roots, 0}};
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.list->size()) {
      stack.pop_back();
      continue;
    }
    const doc::Layer& layer = (*top.list)[top.next++];
    if (const auto* children = layer.content.children()) {
      // stack.size() groups enclose this one's children.
      if (stack.size() > kBundleMaxGroupDepth) return true;
      stack.push_back({children, 0});
    }
  }
  return false;
}

// The content kinds this writer does not store yet.
const char* unsupported_kind(const std::vector<doc::Layer>& roots) {
  std::vector<const std::vector<doc::Layer>*> lists{&roots};
  while (!lists.empty()) {
    const auto* list = lists.back();
    lists.pop_back();
    for (const auto& layer : *list) {
      switch (layer.content.kind()) {
        case doc::LayerContent::Kind::Text:
          return "saving text layers";
        default:
          break;
      }
      if (const auto* children = layer.content.children()) lists.push_back(children);
    }
  }
  return nullptr;
}

std::span<const std::uint8_t> as_bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

FormatResult<std::vector<std::uint8_t>> encode_bundle(const doc::Document& document,
                                                      const BundleWriteOptions& options) {
  if (options.tile_hash_cache) options.tile_hash_cache->prune();
  if (groups_too_deep(document.layers)) return core::Err{FormatError::limit_exceeded(group_depth_text())};
  if (const char* what = unsupported_kind(document.layers)) return core::Err{FormatError::unsupported(what)};

  TileBlobTables tables;
  tables.tile_hash_cache = options.tile_hash_cache;

  Manifest manifest;
  manifest.format_version = kFormatVersion;
  manifest.generator = kGenerator;
  manifest.document = document_to_manifest(document, tables);

  std::string text;
  AV_TRY(write_manifest(manifest, text));
  if (manifest_nesting_exceeds(text)) return core::Err{FormatError::limit_exceeded(nesting_text())};

  // Tiles compress in parallel into slots fixed by hash order, so the
  // archive's bytes do not depend on how the work was split.
  std::vector<const std::pair<const std::string, std::pair<raster::TileBuffer, color::PixelFormat>>*>
      tiles;
  tiles.reserve(tables.tiles.size());
  for (const auto& entry : tables.tiles) tiles.push_back(&entry);
  std::vector<std::vector<std::uint8_t>> compressed(tiles.size());
  core::parallel_for(tiles.size(), [&](std::size_t i) {
    compressed[i] = encode_zstd_entry(tiles[i]->second.first.bytes());
  });

  ZipWriter zip;
  AV_TRY(zip_add_stored(zip, "manifest.json", as_bytes(text)));
  for (std::size_t i = 0; i < tiles.size(); ++i)
    AV_TRY(zip_add_stored(zip, "tiles/" + tiles[i]->first + ".zst", compressed[i]));
  for (const auto& [hash, bytes] : tables.blobs)
    AV_TRY(zip_add_stored(zip, "blobs/" + hash + ".zst", encode_zstd_entry(*bytes)));
  return zip_finish(std::move(zip));
}

FormatResult<core::Done> save_bundle_path(const doc::Document& document, const std::string& path,
                                          const BundleWriteOptions& options) {
  std::vector<std::uint8_t> bytes;
  AV_TRY_ASSIGN(bytes, encode_bundle(document, options));
  AV_TRY(core::write_file_atomic(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  return core::Done{};
}

// ---- reading ----

namespace {

FormatResult<LayerM> rebuild_layer(json::Value value);

// Children are taken out of each layer's value before the layer record is
// read, so the typed reader never descends the group tree; the recursion
// here is one call per group level, bounded by the nesting pre-scan.
FormatResult<std::vector<LayerM>> rebuild_layers(json::Value::Array values) {
  std::vector<LayerM> out;
  out.reserve(values.size());
  for (auto& value : values) {
    LayerM layer;
    AV_TRY_ASSIGN(layer, rebuild_layer(std::move(value)));
    out.push_back(std::move(layer));
  }
  return out;
}

FormatResult<LayerM> rebuild_layer(json::Value value) {
  json::Value::Array children_values;
  if (json::Value* content = value.find("content"))
    if (json::Value* children = content->find("children"))
      if (auto* array = children->array_if()) children_values = std::exchange(*array, {});
  std::vector<LayerM> children;
  AV_TRY_ASSIGN(children, rebuild_layers(std::move(children_values)));
  LayerM layer;
  AV_TRY_ASSIGN(layer, manifest_read_layer(std::move(value)));
  if (auto* group = std::get_if<ContentM::Group>(&layer.content.value))
    group->children = std::move(children);
  return layer;
}

}  // namespace

FormatResult<Manifest> read_manifest(const EntrySource& entries, std::uint64_t max_entry_bytes) {
  std::vector<std::uint8_t> bytes;
  AV_TRY_ASSIGN(bytes, entries.read("manifest.json", max_entry_bytes));
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (manifest_nesting_exceeds(text)) return core::Err{FormatError::limit_exceeded(nesting_text())};
  json::Value value;
  AV_TRY_ASSIGN(value, parse_manifest_json(text));

  const json::Value* version = value.is_object() ? value.find("format_version") : nullptr;
  if (!version || !version->is_u64())
    return core::Err{FormatError::corrupt("manifest has no format_version")};
  const std::uint64_t found = version->as_u64();
  if (found > std::numeric_limits<std::uint32_t>::max())
    return core::Err{FormatError::corrupt("format_version out of range")};
  if (found == 0) return core::Err{FormatError::corrupt("format_version 0 is invalid")};
  if (found > kFormatVersion)
    return core::Err{FormatError(FormatError::NewerVersion{static_cast<std::uint32_t>(found), kFormatVersion})};

  json::Value::Array layer_values;
  if (json::Value* document = value.find("document"))
    if (json::Value* layers = document->find("layers"))
      if (auto* array = layers->array_if()) layer_values = std::exchange(*array, {});

  Manifest manifest;
  AV_TRY_ASSIGN(manifest, read_manifest_record(std::move(value)));
  AV_TRY_ASSIGN(manifest.document.layers, rebuild_layers(std::move(layer_values)));
  return manifest;
}

namespace {

// Ids further above the counter than this are not kept: the layers take
// fresh ones instead, so a file cannot use up the id space.
constexpr std::uint64_t kMaxKeptIdJump = 10'000'000;

}  // namespace

FormatResult<doc::Document> read_bundle_document(const EntrySource& entries,
                                                 BundleReadOptions options) {
  Manifest manifest;
  AV_TRY_ASSIGN(manifest, read_manifest(entries, options.max_entry_bytes));
  TileBlobProvider provider(entries, options);
  LayerIdPolicy policy{options.keep_layer_ids, 0, {}};
  doc::Document document;
  AV_TRY_ASSIGN(document, manifest_to_document(provider, manifest, policy));
  if (!options.keep_layer_ids) return document;
  const std::uint64_t next = doc::next_layer_id();
  if (policy.largest_kept < next) return document;
  if (policy.largest_kept - next > kMaxKeptIdJump) {
    options.keep_layer_ids = false;
    return read_bundle_document(entries, options);
  }
  doc::raise_layer_id_counter(policy.largest_kept);
  return document;
}

FormatResult<doc::Document> open_bundle_bytes(std::span<const std::uint8_t> bytes,
                                              BundleReadOptions options) {
  ZipArchive archive;
  AV_TRY_ASSIGN(archive, zip_parse(bytes));
  const ZipEntrySource entries(std::move(archive));
  return read_bundle_document(entries, options);
}

FormatResult<doc::Document> open_bundle_path(const std::string& path,
                                             BundleReadOptions options) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    const FolderEntrySource entries(path);
    return read_bundle_document(entries, options);
  }
  std::vector<std::uint8_t> bytes;
  AV_TRY_ASSIGN(bytes, core::read_whole_file(path));
  return open_bundle_bytes(bytes, options);
}

}  // namespace av::format
