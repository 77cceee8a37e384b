#include "app/delegate/AppNeighbours.h"

#include "channel/directory/ChannelNavController.h"
#include "foundation/transfer/FeedbackUpload.h"
#include "service/contacts/MUser.h"
#include "service/statistics/HttpStatisticUtil.h"

namespace zorva::app {

ProgramNeighbours::ProgramNeighbours(std::shared_ptr<HttpStatisticUtil> statistics)
    : statistics_(statistics ? std::move(statistics) : HttpStatisticUtil::Share()) {}

void ProgramNeighbours::sendStatistic(AppStatistic event) {
  switch (event) {
    case AppStatistic::AppCrash:
      statistics_->appCrash();
      return;
    case AppStatistic::AppStart:
      statistics_->appStart();
      return;
    case AppStatistic::Update:
      statistics_->update();
      return;
    case AppStatistic::ExitZorva:
      statistics_->exitZorva();
      return;
  }
}

void ProgramNeighbours::uploadLog(const std::string& tag) {
  Utils::uploadLogFile(tag, /*showAlertToUser=*/false, /*attachLog=*/true, /*uploadDB=*/false);
}

void ProgramNeighbours::cleanDataWhenVersionIsNotEqual() {
  auto user = MUser::sharedUser();
  user->checkHighKeywordVersion();
  channel::ChannelCategoryLists::cleanDataWhenVersionIsNotEqual(*user, channel::directoryHostSetting());
}

void ProgramNeighbours::channelLoginUserChanged() {
  if (auto nav = channel::ChannelNavController::installed()) nav->changeLoginUserSuccess();
}

void ProgramNeighbours::channelUserLoggedOut() {
  if (auto nav = channel::ChannelNavController::installed()) nav->userLogoutSuccess();
}

}  // namespace zorva::app
