#include "cms/icc_profile.h"

#include <fmt/format.h>

namespace av::cms {

namespace {

using Bytes = std::span<const std::uint8_t>;

std::uint32_t be32(Bytes b, std::size_t at) {
  return (static_cast<std::uint32_t>(b[at]) << 24) | (static_cast<std::uint32_t>(b[at + 1]) << 16) |
         (static_cast<std::uint32_t>(b[at + 2]) << 8) | static_cast<std::uint32_t>(b[at + 3]);
}

struct ClassRow {
  ProfileClass::Kind kind;
  const char* name;
  std::uint32_t signature;
};
constexpr ClassRow kClasses[] = {
    {ProfileClass::Kind::Input, "Input", icc_signature("scnr")},
    {ProfileClass::Kind::Display, "Display", icc_signature("mntr")},
    {ProfileClass::Kind::Output, "Output", icc_signature("prtr")},
    {ProfileClass::Kind::DeviceLink, "DeviceLink", icc_signature("link")},
    {ProfileClass::Kind::ColorSpace, "ColorSpace", icc_signature("spac")},
    {ProfileClass::Kind::Abstract, "Abstract", icc_signature("abst")},
    {ProfileClass::Kind::NamedColor, "NamedColor", icc_signature("nmcl")},
};

struct SpaceRow {
  ColorSpace::Kind kind;
  const char* name;
  std::uint32_t signature;
  std::size_t channels;
};
constexpr SpaceRow kSpaces[] = {
    {ColorSpace::Kind::Xyz, "Xyz", icc_signature("XYZ "), 3},
    {ColorSpace::Kind::Lab, "Lab", icc_signature("Lab "), 3},
    {ColorSpace::Kind::Luv, "Luv", icc_signature("Luv "), 3},
    {ColorSpace::Kind::YCbCr, "YCbCr", icc_signature("YCbr"), 3},
    {ColorSpace::Kind::Yxy, "Yxy", icc_signature("Yxy "), 3},
    {ColorSpace::Kind::Rgb, "Rgb", icc_signature("RGB "), 3},
    {ColorSpace::Kind::Gray, "Gray", icc_signature("GRAY"), 1},
    {ColorSpace::Kind::Hsv, "Hsv", icc_signature("HSV "), 3},
    {ColorSpace::Kind::Hls, "Hls", icc_signature("HLS "), 3},
    {ColorSpace::Kind::Cmyk, "Cmyk", icc_signature("CMYK"), 4},
    {ColorSpace::Kind::Cmy, "Cmy", icc_signature("CMY "), 3},
};

ProfileClass class_from_signature(std::uint32_t sig) {
  for (const auto& row : kClasses)
    if (row.signature == sig) return ProfileClass(row.kind);
  return ProfileClass::unknown(sig);
}

ColorSpace space_from_signature(std::uint32_t sig) {
  for (const auto& row : kSpaces)
    if (row.signature == sig) return ColorSpace(row.kind);
  if ((sig & 0x00FFFFFFu) == (icc_signature("xCLR") & 0x00FFFFFFu)) {
    const std::uint8_t first = static_cast<std::uint8_t>(sig >> 24);
    if (first >= '2' && first <= '9')
      return ColorSpace::color(static_cast<std::uint8_t>(first - '0'));
    if (first >= 'A' && first <= 'F')
      return ColorSpace::color(static_cast<std::uint8_t>(first - 'A' + 10));
  }
  return ColorSpace::unknown(sig);
}

template <typename T>
using R = IccResult<T>;

}  // namespace

std::size_t color_space_channels(ColorSpace space) {
  switch (space.kind()) {
    case ColorSpace::Kind::Color:
      return space.color_channels();
    case ColorSpace::Kind::Unknown:
      return 0;
    default:
      for (const auto& row : kSpaces)
        if (row.kind == space.kind()) return row.channels;
      return 0;
  }
}

std::string to_string(ProfileClass c) {
  if (c.kind() == ProfileClass::Kind::Unknown) return fmt::format("Unknown({})", c.raw_signature());
  for (const auto& row : kClasses)
    if (row.kind == c.kind()) return row.name;
  return "Unknown";
}

std::string to_string(ColorSpace s) {
  if (s.kind() == ColorSpace::Kind::Color) return fmt::format("Color({})", s.color_channels());
  if (s.kind() == ColorSpace::Kind::Unknown) return fmt::format("Unknown({})", s.raw_signature());
  for (const auto& row : kSpaces)
    if (row.kind == s.kind()) return row.name;
  return "Unknown";
}

std::uint32_t profile_class_signature(ProfileClass c) {
  if (c.kind() == ProfileClass::Kind::Unknown) return c.raw_signature();
  for (const auto& row : kClasses)
    if (row.kind == c.kind()) return row.signature;
  return 0;
}

std::uint32_t color_space_signature(ColorSpace s) {
  if (s.kind() == ColorSpace::Kind::Unknown) return s.raw_signature();
  if (s.kind() == ColorSpace::Kind::Color) {
    const unsigned n = s.color_channels();
    const char digit = static_cast<char>(n < 10 ? '0' + n : 'A' + (n - 10));
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(digit)) << 24) |
           (icc_signature("xCLR") & 0x00FFFFFFu);
  }
  for (const auto& row : kSpaces)
    if (row.kind == s.kind()) return row.signature;
  return 0;
}

