#include "ui/toolkit/shell.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "ui/toolkit/frame_internal.h"
#include "ui/toolkit/sdl_events_internal.h"

namespace av::ui {

std::string_view adapter_backend_name(AdapterBackend b) {
  static constexpr std::array<std::string_view, 6> kNames = {"noop", "vulkan", "metal",
                                                             "dx12", "gl",     "webgpu"};
  return kNames[static_cast<std::size_t>(b)];
}

namespace {

bool contains_word(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

}  // namespace

std::string gpu_error_text(const GpuError& error) {
  if (error.kind == GpuError::Kind::DeviceLost) {
    return error.message.empty() ? std::string("GPU device lost") : "GPU device lost: " + error.message;
  }
  return "GPU error: " + error.message;
}

AdapterInfo classify_gl_adapter(std::string_view vendor, std::string_view renderer,
                                std::string_view version) {
  AdapterInfo a;
  a.name = std::string(renderer);
  a.backend = AdapterBackend::Gl;
  a.driver = std::string(vendor);
  a.driver_info = std::string(version);
  if (contains_word(renderer, "llvmpipe") || contains_word(renderer, "softpipe") ||
      contains_word(renderer, "swrast") || contains_word(renderer, "Software Rasterizer")) {
    a.device_type = DeviceType::Cpu;
  } else if (contains_word(renderer, "virgl") || contains_word(renderer, "SVGA3D") ||
             contains_word(renderer, "VirtualBox")) {
    a.device_type = DeviceType::VirtualGpu;
  } else if (contains_word(vendor, "Intel") || contains_word(renderer, "Intel")) {
    a.device_type = DeviceType::IntegratedGpu;
  } else if (contains_word(vendor, "NVIDIA") || contains_word(vendor, "AMD") ||
             contains_word(vendor, "ATI") || contains_word(renderer, "Radeon")) {
    a.device_type = DeviceType::DiscreteGpu;
  }
  if (contains_word(vendor, "Intel") || contains_word(renderer, "Intel")) {
    a.vendor = 0x8086;
  } else if (contains_word(vendor, "NVIDIA")) {
    a.vendor = 0x10de;
  } else if (contains_word(vendor, "AMD") || contains_word(vendor, "ATI")) {
    a.vendor = 0x1002;
  }
  return a;
}

namespace {

std::string sdl_error(std::string_view what) {
  return std::string(what) + ": " + SDL_GetError();
}

// Starts SDL's video on a real display. Unless SDL_VIDEODRIVER names one,
// only the desktop window systems are tried: SDL would otherwise fall back to
// its invisible off-screen driver, and a window nobody sees is no window.
// Wayland is tried only where a Wayland display is named (its library
// prints to standard error when it finds none); X11 also when nothing is
// named, so that its refusal is the one reported.
bool start_video() {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked != nullptr && *asked != '\0') return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  const auto named = [](const char* variable) {
    const char* v = std::getenv(variable);
    return v != nullptr && *v != '\0';
  };
  std::vector<const char*> drivers;
  if (named("DISPLAY") || !named("WAYLAND_DISPLAY")) drivers.push_back("x11");
  if (named("WAYLAND_DISPLAY")) drivers.push_back("wayland");
  std::string first_error;
  for (const char* driver : drivers) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    if (first_error.empty()) first_error = SDL_GetError();
  }
  SDL_SetError("%s", first_error.c_str());
  return false;
}

// Everything Shell::run creates, torn down in reverse order.
struct Window {
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  bool sdl = false;
  bool backend = false;
  std::unique_ptr<FrameDriver> driver;
  std::unique_ptr<App> app;
  std::shared_ptr<RepaintHandle::Signal> signal;

