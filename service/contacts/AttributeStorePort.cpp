#include "service/contacts/AttributeStorePort.h"

#include "service/contacts/MUser.h"

namespace zorva {

std::optional<Value> AttributeStorePort::getAttr(const std::string& key) const {
  const auto user = MUser::sharedUser();
  if (const auto held = user->attr(key)) {
    if (const auto* value = std::any_cast<Value>(&*held)) return *value;
  }
  return user->appAttr(key);
}

void AttributeStorePort::setAttr(const std::string& key, const Value& value) { MUser::sharedUser()->setAttr(value, key); }

void AttributeStorePort::setAppAttr(const std::string& key, const Value& value) {
  MUser::sharedUser()->setAppAttr(value, key);
}

void AttributeStorePort::removeAppAttr(const std::string& key) { MUser::sharedUser()->removeAppAttr(key); }
void AttributeStorePort::synchronize() { MUser::sharedUser()->synchronize(); }

void AttributeStorePort::setNewLoginProgressText(const std::string& text) {
  MUser::sharedUser()->setNewLoginProgressText(text);
}

void AttributeStorePort::setNewStatusTitle(const std::string& text) {
  const auto value = MUser::sharedUser()->attr(kChannelNavAttr);
  if (!value) return;
  if (const auto* tab = std::any_cast<std::shared_ptr<ChannelTabTitle>>(&*value); tab && *tab)
    (*tab)->setNewStatusTitle(text);
}

}  // namespace zorva
