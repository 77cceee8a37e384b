#pragma once
// A console reporter that also prints, after the run, each benchmark's time beside its peer's (the
// benchmark of the same arguments under the peer's name) as a ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zorva::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Pair {
    std::string ours;
    std::string peer;
    std::string what;
  };
  explicit RatioReporter(std::vector<Pair> pairs) : pairs_(std::move(pairs)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.iterations > 0 && !run.error_occurred) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const Pair& p : pairs_) {
      for (const auto& [name, time] : times_) {
        if (name.rfind(p.ours + "/", 0) != 0) continue;
        const auto it = times_.find(p.peer + name.substr(p.ours.size()));
        if (it != times_.end() && it->second > 0) {
          std::printf("ratio %s %s: %.2f\n", p.what.c_str(), name.substr(p.ours.size()).c_str(), time / it->second);
        }
      }
    }
  }

 private:
  std::vector<Pair> pairs_;
  std::map<std::string, double> times_;
};

}  // namespace zorva::bench
