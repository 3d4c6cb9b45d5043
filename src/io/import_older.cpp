#include "io/import_older.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "cms/builtin_profiles.h"
#include "cms/icc_writer.h"
#include "codecs/decode.h"
#include "codecs/format.h"
#include "codecs/image.h"
#include "core/saturate.h"
#include "doc/document.h"
#include "format/format_error.h"
#include "format/zip.h"
#include "json/reader.h"
#include "json/value.h"
#include "raster/region.h"
#include "raster/surface.h"
#include "vector/shape_raster.h"
#include "vector/shapes.h"

namespace av::io {

namespace {

using json::Value;

constexpr std::uint64_t kDescriptionLimit = 67108864;
constexpr std::uint64_t kImageLimit = 1073741824;
constexpr std::int64_t kMaxSide = 60000;

// The project's keys are read leniently: a member of another type counts as
// absent and takes its default.
const Value* member(const Value& object, std::string_view key) {
  return object.is_object() ? object.find(key) : nullptr;
}
double number_or(const Value& object, std::string_view key, double fallback) {
  const Value* v = member(object, key);
  if (!v || !v->is_number()) return fallback;
  const double d = v->number_to_f64();
  return std::isfinite(d) ? d : fallback;
}
bool flag_or(const Value& object, std::string_view key, bool fallback) {
  const Value* v = member(object, key);
  return v && v->is_bool() ? v->as_bool() : fallback;
}
std::string text_or(const Value& object, std::string_view key, std::string_view fallback) {
  const Value* v = member(object, key);
  const std::string* s = v ? v->string_if() : nullptr;
  return s ? *s : std::string(fallback);
}
std::optional<std::int64_t> side(const Value& object, std::string_view key) {
  const Value* v = member(object, key);
  if (!v || !v->is_u64() || v->as_u64() < 1 || v->as_u64() > kMaxSide) return std::nullopt;
  return static_cast<std::int64_t>(v->as_u64());
}
// An array member as its finite numbers, as f32.
std::vector<float> json_number_list(const Value& object, std::string_view key) {
  std::vector<float> out;
  const Value* v = member(object, key);
  const json::Array* list = v ? v->array_if() : nullptr;
  if (!list) return out;
  for (const Value& e : *list) {
    if (e.is_number() && std::isfinite(e.number_to_f64()))
      out.push_back(static_cast<float>(e.number_to_f64()));
  }
  return out;
}

color::BlendMode blend_of(std::string_view name) {
  struct Entry {
    std::string_view name;
    color::BlendMode mode;
  };
  static constexpr Entry kBlends[] = {
      {"darken", color::BlendMode::Darken},
      {"multiply", color::BlendMode::Multiply},
      {"colorburn", color::BlendMode::ColorBurn},
      {"lighten", color::BlendMode::Lighten},
      {"screen", color::BlendMode::Screen},
      {"colordodge", color::BlendMode::ColorDodge},
      {"plus", color::BlendMode::LinearDodge},
      {"overlay", color::BlendMode::Overlay},
      {"softlight", color::BlendMode::SoftLight},
      {"hardlight", color::BlendMode::HardLight},
      {"difference", color::BlendMode::Difference},
      {"exclusion", color::BlendMode::Exclusion},
      {"subtract", color::BlendMode::Subtract},
      {"divide", color::BlendMode::Divide},
      {"hue", color::BlendMode::Hue},
      {"saturation", color::BlendMode::Saturation},
      {"color", color::BlendMode::Color},
      {"luminosity", color::BlendMode::Luminosity},
  };
  for (const Entry& e : kBlends) {
    if (e.name == name) return e.mode;
  }
  return color::BlendMode::Normal;
}

const doc::SharedBytes& working_profile(std::string_view working) {
  auto shared = [](cms::BuiltinProfile row) {
    return doc::SharedBytes(*cms::profile_icc_bytes(*cms::builtin_profile(row)));
  };
  static const doc::SharedBytes srgb = shared(cms::BuiltinProfile::Srgb);
  static const doc::SharedBytes p3 = shared(cms::BuiltinProfile::DisplayP3);
  static const doc::SharedBytes wide = shared(cms::BuiltinProfile::RarevRgbCompat);
  if (working == "p3") return p3;
  if (working == "adobergb") return wide;
  return srgb;
}

// The entry's image decoded by content within the general limits, as 8-bit
// samples of the layout.
IoResult<codecs::DecodedImage> decode_project_image(const format::ZipArchive& archive,
                                                    const format::ZipEntry& entry,
                                                    codecs::ChannelLayout layout) {
  auto bytes = format::zip_read_entry(archive, entry, kImageLimit);
  if (!bytes.ok()) return core::Err{IoError::bundle(bytes.error().text())};
  const std::optional<codecs::ImageFormat> format = codecs::detect_image_format(bytes.value());
  if (!format) return core::Err{IoError::codec("unrecognized image format")};
  auto image = codecs::decode_image(*format, bytes.value(), codecs::kDefaultDecodeLimits);
  if (!image.ok()) return core::Err{IoError::codec(image.error().to_string())};
  return image->convert(layout, codecs::SampleFormat::U8);
}

const format::ZipEntry* find_entry(const format::ZipArchive& archive, std::string_view name) {
  for (const format::ZipEntry& e : archive.entries) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

std::int32_t rounded(double v) {
  return core::saturating_cast<std::int32_t>(std::round(v));
}

// The rectangle of an image placed with its top-left corner at (x, y), cut
// to the 32-bit plane.
color::Rect placed(std::int32_t x, std::int32_t y, const codecs::DecodedImage& image) {
  const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{x} + image.width,
                                                 std::numeric_limits<std::int32_t>::max());
  const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{y} + image.height,
                                                 std::numeric_limits<std::int32_t>::max());
  return {x, y, static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y1)};
}

