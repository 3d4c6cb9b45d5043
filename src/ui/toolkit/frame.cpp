#include <imgui.h>

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <type_traits>

#include "core/siphash.h"
#include "ui/toolkit/frame_internal.h"

namespace av::ui {

// ---- ids and memory ----

Id make_id(std::string_view name) {
  core::SipHasher h(1, 3);
  h.text(name);
  return h.finish();
}

void Memory::remove(Id id) {
  saved_.erase(id);
  for (auto it = slots_.begin(); it != slots_.end();) {
    it = it->first.first == id ? slots_.erase(it) : std::next(it);
  }
}

namespace {

std::string id_key(Id id) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016" PRIx64, id);
  return buf;
}

std::optional<Id> id_from_key(std::string_view key) {
  if (key.size() != 16) return std::nullopt;
  Id id = 0;
  for (char c : key) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return std::nullopt;
    id = id << 4 | static_cast<Id>(d);
  }
  return id;
}

}  // namespace

json::Value Memory::to_json() const {
  json::Object data;
  for (const auto& [id, v] : saved_) data.insert_or_assign(id_key(id), v);
  for (const auto& [key, slot] : slots_) {
    if (slot.to_json != nullptr) data.insert_or_assign(id_key(key.first), slot.to_json(slot.value.get()));
  }
  json::Object opts;
  opts.insert_or_assign("zoom_factor", json::Value(options.zoom_factor));
  json::Object out;
  out.insert_or_assign("data", json::Value(std::move(data)));
  out.insert_or_assign("options", json::Value(std::move(opts)));
  return json::Value(std::move(out));
}

Memory Memory::from_json(const json::Value& v) {
  Memory m;
  if (const json::Value* data = v.find("data"); data != nullptr && data->is_object()) {
    for (const json::Member& member : data->as_object()) {
      if (std::optional<Id> id = id_from_key(member.key)) m.saved_.emplace(*id, member.value);
    }
  }
  if (const json::Value* opts = v.find("options")) {
    if (const json::Value* z = opts->find("zoom_factor"); z != nullptr && z->is_number()) {
      double f = z->number_to_f64();
      // The state-file check at start-up refuses factors outside this range.
      if (f >= 0.1 && f <= 10.0) m.options.zoom_factor = static_cast<float>(f);
    }
  }
  return m;
}

// ---- context ----

void RepaintHandle::request() const {
  signal_->requested.store(true);
  std::lock_guard lock(signal_->mutex);
  if (signal_->wake) signal_->wake();
}

void Context::send_viewport_command(ViewportCommand command) {
  commands_.push_back(std::move(command));
}

void Context::request_repaint() {
  signal_->requested.store(true);
}

void Context::request_repaint_after(double seconds) {
  double at = input_.time + std::max(seconds, 0.0);
  if (!repaint_at_ || at < *repaint_at_) repaint_at_ = at;
}

void Context::set_zoom_factor(float factor) {
  memory_.options.zoom_factor = std::clamp(factor, 0.1f, 10.0f);
}

bool is_release(const Event& e) {
  if (const auto* k = std::get_if<KeyEvent>(&e)) return !k->pressed;
  if (const auto* b = std::get_if<PointerButtonEvent>(&e)) return !b->pressed;
  return false;
}

// ---- feeding ImGui ----

namespace {

// A button or a key: what has one state in ImGui's input.
struct Switch {
  bool is_key = false;
  int code = 0;
  bool pressed = false;
};

std::optional<Switch> switch_of(const Event& e) {
  if (const auto* k = std::get_if<KeyEvent>(&e)) return Switch{true, key_scancode(k->key), k->pressed};
  if (const auto* b = std::get_if<PointerButtonEvent>(&e))
    return Switch{false, static_cast<int>(b->button), b->pressed};
  return std::nullopt;
}

}  // namespace

std::size_t frame_input_prefix(std::span<const Event> events) {
  std::vector<Switch> changed;
  for (std::size_t i = 0; i < events.size(); ++i) {
    std::optional<Switch> s = switch_of(events[i]);
    if (!s) continue;
    auto same = std::find_if(changed.begin(), changed.end(), [&](const Switch& c) {
      return c.is_key == s->is_key && c.code == s->code;
    });
    if (same == changed.end()) {
      changed.push_back(*s);
    } else if (same->pressed != s->pressed) {
      return i;
    }
  }
  return events.size();
}

