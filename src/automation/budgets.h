#pragma once
// The size budget of a control reply: one line of compact JSON of at most
// 8 MiB with its newline, or a short error line in its place.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "json/value.h"

namespace av::automation {

inline constexpr std::size_t kMaxResponseBytes = 8u << 20;  // newline included
// Written as stored when even the replacement reply cannot be encoded.
inline constexpr std::string_view kLastResortReply =
    R"({"id":null,"ok":false,"error":"response budget exceeded"})";

// The compact text of the value when it takes at most kMaxResponseBytes - 1
// bytes; none when it would be longer or memory runs out.
std::optional<std::string> encode_reply_within_budget(const json::Value& reply);

// The body of the reply line (without its newline): the reply, or the
// "response exceeds" error carrying the reply's id, or the last resort.
std::string reply_line_body(const json::Value& reply);

// Sends every byte on a connected socket (MSG_NOSIGNAL: a peer that went
// away is an error, not a signal); false with errno set on failure.
bool send_all(int socket_fd, std::string_view bytes);

// Writes one reply line, the body and its newline in one send.
// false (errno set) when the send fails.
bool write_reply_line(int socket_fd, const json::Value& reply);

}  // namespace av::automation