doc::Fill solid(const color::Color& c) {
  return doc::Fill{doc::Fill::Solid{c}};
}

struct Context {
  const format::ZipArchive& archive;
  doc::Document& document;
  std::vector<std::string>& warnings;
  double dpi;
};

std::optional<doc::LayerContent> text_content(const Value& l, double x, double y, double dpi) {
  doc::TextContent t;
  t.text = text_or(l, "text", "");
  const double size = std::clamp(number_or(l, "size", 72), 1.0, 5000.0);
  const double leading = std::clamp(number_or(l, "leading", 115), 10.0, 1000.0);
  const double to_points = 72.0 / std::max(dpi, 1.0);
  doc::CharStyle style;
  style.font_family = text_or(l, "font", "");
  if (style.font_family.empty()) style.font_family = "Bricolage Grotesque";
  style.weight = flag_or(l, "bold", true) ? 700 : 400;
  style.italic = flag_or(l, "italic", false);
  style.size_pt = static_cast<float>(size * to_points);
  style.leading_pt = static_cast<float>(size * (leading / 100.0) * 1.17 * to_points);
  style.color = parse_hex_color(text_or(l, "fg", ""))
                    .value_or(color::Color{color::ColorMode::Rgb, 0, 0, 0, 0, 1});
  style.tracking = static_cast<float>(number_or(l, "track", 0) * 10.0);
  const double sx = number_or(l, "sx", 100);
  style.horizontal_scale = static_cast<float>(std::clamp(sx / 100.0, 0.01, 10.0));
  style.vertical_scale =
      static_cast<float>(std::clamp(number_or(l, "sy", 100) / 100.0, 0.01, 10.0));
  const std::string align = text_or(l, "align", "");
  doc::ParagraphStyle paragraph;
  paragraph.align = align == "right"    ? doc::TextAlign::Right
                    : align == "center" ? doc::TextAlign::Center
                                        : doc::TextAlign::Left;
  const double box = number_or(l, "box_w", 0);
  double anchor_x = x;
  if (box > 0 && align == "right") anchor_x += box * sx / 100.0;
  if (box > 0 && align == "center") anchor_x += box * sx / 200.0;
  const double baseline = y + size * (0.93 + 0.55 * (leading / 100.0 - 1.0));
  t.font_family = style.font_family;
  t.size_pt = style.size_pt;
  t.color = style.color;
  t.transform.m = {1, 0, 0, 1, anchor_x, baseline};
  t.runs.push_back(doc::TextRun{t.text.size(), style});
  t.paragraphs.push_back(doc::ParagraphRun{t.text.size(), paragraph});
  return doc::LayerContent(std::move(t));
}

