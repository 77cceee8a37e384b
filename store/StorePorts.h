#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Value.h"

namespace zorva {

class DBCenter;
struct DBTUser;
struct DBTSubchannel;
struct ChannelRole;

// What the store asks of the layers above it (the messaging core, the screens' caches, the channel
// model, the media files). Every call has a no-op default; the application installs the real one.
class StorePort {
 public:
  virtual ~StorePort() = default;

  // Messaging core requests.
  virtual void queryUserPortrait(const std::vector<std::int32_t>& /*uids*/) {}
  virtual void queryAllSubChannels() {}
  virtual void queryChannelOnlineCount(std::int32_t /*sid*/) {}

  // Written at every open of an account database: the fixed contacts and the basketball list.
  virtual void initFixedContacts(DBCenter& /*store*/) {}
  virtual void reloadBasketballList() {}

  // The shell's user cache: a summary field of a cached user changed.
  virtual void userSummaryChanged(std::int32_t /*uid*/, const std::optional<std::int32_t>& /*timestamp*/,
                                  const std::optional<std::string>& /*latestMessage*/,
                                  const std::optional<std::int32_t>& /*unreadCount*/) {}

  // Removes the cached pictures and voice notes named in a message's markup.
  virtual void removeRelatedMediaFileForMsg(const std::string& text);

  // The current channel model.
  virtual std::int32_t currentTopSid() const { return 0; }
  virtual std::int32_t currentSid() const { return 0; }
  virtual std::int32_t currentTopAsid() const { return 0; }
  // The role mapping of the channel side; by default the role stored for the sub-channel.
  virtual std::int32_t getRealRoleNew(const ChannelRole& role, std::int32_t sid, std::int32_t topSid,
                                      std::int32_t topAsid);

  // The attribute store: in-memory and user-defaults attributes.
  virtual std::optional<Value> getAttr(const std::string& /*key*/) const { return std::nullopt; }
  virtual void setAttr(const std::string& /*key*/, const Value& /*value*/) {}
  virtual void setAppAttr(const std::string& /*key*/, const Value& /*value*/) {}
  virtual void removeAppAttr(const std::string& /*key*/) {}
  // The login progress text ("NewLoginProgressText") in the attribute store.
  virtual void setNewLoginProgressText(const std::string& /*text*/) {}
  // The channel tab's status title.
  virtual void setNewStatusTitle(const std::string& /*text*/) {}

  // The room controller: a public text line of the channel.
  virtual void pubTextFromServer(const std::string& /*text*/, std::int32_t /*type*/) {}
  // Is the running login a guest login.
  virtual bool isGuest() const { return false; }
};

}  // namespace zorva
