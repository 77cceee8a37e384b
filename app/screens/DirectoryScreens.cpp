#include "app/screens/DirectoryScreens.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "channel/basketball/BasketballListController.h"
#include "channel/controller/RoomController.h"
#include "channel/directory/ChannelListPage.h"
#include "channel/directory/ChannelNavController.h"
#include "channel/model/CurrentChannelInfo.h"
#include "platform/RunLoop.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Window.h"
#include "service/contacts/MUser.h"
#include "store/channel/ChannelDirectory.h"
#include "store/StorePorts.h"
#include "widgets/KBCustomTextField.h"

namespace zorva::app {
namespace {

namespace fs = std::filesystem;
using channel::ChannelNavController;

// The pictures' own directory file and a signed-in user; nothing is sent to a service.
class PictureNavPort : public channel::ChannelNavPort {
 public:
  explicit PictureNavPort(fs::path folder)
      : folder_(std::move(folder)), directory_(folder_ / ChannelDirectory::kFileName, std::make_shared<DetachedStorePort>()) {
    std::error_code error;
    fs::create_directories(folder_, error);  // the directory file opens on first use
  }
  ~PictureNavPort() override {
    std::error_code error;
    fs::remove_all(folder_, error);
  }
  bool loginedSuccess() override { return true; }
  bool isGuest() override { return guest; }
  bool guest = false;
  std::int32_t myUid() override { return 20001; }
  bool isOnline() override { return true; }
  void checkFilter() override {}
  void joinChannel(std::int32_t) override {}
  void joinChannelSubChannel(std::int32_t, std::int32_t) override {}
  void leaveChannelOnService(std::int32_t) override {}
  void queryChannelUserInfo(const std::vector<std::int32_t>&) override {}
  // The picture's user keeps two channels of the directory as favourites and belongs to the guild
  // of two: stored as the messaging core stores the service's answer, then the answer is heard.
  void queryFavoriteList() override { answerOwnList(12, {87004, 87001}); }
  void queryGuildList() override { answerOwnList(14, {87001, 87006}); }
  // A row's count question: the picture's service answers with the directory's count.
  void queryChannelOnlineCount(std::int32_t sid) override {
    const auto channel = directory_.GetChannel(sid);
    if (!channel || channel->count <= 0) return;
    MUser::sharedUser()->setAttr(Value(channel->count), onlineCountKey(sid));
    if (auto* loop = RunLoop::main(); loop && listAnswered) loop->post([answered = listAnswered] { answered(42); });
  }
  std::function<void(std::int32_t uri)> listAnswered;
  std::int32_t topSid() override { return channel::CurrentChannelInfo::sharePtr()->topSid(); }
  std::int32_t currentSid() override { return channel::CurrentChannelInfo::sharePtr()->currentSid(); }
  void sendUsedTimeInChannel() override {}
  void resetChannelModel() override {}
  void leaveChannelInMedia() override {}
  void stopAllPreviousSound() override {}
  void removeBuffer() override {}
  void initBuffer() override {}
  void deleteUserFavoriteAndGuild() override {}
  ChannelDirectory* directory() override { return &directory_; }
  // A picture draws the default logos: it fetches nothing.
  std::shared_ptr<channel::LogoSource> logoSource() override { return nullptr; }
  void answerOwnList(std::int32_t uri, const std::vector<std::int32_t>& sids) {
    std::vector<DBTChannel> channels;
    for (const auto sid : sids) {
      if (auto channel = directory_.GetChannel(sid)) channels.push_back(std::move(*channel));
    }
    if (uri == 12) {
      directory_.UpdateMyFavorite(channels);
    } else {
      directory_.UpdateGuild(channels);
    }
    if (auto* loop = RunLoop::main(); loop && listAnswered) loop->post([answered = listAnswered, uri] { answered(uri); });
  }
  std::shared_ptr<channel::RoomController> createRoom(std::shared_ptr<channel::RoomNavigation>) override { return nullptr; }
  void dropRoom() override {}
  void showWarning(const std::string&) override {}
  void openLoginScreen() override {}
  // The pictures open nothing beyond the channel tab.
  std::shared_ptr<ui::ViewController> makeCommunityMessagesScreen() override { return nullptr; }
  void openRecordingsTab() override {}
  std::int64_t uptimeMs() override { return 0; }
  // A picture shows the "new" mark only where it asks for it.
  bool ownRecordingsHaveNews() override { return false; }
  std::shared_ptr<void> watchRecordingFollowList(std::function<void()>) override { return nullptr; }

 private:
  fs::path folder_;
  ChannelDirectory directory_;
};

// Keeps the picture's navigator alive with its window and puts the channel model back after.
class DirectoryKeeper : public ui::View {
 public:
  DirectoryKeeper(std::shared_ptr<ChannelNavController> nav, std::shared_ptr<PictureNavPort> port)
      : nav_(std::move(nav)), port_(std::move(port)) {
    setHidden(true);
  }
  ~DirectoryKeeper() override { channel::CurrentChannelInfo::sharePtr()->Reset(); }

