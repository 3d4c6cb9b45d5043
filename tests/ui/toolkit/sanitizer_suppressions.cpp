// Under LeakSanitizer: the system's window libraries (D-Bus, X11, Mesa's
// OpenGL driver and its LLVM) keep allocations for the process's lifetime,
// which the leak check would report against the window tests. Their
// libraries are kept loaded, so that their frames keep their names, and
// their allocations are not counted as leaks. Our own code is not listed.
#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>

#include <initializer_list>

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n"
         "leak:libX11.so\n"
         "leak:libGLX_mesa.so\n"
         "leak:libEGL_mesa.so\n"
         "leak:swrast_dri.so\n"
         "leak:libLLVM\n"
         "leak:libglapi.so\n"
         "leak:libSDL2\n";
}

namespace {
// Mesa unloads its driver when the display closes; a leak report made after
// that has nameless frames that no suppression matches.
const bool kept_loaded = [] {
  for (const char* lib : {"libGLX_mesa.so.0", "libEGL_mesa.so.0", "libglapi.so.0",
                          "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libLLVM-15.so.1"}) {
    dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
  }
  return true;
}();
}  // namespace
#endif
