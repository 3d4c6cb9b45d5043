// The X11 side of the desktop services: the CLIPBOARD selection (a file list
// as text/uri-list, images as image/png) and the root window's monitors and
// pixels. Each service keeps its own display connection, so no Xlib
// connection is shared between threads.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "app/clipboard.h"
#include "app/screen_capture.h"
#include "codecs/encode.h"
#include "codecs/image.h"
#include "core/thread_name.h"

// Last: the window-system headers define macros (Bool, None, Status...)
// that our own headers must not see.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

namespace av::app {

namespace {

using Clock = std::chrono::steady_clock;

// ---- protocol errors on our own connections are answers, not fatal.
// Xlib's default handler ends the process (a requestor window that vanished
// mid-transfer would do that), so our displays get a handler that records
// the error and passes every other display's errors on.

std::mutex g_displays_mutex;
std::set<Display*> g_displays;
XErrorHandler g_previous_handler = nullptr;

int on_x_error(Display* dpy, XErrorEvent* ev) {
  {
    std::lock_guard lock(g_displays_mutex);
    if (g_displays.count(dpy) != 0) return 0;
  }
  return g_previous_handler ? g_previous_handler(dpy, ev) : 0;
}

struct DisplayConn {
  Display* dpy = nullptr;
  explicit DisplayConn(const std::optional<std::string>& name) {
    dpy = XOpenDisplay(name ? name->c_str() : nullptr);
    if (dpy == nullptr) return;
    static std::once_flag once;
    std::call_once(once, [] { g_previous_handler = XSetErrorHandler(&on_x_error); });
    std::lock_guard lock(g_displays_mutex);
    g_displays.insert(dpy);
  }
  ~DisplayConn() {
    if (dpy == nullptr) return;
    {
      std::lock_guard lock(g_displays_mutex);
      g_displays.erase(dpy);
    }
    XCloseDisplay(dpy);
  }
  DisplayConn(const DisplayConn&) = delete;
  DisplayConn& operator=(const DisplayConn&) = delete;
};

std::string display_error(const std::optional<std::string>& name) {
  return "cannot open the X display " + name.value_or(getenv("DISPLAY") ? getenv("DISPLAY") : "");
}

// Waits for the next event that `match` accepts, until the deadline.
template <typename Match>
bool wait_event(Display* dpy, Clock::time_point deadline, XEvent& out, Match match) {
  for (;;) {
    while (XPending(dpy) > 0) {
      XNextEvent(dpy, &out);
      if (match(out)) return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd pfd{ConnectionNumber(dpy), POLLIN, 0};
    ::poll(&pfd, 1, static_cast<int>(left.count()));
  }
}

// ---- the clipboard

constexpr auto kTransferTime = std::chrono::seconds(2);
// What one clipboard transfer may bring in (a PNG of the largest image the
// decoder takes would be larger, but no clipboard owner sends that much).
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;
// Images above this size go to other programs in pieces of it.
constexpr std::size_t kIncrPiece = std::size_t{256} << 10;
// Transfers in pieces at one time; further requests are refused.
constexpr std::size_t kMaxTransfers = 8;

// Percent-decoding of a file URI's path; none for other URIs.
std::optional<std::string> path_of_file_uri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.substr(0, kScheme.size()) != kScheme) return std::nullopt;
  uri.remove_prefix(kScheme.size());
  const std::size_t slash = uri.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = uri.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::nullopt;
  uri.remove_prefix(slash);
  std::string out;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    if (uri[i] == '%' && i + 2 < uri.size() && hex(uri[i + 1]) >= 0 && hex(uri[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex(uri[i + 1]) * 16 + hex(uri[i + 2])));
      i += 2;
    } else {
      out.push_back(uri[i]);
    }
  }
  return out;
}

class X11Clipboard final : public ClipboardFacility {
 public:
  X11Clipboard(std::optional<std::string> display) : display_(std::move(display)), conn_(display_) {}
  ~X11Clipboard() override {
    if (server_.joinable()) {
      const char stop = 's';
      (void)!::write(wake_[1], &stop, 1);
      server_.join();
    }
    if (wake_[0] >= 0) ::close(wake_[0]);
    if (wake_[1] >= 0) ::close(wake_[1]);
  }

  bool ok() const { return conn_.dpy != nullptr; }
  void init() {
    Display* d = conn_.dpy;
    win_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(d, win_, PropertyChangeMask);
    clipboard_ = XInternAtom(d, "CLIPBOARD", False);
    targets_ = XInternAtom(d, "TARGETS", False);
    incr_ = XInternAtom(d, "INCR", False);
    png_ = XInternAtom(d, "image/png", False);
    uri_list_ = XInternAtom(d, "text/uri-list", False);
    prop_ = XInternAtom(d, "QUILLMERE_CLIPBOARD", False);
  }

