#pragma once
// Saving a document as a native bundle and opening one: the conversion of
// layers, surfaces and comps into manifest records (each distinct tile and
// blob stored once under its content hash) and back, the writer of the ZIP
// archive and the readers of an archive in memory or a bundle on disk.

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "doc/document.h"
#include "format/manifest/layer_records.h"
#include "format/tile_store.h"

namespace av::format {

// ---- saving-side conversion ----

[[nodiscard]] SurfaceM surface_to_manifest(const raster::Surface& surface,
                                           TileBlobTables& tables);
[[nodiscard]] LayerM layer_to_manifest(const doc::Layer& layer, TileBlobTables& tables);
[[nodiscard]] LayerCompM layer_comp_to_manifest(const doc::LayerComp& comp,
                                                TileBlobTables& tables);
// The document record with every part of the document; tiles and blobs go
// into the tables.
[[nodiscard]] DocM document_to_manifest(const doc::Document& document, TileBlobTables& tables);

// ---- reading-side conversion ----

// Which ids the layers take: those stored in the file (the largest one kept
// is tracked), or fresh ones.
// Every stored layer id maps to the id its layer took (itself when kept; with
// two layers stored under one id, the one converted last).
struct LayerIdPolicy {
  bool keep_layer_ids = true;
  std::uint64_t largest_kept = 0;
  std::unordered_map<std::uint64_t, std::uint64_t> layer_id_map;
};

[[nodiscard]] FormatResult<raster::Surface> surface_from_manifest(const SurfaceM& m,
                                                                  TileBlobProvider& provider);
[[nodiscard]] FormatResult<doc::Document> manifest_to_document(TileBlobProvider& provider,
                                                               const Manifest& manifest,
                                                               LayerIdPolicy& policy);

// ---- the bundle ----

// Deepest group nesting a bundle holds.
inline constexpr std::size_t kBundleMaxGroupDepth = 100;

struct BundleWriteOptions {
  // Hashes of tiles kept from one save to the next; may be null.
  TileHashCache* tile_hash_cache = nullptr;
};

// The bundle's bytes; nothing is produced on failure.
[[nodiscard]] FormatResult<std::vector<std::uint8_t>> encode_bundle(
    const doc::Document& document, const BundleWriteOptions& options = {});

// encode_bundle written to `path` through the atomic file write.
[[nodiscard]] FormatResult<core::Done> save_bundle_path(const doc::Document& document,
                                                        const std::string& path,
                                                        const BundleWriteOptions& options = {});

// "manifest.json" of a bundle: nesting pre-scan, parse, version rules and
// the layer tree rebuilt one level at a time.
[[nodiscard]] FormatResult<Manifest> read_manifest(const EntrySource& entries,
                                                   std::uint64_t max_entry_bytes);

[[nodiscard]] FormatResult<doc::Document> read_bundle_document(const EntrySource& entries,
                                                               BundleReadOptions options);

[[nodiscard]] FormatResult<doc::Document> open_bundle_bytes(std::span<const std::uint8_t> bytes,
                                                            BundleReadOptions options = {});

// A folder (not a symbolic link) is read as an unpacked bundle; anything
// else as a ZIP file.
[[nodiscard]] FormatResult<doc::Document> open_bundle_path(const std::string& path,
                                                           BundleReadOptions options = {});

}  // namespace av::format
