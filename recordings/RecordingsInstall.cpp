#include "recordings/RecordingsInstall.h"

#include "foundation/device/InterfaceHelpers.h"
#include "foundation/files/MediaFiles.h"
#include "platform/Files.h"
#include "recordings/SocReceivedPakHandler.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/MUser.h"
#include "store/accounts/DBMyInfo.h"
#include "widgets/AlertWindow.h"

namespace zorva {
namespace {

std::int32_t ownUid() {
  auto info = DBMyInfo::ShareDBCenter();
  return info ? info->uid() : 0;
}

}  // namespace

bool ImBizSocHost::loginedSuccess() const {
  auto biz = biz_.lock();
  return biz && biz->state.loginedSuccess;
}

bool ImBizSocHost::isGuest() const {
  auto biz = biz_.lock();
  return biz && biz->state.is_guest;
}

std::int32_t ImBizSocHost::myUid() const { return ownUid(); }

void ImBizSocHost::sendDataWithEncrypt(std::string payload) {
  if (auto biz = biz_.lock()) biz->send(std::move(payload), false);
}

void ImBizSocHost::playVibrate() { Utils::playVibrate(); }

std::shared_ptr<SocBiz> installRecordings(const std::shared_ptr<ImBiz>& biz) {
  FileService::Environment environment;
  environment.documents = AppFolders::shared().documents();
  environment.myUid = ownUid;
  environment.myImid = [] {
    auto info = DBMyInfo::ShareDBCenter();
    return info ? info->imid() : 0;
  };
  environment.titleFilter = [](const std::string& title) -> std::optional<std::string> {
    auto user = MUser::sharedUser();
    if (!user) return std::nullopt;
    return user->filteredOriginalString(title);
  };
  environment.tempPerformFile = Utils::getTempAudioFilePath();
  auto files = std::make_shared<FileService>(std::move(environment));
  FileService::setShared(files);

  auto soc = SocBiz::create(std::make_shared<ImBizSocHost>(biz), biz->mainLoop(), files);
  soc->setPackHandler(std::make_shared<SocReceivedPakHandler>(soc, files, biz->mainLoop(), [](bool ok) {
    if (ok)
      ui::AlertWindow::shareAlert()->showOK("举报成功，谢谢支持");
    else
      ui::AlertWindow::shareAlert()->showWarning("举报失改，请重试");
  }));
  biz->setSocBiz(soc);
  return soc;
}

}  // namespace zorva
