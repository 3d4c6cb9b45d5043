#include "app/options.h"

#include <cstdlib>
#include <cstdio>
#include <mutex>

#include <fmt/format.h>

#include "core/utf8.h"

namespace av::app {
namespace {

std::string lossy(std::string_view s) {
  return core::utf8_lossy(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
}


}  // namespace

EnvLookup process_environment() {
  return [](std::string_view name) -> std::optional<std::string> {
    const char* v = std::getenv(std::string(name).c_str());
    if (v == nullptr) return std::nullopt;
    return std::string(v);
  };
}

core::Result<std::uint16_t, std::string> parse_port(std::string_view label,
                                                    std::string_view value) {
  auto fail = [&] {
    return core::Err{fmt::format(
        "{}: `{}` is not a valid port (expected a number from 0 to 65535)", label, value)};
  };
  std::string_view s = core::trim_unicode_space(value);
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return fail();
  std::uint32_t port = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return fail();
    port = port * 10 + static_cast<std::uint32_t>(c - '0');
    if (port > 65535) return fail();
  }
  return static_cast<std::uint16_t>(port);
}

OptionsRead read_startup_options(const std::vector<std::string>& args, const EnvLookup& env) {
  OptionsRead out;
  StartupOptions& o = out.options;
  if (auto port = env("AMBERVALE_CONTROL_PORT");
      port && core::is_valid_utf8(*port) && !core::trim_unicode_space(*port).empty()) {
    auto parsed = parse_port("AMBERVALE_CONTROL_PORT", *port);
    if (parsed.ok()) {
      o.control_port = parsed.value();
    } else {
      o.errors.push_back(parsed.error());
    }
  }
  if (auto root = env("AMBERVALE_AUTOMATION_READ_ROOT")) o.automation_read_root = *root;
  if (auto root = env("AMBERVALE_AUTOMATION_WRITE_ROOT")) o.automation_write_root = *root;

  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!core::is_valid_utf8(arg)) {
      o.bad_paths.push_back(lossy(arg));
      continue;
    }
    const bool has_value = i + 1 < args.size();
    if (arg == "--control") {
      if (!has_value) {
        o.errors.push_back("--control: missing port value (expected `--control <port>`)");
        continue;
      }
      const std::string value = lossy(args[++i]);
      auto parsed = parse_port("--control", value);
      if (parsed.ok()) {
        o.control_port = parsed.value();
      } else {
        o.errors.push_back(parsed.error());
      }
    } else if (arg == "--control-token") {
      if (!has_value) {
        o.control_token.reset();
        continue;
      }
      const std::string& value = args[++i];
      if (core::is_valid_utf8(value)) {
        o.control_token = value;
      } else {
        o.errors.push_back(
            fmt::format("--control-token: value is not valid Unicode (`{}`)", lossy(value)));
      }
    } else if (arg == "--control-token-file" || arg == "--automation-read-root" ||
               arg == "--automation-write-root") {
      std::optional<std::string>& slot = arg == "--control-token-file"     ? o.control_token_file
                                         : arg == "--automation-read-root" ? o.automation_read_root
                                                                           : o.automation_write_root;
      if (has_value) {
        slot = args[++i];
      } else {
        slot.reset();
      }
    } else if (arg == "--safe-gpu") {
      o.safe_gpu = true;
    } else if (arg == "--in-window-menus" || arg.starts_with("-psn_")) {
      // accepted, without effect
    } else if (arg == "--version") {
      out.version = true;
      return out;
    } else {
      o.open_paths.push_back(arg);
    }
  }
  return out;
}

}  // namespace av::app
