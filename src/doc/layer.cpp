#include "doc/layer.h"

namespace av::doc {

namespace {
// The only process-wide mutable state of the document model. Starts at 1 so
// that 0 never names a layer or a document.
std::atomic<std::uint64_t> g_next_id{1};
}  // namespace

LayerId next_layer_id() noexcept { return g_next_id.fetch_add(1, std::memory_order_seq_cst); }

void raise_layer_id_counter(LayerId loaded) noexcept {
  if (loaded == UINT64_MAX) {
    // Nothing above it: park the counter at the maximum.
    g_next_id.store(UINT64_MAX, std::memory_order_seq_cst);
    return;
  }
  const std::uint64_t wanted = loaded + 1;
  std::uint64_t cur = g_next_id.load(std::memory_order_seq_cst);
  while (cur < wanted && !g_next_id.compare_exchange_weak(cur, wanted, std::memory_order_seq_cst)) {
  }
}

// Defined here, where Layer is complete: building the variant needs the
// destructor of every alternative, a group's list of layers included.
LayerContent::LayerContent()
    : value(Surface(color::PixelFormat{color::ColorMode::Rgb, color::SampleDepth::U8, true})) {}
LayerContent::LayerContent(Value v) : value(std::move(v)) {}

const std::vector<Layer>* LayerContent::children() const noexcept {
  const auto* g = std::get_if<GroupContent>(&value);
  return g ? &g->children : nullptr;
}

std::vector<Layer>* LayerContent::children() noexcept {
  auto* g = std::get_if<GroupContent>(&value);
  return g ? &g->children : nullptr;
}

std::string_view layer_content_tag(LayerContent::Kind kind) noexcept {
  static constexpr std::string_view kTags[LayerContent::kKindCount] = {"raster", "group", "adjustment", "fill",
                                                                        "text",   "shape", "smart"};
  const auto i = static_cast<std::size_t>(kind);
  return i < std::size(kTags) ? kTags[i] : std::string_view("?");
}

std::string_view layer_content_label(LayerContent::Kind kind) noexcept {
  static constexpr std::string_view kLabels[LayerContent::kKindCount] = {"Pixel", "Group", "Adjustment", "Fill",
                                                                          "Type",  "Shape", "Smart Object"};
  const auto i = static_cast<std::size_t>(kind);
  return i < std::size(kLabels) ? kLabels[i] : std::string_view("?");
}

Layer layer_clone(const Layer& layer) { return layer; }

void layer_renew_ids(Layer& layer) {
  // An explicit stack: imported trees can be deep.
  std::vector<Layer*> stack{&layer};
  while (!stack.empty()) {
    Layer* l = stack.back();
    stack.pop_back();
    l->id = next_layer_id();
    l->psd_id.reset();
    if (auto* kids = l->content.children()) {
      // Push in reverse so children are renewed in child order, depth first.
      for (auto it = kids->rbegin(); it != kids->rend(); ++it) stack.push_back(&*it);
    }
  }
}

bool layer_affects_backdrop(const Layer& layer) {
  switch (layer.content.kind()) {
    case LayerContent::Kind::Adjustment:
      return !layer.clipped;
    case LayerContent::Kind::Group: {
      if (layer.blend != BlendMode::PassThrough) return false;
      for (const Layer& child : *layer.content.children()) {
        if (layer_affects_backdrop(child)) return true;
      }
      return false;
    }
    default:
      return false;
  }
}

}  // namespace av::doc