std::optional<doc::LayerContent> shape_content(const Context& c, const Value& l, double x,
                                               double y) {
  const double w = number_or(l, "w", 0);
  const double h = number_or(l, "h", 0);
  const std::optional<color::Color> fill = parse_hex_color(text_or(l, "fill", ""));
  const std::optional<color::Color> stroke = parse_hex_color(text_or(l, "stroke", ""));
  const double stroke_w = std::clamp(number_or(l, "stroke_w", 4), 0.0, 10000.0);
  const std::string kind = text_or(l, "shape", "");
  doc::ShapeContent shape;
  if (kind == "line") {
    const std::optional<color::Color> colour = stroke ? stroke : fill;
    if (!colour) return std::nullopt;
    doc::LiveShape::Line line{{x, y}, {x + w, y + h}, std::max(stroke_w, 1.0)};
    shape.live = doc::LiveShape(line);
    shape.fill = solid(*colour);
  } else {
    if (std::fabs(w) < 0.5 || std::fabs(h) < 0.5) return std::nullopt;
    const std::array<double, 4> rect{std::min(x, x + w), std::min(y, y + h), std::fabs(w),
                                     std::fabs(h)};
    const double radius = number_or(l, "radius", 0);
    if (kind == "ellipse") {
      shape.live = doc::LiveShape(doc::LiveShape::Ellipse{rect});
    } else if (radius > 0) {
      shape.live = doc::LiveShape(doc::LiveShape::Rect{rect, {radius, radius, radius, radius}});
    } else {
      shape.live = doc::LiveShape(doc::LiveShape::Rect{rect, {}});
    }
    if (fill) shape.fill = solid(*fill);
    if (stroke && stroke_w > 0) {
      doc::ShapeStroke s;
      s.width = static_cast<float>(stroke_w);
      s.paint = solid(*stroke);
      shape.stroke = s;
    }
  }
  shape.path = vector::live_shape_to_path(*shape.live);
  shape.cache =
      vector::shape_rasterize(shape, {color::ColorMode::Rgb, color::SampleDepth::U8, true},
                              {0, 0, c.document.size.width, c.document.size.height});
  return doc::LayerContent(std::move(shape));
}

doc::LayerContent image_content(const Context& c, const std::string& id, const std::string& name,
                                double x, double y) {
  raster::Surface surface =
      raster::surface_new({color::ColorMode::Rgb, color::SampleDepth::U8, true});
  const std::string entry_name = fmt::format("layers/{}.png", id);
  const format::ZipEntry* entry = find_entry(c.archive, entry_name);
  IoResult<codecs::DecodedImage> image =
      entry ? decode_project_image(c.archive, *entry, codecs::ChannelLayout::Rgba)
            : IoResult<codecs::DecodedImage>(core::Err{IoError::bundle(format::format_error_fmt(
                  format::FormatError::corrupt(fmt::format("missing `{}`", entry_name))))});
  if (!image.ok()) {
    c.warnings.push_back(fmt::format("layer \u201c{}\u201d: its pixels couldn't be read ({})", name,
                                     image.error().text()));
    return doc::LayerContent(std::move(surface));
  }
  const color::Rect rect = placed(rounded(x), rounded(y), image.value());
  if (rect.width() == image->width && rect.height() == image->height) {
    raster::surface_write_region_interleaved(surface, rect, image->pixels);
  }
  raster::surface_drop_default_tiles(surface);
  return doc::LayerContent(std::move(surface));
}

