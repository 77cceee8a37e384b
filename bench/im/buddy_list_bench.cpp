// The buddy list with 5,000 buddies in 20 groups: a full rebuild (store read, buddy cache, groups,
// sorting every group by presence and pinyin) with the visible rows laid out and drawn, beside two
// peers in the same run: sorting the same 5,000 records alone (pinyin keys made and compared the
// same way), and reading the same rows from the same SQLite file (the shown columns of every buddy
// and the group members, one prepared statement each, plain SQLite) and sorting every group's
// records the same way, which is the part of the rebuild a store-backed list cannot skip; and one frame of scrolling the opened list (rows coming into view made from the cache,
// the table recorded and drawn), whose main-thread cost must stay within 2 ms.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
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
    store = std::make_shared<DBCenter>(folder, AppFolders::shared().resources(), std::make_shared<DetachedStorePort>());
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

// Made at the first use, ended before the run loop goes (its buddies leave the messaging core's
// listeners through that loop).
std::unique_ptr<BuddyBench>& benchSlot() {
  static std::unique_ptr<BuddyBench> instance;
  return instance;
}

BuddyBench& bench() {
  auto& slot = benchSlot();
  if (!slot) slot = std::make_unique<BuddyBench>();
  return *slot;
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

// The store-reading peer: its own connection to the same file, statements prepared once. It keeps
// the display list's ORDER BY, which the rebuild no longer asks for (it keys the rows by uid), so
// it does a little more than the rebuild's read.
struct PlainStoreReader {
  explicit PlainStoreReader(const std::filesystem::path& file) {
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::abort();
    const char* users =
        "select uid,imid,nickname,signature,remark,gender,portraiturl,portraitfile,distance,state,birthday,exp,area,"
        "province,city,version,intro,timestamp,unreadmsgcount,latestmessage from t_user where uid>9 and uid IN (SELECT "
        "uid FROM t_friend) ORDER BY unreadmsgcount>0 desc, timestamp desc";
    if (sqlite3_prepare_v2(db, users, -1, &readUsers, nullptr) != SQLITE_OK) std::abort();
    if (sqlite3_prepare_v2(db, "select gid,uid from t_group_list", -1, &readGroups, nullptr) != SQLITE_OK) std::abort();
  }
  ~PlainStoreReader() {
    sqlite3_finalize(readUsers);
    sqlite3_finalize(readGroups);
    sqlite3_close(db);
  }
  static std::string text(sqlite3_stmt* s, int column) {
    const auto* bytes = sqlite3_column_text(s, column);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(sqlite3_column_bytes(s, column)))
                 : std::string();
  }
  std::vector<DBTUser> users() {
    std::vector<DBTUser> out;
    while (sqlite3_step(readUsers) == SQLITE_ROW) {
      DBTUser u;
      u.uid = sqlite3_column_int(readUsers, 0);
      u.imid = sqlite3_column_int(readUsers, 1);
      u.nickname = text(readUsers, 2);
      u.signature = text(readUsers, 3);
      u.remark = text(readUsers, 4);
      u.gender = sqlite3_column_int(readUsers, 5);
      u.portraitUrl = text(readUsers, 6);
      u.portraitFile = text(readUsers, 7);
      u.distance = sqlite3_column_int(readUsers, 8);
      u.state = sqlite3_column_int(readUsers, 9);
      u.birthday = text(readUsers, 10);
      u.exp = sqlite3_column_int(readUsers, 11);
      u.area = sqlite3_column_int(readUsers, 12);
      u.province = sqlite3_column_int(readUsers, 13);
      u.city = sqlite3_column_int(readUsers, 14);
      u.version = sqlite3_column_int(readUsers, 15);
      u.intro = text(readUsers, 16);
      u.timestamp = sqlite3_column_int(readUsers, 17);
      u.unreadMessageCount = sqlite3_column_int(readUsers, 18);
      u.latestMessage = text(readUsers, 19);
      out.push_back(std::move(u));
    }
    sqlite3_reset(readUsers);
    return out;
  }
  std::map<int, std::vector<int>> groups() {
    std::map<int, std::vector<int>> out;
    while (sqlite3_step(readGroups) == SQLITE_ROW)
      out[sqlite3_column_int(readGroups, 0)].push_back(sqlite3_column_int(readGroups, 1));
    sqlite3_reset(readGroups);
    return out;
  }

  sqlite3* db = nullptr;
  sqlite3_stmt* readUsers = nullptr;
  sqlite3_stmt* readGroups = nullptr;
};

// The second peer: the same rows read from the store file, each group's records keyed and sorted.
void ReadAndSortSameRecords(benchmark::State& state) {
  auto& b = bench();
  PlainStoreReader reader(b.store->GetDBDocumentDir() / b.store->mDBFileDocName());
  for (auto _ : state) {
    const auto users = reader.users();
    std::map<int, const DBTUser*> byUid;
    for (const auto& user : users) byUid.emplace(user.uid, &user);
    for (const auto& [gid, uids] : reader.groups()) {
      std::vector<std::pair<std::string, const DBTUser*>> keyed;
      keyed.reserve(uids.size());
      for (const int uid : uids) {
        const auto found = byUid.find(uid);
        if (found == byUid.end()) continue;
        const auto& name = found->second->remark.empty() ? found->second->nickname : found->second->remark;
        keyed.emplace_back(Utils::getPinyinSortingKeyOfHanziString(std::string_view(name)), found->second);
      }
      std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& c) {
        return std::lexicographical_compare(a.first.begin(), a.first.end(), c.first.begin(), c.first.end(),
                                            [](char x, char y) { return std::tolower(x) < std::tolower(y); });
      });
      benchmark::DoNotOptimize(keyed.data());
    }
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
BENCHMARK(ReadAndSortSameRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(ScrollOneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return zorva::bench::runUiBenchmarks(
      argc, argv,
      {{"buddy list rebuild + visible rows drawn / sorting the same 5000 records", "BuddyListRebuildAndDraw",
        "SortSameRecords"},
       {"buddy list rebuild + visible rows drawn / reading the same rows from SQLite and sorting them",
        "BuddyListRebuildAndDraw", "ReadAndSortSameRecords"}},
      [] { benchSlot().reset(); });
}
