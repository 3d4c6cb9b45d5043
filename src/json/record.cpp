#include "json/record.h"

#include <fmt/format.h>

namespace av::json {

using namespace syntax;

int open_record(TextReader& r, std::string_view name) {
  // The expectation is spelled out only for the error.
  const int c = r.peek();
  if (c == '{' || c == '[' || c == -1) return r.open_container(true, true, {});
  r.fail_invalid_type(struct_expectation(name));
  return 0;
}

namespace {

bool tag_index(Value&& tag, std::span<const std::string_view> variants, std::size_t& index,
               ValueCtx& cx) {
  if (const std::string* s = tag.string_if()) {
    const int i = variant_index(*s, variants);
    if (i < 0) return cx.fail(unknown_variant(*s, variants));
    index = static_cast<std::size_t>(i);
    return true;
  }
  if (cx.source == Source::Buffered && tag.is_u64()) {
    if (tag.raw_u64() >= variants.size()) {
      return cx.fail(invalid_value(describe_u64(tag.raw_u64()),
                                   fmt::format("variant index 0 <= i < {}", variants.size())));
    }
    index = static_cast<std::size_t>(tag.raw_u64());
    return true;
  }
  return cx.fail(invalid_type(describe(tag), "variant identifier"));
}

}  // namespace

bool split_internal_tag(Value&& v, std::string_view type_name, std::string_view tag_key,
                        std::span<const std::string_view> variants, std::size_t& index, Value& rest,
                        ValueCtx& cx) {
  if (Object* o = v.object_if()) {
    Value tag;
    if (!o->take(tag_key, tag)) return cx.fail(missing_field(tag_key));
    if (!tag_index(std::move(tag), variants, index, cx)) return false;
    rest = std::move(v);
    return true;
  }
  if (Array* a = v.array_if()) {
    if (a->empty()) return cx.fail(missing_field(tag_key));
    if (!tag_index(std::move(a->front()), variants, index, cx)) return false;
    a->erase(a->begin());
    rest = std::move(v);
    return true;
  }
  return cx.fail(invalid_type(describe(v), fmt::format("internally tagged enum {}", type_name)));
}

bool read_internal_unit_variant(Value&& rest, std::string_view qualified_name, ValueCtx& cx) {
  if (rest.is_object()) return true;
  if (const Array* a = rest.array_if()) {
    if (a->empty()) return true;
    return cx.fail(invalid_length(a->size(), in_sequence_expectation(0)));
  }
  return cx.fail(invalid_type(describe(rest), fmt::format("unit variant {}", qualified_name)));
}

}  // namespace av::json
