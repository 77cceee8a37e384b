#include "channel/basketball/BasketballListController.h"

#include <fmt/format.h>

#include <algorithm>

#include "channel/controller/RoomController.h"
#include "channel/directory/ChCustomRequest.h"
#include "channel/directory/ChannelDirectoryViews.h"
#include "channel/directory/ChannelNavController.h"
#include "foundation/logging/Log.h"
#include "platform/OperationQueue.h"
#include "platform/RunLoop.h"
#include "platform/ui/Image.h"
#include "platform/ui/Style.h"
#include "platform/ui/TableViewCell.h"
#include "store/DBCenter.h"

namespace zorva::channel {
namespace {

namespace c = ui::style::color;

// The loaded list, shared by every screen of it; main thread only.
struct SharedList {
  std::vector<BasketballPlaybill> games;
  std::vector<std::int32_t> playFill;
  std::optional<std::pair<std::int32_t, std::int32_t>> club;
  bool downloaded = false;
  bool loading = false;
  bool failed = false;
  std::uint64_t generation = 0;  // a reset drops the answers still on their way
  std::shared_ptr<BasketballListController> shared;
  std::vector<std::weak_ptr<BasketballListController>> screens;
};

SharedList& list() {
  static SharedList state;
  return state;
}

OperationQueue& httpQueue() {
  static OperationQueue queue(1, "BasketballList");
  return queue;
}

std::optional<std::string> storedStamp() {
  const auto store = DBCenter::installed();
  if (!store) return std::nullopt;
  auto stamp = store->ReadParam(BasketballListController::kStampKey);
  if (!stamp || stamp->empty() || *stamp == "nodata") return std::nullopt;
  return stamp;
}

void writeStamp(const std::string& stamp) {
  if (const auto store = DBCenter::installed()) store->WriteParam(BasketballListController::kStampKey, stamp);
}

// The game of the room the user is in (none outside a game's channel): its score and state move
// with the live pushes, ahead of the list's.
std::shared_ptr<BasketballModel> gameOfTheRoom(const std::weak_ptr<ChannelNavController>& weak) {
  auto nav = weak.lock();
  if (!nav) nav = ChannelNavController::installed();
  const auto* room = nav ? nav->room() : nullptr;
  return room && room->channelType() == 1 ? room->myBasketballModel() : nullptr;
}

// A page's answer read as JSON and handed to its reader; nothing (logged) when it cannot be read.
// The rows the reader left out are logged; lastM takes the page's Last-Modified stamp.
template <class Page>
std::optional<Page> readPage(const HttpResponse& response, Page (*reader)(const Value&), const char* what,
                             std::optional<std::string>* lastM = nullptr) {
  auto [answer, error] = ChCustomRequest::readAnswer(response);
  auto page = answer.real ? reader(*answer.real) : Page{};
  if (!error && !answer.real) error = fmt::format("the {} is not JSON", what);
  if (!error && !page.ok()) error = page.error;
  if (error) {
    Utils::logf(LogModule::kChannel, LogLevel::kWarning, "basketball: the {} could not be loaded: {}", what, *error);
    return std::nullopt;
  }
  for (const auto& why : page.dropped) Utils::logf(LogModule::kChannel, LogLevel::kWarning, "basketball: {}", why);
  if (lastM) *lastM = answer.lastM;
  return page;
}

void loadTeamInfo(std::uint64_t generation) {
  auto* loop = RunLoop::main();
  if (!loop) return;
  auto request = ChCustomRequest::makeRequest(directoryHostSetting() + BasketballListController::kTeamInfoPath);
  HttpClient::sendAsync(std::move(request), httpQueue(), *loop, [generation](HttpResponse response) {
    if (list().generation != generation) return;
    BasketballListController::takeTeamInfo(response);
  });
}

}  // namespace

void BasketballListController::takeTeamInfo(const HttpResponse& response) {
  const auto page = readPage(response, &parseBasketballTeamInfo, "team page");
  const auto store = DBCenter::installed();
  if (!page || !store) return;
  for (const auto& team : page->teams) store->WriteBasketballInfo(team);
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "basketball: {} teams stored", page->teams.size());
  refreshShownRows();
}

