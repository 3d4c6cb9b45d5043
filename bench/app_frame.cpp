// The application object's frame in the headless shell: logic and drawing
// time of one frame with no document and with one document of 20 layers at
// 512² and 4096², and the round trip of "ui.inspect" through the request
// channel (median and p99). Goals: a frame within 4 ms of CPU, the snapshot
// within 1 ms, both independent of the document's pixel count (4096² over
// 512² at most 1.2).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/editor_app.h"
#include "app/host_services.h"
#include "app/startup.h"
#include "automation/control_channel.h"
#include "bench_summary.h"
#include "engine/runner.h"
#include "json/reader.h"
#include "ui/toolkit/shell.h"

namespace {

using namespace av;
using Clock = std::chrono::steady_clock;

struct Editor {
  automation::RequestSender tx;
  app::EditorApp* app = nullptr;
  std::unique_ptr<ui::HeadlessShell> shell;

  explicit Editor(int side) {
    app::install_process_hooks();
    auto [sender, receiver] = automation::make_request_channel();
    tx = std::move(sender);
    auto rx = std::make_shared<automation::RequestReceiver>(std::move(receiver));
    shell = std::make_unique<ui::HeadlessShell>(
        ui::HeadlessShell::Options{}, [&](ui::CreationContext&) {
          auto a = std::make_unique<app::EditorApp>(engine::session_new(),
                                                    app::standard_host_services({}));
          a->control_requests = std::move(*rx);
          app = a.get();
          return core::Result<std::unique_ptr<ui::App>, ui::RunError>(
              std::unique_ptr<ui::App>(std::move(a)));
        });
    if (side > 0) {
      const std::string size = std::to_string(side);
      auto made = app::app_run_command(
          *app, "file.new", json::parse(R"({"width":)" + size + R"(,"height":)" + size + "}").value());
      if (!made.ok()) std::abort();
      for (int i = 1; i < 20; ++i) {
        if (!app::app_run_command(*app, "layer.new.layer", json::Value::object()).ok()) std::abort();
      }
    }
    for (int i = 0; i < 3; ++i) frame();
  }
  void frame() {
    shell->advance_time(1.0 / 60.0);
    shell->run_frame();
  }
};

void BM_Frame(benchmark::State& state) {
  Editor e(static_cast<int>(state.range(0)));
  for (auto _ : state) e.frame();
}

// One "ui.inspect" request per iteration: sent, drained by a frame, answered.
void BM_InspectRoundTrip(benchmark::State& state) {
  Editor e(static_cast<int>(state.range(0)));
  std::vector<double> us;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    auto [reply_tx, reply_rx] = automation::make_reply_channel();
    e.tx.send(automation::ControlRequest{"ui.inspect", json::Value::object(), std::move(reply_tx),
                                         std::nullopt});
    e.frame();
    json::Value v;
    if (reply_rx.wait_until(Clock::now(), v) != automation::ReplyReceiver::Status::Reply) {
      state.SkipWithError("no reply");
      break;
    }
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  state.counters["median_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

BENCHMARK(BM_Frame)->Arg(0)->Arg(512)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InspectRoundTrip)->Arg(0)->Arg(512)->Arg(4096)->Unit(benchmark::kMicrosecond);

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred || r.iterations == 0) continue;
      time_us_[r.benchmark_name()] = r.cpu_accumulated_time / static_cast<double>(r.iterations) * 1e6;
      const auto median = r.counters.find("median_us");
      if (median != r.counters.end()) median_us_[r.benchmark_name()] = median->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintSummary() const {
    auto ratio = [](const std::map<std::string, double>& m, const std::string& name) {
      auto big = m.find(name + "/4096");
      auto small = m.find(name + "/512");
      return big == m.end() || small == m.end() ? 0.0 : big->second / small->second;
    };
    std::printf("\nFrame CPU time, 4096² over 512² (goal <= 1.2): %.2f\n", ratio(time_us_, "BM_Frame"));
    std::printf("ui.inspect median round trip, 4096² over 512² (goal <= 1.2): %.2f\n",
                ratio(median_us_, "BM_InspectRoundTrip"));
  }

 private:
  std::map<std::string, double> time_us_;
  std::map<std::string, double> median_us_;
};

}  // namespace

int main(int argc, char** argv) {
  return av::bench::run_with_summary<SummaryReporter>(argc, argv);
}
