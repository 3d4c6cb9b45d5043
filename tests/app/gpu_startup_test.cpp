#include "app/gpu_startup.h"

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "json/writer.h"
#include "test_env.h"

namespace av::app {
namespace {
using B = GpuBackend;
using testing::TempDir;

GpuStartInfo record(std::string backend, std::string adapter_backend = "", std::string adapter = "") {
  return {std::move(adapter), std::move(adapter_backend), std::move(backend), "", "0.4.2"};
}

TEST(GpuPreferences, FromTheFileText) {
  struct Case {
    std::optional<std::string> text;
    GpuPreferences expected;
  };
  const Case cases[] = {
      {std::nullopt, {B::Auto, RenderingMode::Auto}},
      {"not json", {B::Auto, RenderingMode::Auto}},
      {R"({"performance":[]})", {B::Auto, RenderingMode::Auto}},
      {R"({"performance":{"gpuBackend":"vulkan"}})", {B::Vulkan, RenderingMode::Auto}},
      {R"({"performance":{"gpuBackend":"Vulkan"}})", {B::Auto, RenderingMode::Auto}},
      {R"({"performance":{"gpuBackend":"cpu"}})", {B::Cpu, RenderingMode::Cpu}},
      {R"({"performance":{"useGpu":false}})", {B::Auto, RenderingMode::Cpu}},
      {R"({"performance":{"useGpu":false,"renderingMode":"gpu"}})", {B::Auto, RenderingMode::Gpu}},
      {R"({"performance":{"useGpu":false,"renderingMode":"auto"}})", {B::Auto, RenderingMode::Auto}},
      {R"({"performance":{"renderingMode":"fast","useGpu":false}})", {B::Auto, RenderingMode::Cpu}},
      {R"({"performance":{"renderingMode":"cpu","gpuBackend":"gl"}})", {B::Gl, RenderingMode::Cpu}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gpu_preferences_from_text(c.text), c.expected) << c.text.value_or("<none>");
  }
}

TEST(GpuPlan, Table) {
  struct Case {
    const char* name;
    GpuPreferences prefs;
    bool safe;
    std::optional<std::string> env;
    std::optional<GpuStartInfo> previous;
    Plan expected;
  };
  const std::string safe_reason(kSafeGpuReason);
  const Case cases[] = {
      {"nothing", {}, false, {}, {}, {B::Auto, {}, {}, false}},
      {"vulkan crashed, prefs vulkan", {B::Vulkan, RenderingMode::Auto}, false, {},
       record("vulkan", "vulkan", "GPU X"),
       {B::Dx12, {}, "the previous start didn't finish on vulkan (GPU X); using dx12", true}},
      {"auto crashed on dx12", {}, false, {}, record("auto", "dx12"),
       {B::Cpu, {}, "the previous start didn't finish on dx12; using cpu", true}},
      {"auto crashed on webgpu", {}, false, {}, record("auto", "webgpu"),
       {B::Dx12, {}, "the previous start didn't finish on auto; using dx12", true}},
      {"marker with cpu mode", {B::Auto, RenderingMode::Cpu}, false, {}, record("dx12"),
       {B::Cpu, {}, {}, false}},
      {"unparsable marker", {}, false, {}, GpuStartInfo{},
       {B::Dx12, {}, "the previous start didn't finish on auto; using dx12", true}},
      {"gl crashed, dx12 preferred", {B::Dx12, RenderingMode::Auto}, false, {}, record("gl"),
       {B::Dx12, {}, "the previous start didn't finish on gl; using dx12", false}},
      {"unknown failed back end", {B::Vulkan, RenderingMode::Auto}, false, {}, record("env:gl"),
       {B::Vulkan, {}, {}, false}},
      {"safe wins over the marker", {}, true, {}, record("vulkan"), {B::Cpu, {}, safe_reason, false}},
      {"safe in cpu mode", {B::Auto, RenderingMode::Cpu}, true, {}, {}, {B::Cpu, {}, safe_reason, false}},
      {"environment override", {}, false, " vulkan ", record("dx12"),
       {B::Auto, "vulkan", "AMBERVALE_GPU_BACKEND=vulkan overrides the backend", false}},
      {"blank override ignored", {B::Gl, RenderingMode::Gpu}, false, "  ", {}, {B::Gl, {}, {}, false}},
      {"metal is auto", {B::Metal, RenderingMode::Auto}, false, {}, {}, {B::Auto, {}, {}, false}},
      {"cpu preference in gpu mode", {B::Cpu, RenderingMode::Gpu}, false, {}, {}, {B::Auto, {}, {}, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(plan_gpu(c.prefs, c.safe, c.env, c.previous), c.expected)
        << plan_debug(plan_gpu(c.prefs, c.safe, c.env, c.previous));
  }
  EXPECT_EQ(plan_debug({B::Dx12, {}, "a \"b\"", true}),
            "Plan { backend: dx12, env: none, reason: \"a \\\"b\\\"\", remember: true }");
}

TEST(GpuMarker, PreviousRecordFromBytes) {
  EXPECT_FALSE(previous_record_from_bytes(""));
  EXPECT_FALSE(previous_record_from_bytes(" \n"));
  EXPECT_FALSE(previous_record_from_bytes("{\"backend\":\"\xff\"}"));
  EXPECT_EQ(previous_record_from_bytes("garbage"), GpuStartInfo{});
  EXPECT_EQ(previous_record_from_bytes(R"({"backend":"gl","adapter":7})"),
            (GpuStartInfo{"", "", "gl", "", ""}));
  const std::string long_name(300, 'a');
  json::Value v = json::Value(json::Object{{"adapter", json::Value(long_name)}});
  EXPECT_EQ(json_text_field(v, "adapter"), std::string(256, 'a'));
  EXPECT_EQ(json_text_field(json::Value("x"), "adapter"), "");
}

TEST(GpuMarker, WriteDescribeFinishAndLock) {
  TempDir t;
  MarkerAcquired first = acquire_gpu_marker(t.str("cfg"));
  ASSERT_TRUE(first.marker);
  EXPECT_FALSE(first.previous);
  // A second start cannot take the lock: no marker, no previous record.
  MarkerAcquired second = acquire_gpu_marker(t.str("cfg"));
  EXPECT_FALSE(second.marker);
  EXPECT_FALSE(second.previous);

  auto slot = std::make_shared<GpuMarkerState>();
  slot->marker.emplace(std::move(*first.marker));
  ASSERT_TRUE(slot->marker->write(record("auto")).ok());
  const auto path = t.path / "cfg" / "gpu-starting.json";
  EXPECT_EQ(testing::read_file(path),
            R"({"adapter":"","adapterBackend":"","backend":"auto","driver":"","version":"0.4.2"})");
  ui::AdapterInfo adapter;
  adapter.name = "llvmpipe (LLVM 15)";
  adapter.driver_info = "Mesa 22.3";
  describe_gpu_device(slot, adapter);
  EXPECT_EQ(testing::read_file(path),
            R"j({"adapter":"llvmpipe (LLVM 15)","adapterBackend":"gl","backend":"auto","driver":"Mesa 22.3","version":"0.4.2"})j");
  slot->marker->finish();
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(slot->marker->write(record("gl")).error(), "marker closed");
}

// A start that crashed left its marker; the next start reads it and falls back.
TEST(GpuStartup, MarkerLeftByACrashedStart) {
  TempDir t;
  testing::write_file(t.path / "gpu-starting.json",
                      R"({"adapter":"GPU X","adapterBackend":"","backend":"vulkan","driver":"","version":"v"})");
  GpuStartup s = plan_gpu_startup(t.str(), false, testing::fixed_env({}), "0.4.2 (dev build)");
  EXPECT_EQ(s.plan.backend, B::Dx12);
  EXPECT_EQ(s.options.backends, std::vector<ui::AdapterBackend>{ui::AdapterBackend::Dx12});
  EXPECT_FALSE(s.options.select_adapter);  // an explicit back end: the toolkit's own choice
  EXPECT_EQ(testing::read_file(t.path / "gpu-starting.json"),
            R"j({"adapter":"","adapterBackend":"","backend":"dx12","driver":"","version":"0.4.2 (dev build)"})j");
  // The run ends with a window error: the earlier record is written back.
  RunOutcome outcome = core::Err{ui::RunError{ui::RunError::Kind::Window, "no display"}};
  auto never = [](const std::string&, const std::vector<std::string>&,
                  const std::vector<std::string>&) -> std::optional<std::string> {
    ADD_FAILURE() << "no relaunch after a window error";
    return std::nullopt;
  };
  EXPECT_FALSE(settle_gpu_marker(s, outcome, false, {"q"}, never,
                                 [](std::string_view) { return std::vector<std::string>{}; }));
  EXPECT_EQ(testing::read_file(t.path / "gpu-starting.json"),
            R"({"adapter":"GPU X","adapterBackend":"","backend":"vulkan","driver":"","version":"v"})");
}

TEST(GpuStartup, SettleCases) {
  struct Case {
    const char* name;
    bool safe;
    std::map<std::string, std::string> env;
    bool previous;
    std::optional<ui::RunError::Kind> error;  // none: the run succeeded
    bool created;
    bool marker_stays;
    bool relaunch;
  };
  const Case cases[] = {
      {"normal end", false, {}, false, {}, true, false, false},
      {"gpu failure before the app, fallback left", false, {}, false, ui::RunError::Kind::Gpu, false, false, true},
      {"gpu failure after the app, fallback left", false, {}, false, ui::RunError::Kind::Gpu, true, true, false},
      {"gpu failure with the override", false, {{"AMBERVALE_GPU_BACKEND", "gl"}}, false, ui::RunError::Kind::Gpu,
       true, false, false},
      {"gpu failure on the cpu plan", true, {}, false, ui::RunError::Kind::Gpu, false, false, false},
      {"window error without a previous record", false, {}, false, ui::RunError::Kind::Window, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir t;
    if (c.previous) testing::write_file(t.path / "gpu-starting.json", R"({"backend":"gl"})");
    GpuStartup s = plan_gpu_startup(t.str(), c.safe, testing::fixed_env(c.env), "v");
    RunOutcome outcome = c.error ? RunOutcome(core::Err{ui::RunError{*c.error, "device lost"}})
                                 : RunOutcome(core::Done{});
    std::vector<std::string> spawned_args, spawned_env;
    auto spawn = [&](const std::string&, const std::vector<std::string>& a,
                     const std::vector<std::string>& e) -> std::optional<std::string> {
      spawned_args = a;
      spawned_env = e;
      return std::nullopt;
    };
    auto environment = [](std::string_view failure) {
      const char* entries[] = {"PATH=/bin", "AMBERVALE_GPU_BACKEND=vulkan", nullptr};
      return relaunch_environment(const_cast<char**>(entries), failure);
    };
    EXPECT_EQ(settle_gpu_marker(s, outcome, c.created, {"q", "a.png"}, spawn, environment), c.relaunch);
    EXPECT_EQ(std::filesystem::exists(t.path / "gpu-starting.json"), c.marker_stays);
    if (c.relaunch) {
      ASSERT_EQ(spawned_args.size(), 3u);
      EXPECT_EQ(spawned_args[1], "a.png");
      EXPECT_EQ(spawned_args[2], "--safe-gpu");
      EXPECT_EQ(spawned_env,
                (std::vector<std::string>{"PATH=/bin", "AMBERVALE_GPU_STARTUP_FAILURE=device lost"}));
    } else {
      EXPECT_TRUE(spawned_args.empty());
    }
  }
}

TEST(GpuStartup, RememberCpuRecovery) {
  struct Case {
    std::optional<B> remember;
    bool persist;
    B current;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {B::Cpu, true, B::Auto,
       {R"({"values":{"performance.renderingMode":"cpu","performance.useGpu":false}})",
        R"({"path":"performance.gpuBackend","value":"cpu"})"}},
      {B::Dx12, false, B::Auto, {R"({"path":"performance.gpuBackend","value":"dx12"})"}},
      {B::Dx12, false, B::Dx12, {}},
      {{}, false, B::Auto, {}},
  };
  for (const Case& c : cases) {
    TempDir t;
    auto slot = std::make_shared<GpuMarkerState>();
    slot->marker = acquire_gpu_marker(t.str()).marker;
    ASSERT_TRUE(slot->marker);
    std::vector<std::string> calls;
    remember_cpu_recovery({slot, c.remember, c.persist}, c.current,
                          [&](std::string_view id, json::Value params)
                              -> core::Result<json::Value, std::string> {
                            EXPECT_EQ(id, "prefs.set");
                            calls.push_back(json::to_string(params));
                            return core::Err{std::string("refused")};  // the marker goes all the same
                          });
    EXPECT_EQ(calls, c.calls);
    EXPECT_FALSE(slot->marker);
    EXPECT_FALSE(std::filesystem::exists(t.path / "gpu-starting.json"));
  }
}

}  // namespace
}  // namespace av::app
