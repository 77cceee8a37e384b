// The contact search index as the buddy list uses it: rebuild for 2,000 contacts and search per
// keystroke, beside a plain substring scan of the same names.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/text/ContactSearchIndex.h"

namespace {

std::vector<std::u16string> contactNames(std::size_t count) {
  std::mt19937 random(11);
  const std::u16string surnames = u"张王李赵陈刘杨黄周吴徐孙马朱胡郭何高林罗";
  std::vector<std::u16string> names;
  for (std::size_t i = 0; i < count; ++i) {
    std::u16string name(1, surnames[random() % surnames.size()]);
    for (int j = 1 + random() % 2; j > 0; --j) name += static_cast<char16_t>(0x4E00 + random() % 8000);
    if (random() % 5 == 0) name += u"Mike";
    names.push_back(name);
  }
  return names;
}

void rebuild(zorva::ContactSearchIndex& index, const std::vector<std::u16string>& names) {
  index.removeAllSentences();
  for (std::size_t i = 0; i < names.size(); ++i) index.addSentence(names[i], 1024, static_cast<std::int32_t>(i));
}

void BM_SearchIndexRebuild(benchmark::State& state) {
  const auto names = contactNames(static_cast<std::size_t>(state.range(0)));
  zorva::ContactSearchIndex index;
  for (auto _ : state) rebuild(index, names);
}
BENCHMARK(BM_SearchIndexRebuild)->Arg(2000);

void BM_SearchIndexQuery(benchmark::State& state) {
  const auto names = contactNames(static_cast<std::size_t>(state.range(0)));
  zorva::ContactSearchIndex index;
  rebuild(index, names);
  const std::vector<std::u16string> keystrokes = {u"z", u"zh", u"zha", u"zhang", u"zs", u"l", u"lm", u"mike"};
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(index.search(keystrokes[i++ % keystrokes.size()], 3));
}
BENCHMARK(BM_SearchIndexQuery)->Arg(2000);

void BM_SearchIndexKeypadQuery(benchmark::State& state) {
  const auto names = contactNames(static_cast<std::size_t>(state.range(0)));
  zorva::ContactSearchIndex index;
  for (std::size_t i = 0; i < names.size(); ++i) index.addSentence(names[i], 0, static_cast<std::int32_t>(i));
  const std::vector<std::u16string> keystrokes = {u"9", u"94", u"942", u"94264", u"97", u"6453"};
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(index.search(keystrokes[i++ % keystrokes.size()], 7));
}
BENCHMARK(BM_SearchIndexKeypadQuery)->Arg(2000);

// Peer: a substring scan of the names, the text mode alone.
void BM_NaiveSubstringScan(benchmark::State& state) {
  const auto names = contactNames(static_cast<std::size_t>(state.range(0)));
  const std::vector<std::u16string> keystrokes = {u"z", u"zh", u"zha", u"zhang", u"zs", u"l", u"lm", u"mike"};
  std::size_t i = 0;
  for (auto _ : state) {
    const std::u16string& query = keystrokes[i++ % keystrokes.size()];
    std::vector<std::int32_t> found;
    for (std::size_t n = 0; n < names.size(); ++n) {
      if (names[n].find(query) != std::u16string::npos) found.push_back(static_cast<std::int32_t>(n));
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_NaiveSubstringScan)->Arg(2000);

}  // namespace

BENCHMARK_MAIN();
