#include "cms/transform_cache.h"

#include <mutex>
#include <unordered_map>

#include "cms/icc_profile.h"
#include "cms/icc_writer.h"

namespace av::cms {

namespace {

struct CacheKey {
  std::uint64_t source = 0;
  std::uint64_t destination = 0;
  std::uint8_t bpc = 0;
  std::uint8_t exact_float = 0;
  std::uint8_t intent = 0;

  friend bool operator==(const CacheKey&, const CacheKey&) = default;
};

struct CacheKeyHash {
  std::size_t operator()(const CacheKey& k) const noexcept {
    std::uint64_t h = k.source * 0x9E3779B97F4A7C15ull;
    h ^= k.destination + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h ^= (static_cast<std::uint64_t>(k.bpc) | (static_cast<std::uint64_t>(k.exact_float) << 8) |
          (static_cast<std::uint64_t>(k.intent) << 16)) *
         0xC2B2AE3D27D4EB4Full;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

struct TransformCache {
  std::mutex lock;
  std::unordered_map<CacheKey, ColorTransformPtr, CacheKeyHash> map;
};

TransformCache& cache() {
  static TransformCache* c = new TransformCache;  // lives to process exit
  return *c;
}

}  // namespace

core::Result<ColorTransformPtr, IccError> transform_cache_get(const IccProfile& source,
                                                              const IccProfile& destination,
                                                              std::uint32_t flags) {
  const CacheKey key{compute_content_hash(source), compute_content_hash(destination),
                     static_cast<std::uint8_t>(flags & 0xFFu),
                     static_cast<std::uint8_t>((flags >> 8) & 0xFFu),
                     static_cast<std::uint8_t>((flags >> 16) & 0xFFu)};
  TransformCache& c = cache();
  {
    std::lock_guard<std::mutex> guard(c.lock);
    if (auto it = c.map.find(key); it != c.map.end()) return it->second;
  }
  ColorTransform built;
  AV_TRY_ASSIGN(built, transform_new(source, destination, flags));
  auto shared = std::make_shared<const ColorTransform>(std::move(built));
  // Dropped references are released after the lock.
  ColorTransformPtr replaced;
  decltype(c.map) dropped;
  {
    std::lock_guard<std::mutex> guard(c.lock);
    if (c.map.size() >= kTransformCacheLimit) dropped.swap(c.map);
    auto [it, inserted] = c.map.try_emplace(key, shared);
    if (!inserted) {
      replaced = std::move(it->second);
      it->second = shared;
    }
  }
  return shared;
}

std::size_t transform_cache_len() {
  TransformCache& c = cache();
  std::lock_guard<std::mutex> guard(c.lock);
  return c.map.size();
}

}  // namespace av::cms
