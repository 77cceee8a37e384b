#pragma once

#include <cstdint>
#include <memory>

#include "service/biz/BizUpwardPorts.h"
#include "service/incoming/IncomingPorts.h"
#include "service/statistics/HttpStatisticUtil.h"

namespace zorva {

// The messaging core's statistics calls, as the application delegate makes them: the device
// information after an IM login, the login report and the removed buddy. The application's
// delegate derives from this over the bare port (it fills the rest).
template <class Delegate = ZorvaIPhoneAppDelegate>
class StatisticReportingAppDelegate : public Delegate {
 public:
  explicit StatisticReportingAppDelegate(std::shared_ptr<HttpStatisticUtil> statistics)
      : statistics_(std::move(statistics)) {}

  void uploadDeviceInfoWhenLogin(std::int32_t uid) override { statistics_->uploadDeviceInfoWhenLogin(uid); }
  void loginInfo(std::int64_t exchangeKeyTime, std::int32_t proxyLoginTime, std::int32_t imLoginTime,
                 std::int32_t sjp, std::int32_t loginType) override {
    statistics_->loginInfo(exchangeKeyTime, proxyLoginTime, imLoginTime, sjp, loginType);
  }
  void delFriend(std::int32_t /*uid*/) override { statistics_->delFriend(); }

 private:
  std::shared_ptr<HttpStatisticUtil> statistics_;
};

// The messaging core's statistics calls through its shell: buddy requests, number look-ups and the
// login report after every server failed. The application's shell derives from this over the bare
// port (it fills the rest); a core without screens may take it over the DetachedShell.
template <class Shell = BizShellPort>
class StatisticReportingShell : public Shell {
 public:
  explicit StatisticReportingShell(std::shared_ptr<HttpStatisticUtil> statistics)
      : statistics_(std::move(statistics)) {}

  void addFriend(std::int32_t uid, std::int32_t type) override { statistics_->addFriend(uid, type); }
  void searchFriend() override { statistics_->searchFriend(); }
  void loginInfo(std::int64_t keyExchangeTime, std::int32_t proxyLoginTime, std::int32_t imLoginTime,
                 std::int32_t error, std::int32_t loginType) override {
    statistics_->loginInfo(keyExchangeTime, proxyLoginTime, imLoginTime, error, loginType);
  }

 private:
  std::shared_ptr<HttpStatisticUtil> statistics_;
};

}  // namespace zorva
