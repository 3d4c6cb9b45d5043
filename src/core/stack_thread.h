#pragma once
// A thread of its own with a chosen stack size and name, for the few workers
// that live outside the data-parallel pool (bundle compression, autosave).

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "core/os_error.h"
#include "core/result.h"

namespace av::core {

class StackThread {
 public:
  StackThread() = default;
  StackThread(StackThread&& other) noexcept;
  StackThread& operator=(StackThread&& other) noexcept;
  StackThread(const StackThread&) = delete;
  StackThread& operator=(const StackThread&) = delete;
  // Joins a thread that was not joined.
  ~StackThread();

  // Starts body on a new thread named `name` with `stack_bytes` of stack.
  // A failure to start is the system's error; body then never runs.
  [[nodiscard]] static Result<StackThread, IoError> start(std::string name,
                                                          std::size_t stack_bytes,
                                                          std::function<void()> body);

  bool joinable() const noexcept { return state_ != nullptr; }
  // Whether body has returned (the thread may still be ending).
  bool finished() const noexcept;
  // Waits for the thread; true when body ended by an exception, which is
  // dropped.
  bool join();
  // Lets the thread run on and end by itself.
  void detach();

 // Shared by the owner and the running thread.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace av::core
