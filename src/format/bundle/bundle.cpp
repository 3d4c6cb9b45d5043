// The bundle writer and the bundle readers.

#include "format/bundle/bundle.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/atomic_file.h"
#include "core/stack_thread.h"
#include "codecs/decode.h"
#include "codecs/encode.h"
#include "codecs/image.h"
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
      // stack.size() is this group's depth; a group past the limit may
      // exist only while it is empty.
      if (stack.size() > kBundleMaxGroupDepth) {
        if (!children->empty()) return true;
        continue;
      }
      stack.push_back({children, 0});
    }
  }
  return false;
}

std::span<const std::uint8_t> as_bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

std::span<const std::uint8_t> PendingEntry::bytes() const {
  if (kind == EntryKind::Tile) return tile.bytes();
  if (!blob) return {};
  return *blob;
}

FormatResult<std::vector<std::uint8_t>> encode_preview_png(const PreviewImage& image) {
  auto decoded = codecs::DecodedImage::from_raw(image.width, image.height,
                                                codecs::ChannelLayout::Rgba, codecs::SampleFormat::U8,
                                                image.pixels);
  if (!decoded.ok()) return core::Err{FormatError::unsupported("preview: " + decoded.error().to_string())};
  auto png = codecs::encode_image(decoded.value(), codecs::ImageFormat::Png, codecs::EncodeOptions{});
  if (!png.ok()) return core::Err{FormatError::unsupported("preview: " + png.error().to_string())};
  return std::move(png).value();
}

FormatResult<BundleParts> write_bundle(BundleStore& store, const doc::Document& document,
                                       const BundlePreviews& previews) {
  store.tile_key_cache.prune();
  if (groups_too_deep(document.layers)) return core::Err{FormatError::limit_exceeded(group_depth_text())};

  TileBlobTables tables;
  tables.tile_hash_cache = &store.tile_key_cache;

  Manifest manifest;
  manifest.format_version = kFormatVersion;
  manifest.generator = kGenerator;
  manifest.document = document_to_manifest(document, tables);

  BundleParts parts;
  if (previews.thumbnail) {
    std::vector<std::uint8_t> png;
    AV_TRY_ASSIGN(png, encode_preview_png(*previews.thumbnail));
    parts.previews.emplace_back("thumb.png", std::move(png));
    manifest.thumbnail = "thumb.png";
  }
  if (previews.composite) {
    std::vector<std::uint8_t> png;
    AV_TRY_ASSIGN(png, encode_preview_png(*previews.composite));
    parts.previews.emplace_back("composite/preview.png", std::move(png));
    manifest.composite = "composite/preview.png";
  }

  AV_TRY(write_manifest(manifest, parts.manifest));
  if (manifest_nesting_exceeds(parts.manifest))
    return core::Err{FormatError::limit_exceeded(nesting_text())};

  for (auto& [hash, tile] : tables.tiles)
    parts.pending.emplace("tiles/" + hash + ".zst", PendingEntry{EntryKind::Tile, tile.first, {}});
  for (auto& [hash, bytes] : tables.blobs)
    parts.pending.emplace("blobs/" + hash + ".zst", PendingEntry{EntryKind::Blob, {}, bytes});
  parts.stats.tiles = tables.tiles.size();
  parts.stats.blobs = tables.blobs.size();
  parts.stats.manifest_bytes = parts.manifest.size();
  return parts;
}

