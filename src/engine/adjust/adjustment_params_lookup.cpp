// Color Lookup parameters: the table from a built-in look, from file text in
// the parameters or from a file on disk, and the interpolation settings.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "cms/looks.h"
#include "cms/lut_file.h"
#include "engine/adjust/adjustment_params_internal.h"
#include "json/number.h"

namespace av::engine {

using doc::Adjustment;

namespace {

constexpr std::string_view kId = "colorLookup";

// The largest LUT file read: far above any real table (a 129-point cube as
// text is about 60 MiB), small enough that a hostile path cannot make the
// reader hold an arbitrary amount of memory.
constexpr long kMaxLutFileBytes = 256L << 20;

CommandError bad(std::string message) {
  return param_error(kId, std::move(message));
}

// The whole file, or none when it cannot be read (or is beyond the limit).
// Only regular files are read: opening a FIFO or a device named by a script
// would block or never end.
std::optional<std::vector<std::uint8_t>> read_file_bytes(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec) || ec) return std::nullopt;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) return std::nullopt;
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return std::nullopt;
  const long size = std::ftell(file.get());
  if (size < 0 || size > kMaxLutFileBytes) return std::nullopt;
  if (std::fseek(file.get(), 0, SEEK_SET) != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
    return std::nullopt;
  // A file that grew after it was measured is read up to its size then.
  if (std::ferror(file.get())) return std::nullopt;
  return bytes;
}

std::string triple_text(const std::array<float, 3>& v) {
  std::string out = "[";
  for (std::size_t i = 0; i < 3; ++i) {
    char buf[json::kNumberBufferSize];
    const std::size_t n = json::format_f32(v[i], buf);
    if (i) out += ", ";
    out.append(buf, n);
  }
  out += "]";
  return out;
}

// The built-in looks, "none" first.
constexpr std::array<std::string_view, 9> kLookNames{"none",        "warm",         "cool",
                                                     "tealOrange",  "bleachBypass", "fadedFilm",
                                                     "dayForNight", "monoContrast", "crossProcess"};

// A table read from a look, from file text or from a file, and the name it
// is shown under; applied when the last of its keys has been read.
struct Pending {
  std::optional<cms::Lut3d> lut;
  std::string name;
};

using ColorLookup = Adjustment::ColorLookup;

struct ColorLookupParams {
  ColorLookup value;
  std::optional<Pending> pending;
  std::optional<std::string> file_name;
};

using CLP = ColorLookupParams;

CommandResult<Done> read_look(const ParamContext& cx, std::string_view key, CLP& p) {
  auto look = param_str_opt(cx.id, cx.params, key);
  if (!look.ok()) return core::Err{std::move(look).error()};
  if (!look.value()) return Done{};
  const std::string& id = *look.value();
  if (id.empty() || id == kLookNames[0]) {
    p.value.lut = {};
    p.value.size = 0;
    p.value.name.clear();
    p.pending.reset();
    return Done{};
  }
  std::optional<cms::Lut3d> table = cms::builtin_look(id);
  if (!table) {
    std::string names;
    for (std::size_t i = 1; i < kLookNames.size(); ++i)
      names += fmt::format("{}{}", i > 1 ? ", " : "", kLookNames[i]);
    return core::Err{bad(fmt::format("unknown look `{}` (built-ins: {})", id, names))};
  }
  std::string title = table->title;
  p.pending = Pending{std::move(table), std::move(title)};
  return Done{};
}

CommandResult<Done> read_data(const ParamContext& cx, std::string_view key, CLP& p) {
  auto data = param_str_opt(cx.id, cx.params, key);
  if (!data.ok()) return core::Err{std::move(data).error()};
  if (!data.value()) return Done{};
  const std::string name = p.file_name ? *p.file_name : std::string("lut.cube");
  const std::string& text = *data.value();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  auto parsed = cms::parse_lut_file(name, std::span<const std::uint8_t>(bytes, text.size()));
  if (!parsed.ok()) return core::Err{bad(parsed.error().message)};
  p.pending = Pending{std::move(parsed).value(), std::string(file_name_of_path(name))};
  return Done{};
}

