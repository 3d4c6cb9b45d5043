#include "cms/cmyk_transforms.h"

#include <mutex>

#include "cms/builtin_profiles.h"
#include "cms/icc_profile.h"
#include "cms/icc_writer.h"
#include "cms/transform.h"

namespace av::cms {

namespace {

struct CacheEntry {
  std::weak_ptr<const std::vector<std::uint8_t>> buffer;
  CmykTransformsPtr pair;  // null: the defaults serve this profile
};

struct CmykCache {
  std::mutex lock;
  std::vector<CacheEntry> entries;
};

CmykCache& cmyk_cache() {
  static CmykCache* c = new CmykCache;  // lives to process exit
  return *c;
}

CmykTransformsPtr build_pair(const std::vector<std::uint8_t>& bytes) {
  auto parsed = icc_profile_parse(bytes);
  if (!parsed) return nullptr;
  const IccProfile& profile = *parsed;
  if (profile.color_space.kind() != ColorSpace::Kind::Cmyk) return nullptr;
  const auto coated = builtin_profile(BuiltinProfile::CoatedCmyk);
  const std::uint64_t hash = compute_content_hash(profile);
  if (coated && hash == compute_content_hash(*coated)) return nullptr;
  const auto srgb = builtin_profile(BuiltinProfile::Srgb);
  if (!srgb) return nullptr;
  auto to_rgb = transform_new(profile, *srgb, kCmykTransformFlags);
  if (!to_rgb) return nullptr;
  auto from_rgb = transform_new(*srgb, profile, kCmykTransformFlags);
  if (!from_rgb) return nullptr;
  auto pair = std::make_shared<CmykTransforms>();
  pair->to_rgb = std::make_shared<const ColorTransform>(std::move(to_rgb).value());
  pair->from_rgb = std::make_shared<const ColorTransform>(std::move(from_rgb).value());
  pair->profile_hash = hash;
  return pair;
}

const ColorTransform* build_default(BuiltinProfile source, BuiltinProfile destination) {
  const auto s = builtin_profile(source);
  const auto d = builtin_profile(destination);
  if (!s || !d) return nullptr;
  auto t = transform_new(*s, *d, kCmykTransformFlags);
  if (!t) return nullptr;
  return new ColorTransform(std::move(t).value());  // process lifetime
}

const color::CmykPixelTransform* provide_cmyk_to_rgb() {
  return default_cmyk_to_rgb();
}
const color::CmykPixelTransform* provide_rgb_to_cmyk() {
  return default_rgb_to_cmyk();
}

}  // namespace

CmykTransformsPtr cmyk_transforms_for_profile(const SharedProfileBytes& bytes) {
  if (!bytes) return nullptr;
  CmykCache& cache = cmyk_cache();
  std::vector<CacheEntry> pruned;  // released after the lock
  {
    std::lock_guard<std::mutex> guard(cache.lock);
    auto& entries = cache.entries;
    auto keep = entries.begin();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
      if (it->buffer.expired()) {
        pruned.push_back(std::move(*it));
      } else {
        if (keep != it) *keep = std::move(*it);
        ++keep;
      }
    }
    entries.erase(keep, entries.end());
    for (const CacheEntry& e : entries) {
      if (e.buffer.lock().get() == bytes.get()) return e.pair;
    }
  }
  CmykTransformsPtr pair = build_pair(*bytes);
  {
    std::lock_guard<std::mutex> guard(cache.lock);
    cache.entries.push_back(CacheEntry{bytes, pair});
  }
  return pair;
}

std::size_t cmyk_transform_cache_len() {
  CmykCache& cache = cmyk_cache();
  std::lock_guard<std::mutex> guard(cache.lock);
  return cache.entries.size();
}

const ColorTransform* default_cmyk_to_rgb() {
  static const ColorTransform* const t =
      build_default(BuiltinProfile::CoatedCmyk, BuiltinProfile::Srgb);
  return t;
}

const ColorTransform* default_rgb_to_cmyk() {
  static const ColorTransform* const t =
      build_default(BuiltinProfile::Srgb, BuiltinProfile::CoatedCmyk);
  return t;
}

void install_cms_hooks() {
  color::set_default_cmyk_transforms(
      color::DefaultCmykTransformProvider{&provide_cmyk_to_rgb, &provide_rgb_to_cmyk});
}

}  // namespace av::cms
