// Randomised runs of several speakers whose packets arrive permuted within a bounded delay and
// partly twice: every packet comes out exactly once, in rising order per speaker, and the counts
// of each push add up to the frames offered.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/media/support/CacheFixture.h"

namespace zorva::media {
namespace {

class ReceiveCacheProperty : public testing::CacheFixture {};

struct Arrival {
  int at_ms;
  std::uint32_t uid;
  std::uint32_t seq;
};

TEST_F(ReceiveCacheProperty, BoundedDelayPermutationsComeOutOnceAndInOrder) {
  for (const std::uint32_t seed : {1u, 2u, 3u, 42u, 1234u, 99991u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    caches_ = std::make_unique<ReceiveCaches>();
    std::mt19937 rng(seed);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

    std::vector<Arrival> arrivals;
    std::map<std::uint32_t, std::set<std::uint32_t>> sent;  // uid → keys
    const int speakers = uniform(1, kSpeakerCaches - 1);
    for (int s = 0; s < speakers; ++s) {
      const auto uid = static_cast<std::uint32_t>(100 + s);
      const auto first = static_cast<std::uint32_t>(uniform(1, 5000)) * 2 + static_cast<std::uint32_t>(uniform(0, 1));
      const int offset = uniform(0, 19);
      for (int i = 0; i < 200; ++i) {
        const std::uint32_t seq = first + 2 * static_cast<std::uint32_t>(i);
        const int send = offset + 20 * i;
        // Less than the 400 ms jitter delay; a speaker's first packet comes first, as it sets the start.
        const int arrive = send + (i == 0 ? 0 : uniform(0, 250));
        arrivals.push_back({arrive, uid, seq});
        sent[uid].insert(seq >> 1);
        if (uniform(0, 9) == 0) arrivals.push_back({arrive + uniform(0, 200), uid, seq});
      }
    }
    std::stable_sort(arrivals.begin(), arrivals.end(),
                     [](const Arrival& a, const Arrival& b) { return a.at_ms < b.at_ms; });

    std::map<std::uint32_t, std::vector<std::uint32_t>> played;
    std::size_t late_out = 0;
    packets_stat total;
    int clock_ms = 0;
    int next_pull = 80;
    auto take_pull = [&] {
      std::vector<std::string> late;
      for (const std::string& item : pull(&late)) {
        if (item.rfind("end ", 0) == 0) continue;
        const auto colon = item.find(':');
        played[static_cast<std::uint32_t>(std::stoul(item.substr(0, colon)))].push_back(
            static_cast<std::uint32_t>(std::stoul(item.substr(colon + 1))));
      }
      late_out += late.size();
    };
    auto run_to = [&](int t) {
      while (next_pull <= t) {
        advance(next_pull - clock_ms);
        clock_ms = next_pull;
        take_pull();
        next_pull += 80;
      }
      advance(t - clock_ms);
      clock_ms = t;
    };
    for (const Arrival& a : arrivals) {
      run_to(a.at_ms);
      packets_stat stat;
      ASSERT_EQ(push(single(a.uid, a.seq), &stat), 0);
      total.frames_ok += stat.frames_ok;
      total.frames_dup += stat.frames_dup;
      total.frames_late += stat.frames_late;
      total.frames_nocache += stat.frames_nocache;
      total.frames_nomem += stat.frames_nomem;
    }
    run_to(clock_ms + 1000);

    std::size_t out_frames = 0;
    for (const auto& [uid, keys] : played) {
      out_frames += keys.size();
      EXPECT_TRUE(std::adjacent_find(keys.begin(), keys.end(), [](auto a, auto b) { return a >= b; }) == keys.end())
          << "keys of " << uid << " do not rise strictly";
      EXPECT_EQ(std::set<std::uint32_t>(keys.begin(), keys.end()), sent[uid]) << "speaker " << uid;
    }
    const int offered = static_cast<int>(arrivals.size());
    EXPECT_EQ(total.frames_ok + total.frames_dup + total.frames_late + total.frames_nocache + total.frames_nomem,
              offered);
    EXPECT_EQ(out_frames, static_cast<std::size_t>(total.frames_ok));
    EXPECT_EQ(late_out, static_cast<std::size_t>(total.frames_late));
    EXPECT_EQ(total.frames_nocache, 0);
  }
}

}  // namespace
}  // namespace zorva::media
