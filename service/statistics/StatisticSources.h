#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/Value.h"

namespace zorva {

class ImBiz;

// What the usage statistics read of the running client, and the service link they send statistics
// messages on. Called from the reporting thread (main loop, transfer workers, the core's queue).
class StatisticSources {
 public:
  virtual ~StatisticSources() = default;
  // The own account's uid; 0 when no account is loaded.
  virtual std::int32_t ownUid() const = 0;
  // The device identity ("imei").
  virtual std::string macAddress() const = 0;
  virtual std::string deviceDisplayName() const = 0;
  // The carrier's name in its short English form; none without a carrier.
  virtual std::optional<std::string> carrierName() const = 0;
  virtual bool isGuest() const = 0;
  virtual bool registeredByPhone() const = 0;
  // The network type recorded when the service link connected: 0 none, 1 Wi-Fi, 2 cellular.
  virtual int netMediaType() const = 0;
  // The service proxy the link is connected to; none without a link.
  virtual std::optional<std::string> frontIp() const = 0;
  // The login name given to the last login.
  virtual std::optional<std::string> loginName() const = 0;
  virtual std::string bundleVersion() const = 0;
  // The channel statistics the voice facade gathered since the last call; none outside a channel.
  virtual std::optional<std::string> channelStatString() = 0;
  // Sends one statistics message on the service link; nothing happens without a link.
  virtual void sendStatMsg(const Value& report) = 0;
};

// The sources of the client: the accounts store, the device helpers, the carrier facts and the
// messaging core (the shared one unless one is given; a given core is not kept alive, since the
// core's shell may hold the reporter that holds these sources). The channel statistics come from
// the one reader of the process, which the start-up installs with the voice facade and takes away
// with it; without one there are none.
class ClientStatisticSources : public StatisticSources {
 public:
  using ChannelStatReader = std::function<std::optional<std::string>()>;

  explicit ClientStatisticSources(std::shared_ptr<ImBiz> biz = nullptr);

  static void setChannelStatReader(ChannelStatReader reader);
  static bool hasChannelStatReader();

  std::int32_t ownUid() const override;
  std::string macAddress() const override;
  std::string deviceDisplayName() const override;
  std::optional<std::string> carrierName() const override;
  bool isGuest() const override;
  bool registeredByPhone() const override;
  int netMediaType() const override;
  std::optional<std::string> frontIp() const override;
  std::optional<std::string> loginName() const override;
  std::string bundleVersion() const override;
  std::optional<std::string> channelStatString() override;
  void sendStatMsg(const Value& report) override;

 private:
  std::shared_ptr<ImBiz> biz() const;

  bool ownBiz_ = false;
  std::weak_ptr<ImBiz> biz_;
};

}  // namespace zorva
