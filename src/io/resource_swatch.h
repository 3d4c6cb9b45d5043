#pragma once
// Swatch files: .aco ("Color Swatches", version 1 and 2 sections) and .ase
// ("Swatch Exchange"), read and written at container level. Colours keep
// each file's own model and units.

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "psd/io.h"

namespace av::io {

struct AcoRgb {
  std::array<std::uint16_t, 3> words{};
  bool operator==(const AcoRgb&) const = default;
};
struct AcoHsb {
  std::array<std::uint16_t, 3> words{};
  bool operator==(const AcoHsb&) const = default;
};
struct AcoCmyk {
  std::array<std::uint16_t, 4> ink{};  // 65535 minus the stored words
  bool operator==(const AcoCmyk&) const = default;
};
struct AcoLab {
  std::array<std::uint16_t, 3> words{};
  bool operator==(const AcoLab&) const = default;
};
struct AcoGray {
  std::uint16_t word = 0;
  bool operator==(const AcoGray&) const = default;
};
struct AcoOther {
  std::uint16_t space = 0;
  std::array<std::uint16_t, 4> words{};
  bool operator==(const AcoOther&) const = default;
};
struct AcoColor {
  using Rgb = AcoRgb;
  using Hsb = AcoHsb;
  using Cmyk = AcoCmyk;
  using Lab = AcoLab;
  using Gray = AcoGray;
  using Other = AcoOther;
  std::variant<Rgb, Hsb, Cmyk, Lab, Gray, Other> value;
  bool operator==(const AcoColor&) const = default;
};

struct AcoSwatch {
  std::string name;
  AcoColor color;
  bool operator==(const AcoSwatch&) const = default;
};

struct AcoFile {
  std::vector<AcoSwatch> swatches;
  bool has_names = false;
};

enum class AseColorType : std::uint8_t { Global = 0, Spot = 1, Normal = 2 };

struct AseRgb {
  std::array<float, 3> v{};
  bool operator==(const AseRgb&) const = default;
};
struct AseCmyk {
  std::array<float, 4> v{};
  bool operator==(const AseCmyk&) const = default;
};
struct AseLab {
  std::array<float, 3> v{};
  bool operator==(const AseLab&) const = default;
};
struct AseGray {
  float v = 0;
  bool operator==(const AseGray&) const = default;
};
struct AseOther {
  psd::FourCC model{};
  psd::Bytes data;
  bool operator==(const AseOther&) const = default;
};
struct AseColor {
  using Rgb = AseRgb;
  using Cmyk = AseCmyk;
  using Lab = AseLab;
  using Gray = AseGray;
  using Other = AseOther;
  std::variant<Rgb, Cmyk, Lab, Gray, Other> value;
  bool operator==(const AseColor&) const = default;
};

struct AseSwatch {
  std::string name;
  AseColor color;
  AseColorType kind = AseColorType::Normal;
  bool operator==(const AseSwatch&) const = default;
};

struct AseGroup {
  std::string name;
  std::vector<AseSwatch> swatches;
  bool operator==(const AseGroup&) const = default;
};

using AseEntry = std::variant<AseSwatch, AseGroup>;

psd::PsdResult<AcoFile> read_aco(psd::ByteView bytes);
psd::PsdResult<psd::Bytes> write_aco(const std::vector<AcoSwatch>& swatches);
psd::PsdResult<std::vector<AseEntry>> read_ase(psd::ByteView bytes);
psd::PsdResult<psd::Bytes> write_ase(const std::vector<AseEntry>& entries);

}  // namespace av::io
