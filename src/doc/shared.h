#pragma once
// Read-only blocks shared by reference count between copies of a record
// (kept PSD bytes, colour-lookup tables, embedded files). Nothing changes
// them in place; copying the holder only raises the count. Equality compares
// the contents, like every other field.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace av::doc {

template <typename T>
class Shared {
 public:
  Shared() = default;
  explicit Shared(T value) : ptr_(std::make_shared<const T>(std::move(value))) {}
  explicit Shared(std::shared_ptr<const T> ptr) : ptr_(std::move(ptr)) {}

  explicit operator bool() const noexcept { return ptr_ != nullptr; }
  const T& operator*() const noexcept { return *ptr_; }
  const T* operator->() const noexcept { return ptr_.get(); }
  const T* get() const noexcept { return ptr_.get(); }
  const std::shared_ptr<const T>& ptr() const noexcept { return ptr_; }
  long use_count() const noexcept { return ptr_.use_count(); }

  // The same block, or two blocks of equal contents.
  friend bool operator==(const Shared& a, const Shared& b) {
    if (a.ptr_ == b.ptr_) return true;
    if (!a.ptr_ || !b.ptr_) return false;
    return *a.ptr_ == *b.ptr_;
  }

 private:
  std::shared_ptr<const T> ptr_;
};

using Bytes = std::vector<std::uint8_t>;
using SharedBytes = Shared<Bytes>;

}  // namespace av::doc
