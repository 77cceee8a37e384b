#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Value.h"
#include "store/channel/TextInPubType.h"

namespace zorva {

class DBCenter;
struct DBTUser;
struct DBTSubchannel;
struct ChannelRole;

// What the store asks of the layers above it (the messaging core, the screens' caches, the channel
// model, the media files). Every store is made with its port; the shared stores, made on first use
// before the application's start-up, hold a DetachedStorePort until the start-up installs its own.
class StorePort {
 public:
  virtual ~StorePort() = default;

  // Messaging core requests.
  virtual void queryUserPortrait(const std::vector<std::int32_t>& uids) = 0;
  virtual void queryAllSubChannels() = 0;
  virtual void queryChannelOnlineCount(std::int32_t sid) = 0;

  // Written at every open of an account database: the fixed contacts and the basketball list.
  virtual void initFixedContacts(DBCenter& store) = 0;
  virtual void reloadBasketballList() = 0;

  // The shell's user cache: a summary field of a cached user changed.
  virtual void userSummaryChanged(std::int32_t uid, const std::optional<std::int32_t>& timestamp,
                                  const std::optional<std::string>& latestMessage,
                                  const std::optional<std::int32_t>& unreadCount) = 0;

  // Removes the cached pictures and voice notes named in a message's markup.
  virtual void removeRelatedMediaFileForMsg(const std::string& text);

  // The current channel model.
  virtual std::int32_t currentTopSid() const = 0;
  virtual std::int32_t currentSid() const = 0;
  virtual std::int32_t currentTopAsid() const = 0;
  // The role mapping of the channel side; by default the role stored for the sub-channel.
  virtual std::int32_t getRealRoleNew(const ChannelRole& role, std::int32_t sid, std::int32_t topSid,
                                      std::int32_t topAsid);

  // The attribute store: in-memory and user-defaults attributes.
  virtual std::optional<Value> getAttr(const std::string& key) const = 0;
  virtual void setAttr(const std::string& key, const Value& value) = 0;
  virtual void setAppAttr(const std::string& key, const Value& value) = 0;
  virtual void removeAppAttr(const std::string& key) = 0;
  // Writes the user-defaults attributes to disk now, so that they outlive an abnormal end.
  virtual void synchronize() = 0;
  // The login progress text ("NewLoginProgressText") in the attribute store.
  virtual void setNewLoginProgressText(const std::string& text) = 0;
  // The channel tab's status title.
  virtual void setNewStatusTitle(const std::string& text) = 0;

  // The room controller, when one is open: a public text line of the channel (nothing without a room).
  virtual void pubTextFromServer(const TextInPubType& line) = 0;
  // Is the running login a guest login.
  virtual bool isGuest() const = 0;
};

// The stand-in the shared stores hold from their first use until the application's start-up installs
// its port, and the port of stores that serve no screens (the screen pictures' stores): nothing above
// it to ask or tell, no attributes, no channel, no guest. The program's start-up check reports a
// shared store still holding it.
class DetachedStorePort final : public StorePort {
 public:
  void queryUserPortrait(const std::vector<std::int32_t>&) override {}
  void queryAllSubChannels() override {}
  void queryChannelOnlineCount(std::int32_t) override {}
  void initFixedContacts(DBCenter&) override {}
  void reloadBasketballList() override {}
  void userSummaryChanged(std::int32_t, const std::optional<std::int32_t>&, const std::optional<std::string>&,
                          const std::optional<std::int32_t>&) override {}
  std::int32_t currentTopSid() const override { return 0; }
  std::int32_t currentSid() const override { return 0; }
  std::int32_t currentTopAsid() const override { return 0; }
  std::optional<Value> getAttr(const std::string&) const override { return std::nullopt; }
  void setAttr(const std::string&, const Value&) override {}
  void setAppAttr(const std::string&, const Value&) override {}
  void removeAppAttr(const std::string&) override {}
  void synchronize() override {}
  void setNewLoginProgressText(const std::string&) override {}
  void setNewStatusTitle(const std::string&) override {}
  void pubTextFromServer(const TextInPubType&) override {}
  bool isGuest() const override { return false; }
};

// The port a store is given, refused when there is none: a store never guesses what is above it.
inline std::shared_ptr<StorePort> requiredStorePort(std::shared_ptr<StorePort> port, const char* store) {
  if (!port) throw std::invalid_argument(std::string(store) + " needs its store port");
  return port;
}

}  // namespace zorva
