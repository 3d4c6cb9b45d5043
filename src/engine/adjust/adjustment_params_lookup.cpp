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
#include "engine/adjust/adjustment_params.h"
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
  return command_error_invalid_params_owned(kId, std::move(message));
}

CommandResult<std::optional<std::string>> param_str_opt(const json::Value& params,
                                                        std::string_view key) {
  const json::Value* v = params.find(key);
  if (!v || v->is_null()) return std::optional<std::string>();
  if (!v->is_string()) return core::Err{bad(fmt::format("`{}` must be a string", key))};
  return std::optional<std::string>(v->as_string());
}

CommandResult<std::optional<bool>> param_bool_opt(const json::Value& params, std::string_view key) {
  const json::Value* v = params.find(key);
  if (!v || v->is_null()) return std::optional<bool>();
  if (!v->is_bool()) return core::Err{bad(fmt::format("`{}` must be true or false", key))};
  return std::optional<bool>(v->as_bool());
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

struct Pending {
  std::optional<cms::Lut3d> lut;
  std::string name;
};

}  // namespace

std::string_view file_name_of_path(std::string_view path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

CommandResult<Adjustment::ColorLookup> color_lookup_from_params(
    const json::Value& params, const Adjustment::ColorLookup* base) {
  Adjustment::ColorLookup out = base ? *base : Adjustment::ColorLookup{};
  std::optional<Pending> pending;

  std::optional<std::string> look;
  {
    auto r = param_str_opt(params, "lut");
    if (!r.ok()) return core::Err{std::move(r).error()};
    look = std::move(r).value();
  }
  if (look) {
    if (look->empty() || *look == "none") {
      out.lut = {};
      out.size = 0;
      out.name.clear();
      pending.reset();
    } else {
      std::optional<cms::Lut3d> table = cms::builtin_look(*look);
      if (!table) {
        return core::Err{
            bad(fmt::format("unknown look `{}` (built-ins: warm, cool, tealOrange, bleachBypass, "
                            "fadedFilm, dayForNight, monoContrast, crossProcess)",
                            *look))};
      }
      std::string title = table->title;
      pending = Pending{std::move(table), std::move(title)};
    }
  }

  std::optional<std::string> file_name;
  {
    auto r = param_str_opt(params, "fileName");
    if (!r.ok()) return core::Err{std::move(r).error()};
    file_name = std::move(r).value();
  }
  std::optional<std::string> data;
  {
    auto r = param_str_opt(params, "data");
    if (!r.ok()) return core::Err{std::move(r).error()};
    data = std::move(r).value();
  }
  if (data) {
    const std::string name = file_name ? *file_name : std::string("lut.cube");
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data->data());
    auto parsed = cms::parse_lut_file(name, std::span<const std::uint8_t>(bytes, data->size()));
    if (!parsed.ok()) return core::Err{bad(parsed.error().message)};
    pending = Pending{std::move(parsed).value(), std::string(file_name_of_path(name))};
  }

  std::optional<std::string> path;
  {
    auto r = param_str_opt(params, "file");
    if (!r.ok()) return core::Err{std::move(r).error()};
    path = std::move(r).value();
  }
  if (path && !path->empty()) {
    auto bytes = read_file_bytes(*path);
    if (!bytes) return core::Err{bad(fmt::format("can't read {}", *path))};
    auto parsed = cms::parse_lut_file(*path, *bytes);
    if (!parsed.ok()) return core::Err{bad(fmt::format("{}: {}", *path, parsed.error().message))};
    pending = Pending{std::move(parsed).value(), std::string(file_name_of_path(*path))};
  }

  if (pending && pending->lut) {
    cms::Lut3d& lut = *pending->lut;
    const std::array<float, 3> plain_min{0.0f, 0.0f, 0.0f}, plain_max{1.0f, 1.0f, 1.0f};
    if (lut.domain_min != plain_min || lut.domain_max != plain_max) {
      return core::Err{bad(
          fmt::format("`{}` declares DOMAIN_MIN {} / DOMAIN_MAX {}: Color Lookup applies the plain "
                      "0..1 domain, so the look would shift; honouring a custom domain is not "
                      "supported yet",
                      pending->name, triple_text(lut.domain_min), triple_text(lut.domain_max)))};
    }
    out.size = static_cast<std::uint32_t>(lut.size);
    out.lut = doc::Shared<std::vector<float>>(std::move(lut.data));
    out.name = std::move(pending->name);
  }

  if (const json::Value* v = params.find("interpolation"); v && !v->is_null()) {
    if (!v->is_string()) return core::Err{bad("`interpolation` must be a string")};
    if (v->as_string() == "trilinear") {
      out.tetrahedral = false;
    } else if (v->as_string() == "tetrahedral") {
      out.tetrahedral = true;
    } else {
      return core::Err{bad(fmt::format(
          "`interpolation` must be \"trilinear\" or \"tetrahedral\", not `{}`", v->as_string()))};
    }
  }
  {
    auto r = param_bool_opt(params, "tetrahedral");
    if (!r.ok()) return core::Err{std::move(r).error()};
    if (r.value()) out.tetrahedral = *r.value();
  }
  {
    auto r = param_bool_opt(params, "dither");
    if (!r.ok()) return core::Err{std::move(r).error()};
    if (r.value()) out.dither = *r.value();
  }
  return out;
}

}  // namespace av::engine
