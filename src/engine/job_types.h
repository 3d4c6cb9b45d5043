#pragma once
// The records of background jobs: the progress a job's thread shares with
// the UI thread, the one-message result channel, the running record kept in
// the session, and the public status and event of a finished job.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <variant>

#include "engine/command_error.h"
#include "json/value.h"

namespace av::doc {
struct Document;
}

namespace av::engine {

struct Session;

// Shared by a job's thread and the UI thread: the message under a mutex,
// the fraction (0..1, never decreasing) and the cancel flag as atomics.
struct JobProgress {
  std::mutex mutex;
  std::string message;
  std::atomic<float> fraction{0.0f};
  std::atomic<bool> cancel{false};
};

// A finite fraction is clamped to 0..1 and kept as the larger of the stored
// and the new value; a non-empty message replaces the stored one when it
// differs. Never fails.
void job_progress_report(JobProgress& progress, float fraction, std::string_view message);
std::string job_progress_message(JobProgress& progress);

// The type-erased output of a job's work.
class JobOutput {
 public:
  JobOutput() = default;
  template <typename T>
  static JobOutput make(T value) {
    JobOutput out;
    out.box_ = std::make_unique<Holder<T>>(std::move(value));
    return out;
  }
  explicit operator bool() const noexcept { return box_ != nullptr; }
  // The value when it has type T, else null.
  template <typename T>
  T* get_if() noexcept {
    auto* h = dynamic_cast<Holder<T>*>(box_.get());
    return h ? &h->value : nullptr;
  }

 private:
  struct Base {
    virtual ~Base() = default;
  };
  template <typename T>
  struct Holder final : Base {
    explicit Holder(T v) : value(std::move(v)) {}
    T value;
  };
  std::unique_ptr<Base> box_;
};

// The one message a job's thread sends: its output or its error.
using JobResultMessage = std::variant<JobOutput, CommandError>;

// The one-shot result channel. The receiver can poll, block without a time
// limit, and notice a sender that went away without sending.
namespace detail {
struct JobChannelState {
  std::mutex mutex;
  std::condition_variable ready;
  std::optional<JobResultMessage> message;
  bool sender_gone = false;
  bool receiver_gone = false;
};
}  // namespace detail

class JobSender {
 public:
  JobSender() = default;
  explicit JobSender(std::shared_ptr<detail::JobChannelState> s) : state_(std::move(s)) {}
  JobSender(JobSender&&) noexcept = default;
  JobSender& operator=(JobSender&&) noexcept;
  JobSender(const JobSender&) = delete;
  JobSender& operator=(const JobSender&) = delete;
  ~JobSender();
  // Delivers the message; dropped silently when the receiver is gone.
  void send(JobResultMessage message);

 private:
  std::shared_ptr<detail::JobChannelState> state_;
};

class JobReceiver {
 public:
  enum class Poll : std::uint8_t { Message, Empty, Disconnected };
  JobReceiver() = default;
  explicit JobReceiver(std::shared_ptr<detail::JobChannelState> s) : state_(std::move(s)) {}
  JobReceiver(JobReceiver&&) noexcept = default;
  JobReceiver& operator=(JobReceiver&&) noexcept;
  JobReceiver(const JobReceiver&) = delete;
  JobReceiver& operator=(const JobReceiver&) = delete;
  ~JobReceiver();
  // Non-blocking: a message (moved into out), nothing yet, or a sender that
  // is gone with nothing sent.
  Poll try_receive(std::optional<JobResultMessage>& out);
  // Blocks until a message arrives (true) or the sender is gone (false).
  bool receive(std::optional<JobResultMessage>& out);

 private:
  void close() noexcept;
  std::shared_ptr<detail::JobChannelState> state_;
};

std::pair<JobSender, JobReceiver> job_channel();

// What a job's thread leaves behind: set when the thread has ended.
struct JobThreadState {
  std::atomic<bool> ended{false};
  std::string name;  // the full name; the OS thread carries at most 15 bytes of it
};
using JobThreadHandle = std::shared_ptr<JobThreadState>;

// Applies a job's output on the UI thread; built by the starting command and
// called at most once.
using JobApply = std::function<CommandResult<json::Value>(Session&, JobOutput)>;

struct JobRecord {
  std::optional<std::uint64_t> document;
  std::optional<std::uint32_t> channel_restriction;
  JobReceiver result_rx;
  std::string command;
  std::string label;
  std::optional<std::string> coalesce_key;
  json::Value params;
  std::shared_ptr<JobProgress> progress;
  std::uint64_t id = 0;
  std::weak_ptr<const doc::Document> snapshot;
  double started_ms = 0.0;
  JobApply apply;  // empty once taken
  JobThreadHandle thread;
  bool undoable = true;
};

struct JobOutcome {
  enum class Kind : std::uint8_t { Done, Failed, Cancelled };
  Kind kind = Kind::Done;
  json::Value value;  // Done
  std::string text;   // Failed

  static JobOutcome done(json::Value v) { return JobOutcome{Kind::Done, std::move(v), {}}; }
  static JobOutcome failed(std::string t) { return JobOutcome{Kind::Failed, {}, std::move(t)}; }
  static JobOutcome cancelled() { return JobOutcome{Kind::Cancelled, {}, {}}; }
};

struct JobStatus {
  std::optional<std::uint64_t> document;
  std::string command;
  std::string label;
  std::string message;
  std::optional<std::string> error;
  std::optional<json::Value> result;
  std::string state;  // "running", "done", "failed", "cancelled"
  std::uint64_t id = 0;
  double elapsed_ms = 0.0;
  float progress = 0.0f;
};

struct JobEvent {
  std::optional<std::uint64_t> document;
  std::string command;
  std::string label;
  JobOutcome outcome;
  std::uint64_t id = 0;
};

}  // namespace av::engine
