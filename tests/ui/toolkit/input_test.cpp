// The key table, the cut of a frame's events for ImGui, and the translation
// of SDL's events.
#include <gtest/gtest.h>

#include <SDL2/SDL_events.h>

#include "ui/toolkit/frame_internal.h"
#include "ui/toolkit/sdl_events_internal.h"
#include "ui/toolkit/shell.h"

namespace av::ui {
namespace {

TEST(KeyTable, NamesAndScancodesRoundTrip) {
  struct Case {
    const char* name;
    int scancode;
  };
  const Case cases[] = {
      {"A", SDL_SCANCODE_A},          {"Z", SDL_SCANCODE_Z},
      {"0", SDL_SCANCODE_0},          {"9", SDL_SCANCODE_9},
      {"F1", SDL_SCANCODE_F1},        {"F12", SDL_SCANCODE_F12},
      {"F24", SDL_SCANCODE_F24},      {"Escape", SDL_SCANCODE_ESCAPE},
      {"Enter", SDL_SCANCODE_RETURN}, {"ArrowLeft", SDL_SCANCODE_LEFT},
      {"Equals", SDL_SCANCODE_EQUALS}, {"Plus", SDL_SCANCODE_KP_PLUS},
      {"Quote", SDL_SCANCODE_APOSTROPHE}, {"OpenBracket", SDL_SCANCODE_LEFTBRACKET},
  };
  for (const Case& c : cases) {
    std::optional<Key> k = key_from_name(c.name);
    ASSERT_TRUE(k.has_value()) << c.name;
    EXPECT_EQ(key_scancode(*k), c.scancode) << c.name;
    EXPECT_EQ(key_name(*k), c.name);
    EXPECT_EQ(key_from_scancode(c.scancode), k);
  }
  // Every scancode the table knows comes back under its own name.
  int known = 0;
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    if (std::optional<Key> k = key_from_scancode(sc)) {
      ++known;
      EXPECT_EQ(key_from_name(key_name(*k)), k) << sc;
    }
  }
  EXPECT_GT(known, 80);
  for (const char* unknown : {"a", "", "F25", "Shift", "ctrl", "LeftArrow"})
    EXPECT_FALSE(key_from_name(unknown).has_value()) << unknown;
  EXPECT_FALSE(key_from_scancode(SDL_SCANCODE_LSHIFT).has_value());
  EXPECT_EQ(key_name(static_cast<Key>(SDL_SCANCODE_LCTRL)), "");
}

Event press(const char* k) { return KeyEvent{*key_from_name(k), true, false, {}}; }
Event release(const char* k) { return KeyEvent{*key_from_name(k), false, false, {}}; }
Event down(PointerButton b = PointerButton::Primary) { return PointerButtonEvent{{}, b, true, {}}; }
Event up(PointerButton b = PointerButton::Primary) { return PointerButtonEvent{{}, b, false, {}}; }
Event move() { return PointerMovedEvent{Vec2{1, 2}}; }
Event text() { return TextEvent{"a"}; }

TEST(FrameInput, ASecondChangeOfOneSwitchStartsTheNextFrame) {
  struct Case {
    const char* name;
    std::vector<Event> events;
    std::size_t taken;
  };
  const Case cases[] = {
      {"empty", {}, 0},
      {"moves only", {move(), move(), move()}, 3},
      {"click", {move(), down(), up(), move()}, 2},
      {"release first", {up(), down()}, 1},
      {"two buttons", {down(), down(PointerButton::Secondary), up(PointerButton::Secondary)}, 2},
      {"press then other release", {down(), up(PointerButton::Middle)}, 2},
      {"keystrokes", {press("A"), text(), release("A"), press("B"), release("B")}, 2},
      {"held repeat", {press("A"), press("A"), press("A")}, 3},
      {"key and button alike", {press("A"), down(), release("B"), up()}, 3},
      {"pressed key held while clicking", {press("A"), down(), up(), release("A")}, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(frame_input_prefix(c.events), c.taken) << c.name;
}

SDL_Event key_event(Uint32 type, SDL_Scancode sc, Uint16 mod, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = sc;
  e.key.keysym.mod = mod;
  e.key.repeat = repeat;
  return e;
}

TEST(SdlTranslation, KeysButtonsWheelAndWindow) {
  SdlInputState st;
  RawInput in;
  translate_sdl_event(key_event(SDL_KEYDOWN, SDL_SCANCODE_LCTRL, KMOD_LCTRL), st, in);
  EXPECT_TRUE(in.events.empty());  // a modifier is a state, not a key
  translate_sdl_event(key_event(SDL_KEYDOWN, SDL_SCANCODE_S, KMOD_LCTRL, 1), st, in);
  SDL_Event b{};
  b.type = SDL_MOUSEBUTTONDOWN;
  b.button.button = SDL_BUTTON_RIGHT;
  b.button.x = 5;
  b.button.y = 7;
  translate_sdl_event(b, st, in);
  b.type = SDL_MOUSEBUTTONUP;
  b.button.button = 9;  // no such button for the toolkit
  translate_sdl_event(b, st, in);
  SDL_Event w{};
  w.type = SDL_MOUSEWHEEL;
  w.wheel.preciseY = 0.5f;
  w.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  translate_sdl_event(w, st, in);
  ASSERT_EQ(in.events.size(), 3u);
  const auto& k = std::get<KeyEvent>(in.events[0]);
  EXPECT_EQ(key_name(k.key), "S");
  EXPECT_TRUE(k.pressed);
  EXPECT_TRUE(k.repeat);
  EXPECT_EQ(k.modifiers, (Modifiers{.ctrl = true, .command = true}));
  const auto& pb = std::get<PointerButtonEvent>(in.events[1]);
  EXPECT_EQ(pb.button, PointerButton::Secondary);
  EXPECT_EQ(pb.pos, (Vec2{5, 7}));
  EXPECT_TRUE(pb.modifiers.ctrl);
  EXPECT_EQ(std::get<WheelEvent>(in.events[2]).delta, (Vec2{0, -0.5f}));

  SDL_Event we{};
  we.type = SDL_WINDOWEVENT;
  we.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  we.window.data1 = 800;
  we.window.data2 = 600;
  translate_sdl_event(we, st, in);
  EXPECT_EQ(st.viewport.inner_size, (Vec2{800, 600}));
  we.window.event = SDL_WINDOWEVENT_CLOSE;
  translate_sdl_event(we, st, in);
  EXPECT_TRUE(st.close_requested);
  char file[] = "/tmp/dropped.png";
  SDL_Event d{};
  d.type = SDL_DROPFILE;
  d.drop.file = file;
  translate_sdl_event(d, st, in);
  EXPECT_EQ(in.dropped_files, (std::vector<std::string>{"/tmp/dropped.png"}));
}

TEST(GlAdapter, SoftwareRenderersAreCpuDevices) {
  struct Case {
    const char* vendor;
    const char* renderer;
    DeviceType type;
    std::uint32_t vendor_id;
  };
  const Case cases[] = {
      {"Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)", DeviceType::Cpu, 0},
      {"Mesa/X.org", "softpipe", DeviceType::Cpu, 0},
      {"Intel", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", DeviceType::IntegratedGpu, 0x8086},
      {"NVIDIA Corporation", "NVIDIA GeForce RTX 3060/PCIe/SSE2", DeviceType::DiscreteGpu, 0x10de},
      {"Mesa", "virgl", DeviceType::VirtualGpu, 0},
      {"Someone", "Something", DeviceType::Other, 0},
  };
  for (const Case& c : cases) {
    AdapterInfo a = classify_gl_adapter(c.vendor, c.renderer, "4.5 (Core Profile) Mesa 22.3.6");
    EXPECT_EQ(a.device_type, c.type) << c.renderer;
    EXPECT_EQ(a.vendor, c.vendor_id) << c.renderer;
    EXPECT_EQ(a.backend, AdapterBackend::Gl);
    EXPECT_EQ(a.name, c.renderer);
  }
  EXPECT_EQ(adapter_backend_name(AdapterBackend::Gl), "gl");
  EXPECT_EQ(adapter_backend_name(AdapterBackend::BrowserWebGpu), "webgpu");
}

}  // namespace
}  // namespace av::ui
