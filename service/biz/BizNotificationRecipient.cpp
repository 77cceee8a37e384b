#include "service/biz/BizNotificationRecipient.h"

#include "platform/RunLoop.h"

namespace zorva {

void BizNotificationRecipient::setDelegatetion(const std::shared_ptr<Delegate>& delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = delegate;
  identity_ = delegate.get();
}

std::shared_ptr<BizNotificationRecipient::Delegate> BizNotificationRecipient::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_.lock();
}

bool BizNotificationRecipient::isDelegate(const Delegate* listener) const {
  std::lock_guard lock(mutex_);
  return identity_ == listener;
}

void BizNotificationRecipient::addProtocol(std::int32_t uri) {
  std::lock_guard lock(mutex_);
  if (!myProtocolSet_) myProtocolSet_.emplace();
  myProtocolSet_->insert(uri);
}

void BizNotificationRecipient::removeProtocol(std::int32_t uri) {
  std::weak_ptr<BizNotificationRecipient> weak = weak_from_this();
  RunLoop::current().post([weak, uri] {
    auto self = weak.lock();
    if (!self) return;
    std::lock_guard lock(self->mutex_);
    if (self->myProtocolSet_) self->myProtocolSet_->erase(uri);
  });
}

bool BizNotificationRecipient::IsListenAnyProtocol() const {
  std::lock_guard lock(mutex_);
  return myProtocolSet_ && !myProtocolSet_->empty();
}

bool BizNotificationRecipient::listensTo(std::int32_t uri) const {
  std::lock_guard lock(mutex_);
  return myProtocolSet_ && myProtocolSet_->count(uri) > 0;
}

void BizNotificationRecipient::dispachNotification(const NotificationTaskData& task) {
  dispachNotification(task.result, task.uri, task.dataArray);
}

void BizNotificationRecipient::dispachNotification(std::int32_t result, std::int32_t uri, const BizDataArray& data) {
  if (!listensTo(uri)) return;
  if (auto listener = delegate()) listener->BizNotificationToUI(result, uri, data);
}

void BizNotificationRecipient::dispatchEvent(std::int32_t code) {
  if (auto listener = delegate()) listener->serviceEventNotificationHandler(code);
}

void BizNotificationRecipient::dispatchEventIntParam(std::int32_t code, std::int32_t value, const Value* dict) {
  if (auto listener = delegate()) listener->serviceEventNotificationHandlerIntParam(code, value, dict);
}

}  // namespace zorva