  core::Result<core::Done, std::string> set_image(std::uint32_t width, std::uint32_t height,
                                                  std::span<const std::uint8_t> rgba) override {
    auto image = codecs::DecodedImage::from_raw(width, height, codecs::ChannelLayout::Rgba,
                                                codecs::SampleFormat::U8,
                                                std::vector<std::uint8_t>(rgba.begin(), rgba.end()));
    if (!image.ok()) return core::Err{image.error().to_string()};
    auto png = codecs::encode_image(image.value(), codecs::ImageFormat::Png, {});
    if (!png.ok()) return core::Err{png.error().to_string()};
    if (!server_.joinable()) {
      if (auto started = start_server(); !started.ok()) return started;
    }
    std::unique_lock lock(mutex_);
    png_bytes_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(png).value());
    own_result_.reset();
    const char take = 'o';
    if (::write(wake_[1], &take, 1) != 1) return core::Err{std::string("the clipboard owner is gone")};
    if (!owned_.wait_for(lock, kTransferTime, [&] { return own_result_.has_value(); })) {
      return core::Err{std::string("the clipboard did not answer")};
    }
    if (!*own_result_) return core::Err{std::string("another program holds the clipboard")};
    return core::Done{};
  }

  std::optional<std::vector<std::string>> file_list() override {
    auto bytes = convert(uri_list_);
    if (!bytes) return std::nullopt;
    std::vector<std::string> paths;
    std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    while (!text.empty()) {
      const std::size_t nl = text.find('\n');
      std::string_view line = text.substr(0, nl);
      if (!line.empty() && line[0] != '#') {
        if (auto p = path_of_file_uri(line)) paths.push_back(std::move(*p));
      }
      if (nl == std::string_view::npos) break;
      text.remove_prefix(nl + 1);
    }
    return paths;
  }

  std::optional<ClipboardImage> image() override {
    auto bytes = convert(png_);
    if (!bytes) return std::nullopt;
    return decode_clipboard_image(codecs::ImageFormat::Png, *bytes);
  }

 private:
  // Reads the property of our window (deleting it): its bytes when it is
  // 8-bit data; `type` tells INCR apart.
  std::optional<std::vector<std::uint8_t>> take_property(Atom& type) {
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(conn_.dpy, win_, prop_, 0, LONG_MAX / 4, True, AnyPropertyType, &type,
                           &format, &items, &after, &data) != Success) {
      return std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> out;
    if (format == 8 && items <= kMaxTransfer) out.emplace(data, data + items);
    if (type == incr_) out.emplace();
    if (data != nullptr) XFree(data);
    return out;
  }

  std::optional<std::vector<std::uint8_t>> convert(Atom target) {
    Display* d = conn_.dpy;
    XConvertSelection(d, clipboard_, target, prop_, win_, CurrentTime);
    XFlush(d);
    const auto deadline = Clock::now() + kTransferTime;
    XEvent ev;
    if (!wait_event(d, deadline, ev, [&](const XEvent& e) {
          return e.type == SelectionNotify && e.xselection.requestor == win_;
        })) {
      return std::nullopt;
    }
    if (ev.xselection.property == None) return std::nullopt;
    Atom type = None;
    auto first = take_property(type);
    if (!first || type != incr_) return first;
    // INCR: the owner sends chunks, each after we delete the last one; an
    // empty chunk ends the transfer.
    std::vector<std::uint8_t> all;
    for (;;) {
      if (!wait_event(d, Clock::now() + kTransferTime, ev, [&](const XEvent& e) {
            return e.type == PropertyNotify && e.xproperty.window == win_ &&
                   e.xproperty.atom == prop_ && e.xproperty.state == PropertyNewValue;
          })) {
        return std::nullopt;
      }
      auto chunk = take_property(type);
      if (!chunk) return std::nullopt;
      if (chunk->empty()) return all;
      if (all.size() + chunk->size() > kMaxTransfer) return std::nullopt;
      all.insert(all.end(), chunk->begin(), chunk->end());
    }
  }

  core::Result<core::Done, std::string> start_server() {
    if (::pipe2(wake_, O_CLOEXEC) != 0) return core::Err{std::string("cannot start the clipboard owner")};
    auto server = std::make_unique<DisplayConn>(display_);
    if (server->dpy == nullptr) return core::Err{display_error(display_)};
    try {
      server_ = std::thread([this, server = std::move(server)] { serve(server->dpy); });
    } catch (const std::system_error&) {
      return core::Err{std::string("cannot start the clipboard owner")};
    }
    return core::Done{};
  }

  // One image transfer in pieces (INCR): the requestor deletes each piece
  // to ask for the next; an empty piece ends it.
  struct Outgoing {
    Window requestor = 0;
    Atom property = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> data;
    std::size_t offset = 0;
    Clock::time_point last;
  };

  // The owner's loop: takes the selection when asked, answers requests for
  // TARGETS and image/png (large images in pieces), drops the image when
  // another program takes over.
  void serve(Display* d) {
    core::set_current_thread_name("clipboard owner");
    const Window owner = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const Atom targets = XInternAtom(d, "TARGETS", False);
    const Atom png = XInternAtom(d, "image/png", False);
    const Atom incr = XInternAtom(d, "INCR", False);
    const std::size_t max_request =
        static_cast<std::size_t>(std::max(XExtendedMaxRequestSize(d), XMaxRequestSize(d))) * 4 - 1024;
    const std::size_t piece = std::min(kIncrPiece, max_request);
    std::vector<Outgoing> outgoing;
    auto send_piece = [&](Outgoing& o) {
      const std::size_t n = std::min(piece, o.data->size() - o.offset);
      XChangeProperty(d, o.requestor, o.property, png, 8, PropModeReplace, o.data->data() + o.offset,
                      static_cast<int>(n));
      o.offset += n;
      o.last = Clock::now();
      return n;
    };
    for (;;) {
      while (XPending(d) > 0) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.type == SelectionClear) {
          std::lock_guard lock(mutex_);
          png_bytes_.reset();
        } else if (ev.type == PropertyNotify && ev.xproperty.state == PropertyDelete) {
          auto it = std::find_if(outgoing.begin(), outgoing.end(), [&](const Outgoing& o) {
            return o.requestor == ev.xproperty.window && o.property == ev.xproperty.atom;
          });
          if (it == outgoing.end()) continue;
          if (send_piece(*it) == 0) {
            XSelectInput(d, it->requestor, NoEventMask);
            outgoing.erase(it);
          }
          XFlush(d);
        } else if (ev.type == SelectionRequest) {
          const XSelectionRequestEvent& r = ev.xselectionrequest;
          XSelectionEvent reply{};
          reply.type = SelectionNotify;
          reply.display = d;
          reply.requestor = r.requestor;
          reply.selection = r.selection;
          reply.target = r.target;
          reply.time = r.time;
          reply.property = None;
          const Atom prop = r.property == None ? r.target : r.property;
          std::shared_ptr<const std::vector<std::uint8_t>> data;
          {
            std::lock_guard lock(mutex_);
            data = png_bytes_;
          }
          if (r.target == targets) {
            const Atom list[2] = {targets, png};
            XChangeProperty(d, r.requestor, prop, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(list), 2);
            reply.property = prop;
          } else if (r.target == png && data && data->size() <= piece) {
            XChangeProperty(d, r.requestor, prop, png, 8, PropModeReplace, data->data(),
                            static_cast<int>(data->size()));
            reply.property = prop;
          } else if (r.target == png && data && outgoing.size() < kMaxTransfers) {
            XSelectInput(d, r.requestor, PropertyChangeMask);
            const long size = static_cast<long>(data->size());
            XChangeProperty(d, r.requestor, prop, incr, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&size), 1);
            outgoing.push_back(Outgoing{r.requestor, prop, std::move(data), 0, Clock::now()});
            reply.property = prop;
          }
          XSendEvent(d, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
          XFlush(d);
        }
      }
      // A requestor that stopped asking for pieces is given up.
      std::erase_if(outgoing, [&](const Outgoing& o) { return Clock::now() - o.last > kTransferTime * 2; });
      pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {wake_[0], POLLIN, 0}};
      ::poll(fds, 2, outgoing.empty() ? -1 : 500);
      if (fds[1].revents != 0) {
        char c = 0;
        if (::read(wake_[0], &c, 1) != 1 || c == 's') break;
        XSetSelectionOwner(d, clipboard, owner, CurrentTime);
        const bool mine = XGetSelectionOwner(d, clipboard) == owner;
        std::lock_guard lock(mutex_);
        own_result_ = mine;
        owned_.notify_all();
      }
    }
    XDestroyWindow(d, owner);
  }

  std::optional<std::string> display_;
  DisplayConn conn_;
  Window win_ = 0;
  Atom clipboard_ = 0, targets_ = 0, incr_ = 0, png_ = 0, uri_list_ = 0, prop_ = 0;

  std::thread server_;
  int wake_[2] = {-1, -1};
  std::mutex mutex_;
  std::condition_variable owned_;
  std::optional<bool> own_result_;
  std::shared_ptr<const std::vector<std::uint8_t>> png_bytes_;
};

