#include "app/screens/BuddyListScreens.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "im/buddy/BuddyListDemo.h"
#include "im/buddy/FriendsViewController.h"
#include "im/buddy/MemoryBuddyListHost.h"
#include "im/buddy/SectionInfo.h"
#include "platform/Files.h"
#include "platform/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "service/biz/ImBiz.h"
#include "store/DBCenter.h"

namespace zorva::app {
namespace {

using namespace ui;

// The demo store in a temporary folder, removed at exit.
struct BuddyPictureWorld {
  BuddyPictureWorld() {
    folder = std::filesystem::temp_directory_path() / ("zorva-buddy-screens-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(
          std::filesystem::temp_directory_path() / ("zorva-buddy-screens-" + std::to_string(::getpid())), ignored);
    });
    // A picture's store serves no service: nothing above it to ask.
    store = std::make_shared<DBCenter>(folder, AppFolders::shared().resources(), std::make_shared<DetachedStorePort>());
    store->setOwnUid(20001);
    store->InitAndCopyDBFile(DBCenter::kTemplateName, "20001");
    demo.writeTo(*store);
    biz = std::make_shared<ImBiz>(Application::shared().runLoop());
    host.userName = "20001";
    host.status = "iPhone在线";
  }
  std::filesystem::path folder;
  std::shared_ptr<DBCenter> store;
  std::shared_ptr<ImBiz> biz;
  im::MemoryBuddyListHost host;
  im::BuddyListDemo demo;
};

// Never destroyed: its users and messaging core would go at exit after the run loop they post to.
BuddyPictureWorld& buddyPictureWorld() {
  static auto* instance = new BuddyPictureWorld;
  return *instance;
}

std::shared_ptr<Window> buddyWindow(const std::function<void(im::FriendsViewController&)>& setup) {
  auto& w = buddyPictureWorld();
  auto window = std::make_shared<Window>();
  window->makeKeyAndVisible();
  auto screen = im::FriendsViewController::make(*w.biz, w.store, w.host);
  window->setRootViewController(screen);
  screen->view().setFrame(Rect::make(0, 20, ScreenWidth, ScreenHeight - 20));
  screen->model().refreshFriendListFromDB();
  w.demo.applyPresence(w.host);
  screen->model().sortFriendGroups();
  for (const auto& section : screen->model().groupInfo()) section->resetTitle(w.host);
  for (const auto& section : screen->model().groupInfo()) {
    if (section->groupId != im::kColonySectionId) section->open = true;
  }
  screen->viewWillAppear(false);
  setup(*screen);
  Application::shared().runLoop().runUntilIdle();
  return window;
}

}  // namespace

std::vector<NamedScreen> buddyListScreens() {
  return {
      {"buddy-list", [] { return buddyWindow([](im::FriendsViewController&) {}); }},
      {"buddy-search",
       [] {
         return buddyWindow([](im::FriendsViewController& screen) {
           screen.searchBarInTable().setText("l");
           screen.textFieldValueChanged();
         });
       }},
      {"buddy-swipe-delete",
       [] {
         return buddyWindow([](im::FriendsViewController& screen) {
           auto& table = screen.tableViewInController();
           table.layoutSubviews();
           (void)table.beginSwipe({1, 1});
         });
       }},
  };
}

}  // namespace zorva::app