namespace {

void apply_modifiers(ImGuiIO& io, const Modifiers& m) {
  io.KeyCtrl = m.ctrl;
  io.KeyShift = m.shift;
  io.KeyAlt = m.alt;
  io.KeySuper = m.mac_cmd;
}

void apply_event(ImGuiIO& io, const Event& e) {
  std::visit(
      [&](const auto& ev) {
        using T = std::decay_t<decltype(ev)>;
        if constexpr (std::is_same_v<T, KeyEvent>) {
          int code = key_scancode(ev.key);
          if (code >= 0 && code < static_cast<int>(std::size(io.KeysDown))) io.KeysDown[code] = ev.pressed;
          apply_modifiers(io, ev.modifiers);
        } else if constexpr (std::is_same_v<T, TextEvent>) {
          io.AddInputCharactersUTF8(ev.text.c_str());
        } else if constexpr (std::is_same_v<T, PointerMovedEvent>) {
          io.MousePos = ImVec2(ev.pos.x, ev.pos.y);
        } else if constexpr (std::is_same_v<T, PointerButtonEvent>) {
          io.MousePos = ImVec2(ev.pos.x, ev.pos.y);
          io.MouseDown[static_cast<int>(ev.button)] = ev.pressed;
          apply_modifiers(io, ev.modifiers);
        } else if constexpr (std::is_same_v<T, PointerGoneEvent>) {
          io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        } else if constexpr (std::is_same_v<T, WheelEvent>) {
          io.MouseWheel += ev.delta.y;
          io.MouseWheelH += ev.delta.x;
          apply_modifiers(io, ev.modifiers);
        } else if constexpr (std::is_same_v<T, FocusEvent>) {
          if (!ev.focused) {
            // Keys released while the window had no focus never report it.
            std::fill(std::begin(io.KeysDown), std::end(io.KeysDown), false);
            apply_modifiers(io, Modifiers{});
          }
        }
        // Zoom and screenshot events are for the application.
      },
      e);
}

}  // namespace

void InputFeeder::feed(ImGuiIO& io, std::vector<Event> events) {
  std::vector<Event> all = std::move(held_);
  held_.clear();
  all.insert(all.end(), std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
  std::size_t n = frame_input_prefix(all);
  for (std::size_t i = 0; i < n; ++i) apply_event(io, all[i]);
  held_.assign(std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(n)),
               std::make_move_iterator(all.end()));
}

// ---- one frame ----

namespace {

void map_navigation_keys(ImGuiIO& io) {
  struct Nav {
    ImGuiKey_ imgui;
    std::string_view name;
  };
  static constexpr Nav kNav[] = {
      {ImGuiKey_Tab, "Tab"},         {ImGuiKey_LeftArrow, "ArrowLeft"},
      {ImGuiKey_RightArrow, "ArrowRight"}, {ImGuiKey_UpArrow, "ArrowUp"},
      {ImGuiKey_DownArrow, "ArrowDown"},   {ImGuiKey_PageUp, "PageUp"},
      {ImGuiKey_PageDown, "PageDown"},     {ImGuiKey_Home, "Home"},
      {ImGuiKey_End, "End"},               {ImGuiKey_Insert, "Insert"},
      {ImGuiKey_Delete, "Delete"},         {ImGuiKey_Backspace, "Backspace"},
      {ImGuiKey_Space, "Space"},           {ImGuiKey_Enter, "Enter"},
      {ImGuiKey_Escape, "Escape"},         {ImGuiKey_A, "A"},
      {ImGuiKey_C, "C"},                   {ImGuiKey_V, "V"},
      {ImGuiKey_X, "X"},                   {ImGuiKey_Y, "Y"},
      {ImGuiKey_Z, "Z"},
  };
  for (const Nav& n : kNav) io.KeyMap[n.imgui] = key_scancode(*key_from_name(n.name));
}

}  // namespace

