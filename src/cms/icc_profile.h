#pragma once
// The ICC profile record and the container-level parser (header, tag table,
// the tags the system uses and their consistency checks). Version 2 and 4
// profiles parse alike. A profile is immutable once made, apart from its
// content hash, which is computed on first request.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cms/icc_error.h"
#include "cms/icc_tags.h"
#include "cms/tone_curve.h"
#include "core/result.h"

namespace av::cms {

// Header profile class. Unknown keeps the raw signature.
class ProfileClass {
 public:
  enum class Kind : std::uint8_t {
    Input = 0,
    Display = 1,
    Output = 2,
    DeviceLink = 3,
    ColorSpace = 4,
    Abstract = 5,
    NamedColor = 6,
    Unknown = 7,
  };

  constexpr ProfileClass() = default;
  constexpr ProfileClass(Kind kind) : kind_(kind) {}  // NOLINT: implicit by design
  static constexpr ProfileClass unknown(std::uint32_t signature) {
    ProfileClass c(Kind::Unknown);
    c.raw_ = signature;
    return c;
  }

  constexpr Kind kind() const { return kind_; }
  // The raw signature of an Unknown class (0 otherwise).
  constexpr std::uint32_t raw_signature() const { return raw_; }

  static const ProfileClass Input, Display, Output, DeviceLink, ColorSpace, Abstract, NamedColor;

  friend constexpr bool operator==(const ProfileClass&, const ProfileClass&) = default;

 private:
  Kind kind_ = Kind::Input;
  std::uint32_t raw_ = 0;
};

inline constexpr ProfileClass ProfileClass::Input{ProfileClass::Kind::Input};
inline constexpr ProfileClass ProfileClass::Display{ProfileClass::Kind::Display};
inline constexpr ProfileClass ProfileClass::Output{ProfileClass::Kind::Output};
inline constexpr ProfileClass ProfileClass::DeviceLink{ProfileClass::Kind::DeviceLink};
inline constexpr ProfileClass ProfileClass::ColorSpace{ProfileClass::Kind::ColorSpace};
inline constexpr ProfileClass ProfileClass::Abstract{ProfileClass::Kind::Abstract};
inline constexpr ProfileClass ProfileClass::NamedColor{ProfileClass::Kind::NamedColor};

// Header data colour space. Color carries its channel count (2..15),
// Unknown the raw signature.
class ColorSpace {
 public:
  enum class Kind : std::uint8_t {
    Xyz = 0,
    Lab = 1,
    Luv = 2,
    YCbCr = 3,
    Yxy = 4,
    Rgb = 5,
    Gray = 6,
    Hsv = 7,
    Hls = 8,
    Cmyk = 9,
    Cmy = 10,
    Color = 11,
    Unknown = 12,
  };

  constexpr ColorSpace() = default;
  constexpr ColorSpace(Kind kind) : kind_(kind) {}  // NOLINT: implicit by design
  static constexpr ColorSpace color(std::uint8_t channels) {
    ColorSpace c(Kind::Color);
    c.raw_ = channels;
    return c;
  }
  static constexpr ColorSpace unknown(std::uint32_t signature) {
    ColorSpace c(Kind::Unknown);
    c.raw_ = signature;
    return c;
  }

  constexpr Kind kind() const { return kind_; }
  // The channel count of Color (0 otherwise).
  constexpr std::uint8_t color_channels() const {
    return kind_ == Kind::Color ? static_cast<std::uint8_t>(raw_) : 0;
  }
  // The raw signature of Unknown (0 otherwise).
  constexpr std::uint32_t raw_signature() const { return kind_ == Kind::Unknown ? raw_ : 0; }

  static const ColorSpace Xyz, Lab, Luv, YCbCr, Yxy, Rgb, Gray, Hsv, Hls, Cmyk, Cmy;

  friend constexpr bool operator==(const ColorSpace&, const ColorSpace&) = default;

