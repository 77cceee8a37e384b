#pragma once

// The shared main of the UI benchmarks: Qt on the offscreen platform, a main run loop with the
// toolkit's application, and each named toolkit/peer ratio of real time printed after the table.

#include <benchmark/benchmark.h>

#include <QGuiApplication>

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
    for (const auto& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& ratio : ratios_) {
      if (times_.contains(ratio.ours) && times_.contains(ratio.peer) && times_[ratio.peer] > 0) {
        std::printf("ratio %s: %.2f\n", ratio.what.c_str(), times_[ratio.ours] / times_[ratio.peer]);
      }
    }
  }

 private:
  std::vector<Ratio> ratios_;
  std::map<std::string, double> times_;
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
