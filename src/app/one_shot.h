#pragma once
// A one-shot channel from a worker thread to the UI thread: the worker sends
// one value (which also asks the toolkit for a frame, so the UI takes it in
// its next frame), the UI polls without blocking. A sender dropped without
// sending shows as disconnected; a value sent after the receiver is gone is
// dropped.

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "ui/toolkit/context.h"

namespace av::app {

template <typename T>
struct OneShotState {
  std::mutex mutex;
  std::optional<T> value;
  bool closed = false;  // the sender is gone, or the value was taken
};

template <typename T>
class OneShotSender {
 public:
  OneShotSender(std::shared_ptr<OneShotState<T>> s, ui::RepaintHandle repaint)
      : state_(std::move(s)), repaint_(std::move(repaint)) {}
  OneShotSender(OneShotSender&& other) noexcept = default;
  OneShotSender& operator=(OneShotSender&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
      repaint_ = std::move(other.repaint_);
    }
    return *this;
  }
  OneShotSender(const OneShotSender&) = delete;
  OneShotSender& operator=(const OneShotSender&) = delete;
  ~OneShotSender() { close(); }

  void send(T value) {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->closed && !state_->value) state_->value = std::move(value);
      state_->closed = true;
    }
    repaint_.request();
    state_.reset();
  }

 private:
  void close() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      state_->closed = true;
    }
    repaint_.request();
    state_.reset();
  }
  std::shared_ptr<OneShotState<T>> state_;
  ui::RepaintHandle repaint_;
};

template <typename T>
class OneShotReceiver {
 public:
  explicit OneShotReceiver(std::shared_ptr<OneShotState<T>> s) : state_(std::move(s)) {}
  struct Poll {
    std::optional<T> value;
    bool disconnected = false;  // nothing came and nothing will
  };
  Poll poll() {
    std::lock_guard lock(state_->mutex);
    if (state_->value) {
      Poll p{std::move(state_->value), false};
      state_->value.reset();
      state_->closed = true;
      return p;
    }
    return Poll{std::nullopt, state_->closed};
  }

 private:
  std::shared_ptr<OneShotState<T>> state_;
};

template <typename T>
std::pair<OneShotSender<T>, OneShotReceiver<T>> one_shot_channel(ui::RepaintHandle repaint) {
  auto state = std::make_shared<OneShotState<T>>();
  return {OneShotSender<T>(state, std::move(repaint)), OneShotReceiver<T>(state)};
}

}  // namespace av::app
