#pragma once
// Preview proxies: a copy of a document whose canvas and pixel surfaces are
// reduced by an integer factor (point sampling), so that previews of very
// large documents composite quickly. Everything that is not a pixel surface
// keeps its full-size values.

#include <cstdint>

namespace av::doc {
struct Document;
struct Layer;
}  // namespace av::doc
namespace av::raster {
class Surface;
}

namespace av::compose {

// Factor below 2: an unchanged copy.
doc::Document proxy_document(const doc::Document& document, std::uint32_t factor);

// False when a layer anywhere in the tree (hidden ones included) has visible
// effects with one enabled, or a present and enabled vector mask.
bool proxy_supported(const doc::Document& document);

// Replaces the layer's surfaces (mask, fill cache, content and rendered
// caches, children) with their reduced copies in place.
void proxy_layer(doc::Layer& layer, std::uint32_t factor);

// Proxy pixel (X, Y) is pixel (X f, Y f) of the input, bit for bit.
raster::Surface proxy_surface(const raster::Surface& surface, std::uint32_t factor);

}  // namespace av::compose
