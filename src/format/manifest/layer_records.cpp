#include "format/manifest/layer_records.h"

#include "format/manifest/layer_codecs.h"
#include "format/manifest/manifest_text.h"

namespace av::format {

core::Result<Manifest, json::Error> read_manifest_record(json::Value v) {
  return manifest_read<Manifest, mcodec::ManifestCodec>(std::move(v));
}

core::Result<DocM, json::Error> read_doc_m(json::Value v) {
  return manifest_read<DocM, mcodec::DocMCodec>(std::move(v));
}

core::Result<LayerM, json::Error> manifest_read_layer(json::Value v) {
  return manifest_read<LayerM, mcodec::LayerMCodec>(std::move(v));
}

core::Result<ContentM, json::Error> read_content_m(json::Value v) {
  return manifest_read<ContentM, mcodec::ContentMCodec>(std::move(v));
}

core::Result<MetadataM, json::Error> read_metadata_m(json::Value v) {
  return manifest_read<MetadataM, mcodec::MetadataMCodec>(std::move(v));
}

FormatResult<core::Done> write_manifest(const Manifest& m, std::string& out) {
  AV_TRY((manifest_check_finite<Manifest, mcodec::ManifestCodec>(m)));
  manifest_write<Manifest, mcodec::ManifestCodec>(m, out);
  return core::Done{};
}

}  // namespace av::format
