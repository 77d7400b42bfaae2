// The figure each benchmark exists for: ours / peer, both measured in the same run,
// printed after the console table as "ratio <what> = <x>". A pair that did not run
// (filtered out on the command line) prints nothing.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

struct TRatio {
  std::string what;  // e.g. "set cycle: CBTreeEx / std::set"
  std::string ours;  // full benchmark names, as the console table shows them
  std::string peer;
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<TRatio> ratios) : ratios_(std::move(ratios)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const TRatio& r : ratios_)
      if (times_.count(r.ours) && times_.count(r.peer) && times_[r.peer] > 0)
        std::printf("ratio %s = %.2f\n", r.what.c_str(), times_[r.ours] / times_[r.peer]);
  }

 private:
  std::vector<TRatio> ratios_;
  std::map<std::string, double> times_;
};

// A benchmark program's main: runs what the command line selects, then the ratios.
inline int RunWithRatios(int argc, char** argv, std::vector<TRatio> ratios) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter(std::move(ratios));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
