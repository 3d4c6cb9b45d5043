#include "automation/control_channel.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace av::automation {

namespace detail {

// The sender fills it under `m`; the receiver first watches `settled`
// without the lock for a short while and only then sleeps on `cv`, saying
// so in `sleeping`. A sender that finds the receiver awake does not wake
// it: on the UI thread a wake-up costs far more than the answer itself.
struct ReplySlot {
  std::mutex m;
  std::condition_variable cv;
  std::optional<json::Value> value;
  bool sender_gone = false;
  bool receiver_gone = false;
  bool sleeping = false;             // the receiver waits on `cv`
  std::atomic<bool> settled{false};  // an answer came or the sender went
  bool watched = false;              // the receiver's own: it watched once
};

// How long a connection watches for its answer before it sleeps: enough
// for the UI thread to answer every connection's trivial request once
// (a full set of them queued) with room for scheduling delays; a slow
// answer costs the connection no more than this of yielded processor time.
constexpr std::chrono::microseconds kReplySpin{500};
// How long the UI side watches for the next request before it sleeps:
// about one round trip of a client that sends its requests back to back.
constexpr std::chrono::microseconds kRequestSpin{200};

namespace {

// Watches `flag` until it is set or `spin` has passed (never past `until`),
// giving the processor to other threads meanwhile.
void watch(const std::atomic<bool>& flag, SteadyTime until, std::chrono::microseconds spin) {
  if (flag.load(std::memory_order_acquire)) return;
  const SteadyTime end = std::min(until, std::chrono::steady_clock::now() + spin);
  while (!flag.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < end)
    std::this_thread::yield();
}

}  // namespace

// Like the reply slot, the receiver watches `queued` a short while before
// it sleeps, and a sender wakes it only when it sleeps.
struct RequestQueue {
  std::mutex m;
  std::condition_variable cv;
  std::deque<ControlRequest> queue;
  bool receiver_gone = false;
  bool sleeping = false;
  std::atomic<bool> queued{false};  // `queue` is not empty
};

}  // namespace detail

// ---- reply channel ---------------------------------------------------------

void ReplySender::drop() noexcept {
  if (!slot_) return;
  bool wake;
  {
    std::lock_guard lock(slot_->m);
    slot_->sender_gone = true;
    slot_->settled.store(true, std::memory_order_release);
    wake = slot_->sleeping;
  }
  if (wake) slot_->cv.notify_one();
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
  // The answer settles the slot: nothing is left to tell the receiver when
  // this sender goes.
  const std::shared_ptr<detail::ReplySlot> slot = std::move(slot_);
  bool wake;
  {
    std::lock_guard lock(slot->m);
    if (slot->receiver_gone) return false;
    slot->value = std::move(reply);
    slot->settled.store(true, std::memory_order_release);
    wake = slot->sleeping;
  }
  if (wake) slot->cv.notify_one();
  return true;
}

ReplyReceiver::~ReplyReceiver() {
  if (!slot_) return;
  std::lock_guard lock(slot_->m);
  slot_->receiver_gone = true;
  slot_->value.reset();
}

ReplyReceiver::Status ReplyReceiver::wait_until(SteadyTime until, json::Value& out) {
  // Only the first wait watches: a connection that waits in slices for a
  // slow answer sleeps through the later ones.
  if (!slot_->watched) {
    slot_->watched = true;
    detail::watch(slot_->settled, until, detail::kReplySpin);
  }
  std::unique_lock lock(slot_->m);
  slot_->sleeping = true;
  slot_->cv.wait_until(lock, until, [&] { return slot_->value || slot_->sender_gone; });
  slot_->sleeping = false;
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
  bool wake;
  {
    std::lock_guard lock(q_->m);
    if (q_->receiver_gone) return false;
    q_->queue.push_back(std::move(request));
    q_->queued.store(true, std::memory_order_release);
    wake = q_->sleeping;
  }
  if (wake) q_->cv.notify_one();
  return true;
}

void RequestReceiver::close() noexcept {
  if (!q_) return;
  std::deque<ControlRequest> dropped = std::move(taken_);
  taken_.clear();
  {
    std::lock_guard lock(q_->m);
    q_->receiver_gone = true;
    for (ControlRequest& r : q_->queue) dropped.push_back(std::move(r));
    q_->queue.clear();
  }
  q_.reset();
  // `dropped` goes here, outside the lock: each reply sender wakes its
  // connection.
}

RequestReceiver& RequestReceiver::operator=(RequestReceiver&& other) noexcept {
  if (this != &other) {
    close();
    q_ = std::move(other.q_);
    taken_ = std::move(other.taken_);
    other.taken_.clear();
  }
  return *this;
}

RequestReceiver::~RequestReceiver() { close(); }

std::optional<ControlRequest> RequestReceiver::take_front() {
  ControlRequest r = std::move(taken_.front());
  taken_.pop_front();
  return r;
}

std::optional<ControlRequest> RequestReceiver::try_recv() {
  if (!taken_.empty()) return take_front();
  if (!q_->queued.load(std::memory_order_acquire)) return std::nullopt;
  std::lock_guard lock(q_->m);
  taken_.swap(q_->queue);
  q_->queued.store(false, std::memory_order_relaxed);
  if (taken_.empty()) return std::nullopt;
  return take_front();
}

std::optional<ControlRequest> RequestReceiver::recv_until(SteadyTime until) {
  if (!taken_.empty()) return take_front();
  detail::watch(q_->queued, until, detail::kRequestSpin);
  std::unique_lock lock(q_->m);
  q_->sleeping = true;
  const bool any = q_->cv.wait_until(lock, until, [&] { return !q_->queue.empty(); });
  q_->sleeping = false;
  if (!any) return std::nullopt;
  // Everything queued at once: the senders meet the lock once per batch.
  taken_.swap(q_->queue);
  q_->queued.store(false, std::memory_order_relaxed);
  return take_front();
}

std::pair<RequestSender, RequestReceiver> make_request_channel() {
  auto q = std::make_shared<detail::RequestQueue>();
  return {RequestSender(q), RequestReceiver(q)};
}

}  // namespace av::automation
