// The control token: where it comes from, its file, and the authentication
// line of a control connection.

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include <fmt/format.h>

#include "automation/security.h"
#include "core/os_error.h"
#include "core/utf8.h"
#include "json/reader.h"

namespace av::automation {

namespace {

// A token file is one line; a file larger than this is not a token file
// (and a path naming an endless device must not be read forever).
constexpr std::size_t kTokenFileReadCap = 1u << 20;

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_token_text(std::string_view t) {
  if (t.size() != kControlTokenHexDigits) return false;
  for (char c : t) {
    if (!is_hex_digit(c)) return false;
  }
  return true;
}

std::string ascii_lower(std::string_view t) {
  std::string out(t);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

AutomationError io_at(std::string_view path, int err) {
  return AutomationError::io(fmt::format("{}: {}", path, core::os_error_text(err)));
}

bool path_exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Creates the folder and its missing ancestors, owner-only.
int make_folders(const std::string& folder) {
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    pos = folder.find('/', pos + 1);
    const std::string part = folder.substr(0, pos);
    if (part.empty()) continue;
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  return 0;
}

}  // namespace

std::optional<std::string> process_env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

ControlTokenSources resolve_control_token_sources(std::optional<std::string> cli_token,
                                                  std::optional<std::string> cli_token_file,
                                                  const EnvLookup& env) {
  ControlTokenSources out;
  out.token = std::move(cli_token);
  if (!out.token) {
    auto v = env("AMBERVALE_CONTROL_TOKEN");
    if (v && core::is_valid_utf8(*v)) out.token = std::move(v);
  }
  out.token_file = std::move(cli_token_file);
  if (!out.token_file) out.token_file = env("AMBERVALE_CONTROL_TOKEN_FILE");
  return out;
}

std::string generate_control_token() {
  unsigned char bytes[kControlTokenRandomBytes];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Without a secure random source there is no secret to hand out.
      throw std::runtime_error("the system's secure random source failed");
    }
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(kControlTokenHexDigits);
  for (unsigned char b : bytes) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

AutomationResult<std::string> read_control_token_file(const std::string& path) {
  // Non-blocking, so that a FIFO named as the token file cannot stall
  // start-up.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return core::Err{io_at(path, errno)};
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return core::Err{io_at(path, err)};
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    if (text.size() > kTokenFileReadCap) {
      ::close(fd);
      return core::Err{AutomationError::rejected(std::string(kTokenMalformed))};
    }
  }
  ::close(fd);
  if (!core::is_valid_utf8(text)) {
    return core::Err{
        AutomationError::io(fmt::format("{}: stream did not contain valid UTF-8", path))};
  }
  const std::string_view trimmed = core::trim_unicode_space(text);
  if (!is_token_text(trimmed))
    return core::Err{AutomationError::rejected(std::string(kTokenMalformed))};
  return std::string(trimmed);
}

AutomationResult<core::Done> write_control_token_file(const std::string& path,
                                                      std::string_view token) {
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    const std::string parent = path.substr(0, slash);
    if (const int err = make_folders(parent)) return core::Err{io_at(parent, err)};
  }
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return core::Err{io_at(path, errno)};
  const std::string line = std::string(token) + "\n";
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : EIO;
      ::close(fd);
      return core::Err{io_at(path, err)};
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return core::Err{io_at(path, errno)};
  return core::Done{};
}

AutomationResult<std::string> configure_control_token(const ControlTokenSources& sources) {
  if (sources.token && sources.token_file)
    return core::Err{AutomationError::rejected(std::string(kTokenBothGiven))};
  if (sources.token) {
    if (!is_token_text(*sources.token))
      return core::Err{AutomationError::rejected(std::string(kTokenMalformed))};
    return ascii_lower(*sources.token);
  }
  std::string candidate = generate_control_token();
  if (!sources.token_file) return candidate;
  const std::string& path = *sources.token_file;
  auto read = read_control_token_file(path);
  if (read.ok()) return ascii_lower(read.value());
  if (read.error().kind != AutomationErrorKind::Io || path_exists(path))
    return core::Err{std::move(read).error()};
  auto created = write_control_token_file(path, candidate);
  if (created.ok()) return candidate;
  if (!path_exists(path)) return core::Err{std::move(created).error()};
  // Another process created the file meanwhile: its token is the one.
  auto again = read_control_token_file(path);
  if (!again.ok()) return core::Err{std::move(again).error()};
  return ascii_lower(again.value());
}

bool control_tokens_equal(std::string_view given, std::string_view expected) noexcept {
  if (given.size() != expected.size()) return false;
  unsigned diff = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    diff |= static_cast<unsigned>(static_cast<unsigned char>(given[i]) ^
                                  static_cast<unsigned char>(expected[i]));
  }
  // Keep the compiler from deciding early.
  volatile unsigned sink = diff;
  return sink == 0;
}

AuthOutcome authenticate_control_line(std::string_view line, std::string_view token) {
  json::Value id;
  bool accepted = false;
  auto parsed = json::parse(line, json::ReadOptions{kControlJsonMaxDepth});
  if (parsed.ok()) {
    if (const json::Object* o = parsed.value().object_if()) {
      if (const json::Value* v = o->find("id")) id = *v;
      const json::Value* method = o->find("method");
      const json::Value* params = o->find("params");
      const json::Value* given = params ? params->find("token") : nullptr;
      const std::string* given_text = given ? given->string_if() : nullptr;
      const bool usable = given_text && given_text->size() == kControlTokenHexDigits;
      const bool method_ok = method && method->is_string() && method->as_string() == "auth";
      accepted = method_ok && token.size() == kControlTokenHexDigits && usable &&
                 control_tokens_equal(*given_text, token);
    }
  }
  json::Object reply;
  reply.insert_or_assign("id", std::move(id));
  reply.insert_or_assign("ok", json::Value(accepted));
  if (accepted) {
    reply.insert_or_assign("result", json::Value(json::Object{{"authenticated", true}}));
  } else {
    reply.insert_or_assign("error", json::Value("authentication required"));
  }
  return AuthOutcome{json::Value(std::move(reply)), accepted};
}

}  // namespace av::automation