 private:
  Kind kind_ = Kind::Rgb;
  std::uint32_t raw_ = 0;
};

inline constexpr ColorSpace ColorSpace::Xyz{ColorSpace::Kind::Xyz};
inline constexpr ColorSpace ColorSpace::Lab{ColorSpace::Kind::Lab};
inline constexpr ColorSpace ColorSpace::Luv{ColorSpace::Kind::Luv};
inline constexpr ColorSpace ColorSpace::YCbCr{ColorSpace::Kind::YCbCr};
inline constexpr ColorSpace ColorSpace::Yxy{ColorSpace::Kind::Yxy};
inline constexpr ColorSpace ColorSpace::Rgb{ColorSpace::Kind::Rgb};
inline constexpr ColorSpace ColorSpace::Gray{ColorSpace::Kind::Gray};
inline constexpr ColorSpace ColorSpace::Hsv{ColorSpace::Kind::Hsv};
inline constexpr ColorSpace ColorSpace::Hls{ColorSpace::Kind::Hls};
inline constexpr ColorSpace ColorSpace::Cmyk{ColorSpace::Kind::Cmyk};
inline constexpr ColorSpace ColorSpace::Cmy{ColorSpace::Kind::Cmy};

// Channel count of a colour space: 1 for Gray, 4 for Cmyk, n for Color(n),
// 0 for Unknown, 3 for the rest.
std::size_t color_space_channels(ColorSpace space);

// Names as printed in messages: "Display", "Cmyk", "Color(5)",
// "Unknown(1684370275)".
std::string to_string(ProfileClass c);
std::string to_string(ColorSpace s);

// The header signatures of the two enumerations.
std::uint32_t profile_class_signature(ProfileClass c);
std::uint32_t color_space_signature(ColorSpace s);

// A value computed once on first request and then only read; concurrent
// first requests compute it once and the others wait for it. Copies carry
// the value when it is set.
class ContentHashCell {
 public:
  ContentHashCell() = default;
  ContentHashCell(const ContentHashCell& other) noexcept { copy_from(other); }
  ContentHashCell& operator=(const ContentHashCell& other) noexcept {
    if (this != &other) copy_from(other);
    return *this;
  }

  std::optional<std::uint64_t> get() const noexcept {
    if (state_.load(std::memory_order_acquire) != kSet) return std::nullopt;
    return value_;
  }
  // Returns the stored value, computing it with compute() when unset.
  template <typename F>
  std::uint64_t get_or_compute(F&& compute) const {
    int s = state_.load(std::memory_order_acquire);
    if (s == kSet) return value_;
    int expected = kUnset;
    if (state_.compare_exchange_strong(expected, kBusy, std::memory_order_acq_rel)) {
      try {
        value_ = compute();
      } catch (...) {
        state_.store(kUnset, std::memory_order_release);
        state_.notify_all();
        throw;
      }
      state_.store(kSet, std::memory_order_release);
      state_.notify_all();
      return value_;
    }
    for (;;) {
      s = state_.load(std::memory_order_acquire);
      if (s == kSet) return value_;
      if (s == kUnset) return get_or_compute(compute);
      state_.wait(kBusy, std::memory_order_acquire);
    }
  }
  void reset() noexcept { state_.store(kUnset, std::memory_order_release); }

 private:
  static constexpr int kUnset = 0, kBusy = 1, kSet = 2;
  void copy_from(const ContentHashCell& other) noexcept {
    if (auto v = other.get()) {
      value_ = *v;
      state_.store(kSet, std::memory_order_release);
    } else {
      state_.store(kUnset, std::memory_order_release);
    }
  }
  mutable std::atomic<int> state_{kUnset};
  mutable std::uint64_t value_ = 0;
};

using IccBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// The D50 white of the connection space and its s15Fixed16-exact form.
inline constexpr std::array<double, 3> kD50White = {0.9642, 1.0, 0.8249};
inline constexpr std::array<double, 3> kD50WhiteStored = {0.964202880859375, 1.0,
                                                          0.8249053955078125};

// A parsed or built profile. Shared read-only (usually behind a
// std::shared_ptr<const IccProfile>).
struct IccProfile {
  ProfileClass profile_class = ProfileClass::Display;
  ColorSpace color_space = ColorSpace::Rgb;
  bool pcs_is_lab = false;
  std::uint8_t rendering_intent = 0;
  std::uint8_t version_major = 4;
  std::uint8_t version_minor = 0x30;  // minor in the high nibble, revision in the low
  std::array<double, 3> media_white = kD50White;
  std::optional<std::array<double, 3>> black_point;
  std::optional<std::array<double, 9>> chromatic_adaptation;  // row-major
  // Rows X, Y, Z; columns red, green, blue.
  std::optional<std::array<double, 9>> colorants;
  std::optional<std::array<ToneCurve, 3>> rgb_trc;
  std::optional<ToneCurve> gray_trc;
  std::array<std::optional<IccLut>, 3> a2b;  // A2B0..A2B2
  std::array<std::optional<IccLut>, 3> b2a;  // B2A0..B2A2
  std::string description;
  std::string cprt_text;
  // The parsed input, or the bytes the writer made for a built profile.
  IccBytes icc_bytes;
  // Unset until first requested (compute_content_hash).
  ContentHashCell content_hash;
};

// Parses ICC profile bytes of any length; the profile keeps a copy of the
// whole input as its icc_bytes.
core::Result<IccProfile, IccError> icc_profile_parse(std::span<const std::uint8_t> bytes);

// A deep copy of a profile (shares the immutable icc_bytes buffer).
inline IccProfile icc_profile_clone(const IccProfile& p) {
  return p;
}

// Most tags a profile's tag table may hold.
inline constexpr std::uint32_t kIccMaxTags = 1024;

}  // namespace av::cms
