#include "app/screens/MeScreens.h"

#include <memory>

#include "app/me/BuddyInfoViewController.h"
#include "app/me/FeedbackController.h"
#include "app/me/SelfSettingViewController.h"
#include "recordings/SocSignals.h"
#include "foundation/device/ProvinceAndCityUtils.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalPanel.h"
#include "platform/ui/Style.h"
#include "platform/ui/Window.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/DBTUser_UI.h"
#include "widgets/AlertWindow.h"

namespace zorva::app {
namespace {

using namespace ui;

// ---- pictures

// Keeps the picture's core and user as long as its window.
class MePictureKeeper : public View {
 public:
  MePictureKeeper(std::shared_ptr<ImBiz> biz, std::shared_ptr<DBTUser_UI> user) : biz_(std::move(biz)), user_(std::move(user)) {
    setHidden(true);
  }

 private:
  std::shared_ptr<ImBiz> biz_;
  std::shared_ptr<DBTUser_UI> user_;
};

std::shared_ptr<Window> mePictureWindow(const std::shared_ptr<ViewController>& root, std::shared_ptr<ImBiz> biz,
                                      std::shared_ptr<DBTUser_UI> user = nullptr) {
  ModalPanel::releaseAll();
  ui::AlertWindow::installAsToaster();
  auto window = std::make_shared<Window>();
  window->setBackgroundColor(Color::white());
  window->makeKeyAndVisible();
  window->setRootViewController(root);
  window->addSubview(std::make_shared<MePictureKeeper>(std::move(biz), std::move(user)));
  return window;
}

std::shared_ptr<Window> profileScreen(bool buddy) {
  auto biz = std::make_shared<ImBiz>(Application::shared().runLoop());
  DBTUser row;
  row.uid = buddy ? 1001 : 30001;
  row.imid = row.uid;
  row.nickname = buddy ? "小明" : "阿杰";
  row.remark = buddy ? "明哥" : "";
  row.signature = buddy ? "今晚八点频道见" : "每天都要唱歌";
  if (buddy) {
    row.birthday = "19980512";
    row.province = 1;
    row.city = 106;
  }
  auto user = std::make_shared<DBTUser_UI>(row, std::nullopt, *biz);
  pb::UserStatus status;
  if (!buddy) status.set_imstate(static_cast<pb::ImState>(1));
  user->status = status;
  if (buddy) user->curChannelName = "语音大厅";
  auto screen = std::make_shared<BuddyInfoViewController>(
      BuddyInfoViewController::Services{nullptr, [] { return nullptr; }, [buddy](std::int32_t) { return buddy; }, nullptr,
                                        [](std::int32_t province, std::int32_t city) {
                                          // The bundled table, read here when no launch read it.
                                          static const auto table = [] {
                                            if (auto shared = ProvinceAndCityUtils::shared()) return shared;
                                            auto read = std::make_shared<ProvinceAndCityUtils>();
                                            read->readFromXml();
                                            return std::shared_ptr<const ProvinceAndCityUtils>(read);
                                          }();
                                          return table->getProvinceAndCityNameById(province, city);
                                        },
                                        nullptr, [](std::int32_t) {},
                                        [](std::int32_t) -> std::optional<std::int32_t> { return 12; },
                                        SocialPort{[](std::int32_t) {},
                                                   [](std::int32_t) -> std::optional<SocialPort::Counts> {
                                                     return SocialPort::Counts{3, 28};
                                                   },
                                                   [](std::int32_t) -> std::optional<bool> { return false; },
                                                   [](std::int32_t, bool) {}}});
  auto window = mePictureWindow(screen, biz, user);
  screen->setUserUI(user);
  return window;
}

std::shared_ptr<Window> meTabScreen(bool signedIn) {
  SelfSettingViewController::Services services;
  services.facade = [] { return nullptr; };
  services.own = [signedIn] {
    SelfSettingViewController::OwnRecord own;
    if (signedIn) own = {10001, "晓风", 10001, "在Zorva唱歌交朋友", 1};
    return own;
  };
  services.askRecordingCount = [](std::int32_t uid) {
    // The service's answer, as the recordings dispatch announces it.
    SignalSocRecordingCountByUser::defaultInstance().emit(uid, 12);
  };
  services.social.askCounts = [](std::int32_t uid) {
    SignalSocFollowCountByUser::defaultInstance().emit(uid, 6);
    SignalSocFansCountAck::defaultInstance().emit(uid, 15);
  };
  auto screen = std::make_shared<SelfSettingViewController>(std::move(services));
  return mePictureWindow(screen, nullptr);
}

std::shared_ptr<Window> feedbackScreen() {
  auto screen = std::make_shared<FeedbackController>(FeedbackController::Actions{});
  auto window = mePictureWindow(screen, nullptr);
  screen->setMSelLog(true);
  screen->textView().setText("频道里的声音有时会断断续续。");
  return window;
}

}  // namespace

std::vector<NamedScreen> meScreens() {
  return {
      {"profile", [] { return profileScreen(true); }},
      {"profile-stranger", [] { return profileScreen(false); }},
      {"me-tab", [] { return meTabScreen(true); }},
      {"me-tab-guest", [] { return meTabScreen(false); }},
      {"feedback", feedbackScreen},
  };
}

}  // namespace zorva::app
