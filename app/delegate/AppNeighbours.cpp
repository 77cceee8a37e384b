#include "app/delegate/AppNeighbours.h"

#include "channel/call/PhoneCallService.h"
#include "channel/directory/ChannelNavController.h"
#include "foundation/transfer/FeedbackUpload.h"
#include "media/client/AudioMgr.h"
#include "service/contacts/MUser.h"
#include "service/statistics/HttpStatisticUtil.h"

namespace zorva::app {

ProgramNeighbours::ProgramNeighbours(std::shared_ptr<HttpStatisticUtil> statistics,
                                     std::shared_ptr<media::AudioMgr> audio)
    : statistics_(statistics ? std::move(statistics) : HttpStatisticUtil::Share()), audio_(std::move(audio)) {}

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

void ProgramNeighbours::clearCallAllowedPeer() {
  if (auto calls = channel::PhoneCallService::installed()) calls->setMAllowedPeerId(0);
}

void ProgramNeighbours::channelFrameChanged() {
  if (const auto nav = channel::ChannelNavController::installed()) nav->frameHasBeenChangedSize();
}

void ProgramNeighbours::initAudio() {
  if (audio_) audio_->initAudio();
}

void ProgramNeighbours::audioEnterBackground() {
  if (audio_) audio_->enterBackground();
}

void ProgramNeighbours::audioEnterForeground() {
  if (audio_) audio_->enterForeground();
}

void ProgramNeighbours::clearAudio() {
  if (audio_) audio_->clearAudio();
}

void ProgramNeighbours::channelLoginUserChanged() {
  if (auto nav = channel::ChannelNavController::installed()) nav->changeLoginUserSuccess();
}

// The user logs the account out (switching account): its channel is left as on the service's
// logout, and forgotten, so that neither the guest who follows nor the account's next login is
// taken back into its room.
void ProgramNeighbours::channelUserLoggedOut() {
  if (auto nav = channel::ChannelNavController::installed()) nav->leaveWithAccount();
}

}  // namespace zorva::app
