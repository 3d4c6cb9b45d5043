// A text layer's content converted to the manifest's text content and back.
// Runs, paragraphs, the frame, orientation, anti-aliasing and warp are the
// document model's own records in both forms and are copied as they are.

#include <utility>

#include "format/bundle/bundle.h"
#include "format/bundle/bundle_internal.h"

namespace av::format {

ContentM::Text text_to_manifest(const doc::TextContent& text, TileBlobTables& tables) {
  ContentM::Text m;
  m.text = text.text;
  m.font_family = text.font_family;
  m.size_pt = text.size_pt;
  m.color = text.color;
  m.transform = text.transform;
  if (text.cache) m.cache = surface_to_manifest(*text.cache, tables);
  m.psd_raw = blob_key(tables, text.psd_raw);
  m.runs = text.runs;
  m.paragraphs = text.paragraphs;
  m.shape = text.shape;
  m.orientation = text.orientation;
  m.antialias = text.antialias;
  m.warp = text.warp;
  return m;
}

FormatResult<doc::TextContent> text_from_manifest(const ContentM::Text& m,
                                                  TileBlobProvider& provider) {
  doc::TextContent text;
  text.text = m.text;
  text.font_family = m.font_family;
  text.size_pt = m.size_pt;
  text.color = m.color;
  text.transform = m.transform;
  if (m.cache) {
    raster::Surface cache{m.cache->format};
    AV_TRY_ASSIGN(cache, surface_from_manifest(*m.cache, provider));
    text.cache = std::move(cache);
  }
  AV_TRY_ASSIGN(text.psd_raw, fetch_blob(provider, m.psd_raw));
  text.runs = m.runs;
  text.paragraphs = m.paragraphs;
  text.shape = m.shape;
  text.orientation = m.orientation;
  text.antialias = m.antialias;
  text.warp = m.warp;
  return text;
}

}  // namespace av::format
