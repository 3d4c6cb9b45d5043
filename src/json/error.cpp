#include "json/error.h"

#include <fmt/format.h>

#include "json/number.h"
#include "json/value.h"

namespace av::json {

std::string Error::text() const {
  if (!positioned_) return message_;
  return fmt::format("{} at line {} column {}", message_, line_, column_);
}

std::string describe_u64(std::uint64_t v) {
  return fmt::format("integer `{}`", v);
}
std::string describe_i64(std::int64_t v) {
  return fmt::format("integer `{}`", v);
}

std::string describe_f64(double v) {
  char buf[kNumberBufferSize];
  const std::size_t n = format_f64(v, buf);
  std::string out = "floating point `";
  out.append(buf, n);
  out.push_back('`');
  return out;
}

// The text between double quotes, quotes, backslashes and control characters
// escaped with a backslash.
std::string describe_string(std::string_view s) {
  std::string out = "string \"";
  out.reserve(s.size() + 10);
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (b < 0x20 || b == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", b);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
  return out;
}

std::string describe(const Value& v) {
  switch (v.kind()) {
    case Kind::Null:
      return std::string(kFoundNull);
    case Kind::Bool:
      return v.as_bool() ? "boolean `true`" : "boolean `false`";
    case Kind::Number:
      switch (v.number_kind()) {
        case NumberKind::U64:
          return describe_u64(v.raw_u64());
        case NumberKind::I64:
          return describe_i64(v.raw_i64());
        case NumberKind::F64:
          return describe_f64(v.raw_f64());
      }
      break;
    case Kind::String:
      return describe_string(v.as_string());
    case Kind::Array:
      return std::string(kFoundSequence);
    case Kind::Object:
      return std::string(kFoundMap);
  }
  return {};
}

Error invalid_type(std::string_view found, std::string_view expected) {
  return Error(fmt::format("invalid type: {}, expected {}", found, expected));
}

Error invalid_value(std::string_view found, std::string_view expected) {
  return Error(fmt::format("invalid value: {}, expected {}", found, expected));
}

Error invalid_length(std::size_t count, std::string_view expected) {
  return Error(fmt::format("invalid length {}, expected {}", count, expected));
}

Error missing_field(std::string_view key) {
  return Error(fmt::format("missing field `{}`", key));
}

Error duplicate_field(std::string_view key) {
  return Error(fmt::format("duplicate field `{}`", key));
}

std::string one_of(std::span<const std::string_view> names) {
  switch (names.size()) {
    case 0:
      return "there are no variants";
    case 1:
      return fmt::format("`{}`", names[0]);
    case 2:
      return fmt::format("`{}` or `{}`", names[0], names[1]);
    default:
      break;
  }
  std::string out = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += ", ";
    out += '`';
    out += names[i];
    out += '`';
  }
  return out;
}

Error unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  if (names.empty()) return Error(fmt::format("unknown variant `{}`, there are no variants", name));
  return Error(fmt::format("unknown variant `{}`, expected {}", name, one_of(names)));
}

Error untagged_mismatch(std::string_view type_name) {
  return Error(fmt::format("data did not match any variant of untagged enum {}", type_name));
}

std::string struct_expectation(std::string_view name) {
  return fmt::format("struct {}", name);
}

std::string struct_len_expectation(std::string_view name, std::size_t n) {
  return fmt::format("struct {} with {} element{}", name, n, n == 1 ? "" : "s");
}

std::string in_sequence_expectation(std::size_t n) {
  return fmt::format("{} element{} in sequence", n, n == 1 ? "" : "s");
}

}  // namespace av::json
