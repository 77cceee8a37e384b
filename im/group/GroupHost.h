#pragma once

// What the group screens need of the application around them: the signed-in user's display
// record, the buddy list's records of its buddies, the open group (while the app is active its messages raise no unread count), and the
// tab bar's selected tab. The application installs its delegate behind it.

#include <cstdint>
#include <memory>

namespace zorva {
class DBTUser_UI;
}

namespace zorva::im {

class GroupHost {
 public:
  virtual ~GroupHost() = default;
  virtual std::shared_ptr<DBTUser_UI> loginUser() const = 0;
  // The buddy list's display record of a buddy (the one its row draws), or none for anyone else: a
  // portrait the list has already fetched is used from it.
  virtual std::shared_ptr<DBTUser_UI> buddyRecord(std::int32_t uid) const = 0;
  virtual void setActiveColonyId(std::int32_t colonyId) = 0;
  virtual std::int32_t activeColonyId() const = 0;
  // -1 when there is no tab bar.
  virtual int selectedTabIndex() const = 0;
};

// The host of a group screen made alone (pictures, tests, a screen made before the application's
// delegate): it remembers the open group, knows no user and has no tab bar.
class StandaloneGroupHost : public GroupHost {
 public:
  std::shared_ptr<DBTUser_UI> loginUser() const override { return nullptr; }
  std::shared_ptr<DBTUser_UI> buddyRecord(std::int32_t /*uid*/) const override { return nullptr; }
  void setActiveColonyId(std::int32_t colonyId) override { activeColonyId_ = colonyId; }
  std::int32_t activeColonyId() const override { return activeColonyId_; }
  int selectedTabIndex() const override { return -1; }

 private:
  std::int32_t activeColonyId_ = 0;
};

}  // namespace zorva::im