std::shared_ptr<BasketballListController> BasketballListController::share() {
  auto& state = list();
  if (!state.shared) state.shared = std::make_shared<BasketballListController>();
  return state.shared;
}

void BasketballListController::resetShared() {
  // A load under way has handed its answer to the main loop by the time the wait ends; the new
  // generation makes it drop that answer.
  httpQueue().cancelAll();
  httpQueue().waitUntilAllFinished();
  auto& state = list();
  const auto generation = state.generation + 1;
  state = SharedList{};
  state.generation = generation;
}

BasketballListController::BasketballListController(std::weak_ptr<ChannelNavController> nav) : nav_(std::move(nav)) {}

BasketballListController::~BasketballListController() = default;

bool BasketballListController::isDownloadPlayFill() const { return list().downloaded; }
const std::vector<std::int32_t>& BasketballListController::getPlayFillArray() const { return list().playFill; }

void BasketballListController::reloadBasketballData() {
  auto& state = list();
  auto* loop = RunLoop::main();
  if (!loop || state.loading) return;
  // Without a list in hand the whole page is asked for again.
  if (!state.downloaded) writeStamp("nodata");
  auto request = ChCustomRequest::makeRequest(directoryHostSetting() + kGameListPath);
  if (state.downloaded) {
    if (auto stamp = storedStamp()) request.headers.emplace_back("If-Modified-Since", *stamp);
  }
  state.loading = true;
  state.failed = false;
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "basketball: loading the game list from {}", request.url);
  const auto generation = state.generation;
  HttpClient::sendAsync(std::move(request), httpQueue(), *loop, [generation](HttpResponse response) {
    if (list().generation != generation) return;
    takeAnswer(response);
    // A new list: the team page is read again.
    if (response.status == 200 && !list().failed) loadTeamInfo(generation);
  });
}

void BasketballListController::refreshShownRows() {
  auto& state = list();
  // The game the user is in moves on with its live pushes while the list holds what its page said
  // when it was loaded. The list keeps up with it: once the user leaves the game (the room and its
  // game go), the row reads where the game stood, not the state of the page's load ("19:30 开赛
  // -- : --" for a game the user has just watched live), until the page is read again.
  if (const auto live = gameOfTheRoom({})) {
    for (auto& playbill : state.games) {
      if (!BasketballModel::compareNewModel(BasketballModel::fromPlaybill(playbill), live.get())) continue;
      playbill.status = live->status();
      playbill.h_team_score = live->homeTeam().score;
      playbill.g_team_score = live->visitingTeam().score;
    }
  }
  std::erase_if(state.screens, [](const auto& weak) { return weak.expired(); });
  const auto screens = state.screens;
  for (const auto& weak : screens) {
    if (const auto screen = weak.lock()) screen->reloadTable();
  }
}

void BasketballListController::takeAnswer(const HttpResponse& response) {
  auto& state = list();
  state.loading = false;
  if (response.status == 304) {
    Utils::log(LogModule::kChannel, LogLevel::kDebug, "basketball: the game list has not changed");
  } else {
    std::optional<std::string> stamp;
    if (auto parsed = readPage(response, &parseBasketballGameList, "game list", &stamp)) {
      state.games = std::move(parsed->games);
      state.playFill = std::move(parsed->playFill);
      state.club = parsed->club;
      state.downloaded = true;
      if (stamp) writeStamp(*stamp);
      Utils::logf(LogModule::kChannel, LogLevel::kInfo, "basketball: {} games listed", state.games.size());
    } else {
      state.failed = true;
    }
  }
  refreshShownRows();
}

// ---- the screen

