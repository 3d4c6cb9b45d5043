#pragma once
// Serialises profiles as ICC version 4.3 bytes, hands out a profile's bytes
// and computes the content hash that identifies a profile. The writer is
// deterministic (the header date is a constant), so a built profile's bytes
// and hash are the same from run to run.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "cms/icc_profile.h"
#include "cms/icc_tags.h"
#include "cms/pipeline.h"
#include "cms/tone_curve.h"

namespace av::cms {

// The complete profile bytes. Never fails: a lookup table whose stage list
// its tag type cannot hold is left out.
std::vector<std::uint8_t> icc_profile_write(const IccProfile& profile);

// The profile's icc_bytes when present, otherwise freshly written bytes
// (not stored back).
IccBytes profile_icc_bytes(const IccProfile& profile);

// SipHash-1-3 (zero keys) over the byte count (8 bytes, little-endian) and
// the bytes of profile_icc_bytes; computed once per profile and stored.
std::uint64_t compute_content_hash(const IccProfile& profile);

// Replaces a built profile's bytes with freshly written ones and clears its
// content hash.
IccProfile profile_with_written_bytes(IccProfile profile);

// Tag encoders; each returns the complete tag bytes.
std::vector<std::uint8_t> encode_text_tag(std::string_view text);
std::vector<std::uint8_t> encode_xyz_tag(double x, double y, double z);
std::vector<std::uint8_t> encode_curve_tag(const ToneCurve& curve);
// Appends each curve, padding to a multiple of 4 bytes after every one.
void encode_curve_sequence(std::vector<std::uint8_t>& out, std::span<const ToneCurve> curves);
// "mft1" (lut16 false) or "mft2"; nullopt when the stage list has no
// encoding in that type.
std::optional<std::vector<std::uint8_t>> encode_lut_tag(const StageList& stages, bool lut16);
// "mAB " (a_to_b) or "mBA "; nullopt when the stage list has no encoding.
std::optional<std::vector<std::uint8_t>> encode_lut_ab_tag(const StageList& stages,
                                                           std::uint64_t input_channels,
                                                           std::uint64_t output_channels,
                                                           bool a_to_b);

// n values: the curve at i / (n - 1), computed in double precision.
std::vector<float> sample_curve(const ToneCurve& curve, std::size_t n);

// The s15Fixed16 code of a value: rounded half away from zero, clamped to
// the 32-bit range, NaN as 0.
std::int32_t s15fixed16_encode(double value);

}  // namespace av::cms
