#pragma once
// The manifest's small shared records: geometry, locks and label colours,
// colour modes, sample depths, pixel formats, colours and warp styles.
//
// Where the document model's stored form of a type IS the manifest's form
// (Rect, Point, Affine, Locks, LabelColor, ColorMode, SampleDepth), its codec
// is used as it stands; the codecs here are the manifest's where the forms
// differ: every key of Size and Guides is required, a colour is written field
// by field at its own float width (never through a value tree) and reads the
// same from the tree and from buffered content, and warp styles are spelt in
// lower camel case ("arcLower").
//
// Heavy (record declarations): include in .cpp files and tests.

#include "color/pixel_format.h"
#include "doc/document.h"
#include "doc/record_codecs.h"
#include "doc/warp.h"
#include "json/record.h"

namespace av::format {

// The document's pixel size as the manifest holds it: unsigned, any value.
struct SizeM {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const SizeM&, const SizeM&) = default;
};
inline constexpr auto kSizeRecord = json::record<SizeM>(
    "Size", json::required("width", &SizeM::width), json::required("height", &SizeM::height));

// The sample depths by the names the colour module gives them
// (color::sample_depth_name).
inline constexpr std::array<std::string_view, 3> kSampleDepthNames = {"U8", "U16", "F32"};
using SampleDepthCodec = json::EnumNamesCodec<color::SampleDepth, kSampleDepthNames>;

inline constexpr auto kGuidesRecord =
    json::record<doc::Guides>("Guides", json::required("horizontal", &doc::Guides::horizontal),
                              json::required("vertical", &doc::Guides::vertical));
struct GuidesCodec : json::RecordCodec<kGuidesRecord> {};

inline constexpr auto kPixelFormatRecord = json::record<color::PixelFormat>(
    "PixelFormat", json::required("mode", &color::PixelFormat::mode),
    json::required<SampleDepthCodec>("sample", &color::PixelFormat::sample),
    json::required("alpha", &color::PixelFormat::alpha));
struct PixelFormatCodec : json::RecordCodec<kPixelFormatRecord> {};

// {"mode", "c": four 32-bit floats, "alpha"}.
using ColorCodec =
    json::ViaFormCodec<color::Color, json::RecordCodec<json::kColorRecord<json::UnitText::Unit>>,
                       &doc::codec::color_form, &doc::codec::color_from_form>;

using WarpStyleCodec = json::EnumNamesCodec<doc::WarpStyle, doc::kWarpStyleIds>;

}  // namespace av::format

template <>
struct av::json::Codec<av::format::SizeM> : av::json::RecordCodec<av::format::kSizeRecord> {};
