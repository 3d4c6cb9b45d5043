// Round trips of a trivial control request per second, over one connection
// and over 16 in parallel, against a UI side that answers at once; beside
// them the same traffic through a plain loopback line-echo server, the
// physical reference (goal: at least 0.5 of its rate).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "automation/control_channel.h"
#include "automation/control_server.h"
#include "bench_summary.h"

namespace {

using namespace av::automation;
namespace json = av::json;

const std::string kToken(64, 'c');
constexpr int kTripsPerConnection = 200;
const std::string kRequest = "{\"id\":1,\"method\":\"ping\",\"params\":{}}\n";

int connect_to(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::abort();
  return fd;
}

// Sends a line and reads until a newline; false when the peer went away.
bool round_trip(int fd, const std::string& line) {
  if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
    return false;
  char buf[512];
  for (;;) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    if (buf[n - 1] == '\n') return true;
  }
}

// The control server with a UI side that answers every request at once.
struct ControlFixture {
  ControlFixture() {
    auto listener = bind_control_listener(0);
    port = listener_port(listener.value().get());
    auto [tx, rx] = make_request_channel();
    consumer = std::thread([this, rx = std::move(rx)]() mutable {
      while (!stop) {
        auto r = rx.recv_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
        if (r) r->reply.send(json::Value(json::Object{{"ok", true}, {"result", json::Value()}}));
      }
    });
    server = ControlServer::start(std::move(listener).value(), kToken, std::move(tx), [] {});
  }
  ~ControlFixture() {
    stop = true;
    consumer.join();
    server.reset();
  }
  int client() {
    const int fd = connect_to(port);
    round_trip(fd, "{\"method\":\"auth\",\"params\":{\"token\":\"" + kToken + "\"}}\n");
    return fd;
  }
  std::uint16_t port = 0;
  std::atomic<bool> stop{false};
  std::thread consumer;
  std::unique_ptr<ControlServer> server;
};

// A plain line echo server: one thread per connection, 8 KiB reads.
struct EchoFixture {
  EchoFixture() {
    auto l = bind_control_listener(0);
    port = listener_port(l.value().get());
    listener = std::move(l).value();
    acceptor = std::thread([this] {
      for (;;) {
        const int fd = ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        std::thread([fd] {
          char buf[8192];
          std::string pending;
          for (;;) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            pending.append(buf, static_cast<std::size_t>(n));
            std::size_t nl;
            while ((nl = pending.find('\n')) != std::string::npos) {
              ::send(fd, pending.data(), nl + 1, MSG_NOSIGNAL);
              pending.erase(0, nl + 1);
            }
          }
          ::close(fd);
        }).detach();
      }
    });
  }
  ~EchoFixture() {
    ::shutdown(listener.get(), SHUT_RDWR);
    acceptor.join();
  }
  int client() { return connect_to(port); }
  std::uint16_t port = 0;
  UniqueFd listener;
  std::thread acceptor;
};

template <typename Fixture>
void run_trips(benchmark::State& state, Fixture& f) {
  const int connections = static_cast<int>(state.range(0));
  std::vector<int> fds;
  for (int i = 0; i < connections; ++i) fds.push_back(f.client());
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (int fd : fds) {
      threads.emplace_back([fd] {
        for (int i = 0; i < kTripsPerConnection; ++i) {
          if (!round_trip(fd, kRequest)) std::abort();
        }
      });
    }
    for (auto& t : threads) t.join();
  }
  for (int fd : fds) ::close(fd);
  state.SetItemsProcessed(state.iterations() * connections * kTripsPerConnection);
}

void BM_Control(benchmark::State& state) {
  static ControlFixture f;
  run_trips(state, f);
}
void BM_Echo(benchmark::State& state) {
  static EchoFixture f;
  run_trips(state, f);
}

BENCHMARK(BM_Control)->Arg(1)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Echo)->Arg(1)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond);

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred || r.iterations == 0) continue;
      const double seconds = r.real_accumulated_time / static_cast<double>(r.iterations);
      const auto items = r.counters.find("items_per_second");
      if (items != r.counters.end()) rate_[r.benchmark_name()] = items->second.value;
      (void)seconds;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintSummary() const {
    std::printf("\nRound trips per second, control server vs plain loopback echo (goal >= 0.5)\n");
    for (const char* n : {"1", "16"}) {
      auto ours = rate_.find(std::string("BM_Control/") + n + "/real_time");
      auto echo = rate_.find(std::string("BM_Echo/") + n + "/real_time");
      if (ours == rate_.end() || echo == rate_.end()) continue;
      std::printf("  %2s connection(s): control %10.0f/s  echo %10.0f/s  ratio %5.2f\n", n,
                  ours->second, echo->second, ours->second / echo->second);
    }
  }

 private:
  std::map<std::string, double> rate_;
};

}  // namespace

int main(int argc, char** argv) {
  return av::bench::run_with_summary<SummaryReporter>(argc, argv);
}
