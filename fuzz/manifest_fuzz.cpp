// Feeds arbitrary text to the manifest reader: the nesting scan, the parse
// into the value tree and the manifest records read from the tree and as
// buffered content: the whole manifest, a document, a layer and a layer's
// content, and the shared records. What reads is written in the manifest's
// text form and must read back to the same text; a value the guard refuses
// (a number beyond the f32 range becomes infinite) is never written.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "format/manifest/layer_codecs.h"
#include "format/manifest/manifest_effect_codecs.h"
#include "format/manifest/manifest_records.h"
#include "format/manifest/manifest_text.h"
#include "format/manifest/manifest_text_records.h"

namespace {

using namespace av;

void check(bool condition) {
  if (!condition) std::abort();
}

// Text content with any value standing in for its cached surface.
using TextM = format::TextContentM<json::Value>;
inline constexpr const auto& kTextRecord =
    format::mtext::kTextContentRecord<json::Value, json::Codec<json::Value>>;
using TextCodec = json::RecordCodec<kTextRecord>;

// Every shared record of the manifest, each optional so that most inputs
// reach several readers.
struct Probe {
  std::optional<color::Rect> rect;
  std::optional<format::SizeM> size;
  std::optional<doc::Point> point;
  std::optional<doc::Affine> affine;
  std::optional<doc::Guides> guides;
  std::optional<doc::Locks> locks;
  std::optional<doc::LabelColor> label;
  std::optional<color::ColorMode> mode;
  std::optional<color::SampleDepth> depth;
  std::optional<color::PixelFormat> format;
  std::optional<color::Color> color;
  std::optional<doc::WarpStyle> style;
  std::optional<format::EffectsM> effects;
  std::optional<TextM> text;
  std::optional<doc::TextStyles> text_styles;
  friend bool operator==(const Probe&, const Probe&) = default;
};

inline constexpr auto kProbeRecord = json::record<Probe>(
    "Probe", json::optional("rect", &Probe::rect), json::optional("size", &Probe::size),
    json::optional("point", &Probe::point), json::optional("affine", &Probe::affine),
    json::optional<format::GuidesCodec>("guides", &Probe::guides),
    json::optional("locks", &Probe::locks), json::optional("label", &Probe::label),
    json::optional("mode", &Probe::mode),
    json::optional<format::SampleDepthCodec>("depth", &Probe::depth),
    json::optional<format::PixelFormatCodec>("format", &Probe::format),
    json::optional<format::ColorCodec>("color", &Probe::color),
    json::optional<format::WarpStyleCodec>("style", &Probe::style),
    json::optional("effects", &Probe::effects), json::optional<TextCodec>("text", &Probe::text),
    json::optional<format::mtext::TextStylesM>("text_styles", &Probe::text_styles));
struct ProbeCodec : json::RecordCodec<kProbeRecord> {};

void round_trip(const json::Value& tree, json::Source source) {
  auto read = json::from_value<Probe, ProbeCodec>(tree, source);
  if (!read.ok()) return;
  if (!format::manifest_check_finite<Probe, ProbeCodec>(read.value()).ok()) return;
  std::string text;
  format::manifest_write<Probe, ProbeCodec>(read.value(), text);
  check(!format::manifest_nesting_exceeds(text));
  auto again = format::parse_manifest_json(text);
  check(again.ok());
  auto back = json::from_value<Probe, ProbeCodec>(std::move(again).value(), source);
  check(back.ok());
  check(back.value() == read.value());
  std::string twice;
  format::manifest_write<Probe, ProbeCodec>(back.value(), twice);
  check(twice == text);
}

// A record without equality: what reads is written, read back and written
// again, the two texts equal.
template <typename T, typename C>
void round_trip_text(const json::Value& tree, json::Source source) {
  auto read = json::from_value<T, C>(tree, source);
  if (!read.ok()) return;
  if (!format::manifest_check_finite<T, C>(read.value()).ok()) return;
  std::string text;
  format::manifest_write<T, C>(read.value(), text);
  auto again = format::parse_manifest_json(text);
  check(again.ok());
  auto back = json::from_value<T, C>(std::move(again).value(), source);
  check(back.ok());
  std::string twice;
  format::manifest_write<T, C>(back.value(), twice);
  check(twice == text);
}

void round_trip_records(const json::Value& tree, json::Source source) {
  namespace mc = format::mcodec;
  round_trip(tree, source);
  round_trip_text<format::Manifest, mc::ManifestCodec>(tree, source);
  round_trip_text<format::DocM, mc::DocMCodec>(tree, source);
  round_trip_text<format::LayerM, mc::LayerMCodec>(tree, source);
  round_trip_text<format::ContentM, mc::ContentMCodec>(tree, source);
  round_trip_text<format::MetadataM, mc::MetadataMCodec>(tree, source);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (format::manifest_nesting_exceeds(text)) return 0;
  auto tree = format::parse_manifest_json(text);
  if (!tree.ok()) return 0;
  round_trip_records(tree.value(), json::Source::Tree);
  round_trip_records(tree.value(), json::Source::Buffered);
  return 0;
}
