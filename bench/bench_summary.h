#pragma once
// The main of a benchmark program whose reporter prints a summary of ratios
// after the runs.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace av::bench {

// A console reporter that also keeps each run's adjusted real time by work
// and side: a benchmark named "BM_Work_Side" (arguments after '/' dropped)
// is stored as times()["BM_Work"]["Side"]; our side is "Ours". Runs that
// failed are not kept.
class PairReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const std::string full = r.benchmark_name();
      const std::string name = full.substr(0, full.find('/'));
      const std::size_t us = name.rfind('_');
      if (us == std::string::npos) continue;
      times_[name.substr(0, us)][name.substr(us + 1)] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }

 protected:
  // Our time and the first other side's time of a work, when both ran.
  bool pair_of(const std::map<std::string, double>& by, double& ours, double& reference) const {
    const auto o = by.find("Ours");
    if (o == by.end() || o->second <= 0) return false;
    for (const auto& [who, t] : by) {
      if (who != "Ours" && t > 0) {
        ours = o->second;
        reference = t;
        return true;
      }
    }
    return false;
  }
  const std::map<std::string, std::map<std::string, double>>& times() const { return times_; }

 private:
  std::map<std::string, std::map<std::string, double>> times_;
};

template <typename Reporter>
int run_with_summary(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintSummary();
  benchmark::Shutdown();
  return 0;
}

}  // namespace av::bench
