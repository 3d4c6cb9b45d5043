// Control connection lines through the wire layer without sockets: the
// framing with its length limit, the UTF-8 and blank-line checks, the
// authentication line, request parsing and the reply budget. The first byte
// says whether the connection starts authenticated.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "automation/budgets.h"
#include "automation/control_server_internal.h"
#include "core/utf8.h"
#include "json/value.h"

using namespace av::automation;
namespace json = av::json;

namespace {
const std::string kToken(64, 'a');
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  detail::WireState state;
  state.authenticated = (data[0] & 1) != 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::size_t at = 0;
  const std::size_t chunk = 1 + (data[0] >> 1) % 64;
  detail::LineReader reader(
      [&](char* p, std::size_t n) -> ssize_t {
        const std::size_t k = std::min({n, chunk, rest.size() - at});
        std::memcpy(p, rest.data() + at, k);
        at += k;
        return static_cast<ssize_t>(k);
      },
      16, 4096);
  std::string line;
  for (;;) {
    const auto status = reader.next(line);
    if (status != detail::LineReader::Status::Line) break;
    if (!av::core::is_valid_utf8(line)) break;
    if (detail::is_blank_line(line)) continue;
    detail::LineAction a = detail::handle_control_line(state, line, kToken);
    json::Value reply = a.kind == detail::LineAction::Kind::Forward
                            ? detail::with_request_id(
                                  json::Value(json::Object{{"ok", true}, {"result", a.params}}), a.id)
                            : std::move(a.reply);
    const std::string body = reply_line_body(reply);
    if (body.empty()) __builtin_trap();
    if (a.kind == detail::LineAction::Kind::ReplyThenClose) break;
  }
  return 0;
}