void add_masks(const Context& c, doc::Layer& layer, const Value& l, const std::string& id, double x,
               double y) {
  const bool mask_on = flag_or(l, "mask_on", true);
  if (const format::ZipEntry* entry =
          find_entry(c.archive, fmt::format("layers/{}_masque.png", id))) {
    auto grey = decode_project_image(c.archive, *entry, codecs::ChannelLayout::Gray);
    if (grey.ok()) {
      doc::Mask mask = doc::layer_mask_new();
      const color::Rect rect = placed(rounded(x + number_or(l, "mask_dx", 0)),
                                      rounded(y + number_or(l, "mask_dy", 0)), grey.value());
      if (rect.width() == grey->width && rect.height() == grey->height) {
        raster::surface_write_region_interleaved(mask.surface, rect, grey->pixels);
      }
      mask.enabled = mask_on;
      layer.mask = std::move(mask);
    } else if (grey.error().kind() != IoError::Kind::Bundle) {
      c.warnings.push_back(fmt::format("layer \u201c{}\u201d: its mask couldn't be read ({})",
                                       layer.name, grey.error().text()));
    }
  }
  const Value* vmask = member(l, "vmask");
  if (!vmask || !vmask->is_object()) return;
  doc::Subpath subpath;
  subpath.closed = true;
  if (const Value* nodes = member(*vmask, "nodes"); nodes && nodes->array_if()) {
    for (const Value& node : *nodes->array_if()) {
      const json::Array* numbers = node.array_if();
      if (!numbers) continue;
      std::vector<double> finite;
      for (const Value& n : *numbers) {
        if (n.is_number() && std::isfinite(n.number_to_f64())) finite.push_back(n.number_to_f64());
      }
      if (finite.size() < 6) continue;
      subpath.knots.push_back(doc::Knot{{finite[0] + x, finite[1] + y},
                                        {finite[2] + x, finite[3] + y},
                                        {finite[4] + x, finite[5] + y},
                                        false});
    }
  }
  if (subpath.knots.size() < 3) return;
  doc::VectorMask mask;
  mask.path.subpaths.push_back(std::move(subpath));
  mask.path.inverted = flag_or(*vmask, "invert", false);
  const double feather = number_or(*vmask, "feather", 0);
  mask.feather = feather > 0 ? static_cast<float>(feather) : 0.0f;
  mask.enabled = mask_on;
  layer.vector_mask = std::move(mask);
}

}  // namespace

std::optional<color::Color> parse_hex_color(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' ||
                           text.front() == '\r')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' ||
                           text.back() == '\r')) {
    text.remove_suffix(1);
  }
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 6 && text.size() != 8) return std::nullopt;
  std::array<int, 4> v{255, 0, 0, 0};
  const std::size_t first = text.size() == 8 ? 0 : 1;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int byte = 0;
    for (std::size_t k = 0; k < 2; ++k) {
      const char ch = text[i + k];
      int d = 0;
      if (ch >= '0' && ch <= '9')
        d = ch - '0';
      else if (ch >= 'a' && ch <= 'f')
        d = ch - 'a' + 10;
      else if (ch >= 'A' && ch <= 'F')
        d = ch - 'A' + 10;
      else
        return std::nullopt;
      byte = byte * 16 + d;
    }
    v[first + i / 2] = byte;
  }
  return color::Color{color::ColorMode::Rgb, v[1] / 255.0f, v[2] / 255.0f,
                      v[3] / 255.0f,         0.0f,          v[0] / 255.0f};
}

