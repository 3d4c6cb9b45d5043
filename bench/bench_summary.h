#pragma once
// The main of a benchmark program whose reporter prints a summary of ratios
// after the runs.

#include <benchmark/benchmark.h>

namespace av::bench {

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
