// The control server over real loopback sockets against a fake UI side:
// framing and its limits, authentication, the connection limit, ids,
// time-outs and the release of connection slots.

#include "automation/control_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <system_error>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "automation/control_server_internal.h"
#include "control_test_support.h"

namespace av::automation {
namespace {

using testing::Client;
using testing::FakeConsumer;
using testing::kToken;

class ControlServerTest : public ::testing::Test {
 protected:
  void start(ServerLimits limits = {}, FakeConsumer::Answer answer = {},
             detail::ServerHooks hooks = {}) {
    auto listener = bind_control_listener(0);
    ASSERT_TRUE(listener.ok());
    port_ = listener_port(listener.value().get());
    auto [tx, rx] = make_request_channel();
    consumer_ = std::make_unique<FakeConsumer>(std::move(rx), std::move(answer));
    server_ = detail::start_control_server(std::move(listener).value(), kToken, std::move(tx),
                                           [this] { ++repaints_; }, limits, std::move(hooks));
  }
  void TearDown() override {
    consumer_.reset();
    server_.reset();
  }
  // Waits (bounded) until the server counts `n` connections.
  bool wait_active(std::size_t n) {
    for (int i = 0; i < 500; ++i) {
      if (server_->active_connections() == n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  std::uint16_t port_ = 0;
  std::atomic<int> repaints_{0};
  std::unique_ptr<FakeConsumer> consumer_;
  std::unique_ptr<ControlServer> server_;
};

TEST_F(ControlServerTest, ListenerIsLoopbackOnlyAndCloseOnExec) {
  auto listener = bind_control_listener(0);
  ASSERT_TRUE(listener.ok());
  sockaddr_in a{};
  socklen_t len = sizeof a;
  ASSERT_EQ(::getsockname(listener.value().get(), reinterpret_cast<sockaddr*>(&a), &len), 0);
  EXPECT_EQ(ntohl(a.sin_addr.s_addr), INADDR_LOOPBACK);
  EXPECT_NE(::fcntl(listener.value().get(), F_GETFD) & FD_CLOEXEC, 0);
}

TEST_F(ControlServerTest, AuthenticatesThenAnswersInOrderWithIds) {
  start();
  Client c(port_);
  ASSERT_TRUE(c.connected());
  // Blank lines are skipped, also before authentication.
  c.send(" \t\r\n\n\xC2\xA0\n");
  ASSERT_TRUE(c.authenticate());
  // Two requests in one packet, CR LF endings, every type of id.
  c.send("{\"id\":\"a\",\"method\":\"m1\"}\r\n{\"id\":[1,{\"x\":null}],\"method\":\"m2\",\"params\":[3]}\n");
  EXPECT_EQ(c.line(), R"({"id":"a","ok":true,"result":{"method":"m1","params":{}}})");
  EXPECT_EQ(c.line(), R"({"id":[1,{"x":null}],"ok":true,"result":{"method":"m2","params":[3]}})");
  const struct {
    const char* request;
    const char* reply;
  } cases[] = {
      {R"({"id":7,"method":"x"})", R"({"id":7,"ok":true,"result":{"method":"x","params":{}}})"},
      {R"({"id":-2.5,"method":"x"})", R"({"id":-2.5,"ok":true,"result":{"method":"x","params":{}}})"},
      {R"({"id":{"k":1},"method":"x"})", R"({"id":{"k":1},"ok":true,"result":{"method":"x","params":{}}})"},
      {R"({"id":true,"method":"x"})", R"({"id":true,"ok":true,"result":{"method":"x","params":{}}})"},
      {R"({"id":null,"method":"x"})", R"({"id":null,"ok":true,"result":{"method":"x","params":{}}})"},
      {R"({"method":"x"})", R"({"id":null,"ok":true,"result":{"method":"x","params":{}}})"},
      // Not an object: forwarded with the empty method and params {}.
      {R"([1,2])", R"({"id":null,"ok":true,"result":{"method":"","params":{}}})"},
      // A method of another type counts as the empty text.
      {R"({"id":1,"method":5})", R"({"id":1,"ok":true,"result":{"method":"","params":{}}})"},
      // After authentication an auth line is an ordinary request.
      {R"({"id":2,"method":"auth","params":{"token":"x"}})",
       R"({"id":2,"ok":true,"result":{"method":"auth","params":{"token":"x"}}})"},
  };
  for (const auto& k : cases) EXPECT_EQ(c.request(std::string(k.request) + "\n"), k.reply) << k.request;
  EXPECT_GE(repaints_.load(), 11);
}

TEST_F(ControlServerTest, RefusedAuthenticationRepliesAndCloses) {
  start();
  const struct {
    std::string line;
    std::string reply;
  } cases[] = {
      {"{\"id\":3,\"method\":\"Auth\",\"params\":{\"token\":\"" + kToken + "\"}}\n",
       R"({"error":"authentication required","id":3,"ok":false})"},
      {"{\"id\":\"s\",\"method\":\"auth\",\"params\":{\"token\":\"" + std::string(64, 'b') + "\"}}\n",
       R"({"error":"authentication required","id":"s","ok":false})"},
      {"[1]\n", R"({"error":"authentication required","id":null,"ok":false})"},
      {"not json\n", R"({"error":"authentication required","id":null,"ok":false})"},
  };
  for (const auto& k : cases) {
    Client c(port_);
    EXPECT_EQ(c.request(k.line), k.reply);
    EXPECT_EQ(c.line(), "<closed>");
  }
}

TEST_F(ControlServerTest, BadJsonKeepsTheConnectionAndNestingIsLimited) {
  start();
  Client c(port_);
  ASSERT_TRUE(c.authenticate());
  EXPECT_EQ(c.request("{\"id\":1,\n"),
            R"({"error":"bad JSON: EOF while parsing a value at line 2 column 0","id":null,"ok":false})");
  // A no-break space before a request is not JSON white space.
  EXPECT_EQ(c.request("\xC2\xA0{}\n"),
            R"({"error":"bad JSON: expected value at line 1 column 1","id":null,"ok":false})");
  // 128 levels pass, the 129th is refused by the reader.
  const std::string ok = std::string(128, '[') + std::string(128, ']') + "\n";
  EXPECT_EQ(c.request(ok), R"({"id":null,"ok":true,"result":{"method":"","params":{}}})");
  const std::string deep = std::string(129, '[') + std::string(129, ']') + "\n";
  EXPECT_EQ(c.request(deep),
            R"({"error":"bad JSON: recursion limit exceeded at line 1 column 129","id":null,"ok":false})");
  // A megabyte of "[" is refused without recursing.
  const std::string flood = std::string((1u << 20) - 1, '[') + "\n";
  EXPECT_EQ(c.request(flood),
            R"({"error":"bad JSON: recursion limit exceeded at line 1 column 129","id":null,"ok":false})");
  EXPECT_EQ(c.request("{\"id\":9}\n"), R"({"id":9,"ok":true,"result":{"method":"","params":{}}})");
}

TEST_F(ControlServerTest, LineLengthLimitCountsTheNewline) {
  start();
  Client c(port_);
  ASSERT_TRUE(c.authenticate());
  const std::string head = "{\"id\":1,\"params\":\"";
  const std::string tail = "\"}\n";
  const std::size_t fill = (1u << 20) - head.size() - tail.size();
  const std::string exact = head + std::string(fill, 'x') + tail;
  ASSERT_EQ(exact.size(), 1048576u);
  const std::string reply = c.request(exact);
  EXPECT_EQ(reply.substr(0, 30), R"({"id":1,"ok":true,"result":{"m)");
  const std::string over = head + std::string(fill + 1, 'x') + tail;
  EXPECT_EQ(c.request(over), R"({"error":"request exceeds 1048576 bytes","id":null,"ok":false})");
  EXPECT_EQ(c.line(), "<closed>");
}

TEST_F(ControlServerTest, InvalidUtf8ClosesWithoutReply) {
  start();
  Client c(port_);
  ASSERT_TRUE(c.authenticate());
  EXPECT_EQ(c.request("{\"id\":\"\xFF\"}\n"), "<closed>");
  Client d(port_);
  EXPECT_EQ(d.request("\xC0\xAF\n"), "<closed>");
}

TEST_F(ControlServerTest, LastLineWithoutNewlineIsAnsweredBeforeClose) {
  start();
  Client c(port_);
  c.send(testing::auth_line() + "{\"id\":1,\"method\":\"a\"}\n{\"id\":2,\"method\":\"b\"}");
  c.shutdown_write();
  EXPECT_EQ(c.line(), R"({"id":1,"ok":true,"result":{"authenticated":true}})");
  EXPECT_EQ(c.line(), R"({"id":1,"ok":true,"result":{"method":"a","params":{}}})");
  EXPECT_EQ(c.line(), R"({"id":2,"ok":true,"result":{"method":"b","params":{}}})");
  EXPECT_EQ(c.line(), "<closed>");
}

TEST_F(ControlServerTest, TimeoutsAndDroppedReplies) {
  ServerLimits limits;
  limits.reply_wait = std::chrono::milliseconds(200);
  start(limits);
  Client c(port_);
  ASSERT_TRUE(c.authenticate());
  // A dropped reply sender answers at once, well before the wait ends.
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(c.request("{\"id\":5,\"method\":\"drop\"}\n"), R"({"error":"timeout","id":5,"ok":false})");
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(150));
  // No answer within the wait: "timeout", and the connection goes on.
  EXPECT_EQ(c.request("{\"id\":6,\"method\":\"ignore\"}\n"), R"({"error":"timeout","id":6,"ok":false})");
  EXPECT_EQ(c.request("{\"id\":7,\"method\":\"z\"}\n"),
            R"({"id":7,"ok":true,"result":{"method":"z","params":{}}})");
}

TEST_F(ControlServerTest, UiAnswersKeepTheirShapeButTakeTheRequestId) {
  start({}, [](ControlRequest& r) {
    if (r.method == "scalar") {
      r.reply.send(json::Value(42));
    } else {
      // Inserted as b then a, with an id of its own.
      json::Object o;
      o.insert_or_assign("ok", true);
      o.insert_or_assign("result", json::Value(json::Object{{"b", 1}, {"a", 2}}));
      o.insert_or_assign("id", "ui");
      r.reply.send(json::Value(std::move(o)));
    }
  });
  Client c(port_);
  ASSERT_TRUE(c.authenticate());
  EXPECT_EQ(c.request("{\"id\":3,\"method\":\"obj\"}\n"), R"({"id":3,"ok":true,"result":{"a":2,"b":1}})");
  EXPECT_EQ(c.request("{\"id\":4,\"method\":\"scalar\"}\n"), "42");
}

TEST_F(ControlServerTest, SeventeenthConnectionIsRejectedUntilASlotFrees) {
  start();
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < 16; ++i) {
    clients.push_back(std::make_unique<Client>(port_));
    ASSERT_TRUE(clients.back()->authenticate());
  }
  EXPECT_EQ(server_->active_connections(), 16u);
  Client extra(port_);
  EXPECT_EQ(extra.line(), R"({"error":"connection limit reached","id":null,"ok":false})");
  EXPECT_EQ(extra.line(), "<closed>");
  clients.pop_back();
  ASSERT_TRUE(wait_active(15));
  Client next(port_);
  EXPECT_TRUE(next.authenticate());
}

TEST_F(ControlServerTest, UiSideGoneClosesWithoutReply) {
  start();
  Client c(port_);
  ASSERT_TRUE(c.authenticate());
  consumer_.reset();  // the receiving end goes with it
  EXPECT_EQ(c.request("{\"id\":1}\n"), "<closed>");
  EXPECT_TRUE(wait_active(0));
}

TEST_F(ControlServerTest, IdleConnectionIsClosedByTheReceiveTimeout) {
  ServerLimits limits;
  limits.socket_timeout = std::chrono::milliseconds(150);
  start(limits);
  Client c(port_);
  EXPECT_EQ(c.line(), "<closed>");
  EXPECT_TRUE(wait_active(0));
}

TEST_F(ControlServerTest, ClientClosingEarlyDoesNotKillTheServer) {
  // Without MSG_NOSIGNAL the reply to a vanished client raises SIGPIPE.
  start({}, [](ControlRequest& r) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    FakeConsumer::echo(r);
  });
  {
    Client c(port_);
    ASSERT_TRUE(c.authenticate());
    c.send("{\"id\":1,\"params\":\"" + std::string(1 << 16, 'x') + "\"}\n");
  }
  ASSERT_TRUE(wait_active(0));
  Client d(port_);
  EXPECT_TRUE(d.authenticate());
}

TEST_F(ControlServerTest, FailedThreadStartEndsOnlyTheAcceptThread) {
  std::atomic<int> starts{0};
  detail::ServerHooks hooks;
  hooks.before_connection_thread = [&] {
    if (++starts == 2) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  start({}, {}, hooks);
  Client first(port_);
  ASSERT_TRUE(first.authenticate());
  Client second(port_);
  EXPECT_EQ(second.line(), "<closed>");
  for (int i = 0; i < 200 && server_->accepting(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(server_->accepting());
  EXPECT_EQ(server_->active_connections(), 1u);
  // The running connection goes on.
  EXPECT_EQ(first.request("{\"id\":2}\n"), R"({"id":2,"ok":true,"result":{"method":"","params":{}}})");
}

TEST(ControlLineReader, SplitsAtNewlinesAndCapsLength) {
  std::string data = "ab\ncd\n" + std::string(10, 'x') + "\ntail";
  std::size_t at = 0;
  detail::LineReader r(
      [&](char* p, std::size_t n) -> ssize_t {
        const std::size_t k = std::min<std::size_t>({n, 4, data.size() - at});
        std::memcpy(p, data.data() + at, k);
        at += k;
        return static_cast<ssize_t>(k);
      },
      4, 10);
  std::string line;
  using S = detail::LineReader::Status;
  EXPECT_EQ(r.next(line), S::Line);
  EXPECT_EQ(line, "ab\n");
  EXPECT_EQ(r.next(line), S::Line);
  EXPECT_EQ(line, "cd\n");
  EXPECT_EQ(r.next(line), S::TooLong);  // 10 bytes and the newline
}

}  // namespace
}  // namespace av::automation
