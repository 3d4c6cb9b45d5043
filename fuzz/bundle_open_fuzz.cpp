// Hostile bundles through the whole open path under small limits. The first
// byte chooses the form: even, the rest is the archive itself; odd, the rest
// is a manifest text, a zero byte and one tile's raw bytes, which the
// harness stores as "tiles/<hash>.zst" beside "manifest.json" (so a fuzzed
// manifest reaches the document conversion with a tile it can name). A
// document that opens must save again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "format/bundle/bundle.h"
#include "format/content.h"
#include "format/zip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace av::format;
  if (size == 0) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  std::vector<std::uint8_t> archive;
  if (data[0] % 2 == 0) {
    archive.assign(rest.begin(), rest.end());
  } else {
    std::size_t split = 0;
    while (split < rest.size() && rest[split] != 0) ++split;
    const auto manifest = rest.first(split);
    const auto tile = split < rest.size() ? rest.subspan(split + 1) : rest.last(0);
    ZipWriter zip;
    if (!zip_add_stored(zip, "manifest.json", manifest).ok()) return 0;
    if (!zip_add_stored(zip, "tiles/" + content_hash_hex(tile) + ".zst", encode_zstd_entry(tile))
             .ok())
      return 0;
    auto finished = zip_finish(std::move(zip));
    if (!finished.ok()) return 0;
    archive = std::move(finished).value();
  }
  BundleReadOptions options;
  options.max_entry_bytes = 1 << 20;
  options.max_blob_bytes = 1 << 20;
  options.max_expanded_bytes = 16 << 20;
  auto opened = open_bundle_bytes(archive, options);
  if (!opened.ok()) {
    if (opened.error().text().empty()) std::abort();
    return 0;
  }
  auto saved = encode_bundle(opened.value());
  if (saved.ok()) {
    auto again = open_bundle_bytes(saved.value(), options);
    if (!again.ok()) std::abort();
  }
  return 0;
}
