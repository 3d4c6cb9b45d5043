// Hostile archives through the ZIP reader: the index, every entry read under
// a small budget, the bundle recognition, and the tile and blob store over
// the archive. Whatever is read must keep its promises: no more than the
// limit, the declared size, the stored CRC.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "format/entry_source.h"
#include "format/tile_store.h"
#include "format/zip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace av::format;
  const std::span<const std::uint8_t> bytes(data, size);
  (void)is_bundle_bytes(bytes);
  auto parsed = zip_parse(bytes);
  if (!parsed.ok()) return 0;
  constexpr std::uint64_t kLimit = 1 << 20;
  for (const ZipEntry& e : parsed->entries) {
    if (e.data_offset + e.compressed_size > size) std::abort();
    auto r = zip_read_entry(*parsed, e, kLimit);
    if (r.ok() && (r->size() != e.size || r->size() > kLimit || crc32(*r) != e.crc32)) std::abort();
  }
  const ZipEntrySource source(*parsed);
  BundleReadOptions options;
  options.max_blob_bytes = kLimit;
  options.max_expanded_bytes = 4 * kLimit;
  TileBlobProvider provider(source, options);
  for (const ZipEntry& e : parsed->entries) {
    const std::string& n = e.name;
    if (n.size() == 6 + 64 + 4 && n.compare(0, 6, "tiles/") == 0) {
      auto t = provider.load_tile(n.substr(6, 64), 65536);
      if (t.ok() && t->size() != 65536) std::abort();
    } else if (n.size() == 6 + 64 + 4 && n.compare(0, 6, "blobs/") == 0) {
      auto b = provider.load_blob(n.substr(6, 64));
      if (b.ok() && (*b)->size() > kLimit) std::abort();
    }
  }
  return 0;
}
