#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "service/biz/ImBizNotificationToUIDelegate.h"

namespace zorva {

// One registered listener and the uri kinds it listens to. The listener is not kept alive by the
// registry; a delivery holds it for the length of one call. The uri set is locked internally, so
// it may be read on the main thread while another thread widens it.
class BizNotificationRecipient : public std::enable_shared_from_this<BizNotificationRecipient> {
 public:
  using Delegate = ImBizNotificationToUIDelegate;

  explicit BizNotificationRecipient(const std::shared_ptr<Delegate>& delegate)
      : delegate_(delegate), identity_(delegate.get()) {}

  void setDelegatetion(const std::shared_ptr<Delegate>& delegate);
  // The listener, or null when it has gone.
  std::shared_ptr<Delegate> delegate() const;
  bool isDelegate(const Delegate* listener) const;

  void addProtocol(std::int32_t uri);
  // Takes effect on a later turn of the calling thread's run loop.
  void removeProtocol(std::int32_t uri);
  bool IsListenAnyProtocol() const;
  bool listensTo(std::int32_t uri) const;

  void dispachNotification(const NotificationTaskData& task);
  void dispachNotification(std::int32_t result, std::int32_t uri, const BizDataArray& data);
  void dispatchEvent(std::int32_t code);
  void dispatchEventIntParam(std::int32_t code, std::int32_t value, const Value* dict);

  bool removedFlag() const { return removedFlag_.load(); }
  void setRemovedFlag() { removedFlag_ = true; }

 private:
  mutable std::mutex mutex_;
  std::weak_ptr<Delegate> delegate_;
  const Delegate* identity_ = nullptr;
  std::optional<std::set<std::int32_t>> myProtocolSet_;
  std::atomic<bool> removedFlag_{false};
};

}  // namespace zorva
