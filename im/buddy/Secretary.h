#pragma once

// The two built-in pseudo contacts every account's store holds: the secretary (uid 10), a buddy who
// greets a new installation and keeps on the device what the user sends it, and the find-more-
// friends entry (uid 9), whose cell opens the buddy list and sums up friend requests and new
// phone-book joiners. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "service/biz/ImBizNotificationToUIDelegate.h"
#include "store/DBCenter.h"
#include "store/DBTUser.h"

namespace zorva {

class DBCenter;
class ImBiz;
class SwitchViewPort;

namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

namespace im {

class SECYDelegate {
 public:
  virtual ~SECYDelegate() = default;
  virtual void SECYToUi(const void* object) = 0;
};

class SECY {
 public:
  static constexpr const char* kFirstSendParam = "zorvaxiaomishu_first_send";
  static constexpr const char* kPortraitName = "zorvaxiaomishutouxiang.png";
  // The greeting's picture and voice note, on the update host.
  static constexpr const char* kGreetingPicturePath = "/m/zorvamkf_res/47e1aeabaa4f9b65cc309a0d79ee0e03.jpg";
  static constexpr const char* kGreetingVoicePath = "/m/zorvamkf_res/01f83405d7cb6a4e519e79a47b13acef.aud";

  static std::uint32_t secyUid() { return static_cast<std::uint32_t>(DBCenter::kSecyUid); }
  static DBTUser getSecyInfo();
  // Run at every open of an account's (or the guest's) store: the secretary as a buddy, the
  // greeting on the application's first start (once per store), the portrait file.
  static void initSECYToDB(DBCenter& store);
  static void pushFirstLoginMsg(DBCenter& store);
  static void sendMsgToUser(DBCenter& store, const std::string& text, std::int32_t state);
  static void sendMsgToSecy(DBCenter& store, const std::string& text, std::int32_t state);
  // The four greeting texts, in order.
  static std::string greeting(int index);
  // The secretary's profile page.
  static void showSecyInfo(SwitchViewPort& nav);

  std::weak_ptr<SECYDelegate> delegate;
  void sendMsg(DBCenter& store);
};

class OnTopSearchUser {
 public:
  static std::uint32_t secyUid() { return 9; }
  static DBTUser info();
  static void initOnTopSearchUserToDB(DBCenter& store);
};

// A row showing the secretary with its unread count (badge hidden at 0). A tap on its portrait
// opens the secretary's profile.
class SECYCell : public ui::TableViewCell {
  ZORVA_UI_CLASS(SECYCell, ui::TableViewCell)
 public:
  // The navigation is not kept alive by the cell.
  SECYCell(std::shared_ptr<DBCenter> store, std::weak_ptr<SwitchViewPort> nav);

  // The badge from the store's unread count of the secretary's conversation.
  void setCell();
  // The portrait's tap: the secretary's profile (nothing while no navigation is published).
  void onGetInfo();

  ui::Label& mName() { return *mName_; }
  ui::Label& mSignature() { return *mSignature_; }
  ui::ImageView& mBkImg() { return *mBkImg_; }
  ui::Label& mCount() { return *mCount_; }
  ui::ImageView& mCountBk() { return *mCountBk_; }
  ui::Button& infoButton() { return *infoButton_; }

 private:
  std::shared_ptr<DBCenter> store_;
  std::weak_ptr<SwitchViewPort> nav_;
  std::shared_ptr<ui::Label> mName_;
  std::shared_ptr<ui::Label> mSignature_;
  std::shared_ptr<ui::ImageView> mBkImg_;
  std::shared_ptr<ui::Label> mCount_;
  std::shared_ptr<ui::ImageView> mCountBk_;
  std::shared_ptr<ui::Button> infoButton_;
};

// Both pseudo contacts, in the store's order: the secretary, then the find-more-friends entry.
void initFixedContacts(DBCenter& store);

// The find-more-friends row at the top of the buddy list.
class OnTopSearchUserCell : public ui::TableViewCell, public ImBizNotificationToUIDelegate {
  ZORVA_UI_CLASS(OnTopSearchUserCell, ui::TableViewCell)
 public:
  static constexpr std::int32_t kPhoneBookSearchPeriod = 86400;
  static constexpr const char* kIdleText = "添加好友，就来找我吧";

  OnTopSearchUserCell(ImBiz& biz, std::shared_ptr<DBCenter> store);
  ~OnTopSearchUserCell() override;

  // The badge and the notice line; a phone-book search when one is due.
  void setCell();
  void serviceEventNotificationHandler(std::int32_t code) override;
  void BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) override;

  ui::Label& totalInviteCountLabel() { return *totalInviteCountLabel_; }
  ui::ImageView& totalInviteCountBackground() { return *totalInviteCountBackground_; }
  ui::Label& inviteNotificationLabel() { return *inviteNotificationLabel_; }
  std::int32_t common_zorva_uid = 0;
  std::int32_t has_my_phone_uid = 0;
  std::int32_t last_search_phonebook_time = 0;

 private:
  void listen(std::int32_t uri);
  void setNotice(const std::string& text, bool orange);

  ImBiz& biz_;
  std::weak_ptr<ImBiz> bizAlive_;
  bool bizShared_ = false;
  std::shared_ptr<DBCenter> store_;
  std::shared_ptr<ui::ImageView> icon_;
  std::shared_ptr<ui::Label> name_;
  std::shared_ptr<ui::Label> totalInviteCountLabel_;
  std::shared_ptr<ui::ImageView> totalInviteCountBackground_;
  std::shared_ptr<ui::Label> inviteNotificationLabel_;
  bool listening_ = false;
};

}  // namespace im
}  // namespace zorva
