#pragma once

// What the group screens need of the application around them: the signed-in user's display
// record, the open group (while the app is active its messages raise no unread count), and the
// tab bar's selected tab. The application installs its delegate behind it; a screen made without
// one (pictures, tests) gets this default, which remembers the open group and knows no user.

#include <cstdint>
#include <memory>

namespace zorva {
class DBTUser_UI;
}

namespace zorva::im {

class GroupHost {
 public:
  virtual ~GroupHost() = default;
  virtual std::shared_ptr<DBTUser_UI> loginUser() const { return nullptr; }
  virtual void setActiveColonyId(std::int32_t colonyId) { activeColonyId_ = colonyId; }
  virtual std::int32_t activeColonyId() const { return activeColonyId_; }
  // -1 when there is no tab bar.
  virtual int selectedTabIndex() const { return -1; }

 private:
  std::int32_t activeColonyId_ = 0;
};

}  // namespace zorva::im
