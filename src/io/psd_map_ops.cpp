#include "io/psd_map_ops.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/utf8.h"
#include "doc/document.h"
#include "doc/records.h"
#include "psd/descriptor.h"

namespace av::io {

doc::Document io_new_document(std::string name, std::uint32_t width, std::uint32_t height,
                              color::ColorMode mode, color::SampleDepth depth) {
  constexpr std::uint32_t kMax = std::numeric_limits<std::int32_t>::max();
  return doc::document_new(std::move(name), static_cast<std::int32_t>(std::min(width, kMax)),
                           static_cast<std::int32_t>(std::min(height, kMax)), mode, depth);
}

std::optional<std::string> descriptor_name_or(std::optional<std::string> name,
                                              std::span<const psd::DescItem> items) {
  if (name) return name;
  for (const psd::DescItem& item : items) {
    if (!item.key.matches("Nm  ")) continue;
    if (const auto* text = item.value.as<psd::DescText>())
      return psd::psd_unicode_to_string(text->units);
    return std::nullopt;
  }
  return std::nullopt;
}

std::array<float, 3> rgb255_to_unit(double r, double g, double b) {
  const auto unit = [](double v) { return static_cast<float>(std::clamp(v / 255.0, 0.0, 1.0)); };
  return {unit(r), unit(g), unit(b)};
}

doc::DuotoneInk duotone_ink_black(const std::array<float, 3>& color) {
  doc::DuotoneInk ink;
  ink.name = "Black";
  ink.color = color;
  ink.curve = {{0.0f, 0.0f}, {1.0f, 1.0f}};
  return ink;
}

std::string normalize_crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

double max_abs_value(std::span<const double> values,
                     std::span<const std::pair<double, double>> pairs,
                     std::span<const double> more) {
  double m = 0;
  const auto take = [&](double v) {
    if (!std::isnan(v)) m = std::max(m, std::fabs(v));
  };
  for (double v : values) take(v);
  for (const auto& [a, b] : pairs) {
    take(a);
    take(b);
  }
  for (double v : more) take(v);
  return m;
}

std::optional<std::size_t> find_block_by_keys(std::span<const psd::FourCC> candidates,
                                              std::span<const psd::TaggedBlock> blocks) {
  for (const psd::FourCC& key : candidates)
    for (std::size_t i = 0; i < blocks.size(); ++i)
      if (blocks[i].key == key) return i;
  return std::nullopt;
}

bool descriptor_numbers_match(const psd::Descriptor& descriptor,
                              std::span<const ExpectedNumber> expected) {
  for (const ExpectedNumber& row : expected) {
    double number = row.value;
    if (const psd::DescValue* v = descriptor.get(row.key)) {
      if (const auto* d = v->as<psd::DescDouble>())
        number = d->value;
      else if (const auto* u = v->as<psd::DescUnitFloat>())
        number = u->value;
      else if (const auto* i = v->as<psd::DescInteger>())
        number = i->value;
    }
    if (!(std::fabs(number - row.value) < 0.000000001)) return false;
  }
  return true;
}

bool quad_is_not_parallelogram(const std::array<double, 8>& c, double tolerance) {
  const double dx = std::fabs(c[0] + c[4] - c[2] - c[6]);
  const double dy = std::fabs(c[1] + c[5] - c[3] - c[7]);
  return !(dx <= tolerance) || !(dy <= tolerance);
}

bool keep_block_for_psd(std::vector<std::string>& warnings, std::string_view prefix,
                        const psd::TaggedBlock& block) {
  if (block.signature != psd::fourcc("MIB8") && block.signature != psd::fourcc("46B8")) return true;
  warnings.push_back(std::string(prefix) + ": " +
                     core::utf8_lossy(psd::ByteView(block.key.data(), 4)) + " block (" +
                     std::to_string(block.data.size()) +
                     " bytes) kept from a little-endian TIFF cannot be written to PSD and was "
                     "dropped");
  return false;
}

}  // namespace av::io
