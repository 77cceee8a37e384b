#pragma once

// The main window's tests put stand-ins in place of the screens: a controller of the screen's own
// class name that takes the facade's setters (noting each one, with whether it came before or after
// the push) and shows a labelled empty view.

#include <cstdint>
#include <string>
#include <vector>

#include "app/ui/ScreenRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::app {

// One setter call as a stand-in heard it.
struct StandInCall {
  std::string text;  // "setUid 7"
  bool pushed;       // the screen was in a navigation stack (itself or inside a tab) when it heard the call
  bool operator==(const StandInCall&) const = default;
};

class StandInScreen : public ui::ViewController, public SwitchableScreen {
  ZORVA_UI_CLASS(StandInScreen, ui::ViewController)
 public:
  explicit StandInScreen(ScreenInit init = {});

  const ScreenInit& init() const { return init_; }
  const std::vector<StandInCall>& calls() const { return calls_; }
  // A plain view with the class name and a "返回" button, shown whenever there is a screen to go
  // back to (pushed over another, or presented).
  void loadView() override;
  void viewWillAppear(bool animated) override;
  // Back to the screen below: popped, or dismissed when presented.
  void goBack();

  void refreshData() override { note("refreshData"); }
  void reload() override { note("reload"); }
  void refreshShow() override { note("refreshShow"); }
  void setTakeNewPicture(bool on) override { note("setTakeNewPicture", on); }
  void setNeedToDoAction(bool on) override { note("setNeedToDoAction", on); }
  void setPictureid(std::int32_t id) override { note("setPictureid", id); }
  void setSelectType(std::int32_t type) override { note("setSelectType", type); }
  void setSelectedValue(const std::string& value) override { note("setSelectedValue", value); }
  void setUserUI(const std::shared_ptr<DBTUser_UI>& user) override;
  void setUserInfoUI(const std::shared_ptr<DBTUser_UI>& user) override;
  void setToShowIndex(std::int32_t index) override { note("setToShowIndex", index); }
  void setUid(std::int32_t uid) override { note("setUid", uid); }
  void setMSelLog(bool on) override { note("setMSelLog", on); }
  void setMReportBadSoc(bool on) override { note("setMReportBadSoc", on); }
  void setMRecordingId(std::int64_t id) override { note("setMRecordingId", id); }
  void fetchLatestSettingFromServer() override { note("fetchLatestSettingFromServer"); }
  void setMOpenedByRegisterBtn(bool on) override { note("setMOpenedByRegisterBtn", on); }
  void onBtnRegisterNewUser() override { note("onBtnRegisterNewUser"); }
  void reloadView(bool flag) override { note("reloadView", flag); }
  void Reload(const Value& result) override { note("Reload", result.dump()); }
  void setMFriendUid(std::int32_t uid) override;
  std::int32_t mFriendUid() const override { return friendUid_; }
  void setMColonyId(std::int32_t id) override;
  std::int32_t mColonyId() const override { return colonyId_; }
  void setMTitleText(const std::string& title) override { note("setMTitleText", title); }
  void setContact(const PhoneBookContact& contact) override;
  void SetImg(const std::any& source, const std::any& image, const std::any& delegate) override;
  void resetGroup() override { note("resetGroup"); }
  void showLoginProgressStatus(const std::string& text) override { note("showLoginProgressStatus", text); }
  void addUserToRecentGroup(std::int32_t uid, std::int32_t timestamp, std::int32_t type) override;
  void reloadRecentGroup() override { note("reloadRecentGroup"); }
  void popContentNavigatorToRoot() override { note("popContentNavigatorToRoot"); }
  void showNotLoginSuccess(std::int32_t sid) override { note("showNotLoginSuccess", sid); }
  void setFileName(const std::string& name) override { note("setFileName", name); }
  void setFrom(std::int32_t origin) override { note("setFrom", origin); }
  void setNCurrentSelectedView(std::int32_t page) override { note("setNCurrentSelectedView", page); }
  void setNTableMode(std::int32_t mode) override { note("setNTableMode", mode); }
  void setBackBySwitchOrPop(bool flag) override { note("setBackBySwitchOrPop", flag); }
  void switchToMyButtonPressed() override { note("switchToMyButtonPressed"); }
  void setRecordingInfo(const Value& recording) override { note("setRecordingInfo", recording.dump()); }

 protected:
  // Defined out of line for every value type the setters take, so a caller compiled elsewhere
  // (an inlined setter) always finds them.
  void note(const std::string& call);
  void note(const std::string& call, bool value);
  void note(const std::string& call, std::int32_t value);
  void note(const std::string& call, std::int64_t value);
  void note(const std::string& call, const std::string& value);

 private:
  bool canGoBack();

  ScreenInit init_;
  std::vector<StandInCall> calls_;
  std::shared_ptr<ui::Button> back_;
  std::int32_t friendUid_ = 0;
  std::int32_t colonyId_ = 0;
};

// A channel tab that notes what the application asks of it: a navigation stack with a
// stand-in of the channel directory at its root.
class ChannelTabStandIn : public ui::NavigationController, public SwitchableScreen {
  ZORVA_UI_CLASS(ChannelTabStandIn, ui::NavigationController)
 public:
  ChannelTabStandIn();
  void shouldJoinChannel(std::int32_t sid) override { shouldJoin.push_back(sid); }
  std::vector<std::int32_t> shouldJoin;
};

#define ZORVA_STAND_IN(Name)                    \
  class Name : public StandInScreen {           \
    ZORVA_UI_CLASS(Name, StandInScreen)         \
   public:                                      \
    using StandInScreen::StandInScreen;         \
  };

// The tabs.
ZORVA_STAND_IN(ChannelDirectoryStandIn)
// Buddies, chats and search.
ZORVA_STAND_IN(ConversationController)
ZORVA_STAND_IN(ColonyConversationController)

#undef ZORVA_STAND_IN

}  // namespace zorva::app
