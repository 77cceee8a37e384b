#include "app/program/ProgramStartup.h"

#include "app/DeploymentSettings.h"
#include "app/ProgramStart.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "platform/Files.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Image.h"
#include "service/contacts/MUser.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/localpeers/LocalPeers.h"

namespace zorva::app {

std::unique_ptr<ProgramStartup> ProgramStartup::start(const Options& options, std::string& error) {
  prepareProgram();
  std::unique_ptr<ProgramStartup> startup(new ProgramStartup);
  startup->service_ = options.service;
  // The deployment hosts of the settings; a named service's host stands in for those not set.
  const std::string namedHost = options.service.port == 0 ? std::string() : options.service.address;
  installDeploymentSettings(UserDefaults::standard(), namedHost);
  if (options.service.port == 0) {
    // The embedded peers on loopback: the service answers the key exchange, the logins, the buddy
    // list, channel joins (naming the media proxy peer) and a small world of users, a group,
    // channels and recordings; the media proxy carries the channels' voice.
    startup->world_ = localpeers::EmbeddedWorld::start({options.account, options.password, AppFolders::shared().caches()});
    if (!startup->world_) {
      error = "cannot start the local peers";
      return nullptr;
    }
    startup->service_ = {localpeers::EmbeddedWorld::address(), startup->world_->servicePort()};
    Utils::logf(LogModule::kService, LogLevel::kInfo, "local service peer on {}:{}", startup->service_.address,
                startup->service_.port);
    useEmbeddedWorldHosts(startup->world_->peers().directoryUrl(), startup->world_->registrationPage());
  }
  // The sensitive-word list, for every mode: the kept file at once, a newer one from the list's host
  // in the background. Public text in a channel is shown, and reported without a window, through it.
  MUser::sharedUser()->checkFilter();
  ui::Image::setDisplayScale(options.scale);
  return startup;
}

ProgramStartup::~ProgramStartup() {
  TransferSettings::setShared(nullptr);
  StatisticsSettings::setShared(nullptr);
  if (!world_) return;
  world_.reset();
  useEmbeddedWorldHosts({}, {});
}

localpeers::LocalPeers* ProgramStartup::peers() { return world_ ? &world_->peers() : nullptr; }

}  // namespace zorva::app
