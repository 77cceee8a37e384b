#pragma once

// The attribute store's port with nothing else above the store: for fixtures whose store serves
// the attributes and the channel tab's title but no messaging core, buddy cache or channel.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "service/contacts/AttributeStorePort.h"

namespace zorva::test {

class AttributeOnlyStorePort : public AttributeStorePort {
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
  void pubTextFromServer(const TextInPubType&) override {}
  bool isGuest() const override { return false; }
};

}  // namespace zorva::test
