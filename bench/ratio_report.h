// The figure each benchmark exists for: ours / peer, both measured in the same run,
// printed after the console table as "ratio <what> = <x>". A pair that did not run
// (filtered out on the command line) prints nothing. The ratio divides CPU times: on a
// shared machine the wall time of a run swings with the load (a benchmark that asks for
// real time, because its cost is waiting on the disk, keeps wall time; one that times itself,
// as a figure read from another process, keeps its own). With repetitions each side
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
  // When given, each side less the median of its base: the ratio of what ours and peer
  // add to their bases (a return with a track less the same return without it).
  std::string oursBase = {};
  std::string peerBase = {};
  // The line also gives ours - peer (each less its base) in the runs' time unit.
  bool difference = false;
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<TRatio> ratios) : ratios_(std::move(ratios)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const std::string name = WithoutRepeats(r.run_name.str());
      const bool wall = EndsWith(name, "/real_time") || EndsWith(name, "/manual_time");
      const double t = wall ? r.GetAdjustedRealTime() : r.GetAdjustedCPUTime();
      units_[name] = benchmark::GetTimeUnitString(r.time_unit);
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
      if (!Side(r.ours, r.oursBase, &ours) || !Side(r.peer, r.peerBase, &peer) || peer <= 0) continue;
      std::printf("ratio %s = %.2f", r.what.c_str(), ours / peer);
      if (r.difference) std::printf(" (%+.1f %s)", ours - peer, units_[WithoutRepeats(r.ours)].c_str());
      std::printf("\n");
    }
  }

 private:
  static bool EndsWith(const std::string& name, const std::string& end) {
    return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
  }
  // The median of full, less the median of base when one is named.
  bool Side(const std::string& full, const std::string& base, double* out) {
    double less = 0;
    if (!Median(full, out) || (!base.empty() && !Median(base, &less))) return false;
    *out -= less;
    return true;
  }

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
  std::map<std::string, std::string> units_;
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