namespace {

using Job = const std::pair<const std::string, PendingEntry>*;
using Compressed = std::vector<std::pair<std::string, SharedBytes>>;

SharedBytes compress_entry(const PendingEntry& entry) {
  return std::make_shared<const std::vector<std::uint8_t>>(encode_zstd_entry(entry.bytes()));
}

// Each worker takes the next job from the shared counter until none is
// left; it writes only its own list.
void compress_worker_loop(const std::vector<Job>& jobs, std::atomic<std::size_t>& next,
                          Compressed& out) {
  for (;;) {
    const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
    if (i >= jobs.size()) return;
    out.emplace_back(jobs[i]->first, compress_entry(jobs[i]->second));
  }
}

constexpr std::size_t kWorkerStackBytes = 2 * 1024 * 1024;

FormatResult<std::unordered_map<std::string, SharedBytes>> compress_jobs(
    const std::vector<Job>& jobs, std::size_t max_workers) {
  std::size_t n = max_workers != 0 ? max_workers : std::thread::hardware_concurrency();
  n = std::min({n, kMaxCompressionWorkers, jobs.size()});
  std::vector<Compressed> lists(std::max<std::size_t>(n, 1));
  std::atomic<std::size_t> next{0};
  bool failed = false;
  if (n <= 1) {
    compress_worker_loop(jobs, next, lists[0]);
  } else {
    std::vector<core::StackThread> workers;
    workers.reserve(n);
    for (std::size_t w = 0; w < n; ++w) {
      auto started = core::StackThread::start(
          "bundle-zstd", kWorkerStackBytes,
          [&jobs, &next, &list = lists[w]] { compress_worker_loop(jobs, next, list); });
      // A worker that cannot start leaves its share to the others; the
      // calling thread below takes whatever is left.
      if (started.ok()) workers.push_back(std::move(started).value());
    }
    for (auto& w : workers) failed |= w.join();
    if (workers.size() < n) compress_worker_loop(jobs, next, lists[0]);
  }
  if (failed) return core::Err{FormatError(core::IoError{0, "compression worker panicked"})};
  std::unordered_map<std::string, SharedBytes> results;
  results.reserve(jobs.size());
  for (auto& list : lists)
    for (auto& [name, bytes] : list) results.emplace(std::move(name), std::move(bytes));
  return results;
}

}  // namespace

FormatResult<std::pair<std::vector<std::uint8_t>, SaveStats>> write_bundle_archive(
    BundleStore& store, const doc::Document& document, const BundlePreviews& previews,
    std::size_t max_workers) {
  BundleParts parts;
  AV_TRY_ASSIGN(parts, write_bundle(store, document, previews));

  ZipWriter zip;
  AV_TRY(zip_add_stored(zip, "manifest.json", as_bytes(parts.manifest)));
  for (const auto& [name, png] : parts.previews) AV_TRY(zip_add_stored(zip, name, png));

  std::vector<Job> jobs;
  for (const auto& entry : parts.pending)
    if (!store.compressed_cache.contains(entry.first)) jobs.push_back(&entry);
  std::unordered_map<std::string, SharedBytes> results;
  AV_TRY_ASSIGN(results, compress_jobs(jobs, max_workers));

  SaveStats stats = parts.stats;
  std::unordered_map<std::string, SharedBytes> cache;
  cache.reserve(parts.pending.size());
  for (const auto& [name, entry] : parts.pending) {
    SharedBytes bytes;
    if (auto it = store.compressed_cache.find(name); it != store.compressed_cache.end()) {
      bytes = it->second;
      if (entry.kind == EntryKind::Tile) ++stats.tiles_reused;
    } else {
      ++(entry.kind == EntryKind::Tile ? stats.tiles_written : stats.blobs_written);
      auto r = results.find(name);
      bytes = r != results.end() ? std::move(r->second) : compress_entry(entry);
    }
    AV_TRY(zip_add_stored(zip, name, *bytes));
    cache.emplace(name, std::move(bytes));
  }
  std::vector<std::uint8_t> archive;
  AV_TRY_ASSIGN(archive, zip_finish(std::move(zip)));
  store.compressed_cache = std::move(cache);
  return std::make_pair(std::move(archive), stats);
}

FormatResult<std::vector<std::uint8_t>> encode_bundle(const doc::Document& document,
                                                      const BundlePreviews& previews) {
  BundleStore store;
  std::pair<std::vector<std::uint8_t>, SaveStats> out;
  AV_TRY_ASSIGN(out, write_bundle_archive(store, document, previews));
  return std::move(out.first);
}

FormatResult<core::Done> save_bundle_path(const doc::Document& document, const std::string& path,
                                          const BundlePreviews& previews) {
  std::vector<std::uint8_t> bytes;
  AV_TRY_ASSIGN(bytes, encode_bundle(document, previews));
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
