#include "engine/services.h"

#include <mutex>

namespace av::engine {

namespace {
FamilyServices g_services;
std::mutex g_services_mutex;
}  // namespace

const FamilyServices& family_services() {
  return g_services;
}

void set_family_services(const FamilyServices& services) {
  // Installed at start-up before any command runs; the lock only orders
  // concurrent installers.
  std::lock_guard lock(g_services_mutex);
  g_services = services;
}

}  // namespace av::engine