 private:
  std::shared_ptr<ChannelNavController> nav_;
  std::shared_ptr<PictureNavPort> port_;
};

// One directory for all the pictures: the first fetches the lists into it, the others read them.
std::shared_ptr<PictureNavPort> picturePort() {
  static std::shared_ptr<PictureNavPort> shared;  // kept to the end of the program
  if (shared) return shared;
  auto port = std::make_shared<PictureNavPort>(fs::temp_directory_path() /
                                               ("zorva-directory-pictures-" + std::to_string(::getpid())));
  // The lists are fetched in full into the new directory.
  auto user = MUser::sharedUser();
  for (int v = 0; v < channel::ChannelCategoryLists::kCategories; ++v) {
    user->removeAppAttr(channel::directoryHostSetting() + channel::ChannelCategoryLists::kPath +
                        std::to_string(channel::ChannelCategoryLists::actualIndex(v)));
  }
  shared = port;
  return port;
}

std::shared_ptr<ui::Window> directoryWindow(bool inChannel, const std::function<void(ChannelNavController&)>& steps,
                                           bool guest = false) {
  auto port = picturePort();
  port->guest = guest;
  auto nav = std::make_shared<ChannelNavController>(port, channel::directoryHostSetting());
  nav->attach(nullptr);
  std::weak_ptr<ChannelNavController> weakNav = nav;
  port->listAnswered = [weakNav](std::int32_t uri) {
    if (auto owner = weakNav.lock()) owner->BizNotificationToUI(0, uri, {});
  };
  auto window = std::make_shared<ui::Window>();
  window->makeKeyAndVisible();
  window->setRootViewController(nav);
  window->addSubview(std::make_shared<DirectoryKeeper>(nav, port));
  auto* loop = RunLoop::main();
  // The lists and the recommendations as the directory host answers them.
  (void)nav->listPage().view();
  nav->listPage().viewWillAppear(false);
  if (loop) {
    loop->runUntil([&] { return nav->lists().idle() && !nav->listPage().myRealContentView()->grid().recommended().empty(); },
                   std::chrono::seconds(5));
  }
  if (inChannel) {
    auto model = channel::CurrentChannelInfo::sharePtr();
    model->setTopSid(87001);
    model->setCurrentSid(87001);
  }
  nav->listPage().viewWillAppear(false);
  steps(*nav);
  if (loop) loop->runUntilIdle();
  return window;
}

}  // namespace

std::vector<NamedScreen> directoryScreens() {
  return {
      {"channel-home", [] { return directoryWindow(true, [](ChannelNavController&) {}); }},
      // A guest on the grid: the status line with its login button.
      {"channel-grid-guest", [] { return directoryWindow(false, [](ChannelNavController&) {}, true); }},
      {"basketball-list",
       [] {
         return directoryWindow(false, [](ChannelNavController& nav) {
           nav.pushIndexCategory(4);
           if (auto* loop = RunLoop::main()) {
             loop->runUntil([] { return channel::BasketballListController::share()->isDownloadPlayFill(); },
                            std::chrono::seconds(5));
           }
         });
       }},
      {"channel-home-new-recordings",
       [] {
         return directoryWindow(false, [](ChannelNavController& nav) {
           nav.listPage().myRealContentView()->grid().showHideNewRecordingTip(true);
         });
       }},
      {"channel-recommendations",
       [] {
         return directoryWindow(false, [](ChannelNavController& nav) {
           auto& table = nav.listPage().myRealContentView()->grid().table();
           table.scrollToRowAtIndexPath(ui::IndexPath{1, 0}, ui::ScrollPosition::Top, false);
         });
       }},
      {"channel-category",
       [] { return directoryWindow(false, [](ChannelNavController& nav) { nav.pushIndexCategory(0); }); }},
      // "我的频道": the page asks for the user's lists and shows them once they are answered.
      {"channel-favourites",
       [] {
         return directoryWindow(false, [](ChannelNavController& nav) {
           nav.pushIndexCategory(7);
           if (auto* loop = RunLoop::main()) {
             loop->runUntil([] { return channel::channelListGotFor(1, 20001) && channel::channelListGotFor(2, 20001); },
                            std::chrono::seconds(5));
           }
         });
       }},
      {"channel-search",
       [] {
         return directoryWindow(false, [](ChannelNavController& nav) {
           nav.listPage().myRealContentView()->clickInputChannelIDButton();
           auto* search = nav.listPage().searchC();
           if (!search) return;
           // The pad's 取消 comes a moment after the keys.
           if (auto* loop = RunLoop::main()) {
             loop->runUntil([] {
               const auto* key = ui::KBCustomTextField::findKeyView(ui::KBCustomTextField::EmptyKey);
               return key && key->tag() == ui::KBCustomTextField::CustomButtonTag;
             }, std::chrono::seconds(2));
           }
           search->inputField().setText("870");
           search->valueChanged();
         });
       }},
  };
}

}  // namespace zorva::app
