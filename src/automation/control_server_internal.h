#pragma once
// The parts of the control server that tests and the fuzz target reach
// without sockets: line framing, the decision for one line, the replies.

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "automation/control_server.h"
#include "json/value.h"

namespace av::automation::detail {

// Reads newline-terminated lines through a fixed buffer. The source reads
// at most n bytes into p: the count, 0 at the end of the stream, or -1 with
// errno set (EINTR is asked again).
class LineReader {
 public:
  using Source = std::function<ssize_t(char* p, std::size_t n)>;
  LineReader(Source source, std::size_t buffer_bytes, std::size_t max_line_bytes);
  enum class Status { Line, End, Failed, TooLong };
  // A line with its newline (a last line may lack it).
  Status next(std::string& line);

 private:
  Source source_;
  std::vector<char> buf_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::size_t max_;
};

// Nothing but Unicode white space (the text is valid UTF-8).
bool is_blank_line(std::string_view line);

struct WireState {
  bool authenticated = false;
};

// What a connection does with one line (valid UTF-8, not blank).
struct LineAction {
  enum class Kind { Reply, ReplyThenClose, Forward };
  Kind kind = Kind::Reply;
  json::Value reply;  // Reply, ReplyThenClose
  // Forward: the request as the UI side gets it, and the id kept back.
  json::Value id;
  std::string method;
  json::Value params;
};
LineAction handle_control_line(WireState& state, std::string_view line, std::string_view token);

// {"error":TEXT,"id":ID,"ok":false}.
json::Value control_error_reply(std::string text, json::Value id = {});
// The UI side's answer with the request's id put in (objects only).
json::Value with_request_id(json::Value answer, const json::Value& id);

// Thread starts the tests can make fail.
struct ServerHooks {
  std::function<void()> before_connection_thread;  // may throw
};
std::unique_ptr<ControlServer> start_control_server(UniqueFd listener, std::string token,
                                                    RequestSender requests,
                                                    RepaintRequest repaint, ServerLimits limits,
                                                    ServerHooks hooks);

}  // namespace av::automation::detail
