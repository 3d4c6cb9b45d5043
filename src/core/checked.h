#pragma once
// Overflow-checked size arithmetic. Buffer sizes (width x height x samples x
// bytes) can exceed 2^64 for hostile or absurd inputs; every allocation size
// is computed with these.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace av::core {

inline std::optional<std::size_t> checked_mul(std::size_t a, std::size_t b) noexcept {
  std::size_t r;
  if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
  return r;
}

inline std::optional<std::size_t> checked_add(std::size_t a, std::size_t b) noexcept {
  std::size_t r;
  if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
  return r;
}

// Product of several factors, or nullopt on overflow.
template <typename... T>
std::optional<std::size_t> checked_product(std::size_t first, T... rest) noexcept {
  std::optional<std::size_t> acc = first;
  ((acc = acc ? checked_mul(*acc, static_cast<std::size_t>(rest)) : std::nullopt), ...);
  return acc;
}

// Size of a buffer; throws ContractViolation("size overflow") on overflow.
std::size_t checked_size(std::size_t a, std::size_t b);
std::size_t checked_size(std::size_t a, std::size_t b, std::size_t c);
std::size_t checked_size(std::size_t a, std::size_t b, std::size_t c, std::size_t d);

}  // namespace av::core
