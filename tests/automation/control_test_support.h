#pragma once
// A fake UI side for the control server and a small line client.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "automation/control_channel.h"
#include "automation/control_server.h"
#include "json/value.h"

namespace av::automation::testing {

inline const std::string kToken(64, 'a');
inline std::string auth_line(const std::string& token = kToken) {
  return R"({"id":1,"method":"auth","params":{"token":")" + token + "\"}}\n";
}

// Drains the request channel on its own thread, as the UI thread would.
// The default answer echoes the method and the parameters; the method
// "drop" drops its reply sender unanswered and "ignore" keeps it unanswered.
class FakeConsumer {
 public:
  using Answer = std::function<void(ControlRequest&)>;
  explicit FakeConsumer(RequestReceiver rx, Answer answer = {})
      : rx_(std::move(rx)), answer_(std::move(answer)) {
    thread_ = std::thread([this] { run(); });
  }
  ~FakeConsumer() {
    stop_ = true;
    thread_.join();
  }
  static void echo(ControlRequest& r) {
    if (r.method == "drop") return;
    if (r.method == "ignore") {
      static thread_local std::vector<ReplySender> kept;
      kept.push_back(std::move(r.reply));
      return;
    }
    json::Object result{{"method", json::Value(r.method)}, {"params", r.params}};
    r.reply.send(json::Value(json::Object{{"ok", true}, {"result", json::Value(std::move(result))}}));
  }

 private:
  void run() {
    while (!stop_) {
      auto r = rx_.recv_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
      if (!r) continue;
      if (answer_) {
        answer_(*r);
      } else {
        echo(*r);
      }
    }
    // the receiver drops with the consumer
    RequestReceiver gone = std::move(rx_);
  }
  RequestReceiver rx_;
  Answer answer_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class Client {
 public:
  explicit Client(std::uint16_t port, int timeout_ms = 5000) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  ~Client() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool connected() const { return connected_; }
  bool send(std::string_view s) {
    while (!s.empty()) {
      const ssize_t n = ::send(fd_, s.data(), s.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      s.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  void shutdown_write() { ::shutdown(fd_, SHUT_WR); }
  // One line without its newline; "<closed>" at the end of the stream,
  // "<error>" on a failure or time-out.
  std::string line() {
    for (;;) {
      const std::size_t nl = buf_.find('\n');
      if (nl != std::string::npos) {
        std::string l = buf_.substr(0, nl);
        buf_.erase(0, nl + 1);
        return l;
      }
      char tmp[65536];
      const ssize_t n = ::recv(fd_, tmp, sizeof tmp, 0);
      if (n == 0) return buf_.empty() ? "<closed>" : std::exchange(buf_, {});
      if (n < 0) return "<error>";
      buf_.append(tmp, static_cast<std::size_t>(n));
    }
  }
  std::string request(std::string_view l) {
    send(l);
    return line();
  }
  bool authenticate() { return request(auth_line()) == R"({"id":1,"ok":true,"result":{"authenticated":true}})"; }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::string buf_;
};

}  // namespace av::automation::testing
