#include "core/stack_thread.h"

#include <pthread.h>

#include <atomic>
#include <utility>

#include "core/thread_name.h"

namespace av::core {

struct StackThread::State {
  pthread_t handle{};
  std::string name;
  std::function<void()> body;
  std::atomic<bool> finished{false};
  bool threw = false;
};

namespace {

void* thread_main(void* arg) {
  // The thread holds its own share, so the state outlives a detached owner.
  auto* held = static_cast<std::shared_ptr<void>*>(arg);
  std::shared_ptr<void> keep = std::move(*held);
  delete held;
  auto* state = static_cast<StackThread::State*>(keep.get());
  set_current_thread_name(state->name);
  try {
    state->body();
  } catch (...) {
    state->threw = true;
  }
  state->body = nullptr;
  state->finished.store(true, std::memory_order_release);
  return nullptr;
}

}  // namespace

StackThread::StackThread(StackThread&& other) noexcept : state_(std::move(other.state_)) {}

StackThread& StackThread::operator=(StackThread&& other) noexcept {
  if (this != &other) {
    join();
    state_ = std::move(other.state_);
  }
  return *this;
}

StackThread::~StackThread() { join(); }

Result<StackThread, IoError> StackThread::start(std::string name, std::size_t stack_bytes,
                                                std::function<void()> body) {
  auto state = std::make_shared<State>();
  state->name = std::move(name);
  state->body = std::move(body);
  pthread_attr_t attr;
  if (int e = pthread_attr_init(&attr); e != 0) return Err{IoError::from_errno(e)};
  int e = pthread_attr_setstacksize(&attr, stack_bytes);
  auto* arg = new std::shared_ptr<void>(state);
  if (e == 0) e = pthread_create(&state->handle, &attr, &thread_main, arg);
  pthread_attr_destroy(&attr);
  if (e != 0) {
    delete arg;
    return Err{IoError::from_errno(e)};
  }
  StackThread t;
  t.state_ = std::move(state);
  return t;
}

bool StackThread::finished() const noexcept {
  return !state_ || state_->finished.load(std::memory_order_acquire);
}

bool StackThread::join() {
  if (!state_) return false;
  pthread_join(state_->handle, nullptr);
  const bool threw = state_->threw;
  state_.reset();
  return threw;
}

void StackThread::detach() {
  if (!state_) return;
  pthread_detach(state_->handle);
  state_.reset();
}

}  // namespace av::core
