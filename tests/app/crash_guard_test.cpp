#include "app/crash_guard.h"

#include <gtest/gtest.h>

namespace av::app {
namespace {
using AB = AdapterBackend;
using DT = DeviceType;

constexpr std::uint32_t kOther = 0x10de;
const std::string kIntelNote =
    "Intel graphics on Windows: using DirectX 12 (the Intel Vulkan driver is known to crash)";
const std::string kCpuNote =
    "CPU image rendering; no software graphics adapter is available, so the window uses hardware "
    "graphics";

AdapterInfo adapter(std::uint32_t vendor, AB backend, DT device, bool compatible) {
  AdapterInfo a;
  a.vendor = vendor;
  a.backend = backend;
  a.device_type = device;
  a.surface_compatible = compatible;
  return a;
}

TEST(ChooseGpuAdapter, Table) {
  struct Case {
    const char* name;
    std::vector<AdapterInfo> adapters;
    GpuBackend preferred;
    std::optional<std::size_t> winner;  // none: no adapter found
    std::optional<std::string> note;
  };
  const Case cases[] = {
      {"empty list", {}, GpuBackend::Auto, {}, {}},
      {"none compatible", {adapter(kOther, AB::Vulkan, DT::DiscreteGpu, false)}, GpuBackend::Auto, {}, {}},
      {"device rank first",
       {adapter(kOther, AB::Vulkan, DT::IntegratedGpu, true), adapter(kOther, AB::Dx12, DT::DiscreteGpu, true)},
       GpuBackend::Auto, 1, {}},
      {"vulkan before dx12 on other vendors",
       {adapter(kOther, AB::Dx12, DT::DiscreteGpu, true), adapter(kOther, AB::Vulkan, DT::DiscreteGpu, true)},
       GpuBackend::Auto, 1, {}},
      {"intel on dx12 with intel vulkan listed",
       {adapter(kIntelVendor, AB::Vulkan, DT::IntegratedGpu, true),
        adapter(kIntelVendor, AB::Dx12, DT::IntegratedGpu, true)},
       GpuBackend::Auto, 1, kIntelNote},
      {"intel vulkan not compatible still counts for the note",
       {adapter(kIntelVendor, AB::Vulkan, DT::IntegratedGpu, false),
        adapter(kIntelVendor, AB::Dx12, DT::IntegratedGpu, true)},
       GpuBackend::Auto, 1, kIntelNote},
      {"cpu preferred without a software adapter",
       {adapter(kIntelVendor, AB::Vulkan, DT::IntegratedGpu, true),
        adapter(kIntelVendor, AB::Dx12, DT::IntegratedGpu, true)},
       GpuBackend::Cpu, 1, kCpuNote},
      {"cpu preferred with a software adapter",
       {adapter(kOther, AB::Vulkan, DT::DiscreteGpu, true), adapter(0x10005, AB::Gl, DT::Cpu, true)},
       GpuBackend::Cpu, 1, {}},
      {"software adapter last without cpu",
       {adapter(0x10005, AB::Vulkan, DT::Cpu, true), adapter(kOther, AB::Gl, DT::Other, true)},
       GpuBackend::Auto, 1, {}},
      {"intel dx12 alone: no note", {adapter(kIntelVendor, AB::Dx12, DT::IntegratedGpu, true)},
       GpuBackend::Auto, 0, {}},
      {"equal ranks: the first",
       {adapter(kOther, AB::Vulkan, DT::DiscreteGpu, true), adapter(kOther, AB::Metal, DT::DiscreteGpu, true)},
       GpuBackend::Auto, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdapterNote note;
    note.text = "earlier";
    auto r = choose_gpu_adapter(c.adapters, c.preferred, note);
    if (c.winner) {
      ASSERT_TRUE(r.ok());
      EXPECT_EQ(r.value(), *c.winner);
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error(), "no graphics adapter found");
    }
    EXPECT_EQ(note.text, c.note.value_or("earlier"));  // untouched unless a note is due
  }
}

}  // namespace
}  // namespace av::app
