#include "automation/control_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include <fmt/format.h>

#include "automation/budgets.h"
#include "automation/control_server_internal.h"
#include "automation/security.h"
#include "core/os_error.h"
#include "core/utf8.h"
#include "json/reader.h"

namespace av::automation {

std::string SocketError::text() const { return core::os_error_text(os_error); }

UniqueFd& UniqueFd::operator=(UniqueFd&& o) noexcept {
  if (this != &o) {
    reset();
    fd_ = o.release();
  }
  return *this;
}

void UniqueFd::reset() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

core::Result<UniqueFd, SocketError> bind_control_listener(std::uint16_t port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return core::Err{SocketError{errno}};
  // A restart may bind the port while connections of the last run linger
  // in TIME_WAIT; two live listeners on one port stay impossible.
  const int one = 1;
  (void)::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // 127.0.0.1 only
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
    return core::Err{SocketError{errno}};
  if (::listen(fd.get(), SOMAXCONN) != 0) return core::Err{SocketError{errno}};
  return fd;
}

std::uint16_t listener_port(int listener_fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  if (::getsockname(listener_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
  return ntohs(addr.sin_port);
}

namespace detail {

// ---- framing -----------------------------------------------------------------

LineReader::LineReader(Source source, std::size_t buffer_bytes, std::size_t max_line_bytes)
    : source_(std::move(source)), buf_(std::max<std::size_t>(buffer_bytes, 1)),
      max_(max_line_bytes) {}

LineReader::Status LineReader::next(std::string& line) {
  line.clear();
  for (;;) {
    if (pos_ == end_) {
      ssize_t n;
      do {
        n = source_(buf_.data(), buf_.size());
      } while (n < 0 && errno == EINTR);
      if (n < 0) return Status::Failed;
      if (n == 0) return line.empty() ? Status::End : Status::Line;
      pos_ = 0;
      end_ = static_cast<std::size_t>(n);
    }
    // No more than the line may still take: one byte past the limit shows
    // that it is too long.
    const std::size_t room = max_ + 1 - line.size();
    const std::size_t take = std::min(end_ - pos_, room);
    const char* start = buf_.data() + pos_;
    const void* nl = std::memchr(start, '\n', take);
    const std::size_t n =
        nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - start) + 1 : take;
    line.append(start, n);
    pos_ += n;
    if (line.size() > max_) return Status::TooLong;
    if (nl) return Status::Line;
  }
}

bool is_blank_line(std::string_view line) {
  const auto* p = reinterpret_cast<const unsigned char*>(line.data());
  const auto* end = p + line.size();
  while (p < end) {
    const core::Utf8Step step = core::utf8_step(p, end);
    if (!step.valid || !core::is_unicode_space(step.code_point)) return false;
    p += step.length;
  }
  return true;
}

// ---- one line ------------------------------------------------------------------

json::Value control_error_reply(std::string text, json::Value id) {
  json::Object o;
  o.insert_or_assign("error", json::Value(std::move(text)));
  o.insert_or_assign("id", std::move(id));
  o.insert_or_assign("ok", json::Value(false));
  return json::Value(std::move(o));
}

json::Value with_request_id(json::Value answer, const json::Value& id) {
  if (json::Object* o = answer.object_if()) o->insert_or_assign("id", id);
  return answer;
}

LineAction handle_control_line(WireState& state, std::string_view line, std::string_view token) {
  LineAction a;
  if (!state.authenticated) {
    AuthOutcome out = authenticate_control_line(line, token);
    state.authenticated = out.accepted;
    a.kind = out.accepted ? LineAction::Kind::Reply : LineAction::Kind::ReplyThenClose;
    a.reply = std::move(out.reply);
    return a;
  }
  auto parsed = json::parse(line, json::ReadOptions{kControlJsonMaxDepth});
  if (!parsed.ok()) {
    a.reply = control_error_reply("bad JSON: " + parsed.error().text());
    return a;
  }
  a.kind = LineAction::Kind::Forward;
  a.params = json::Value::object();
  if (json::Object* o = parsed.value().object_if()) {
    json::Value v;
    if (o->take("id", v)) a.id = std::move(v);
    if (o->take("method", v) && v.is_string()) a.method = std::move(v.as_string());
    if (o->take("params", v)) a.params = std::move(v);
  }
  return a;
}

}  // namespace detail

// ---- threads ---------------------------------------------------------------------

struct ControlServer::Shared {
  ServerLimits limits;
  std::string token;
  RequestSender requests;
  RepaintRequest repaint;
  detail::ServerHooks hooks;
  std::atomic<std::size_t> active{0};
  std::atomic<bool> stopping{false};
  std::atomic<bool> accepting{true};
  std::mutex m;
  std::condition_variable cv;
  int listener = -1;         // closed by the accept thread when it ends
  std::set<int> live;        // sockets of running connections
  std::thread accept_thread;
};

namespace {

using Shared = ControlServer::Shared;

timeval to_timeval(std::chrono::milliseconds ms) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
  return tv;
}

bool set_timeouts(int fd, std::chrono::milliseconds ms) {
  const timeval tv = to_timeval(ms);
  if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return false;
  return ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0;
}

// Written by the accept thread itself, before any byte of the client is
// read, outside the reply budget.
void reject_connection(int fd, const ServerLimits& limits) {
  (void)set_timeouts(fd, limits.socket_timeout);
  (void)send_all(fd, "{\"error\":\"connection limit reached\",\"id\":null,\"ok\":false}\n");
  ::close(fd);
}

void connection_loop(Shared& sh, int fd, int& read_fd) {
  if (!set_timeouts(fd, sh.limits.socket_timeout)) return;
  // Request and answer: a reply is never held back waiting for an ACK.
  const int one = 1;
  (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  read_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (read_fd < 0) return;
  const int rfd = read_fd;
  detail::LineReader reader([rfd](char* p, std::size_t n) { return ::recv(rfd, p, n, 0); },
                            sh.limits.read_buffer_bytes, sh.limits.max_request_bytes);
  detail::WireState state;
  std::string line;
  for (;;) {
    switch (reader.next(line)) {
      case detail::LineReader::Status::End:
      case detail::LineReader::Status::Failed:
        return;
      case detail::LineReader::Status::TooLong:
        (void)write_reply_line(fd, detail::control_error_reply(fmt::format(
                                       "request exceeds {} bytes", sh.limits.max_request_bytes)));
        return;
      case detail::LineReader::Status::Line:
        break;
    }
    if (!core::is_valid_utf8(line)) return;
    if (detail::is_blank_line(line)) continue;
    detail::LineAction a = detail::handle_control_line(state, line, sh.token);
    if (a.kind == detail::LineAction::Kind::ReplyThenClose) {
      (void)write_reply_line(fd, a.reply);
      return;
    }
    if (a.kind == detail::LineAction::Kind::Reply) {
      if (!write_reply_line(fd, a.reply)) return;
      continue;
    }
    const SteadyTime deadline = std::chrono::steady_clock::now() + sh.limits.reply_wait;
    auto [sender, receiver] = make_reply_channel();
    if (!sh.requests.send(
            ControlRequest{std::move(a.method), std::move(a.params), std::move(sender), deadline}))
      return;
    if (sh.repaint) sh.repaint();
    json::Value answer;
    ReplyReceiver::Status status;
    for (;;) {
      // Waited in slices so that stopping the server is noticed.
      const SteadyTime slice =
          std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(50));
      status = receiver.wait_until(slice, answer);
      if (status != ReplyReceiver::Status::TimedOut) break;
      if (std::chrono::steady_clock::now() >= deadline || sh.stopping.load()) break;
    }
    json::Value reply = status == ReplyReceiver::Status::Reply
                            ? detail::with_request_id(std::move(answer), a.id)
                            : detail::control_error_reply("timeout", a.id);
    receiver = ReplyReceiver();  // a later answer goes nowhere
    if (!write_reply_line(fd, reply)) return;
  }
}

void connection_thread_main(std::shared_ptr<Shared> sh, int fd) {
  int read_fd = -1;
  // Runs however the body ends: both handles closed, the slot released.
  struct Release {
    Shared& sh;
    int fd;
    int& read_fd;
    ~Release() {
      std::lock_guard lock(sh.m);
      sh.live.erase(fd);
      if (read_fd >= 0) ::close(read_fd);
      ::close(fd);
      sh.active.fetch_sub(1);
      sh.cv.notify_all();
    }
  } release{*sh, fd, read_fd};
  try {
    connection_loop(*sh, fd, read_fd);
  } catch (...) {
    // A fault ends this connection only.
  }
}

void accept_loop(const std::shared_ptr<Shared>& sh) {
  const int listener = sh->listener;  // only this thread closes it
  for (;;) {
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (sh->stopping.load()) {
      if (fd >= 0) ::close(fd);
      return;
    }
    if (fd < 0) {
      if (errno == EINTR) continue;
      // Out of descriptors or memory: wait instead of spinning.
      std::this_thread::sleep_for(sh->limits.accept_backoff);
      continue;
    }
    std::size_t current = sh->active.load();
    bool admitted = false;
    while (current < sh->limits.max_connections) {
      if (sh->active.compare_exchange_weak(current, current + 1)) {
        admitted = true;
        break;
      }
    }
    if (!admitted) {
      reject_connection(fd, sh->limits);
      continue;
    }
    {
      std::lock_guard lock(sh->m);
      sh->live.insert(fd);
    }
    try {
      if (sh->hooks.before_connection_thread) sh->hooks.before_connection_thread();
      std::thread(connection_thread_main, sh, fd).detach();
    } catch (...) {
      // No thread for the connection: the accept thread ends here.
      std::lock_guard lock(sh->m);
      sh->live.erase(fd);
      ::close(fd);
      sh->active.fetch_sub(1);
      sh->cv.notify_all();
      return;
    }
  }
}

void accept_thread_main(std::shared_ptr<Shared> sh) {
  try {
    accept_loop(sh);
  } catch (...) {
  }
  std::lock_guard lock(sh->m);
  ::close(sh->listener);
  sh->listener = -1;
  sh->accepting.store(false);
}

}  // namespace

namespace detail {

std::unique_ptr<ControlServer> start_control_server(UniqueFd listener, std::string token,
                                                    RequestSender requests,
                                                    RepaintRequest repaint, ServerLimits limits,
                                                    ServerHooks hooks) {
  auto sh = std::make_shared<Shared>();
  sh->limits = limits;
  sh->token = std::move(token);
  sh->requests = std::move(requests);
  sh->repaint = std::move(repaint);
  sh->hooks = std::move(hooks);
  sh->listener = listener.release();
  sh->accept_thread = std::thread(accept_thread_main, sh);
  return std::make_unique<ControlServer>(std::move(sh));
}

}  // namespace detail

std::unique_ptr<ControlServer> ControlServer::start(UniqueFd listener, std::string token,
                                                    RequestSender requests,
                                                    RepaintRequest repaint, ServerLimits limits) {
  return detail::start_control_server(std::move(listener), std::move(token), std::move(requests),
                                      std::move(repaint), limits, {});
}

ControlServer::~ControlServer() {
  if (!shared_) return;
  Shared& sh = *shared_;
  sh.stopping.store(true);
  {
    std::lock_guard lock(sh.m);
    if (sh.listener >= 0) ::shutdown(sh.listener, SHUT_RDWR);
  }
  if (sh.accept_thread.joinable()) sh.accept_thread.join();
  std::unique_lock lock(sh.m);
  for (int fd : sh.live) ::shutdown(fd, SHUT_RDWR);
  sh.cv.wait(lock, [&] { return sh.active.load() == 0; });
}

std::size_t ControlServer::active_connections() const { return shared_->active.load(); }

bool ControlServer::accepting() const { return shared_->accepting.load(); }

}  // namespace av::automation
