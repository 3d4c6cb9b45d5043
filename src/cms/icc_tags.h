#pragma once
// Decoders of ICC tag bodies: XYZ values, tone curves, texts and the four
// lookup-table tag types that hold A2B and B2A transforms. All numbers are
// big-endian. Every decoder checks each read against the tag's size; errors
// are IccError values and nothing partial is kept.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cms/icc_error.h"
#include "cms/pipeline.h"
#include "cms/tone_curve.h"
#include "core/result.h"

namespace av::cms {

// The four characters of a signature as a big-endian number.
constexpr std::uint32_t icc_signature(const char (&s)[5]) noexcept {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[3]));
}

// A signature's four bytes as text (invalid UTF-8 replaced by U+FFFD).
std::string icc_signature_text(std::uint32_t signature);

enum class LutKind : std::uint8_t { Lut8 = 0, Lut16 = 1, LutAB = 2 };

// The content of an A2B or B2A tag.
struct IccLut {
  StageList stages;
  std::uint64_t input_channels = 0;   // 1..15
  std::uint64_t output_channels = 0;  // 1..15
  LutKind kind = LutKind::LutAB;

  friend bool operator==(const IccLut&, const IccLut&) = default;
};

// Device-to-PCS for A2B tags, PCS-to-device for B2A tags.
enum class LutDirection : std::uint8_t { DeviceToPcs = 0, PcsToDevice = 1 };

struct IccTagEntry {
  std::uint32_t signature = 0;
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
};

// The tag table of a profile and its bytes cut to the effective length.
struct IccTagTable {
  std::span<const std::uint8_t> bytes;
  std::vector<IccTagEntry> entries;
};

template <typename T>
using IccResult = core::Result<T, IccError>;

// The body of the first entry with this signature: nullopt when there is
// none, Truncated when it runs past the bytes.
IccResult<std::optional<std::span<const std::uint8_t>>> find_tag(const IccTagTable& table,
                                                                 std::uint32_t signature);

// XYZType body: (X, Y, Z); Invalid "tag {} is not XYZType" (with the
// signature looked up) when shorter than 20 bytes or of another type.
IccResult<std::array<double, 3>> decode_xyz_tag(std::span<const std::uint8_t> body,
                                                std::uint32_t signature);

IccResult<std::optional<std::array<double, 3>>> read_xyz_tag(const IccTagTable& table,
                                                             std::uint32_t signature);
IccResult<std::optional<ToneCurve>> read_trc_tag(const IccTagTable& table, std::uint32_t signature);
IccResult<std::optional<IccLut>> read_lut_tag(const IccTagTable& table, std::uint32_t signature,
                                              LutDirection direction);

struct ParsedCurve {
  ToneCurve curve;
  std::size_t length = 0;  // bytes the curve occupies
};

// A "curv" or "para" body.
IccResult<ParsedCurve> parse_curve_tag(std::span<const std::uint8_t> body);

// `count` curves back to back from `offset`, each starting on a 4-byte
// boundary after the previous one.
IccResult<std::vector<ToneCurve>> read_curve_sequence(std::span<const std::uint8_t> body,
                                                      std::size_t offset, std::size_t count);

// A "mft1", "mft2", "mAB " or "mBA " body.
IccResult<IccLut> decode_lut_tag(std::span<const std::uint8_t> body, LutDirection direction);

// "desc", "text" or "mluc" text, trimmed; empty for anything unreadable.
std::string read_text_tag(std::span<const std::uint8_t> body);

// A 3x3 Matrix stage with zero offsets.
Stage matrix_stage_3x3(const std::array<double, 9>& m);

// Most values a lookup table of a tag may hold.
inline constexpr std::uint64_t kIccMaxClutEntries = 16777216;
// Most entries of a sampled curve.
inline constexpr std::uint32_t kIccMaxCurveEntries = 1048576;

}  // namespace av::cms