// ---- the screens

std::vector<MonitorRect> monitors_of(Display* d) {
  std::vector<MonitorRect> out;
  int n = 0;
  XRRMonitorInfo* info = XRRGetMonitors(d, DefaultRootWindow(d), True, &n);
  for (int i = 0; i < n; ++i) {
    if (info[i].width <= 0 || info[i].height <= 0) continue;
    out.push_back({out.size(), info[i].x, info[i].y, static_cast<std::uint32_t>(info[i].width),
                   static_cast<std::uint32_t>(info[i].height)});
  }
  if (info != nullptr) XRRFreeMonitors(info);
  if (out.empty()) {
    // Without RandR monitors the whole root window is the one screen.
    out.push_back({0, 0, 0, static_cast<std::uint32_t>(DisplayWidth(d, DefaultScreen(d))),
                   static_cast<std::uint32_t>(DisplayHeight(d, DefaultScreen(d)))});
  }
  return out;
}

unsigned shift_of(unsigned long mask) {
  unsigned s = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++s;
  }
  return s;
}
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  const unsigned long v = (pixel & mask) >> shift_of(mask);
  const unsigned long max = mask >> shift_of(mask);
  return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
}

class X11Screens final : public ScreenCaptureFacility {
 public:
  explicit X11Screens(std::string display) : conn_(std::optional<std::string>(std::move(display))) {
    if (conn_.dpy != nullptr) monitors_ = monitors_of(conn_.dpy);
  }
  bool ok() const { return conn_.dpy != nullptr; }

