#pragma once
// The text form of "manifest.json": one pretty printer (two-space indent,
// ": " after keys, floats in their own width's shortest text with a signed
// exponent, "1e+16"), the finite-number guard that walks exactly what the
// printer would write, and the nesting limit both directions check.
//
// Every manifest record is a json::record / variant declaration; these
// entry points run its codec.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"
#include "json/codec.h"

namespace av::format {

// Arrays and objects nested in one another that a manifest may hold.
inline constexpr std::uint32_t kManifestMaxNesting = 367;

// The first value of a manifest that is NaN or infinite, by its JSON path.
struct NonFinite {
  std::string path;
  friend bool operator==(const NonFinite&, const NonFinite&) = default;
};
using FiniteCheck = core::Result<core::Done, NonFinite>;

// The printer of a manifest text, appending to out.
inline json::Writer manifest_printer(std::string& out) {
  return json::Writer(out, json::Style::Pretty, json::ExponentSign::Always);
}

// Walks x as its writer would write it and reports the first float that is
// not finite.
template <typename T, typename C = json::Codec<T>>
FiniteCheck manifest_check_finite(const T& x) {
  json::FiniteWalk walk;
  json::Writer w(walk);
  C::write(w, x);
  if (walk.failed()) return core::Err{NonFinite{walk.path()}};
  return core::Done{};
}

// Appends x in the manifest's text form.
template <typename T, typename C = json::Codec<T>>
void manifest_write(const T& x, std::string& out) {
  json::Writer w = manifest_printer(out);
  C::write(w, x);
}

// Whether the text nests arrays and objects deeper than the limit, counted
// over the raw bytes before any parsing: brackets inside strings do not
// count (a backslash escapes the byte after it), a closing bracket never
// takes the count below zero, and the rest of the text need not be JSON.
bool manifest_nesting_exceeds(std::string_view text,
                              std::uint32_t limit = kManifestMaxNesting) noexcept;

// Parses a manifest text into its value tree; text that passed the nesting
// scan is never refused for its depth.
core::Result<json::Value, json::Error> parse_manifest_json(std::string_view text);

// Reads a manifest record from its value tree, or from text (parsed first,
// then read from the tree, so both roads give the same errors).
template <typename T, typename C = json::Codec<T>>
core::Result<T, json::Error> manifest_read(json::Value v) {
  return json::from_value<T, C>(std::move(v));
}

}  // namespace av::format
