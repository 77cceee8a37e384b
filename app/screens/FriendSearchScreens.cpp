#include "app/screens/FriendSearchScreens.h"

#include "app/account/OneKeyRegController.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/ui/FriendsScreen.h"
#include "app/ui/MainWindow.h"
#include "app/ui/TabViewController.h"
#include "im/buddy/FriendsViewController.h"
#include "im/buddy/MemoryBuddyListHost.h"
#include "im/friends/AddBuddyViewController.h"
#include "im/friends/InvitePhonbookFriend.h"
#include "im/friends/SearchNewFriendByPhoneViewController.h"
#include "im/friends/SearchNewFriendByZorvaViewController.h"
#include "im/friends/SearchNewFriendViewController.h"
#include "platform/Files.h"
#include "platform/KeyedArchive.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "protocol/messages/buddy/Buddy.pb.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/FriendInvite.h"
#include "service/contacts/PhoneBook.h"
#include "store/DBCenter.h"
#include "widgets/AlertWindow.h"

namespace zorva::app {

using namespace ui;

namespace {

// ---- pictures

constexpr std::int32_t kFriendPictureOwnUid = 20001;

DBTUser friendPictureUser(std::int32_t uid, const std::string& nickname, std::int32_t gender, const std::string& signature = {}) {
  DBTUser user;
  user.uid = uid;
  user.imid = uid;
  user.nickname = nickname;
  user.gender = gender;
  user.signature = signature;
  return user;
}

PhoneBookContact friendPictureContact(const std::string& name, const std::string& phone, std::int32_t uid, std::int32_t status,
                         std::int32_t seen) {
  PhoneBookContact made;
  made.name = name;
  made.phone = phone;
  made.tag = phoneTag(phone);
  made.uid = uid;
  made.userStatus = status;
  made.updatedToServer = true;
  made.isNewZorvaReaded = seen;
  return made;
}

// The phone book as the service matched it: two contacts with an account (one new), a buddy, and two
// without an account.
std::shared_ptr<PhoneBookContacts> matchedPhoneBook() {
  auto contacts = std::make_shared<PhoneBookContacts>();
  for (const auto& made : {friendPictureContact("花花", "13912340006", 30006, 1, 0), friendPictureContact("陈晓雨", "13912340005", 30005, 1, 1),
                           friendPictureContact("阿杰", "13912340001", 30001, 2, 1), friendPictureContact("王阿姨", "13700001111", 0, 0, 0),
                           friendPictureContact("刘老师", "13700002222", 0, 0, 0)})
    contacts->phoneBookArray.push_back(std::make_shared<PhoneBookContact>(made));
  return contacts;
}

// A demo account in a temporary folder, removed at exit: requests, buddies and a matched phone book.
struct FriendPictureWorld {
  FriendPictureWorld() {
    folder = std::filesystem::temp_directory_path() / ("zorva-friend-screens-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(
          std::filesystem::temp_directory_path() / ("zorva-friend-screens-" + std::to_string(::getpid())), ignored);
    });
    // A picture's store serves no service: nothing above it to ask.
    store = std::make_shared<DBCenter>(folder, AppFolders::shared().resources(), std::make_shared<DetachedStorePort>());
    store->setOwnUid(kFriendPictureOwnUid);
    store->InitAndCopyDBFile(DBCenter::kTemplateName, std::to_string(kFriendPictureOwnUid));
    biz = std::make_shared<ImBiz>(Application::shared().runLoop());
    biz->state.loginedSuccess = true;
    const std::int32_t now = 1'700'000'000;
    store->AddFriend(friendPictureUser(30001, "阿杰", 1, "每天都要唱歌"));
    for (const auto& user : {friendPictureUser(30005, "陈晓雨", 0), friendPictureUser(30008, "Tony", 1), friendPictureUser(30009, "小鹿", 0)})
      store->AddUser(user);
    store->AddInvite(30005, friendInviteText("inv:30005", "我是你的同事小雨"), now - 60);
    store->AddInvite(30008, friendInviteText("c1", std::string("周末一起唱歌吧") + kPhoneBookMarker), now - 3600);
    store->AddInvite(30009, friendInviteText("c2", "你好，我是小鹿"), now - 7200);
    store->AddInvite(30001, friendInviteText("c3", "加个好友"), now - 86400);
    for (std::int32_t uid : {30005, 30008, 30009, 30001}) store->AddStrangerIfNeeded(uid);
    biz->phoneBook().setDocumentsFolder(folder);
    KeyedArchive::archiveRootObject(matchedPhoneBook()->encode(), biz->phoneBook().cacheFile());
    biz->phoneBook().readPhoneBookContacts();
    host = std::make_shared<im::MemoryBuddyListHost>();
    host->putUser(DBTUser_UI::getDBTUser_UI(friendPictureUser(30001, "阿杰", 1), std::nullopt, *biz));
    host->me = DBTUser_UI::getDBTUser_UI(friendPictureUser(kFriendPictureOwnUid, "我", 1), std::nullopt, *biz);
  }
  im::FriendServices services() const { return im::FriendServices{biz, store, host, {}, {}, {}, {}}; }

  std::filesystem::path folder;
  std::shared_ptr<DBCenter> store;
  std::shared_ptr<ImBiz> biz;
  std::shared_ptr<im::MemoryBuddyListHost> host;
};

