#pragma once
// The basketball game list, opened from the channel grid's sports cell (and from the basketball
// entry channels). The list comes from the directory host's game-list page; the client asks again
// with the page's Last-Modified stamp, which the account database keeps ("nodata" while no list
// is held). The list names the games (a row joins the game's channel and sub-channel), the fans'
// club channel and the play-fill sub-channels that the club hides. Each time a list arrives the
// team-info page is read too, and each of its teams is written to the store's team table, whose
// names the rows then show. The loaded list is shared by
// every screen of it and by the club's sub-channel page (share()).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "channel/basketball/BasketballModel.h"
#include "platform/HttpClient.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace zorva {
class OperationQueue;
}

namespace zorva::channel {

class ChannelNavController;

class BasketballListController : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
  ZORVA_UI_CLASS(BasketballListController, ui::ViewController)
 public:
  static constexpr const char* kGameListPath = "/basketball/gamelist";
  static constexpr const char* kTeamInfoPath = "/basketball/teaminfo";
  static constexpr const char* kStampKey = "DBKEY_GAME_LIST_UPDATE_TIME";
  static constexpr double kRowHeight = 64;

  // The shared list (what was loaded last), made on first use.
  static std::shared_ptr<BasketballListController> share();
  // Forgets what was loaded and waits for a load under way (a test's clean start).
  static void resetShared();

  explicit BasketballListController(std::weak_ptr<ChannelNavController> nav = {});
  ~BasketballListController() override;

  // Loads the list from the directory host (answers on the main loop; nothing without one).
  void reloadBasketballData();
  bool isDownloadPlayFill() const;
  const std::vector<std::int32_t>& getPlayFillArray() const;
  // Takes a page's answer as the list (the answer of reloadBasketballData).
  static void takeAnswer(const HttpResponse& response);
  // Draws the rows of every shown screen of the list again (the game the user is in moved on, a
  // page answered).
  static void refreshShownRows();
  // Takes the team-info page's answer: each team into the store.
  static void takeTeamInfo(const HttpResponse& response);

  void loadView() override;
  void viewWillAppear(bool animated) override;
  // What the page says while it has no rows (empty when it has rows).
  std::string emptyText() const;
  // Row n: the club first when the list names it, then the games.
  void openRow(int row);

  int numberOfRowsInSection(ui::TableView& table, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;

 private:
  void reloadTable();
  std::weak_ptr<ChannelNavController> nav_;
  std::shared_ptr<ui::TableView> table_;
  std::shared_ptr<ui::Label> emptyLabel_;
};

}  // namespace zorva::channel
