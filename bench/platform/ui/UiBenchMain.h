#pragma once

// The shared main of the UI benchmarks: Qt on the offscreen platform, a main run loop with the
// toolkit's application, and each named toolkit/peer ratio of real time printed after the table.

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/RunLoop.h"
#include "platform/ui/Application.h"

namespace zorva::bench {

struct Ratio {
  std::string what;
  std::string ours;
  std::string peer;
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<Ratio> ratios) : ratios_(std::move(ratios)) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Iteration) times_[run.run_name.str()].push_back(run.GetAdjustedRealTime());
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // With --benchmark_repetitions: the ratio of the best times, then that of the medians.
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& ratio : ratios_) {
      const auto ours = times_.find(ratio.ours);
      const auto peer = times_.find(ratio.peer);
      if (ours == times_.end() || peer == times_.end()) continue;
      const double best = *std::min_element(peer->second.begin(), peer->second.end());
      if (best <= 0) continue;
      std::printf("ratio %s: %.2f\n", ratio.what.c_str(),
                  *std::min_element(ours->second.begin(), ours->second.end()) / best);
      if (ours->second.size() > 1 && peer->second.size() > 1) {
        std::printf("ratio %s (medians of %zu): %.2f\n", ratio.what.c_str(), ours->second.size(),
                    median(ours->second) / median(peer->second));
      }
    }
  }

 private:
  static double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  }
  std::vector<Ratio> ratios_;
  std::map<std::string, std::vector<double>> times_;
};

// `teardown` runs while the run loop and the application still stand (state a benchmark keeps for
// the whole run goes there, not to static destruction after main).
inline int runUiBenchmarks(int argc, char** argv, std::vector<Ratio> ratios, const std::function<void()>& teardown = {}) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QGuiApplication app(qtArgc, qtArgv);
  RunLoop loop;
  RunLoop::setMain(&loop);
  ui::Application::setShared(std::make_unique<ui::Application>(loop));
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter(std::move(ratios));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (teardown) teardown();
  ui::Application::setShared(nullptr);
  RunLoop::setMain(nullptr);
  return 0;
}

}  // namespace zorva::bench