void BasketballListController::loadView() {
  auto view = directoryListPage("劲爆体育", std::static_pointer_cast<ui::ViewController>(shared_from_this()), table_);
  emptyLabel_ = std::make_shared<ui::Label>(ui::Rect::make(20, 120, 280, 60));
  emptyLabel_->setFont(ui::Font::system(ui::style::fontSize::body));
  emptyLabel_->setTextColor(c::textSecondary);
  emptyLabel_->setBackgroundColor(ui::Color::clear());
  emptyLabel_->setTextAlignment(ui::TextAlignment::Center);
  emptyLabel_->setNumberOfLines(0);
  view->addSubview(emptyLabel_);
  setView(view);
  list().screens.push_back(std::static_pointer_cast<BasketballListController>(shared_from_this()));
  reloadTable();
}

void BasketballListController::viewWillAppear(bool) {
  (void)view();
  reloadTable();
}

void BasketballListController::reloadTable() {
  if (!table_) return;
  table_->reloadData();
  const auto text = emptyText();
  emptyLabel_->setText(text);
  emptyLabel_->setHidden(text.empty());
}

std::string BasketballListController::emptyText() const {
  const auto& state = list();
  if (!state.games.empty() || state.club) return {};
  if (state.loading) return "正在载入赛程...";
  if (state.failed) return "赛程还没有取到，稍后再来看看";
  if (!state.downloaded) return "正在载入赛程...";
  return "近期没有比赛";
}

int BasketballListController::numberOfRowsInSection(ui::TableView&, int) {
  const auto& state = list();
  return static_cast<int>(state.games.size()) + (state.club ? 1 : 0);
}

std::optional<double> BasketballListController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) { return kRowHeight; }

std::shared_ptr<ui::TableViewCell> BasketballListController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) {
  auto cell = table.dequeueReusableCellWithIdentifier("basketballGameCell");
  if (!cell) {
    cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Subtitle, "basketballGameCell");
    cell->setAccessoryType(ui::CellAccessory::DisclosureIndicator);
  }
  const auto& state = list();
  int row = path.row;
  if (state.club && row == 0) {
    cell->textLabel()->setText("球迷俱乐部");
    cell->detailTextLabel()->setText("和球迷一起聊球");
    cell->imageView()->setImage(ui::Image::named("icon_lanqiu_qiumi.png"));
    return cell;
  }
  if (state.club) --row;
  if (row < 0 || static_cast<std::size_t>(row) >= state.games.size()) return cell;
  auto playbill = state.games[static_cast<std::size_t>(row)];
  // The teams as the store keeps them from the team page.
  if (const auto store = DBCenter::installed()) {
    const auto teams = store->mDicBasketballInfo();
    for (auto [tid, name] : {std::pair{playbill.h_tid, &playbill.h_name}, std::pair{playbill.g_tid, &playbill.g_name}}) {
      if (const auto team = teams.find(tid); team != teams.end() && !team->second.name.empty()) *name = team->second.name;
    }
  }
  const auto listed = BasketballModel::fromPlaybill(playbill);
  const auto live = gameOfTheRoom(nav_);
  const auto& game = live && BasketballModel::compareNewModel(listed, live.get()) ? *live : listed;
  cell->textLabel()->setText(game.teamsText());
  cell->detailTextLabel()->setText(fmt::format("{}   {}", game.statusText(), game.scoreText()));
  cell->imageView()->setImage(ui::Image::named("icon_lanqiu_fudonglogo.png"));
  return cell;
}

void BasketballListController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) {
  table.deselectRowAtIndexPath(path, true);
  openRow(path.row);
}

void BasketballListController::openRow(int row) {
  const auto nav = nav_.lock();
  if (!nav) return;
  const auto& state = list();
  if (state.club && row == 0) {
    nav->joinBasketballClub(state.club->first, state.club->second);
    return;
  }
  if (state.club) --row;
  if (row < 0 || static_cast<std::size_t>(row) >= state.games.size()) return;
  const auto playbill = state.games[static_cast<std::size_t>(row)];  // the join may reload the list
  nav->joinBasketballChannel(playbill);
}

}  // namespace zorva::channel
