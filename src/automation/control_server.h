#pragma once
// The local control server: newline-delimited JSON on 127.0.0.1, one accept
// thread and one thread per connection. A connection's first non-blank line
// must carry the control token; each further line is handed to the UI side
// as a ControlRequest and answered in order within the reply budget.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "automation/control_channel.h"
#include "core/result.h"

namespace av::automation {

// The server's limits in one value, so that tests can shorten the waits.
struct ServerLimits {
  std::size_t read_buffer_bytes = 8192;
  std::size_t max_request_bytes = 1u << 20;  // newline included
  std::size_t max_connections = 16;
  std::chrono::milliseconds socket_timeout{30000};  // receive and send
  std::chrono::milliseconds reply_wait{60000};
  std::chrono::milliseconds accept_backoff{50};  // after a failed accept
};

struct SocketError {
  int os_error = 0;
  std::string text() const;  // the system's text with "(os error N)"
};

// A socket or file descriptor owned alone.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  UniqueFd(UniqueFd&& o) noexcept : fd_(o.release()) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }
  int get() const noexcept { return fd_; }
  int release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset() noexcept;

 private:
  int fd_ = -1;
};

// A listening TCP socket on 127.0.0.1 (never another address) at `port`;
// 0 lets the system choose. Close-on-exec.
core::Result<UniqueFd, SocketError> bind_control_listener(std::uint16_t port);
// The port a bound socket listens on.
std::uint16_t listener_port(int listener_fd);

// Asked from any thread after a request is queued, so that an idle UI
// thread runs a frame and drains the request channel.
using RepaintRequest = std::function<void()>;

class ControlServer {
 public:
  // Starts the accept thread on a bound listener.
  static std::unique_ptr<ControlServer> start(UniqueFd listener, std::string token,
                                              RequestSender requests, RepaintRequest repaint,
                                              ServerLimits limits = {});
  // Stops accepting, ends every connection and waits for their threads.
  ~ControlServer();
  ControlServer(const ControlServer&) = delete;
  ControlServer& operator=(const ControlServer&) = delete;

  std::size_t active_connections() const;
  // Whether the accept thread still runs (it ends when a connection thread
  // cannot be started).
  bool accepting() const;

  struct Shared;
  explicit ControlServer(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace av::automation
