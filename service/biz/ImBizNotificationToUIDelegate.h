#pragma once

#include <cstdint>

#include "platform/Value.h"
#include "service/biz/BizNotifications.h"

namespace zorva {

// The listener interface of screens and facades. Every operation is optional: the defaults do
// nothing. Called on the main thread only.
class ImBizNotificationToUIDelegate {
 public:
  virtual ~ImBizNotificationToUIDelegate() = default;
  // The result of one received envelope of a uri the listener registered for.
  virtual void BizNotificationToUI(std::int32_t /*result*/, std::int32_t /*uri*/, const BizDataArray& /*data*/) {}
  virtual void serviceEventNotificationHandler(std::int32_t /*code*/) {}
  // dict is null when the event carries none.
  virtual void serviceEventNotificationHandlerIntParam(std::int32_t /*code*/, std::int32_t /*value*/,
                                                       const Value* /*dict*/) {}
};

}  // namespace zorva