  core::Result<std::size_t, std::string> monitor_count() override { return monitors_.size(); }
  core::Result<std::array<std::uint32_t, 2>, std::string> size(std::size_t i) override {
    return std::array<std::uint32_t, 2>{monitors_[i].width, monitors_[i].height};
  }
  core::Result<float, std::string> scale_factor(std::size_t) override { return 1.0f; }
  core::Result<std::array<std::int32_t, 2>, std::string> position(std::size_t i) override {
    return std::array<std::int32_t, 2>{monitors_[i].x, monitors_[i].y};
  }
  core::Result<Image, std::string> capture(std::size_t i) override {
    Display* d = conn_.dpy;
    const MonitorRect& m = monitors_[i];
    // Only the part inside the root window can be read.
    const long rw = DisplayWidth(d, DefaultScreen(d)), rh = DisplayHeight(d, DefaultScreen(d));
    const long x0 = std::max<long>(m.x, 0), y0 = std::max<long>(m.y, 0);
    const long x1 = std::min<long>(long{m.x} + m.width, rw), y1 = std::min<long>(long{m.y} + m.height, rh);
    if (x1 <= x0 || y1 <= y0) return core::Err{std::string("the monitor lies outside the screen")};
    XImage* img = XGetImage(d, DefaultRootWindow(d), static_cast<int>(x0), static_cast<int>(y0),
                            static_cast<unsigned>(x1 - x0), static_cast<unsigned>(y1 - y0), AllPlanes,
                            ZPixmap);
    if (img == nullptr) return core::Err{std::string("the screen could not be read")};
    Image out;
    out.width = static_cast<std::uint32_t>(x1 - x0);
    out.height = static_cast<std::uint32_t>(y1 - y0);
    out.rgba.resize(std::size_t{out.width} * out.height * 4);
    std::uint8_t* px = out.rgba.data();
    for (std::uint32_t y = 0; y < out.height; ++y) {
      for (std::uint32_t x = 0; x < out.width; ++x, px += 4) {
        const unsigned long p = XGetPixel(img, static_cast<int>(x), static_cast<int>(y));
        px[0] = channel(p, img->red_mask);
        px[1] = channel(p, img->green_mask);
        px[2] = channel(p, img->blue_mask);
        px[3] = 255;
      }
    }
    XDestroyImage(img);
    return out;
  }

 private:
  DisplayConn conn_;
  std::vector<MonitorRect> monitors_;
};

}  // namespace

core::Result<std::unique_ptr<ClipboardFacility>, std::string> open_x11_clipboard(
    std::optional<std::string> display) {
  auto clip = std::make_unique<X11Clipboard>(display);
  if (!clip->ok()) return core::Err{display_error(display)};
  clip->init();
  return std::unique_ptr<ClipboardFacility>(std::move(clip));
}

ScreenAccess x11_screen_access(std::string display) {
  ScreenAccess access;
  access.enumerate_monitors = [display] {
    DisplayConn conn{std::optional<std::string>(display)};
    return conn.dpy ? monitors_of(conn.dpy) : std::vector<MonitorRect>{};
  };
  access.open = [display]() -> core::Result<std::unique_ptr<ScreenCaptureFacility>, std::string> {
    auto screens = std::make_unique<X11Screens>(display);
    if (!screens->ok()) return core::Err{display_error(display)};
    return std::unique_ptr<ScreenCaptureFacility>(std::move(screens));
  };
  return access;
}

}  // namespace av::app
