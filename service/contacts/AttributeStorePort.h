#pragma once

#include <memory>
#include <string>

#include "store/StorePorts.h"

namespace zorva {

// What the channel tab's navigator, kept as the in-memory attribute "channelNav_obj", answers:
// the status title of the channel directory screen.
class ChannelTabTitle {
 public:
  virtual ~ChannelTabTitle() = default;
  virtual void setNewStatusTitle(const std::string& text) = 0;
};

// The store's port onto the attribute store (MUser) and the channel tab it finds there.
class AttributeStorePort : public StorePort {
 public:
  static constexpr const char* kChannelNavAttr = "channelNav_obj";

  // The in-memory attribute when it holds a value, else the user-defaults attribute.
  std::optional<Value> getAttr(const std::string& key) const override;
  void setAttr(const std::string& key, const Value& value) override;
  void setAppAttr(const std::string& key, const Value& value) override;
  void removeAppAttr(const std::string& key) override;
  void synchronize() override;
  void setNewLoginProgressText(const std::string& text) override;
  // Nothing happens while no channel tab is registered.
  void setNewStatusTitle(const std::string& text) override;
};

}  // namespace zorva
