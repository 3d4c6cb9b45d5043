// The channels between the control connections and the UI thread: order of
// arrival, requests taken several at a time, and every way a waiting side
// learns its answer (or that none will come) without waiting for its
// deadline.

#include "automation/control_channel.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace av::automation {
namespace {

using namespace std::chrono_literals;

// Far enough away that a test reaching it has lost a wake-up.
SteadyTime far() { return std::chrono::steady_clock::now() + 10s; }

ControlRequest request_named(std::string method, ReplySender reply = {}) {
  return ControlRequest{std::move(method), json::Value::object(), std::move(reply), std::nullopt};
}

// Sleeps long enough for the other side to have gone to sleep itself.
void let_the_other_side_sleep() { std::this_thread::sleep_for(20ms); }

TEST(ControlChannel, RequestsComeOutInOrderOfArrivalWhetherWaitedForOrTaken) {
  auto [tx, rx] = make_request_channel();
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(tx.send(request_named("m" + std::to_string(i))));
  // The first call takes the whole queue; the rest comes from that batch,
  // then from requests sent after it, still in order.
  EXPECT_EQ(rx.recv_until(far())->method, "m0");
  ASSERT_TRUE(tx.send(request_named("m5")));
  EXPECT_EQ(rx.try_recv()->method, "m1");
  EXPECT_EQ(rx.recv_until(far())->method, "m2");
  EXPECT_EQ(rx.try_recv()->method, "m3");
  EXPECT_EQ(rx.try_recv()->method, "m4");
  EXPECT_EQ(rx.try_recv()->method, "m5");
  EXPECT_FALSE(rx.try_recv());
  EXPECT_FALSE(rx.recv_until(std::chrono::steady_clock::now() + 1ms));
}

TEST(ControlChannel, ASleepingReceiverWakesForARequest) {
  auto [tx, rx] = make_request_channel();
  std::thread sender([tx = tx] {
    let_the_other_side_sleep();
    (void)tx.send(request_named("late"));
  });
  const auto t0 = std::chrono::steady_clock::now();
  auto r = rx.recv_until(far());
  sender.join();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->method, "late");
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
}

TEST(ControlChannel, DroppingTheReceiverDropsQueuedAndTakenRequests) {
  auto [tx, rx] = make_request_channel();
  std::vector<ReplyReceiver> waiting;
  for (int i = 0; i < 3; ++i) {
    auto [reply_tx, reply_rx] = make_reply_channel();
    waiting.push_back(std::move(reply_rx));
    ASSERT_TRUE(tx.send(request_named("m", std::move(reply_tx))));
  }
  // One handed out and answered; two taken with it but not yet handed out.
  auto first = rx.recv_until(far());
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->reply.send(json::Value(1)));
  // One more still in the channel.
  auto [reply_tx, reply_rx] = make_reply_channel();
  waiting.push_back(std::move(reply_rx));
  ASSERT_TRUE(tx.send(request_named("m", std::move(reply_tx))));

  { RequestReceiver gone = std::move(rx); }
  EXPECT_FALSE(tx.send(request_named("after")));
  json::Value out;
  EXPECT_EQ(waiting[0].wait_until(far(), out), ReplyReceiver::Status::Reply);
  EXPECT_EQ(out, json::Value(1));
  for (std::size_t i = 1; i < waiting.size(); ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(waiting[i].wait_until(far(), out), ReplyReceiver::Status::Dropped) << i;
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s) << i;
  }
}

TEST(ControlChannel, AReplyReachesItsReceiverWhetherItWaitsYetOrNot) {
  {  // sent before the wait
    auto [tx, rx] = make_reply_channel();
    EXPECT_TRUE(tx.send(json::Value("early")));
    EXPECT_FALSE(tx.send(json::Value("twice")));
    json::Value out;
    EXPECT_EQ(rx.wait_until(std::chrono::steady_clock::now() - 1s, out),
              ReplyReceiver::Status::Reply);
    EXPECT_EQ(out, json::Value("early"));
  }
  {  // sent while the receiver sleeps
    auto [tx, rx] = make_reply_channel();
    std::thread sender([tx = std::move(tx)]() mutable {
      let_the_other_side_sleep();
      EXPECT_TRUE(tx.send(json::Value("late")));
    });
    json::Value out;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(rx.wait_until(far(), out), ReplyReceiver::Status::Reply);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
    sender.join();
    EXPECT_EQ(out, json::Value("late"));
  }
}

TEST(ControlChannel, ADroppedSenderWakesItsReceiverAndNoAnswerAfterTheReceiverGoes) {
  {
    auto [tx, rx] = make_reply_channel();
    std::thread dropper([tx = std::move(tx)]() mutable {
      let_the_other_side_sleep();
      ReplySender gone = std::move(tx);
    });
    json::Value out;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(rx.wait_until(far(), out), ReplyReceiver::Status::Dropped);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
    dropper.join();
  }
  {
    auto [tx, rx] = make_reply_channel();
    json::Value out;
    EXPECT_EQ(rx.wait_until(std::chrono::steady_clock::now() + 1ms, out),
              ReplyReceiver::Status::TimedOut);
    { ReplyReceiver gone = std::move(rx); }
    EXPECT_FALSE(tx.send(json::Value("too late")));
  }
}

// Several connections at once against one UI thread that takes requests
// in batches: every answer reaches its own sender, and nobody waits for a
// wake-up that never comes.
TEST(ControlChannel, ManySendersOneReceiverEveryAnswerReachesItsSender) {
  constexpr int kSenders = 8;
  constexpr int kEach = 200;
  auto [tx, rx] = make_request_channel();
  std::thread ui([rx = std::move(rx)]() mutable {
    for (int answered = 0; answered < kSenders * kEach;) {
      auto r = answered % 2 ? rx.try_recv() : rx.recv_until(far());
      if (!r) continue;
      // The answer echoes the request: "sender:index".
      EXPECT_TRUE(r->reply.send(json::Value(r->method)));
      ++answered;
    }
  });
  std::vector<std::thread> senders;
  std::vector<int> bad(kSenders, 0);
  for (int s = 0; s < kSenders; ++s) {
    senders.emplace_back([s, &bad, tx = tx] {
      for (int i = 0; i < kEach; ++i) {
        const std::string name = std::to_string(s) + ":" + std::to_string(i);
        auto [reply_tx, reply_rx] = make_reply_channel();
        if (!tx.send(request_named(name, std::move(reply_tx)))) ++bad[s];
        json::Value out;
        if (reply_rx.wait_until(far(), out) != ReplyReceiver::Status::Reply ||
            out != json::Value(name))
          ++bad[s];
      }
    });
  }
  for (auto& t : senders) t.join();
  ui.join();
  EXPECT_EQ(bad, std::vector<int>(kSenders, 0));
}

}  // namespace
}  // namespace av::automation
