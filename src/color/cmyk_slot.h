#pragma once
// The calling thread's CMYK slot: the pair of transforms between a CMYK
// document's profile and sRGB that per-pixel conversions use. The per-pixel
// code sits in the innermost loops, so the document's pair travels through
// this per-thread slot instead of through every call.
//
// This module sits below colour management: it knows transforms only through
// the small CmykPixelTransform interface. Colour management implements it,
// builds the pairs (cmyk_transforms_for_profile) and installs the provider of
// the two process-wide default transforms with set_default_cmyk_transforms.

#include <cstdint>
#include <memory>
#include <utility>

namespace av::color {

// One colour through a transform: reads input_channels() floats, writes
// output_channels() floats. Takes no locks and allocates nothing.
class CmykPixelTransform {
 public:
  virtual ~CmykPixelTransform() = default;
  virtual void transform_pixel(const float* in, float* out) const = 0;
};

// The shared, immutable pair of a CMYK document.
struct CmykTransforms {
  std::shared_ptr<const CmykPixelTransform> to_rgb;    // 4 in, 3 out
  std::shared_ptr<const CmykPixelTransform> from_rgb;  // 3 in, 4 out
  std::uint64_t profile_hash = 0;
};
using CmykTransformsPtr = std::shared_ptr<const CmykTransforms>;

// What the slot held before an installation.
struct SavedCmykSlot {
  CmykTransformsPtr pair;
  bool engaged = false;  // false once restored
};

// Swaps `pair` into the calling thread's slot and returns what it held.
SavedCmykSlot install_thread_cmyk_transform(CmykTransformsPtr pair);
// Puts the saved content back (leaving `saved` empty) and releases the pair
// the work ran with.
void restore_thread_cmyk_transform(SavedCmykSlot& saved);
// Whether the calling thread's slot holds a pair.
bool thread_cmyk_slot_occupied();
// The calling thread's pair, or null.
const CmykTransforms* thread_cmyk_transforms();

// Runs work on the calling thread with the slot holding `pair` (or nothing)
// and restores the slot afterwards, also when work throws.
template <typename Work>
decltype(auto) with_cmyk_transforms(CmykTransformsPtr pair, Work&& work) {
  if (!pair && !thread_cmyk_slot_occupied()) return std::forward<Work>(work)();
  struct Guard {
    SavedCmykSlot saved;
    ~Guard() { restore_thread_cmyk_transform(saved); }
  } guard{install_thread_cmyk_transform(std::move(pair))};
  return std::forward<Work>(work)();
}

// Provider of the two process-wide default transforms (built once from the
// built-in coated CMYK profile and sRGB). Each returns null when building
// failed. Installed by colour management at start-up.
struct DefaultCmykTransformProvider {
  const CmykPixelTransform* (*cmyk_to_rgb)() = nullptr;
  const CmykPixelTransform* (*rgb_to_cmyk)() = nullptr;
};
void set_default_cmyk_transforms(DefaultCmykTransformProvider provider);

// While alive, the process-wide defaults count as unavailable, so CMYK
// conversions without an installed pair use the fixed formulas. For tests of
// the formula path; the slot itself is unaffected.
class CmykDefaultsUnavailable {
 public:
  CmykDefaultsUnavailable();
  ~CmykDefaultsUnavailable();
  CmykDefaultsUnavailable(const CmykDefaultsUnavailable&) = delete;
  CmykDefaultsUnavailable& operator=(const CmykDefaultsUnavailable&) = delete;
};

// The transform a conversion uses: the slot's, else the default, else null
// (the caller then applies the fixed formula).
const CmykPixelTransform* active_cmyk_to_rgb();
const CmykPixelTransform* active_rgb_to_cmyk();

}  // namespace av::color