core::Result<IccProfile, IccError> icc_profile_parse(std::span<const std::uint8_t> input) {
  if (input.size() < 132) return core::Err{IccError::truncated()};
  if (be32(input, 36) != icc_signature("acsp")) return core::Err{IccError::not_icc()};

  // Every bound below is tested against the effective length, never the
  // input length.
  const std::uint32_t size_field = be32(input, 0);
  const std::size_t length =
      size_field >= 132 && size_field <= input.size() ? size_field : input.size();
  const Bytes bytes = input.first(length);

  IccProfile p;
  p.profile_class = class_from_signature(be32(bytes, 12));
  p.version_major = bytes[8];
  p.version_minor = bytes[9];
  p.color_space = space_from_signature(be32(bytes, 16));
  p.pcs_is_lab = be32(bytes, 20) == icc_signature("Lab ");
  const std::uint32_t intent = be32(bytes, 64);
  p.rendering_intent = (intent & 0xFFFCu) != 0 ? 0 : static_cast<std::uint8_t>(intent & 0xFF);

  const std::uint32_t count = be32(bytes, 128);
  if (count > kIccMaxTags) return core::Err{IccError::invalid(fmt::format("{} tags", count))};
  IccTagTable table;
  table.bytes = bytes;
  table.entries.reserve(count);
  for (std::size_t j = 0; j < count; ++j) {
    const std::size_t at = 132 + 12 * j;
    if (at + 12 > length) return core::Err{IccError::truncated()};
    table.entries.push_back({be32(bytes, at), be32(bytes, at + 4), be32(bytes, at + 8)});
  }

  std::optional<std::array<double, 3>> white;
  AV_TRY_ASSIGN(white, read_xyz_tag(table, icc_signature("wtpt")));
  if (white) p.media_white = *white;

  // A black point that cannot be read is simply absent.
  if (auto b = read_xyz_tag(table, icc_signature("bkpt")); b && b.value())
    p.black_point = *b.value();

  std::optional<Bytes> chad;
  AV_TRY_ASSIGN(chad, find_tag(table, icc_signature("chad")));
  if (chad) {
    const Bytes body = *chad;
    if (body.size() >= 44 && be32(body, 0) == icc_signature("sf32")) {
      std::array<double, 9> m;
      for (std::size_t k = 0; k < 9; ++k)
        m[k] = static_cast<double>(static_cast<std::int32_t>(be32(body, 8 + 4 * k))) / 65536.0;
      p.chromatic_adaptation = m;
    }
  }

  std::array<std::optional<std::array<double, 3>>, 3> columns;
  const std::uint32_t xyz_tags[3] = {icc_signature("rXYZ"), icc_signature("gXYZ"),
                                     icc_signature("bXYZ")};
  for (int i = 0; i < 3; ++i) AV_TRY_ASSIGN(columns[i], read_xyz_tag(table, xyz_tags[i]));
  if (columns[0] && columns[1] && columns[2]) {
    std::array<double, 9> m;
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) m[row * 3 + col] = (*columns[col])[row];
    p.colorants = m;
  }

  std::array<std::optional<ToneCurve>, 3> trcs;
  const std::uint32_t trc_tags[3] = {icc_signature("rTRC"), icc_signature("gTRC"),
                                     icc_signature("bTRC")};
  for (int i = 0; i < 3; ++i) AV_TRY_ASSIGN(trcs[i], read_trc_tag(table, trc_tags[i]));
  if (trcs[0] && trcs[1] && trcs[2])
    p.rgb_trc =
        std::array<ToneCurve, 3>{std::move(*trcs[0]), std::move(*trcs[1]), std::move(*trcs[2])};

  AV_TRY_ASSIGN(p.gray_trc, read_trc_tag(table, icc_signature("kTRC")));

  const std::uint32_t a2b_tags[3] = {icc_signature("A2B0"), icc_signature("A2B1"),
                                     icc_signature("A2B2")};
  const std::uint32_t b2a_tags[3] = {icc_signature("B2A0"), icc_signature("B2A1"),
                                     icc_signature("B2A2")};
  // Intents often share one table: a body already decoded in the same
  // direction is copied instead of decoded again.
  struct Decoded {
    const std::uint8_t* data;
    std::size_t size;
    LutDirection direction;
    const std::optional<IccLut>* lut;
  };
  std::vector<Decoded> decoded;
  const auto read_lut = [&](std::uint32_t sig, LutDirection direction,
                            std::optional<IccLut>& out) -> core::Result<core::Done, IccError> {
    std::optional<Bytes> body;
    AV_TRY_ASSIGN(body, find_tag(table, sig));
    if (!body) return core::Done{};
    const Bytes b = *body;
    for (const Decoded& d : decoded) {
      if (d.data == b.data() && d.size == b.size() && d.direction == direction) {
        out = *d.lut;
        return core::Done{};
      }
    }
    AV_TRY_ASSIGN(out, decode_lut_tag(b, direction));
    decoded.push_back({b.data(), b.size(), direction, &out});
    return core::Done{};
  };
  for (int i = 0; i < 3; ++i) AV_TRY(read_lut(a2b_tags[i], LutDirection::DeviceToPcs, p.a2b[i]));
  for (int i = 0; i < 3; ++i) AV_TRY(read_lut(b2a_tags[i], LutDirection::PcsToDevice, p.b2a[i]));

  for (auto [sig, out] : {std::pair{icc_signature("desc"), &p.description},
                          std::pair{icc_signature("cprt"), &p.cprt_text}}) {
    std::optional<Bytes> body;
    AV_TRY_ASSIGN(body, find_tag(table, sig));
    if (body) *out = read_text_tag(*body);
  }

  const std::size_t n = color_space_channels(p.color_space);
  const std::string space_name = to_string(p.color_space);
  for (const auto& lut : p.a2b) {
    if (!lut) continue;
    if ((n != 0 && lut->input_channels != n) || lut->output_channels != 3)
      return core::Err{
          IccError::invalid(fmt::format("AToB tag has {}\u2192{} channels for a {} profile",
                                        lut->input_channels, lut->output_channels, space_name))};
  }
  for (const auto& lut : p.b2a) {
    if (!lut) continue;
    if (lut->input_channels != 3 || (n != 0 && lut->output_channels != n))
      return core::Err{
          IccError::invalid(fmt::format("BToA tag has {}\u2192{} channels for a {} profile",
                                        lut->input_channels, lut->output_channels, space_name))};
  }

  p.icc_bytes = std::make_shared<const std::vector<std::uint8_t>>(input.begin(), input.end());
  return p;
}

}  // namespace av::cms