// The last source of a table: then the table found is checked and applied.
CommandResult<Done> read_file(const ParamContext& cx, std::string_view key, CLP& p) {
  auto path = param_str_opt(cx.id, cx.params, key);
  if (!path.ok()) return core::Err{std::move(path).error()};
  if (path.value() && !path.value()->empty()) {
    const std::string& file = *path.value();
    auto bytes = read_file_bytes(file);
    if (!bytes) return core::Err{bad(fmt::format("can't read {}", file))};
    auto parsed = cms::parse_lut_file(file, *bytes);
    if (!parsed.ok()) return core::Err{bad(fmt::format("{}: {}", file, parsed.error().message))};
    p.pending = Pending{std::move(parsed).value(), std::string(file_name_of_path(file))};
  }
  if (p.pending && p.pending->lut) {
    cms::Lut3d& lut = *p.pending->lut;
    const std::array<float, 3> plain_min{0.0f, 0.0f, 0.0f}, plain_max{1.0f, 1.0f, 1.0f};
    if (lut.domain_min != plain_min || lut.domain_max != plain_max) {
      return core::Err{bad(
          fmt::format("`{}` declares DOMAIN_MIN {} / DOMAIN_MAX {}: Color Lookup applies the plain "
                      "0..1 domain, so the look would shift; honouring a custom domain is not "
                      "supported yet",
                      p.pending->name, triple_text(lut.domain_min), triple_text(lut.domain_max)))};
    }
    p.value.size = static_cast<std::uint32_t>(lut.size);
    p.value.lut = doc::Shared<std::vector<float>>(std::move(lut.data));
    p.value.name = std::move(p.pending->name);
  }
  p.pending.reset();
  return Done{};
}

constexpr std::array<ParamChoice<bool>, 2> kInterpolationChoices{
    {{"trilinear", false}, {"tetrahedral", true}}};

// The table itself is never written: the parameters keep the settings.
const auto kColorLookup =
    param_record<CLP>(
        param::custom<CLP>("lut", ParamType::Choice, read_look)
            .with_default(kLookNames[0])
            .with_choices(kLookNames),
        param::text("fileName", &CLP::file_name).unwritten(),
        param::custom<CLP>("data", ParamType::Json, read_data),
        param::custom<CLP>("file", ParamType::Text, read_file),
        param::choice("interpolation",
                      param::chosen_by(+[](CLP& p) -> bool& { return p.value.tetrahedral; }),
                      kInterpolationChoices, 0),
        param::flag("tetrahedral",
                    param::chosen_by(+[](CLP& p) -> bool& { return p.value.tetrahedral; }))
            .unwritten(),
        param::flag("dither", param::chosen_by(+[](CLP& p) -> bool& { return p.value.dither; }),
                    false))
        .stored_as<ColorLookup>(
            [](const ColorLookup& c) {
              return CLP{c, std::nullopt, std::nullopt};
            },
            [](CLP&& p) { return std::move(p.value); });

}  // namespace

std::string_view file_name_of_path(std::string_view path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

CommandResult<ColorLookup> color_lookup_from_params(const json::Value& params,
                                                    const ColorLookup* base) {
  return kColorLookup.read(kId, params, base);
}

namespace adjustment_params_detail {

AdjustmentKindParams color_lookup_kind() {
  return AdjustmentKindParams{
      "colorLookup", Adjustment::Kind::ColorLookup, &kColorLookup.schema(),
      [](std::string_view, const json::Value& params, const Adjustment* base, color::ColorMode) {
        return read_variant<ColorLookup>(kColorLookup, kId, params, base);
      },
      [](const Adjustment& a) { return write_variant<ColorLookup>(kColorLookup, a); }};
}

}  // namespace adjustment_params_detail

}  // namespace av::engine