IoResult<ImportedDocument> import_older_project(std::string_view path,
                                                std::span<const std::uint8_t> bytes) {
  auto archive = format::zip_parse(bytes);
  if (!archive.ok()) return core::Err{IoError::bundle(archive.error().text())};
  auto description = format::zip_source_read(archive.value(), "document.json", kDescriptionLimit);
  if (!description.ok()) return core::Err{IoError::bundle(description.error().text())};
  auto parsed = json::parse(
      std::string_view(reinterpret_cast<const char*>(description->data()), description->size()));
  if (!parsed.ok()) {
    return core::Err{
        IoError::unsupported(fmt::format("Quillmere 0.3 project: {}", parsed.error().text()))};
  }
  const Value& root = parsed.value();
  const std::optional<std::int64_t> width = side(root, "width");
  const std::optional<std::int64_t> height = side(root, "height");
  if (!width || !height) {
    return core::Err{IoError::unsupported("Quillmere 0.3 project: missing or invalid canvas size")};
  }
  ImportedDocument out;
  out.converted_project = true;
  doc::Document d = doc::document_new(std::string(path), static_cast<std::int32_t>(*width),
                                      static_cast<std::int32_t>(*height), color::ColorMode::Rgb,
                                      color::SampleDepth::U8);
  const double dpi = std::clamp(number_or(root, "dpi", 300), 1.0, 100000.0);
  d.resolution_dpi = static_cast<float>(dpi);
  d.icc_profile = working_profile(text_or(root, "working", ""));
  if (const Value* guides = member(root, "guides")) {
    d.guides.horizontal = json_number_list(*guides, "h");
    d.guides.vertical = json_number_list(*guides, "v");
  }
  const std::string mode = text_or(root, "mode", "");
  if (mode == "cmyk" || mode == "gray") {
    out.warnings.emplace_back(
        "the project's image mode (CMYK or grayscale in 0.3) opens in RGB: use Image \u203a Mode "
        "to convert it");
  }
  const Context c{archive.value(), d, out.warnings, dpi};
  std::size_t graded = 0;
  const Value* layers = member(root, "layers");
  if (layers && layers->array_if()) {
    for (const Value& l : *layers->array_if()) {
      const std::string id = text_or(l, "id", "");
      std::string name = text_or(l, "name", "");
      if (name.empty()) name = "Layer";
      const double x = number_or(l, "x", 0);
      const double y = number_or(l, "y", 0);
      const Value* kind_value = member(l, "kind");
      const std::string kind =
          kind_value && kind_value->string_if() ? *kind_value->string_if() : "";
      std::optional<doc::LayerContent> content;
      if (kind == "text") {
        content = text_content(l, x, y, dpi);
      } else if (kind == "image") {
        content = image_content(c, id, name, x, y);
      } else if (kind == "shape") {
        content = shape_content(c, l, x, y);
        if (!content) continue;
      } else {
        out.warnings.push_back(
            fmt::format("layer \u201c{}\u201d of an unknown kind ({}) was left out", name, kind));
        continue;
      }
      doc::Layer layer{std::move(*content)};
      layer.name = name;
      layer.opacity =
          static_cast<float>(std::clamp(number_or(l, "opacity", 100) / 100.0, 0.0, 1.0));
      layer.visible = flag_or(l, "visible", true);
      layer.locks.all = flag_or(l, "locked", false);
      layer.blend = blend_of(text_or(l, "blend", ""));
      add_masks(c, layer, l, id, x, y);
      if (const Value* colour = member(l, "color"); colour && !colour->is_null()) ++graded;
      d.layers.push_back(std::move(layer));
    }
  }
  if (graded > 0) {
    out.warnings.push_back(
        fmt::format("{} layer(s) had a 0.3 colour grading (wheels, curves, LUT): it isn't carried "
                    "over; redo it with "
                    "Image \u203a Adjustments or an adjustment layer",
                    graded));
  }
  if (d.layers.empty()) {
    raster::Surface white =
        raster::surface_new({color::ColorMode::Rgb, color::SampleDepth::U8, true});
    const std::vector<float> opaque_white = {1, 1, 1, 1};
    raster::surface_fill_rect(white, {0, 0, d.size.width, d.size.height}, opaque_white);
    doc::Layer background{doc::LayerContent(std::move(white))};
    background.name = "Background";
    d.layers.push_back(std::move(background));
  }
  out.document = std::move(d);
  return out;
}

}  // namespace av::io