// Never destroyed: its users and messaging core would go at exit after the run loop they post to.
FriendPictureWorld& friendPictureWorld() {
  static auto* instance = new FriendPictureWorld;
  return *instance;
}

template <class Screen>
std::shared_ptr<Window> friendPicture(const std::function<void(Screen&)>& setup,
                                  const std::function<void(Screen&)>& beforeLoading = {}) {
  auto& w = friendPictureWorld();
  auto window = std::make_shared<Window>();
  window->makeKeyAndVisible();
  auto screen = std::make_shared<Screen>(w.services());
  if (beforeLoading) beforeLoading(*screen);
  auto nav = std::make_shared<NavigationController>(screen);
  nav->setNavigationBarHidden(true, false);
  window->setRootViewController(nav);
  screen->view().setFrame(Rect::make(0, 20, ScreenWidth, ScreenHeight - 20));
  Application::shared().runLoop().runUntilIdle();
  setup(*screen);
  Application::shared().runLoop().runUntilIdle();
  return window;
}

}  // namespace

std::vector<NamedScreen> friendSearchScreens() {
  return {
      {"add-buddy",
       [] {
         // A user who is not in the phone book and asks a question.
         return friendPicture<im::AddBuddyViewController>([](im::AddBuddyViewController& screen) {
           pb::ImBuddyVerifyAck ack;
           ack.set_result(pb::ImBuddyVerifyAck_Result_Result0);
           ack.set_uid(30007);
           ack.mutable_verify()->set_verifytype(pb::VerifyType4);
           ack.mutable_verify()->set_question("我最喜欢的颜色？");
           screen.BizNotificationToUI(0, pb::ZProto_TypeImBuddyVerifyAck, {ack});
           screen.memoTextView().setText("蓝色");
           screen.textViewDidChange(screen.memoTextView());
           screen.memoTextView().resignFirstResponder();
         }, [](im::AddBuddyViewController& screen) { screen.setUid(30007); });
       }},
      {"add-buddy-refused",
       [] {
         // The world's 30003 takes no request: the refusal stands over the page as it is drawn.
         return friendPicture<im::AddBuddyViewController>([](im::AddBuddyViewController& screen) {
           pb::ImBuddyVerifyAck ack;
           ack.set_result(pb::ImBuddyVerifyAck_Result_Result0);
           ack.set_uid(30003);
           ack.mutable_verify()->set_verifytype(pb::VerifyType2);
           ui::AlertWindow::installAsToaster();
           screen.BizNotificationToUI(0, pb::ZProto_TypeImBuddyVerifyAck, {ack});
         }, [](im::AddBuddyViewController& screen) { screen.setUid(30003); });
       }},
      {"friend-requests",
       [] {
         return friendPicture<im::SearchNewFriendViewController>([](im::SearchNewFriendViewController& screen) {
           screen.refreshFriendListFromDB();
         });
       }},
      {"find-friends",
       [] {
         // As a guest sees it: the login button, the notice naming a contact who has joined.
         return friendPicture<im::SearchNewFriendViewController>([](im::SearchNewFriendViewController& screen) {
           auto& biz = *friendPictureWorld().biz;
           biz.state.is_guest = true;
           screen.viewDidActive();
           screen.refreshData();
           biz.state.is_guest = false;
         });
       }},
      {"find-friends-guest-sheet",
       [] {
         // A guest touched the phone-book entry: the login sheet comes up from the bottom.
         return friendPicture<im::SearchNewFriendViewController>([](im::SearchNewFriendViewController& screen) {
           auto& biz = *friendPictureWorld().biz;
           biz.state.is_guest = true;
           screen.viewDidActive();
           screen.searchFriendByPhone();
           biz.state.is_guest = false;
         });
       }},
      {"find-by-number",
       [] {
         return friendPicture<im::SearchNewFriendByZorvaViewController>([](im::SearchNewFriendByZorvaViewController& screen) {
           screen.zorvaNumberInputTextField().setText("30002");
           screen.showOrHideCancelButton();
           screen.showSearchResultUserInfo(friendPictureUser(30002, "小雪", 0, "加我请说明来意"));
         });
       }},
      {"find-by-number-guest-sheet",
       [] {
         // A guest found a user and touched add: the login sheet.
         return friendPicture<im::SearchNewFriendByZorvaViewController>([](im::SearchNewFriendByZorvaViewController& screen) {
           auto& biz = *friendPictureWorld().biz;
           biz.state.is_guest = true;
           screen.viewDidActive();
           screen.zorvaNumberInputTextField().setText("30002");
           screen.showOrHideCancelButton();
           screen.showSearchResultUserInfo(friendPictureUser(30002, "小雪", 0, "加我请说明来意"));
           screen.addBuddyButtonPressed();
           biz.state.is_guest = false;
         });
       }},
      {"phone-book-matching",
       [] {
         return friendPicture<im::SearchNewFriendByPhoneViewController>(
             [](im::SearchNewFriendByPhoneViewController& screen) {
               // The screen's opening asked the service to match the book again (every contact back to
               // "not found" until the answer); the picture's answer is the matched book.
               auto matched = matchedPhoneBook();
               for (const auto& contact : matched->phoneBookArray) matched->phoneBookDictionaryTag[contact->tag] = contact;
               friendPictureWorld().biz->phoneBook().setPhoneBookContacts(matched);
               screen.serviceEventNotificationHandler(10018);
             });
       }},
  };
}

}  // namespace zorva::app
