#pragma once

// The shared main of the UI benchmarks: Qt on the offscreen platform, a main run loop with the
// toolkit's application, and each named toolkit/peer ratio of real time printed after the table.
// A ratio measured by runInterleaved (both sides in one benchmark, in turns) is the benchmark's
// counter "ratio"; a ratio of two benchmarks run one after the other divides their times.

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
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

// `peer` empty: `ours` names a benchmark that measured both sides with runInterleaved.
struct Ratio {
  std::string what;
  std::string ours;
  std::string peer;
};

inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Both sides in turns, one call of each per iteration with the same turn number, each timed
// alone: a change of clock frequency or a busy neighbour lasting longer than one pair slows both
// sides of the pair alike. The order within a pair changes every second pair (so that it does
// not follow a turn's parity), and the counters are the median of the pairs' ratios (ours / peer)
// and each side's median time in microseconds.
template <class Ours, class Peer>
void runInterleaved(benchmark::State& state, Ours&& ours, Peer&& peer) {
  using Clock = std::chrono::steady_clock;
  const auto timed = [](auto& side, int turn) {
    const auto start = Clock::now();
    side(turn);
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  };
  std::vector<double> ratios, oursTimes, peerTimes;
  int turn = 0;
  for (auto _ : state) {
    double oursTime = 0, peerTime = 0;
    if ((turn / 2) % 2 == 0) {
      oursTime = timed(ours, turn);
      peerTime = timed(peer, turn);
    } else {
      peerTime = timed(peer, turn);
      oursTime = timed(ours, turn);
    }
    ++turn;
    oursTimes.push_back(oursTime);
    peerTimes.push_back(peerTime);
    if (peerTime > 0) ratios.push_back(oursTime / peerTime);
  }
  state.counters["ratio"] = median(ratios);
  state.counters["ours_us"] = median(oursTimes);
  state.counters["peer_us"] = median(peerTimes);
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<Ratio> ratios) : ratios_(std::move(ratios)) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      times_[run.run_name.str()].push_back(run.GetAdjustedRealTime());
      if (const auto counter = run.counters.find("ratio"); counter != run.counters.end()) {
        interleaved_[run.run_name.str()].push_back(counter->second.value);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // With --benchmark_repetitions: the ratio of the best times, then that of the medians; for an
  // interleaved benchmark, the median of its repetitions' ratios.
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& ratio : ratios_) {
      if (ratio.peer.empty()) {
        const auto runs = interleaved_.find(ratio.ours);
        if (runs == interleaved_.end()) continue;
        std::printf("ratio %s (median of interleaved pairs", ratio.what.c_str());
        if (runs->second.size() > 1) std::printf(", median of %zu repetitions", runs->second.size());
        std::printf("): %.2f\n", median(runs->second));
        continue;
      }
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
  std::vector<Ratio> ratios_;
  std::map<std::string, std::vector<double>> times_;
  std::map<std::string, std::vector<double>> interleaved_;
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
