#include "doc/layer.h"

namespace av::doc {

namespace {
// The only process-wide mutable state of the document model. Starts at 1 so
// that 0 never names a layer or a document.
std::atomic<std::uint64_t> g_next_id{1};
}  // namespace

LayerId next_layer_id() noexcept {
  return g_next_id.fetch_add(1, std::memory_order_seq_cst);
}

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
  static constexpr std::string_view kTags[LayerContent::kKindCount] = {
      "raster", "group", "adjustment", "fill", "text", "shape", "smart"};
  const auto i = static_cast<std::size_t>(kind);
  return i < std::size(kTags) ? kTags[i] : std::string_view("?");
}

const raster::Surface* layer_shown_surface(const Layer& layer) noexcept {
  const auto& v = layer.content.value;
  if (const auto* r = std::get_if<raster::Surface>(&v)) return r;
  if (const auto* t = std::get_if<TextContent>(&v)) return t->cache ? &*t->cache : nullptr;
  if (const auto* sh = std::get_if<ShapeContent>(&v)) return sh->cache ? &*sh->cache : nullptr;
  if (const auto* sm = std::get_if<SmartContent>(&v)) return sm->cache ? &*sm->cache : nullptr;
  return nullptr;
}

std::string_view layer_content_label(LayerContent::Kind kind) noexcept {
  static constexpr std::string_view kLabels[LayerContent::kKindCount] = {
      "Pixel", "Group", "Adjustment", "Fill", "Type", "Shape", "Smart Object"};
  const auto i = static_cast<std::size_t>(kind);
  return i < std::size(kLabels) ? kLabels[i] : std::string_view("?");
}

// ---- Group copies and destruction without recursion --------------------------

namespace {

// Set while copy_subtree copies the layers of one level: a group copied then
// takes its own fields only, and copy_subtree fills its children from its
// work list. Per thread, and restored on every exit.
thread_local int t_shallow_group_copy = 0;

struct ShallowGroupCopy {
  ShallowGroupCopy() { ++t_shallow_group_copy; }
  ~ShallowGroupCopy() { --t_shallow_group_copy; }
  ShallowGroupCopy(const ShallowGroupCopy&) = delete;
  ShallowGroupCopy& operator=(const ShallowGroupCopy&) = delete;
};

// dst becomes a deep copy of src, one level at a time.
void copy_subtree(const std::vector<Layer>& src, std::vector<Layer>& dst) {
  struct Job {
    const std::vector<Layer>* src;
    std::vector<Layer>* dst;
  };
  ShallowGroupCopy shallow;
  std::vector<Job> jobs{{&src, &dst}};
  while (!jobs.empty()) {
    const Job job = jobs.back();
    jobs.pop_back();
    // Filled once and never grown again, so the addresses of the copied
    // groups' child lists stay valid for their own jobs.
    job.dst->reserve(job.src->size());
    for (const Layer& l : *job.src) job.dst->push_back(l);
    for (std::size_t i = 0; i < job.src->size(); ++i) {
      const auto* kids = (*job.src)[i].content.children();
      if (kids && !kids->empty()) jobs.push_back({kids, (*job.dst)[i].content.children()});
    }
  }
}

// Frees a list of layers level by level: every layer is destroyed only after
// its children were moved out, so no destructor meets a non-empty group.
void free_subtree(std::vector<Layer>& list) {
  if (list.empty()) return;
  std::vector<Layer> pending = std::move(list);
  list.clear();
  while (!pending.empty()) {
    Layer last = std::move(pending.back());
    pending.pop_back();
    if (auto* kids = last.content.children()) {
      for (Layer& k : *kids) pending.push_back(std::move(k));
      kids->clear();
    }
  }
}

}  // namespace

GroupContent::GroupContent(std::vector<Layer> c, std::optional<Artboard> a, bool e)
    : children(std::move(c)), artboard(std::move(a)), expanded(e) {}

GroupContent::GroupContent(const GroupContent& other)
    : artboard(other.artboard), expanded(other.expanded) {
  if (t_shallow_group_copy == 0) copy_subtree(other.children, children);
}

GroupContent::GroupContent(GroupContent&& other) noexcept
    : children(std::move(other.children)),
      artboard(std::move(other.artboard)),
      expanded(other.expanded) {}

GroupContent& GroupContent::operator=(const GroupContent& other) {
  if (this != &other) {
    GroupContent copy(other);
    *this = std::move(copy);
  }
  return *this;
}

GroupContent& GroupContent::operator=(GroupContent&& other) noexcept {
  if (this != &other) {
    free_subtree(children);
    children = std::move(other.children);
    artboard = std::move(other.artboard);
    expanded = other.expanded;
  }
  return *this;
}

GroupContent::~GroupContent() {
  free_subtree(children);
}

Layer layer_clone(const Layer& layer) {
  return layer;
}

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
  // An unclipped adjustment reached through pass-through groups only; the
  // answer is an OR, so the order of the walk does not change it. An
  // explicit stack: trees can be deep.
  std::vector<const Layer*> stack{&layer};
  while (!stack.empty()) {
    const Layer* l = stack.back();
    stack.pop_back();
    switch (l->content.kind()) {
      case LayerContent::Kind::Adjustment:
        if (!l->clipped) return true;
        break;
      case LayerContent::Kind::Group:
        if (l->blend == BlendMode::PassThrough) {
          const auto& kids = *l->content.children();
          for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&*it);
        }
        break;
      default:
        break;
    }
  }
  return false;
}

}  // namespace av::doc
