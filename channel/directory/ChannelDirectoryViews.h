#pragma once
// The channel directory's screens under the home view: the channel row (list mode in tables,
// bottom mode in the current-channel bar) and its cell, the nine-cell grid with its search bar and
// the recommended channels, a category's channel list, and the channel-number search.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "channel/directory/ResizeFrameProtocol.h"
#include "channel/room/SmallChannelViews.h"
#include "channel/room/TextMessageView.h"
#include "store/channel/ChannelRecords.h"
#include "widgets/KBCustomTextField.h"

namespace zorva {
class ChannelDirectory;
}

namespace zorva::channel {

class ChannelNavController;
class DirectoryPage;

// One channel: logo, short id, title or the current speaker, online count, the listening mark of
// the channel the user is in, and the favourite mark of the user's own channels.
class ChannelItemContentView : public ui::View {
  ZORVA_UI_CLASS(ChannelItemContentView, ui::View)
 public:
  static constexpr double kHeight = 50;
  explicit ChannelItemContentView(ui::Rect frame = ui::Rect::make(0, 0, 320, kHeight));

  // The tab a list row belongs to: a row asks the service for its channel's online count through
  // it, once per channel and run, while the user is logged in. Without it the row asks nothing.
  void setNav(std::weak_ptr<ChannelNavController> nav) { nav_ = std::move(nav); }
  void setNewData(const DBTChannel& channel);
  const DBTChannel& data() const { return data_; }
  void refreshViewWithData();
  void setSelectState(bool selected);

  // The current-channel bar's mode and what it shows.
  bool isBottomView = false;
  bool showVoiceFlag = true;
  bool guajiFlag = false;
  std::string mikeBabyName;
  // A row of the user's own channels: the guild mark in front of the id, the favourite mark for a
  // favourite, else the user's role icon in the channel (the favourite mark without a known role).
  bool isGuild = false;
  bool isFav = false;
  std::string guildIconName() const;
  const ui::ImageView* roleImageView() const { return roleImageView_.get(); }

  const ui::Label& idLabel() const { return *idLabel_; }
  const ui::Label& descriptionLabel() const { return *descriptionLabel_; }
  const ui::Label& countLabel() const { return *countLabel_; }
  bool listening() const { return listeningLabel_ != nullptr; }
  // The labels' texts, as the drawing above sets them; a basketball channel's bar sets its own
  // texts, and its logo in place of the channel's, through them.
  void setIdLabelText(const std::string& text);
  void setDescriptionText(const std::string& text);
  void hideCountLabel();
  std::string getCurrentDesText() const;
  // The logo: the channel's own in a list row and in the bar of a plain channel; a basketball
  // game's and the fans' club's bar keep their own pictures.
  void refreshOnlyImage();
  const ZorvaImageView& imageView() const { return *imageView_; }

 private:
  void askOnlineCountOnce();

  DBTChannel data_;
  std::weak_ptr<ChannelNavController> nav_;
  std::shared_ptr<ZorvaImageView> imageView_;
  std::shared_ptr<ui::Label> idLabel_, descriptionLabel_, countLabel_;
  std::shared_ptr<ui::ImageView> closureIndicator_, roleImageView_;
  std::shared_ptr<ui::Label> listeningLabel_;
};

class ChannelItemCell : public ui::TableViewCell {
  ZORVA_UI_CLASS(ChannelItemCell, ui::TableViewCell)
 public:
  explicit ChannelItemCell(std::string reuseIdentifier);
  ChannelItemContentView& row() { return *row_; }
  void setSelected(bool selected, bool animated) override;
  void setHighlighted(bool highlighted, bool animated) override;

 private:
  std::shared_ptr<ChannelItemContentView> row_;
};

// A grid entry's definition (index 0..8) as the store keeps it: "title", "bgName" (the cell's
// image) and "countNum" (a negative count shows no number); the store's defaults without a store.
Value gridDic(ChannelDirectory* directory, int index);
std::string gridTitle(ChannelDirectory* directory, int index);
// The category code a tap on the entry stores as "macro_channelCategoryString" (-1: unchanged).
int gridCategoryCode(int index);
// "%d人" for a count; the badge text ("" hidden, "99+" above 99).
std::string gridCountText(std::int64_t count);
std::string badgeText(std::int64_t count);

class SingleNineGridView : public ui::View {
  ZORVA_UI_CLASS(SingleNineGridView, ui::View)
 public:
  SingleNineGridView(int index, std::weak_ptr<ChannelNavController> nav);
  // The entry's definition: its image, its title and the count it starts with.
  void setDic(const Value& dic);
  const ui::Label& titleLabel() const { return *titleLabel_; }
  const ui::Button& imageButton() const { return *imageButton_; }
  void refreshAll();
  // The badge of the community-message entry (6 only): unread group invitations and community
  // messages of the store, "99+" above 99, hidden at 0.
  void refreshUnreadMessageCount();
  void refreshUnreadMessageCount(std::int64_t count);
  // Opens the entry: remembers a category's code ("macro_channelCategoryString") and has the
  // navigation open the entry's screen.
  void clickButton();
  const ui::Label& countLabel() const { return *countLabel_; }
  const ChannelTipsIconView& badge() const { return *badge_; }

