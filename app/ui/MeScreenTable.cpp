#include "app/ui/MeScreenTable.h"

#include <memory>

#include "app/delegate/AppDelegate.h"
#include "app/delegate/UserInfoRegistry.h"
#include "app/me/AntiDisturbViewController.h"
#include "app/me/BuddyInfoViewController.h"
#include "app/me/FeedbackController.h"
#include "app/me/MeSubPages.h"
#include "app/me/MySettingController.h"
#include "app/me/PhotoAlbumViewController.h"
#include "app/me/RemarkViewController.h"
#include "app/me/TakePictureViewController.h"
#include "foundation/transfer/NetworkTaskMgr2.h"
#include "recordings/FileService.h"
#include "recordings/SocBiz.h"
#include "recordings/ui/RecordingScreensHost.h"
#include "app/me/SelfSettingViewController.h"
#include "channel/model/CurrentChannelInfo.h"
#include "foundation/device/ProvinceAndCityUtils.h"
#include "foundation/transfer/FeedbackUpload.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/DBTUser_UI.h"
#include "service/incoming/BizClient.h"
#include "service/statistics/HttpStatisticUtil.h"
#include "store/DBCenter.h"

namespace zorva::app {
namespace {

SwitchViewPort* meFacade() { return getStaticSwitchViewController(); }

bool isBuddyNow(std::int32_t uid) {
  auto store = DBCenter::installed();
  return store && store->IsFriend(uid);
}

std::shared_ptr<DBTUser_UI> listedUser(std::int32_t uid) {
  auto* delegate = AppDelegate::getStaticSwitchViewController();
  return delegate ? delegate->userInfo().getUserByUID(uid) : nullptr;
}

std::optional<std::string> placeName(std::int32_t province, std::int32_t city) {
  auto table = ProvinceAndCityUtils::shared();
  return table ? table->getProvinceAndCityNameById(province, city) : std::nullopt;
}

// The account signed in now; 0 for a guest or before the login.
std::int32_t signedInUid() {
  auto biz = ImBiz::shareImBiz();
  auto client = BizClient::sharedInstance();
  return biz && client && biz->state.loginedSuccess && !biz->state.is_guest ? client->loginUid() : 0;
}

void askRecordingCount(std::int32_t uid) {
  if (auto* soc = screensHost().socBiz()) soc->queryRecordCountForUser(uid);
}

std::optional<std::int32_t> storedRecordingCount(std::int32_t uid) {
  auto* files = screensHost().fileService();
  if (!files) return std::nullopt;
  const auto profile = files->getPersonProfile(uid);
  if (!profile) return std::nullopt;
  return profile->myRecordsCount;
}

// The recordings' social side as the Me screens ask it.
SocialPort socialPort() {
  SocialPort port;
  port.askCounts = [](std::int32_t uid) {
    if (auto* soc = screensHost().socBiz()) {
      soc->queryFollowCountForUser(uid);
      soc->queryFansCount(uid);
    }
  };
  port.storedCounts = [](std::int32_t uid) -> std::optional<SocialPort::Counts> {
    auto* files = screensHost().fileService();
    const auto profile = files ? files->getPersonProfile(uid) : std::nullopt;
    if (!profile) return std::nullopt;
    return SocialPort::Counts{profile->followCount, profile->fansCount};
  };
  port.followed = [](std::int32_t uid) -> std::optional<bool> {
    auto* soc = screensHost().socBiz();
    const auto answer = soc ? soc->isUserFollowed(uid) : 2;
    if (answer == 2) return std::nullopt;  // the account's follow list is on its way
    return answer == 0;
  };
  port.setFollowed = [](std::int32_t uid, bool follow) {
    auto* soc = screensHost().socBiz();
    if (!soc) return;
    if (follow) {
      soc->addFollow(uid);
    } else {
      soc->removeFollow(uid);
    }
  };
  return port;
}

// The small pages of the Me side, each closed through the facade.
template <class Page>
std::shared_ptr<ui::ViewController> makeMeSubPage(const ScreenInit&) {
  return std::make_shared<Page>(meFacade);
}

}  // namespace

void registerMeScreens(ScreenRegistry& registry) {
  registry.add("BuddyInfoViewController", [](const ScreenInit&) {
    return std::make_shared<BuddyInfoViewController>(
        BuddyInfoViewController::Services{BizClient::sharedInstance(), meFacade, isBuddyNow, ImBiz::shareImBiz(), placeName,
                                          listedUser, askRecordingCount, storedRecordingCount, socialPort()});
  });
  registry.add("AntiDisturbMainViewController", [](const ScreenInit&) {
    return std::make_shared<AntiDisturbMainViewController>(
        AntiDisturbMainViewController::Services{ImBiz::shareImBiz(), meFacade});
  });
  registry.add("PhotoAlbumViewController", [](const ScreenInit&) {
    PhotoAlbumViewController::Services services;
    services.biz = ImBiz::shareImBiz();
    services.client = BizClient::sharedInstance();
    services.store = [] { return DBCenter::installed(); };
    services.ownUid = signedInUid;
    services.facade = meFacade;
    return std::make_shared<PhotoAlbumViewController>(std::move(services));
  });
  registry.add("TakePictureViewController", [](const ScreenInit&) {
    TakePictureViewController::Services services;
    services.biz = ImBiz::shareImBiz();
    services.store = [] { return DBCenter::installed(); };
    services.ownUid = signedInUid;
    services.upload = [](const std::string& file) {
      return NetworkTaskMgr2::shareNetworkTaskMgr().addUploadPortraitTask(file, file,
                                                                          TakePictureViewController::kPortraitPictureId);
    };
    services.setOwnIcon = [](const std::string& file) {
      if (auto* delegate = AppDelegate::getStaticSwitchViewController()) delegate->setLoginUserIcon(file);
    };
    services.setOwnPortrait = [](const std::string& url, const std::string& file) {
      if (auto* delegate = AppDelegate::getStaticSwitchViewController()) delegate->setLoginUserPortrait(url, file);
    };
    services.facade = meFacade;
    return std::make_shared<TakePictureViewController>(std::move(services));
  });
  registry.add("RemarkViewController", [](const ScreenInit&) {
    RemarkViewController::Services services;
    services.biz = ImBiz::shareImBiz();
    services.store = [] { return DBCenter::installed(); };
    services.shownUser = [](std::int32_t uid) -> std::shared_ptr<DBTUser_UI> {
      auto* delegate = AppDelegate::getStaticSwitchViewController();
      return delegate ? delegate->userInfo().getUserByUID(uid) : nullptr;
    };
    services.facade = meFacade;
    return std::make_shared<RemarkViewController>(std::move(services));
  });
  registry.add("MySettingController", [](const ScreenInit&) {
    MySettingController::Services services;
    services.storedRow = [](std::int32_t uid) -> std::optional<DBTUser> {
      auto store = DBCenter::installed();
      return store ? store->GetUserByUid(uid) : std::nullopt;
    };
    services.upload = [](const DBTUser& row) {
      auto* delegate = AppDelegate::getStaticSwitchViewController();
      auto biz = ImBiz::shareImBiz();
      if (!delegate || !biz) return false;
      return delegate->userInfo().uploadInfoToServer(DBTUser_UI(row, std::nullopt, *biz));
    };
    services.facade = meFacade;
    return std::make_shared<MySettingController>(std::move(services));
  });
  registry.add("SelfSettingViewController", [](const ScreenInit&) {
    SelfSettingViewController::Services services;
    services.biz = ImBiz::shareImBiz();
    services.facade = meFacade;
    services.regSwitchUser = [](std::int32_t uid) { HttpStatisticUtil::Share()->regSwitchUser(uid); };
    services.userLoggingOut = [] {
      auto* delegate = AppDelegate::getStaticSwitchViewController();
      if (!delegate) return false;
      const auto model = channel::CurrentChannelInfo::sharePtr();
      const bool inChannel = model->topSid() != 0;
      delegate->userLogoutSuccess();
      return inChannel;
    };
    services.askRecordingCount = askRecordingCount;
    services.social = socialPort();
    return std::make_shared<SelfSettingViewController>(std::move(services));
  });
  registry.add("AboutViewController", makeMeSubPage<AboutViewController>);
  registry.add("SeleterGenderViewController", makeMeSubPage<SeleterGenderViewController>);
  registry.add("SetPushViewController", makeMeSubPage<SetPushViewController>);
  registry.add("AntiDisturbLowestExpViewController", makeMeSubPage<AntiDisturbLowestExpViewController>);
  registry.add("AntiDisturbQuestionViewController", makeMeSubPage<AntiDisturbQuestionViewController>);
  registry.add("FeedbackController", [](const ScreenInit&) {
    FeedbackController::Actions actions;
    actions.upload = [](const std::string& text, bool attachLog) {
      Utils::uploadLogFile(text, /*showAlertToUser=*/true, attachLog, /*uploadDB=*/false);
    };
    actions.reportRecording = [](std::int64_t recordingId, const std::string& reason) {
      if (auto* soc = screensHost().socBiz()) soc->reportBadRecording(static_cast<std::uint64_t>(recordingId), reason);
    };
    actions.pop = [] {
      if (auto* f = meFacade()) f->popAndShowViewFromStack();
    };
    return std::make_shared<FeedbackController>(std::move(actions));
  });
}

}  // namespace zorva::app
