#pragma once
// The state of one composite: what every band and tile of a `compose_region`
// call reads (document, canvas, colour facts, global light) and the two
// caches its workers share (vector-mask rasters and this composite's level of
// the effect cache). Created per call, shared read-only by the workers apart
// from those caches, each behind its own lock, and dropped when the call
// returns.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "color/pixel_format.h"
#include "color/rect.h"

namespace av::doc {
struct Document;
struct VectorMask;
}  // namespace av::doc

namespace av::vector {
struct CoveragePlan;
}

namespace av::compose {

class PatternCache;
struct FxMaps;

// A hasher of 64-bit keys mixed with a seed of its own, so that every map
// of a composite is seeded independently.
struct SeededKeyHash {
  std::uint64_t seed = 0;
  std::size_t operator()(std::uint64_t key) const noexcept;
};
// A fresh random seed for a new map.
std::uint64_t fresh_hash_seed() noexcept;

// The rasterised vector masks of one composite, keyed by what they are (the
// layer's id and the mask's content) rather than by where the mask record
// lives: composites also run over short-lived layer copies whose addresses
// are reused, and a layer must never receive another layer's mask. Each
// entry is filled once, by the first band that needs it; other bands wait
// for that fill instead of rasterising the same mask again.
class VectorMaskRasters {
 public:
  VectorMaskRasters();
  ~VectorMaskRasters();
  VectorMaskRasters(const VectorMaskRasters&) = delete;
  VectorMaskRasters& operator=(const VectorMaskRasters&) = delete;

  // The prepared coverage of the mask of layer `layer_id`.
  std::shared_ptr<const vector::CoveragePlan> get(std::uint64_t layer_id,
                                                  const doc::VectorMask& mask);
  // Number of entries (for tests).
  std::size_t size() const;

 private:
  struct Entry;
  struct Key {
    std::uint64_t layer_id;
    std::uint64_t digest;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::uint64_t seed;
    std::size_t operator()(const Key& k) const noexcept;
  };
  mutable std::mutex mutex_;
  std::unordered_map<Key, std::shared_ptr<Entry>, KeyHash> entries_;
};

// This composite's level of the effect cache: effect key to shared maps.
struct EffectMapTable {
  EffectMapTable();
  std::mutex mutex;
  std::unordered_map<std::uint64_t, std::shared_ptr<const FxMaps>, SeededKeyHash> maps;
};

struct ComposeContext {
  ComposeContext();
  ~ComposeContext();
  ComposeContext(ComposeContext&&) noexcept;
  ComposeContext& operator=(ComposeContext&&) noexcept;

  // Tone transfer of the adjustments that work in linear light: absent is
  // the sRGB curve, a value g a pure power curve of exponent g.
  std::optional<float> transfer_gamma;
  // Pattern tiles of pattern fills and pattern effects (borrowed).
  PatternCache* patterns = nullptr;
  // (0, 0, width, height) of the document.
  color::Rect canvas;
  // Angle and altitude, degrees.
  std::array<float, 2> global_light{120.0f, 30.0f};
  std::unique_ptr<VectorMaskRasters> vector_mask_rasters;
  std::unique_ptr<EffectMapTable> effect_maps;
  // Absent only for a lone layer composed without a document.
  const doc::Document* document = nullptr;
  color::SampleDepth depth = color::SampleDepth::U8;
  color::ColorMode mode = color::ColorMode::Rgb;
};

// 1.0 for 32-bit float documents; 1.732 for Bitmap, Grayscale and Duotone
// documents at 8 or 16 bits; absent otherwise.
std::optional<float> transfer_gamma_for(color::ColorMode mode, color::SampleDepth depth) noexcept;

// A context for composing `document` (which must outlive it unchanged) with
// the given pattern cache.
ComposeContext compose_context_new(const doc::Document& document, PatternCache& patterns);

// The sample-depth code the adjustment evaluation takes for the context's
// depth (kDepthU8, kDepthU16, kDepthF32).
std::uint8_t context_depth_code(const ComposeContext& context) noexcept;

}  // namespace av::compose
