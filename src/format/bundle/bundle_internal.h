#pragma once
// Pieces of the document ↔ manifest conversion shared by its files: byte
// payloads stored as blobs, and the text layer's content in both directions.

#include <optional>
#include <string>

#include "doc/shared.h"
#include "doc/text.h"
#include "format/manifest/layer_records.h"
#include "format/tile_store.h"

namespace av::format {

// The blob key of a kept payload, or none when there is none.
std::optional<std::string> blob_key(TileBlobTables& tables, const doc::SharedBytes& bytes);
// The payload under a blob key; none stays none.
FormatResult<doc::SharedBytes> fetch_blob(TileBlobProvider& provider,
                                          const std::optional<std::string>& key);

// A text layer's content as the manifest holds it: the rendered cache goes
// through the surface conversion, the raw PSD data into a blob; the rest is
// copied.
ContentM::Text text_to_manifest(const doc::TextContent& text, TileBlobTables& tables);
FormatResult<doc::TextContent> text_from_manifest(const ContentM::Text& m,
                                                  TileBlobProvider& provider);

}  // namespace av::format