 private:
  int index_;
  std::weak_ptr<ChannelNavController> nav_;
  std::shared_ptr<ui::Button> imageButton_;
  std::shared_ptr<ui::Label> titleLabel_, countLabel_;
  std::shared_ptr<ChannelTipsIconView> badge_;
};

// The nine cells in their places, the community-message count over the group-notices entry and
// the "new" mark over the recordings entry. Made with the grid's first table cell; it asks the
// navigation for every category list once.
class NineGridView : public ui::View {
  ZORVA_UI_CLASS(NineGridView, ui::View)
 public:
  static constexpr ui::Rect kFrame = ui::Rect::make(29, 6, 261, 321);
  NineGridView(ui::Rect frame, std::weak_ptr<ChannelNavController> nav);
  // The recount: the "new" mark follows the own recordings' news, then the category cells count
  // again when one has no count yet or the online counts changed ("needRefreshCountInNineGrid").
  void refreshAll();
  const std::vector<std::shared_ptr<SingleNineGridView>>& getSingleAry() const { return myAry_; }
  ChannelTipsIconView& tipView() { return *tipView_; }
  ui::ImageView& aNewRecordingTipImageView() { return *newRecordingTip_; }
  void onSubscribeList();

 private:
  std::weak_ptr<ChannelNavController> nav_;
  std::vector<std::shared_ptr<SingleNineGridView>> myAry_;
  std::shared_ptr<ChannelTipsIconView> tipView_;
  std::shared_ptr<ui::ImageView> newRecordingTip_;
};

// The grid's table: its content is 320 wide and never less than the grid's height, whatever size
// the table works out for it (the recommended rows below the grid make it taller).
class NineTableView : public ui::TableView {
  ZORVA_UI_CLASS(NineTableView, ui::TableView)
 public:
  static constexpr ui::Size kContentSize{320, 367};
  using ui::TableView::TableView;
  void setContentSize(ui::Size size) override;
};

// The grid's root screen: the search bar with its right button, the nine cells, the login status
// line and the recommended channels below. While a number is typed the search is on: the right
// button reads "取消" (ends it) or, with digits, "进入" (joins them), the keyboard's search key ends
// it (and joins what the button would), and a dark row over the grid ends it when touched.
class Channel9GridController : public ui::ViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public ui::TextFieldDelegate {
  ZORVA_UI_CLASS(Channel9GridController, ui::ViewController)
 public:
  // An ended edit ends the search this long afterwards (the field's own end is through by then).
  static constexpr double kSearchEndDelay = 0.05;
  static constexpr double kSearchResultsRowHeight = 220;
  // The grid's row: shorter in a channel, where the channel bar takes the bottom of the page.
  static constexpr double kGridRowHeight = 323, kGridRowHeightInChannel = 319;
  // The rule between the grid's second and third rows.
  static constexpr ui::Rect kDividerFrame = ui::Rect::make(0, 216, 320, 2);
  explicit Channel9GridController(std::weak_ptr<ChannelNavController> nav);
  ~Channel9GridController() override;
  void loadView() override;
  void viewWillAppear(bool animated) override;

  // The login state: a guest gets the login button beside the status line; the spinner turns while
  // the status says the login is under way (never for a guest).
  void loginSuccessOrNot();
  void setNewStatusTitle(const std::string& text);
  void showOrHideIndicator();
  void clickDengluButton();
  // Back on the grid in a channel after a room was opened: the table at the grid's top (see the
  // definition for why not scrolled by the search bar's height).
  void setNewOffset();
  void setNewContentSize();
  void refreshAll();
  void setRecommended(std::vector<DBTChannel> channels);
  const std::vector<DBTChannel>& recommended() const { return recommended_; }
  NineGridView& nineView() { return *nineView_; }
  SingleNineGridView* cell(int index) const;
  // The "new" mark on the recordings entry, hidden until the recordings have news.
  void showHideNewRecordingTip(bool shown);
  // The mark follows the own recordings profile's news (each answer of the followed list, and
  // each recount).
  void onSubscribeList();
  bool newRecordingTipShown() const;
  // The stored community-message count over the group-notices entry (hidden at 0).
  ChannelTipsIconView& tipView() { return nineView_->tipView(); }
  // The search bar's join of a typed channel number: the remembered last channel is dropped first.
  void joinTypedChannel(std::int32_t sid);
  // The bar's typed number goes: it has been used (joined, or taken along by 查找), or the account
  // it was typed for has left.
  void forgetTypedNumber();
  // The search bar's rules: the right button's title follows the text; the keyboard's search key
  // and the right button; the search's end.
  void searchBarTextDidChange();
  void searchBarSearchButtonClicked();
  void searchBarCancelButtonClicked();
  bool searchActive() const { return searchActive_; }
  void endSearch(bool animated);
  // The results row's dark button: the search ends.
  void clickBlack();
  // The covering button over the grid while a number is typed: the keys go.
  void clickBgButton();
  ui::TableView& searchResultsTableView() { return *searchResults_; }
  CustomSearchBarView& searchBarView() { return *searchBarView_; }
  ui::TextField& searchField() { return *searchBarView_->textField; }
  ui::TableView& table() { return *table_; }
  ui::Button& dengluButton() { return *dengluButton_; }
  const ui::Label& loginStatusLabel() const { return *loginStatusLabel_; }
  const ui::ActivityIndicatorView& indicatorView() const { return *indicatorView_; }

