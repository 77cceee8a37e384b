#pragma once

#include <filesystem>
#include <string>

#include "foundation/ports/Port.h"

namespace zorva {

// The device services behind local notifications, short sounds and vibration.
class SystemServicesPort {
 public:
  virtual ~SystemServicesPort() = default;
  virtual void cancelAllLocalNotifications() = 0;
  virtual void scheduleLocalNotification(const std::string& alertBody, const std::string& alertAction,
                                         const std::string& soundName, int badgeNumber) = 0;
  virtual void playSystemSound(const std::filesystem::path& file) = 0;
  virtual void playVibrate(int soundId) = 0;
  // Whether the device can send text messages.
  virtual bool canSendText() const = 0;

  static std::shared_ptr<SystemServicesPort> shared() { return PortSlot<SystemServicesPort>::get(); }
  static void setShared(std::shared_ptr<SystemServicesPort> port) { PortSlot<SystemServicesPort>::set(std::move(port)); }
};

}  // namespace zorva