FrameDriver::FrameDriver(std::optional<std::string> persistence_path)
    : path_(std::move(persistence_path)) {
  ToolkitState state;
  if (path_) state = load_state_file(*path_);
  saved_window_ = state.window;
  ctx_.memory_ = std::move(state.memory);

  ImGuiContext* previous = ImGui::GetCurrentContext();
  ctx_.imgui_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(ctx_.imgui_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the state file holds ImGui's settings
  io.LogFilename = nullptr;
  map_navigation_keys(io);
  if (!state.imgui_ini.empty()) ImGui::LoadIniSettingsFromMemory(state.imgui_ini.data(), state.imgui_ini.size());
  ImGui::SetCurrentContext(previous);
}

FrameDriver::~FrameDriver() {
  ImGui::DestroyContext(ctx_.imgui_);
}

FrameDriver::Output FrameDriver::run(App& app, RawInput input, Vec2 display_size) {
  ImGui::SetCurrentContext(ctx_.imgui_);
  ImGuiIO& io = ImGui::GetIO();
  ++ctx_.frame_nr_;
  ctx_.signal_->requested.store(false);
  ctx_.commands_.clear();
  if (ctx_.repaint_at_ && *ctx_.repaint_at_ <= input.time) ctx_.repaint_at_.reset();

  // Screenshots answered by the shell come after the frame's real events.
  for (Event& e : next_events_) input.events.push_back(std::move(e));
  next_events_.clear();

  ctx_.input_ = std::move(input);
  app.raw_input_hook(ctx_, ctx_.input_);

  double dt = last_time_ < 0 ? 1.0 / 60.0 : ctx_.input_.time - last_time_;
  last_time_ = ctx_.input_.time;
  // ImGui needs time to move forward in every frame.
  io.DeltaTime = static_cast<float>(std::max(dt, 1e-4));
  io.DisplaySize = ImVec2(display_size.x, display_size.y);
  io.FontGlobalScale = ctx_.memory_.options.zoom_factor;
  feeder_.feed(io, ctx_.input_.events);
  ctx_.input_pending_ = feeder_.pending();
  if (!io.Fonts->IsBuilt()) {
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }

  ImGui::NewFrame();
  app.logic(ctx_);
  app.ui(ctx_);
  ImGui::Render();

  Output out;
  bool cancelled = false;
  for (const ViewportCommand& c : ctx_.commands_) {
    if (std::holds_alternative<viewport::CancelClose>(c)) cancelled = true;
    if (const auto* shot = std::get_if<viewport::Screenshot>(&c)) {
      out.screenshot = true;
      out.screenshot_tags.push_back(shot->user_data);
    }
  }
  out.close = ctx_.input_.viewport.close_requested && !cancelled;
  out.commands = std::move(ctx_.commands_);
  ctx_.commands_.clear();
  return out;
}

void FrameDriver::deliver_screenshot(std::shared_ptr<const ColorImage> image,
                                     std::span<const std::uint64_t> tags) {
  for (std::uint64_t tag : tags) next_events_.push_back(ScreenshotEvent{image, tag});
}

bool FrameDriver::frame_wanted() const {
  return ctx_.signal_->requested.load() || feeder_.pending() || !next_events_.empty();
}

void FrameDriver::save(double now, std::optional<WindowGeometry> window) {
  next_save_ = now + kStateSaveInterval;
  if (!path_) return;
  ToolkitState s;
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(ctx_.imgui_);
  std::size_t size = 0;
  const char* ini = ImGui::SaveIniSettingsToMemory(&size);
  s.imgui_ini.assign(ini, size);
  ImGui::SetCurrentContext(previous);
  s.memory = ctx_.memory_;
  s.window = window ? window : saved_window_;
  auto r = save_state_file(*path_, s);
  if (!r.ok()) {
    std::fprintf(stderr, "could not save the window state to %s: %s\n", path_->c_str(),
                 r.error().text().c_str());
  }
}

// ---- headless ----

HeadlessShell::HeadlessShell(Options options, AppCreator creator)
    : options_(std::move(options)), driver_(std::make_unique<FrameDriver>(options_.persistence_path)) {
  viewport_.inner_size = options_.display_size;
  CreationContext cc{driver_->context(), driver_->context().repaint_handle(), nullptr, {}, {}, {}};
  auto r = creator(cc);
  if (!r.ok()) {
    creation_error_ = std::move(r).error();
  } else {
    app_ = std::move(r).value();
    if (!app_) creation_error_ = RunError{RunError::Kind::AppCreation, "no application was created"};
  }
}

HeadlessShell::~HeadlessShell() {
  finish();
}

Context& HeadlessShell::context() {
  return driver_->context();
}

void HeadlessShell::advance_time(double seconds) {
  if (seconds > 0) time_ += seconds;
}

std::vector<ViewportCommand> HeadlessShell::run_frame() {
  if (!app_ || closed_) return {};
  RawInput input = std::move(pending_);
  pending_ = RawInput{};
  input.time = time_;
  viewport_.close_requested = close_pending_;
  close_pending_ = false;
  input.viewport = viewport_;
  FrameDriver::Output out = driver_->run(*app_, std::move(input), options_.display_size);
  for (const ViewportCommand& c : out.commands) {
    std::visit(
        [&](const auto& cmd) {
          using T = std::decay_t<decltype(cmd)>;
          if constexpr (std::is_same_v<T, viewport::Visible>) viewport_.visible = cmd.visible;
          if constexpr (std::is_same_v<T, viewport::Minimized>) viewport_.minimized = cmd.minimized;
          if constexpr (std::is_same_v<T, viewport::Focus>) viewport_.focused = true;
          if constexpr (std::is_same_v<T, viewport::InnerSize>) viewport_.inner_size = cmd.size;
          if constexpr (std::is_same_v<T, viewport::Close>) close_pending_ = true;
        },
        c);
  }
  if (out.screenshot) {
    // No window, no picture: the display's size, transparent black.
    auto img = std::make_shared<ColorImage>();
    img->width = static_cast<std::uint32_t>(options_.display_size.x);
    img->height = static_cast<std::uint32_t>(options_.display_size.y);
    img->rgba.assign(std::size_t{img->width} * img->height * 4, 0);
    driver_->deliver_screenshot(std::move(img), out.screenshot_tags);
  }
  if (out.close) {
    closed_ = true;
    finish();
  } else if (time_ >= driver_->next_save_time()) {
    driver_->save(time_, std::nullopt);
  }
  return std::move(out.commands);
}

bool HeadlessShell::wants_frame() const {
  if (close_pending_) return true;
  if (driver_->frame_wanted()) return true;
  std::optional<double> at = driver_->repaint_at();
  return at && *at <= time_;
}

void HeadlessShell::finish() {
  if (finished_) return;
  finished_ = true;
  if (app_) {
    ImGui::SetCurrentContext(driver_->context().imgui());
    app_->on_exit(driver_->context());
    driver_->save(time_, std::nullopt);
  }
}

}  // namespace av::ui
