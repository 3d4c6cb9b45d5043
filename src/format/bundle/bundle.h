#pragma once
// Saving a document as a native bundle and opening one: the conversion of
// layers, surfaces and comps into manifest records (each distinct tile and
// blob stored once under its content hash) and back, the writer of the ZIP
// archive and the readers of an archive in memory or a bundle on disk.

#include <cstdint>
#include <map>
#include <optional>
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

// An 8-bit RGBA image, 4 bytes per pixel, rows top-down.
struct PreviewImage {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The optional previews of a save: a thumbnail ("thumb.png") and a larger
// composite ("composite/preview.png").
struct BundlePreviews {
  std::optional<PreviewImage> thumbnail;
  std::optional<PreviewImage> composite;
};

// The counters of one save.
struct SaveStats {
  std::uint64_t tiles = 0;  // distinct tile entries
  std::uint64_t tiles_written = 0;
  std::uint64_t tiles_reused = 0;
  std::uint64_t blobs = 0;  // distinct blob entries
  std::uint64_t blobs_written = 0;
  std::uint64_t files_removed = 0;
  std::uint64_t manifest_bytes = 0;

  friend bool operator==(const SaveStats&, const SaveStats&) = default;
};

// What the folder writer knows of a folder it wrote: each file it wrote or
// verified, with the size and time it had then.
struct StoredFile {
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // nanoseconds since 1970
  std::uint64_t generation = 0;
};
struct FolderState {
  std::string dir;  // canonical
  std::map<std::string, StoredFile> files;
  std::uint64_t generation = 0;
};

// A document's save state kept from one save to the next by the caller
// (borrowed by one save at a time): tile hashes, the compressed entries of
// the last archive save and the folder state of the last folder save.
struct BundleStore {
  TileHashCache tile_key_cache;
  std::unordered_map<std::string, SharedBytes> compressed_cache;  // entry name -> frame
  std::uint64_t reverify_budget_bytes = 16777216;
  std::optional<FolderState> folder;
};

enum class EntryKind : std::uint8_t { Tile, Blob };

// A tile or blob entry still to be compressed; it shares the document's
// bytes, so it stays valid when the document changes.
struct PendingEntry {
  EntryKind kind = EntryKind::Tile;
  raster::TileBuffer tile;  // for a tile
  SharedBytes blob;         // for a blob
  std::span<const std::uint8_t> bytes() const;
};

// Everything a bundle holds before compression.
struct BundleParts {
  std::string manifest;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> previews;
  std::map<std::string, PendingEntry> pending;  // by entry name: blobs, then tiles
  SaveStats stats;
};

// The PNG of a preview; Unsupported "preview: <codec error>" on failure.
[[nodiscard]] FormatResult<std::vector<std::uint8_t>> encode_preview_png(const PreviewImage& image);

// Every check that can refuse a save, then the manifest's bytes, the previews
// and the entries to store. No file is touched.
[[nodiscard]] FormatResult<BundleParts> write_bundle(BundleStore& store,
                                                     const doc::Document& document,
                                                     const BundlePreviews& previews);

// The most compression workers one save starts.
inline constexpr std::size_t kMaxCompressionWorkers = 32;

// The archive's bytes and the save's counters. Entries the store already
// holds compressed are not compressed again; the rest are compressed on up
// to `max_workers` threads (0: one per processor, at most 32), and the bytes
// do not depend on how many.
[[nodiscard]] FormatResult<std::pair<std::vector<std::uint8_t>, SaveStats>> write_bundle_archive(
    BundleStore& store, const doc::Document& document, const BundlePreviews& previews,
    std::size_t max_workers = 0);

// The bundle as a folder of files, brought up to date incrementally: only
// entries whose files are missing or fail their check are written, the
// manifest is written last, then unreferenced tile and blob files are
// deleted.
[[nodiscard]] FormatResult<SaveStats> write_bundle_folder(BundleStore& store,
                                                          const doc::Document& document,
                                                          const std::string& dir,
                                                          const BundlePreviews& previews = {});

// The bundle's bytes, with a store of its own; nothing is produced on failure.
[[nodiscard]] FormatResult<std::vector<std::uint8_t>> encode_bundle(
    const doc::Document& document, const BundlePreviews& previews = {});

// encode_bundle written to `path` through the atomic file write.
[[nodiscard]] FormatResult<core::Done> save_bundle_path(const doc::Document& document,
                                                        const std::string& path,
                                                        const BundlePreviews& previews = {});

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
