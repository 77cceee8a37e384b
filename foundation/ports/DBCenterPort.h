#pragma once

#include <filesystem>

#include "foundation/ports/Port.h"

namespace zorva {

// What the foundation asks of the local store.
class DBCenterPort {
 public:
  virtual ~DBCenterPort() = default;
  // The documents folder the store keeps its databases and the shared media folders in.
  virtual std::filesystem::path getDBDocumentDir() const = 0;
  virtual int getFriendUnreadMsgCount() const = 0;
  virtual int getCountForColonyHasUnreadMessages() const = 0;

  static std::shared_ptr<DBCenterPort> shared() { return PortSlot<DBCenterPort>::get(); }
  static void setShared(std::shared_ptr<DBCenterPort> port) { PortSlot<DBCenterPort>::set(std::move(port)); }
};

}  // namespace zorva
