#include "service/biz/DemoSession.h"

#include <fmt/format.h>

#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "platform/RunLoop.h"
#include "service/biz/FileMsgHandlerStarter.h"
#include "service/biz/ImBiz.h"
#include "service/biz/ImBizNetBridge.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"

namespace zorva {
namespace {

class NoLookup : public HostResolver {
 public:
  std::optional<std::vector<std::string>> resolve(const std::string&) override { return std::nullopt; }
};

class BuddyListListener : public ImBizNotificationToUIDelegate {
 public:
  void BizNotificationToUI(std::int32_t, std::int32_t uri, const BizDataArray&) override {
    if (uri == pb::ZProto_TypeImBuddyList) heard = true;
  }
  bool heard = false;
};

}  // namespace

std::shared_ptr<ImBizNetBridge> installFixedAddressBridge(ImBiz& biz, const std::string& address, std::uint16_t port) {
  ImBizNetBridge::Options options;
  options.settings.useGateway = false;
  options.settings.fallbackList1 = {address};
  options.settings.fallbackList2.clear();
  options.settings.portBase = port;
  options.settings.portCount = 1;
  options.resolver = std::make_shared<NoLookup>();
  return ImBizNetBridge::install(biz, options);
}

DemoLoginResult runDemoLogin(RunLoop& mainLoop, const std::string& address, std::uint16_t port,
                             const std::string& account, const std::string& password,
                             std::chrono::milliseconds timeout) {
  DemoLoginResult result;
  auto store = DBCenter::ShareDBCenter();
  if (!store->InitAndCopyDBFile(DBCenter::kTemplateName, account)) {
    Utils::logf(LogModule::kLogin, LogLevel::kError, "cannot open the account database of {}", account);
    return result;
  }
  auto biz = std::make_shared<ImBiz>(mainLoop);
  auto bridge = installFixedAddressBridge(*biz, address, port);
  IncomingServices services;
  services.fileMsg = std::make_shared<FileMsgHandlerStarter>(*biz);
  biz->setIncomingHandler(std::make_shared<ImReceivedPakHandler>(*biz, services));
  auto listener = std::make_shared<BuddyListListener>();
  biz->addProtocolListener(listener, {pb::ZProto_TypeImBuddyList});

  biz->login(account, password);
  mainLoop.runUntil([&] { return listener->heard; }, timeout);
  result.loggedIn = biz->state.loginedSuccess;
  for (const auto& buddy : store->GetAllFriends()) result.buddies.push_back(buddy.uid);
  std::string uids;
  for (auto uid : result.buddies) uids += fmt::format(" {}", uid);
  if (listener->heard)
    Utils::logf(LogModule::kUserList, LogLevel::kInfo, "buddy list received: {} buddies:{}", result.buddies.size(), uids);
  else
    Utils::log(LogModule::kUserList, LogLevel::kWarning, "no buddy list received");

  biz->logout();
  mainLoop.runUntil([&] { return biz->taskQueue().operationCount() == 0; }, std::chrono::seconds(5));
  mainLoop.runUntilIdle();
  return result;
}

}  // namespace zorva
