// The sensitive-word filter on a 64 KB text against a 5,000-word list, beside a plain
// std::u16string::find scan for every word.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/text/WordFilter.h"

namespace {

struct Fixture {
  std::vector<std::u16string> words;
  std::string fileBytes;
  std::u16string text;

  Fixture() {
    std::mt19937 random(7);
    auto randomWord = [&](std::size_t length) {
      std::u16string word;
      for (std::size_t i = 0; i < length; ++i) {
        // Mostly CJK with some ASCII, like real lists and chat texts.
        word += random() % 4 ? static_cast<char16_t>(0x4E00 + random() % 3000) : static_cast<char16_t>('a' + random() % 26);
      }
      return word;
    };
    for (int i = 0; i < 5000; ++i) words.push_back(randomWord(2 + random() % 4));
    for (const auto& word : words) {
      for (char16_t unit : word + u"\r\n") {
        fileBytes += static_cast<char>(unit & 0xFF);
        fileBytes += static_cast<char>(unit >> 8);
      }
    }
    while (text.size() * 2 < 64 * 1024) {
      text += random() % 50 ? randomWord(1 + random() % 8) : words[random() % words.size()];
      text += u' ';
    }
  }
};

const Fixture& fixture() {
  static const Fixture instance;
  return instance;
}

void BM_WordFilterMask(benchmark::State& state) {
  zorva::WordFilter filter;
  filter.loadWordListFromBytes(fixture().fileBytes);
  for (auto _ : state) {
    std::u16string text = fixture().text;
    benchmark::DoNotOptimize(filter.maskWords(text, u'*'));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture().text.size() * 2));
}
BENCHMARK(BM_WordFilterMask);

void BM_NaiveFindEveryWord(benchmark::State& state) {
  for (auto _ : state) {
    std::u16string text = fixture().text;
    bool found = false;
    for (const auto& word : fixture().words) {
      for (std::size_t at = text.find(word); at != std::u16string::npos; at = text.find(word, at + word.size())) {
        std::fill_n(text.begin() + static_cast<std::ptrdiff_t>(at), word.size(), u'*');
        found = true;
      }
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture().text.size() * 2));
}
BENCHMARK(BM_NaiveFindEveryWord);

void BM_WordFilterLoad(benchmark::State& state) {
  zorva::WordFilter filter;
  for (auto _ : state) filter.loadWordListFromBytes(fixture().fileBytes);
}
BENCHMARK(BM_WordFilterLoad);

}  // namespace

BENCHMARK_MAIN();
