#include "json/value.h"

#include <algorithm>
#include <cmath>

#include "core/contract.h"

namespace av::json {

namespace {

struct KeyLess {
  bool operator()(const Member& m, std::string_view k) const noexcept {
    return std::string_view(m.key) < k;
  }
};

}  // namespace

// ---- Object ----

Value* Object::find(std::string_view key) noexcept {
  auto it = std::lower_bound(m_.begin(), m_.end(), key, KeyLess{});
  return (it != m_.end() && it->key == key) ? &it->value : nullptr;
}

const Value* Object::find(std::string_view key) const noexcept {
  auto it = std::lower_bound(m_.begin(), m_.end(), key, KeyLess{});
  return (it != m_.end() && it->key == key) ? &it->value : nullptr;
}

Value& Object::insert_or_assign(std::string key, Value value) {
  // Writers mostly add keys in ascending order: try the end first.
  if (m_.empty() || std::string_view(m_.back().key) < std::string_view(key)) {
    m_.push_back(Member{std::move(key), std::move(value)});
    return m_.back().value;
  }
  auto it = std::lower_bound(m_.begin(), m_.end(), std::string_view(key), KeyLess{});
  if (it != m_.end() && it->key == key) {
    it->value = std::move(value);
    return it->value;
  }
  it = m_.insert(it, Member{std::move(key), std::move(value)});
  return it->value;
}

Value& Object::operator[](std::string_view key) {
  auto it = std::lower_bound(m_.begin(), m_.end(), key, KeyLess{});
  if (it != m_.end() && it->key == key) return it->value;
  it = m_.insert(it, Member{std::string(key), Value()});
  return it->value;
}

bool Object::erase(std::string_view key) {
  auto it = std::lower_bound(m_.begin(), m_.end(), key, KeyLess{});
  if (it == m_.end() || it->key != key) return false;
  m_.erase(it);
  return true;
}

bool Object::take(std::string_view key, Value& out) {
  auto it = std::lower_bound(m_.begin(), m_.end(), key, KeyLess{});
  if (it == m_.end() || it->key != key) return false;
  out = std::move(it->value);
  m_.erase(it);
  return true;
}

Object Object::from_unsorted(Members members) {
  Object o;
  const bool sorted_unique =
      std::adjacent_find(members.begin(), members.end(), [](const Member& a, const Member& b) {
        return !(a.key < b.key);
      }) == members.end();
  if (!sorted_unique) {
    // Stable, so that among equal keys the one given last comes last and is
    // the one kept.
    std::stable_sort(members.begin(), members.end(),
                     [](const Member& a, const Member& b) { return a.key < b.key; });
    std::size_t out = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i + 1 < members.size() && members[i + 1].key == members[i].key) continue;
      if (out != i) members[out] = std::move(members[i]);
      ++out;
    }
    members.erase(members.begin() + static_cast<std::ptrdiff_t>(out), members.end());
  }
  o.m_ = std::move(members);
  return o;
}

void Object::push_back_sorted(std::string key, Value value) {
  if (m_.empty() || std::string_view(m_.back().key) < std::string_view(key)) {
    m_.push_back(Member{std::move(key), std::move(value)});
  } else {
    insert_or_assign(std::move(key), std::move(value));
  }
}

bool operator==(const Object& a, const Object& b) {
  return a.m_ == b.m_;
}

// ---- Value ----

Value::Value(double f) noexcept : kind_(Kind::Null) {
  if (std::isfinite(f)) {
    kind_ = Kind::Number;
    num_ = NumberKind::F64;
    u_.f = f;
  }
}

void Value::destroy() noexcept {
  switch (kind_) {
    case Kind::String:
      u_.s.~basic_string();
      break;
    case Kind::Array:
      u_.a.~Array();
      break;
    case Kind::Object:
      u_.o.~Object();
      break;
    default:
      break;
  }
  kind_ = Kind::Null;
}

