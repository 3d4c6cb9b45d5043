#pragma once
// Opened faces: the FreeType and HarfBuzz handles of a face, kept per font
// data and face index for the life of the collection. Only the text module
// and its tests use these.

#include <map>
#include <memory>
#include <string>
#include <utility>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include "text/fonts.h"

namespace av::text {

struct OpenFace {
  FontDataRef data;
  std::uint32_t index = 0;
  FT_Face ft = nullptr;
  hb_face_t* hb_face = nullptr;
  hb_font_t* hb_font = nullptr;  // default instance, scaled to font units
  unsigned upem = 1000;
  float weight = 400.0f;         // the face's own weight (OS/2 class)
  bool italic = false;           // style not normal

  OpenFace() = default;
  OpenFace(const OpenFace&) = delete;
  OpenFace& operator=(const OpenFace&) = delete;
  ~OpenFace();

  bool has_glyph(char32_t c) const;
  // Name 6 of the face, empty when it has none.
  std::string postscript_name() const;
};

struct LoadedFaces {
  LoadedFaces();
  ~LoadedFaces();
  LoadedFaces(const LoadedFaces&) = delete;
  LoadedFaces& operator=(const LoadedFaces&) = delete;

  // The opened face, or null when its data cannot be parsed.
  const OpenFace* open(const FontFace& face);
  const OpenFace* open(const FontDataRef& data, std::uint32_t index);

  FT_Library library = nullptr;
  std::map<std::pair<std::uint64_t, std::uint32_t>, std::unique_ptr<OpenFace>> faces;
};

// Font data that borrows bytes which live for the whole process.
FontDataRef static_font_data(std::span<const std::uint8_t> bytes);

}  // namespace av::text
