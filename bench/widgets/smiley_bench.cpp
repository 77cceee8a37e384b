// Smiley conversion of chat texts in one pass, against the plain way of replacing the 50 codes
// one after another over the whole text (the peer), in the same run. Texts: 1 KB and 64 KB with a
// smiley every few words, and 1,000 short texts of a few words each (arg 0).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/media/BenchRatio.h"
#include "widgets/SmileyUtil.h"

namespace {

using zorva::ui::SmileyUtil;

std::string wireText(std::size_t size, std::uint32_t seed) {
  static const char* const words[] = {"今天", "hello ", "好的", "在吗？", "channel ", "哈哈", "/{", "[ok]"};
  std::string text;
  while (text.size() < size) {
    seed = seed * 1664525 + 1013904223;
    text += (seed >> 28) < 5 ? SmileyUtil::GetSmileyFilename(static_cast<int>((seed >> 8) % 50)) : words[(seed >> 16) % 8];
  }
  return text;
}

std::vector<std::string> texts(std::int64_t arg) {
  if (arg > 0) return {wireText(static_cast<std::size_t>(arg), 7)};
  std::vector<std::string> many;
  for (std::uint32_t i = 0; i < 1000; ++i) many.push_back(wireText(24, i));
  return many;
}

std::string replaceRows(std::string text, bool toDisplay) {
  for (int row = 0; row < SmileyUtil::Count; ++row) {
    const std::string code = SmileyUtil::GetSmileyFilename(row), shown = SmileyUtil::GetSmileyText(row);
    const std::string& from = toDisplay ? code : shown;
    const std::string& to = toDisplay ? shown : code;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  }
  return text;
}

template <class Convert>
void run(benchmark::State& state, Convert convert, bool displayInput) {
  std::vector<std::string> input = texts(state.range(0));
  if (displayInput)
    for (auto& t : input) t = SmileyUtil::convertSmileyToDisplayMode(t);
  std::int64_t bytes = 0;
  for (const auto& t : input) bytes += static_cast<std::int64_t>(t.size());
  for (auto _ : state)
    for (const auto& t : input) benchmark::DoNotOptimize(convert(t));
  state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_ToDisplay(benchmark::State& s) { run(s, [](const std::string& t) { return SmileyUtil::convertSmileyToDisplayMode(t); }, false); }
void BM_ToDisplayRowByRow(benchmark::State& s) { run(s, [](const std::string& t) { return replaceRows(t, true); }, false); }
void BM_ToWire(benchmark::State& s) { run(s, [](const std::string& t) { return SmileyUtil::convertSmiley(t); }, true); }
void BM_ToWireRowByRow(benchmark::State& s) { run(s, [](const std::string& t) { return replaceRows(t, false); }, true); }
BENCHMARK(BM_ToDisplay)->Arg(1024)->Arg(64 * 1024)->Arg(0);
BENCHMARK(BM_ToDisplayRowByRow)->Arg(1024)->Arg(64 * 1024)->Arg(0);
BENCHMARK(BM_ToWire)->Arg(1024)->Arg(64 * 1024)->Arg(0);
BENCHMARK(BM_ToWireRowByRow)->Arg(1024)->Arg(64 * 1024)->Arg(0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  zorva::bench::RatioReporter reporter({{"BM_ToDisplay", "BM_ToDisplayRowByRow", "wire to display, one pass / row by row"},
                                       {"BM_ToWire", "BM_ToWireRowByRow", "display to wire, one pass / row by row"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
