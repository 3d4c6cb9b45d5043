#pragma once
// The channels between control connections and the UI thread: one request
// channel (many senders, one receiver, no capacity limit, so sending never
// blocks) and one single-use reply channel per request.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "json/value.h"

namespace av::automation {

using SteadyTime = std::chrono::steady_clock::time_point;

namespace detail {
struct ReplySlot;
struct RequestQueue;
}  // namespace detail

// The sending end of one request's reply. Dropping it unsent tells the
// waiting connection at once that no answer will come.
class ReplySender {
 public:
  ReplySender() = default;
  explicit ReplySender(std::shared_ptr<detail::ReplySlot> slot) : slot_(std::move(slot)) {}
  ReplySender(ReplySender&&) noexcept = default;
  ReplySender& operator=(ReplySender&& other) noexcept;
  ReplySender(const ReplySender&) = delete;
  ReplySender& operator=(const ReplySender&) = delete;
  ~ReplySender();
  // Sends the one answer; false when the connection stopped waiting (or an
  // answer was sent already).
  bool send(json::Value reply);

 private:
  void drop() noexcept;
  std::shared_ptr<detail::ReplySlot> slot_;
};

class ReplyReceiver {
 public:
  ReplyReceiver() = default;
  explicit ReplyReceiver(std::shared_ptr<detail::ReplySlot> slot) : slot_(std::move(slot)) {}
  ReplyReceiver(ReplyReceiver&&) noexcept = default;
  ReplyReceiver& operator=(ReplyReceiver&&) noexcept = default;
  ~ReplyReceiver();
  enum class Status { Reply, TimedOut, Dropped };
  // Waits until `until`; an answer already there is taken even after it.
  Status wait_until(SteadyTime until, json::Value& out);

 private:
  std::shared_ptr<detail::ReplySlot> slot_;
};

std::pair<ReplySender, ReplyReceiver> make_reply_channel();

// One request of a control client, handed to the UI thread. Its id stays
// with the connection, which puts it into the answer.
struct ControlRequest {
  std::string method;  // empty when absent or not a string
  json::Value params;  // an empty object when absent
  ReplySender reply;
  std::optional<SteadyTime> deadline;
};

class RequestSender {
 public:
  RequestSender() = default;
  explicit RequestSender(std::shared_ptr<detail::RequestQueue> q) : q_(std::move(q)) {}
  // false when the receiving end no longer exists (the request is dropped).
  bool send(ControlRequest request) const;

 private:
  std::shared_ptr<detail::RequestQueue> q_;
};

class RequestReceiver {
 public:
  RequestReceiver() = default;
  explicit RequestReceiver(std::shared_ptr<detail::RequestQueue> q) : q_(std::move(q)) {}
  RequestReceiver(RequestReceiver&&) noexcept = default;
  RequestReceiver& operator=(RequestReceiver&& other) noexcept;
  RequestReceiver(const RequestReceiver&) = delete;
  RequestReceiver& operator=(const RequestReceiver&) = delete;
  // Dropping the receiver drops every queued request (their connections
  // answer "timeout" at once) and makes later sends fail.
  ~RequestReceiver();
  // The oldest queued request, without waiting.
  std::optional<ControlRequest> try_recv();
  // The oldest request, waiting until `until` at most.
  std::optional<ControlRequest> recv_until(SteadyTime until);

 private:
  void close() noexcept;
  std::optional<ControlRequest> take_front();
  std::shared_ptr<detail::RequestQueue> q_;
  // Requests taken from the channel in one go, oldest first, not yet
  // handed out.
  std::deque<ControlRequest> taken_;
};

std::pair<RequestSender, RequestReceiver> make_request_channel();

}  // namespace av::automation
