#include "service/statistics/StatisticSources.h"

#include "foundation/device/AccountHelpers.h"
#include "foundation/device/DeviceInfo.h"
#include "foundation/device/InterfaceHelpers.h"
#include "foundation/net/nettype.h"
#include "service/biz/ImBiz.h"
#include "store/accounts/DBMyInfo.h"

namespace zorva {

namespace {

// The process's channel statistics reader: set and read from any thread.
std::mutex readerMutex;
ClientStatisticSources::ChannelStatReader channelStatReader;

}  // namespace

ClientStatisticSources::ClientStatisticSources(std::shared_ptr<ImBiz> biz) : ownBiz_(biz != nullptr), biz_(biz) {}

std::shared_ptr<ImBiz> ClientStatisticSources::biz() const { return ownBiz_ ? biz_.lock() : ImBiz::shareImBiz(); }

void ClientStatisticSources::setChannelStatReader(ChannelStatReader reader) {
  std::lock_guard lock(readerMutex);
  channelStatReader = std::move(reader);
}

bool ClientStatisticSources::hasChannelStatReader() {
  std::lock_guard lock(readerMutex);
  return static_cast<bool>(channelStatReader);
}

std::int32_t ClientStatisticSources::ownUid() const {
  return DBMyInfo::sharedUid();
}

std::string ClientStatisticSources::macAddress() const { return Utils::getMacAddress(); }

std::string ClientStatisticSources::deviceDisplayName() const { return Utils::getDeviceDisplayName(); }

std::optional<std::string> ClientStatisticSources::carrierName() const {
  const auto name = nettype::SPName();
  if (!name) return std::nullopt;
  return nettype::spNameInEnglishFor(name);
}

bool ClientStatisticSources::isGuest() const {
  const auto core = biz();
  return core && core->state.is_guest;
}

bool ClientStatisticSources::registeredByPhone() const { return Utils::isAccountRegisteredByPhone(); }

int ClientStatisticSources::netMediaType() const {
  const auto core = biz();
  return core ? core->state.netMediaType : 0;
}

std::optional<std::string> ClientStatisticSources::frontIp() const {
  const auto core = biz();
  return core ? core->getFrontIp() : std::nullopt;
}

std::optional<std::string> ClientStatisticSources::loginName() const {
  const auto core = biz();
  return core ? core->userName : std::nullopt;
}

std::string ClientStatisticSources::bundleVersion() const {
  return Utils::bundleVersion();
}

std::optional<std::string> ClientStatisticSources::channelStatString() {
  ChannelStatReader reader;
  {
    std::lock_guard lock(readerMutex);
    reader = channelStatReader;
  }
  return reader ? reader() : std::nullopt;
}

void ClientStatisticSources::sendStatMsg(const Value& report) {
  if (const auto core = biz()) core->sendStatMsg(report);
}

}  // namespace zorva
