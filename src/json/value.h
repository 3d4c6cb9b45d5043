#pragma once
// The JSON value every command, record, preference and manifest goes
// through.
//
// Numbers keep their kind: an unsigned integer (every integer >= 0), a
// negative signed integer, or a finite 64-bit float. The kinds never mix in
// comparisons, so 1 and 1.0 are different values. Objects hold each key once,
// sorted by the bytes of the key, whatever order they were built in; inserting
// a present key replaces its value. A float that is NaN or infinite cannot be
// held: it becomes null, which is also how it is written.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace av::json {

enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object };
enum class NumberKind : std::uint8_t { U64, I64, F64 };

class Value;
struct Member;

// Members sorted by key bytes, each key once.
class Object {
 public:
  using Members = std::vector<Member>;
  using iterator = Members::iterator;
  using const_iterator = Members::const_iterator;

  Object() = default;
  Object(std::initializer_list<Member> members);

  std::size_t size() const noexcept;
  bool empty() const noexcept;
  iterator begin() noexcept;
  iterator end() noexcept;
  const_iterator begin() const noexcept;
  const_iterator end() const noexcept;
  const Members& members() const noexcept { return m_; }

  Value* find(std::string_view key) noexcept;
  const Value* find(std::string_view key) const noexcept;
  bool contains(std::string_view key) const noexcept { return find(key) != nullptr; }

  // Inserts or replaces; returns the stored value.
  Value& insert_or_assign(std::string key, Value value);
  // The value under key, inserting null first when absent.
  Value& operator[](std::string_view key);
  // Removes key; true when it was present.
  bool erase(std::string_view key);
  // Moves the value under key into out and removes the member; false when
  // the key is absent (out untouched).
  bool take(std::string_view key, Value& out);
  void clear() noexcept;
  void reserve(std::size_t n);

  // Builds from members in any order; of equal keys the last one stays.
  static Object from_unsorted(Members members);
  // Adds members already in ascending key order with unique keys, after every
  // key present (for writers that build in order); checked, falls back to
  // insert_or_assign when the order does not hold.
  void push_back_sorted(std::string key, Value value);

  friend bool operator==(const Object& a, const Object& b);

 private:
  Members m_;
};

class Value {
 public:
  using Array = std::vector<Value>;

  Value() noexcept : kind_(Kind::Null) {}
  Value(std::nullptr_t) noexcept : kind_(Kind::Null) {}
  Value(bool b) noexcept : kind_(Kind::Bool) { u_.b = b; }
  template <typename I,
            std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool> &&
                                 !std::is_same_v<I, char> && !std::is_same_v<I, char8_t>,
                             int> = 0>
  Value(I v) noexcept : kind_(Kind::Number) {
    if constexpr (std::is_signed_v<I>) {
      set_signed(static_cast<std::int64_t>(v));
    } else {
      num_ = NumberKind::U64;
      u_.u = static_cast<std::uint64_t>(v);
    }
  }
  // A 32-bit float is widened exactly; NaN and infinities give null.
  Value(float f) noexcept : Value(static_cast<double>(f)) {}
  Value(double f) noexcept;
  Value(const char* s) : kind_(Kind::String) { new (&u_.s) std::string(s); }
  Value(std::string_view s) : kind_(Kind::String) { new (&u_.s) std::string(s); }
  Value(std::string s) noexcept : kind_(Kind::String) { new (&u_.s) std::string(std::move(s)); }
  Value(Array a) noexcept : kind_(Kind::Array) { new (&u_.a) Array(std::move(a)); }
  Value(Object o) noexcept : kind_(Kind::Object) { new (&u_.o) Object(std::move(o)); }

  Value(const Value& other);
  Value(Value&& other) noexcept;
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept;
  ~Value() { destroy(); }

  static Value array() { return Value(Array{}); }
  static Value object() { return Value(Object{}); }
  static Value from_u64(std::uint64_t v) noexcept { return Value(v); }
  // Non-negative values become the unsigned kind.
  static Value from_i64(std::int64_t v) noexcept { return Value(v); }

