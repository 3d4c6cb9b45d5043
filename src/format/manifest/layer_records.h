#pragma once
// The manifest's layer record, its content kinds, the document record and
// the top level of "manifest.json", as read and written.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "color/color.h"
#include "color/pixel_format.h"
#include "core/result.h"
#include "doc/adjustment.h"
#include "doc/affine.h"
#include "doc/fill.h"
#include "doc/layer_options.h"
#include "doc/path.h"
#include "doc/records.h"
#include "doc/shape.h"
#include "doc/text_style.h"
#include "doc/warp.h"
#include "format/finite_check.h"
#include "format/manifest/manifest_effects.h"
#include "format/manifest/manifest_records.h"
#include "format/manifest/manifest_text_content.h"
#include "format/manifest/part_records.h"
#include "json/error.h"
#include "json/value.h"

namespace av::format {

struct LayerM;

// Where a smart object's source file lives: inside the bundle (its file name
// and the blob holding its bytes) or at a path outside it.
struct SmartSourceM {
  struct Embedded {
    std::string file_name;
    std::string blob;
  };
  struct Linked {
    std::string path;
  };
  std::variant<Embedded, Linked> value;
};

// What a layer is, with that kind's data.
struct ContentM {
  struct Raster {
    SurfaceM surface;
  };
  struct Group {
    std::vector<LayerM> children;
    bool expanded = false;
    std::optional<doc::Artboard> artboard;
  };
  struct Adjustment {
    doc::Adjustment adjustment{doc::Adjustment::Invert{}};
  };
  struct Fill {
    doc::Fill fill;
  };
  using Text = TextContentM<SurfaceM>;
  struct Shape {
    std::optional<doc::Fill> fill;
    std::optional<SurfaceM> cache;
    std::optional<std::string> psd_raw;
    doc::Path path;
    std::optional<doc::ShapeStroke> stroke;
    std::optional<doc::LiveShape> live;
  };
  struct Smart {
    SmartSourceM source;
    doc::Affine transform;
    std::vector<doc::SmartFilter> smart_filters;
    std::optional<SurfaceM> cache;
    std::optional<std::string> psd_raw;
    bool filters_enabled = true;
    std::optional<MaskM> filter_mask;
    std::optional<doc::Warp> warp;
    std::optional<doc::StackMode> stack_mode;
    std::optional<std::array<double, 9>> perspective;  // row by row
  };
  enum class Kind : std::uint8_t { Raster, Group, Adjustment, Fill, Text, Shape, Smart };

  std::variant<Raster, Group, Adjustment, Fill, Text, Shape, Smart> value;

  Kind kind() const noexcept { return static_cast<Kind>(value.index()); }
};

// A PSD tagged block kept with a layer: its 4-byte key as 8 hexadecimal
// digits, and the blob holding its bytes.
using PsdBlockRef = std::pair<std::string, std::string>;

// One layer of the document's tree; a group's content holds its children.
struct LayerM {
  std::uint64_t id = 0;
  std::string name;
  bool visible = true;
  doc::Locks locks;
  color::BlendMode blend = color::BlendMode::Normal;
  float opacity = 1.0f;
  float fill_opacity = 1.0f;
  bool clipped = false;
  std::optional<MaskM> mask;
  std::optional<doc::VectorMask> vector_mask;
  EffectsM effects;
  doc::LabelColor label = doc::LabelColor::None;
  ContentM content;
  std::vector<PsdBlockRef> psd_blocks;
  std::optional<std::uint32_t> psd_id;
  std::optional<FillCacheM> fill_cache;
  std::optional<std::uint64_t> link_group;
  std::uint32_t excluded_channels = 0;
  doc::BlendIf blend_if;
  doc::AdvancedBlending advanced;
  std::optional<VideoDataM> video;
};

// The document's non-pixel metadata. Blob references and 4-byte codes are
// kept as text here; the bundle decodes them when it builds the document.
struct MetadataM {
  std::optional<std::string> xmp;
  std::optional<std::string> exif;  // blob key
  // Key, value.
  std::vector<std::pair<std::string, std::string>> text;
  // Resource id, name, blob key.
  std::vector<std::tuple<std::uint16_t, std::string, std::string>> psd_resources;
  // Signature, key (8 hexadecimal digits each), blob key.
  std::vector<std::tuple<std::string, std::string, std::string>> psd_global_blocks;

  friend bool operator==(const MetadataM&, const MetadataM&) = default;
};

struct DocM {
  std::uint64_t id = 0;
  std::string name;
  SizeM size;
  float resolution_dpi = 72.0f;
  color::ColorMode mode = color::ColorMode::Rgb;
  color::SampleDepth depth = color::SampleDepth::U8;
  std::optional<std::string> icc_profile;  // blob key
  std::vector<LayerM> layers;
  std::vector<ChannelM> channels;
  doc::Guides guides;
  std::optional<SurfaceM> selection;
  MetadataM metadata;
  doc::GlobalLight global_light;
  std::vector<NamedPathM> paths;
  std::optional<doc::Path> work_path;
  std::optional<doc::ClippingPath> clipping_path;
  std::optional<ChannelM> quick_mask;
  std::vector<PatternM> patterns;
  std::optional<doc::ColorTable> color_table;
  std::optional<doc::Duotone> duotone;
  std::vector<LayerCompM> layer_comps;
  std::optional<std::uint32_t> last_applied_comp;
  std::optional<LayerCompM> last_document_state;
  doc::Variables variables;
  std::optional<doc::Timeline> timeline;
  doc::Measurement measurement;
  std::vector<doc::Note> notes;
  doc::TextStyles text_styles;
  SlicesM slices;
};

// The top level of "manifest.json".
struct Manifest {
  std::uint32_t format_version = 1;
  std::string generator;
  DocM document;
  std::optional<std::string> thumbnail;  // bundle entry names
  std::optional<std::string> composite;
};

// ---- readers: from the parsed manifest (the value tree) ----

[[nodiscard]] core::Result<Manifest, json::Error> read_manifest_record(json::Value v);
[[nodiscard]] core::Result<DocM, json::Error> read_doc_m(json::Value v);
[[nodiscard]] core::Result<LayerM, json::Error> manifest_read_layer(json::Value v);
[[nodiscard]] core::Result<ContentM, json::Error> read_content_m(json::Value v);
[[nodiscard]] core::Result<MetadataM, json::Error> read_metadata_m(json::Value v);

// ---- writers: the manifest's text form, after the finite-number guard ----

// Appends the manifest's text, or gives the guard's NonFinite error naming
// the first float that is not finite (nothing is appended then).
[[nodiscard]] FormatResult<core::Done> write_manifest(const Manifest& m, std::string& out);
}  // namespace av::format
