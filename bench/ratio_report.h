// The figure each benchmark exists for: ours / peer, both measured in the same run,
// printed after the console table as "ratio <what> = <x>". A pair that did not run
// (filtered out on the command line) prints nothing. The ratio divides CPU times: on a
// shared machine the wall time of a run swings with the load (a benchmark that asks for
// real time, because its cost is waiting on the disk, keeps wall time). With repetitions each side
// is the median of its repetitions, so one unlucky repetition does not make the figure.
// A benchmark that asks for its own repetitions is named with "/repeats:N"; a ratio finds
// its runs with or without that part, so the same ratio reads the medians whether the
// repetitions come from the code or from --benchmark_repetitions.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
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
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const std::string name = WithoutRepeats(r.run_name.str());
      const bool wall = name.size() >= 10 && name.compare(name.size() - 10, 10, "/real_time") == 0;
      const double t = wall ? r.GetAdjustedRealTime() : r.GetAdjustedCPUTime();
      if (r.run_type == Run::RT_Iteration)
        times_[name].push_back(t);
      else if (r.aggregate_name == "median")  // only the aggregates were reported
        medians_[name] = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const TRatio& r : ratios_) {
      double ours = 0, peer = 0;
      if (Median(r.ours, &ours) && Median(r.peer, &peer) && peer > 0)
        std::printf("ratio %s = %.2f\n", r.what.c_str(), ours / peer);
    }
  }

 private:
  // name without its "/repeats:N" part.
  static std::string WithoutRepeats(std::string name) {
    static const std::string kPart = "/repeats:";
    for (size_t at = name.find(kPart); at != std::string::npos; at = name.find(kPart, at)) {
      size_t end = at + kPart.size();
      while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
      if (end < name.size() && name[end] != '/') {
        at = end;
        continue;
      }
      name.erase(at, end - at);
    }
    return name;
  }

  bool Median(const std::string& full, double* out) {
    const std::string name = WithoutRepeats(full);
    auto it = times_.find(name);
    if (it != times_.end() && !it->second.empty()) {
      std::vector<double>& v = it->second;
      std::sort(v.begin(), v.end());
      size_t n = v.size();
      *out = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
      return true;
    }
    auto m = medians_.find(name);
    if (m == medians_.end()) return false;
    *out = m->second;
    return true;
  }

  std::vector<TRatio> ratios_;
  std::map<std::string, std::vector<double>> times_;
  std::map<std::string, double> medians_;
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
