// Run-loop costs, each beside a plain asio::io_context doing the same work in the same run.
#include <benchmark/benchmark.h>

#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>

#include "platform/RunLoop.h"

namespace {

using namespace std::chrono_literals;

void RunLoop_PostAndRun(benchmark::State& state) {
  zorva::RunLoop loop;
  const auto batch = state.range(0);
  std::int64_t ran = 0;
  for (auto _ : state) {
    for (std::int64_t i = 0; i < batch; ++i) loop.post([&ran] { ++ran; });
    loop.runUntilIdle();
  }
  benchmark::DoNotOptimize(ran);
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(RunLoop_PostAndRun)->Arg(1)->Arg(1000);

void Asio_PostAndRun(benchmark::State& state) {
  asio::io_context io;
  const auto batch = state.range(0);
  std::int64_t ran = 0;
  for (auto _ : state) {
    for (std::int64_t i = 0; i < batch; ++i) asio::post(io, [&ran] { ++ran; });
    io.restart();
    io.poll();
  }
  benchmark::DoNotOptimize(ran);
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(Asio_PostAndRun)->Arg(1)->Arg(1000);

// Scheduling and cancelling timers that never fire: the cost of a 60 s timer set up and dropped.
void RunLoop_ScheduleAndInvalidateTimers(benchmark::State& state) {
  zorva::RunLoop loop;
  const auto count = state.range(0);
  std::vector<std::shared_ptr<zorva::Timer>> timers(static_cast<std::size_t>(count));
  for (auto _ : state) {
    for (std::int64_t i = 0; i < count; ++i) {
      timers[static_cast<std::size_t>(i)] = loop.scheduleTimer(60s + std::chrono::milliseconds(i), true, [](zorva::Timer&) {});
    }
    for (auto& timer : timers) timer->invalidate();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(RunLoop_ScheduleAndInvalidateTimers)->Arg(1000);

void Asio_ScheduleAndCancelTimers(benchmark::State& state) {
  asio::io_context io;
  const auto count = state.range(0);
  std::vector<std::unique_ptr<asio::steady_timer>> timers(static_cast<std::size_t>(count));
  for (auto _ : state) {
    for (std::int64_t i = 0; i < count; ++i) {
      auto& timer = timers[static_cast<std::size_t>(i)];
      timer = std::make_unique<asio::steady_timer>(io, 60s + std::chrono::milliseconds(i));
      timer->async_wait([](const std::error_code&) {});
    }
    for (auto& timer : timers) timer->cancel();
    io.restart();
    io.poll();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(Asio_ScheduleAndCancelTimers)->Arg(1000);

// Timers that come due: each one-shot 1 ms timer fires once under a manual clock.
void RunLoop_TimersFiring(benchmark::State& state) {
  auto clock = std::make_shared<zorva::ManualClock>();
  zorva::RunLoop loop(clock);
  const auto count = state.range(0);
  std::int64_t fired = 0;
  for (auto _ : state) {
    for (std::int64_t i = 0; i < count; ++i) loop.scheduleTimer(1ms, false, [&fired](zorva::Timer&) { ++fired; });
    clock->advance(1ms);
    loop.runUntilIdle();
  }
  benchmark::DoNotOptimize(fired);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(RunLoop_TimersFiring)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
