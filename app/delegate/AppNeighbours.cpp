#include "app/delegate/AppNeighbours.h"

#include "foundation/transfer/FeedbackUpload.h"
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

}  // namespace zorva::app
