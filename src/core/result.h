#pragma once
// A value or an error. C++20 on g++ 12 has no std::expected.

#include <utility>
#include <variant>

#include "core/contract.h"

namespace av::core {

// The value of a Result whose success carries nothing.
using Done = std::monostate;

template <typename E>
struct Err {
  E error;
};
template <typename E>
Err(E) -> Err<E>;

template <typename T, typename E>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  template <typename U>
  Result(Err<U> e) : v_(std::in_place_index<1>, E(std::move(e.error))) {}

  bool ok() const noexcept { return v_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }

  T& value() & {
    if (!ok()) contract_violation("called value() on an error result");
    return std::get<0>(v_);
  }
  const T& value() const& {
    if (!ok()) contract_violation("called value() on an error result");
    return std::get<0>(v_);
  }
  T&& value() && {
    if (!ok()) contract_violation("called value() on an error result");
    return std::get<0>(std::move(v_));
  }
  const E& error() const& {
    if (ok()) contract_violation("called error() on a value result");
    return std::get<1>(v_);
  }
  E&& error() && {
    if (ok()) contract_violation("called error() on a value result");
    return std::get<1>(std::move(v_));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

 private:
  std::variant<T, E> v_;
};

}  // namespace av::core

// Early returns of an error, for functions that return a Result; the error
// converts to the function's own error type. Each is one statement.
//   AV_TRY(expr);             on an error, return it; a value is dropped
//   AV_TRY_ASSIGN(lhs, expr); on an error, return it; else move the value
//                             into lhs, an object that already exists
#define AV_TRY(...)                                                            \
  do {                                                                         \
    auto av_try_r_ = (__VA_ARGS__);                                            \
    if (!av_try_r_.ok()) return ::av::core::Err{std::move(av_try_r_).error()}; \
  } while (false)

#define AV_TRY_ASSIGN(lhs, ...)                                                \
  do {                                                                         \
    auto av_try_r_ = (__VA_ARGS__);                                            \
    if (!av_try_r_.ok()) return ::av::core::Err{std::move(av_try_r_).error()}; \
    (lhs) = std::move(av_try_r_).value();                                      \
  } while (false)
