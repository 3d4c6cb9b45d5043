#pragma once
// Running real commands through run_command in the tests of the core rows.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "compose/compose.h"
#include "engine/document_new.h"
#include "engine/runner.h"
#include "engine/session.h"
#include "json_test_util.h"
#include "raster/region.h"

namespace av::engine::test {

// Runs a command that must succeed and returns its value.
inline json::Value run_ok(Session& s, std::string_view id, std::string_view params = "{}") {
  auto r = run_command(s, id, J(params), false);
  if (!r.ok()) {
    ADD_FAILURE() << id << " failed: " << command_error_fmt(r.error());
    return json::Value();
  }
  return r->value;
}

// Runs a command that must fail and returns its error text.
inline std::string run_err(Session& s, std::string_view id, std::string_view params = "{}") {
  auto r = run_command(s, id, J(params), false);
  if (r.ok()) {
    ADD_FAILURE() << id << " succeeded with " << json::to_string(r->value);
    return {};
  }
  return command_error_fmt(r.error());
}

inline const doc::Document& active_doc(const Session& s) {
  return *session_active_document(s)->document;
}
inline OpenDocument& active_entry(Session& s) {
  return *session_active_document(s);
}

inline const doc::Layer& layer_named(const doc::Document& d, std::string_view name) {
  for (const doc::FlatLayer& f : doc::layer_tree_flatten_paths(d)) {
    if (f.layer->name == name) return *f.layer;
  }
  ADD_FAILURE() << "no layer " << name;
  static const doc::Layer none;
  return none;
}

inline std::vector<std::string> root_names(const doc::Document& d) {
  std::vector<std::string> out;
  for (const doc::Layer& l : d.layers) out.push_back(l.name);
  return out;
}

// The composited straight RGBA of one pixel.
inline compose::Rgba composite_at(const doc::Document& d, std::int32_t x, std::int32_t y) {
  const compose::RgbaRegion r =
      compose::compose_region(d, color::Rect{x, y, x + 1, y + 1}, compose::kComposeTile);
  return r.pixels.empty() ? compose::Rgba{} : r.pixels[0];
}

// The pixel of a surface as floats.
inline std::vector<float> pixel_of(const raster::Surface& s, std::int32_t x, std::int32_t y) {
  return raster::surface_read_region_f32(s, color::Rect{x, y, x + 1, y + 1});
}

inline const raster::Surface& pixels(const doc::Layer& l) {
  return std::get<raster::Surface>(l.content.value);
}

// Changes the active document's installed version in place, outside any
// command (no undo step).
inline void edit_installed(Session& s, const std::function<void(doc::Document&)>& f) {
  OpenDocument& e = active_entry(s);
  doc::Document copy = *e.document;
  f(copy);
  e.document = std::make_shared<const doc::Document>(std::move(copy));
}

// A session with one new document made by file.new with the parameters.
inline Session session_with(std::string_view new_params) {
  Session s;
  run_ok(s, "file.new", new_params);
  return s;
}

}  // namespace av::engine::test
