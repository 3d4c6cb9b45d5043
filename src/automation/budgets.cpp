#include "automation/budgets.h"

#include <sys/socket.h>

#include <cerrno>
#include <algorithm>
#include <climits>

#include <fmt/format.h>

#include "json/writer.h"

namespace av::automation {

std::optional<std::string> encode_reply_within_budget(const json::Value& reply) {
  std::string out;
  if (!json::write_json_compact_within(reply, kMaxResponseBytes - 1, out)) return std::nullopt;
  return out;
}

std::string reply_line_body(const json::Value& reply) {
  if (auto body = encode_reply_within_budget(reply)) return std::move(*body);
  json::Value id;
  if (const json::Value* v = reply.is_object() ? reply.find("id") : nullptr) id = *v;
  json::Object replacement;
  replacement.insert_or_assign(
      "error", json::Value(fmt::format("response exceeds {} bytes; operation may have completed",
                                       kMaxResponseBytes)));
  replacement.insert_or_assign("id", std::move(id));
  replacement.insert_or_assign("ok", json::Value(false));
  if (auto body = encode_reply_within_budget(json::Value(std::move(replacement))))
    return std::move(*body);
  return std::string(kLastResortReply);
}

bool send_all(int socket_fd, std::string_view bytes) {
  const int flags = MSG_NOSIGNAL;
  while (!bytes.empty()) {
    const std::size_t chunk = std::min<std::size_t>(bytes.size(), INT_MAX);
    const ssize_t n = ::send(socket_fd, bytes.data(), chunk, flags);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EPIPE;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool write_reply_line(int socket_fd, const json::Value& reply) {
  // One call into the kernel per line, which leaves as one segment.
  std::string line = reply_line_body(reply);
  line.push_back('\n');
  return send_all(socket_fd, line);
}

}  // namespace av::automation
