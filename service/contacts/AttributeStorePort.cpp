#include "service/contacts/AttributeStorePort.h"

#include "service/contacts/MUser.h"

namespace zorva {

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
