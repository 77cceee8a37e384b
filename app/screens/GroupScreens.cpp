#include "app/screens/GroupScreens.h"

#include "app/ui/GroupScreenTable.h"

#include <chrono>

#include "app/delegate/AppDelegate.h"
#include "app/ui/MainWindow.h"
#include "app/ui/ScreenRegistry.h"
#include "app/ui/TabViewController.h"
#include "im/group/ColonyConversationController.h"
#include "im/group/ColonyInviteViewController.h"
#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/ui/TableView.h"
#include "service/biz/ImBiz.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"

namespace zorva::app {

namespace {

constexpr std::int32_t kPictureGroup = 3001;

std::int32_t nowSeconds() {
  return static_cast<std::int32_t>(std::chrono::system_clock::to_time_t(Clock::system()->wallNow()));
}

// A conversation in the group: members' lines with their names, the user's own (one with the tail
// text), a line far enough apart for a time line.
void storeGroupConversation(DBCenter& store, std::int32_t own) {
  const auto now = nowSeconds();
  std::int32_t seq = 770000;
  const auto add = [&](std::int32_t from, const std::string& name, const std::string& text, std::int32_t time) {
    DBColonyMsg message;
    message.colonyId = kPictureGroup;
    message.msgId = ++seq;
    message.fromUid = from;
    message.senderNickname = name;
    message.text = text;
    message.state = 1;
    message.timeStamp = time;
    message.uniqueId = static_cast<std::int64_t>(time) * 1000 + seq % 1000;
    store.saveColonyMessage(message);
  };
  add(1001, "小明", "今晚八点频道见，不见不散！", now - 5400);
  add(1002, "小红", "谁来接龙唱《后来》/{wx", now - 5340);
  add(own, "我", "我来！先练练嗓子/{zan\r\n—— 来自Zorva群聊", now - 5300);
  add(1003, "老王", "周末有人一起去KTV吗？", now - 1800);
  add(1001, "小明", "算我一个", now - 1750);
  add(own, "我", "好呀，周六下午怎么样？", now - 60);
}

void storeRequestsAndNotices(DBCenter& store) {
  const auto now = nowSeconds();
  DBTUser applicant;
  applicant.uid = 1010;
  applicant.nickname = "小K";
  applicant.gender = 1;
  if (!store.GetUserByUid(applicant.uid)) store.AddUser(applicant);
  DBColonyInvite invite;
  invite.uid = applicant.uid;
  invite.colony_id = kPictureGroup;
  invite.inviteMsg = "我也喜欢唱歌，求加入~";
  invite.time = now - 300;
  if (!store.GetColonyInviteByUid(invite.uid, invite.colony_id)) store.addColonyInvite(invite);
  DBCommunityMessage system;
  system.title = "社区消息";
  system.content = "周末K歌大赛开始报名啦，快来参加！";
  system.time = now - 120;
  store.addCommunityMessage(system);
  DBCommunityMessage group;
  group.title = "[群通知]周末K歌群";
  group.content = "你已被批准加入群";
  group.time = now - 3600;
  group.reserve1 = kPictureGroup;
  store.addCommunityMessage(group);
}

}  // namespace

int drawGroupScreens(MainWindow& window, RunLoop& loop, const std::function<bool(const std::string&)>& save) {
  const auto store = DBCenter::ShareDBCenter();
  const auto info = DBMyInfo::ShareDBCenter();
  if (!store || !info) return 1;
  if (!store->GetColonyById(kPictureGroup)) store->addColonyName(kPictureGroup, "周末K歌群");
  store->updateFlag(1, kPictureGroup);
  storeGroupConversation(*store, info->uid());
  storeRequestsAndNotices(*store);
  int failures = 0;
  window.switchToColonyTalkView(kPictureGroup);
  loop.runUntilIdle();
  auto* chat = dynamic_cast<im::ColonyConversationController*>(window.getTopViewController());
  if (!chat) return failures + 1;
  if (!save("group-chat")) ++failures;
  // Blocked: the notice bar over the list. The switch goes back afterwards.
  chat->updateAutoReceive();
  loop.runUntilIdle();
  if (!save("group-chat-blocked")) ++failures;
  chat->updateAutoReceive();
  window.popView(false);
  loop.runUntilIdle();

  window.pushView(makeColonyInviteList(), false);
  loop.runUntilIdle();
  if (!save("group-requests")) ++failures;
  window.popView(false);
  loop.runUntilIdle();
  return failures;
}

}  // namespace zorva::app
