#pragma once
// Small type traits shared by the declarative readers and writers (JSON
// records, command parameter records, text forms).

#include <optional>
#include <type_traits>

namespace av::core {

// Whether T is a std::optional.
template <typename T>
struct IsOptional : std::false_type {};
template <typename U>
struct IsOptional<std::optional<U>> : std::true_type {};
template <typename T>
inline constexpr bool is_optional_v = IsOptional<T>::value;

// The type an optional holds, or T itself.
template <typename T>
struct Unwrapped {
  using type = T;
};
template <typename U>
struct Unwrapped<std::optional<U>> {
  using type = U;
};

// A visitor made of lambdas, one per alternative of a std::variant.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace av::core