  int numberOfSectionsInTableView(ui::TableView& table) override;
  int numberOfRowsInSection(ui::TableView& table, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  std::optional<double> heightForHeaderInSection(ui::TableView& table, int section) override;
  std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView& table, int section) override;
  void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  bool textFieldShouldReturn(ui::TextField& field) override;
  void textFieldDidBeginEditing(ui::TextField& field) override;
  void textFieldDidEndEditing(ui::TextField& field) override;

  // Over the grid while the number is typed: a touch on it takes the keyboard away.
  ui::Button* bgClickButton() const { return bgClickButton_.get(); }

 private:
  void placeSearchResults();
  std::weak_ptr<ChannelNavController> nav_;
  std::shared_ptr<DirectoryPage> page_;
  std::shared_ptr<NineTableView> table_;
  std::shared_ptr<NineGridView> nineView_;
  std::shared_ptr<void> followListWatch_;
  std::shared_ptr<CustomSearchBarView> searchBarView_;
  std::shared_ptr<ui::TableView> searchResults_;
  bool searchActive_ = false;
  std::shared_ptr<ui::Button> bgClickButton_;
  std::shared_ptr<ui::Label> loginStatusLabel_;
  std::shared_ptr<ui::Button> dengluButton_;
  std::shared_ptr<ui::ActivityIndicatorView> indicatorView_;
  std::string statusTitle_;
  std::vector<DBTChannel> recommended_;
};

// A grid entry's channel list: a category's channels (0..4), the recent channels (5) or the
// user's own channels (7, guild channels first, then the favourites that are not guild channels).
class ChannelCategoryController : public ui::ViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate {
  ZORVA_UI_CLASS(ChannelCategoryController, ui::ViewController)
 public:
  ChannelCategoryController(int index, std::weak_ptr<ChannelNavController> nav);
  void loadView() override;
  void viewWillAppear(bool animated) override;
  // reloadDo when the index is -1 or the page's own.
  void reloadOfIndex(int index);
  // The list read again and drawn.
  void reloadDo();
  void reloadTableData();
  // The back button: the grid is told it appears, then this page is popped.
  void clickBack();
  int index() const { return index_; }
  const std::vector<std::int32_t>& channels() const { return myAry_; }
  // What an empty page says in place of rows (empty while there are rows).
  std::string emptyText() const;