  ~Window() {
    if (signal) {
      std::lock_guard lock(signal->mutex);
      signal->wake = nullptr;
    }
    if (driver) ImGui::SetCurrentContext(driver->context().imgui());
    app.reset();
    if (backend) ImGui_ImplOpenGL3_Shutdown();
    driver.reset();
    if (gl != nullptr) SDL_GL_DeleteContext(gl);
    if (window != nullptr) SDL_DestroyWindow(window);
    if (sdl) SDL_Quit();
  }
};

WindowGeometry geometry_of(SDL_Window* w) {
  WindowGeometry g;
  SDL_GetWindowPosition(w, &g.x, &g.y);
  SDL_GetWindowSize(w, &g.width, &g.height);
  g.maximized = (SDL_GetWindowFlags(w) & SDL_WINDOW_MAXIMIZED) != 0;
  return g;
}

int to_pixels(float points, int floor) {
  if (!std::isfinite(points)) return floor;
  return std::clamp(static_cast<int>(std::lround(std::clamp(points, 0.0f, 16384.0f))), floor, 16384);
}

std::shared_ptr<ColorImage> read_back_buffer(int width, int height) {
  auto img = std::make_shared<ColorImage>();
  if (width <= 0 || height <= 0) return img;
  img->width = static_cast<std::uint32_t>(width);
  img->height = static_cast<std::uint32_t>(height);
  std::size_t row = std::size_t{img->width} * 4;
  std::vector<std::uint8_t> flipped(row * img->height);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
  img->rgba.resize(flipped.size());
  // OpenGL's rows run bottom to top.
  for (std::uint32_t y = 0; y < img->height; ++y) {
    std::copy_n(flipped.data() + (img->height - 1 - y) * row, row, img->rgba.data() + y * row);
  }
  return img;
}

}  // namespace