void Value::copy_from(const Value& other) {
  switch (other.kind_) {
    case Kind::String:
      new (&u_.s) std::string(other.u_.s);
      break;
    case Kind::Array:
      new (&u_.a) Array(other.u_.a);
      break;
    case Kind::Object:
      new (&u_.o) Object(other.u_.o);
      break;
    default:
      u_.u = other.u_.u;
      break;
  }
  kind_ = other.kind_;
  num_ = other.num_;
}

void Value::move_from(Value&& other) noexcept {
  switch (other.kind_) {
    case Kind::String:
      new (&u_.s) std::string(std::move(other.u_.s));
      break;
    case Kind::Array:
      new (&u_.a) Array(std::move(other.u_.a));
      break;
    case Kind::Object:
      new (&u_.o) Object(std::move(other.u_.o));
      break;
    default:
      u_.u = other.u_.u;
      break;
  }
  kind_ = other.kind_;
  num_ = other.num_;
  other.destroy();
}

Value::Value(const Value& other) : kind_(Kind::Null) {
  copy_from(other);
}
Value::Value(Value&& other) noexcept : kind_(Kind::Null) {
  move_from(std::move(other));
}

Value& Value::operator=(const Value& other) {
  if (this != &other) {
    Value tmp(other);
    destroy();
    move_from(std::move(tmp));
  }
  return *this;
}

Value& Value::operator=(Value&& other) noexcept {
  if (this != &other) {
    // The source may live inside this value (v = std::move(v.as_array()[0])):
    // move it out before destroying our content.
    Value tmp(std::move(other));
    destroy();
    move_from(std::move(tmp));
  }
  return *this;
}

namespace {
[[noreturn]] void wrong_kind(const char* wanted) {
  core::contract_violation(std::string("JSON value is not ") + wanted);
}
}  // namespace

bool Value::as_bool() const {
  if (!is_bool()) wrong_kind("a boolean");
  return u_.b;
}
std::uint64_t Value::as_u64() const {
  if (!is_u64()) wrong_kind("an unsigned integer");
  return u_.u;
}
std::int64_t Value::as_i64() const {
  if (!is_i64()) wrong_kind("a negative integer");
  return u_.i;
}
double Value::as_f64() const {
  if (!is_f64()) wrong_kind("a float");
  return u_.f;
}
const std::string& Value::as_string() const {
  if (!is_string()) wrong_kind("a string");
  return u_.s;
}
std::string& Value::as_string() {
  if (!is_string()) wrong_kind("a string");
  return u_.s;
}
const Value::Array& Value::as_array() const {
  if (!is_array()) wrong_kind("an array");
  return u_.a;
}
Value::Array& Value::as_array() {
  if (!is_array()) wrong_kind("an array");
  return u_.a;
}
const Object& Value::as_object() const {
  if (!is_object()) wrong_kind("an object");
  return u_.o;
}
Object& Value::as_object() {
  if (!is_object()) wrong_kind("an object");
  return u_.o;
}

double Value::number_to_f64() const {
  if (!is_number()) wrong_kind("a number");
  switch (num_) {
    case NumberKind::U64:
      return static_cast<double>(u_.u);
    case NumberKind::I64:
      return static_cast<double>(u_.i);
    case NumberKind::F64:
      break;
  }
  return u_.f;
}

const Value* Value::find(std::string_view key) const noexcept {
  return is_object() ? u_.o.find(key) : nullptr;
}
Value* Value::find(std::string_view key) noexcept {
  return is_object() ? u_.o.find(key) : nullptr;
}

bool operator==(const Value& a, const Value& b) {
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case Kind::Null:
      return true;
    case Kind::Bool:
      return a.u_.b == b.u_.b;
    case Kind::Number:
      if (a.num_ != b.num_) return false;
      switch (a.num_) {
        case NumberKind::U64:
          return a.u_.u == b.u_.u;
        case NumberKind::I64:
          return a.u_.i == b.u_.i;
        case NumberKind::F64:
          return a.u_.f == b.u_.f;
      }
      return false;
    case Kind::String:
      return a.u_.s == b.u_.s;
    case Kind::Array:
      return a.u_.a == b.u_.a;
    case Kind::Object:
      return a.u_.o == b.u_.o;
  }
  return false;
}

}  // namespace av::json