  int numberOfRowsInSection(ui::TableView& table, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  bool canEditRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  void commitEditingStyle(ui::TableView& table, ui::CellEditingStyle style, ui::IndexPath path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;

 private:
  int index_;
  std::weak_ptr<ChannelNavController> nav_;
  std::vector<std::int32_t> myAry_;
  std::vector<std::int32_t> favOnly_;
  std::shared_ptr<ui::TableView> table_;
  std::shared_ptr<ui::Label> emptyLabel_;
  void refreshEmptyLabel();
};

// The channel-number search: the directory's channels whose short id contains the typed digits;
// a result or the typed number joins (or opens the room of the channel the user is in). The screen
// is made once by the list page and kept as a hidden view over the home view until the user asks
// for it. The number is typed on the number pad, whose empty key carries "取消" (back to the grid);
// the button beside the field reads "取消" while it is empty and "进入" (join the number) while it
// holds digits, and "取消" again whenever the keys go.
class ChannelSearchController : public ui::ViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate,
                                public ui::TextFieldDelegate,
                                public ui::KBCustomTextFieldDelegate,
                                public ResizeFrameProtocol {
  ZORVA_UI_CLASS(ChannelSearchController, ui::ViewController)
 public:
  static constexpr const char* kCancelTitle = "取消";
  static constexpr const char* kEnterTitle = "进入";
  // The pad's cancel key comes this long after the field took the keys (the pad is drawn by then).
  static constexpr double kCancelKeyDelay = 0.16;
  // Where the results start: under the title bar and the field's bar. At 44, right under the
  // title bar, the results would cover the field and its button.
  static constexpr double kResultsTop = 88;
  explicit ChannelSearchController(std::weak_ptr<ChannelNavController> nav);
  ~ChannelSearchController() override;
  // Reads the directory's channels and, when asked to, follows the keys' coming and going.
  void loadView() override;
  // Logged; the views go only while the screen is in no home view.
  void didReceiveMemoryWarning() override;
  // The screen's views released and the matches emptied.
  void viewDidUnload() override;
  bool shouldShowKeyboardAtLoad() const { return shouldShowKeyboardAtLoad_; }
  void setShouldShowKeyboardAtLoad(bool shown) { shouldShowKeyboardAtLoad_ = shown; }
  // The field takes the keys; kCancelKeyDelay later changeTextOfGo lays "取消" on the pad.
  void showKey();
  void changeTextOfGo();
  // The keys go: the button beside the field reads "取消" again, whatever the field holds.
  void hidekk();
  // The keys come, and the home view's size changed: nothing to do here.
  void showKK() {}
  void frameHasBeenChangedSize() override {}
  // The directory read again (the screen is kept: channels stored since it was made are found).
  void reloadAllChannels();
  // Channels of `all` whose short id contains text, in order.
  static std::vector<DBTChannel> match(const std::vector<DBTChannel>& all, const std::string& text);
  void searchText(const std::string& text);
  // The field changed: its matches, listed while it holds text.
  void valueChanged();
  // The field given a number typed elsewhere (the grid's bar), with its matches.
  void searchFor(const std::string& text);
  void clickJoinChannel();
  // The typed text's channel number joined; a number no channel can have is refused with a warning.
  void joinTypedNumber(const std::string& text);
  // Joins the number when online (offline the service side says so and logs in again).
  void showNotLoginSuccess(std::int32_t number);
  void myJoinChannelDo(std::int32_t number);
  const std::vector<DBTChannel>& results() const { return dataAry_; }
  const std::vector<DBTChannel>& allChannels() const { return allChannelAry_; }
  ui::KBCustomTextField& inputField() {
    (void)view();
    return *inputField_;
  }
  ui::Button& searchButton() {
    (void)view();
    return *searchButton_;
  }
  ui::TableView& resultsTable() {
    (void)view();
    return *table_;
  }
  // The button beside the field: "取消" hides the screen, "进入" joins the number typed.
  void searchBarButtonClicked();
  // The number pad's cancel key: the key goes and the screen hides.
  void clickHideButton();
  // The number pad came up (nothing: showKey lays the cancel key); it went: the key is bare again.
  void keyboardShow(ui::KBCustomTextField& field) override;
  void keyboardHide(ui::KBCustomTextField& field) override;

  int numberOfRowsInSection(ui::TableView& table, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  bool textFieldShouldReturn(ui::TextField& field) override;

 private:
  void refreshSearchButton();
  void hideScreen();
  std::weak_ptr<ChannelNavController> nav_;
  bool shouldShowKeyboardAtLoad_ = true;
  bool observing_ = false;
  std::shared_ptr<ui::KBCustomTextField> inputField_;
  std::shared_ptr<ui::Button> searchButton_;
  std::shared_ptr<ui::TableView> table_;
  std::vector<DBTChannel> allChannelAry_;
  std::vector<DBTChannel> dataAry_;
};

// A bar with a back button and a title, at the top of the pushed directory screens.
std::shared_ptr<ui::View> directoryTitleBar(const std::string& title, std::function<void()> back);

// A page of the channel tab under its title bar: its one filler view (the list) takes the height
// left below the bar, whatever height the tab gives the page.
class DirectoryPage : public ui::View {
 public:
  DirectoryPage(ui::Rect frame, double top);
  double top() const { return top_; }
  void setTop(double top) {
    top_ = top;
    layoutSubviews();
  }
  void setFiller(std::weak_ptr<ui::View> filler) {
    filler_ = std::move(filler);
    layoutSubviews();
  }
  void layoutSubviews() override;

 private:
  double top_;
  std::weak_ptr<ui::View> filler_;
};

// A list page of the channel tab: the title bar, whose back button runs `back` (without one it pops
// the controller), over a table that fills the rest; the controller is the table's data source and
// delegate. `table` is set.
std::shared_ptr<DirectoryPage> directoryListPage(const std::string& title, const std::shared_ptr<ui::ViewController>& controller,
                                                 std::shared_ptr<ui::TableView>& table, std::function<void()> back = {});

}  // namespace zorva::channel
