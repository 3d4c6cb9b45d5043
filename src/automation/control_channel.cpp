#include "automation/control_channel.h"

namespace av::automation {

namespace detail {

struct ReplySlot {
  std::mutex m;
  std::condition_variable cv;
  std::optional<json::Value> value;
  bool sender_gone = false;
  bool receiver_gone = false;
};

struct RequestQueue {
  std::mutex m;
  std::condition_variable cv;
  std::deque<ControlRequest> queue;
  bool receiver_gone = false;
};

}  // namespace detail

// ---- reply channel ---------------------------------------------------------

void ReplySender::drop() noexcept {
  if (!slot_) return;
  {
    std::lock_guard lock(slot_->m);
    slot_->sender_gone = true;
  }
  slot_->cv.notify_all();
  slot_.reset();
}

ReplySender& ReplySender::operator=(ReplySender&& other) noexcept {
  if (this != &other) {
    drop();
    slot_ = std::move(other.slot_);
  }
  return *this;
}

ReplySender::~ReplySender() { drop(); }

bool ReplySender::send(json::Value reply) {
  if (!slot_) return false;
  {
    std::lock_guard lock(slot_->m);
    if (slot_->receiver_gone || slot_->value) return false;
    slot_->value = std::move(reply);
  }
  slot_->cv.notify_all();
  return true;
}

ReplyReceiver::~ReplyReceiver() {
  if (!slot_) return;
  std::lock_guard lock(slot_->m);
  slot_->receiver_gone = true;
  slot_->value.reset();
}

ReplyReceiver::Status ReplyReceiver::wait_until(SteadyTime until, json::Value& out) {
  std::unique_lock lock(slot_->m);
  slot_->cv.wait_until(lock, until, [&] { return slot_->value || slot_->sender_gone; });
  if (slot_->value) {
    out = std::move(*slot_->value);
    slot_->value.reset();
    return Status::Reply;
  }
  return slot_->sender_gone ? Status::Dropped : Status::TimedOut;
}

std::pair<ReplySender, ReplyReceiver> make_reply_channel() {
  auto slot = std::make_shared<detail::ReplySlot>();
  return {ReplySender(slot), ReplyReceiver(slot)};
}

// ---- request channel -------------------------------------------------------

bool RequestSender::send(ControlRequest request) const {
  if (!q_) return false;
  {
    std::lock_guard lock(q_->m);
    if (q_->receiver_gone) return false;
    q_->queue.push_back(std::move(request));
  }
  q_->cv.notify_one();
  return true;
}

void RequestReceiver::close() noexcept {
  if (!q_) return;
  std::deque<ControlRequest> dropped;
  {
    std::lock_guard lock(q_->m);
    q_->receiver_gone = true;
    dropped.swap(q_->queue);
  }
  q_.reset();
  // `dropped` goes here, outside the lock: each reply sender wakes its
  // connection.
}

RequestReceiver& RequestReceiver::operator=(RequestReceiver&& other) noexcept {
  if (this != &other) {
    close();
    q_ = std::move(other.q_);
  }
  return *this;
}

RequestReceiver::~RequestReceiver() { close(); }

std::optional<ControlRequest> RequestReceiver::try_recv() {
  std::lock_guard lock(q_->m);
  if (q_->queue.empty()) return std::nullopt;
  ControlRequest r = std::move(q_->queue.front());
  q_->queue.pop_front();
  return r;
}

std::optional<ControlRequest> RequestReceiver::recv_until(SteadyTime until) {
  std::unique_lock lock(q_->m);
  if (!q_->cv.wait_until(lock, until, [&] { return !q_->queue.empty(); })) return std::nullopt;
  ControlRequest r = std::move(q_->queue.front());
  q_->queue.pop_front();
  return r;
}

std::pair<RequestSender, RequestReceiver> make_request_channel() {
  auto q = std::make_shared<detail::RequestQueue>();
  return {RequestSender(q), RequestReceiver(q)};
}

}  // namespace av::automation