  Kind kind() const noexcept { return kind_; }
  // Only meaningful for numbers.
  NumberKind number_kind() const noexcept { return num_; }

  bool is_null() const noexcept { return kind_ == Kind::Null; }
  bool is_bool() const noexcept { return kind_ == Kind::Bool; }
  bool is_number() const noexcept { return kind_ == Kind::Number; }
  bool is_u64() const noexcept { return kind_ == Kind::Number && num_ == NumberKind::U64; }
  bool is_i64() const noexcept { return kind_ == Kind::Number && num_ == NumberKind::I64; }
  bool is_f64() const noexcept { return kind_ == Kind::Number && num_ == NumberKind::F64; }
  bool is_string() const noexcept { return kind_ == Kind::String; }
  bool is_array() const noexcept { return kind_ == Kind::Array; }
  bool is_object() const noexcept { return kind_ == Kind::Object; }

  // Exact accessors: asking for another kind is a contract violation.
  bool as_bool() const;
  std::uint64_t as_u64() const;
  std::int64_t as_i64() const;
  double as_f64() const;
  const std::string& as_string() const;
  std::string& as_string();
  const Array& as_array() const;
  Array& as_array();
  const Object& as_object() const;
  Object& as_object();

  // Any number as a 64-bit float (integers rounded to nearest).
  double number_to_f64() const;

  // Pointers to the content, or nullptr for another kind.
  const std::string* string_if() const noexcept { return is_string() ? &u_.s : nullptr; }
  const Array* array_if() const noexcept { return is_array() ? &u_.a : nullptr; }
  Array* array_if() noexcept { return is_array() ? &u_.a : nullptr; }
  const Object* object_if() const noexcept { return is_object() ? &u_.o : nullptr; }
  Object* object_if() noexcept { return is_object() ? &u_.o : nullptr; }

  // Member of an object, or nullptr when absent or not an object.
  const Value* find(std::string_view key) const noexcept;
  Value* find(std::string_view key) noexcept;

  // Raw number bits for the writers and readers (kind checked by caller).
  std::uint64_t raw_u64() const noexcept { return u_.u; }
  std::int64_t raw_i64() const noexcept { return u_.i; }
  double raw_f64() const noexcept { return u_.f; }

  // Strict: kinds and number kinds must match; 1 != 1.0.
  friend bool operator==(const Value& a, const Value& b);

 private:
  void set_signed(std::int64_t v) noexcept {
    if (v < 0) {
      num_ = NumberKind::I64;
      u_.i = v;
    } else {
      num_ = NumberKind::U64;
      u_.u = static_cast<std::uint64_t>(v);
    }
  }
  void destroy() noexcept;
  void copy_from(const Value& other);
  void move_from(Value&& other) noexcept;

  union Storage {
    Storage() noexcept : u(0) {}
    ~Storage() {}
    bool b;
    std::uint64_t u;
    std::int64_t i;
    double f;
    std::string s;
    Array a;
    Object o;
  } u_;
  Kind kind_;
  NumberKind num_ = NumberKind::U64;
};

struct Member {
  std::string key;
  Value value;

  friend bool operator==(const Member& a, const Member& b) {
    return a.key == b.key && a.value == b.value;
  }
};

using Array = Value::Array;

// ---- inline parts of Object that need Member complete ----
inline Object::Object(std::initializer_list<Member> members)
    : Object(from_unsorted(Members(members))) {}
inline std::size_t Object::size() const noexcept {
  return m_.size();
}
inline bool Object::empty() const noexcept {
  return m_.empty();
}
inline Object::iterator Object::begin() noexcept {
  return m_.begin();
}
inline Object::iterator Object::end() noexcept {
  return m_.end();
}
inline Object::const_iterator Object::begin() const noexcept {
  return m_.begin();
}
inline Object::const_iterator Object::end() const noexcept {
  return m_.end();
}
inline void Object::clear() noexcept {
  m_.clear();
}
inline void Object::reserve(std::size_t n) {
  m_.reserve(n);
}

}  // namespace av::json