core::Result<core::Done, RunError> Shell::run(std::string_view name, NativeOptions options,
                                              AppCreator creator) {
  using Kind = RunError::Kind;
  Window w;
  if (SDL_Init(SDL_INIT_EVENTS) != 0) {
    return core::Err{RunError{Kind::Window, sdl_error("could not start the window system")}};
  }
  w.sdl = true;
  if (!start_video()) {
    return core::Err{RunError{Kind::Window, sdl_error("could not start the window system")}};
  }
  const Uint32 repaint_event = SDL_RegisterEvents(1);

  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  if (!options.drag_and_drop) SDL_EventState(SDL_DROPFILE, SDL_DISABLE);

  w.driver = std::make_unique<FrameDriver>(options.persistence_path);
  Context& ctx = w.driver->context();

  const int min_w = to_pixels(options.min_inner_size.x, 0);
  const int min_h = to_pixels(options.min_inner_size.y, 0);
  int width = to_pixels(options.inner_size.x, std::max(min_w, 1));
  int height = to_pixels(options.inner_size.y, std::max(min_h, 1));
  int x = options.centered ? SDL_WINDOWPOS_CENTERED : SDL_WINDOWPOS_UNDEFINED;
  int y = x;
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (!options.decorated) flags |= SDL_WINDOW_BORDERLESS;
  if (const std::optional<WindowGeometry>& g = w.driver->saved_window()) {
    width = std::clamp(g->width, std::max(min_w, 1), 16384);
    height = std::clamp(g->height, std::max(min_h, 1), 16384);
    x = std::clamp(g->x, -16384, 16384);
    y = std::clamp(g->y, -16384, 16384);
    if (g->maximized) flags |= SDL_WINDOW_MAXIMIZED;
  }
  std::string title = options.title.empty() ? std::string(name) : options.title;
  w.window = SDL_CreateWindow(title.c_str(), x, y, width, height, flags);
  if (w.window == nullptr) {
    // A window that would be drawn with OpenGL: without a usable OpenGL the
    // window system refuses it, which is a failure of the GPU interface.
    std::string err = SDL_GetError();
    Kind kind = err.find("GL") != std::string::npos ? Kind::Gpu : Kind::Window;
    return core::Err{RunError{kind, "could not create the window: " + err}};
  }
  if (min_w > 0 || min_h > 0) SDL_SetWindowMinimumSize(w.window, std::max(min_w, 1), std::max(min_h, 1));
  if (!options.icon.rgba.empty() && options.icon.width > 0 && options.icon.height > 0 &&
      options.icon.rgba.size() / 4 / options.icon.width >= options.icon.height) {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        options.icon.rgba.data(), static_cast<int>(options.icon.width),
        static_cast<int>(options.icon.height), 32, static_cast<int>(options.icon.width * 4),
        SDL_PIXELFORMAT_RGBA32);
    if (icon != nullptr) {
      SDL_SetWindowIcon(w.window, icon);
      SDL_FreeSurface(icon);
    }
  }

  w.gl = SDL_GL_CreateContext(w.window);
  if (w.gl == nullptr) {
    return core::Err{RunError{Kind::Gpu, sdl_error("could not create the OpenGL 4.3 context")}};
  }
  SDL_GL_MakeCurrent(w.window, w.gl);
  SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);

  auto gl_text = [](GLenum what) {
    const GLubyte* s = glGetString(what);
    return s == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(s));
  };
  std::vector<AdapterInfo> adapters = {
      classify_gl_adapter(gl_text(GL_VENDOR), gl_text(GL_RENDERER), gl_text(GL_VERSION))};
  std::size_t chosen = 0;
  if (options.gpu.select_adapter) {
    auto r = options.gpu.select_adapter(adapters);
    if (!r.ok()) return core::Err{RunError{Kind::Gpu, r.error().message}};
    if (r.value() >= adapters.size()) return core::Err{RunError{Kind::Gpu, "no graphics adapter found"}};
    chosen = r.value();
  }
  if (options.gpu.describe_device) options.gpu.describe_device(adapters[chosen]);

  ImGui::SetCurrentContext(ctx.imgui());
  if (!ImGui_ImplOpenGL3_Init("#version 430 core")) {
    return core::Err{RunError{Kind::Gpu, "could not set up the OpenGL renderer"}};
  }
  w.backend = true;

  w.signal = w.driver->repaint_signal();
  {
    // Repaint requests from other threads wake the loop through SDL's queue.
    std::lock_guard lock(w.signal->mutex);
    w.signal->wake = [repaint_event] {
      SDL_Event e{};
      e.type = repaint_event;
      SDL_PushEvent(&e);
    };
  }

  CreationContext cc{ctx, ctx.repaint_handle(), &adapters[chosen], {}, {}, {}};
  cc.pointer_probe = [window = w.window]() -> std::optional<PointerProbe> {
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0) return std::nullopt;
    int cx = 0, cy = 0, wx = 0, wy = 0, ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetGlobalMouseState(&cx, &cy);
    SDL_GetWindowPosition(window, &wx, &wy);
    SDL_GetWindowSize(window, &ww, &wh);
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    PointerProbe p;
    p.pixels_per_point = ww > 0 && dw > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f;
    p.client_origin = Vec2{static_cast<float>(wx), static_cast<float>(wy)};
    // SDL reports desktop positions in points; the probe speaks pixels.
    p.cursor_px = {static_cast<float>(cx) * p.pixels_per_point,
                   static_cast<float>(cy) * p.pixels_per_point};
    return p;
  };
  if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::string_view(driver) == "x11") {
    if (const char* display = std::getenv("DISPLAY")) cc.x11_display = std::string(display);
    cc.native_window = x11_window_id(w.window);
  }
  {
    auto r = creator(cc);
    if (!r.ok()) return core::Err{std::move(r).error()};
    w.app = std::move(r).value();
    if (!w.app) return core::Err{RunError{Kind::AppCreation, "no application was created"}};
  }

  SdlInputState input_state;
  {
    int iw = 0, ih = 0;
    SDL_GetWindowSize(w.window, &iw, &ih);
    input_state.viewport.inner_size = Vec2{static_cast<float>(iw), static_cast<float>(ih)};
    input_state.viewport.focused = (SDL_GetWindowFlags(w.window) & SDL_WINDOW_INPUT_FOCUS) != 0;
  }
  const Uint64 start = SDL_GetPerformanceCounter();
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  auto now = [&] { return static_cast<double>(SDL_GetPerformanceCounter() - start) / freq; };

  bool close_pending = false;
  bool first = true;
  // ImGui settles hover and focus one frame after the input that changed
  // them; a changed window (exposed, resized, restored) is drawn again.
  bool redraw = false;
  RawInput pending;
  auto take = [&](SDL_Event& e) {
    translate_sdl_event(e, input_state, pending);
    if (e.type == SDL_WINDOWEVENT) redraw = true;
    if (e.type == SDL_DROPFILE || e.type == SDL_DROPTEXT) SDL_free(e.drop.file);
  };
  for (;;) {
    // Wait for something to do: an event, a repaint request, a requested
    // repaint time or the next save of the state file.
    bool wanted = first || close_pending || redraw || w.driver->frame_wanted();
    if (!wanted) {
      double until = w.driver->next_save_time();
      if (auto at = w.driver->repaint_at()) until = std::min(until, *at);
      double wait = std::clamp(until - now(), 0.0, 3600.0);
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, static_cast<int>(std::ceil(wait * 1000.0))) != 0) take(e);
    }
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) take(e);
    const double t = now();
    if (input_state.close_requested) {
      close_pending = true;
      input_state.close_requested = false;
    }
    bool due = first || close_pending || redraw || !pending.events.empty() || !pending.dropped_files.empty() ||
               w.driver->frame_wanted() || (w.driver->repaint_at() && *w.driver->repaint_at() <= t);
    if (t >= w.driver->next_save_time()) w.driver->save(t, geometry_of(w.window));
    if (!due) continue;
    first = false;
    redraw = !pending.events.empty();

    pending.time = t;
    input_state.viewport.close_requested = close_pending;
    close_pending = false;
    pending.viewport = input_state.viewport;
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(w.window, &dw, &dh);
    Vec2 display = input_state.viewport.inner_size;
    FrameDriver::Output out = w.driver->run(*w.app, std::move(pending), display);
    pending = RawInput{};

    ImGui::GetIO().DisplayFramebufferScale =
        ImVec2(display.x > 0 ? static_cast<float>(dw) / display.x : 1.0f,
               display.y > 0 ? static_cast<float>(dh) / display.y : 1.0f);
    ImGui_ImplOpenGL3_NewFrame();
    glViewport(0, 0, dw, dh);
    glClearColor(0.12f, 0.12f, 0.13f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    if (out.screenshot) w.driver->deliver_screenshot(read_back_buffer(dw, dh), out.screenshot_tags);
    SDL_GL_SwapWindow(w.window);

    for (const ViewportCommand& c : out.commands) {
      std::visit(
          [&](const auto& cmd) {
            using T = std::decay_t<decltype(cmd)>;
            if constexpr (std::is_same_v<T, viewport::Visible>) {
              cmd.visible ? SDL_ShowWindow(w.window) : SDL_HideWindow(w.window);
            } else if constexpr (std::is_same_v<T, viewport::Minimized>) {
              cmd.minimized ? SDL_MinimizeWindow(w.window) : SDL_RestoreWindow(w.window);
            } else if constexpr (std::is_same_v<T, viewport::Focus>) {
              SDL_RaiseWindow(w.window);
            } else if constexpr (std::is_same_v<T, viewport::InnerSize>) {
              SDL_SetWindowSize(w.window, to_pixels(cmd.size.x, std::max(min_w, 1)),
                                to_pixels(cmd.size.y, std::max(min_h, 1)));
            } else if constexpr (std::is_same_v<T, viewport::Close>) {
              close_pending = true;
            }
          },
          c);
    }
    if (out.close) break;
  }

  ImGui::SetCurrentContext(ctx.imgui());
  w.app->on_exit(ctx);
  w.driver->save(now(), geometry_of(w.window));
  return core::Done{};
}

}  // namespace av::ui
