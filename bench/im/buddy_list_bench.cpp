// The buddy list with 5,000 buddies in 20 groups: a full rebuild (store read, buddy cache, groups,
// sorting every group by presence and pinyin) with the visible rows laid out and drawn, beside
// sorting the same 5,000 records alone (pinyin keys made and compared the same way) in the same
// run; and one frame of scrolling the opened list (rows coming into view made from the cache,
// the table recorded and drawn), whose main-thread cost must stay within 2 ms.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/platform/ui/UiBenchMain.h"
#include "foundation/text/PinyinSortingKey.h"
#include "im/buddy/BuddyListDemo.h"
#include "im/buddy/FriendsViewController.h"
#include "im/buddy/MemoryBuddyListHost.h"
#include "platform/Files.h"
#include "platform/ui/Application.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Window.h"
#include "platform/ui/qt/Renderer.h"
#include "service/biz/ImBiz.h"
#include "store/DBCenter.h"

namespace {

using namespace zorva;

constexpr int kBuddies = 5000;
constexpr int kGroups = 20;

struct BuddyBench {
  BuddyBench() {
    folder = std::filesystem::temp_directory_path() / ("zorva-buddy-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    store = std::make_shared<DBCenter>(folder, AppFolders::shared().resources());
    store->setOwnUid(20001);
    store->InitAndCopyDBFile(DBCenter::kTemplateName, "20001");
    demo.buddies = kBuddies;
    demo.groups = kGroups;
    demo.writeTo(*store);
    biz = std::make_shared<ImBiz>(ui::Application::shared().runLoop());
    window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    screen = im::FriendsViewController::make(*biz, store, host);
    window->setRootViewController(screen);
    screen->model().refreshFriendListFromDB();
    demo.applyPresence(host);
    records = store->GetDisplayFriendList();
  }
  ~BuddyBench() {
    screen.reset();
    window.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  void openAll() {
    for (const auto& section : screen->model().groupInfo()) section->open = true;
    screen->redraw();
  }
  void drawTable() {
    auto& table = screen->tableViewInController();
    table.layoutSubviews();
    const auto picture = ui::renderView(table, 1, TimePoint{});
    benchmark::DoNotOptimize(picture);
  }

  std::filesystem::path folder;
  std::shared_ptr<DBCenter> store;
  std::shared_ptr<ImBiz> biz;
  im::MemoryBuddyListHost host;
  im::BuddyListDemo demo;
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<im::FriendsViewController> screen;
  std::vector<DBTUser> records;
};

BuddyBench& bench() {
  static BuddyBench instance;
  return instance;
}

void BuddyListRebuildAndDraw(benchmark::State& state) {
  auto& b = bench();
  for (auto _ : state) {
    b.screen->doRefreshData();
    b.openAll();
    b.drawTable();
  }
  state.SetItemsProcessed(state.iterations() * kBuddies);
}

// The peer: the same records, each given its pinyin key, sorted by it.
void SortSameRecords(benchmark::State& state) {
  auto& b = bench();
  for (auto _ : state) {
    std::vector<std::pair<std::string, const DBTUser*>> keyed;
    keyed.reserve(b.records.size());
    for (const auto& record : b.records) {
      const auto& name = record.remark.empty() ? record.nickname : record.remark;
      keyed.emplace_back(Utils::getPinyinSortingKeyOfHanziString(std::string_view(name)), &record);
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& c) {
      return std::lexicographical_compare(a.first.begin(), a.first.end(), c.first.begin(), c.first.end(),
                                          [](char x, char y) { return std::tolower(x) < std::tolower(y); });
    });
    benchmark::DoNotOptimize(keyed.data());
  }
  state.SetItemsProcessed(state.iterations() * kBuddies);
}

// One frame: the list moves by 12 points; new rows are made, the table recorded and drawn.
void ScrollOneFrame(benchmark::State& state) {
  auto& b = bench();
  b.openAll();
  auto& table = b.screen->tableViewInController();
  const double bottom = std::max(0.0, table.contentSize().height - table.bounds().size.height);
  double y = 0;
  for (auto _ : state) {
    y += 12;
    if (y > bottom) y = 0;
    table.setContentOffset(ui::Point{0, y});
    b.drawTable();
  }
}

BENCHMARK(BuddyListRebuildAndDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(SortSameRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(ScrollOneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return zorva::bench::runUiBenchmarks(
      argc, argv, {{"buddy list rebuild + visible rows drawn / sorting the same 5000 records", "BuddyListRebuildAndDraw",
                    "SortSameRecords"}});
}
