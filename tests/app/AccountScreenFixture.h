#pragma once

// The account screens' test bench: a headless UI on the manual clock, and the messaging core with
// its real dispatch table over a recording network centre, so a test reads the requests the
// screens make and feeds the service's answers through the core's own road. A real account
// database and accounts database in a temporary folder; toasts recorded.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/net/Reachability.h"
#include "foundation/net/ReachabilitySource.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ModalPanel.h"
#include "platform/ui/Toaster.h"
#include "service/biz/ImBiz.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "tests/app/AppTestSupport.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/service/support/BizTestSupport.h"

namespace zorva::app::test {

class CoreShell : public DetachedShell {
 public:
  void showBad(const std::string& text) override { toasts.push_back(text); }
  std::vector<std::string> toasts;
};

// The fake centre records the account operations that go out on a fresh link.
using AccountNetCenter = testing::FakeNetCenter;

class AccountScreenTest : public ui::test::UiFixture {
 protected:
  AccountScreenTest() {
    RunLoop::setMain(loop.get());
    ReachabilitySource::setFactory(
        [](const ReachabilityTarget&) { return std::make_unique<FixedRoute>(ReachabilityFlag::kReachable); });
    biz = std::make_shared<ImBiz>(*loop, net);
    biz->setNetworkProbeUrl("http://127.0.0.1:9/");
    biz->setShell(shell);
    biz->isBooting = false;
    biz->setIncomingHandler(std::make_shared<ImReceivedPakHandler>(*biz, IncomingServices{}));
    ImBiz::setShared(biz);
    ui::Toaster::setShared(toaster);
    store.info->InitAndCopy();
  }
  ~AccountScreenTest() override {
    ui::ModalPanel::releaseAll();
    drain();
    ImBiz::reset();
    biz.reset();
    ui::Toaster::setShared(nullptr);
    ReachabilitySource::setFactory(nullptr);
    RunLoop::setMain(nullptr);
  }

  // Hands the envelope to the core as the link would and runs until the listeners heard it.
  void arrive(pb::ZProto envelope) {
    biz->ProtocolPakArrived(std::move(envelope));
    drain();
  }
  void drain() {
    loop->runUntil([&] { return biz->taskQueue().operationCount() == 0; }, std::chrono::seconds(5));
    driver.settle();
  }
  void signIn(const std::string& passport = "13800138000a") {
    biz->state.loginedSuccess = true;
    biz->passportValue = passport;
  }
  std::vector<std::string> warnings() const {
    std::vector<std::string> texts;
    for (const auto& [kind, text] : toaster->shown)
      if (kind == ui::ToastKind::Warning) texts.push_back(text);
    return texts;
  }
  std::optional<std::string> lastToast(ui::ToastKind kind) const {
    for (auto it = toaster->shown.rbegin(); it != toaster->shown.rend(); ++it)
      if (it->first == kind) return it->second;
    return std::nullopt;
  }
  std::vector<std::string> alertTitles() const {
    std::vector<std::string> titles;
    for (auto* alert : driver.alerts()) titles.push_back(alert->title());
    return titles;
  }

  testing::TestStore store{"13800138000"};
  std::shared_ptr<AccountNetCenter> net = std::make_shared<AccountNetCenter>();
  std::shared_ptr<CoreShell> shell = std::make_shared<CoreShell>();
  std::shared_ptr<RecordingToaster> toaster = std::make_shared<RecordingToaster>();
  std::shared_ptr<ImBiz> biz;
};

}  // namespace zorva::app::test
