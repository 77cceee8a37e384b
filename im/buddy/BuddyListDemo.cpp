#include "im/buddy/BuddyListDemo.h"

#include <string>
#include <vector>

#include <fmt/format.h>

#include "im/buddy/BuddyListHost.h"
#include "service/contacts/DBTUser_UI.h"
#include "store/DBBaseMessage.h"
#include "store/DBCenter.h"

namespace zorva::im {
namespace {

const char* const kDemoFamily[] = {"张", "李", "王", "赵", "陈", "刘", "杨", "黄", "周", "吴", "徐", "孙", "马", "朱", "胡", "郭"};
const char* const kDemoGiven[] = {"小明", "晓红", "伟", "芳", "强", "静", "磊", "婷", "军", "洋", "敏", "杰", "丽", "涛"};
const char* const kDemoLatin[] = {"Lucy", "Tom", "amy", "Jack", "Zoe", "ben"};
const char* const kDemoSignatures[] = {"今晚八点频道见", "唱歌的来", "", "努力工作中", "K歌之王", "周末有空"};
const char* const kDemoGroupNames[] = {"同学", "家人", "同事", "球友", "K歌", "老乡", "驴友", "网友", "邻居", "战友"};
const char* const kDemoLines[] = {"晚上一起进频道吗？", "新歌录好了，记得听", "哈哈，太好笑了", "明天见"};

std::string demoNameOf(int i) {
  if (i % 7 == 6) return kDemoLatin[i % std::size(kDemoLatin)];
  std::string name = std::string(kDemoFamily[i % std::size(kDemoFamily)]) + kDemoGiven[(i / 3) % std::size(kDemoGiven)];
  if (i >= static_cast<int>(std::size(kDemoFamily) * std::size(kDemoGiven))) name += std::to_string(i);
  return name;
}

}  // namespace

void BuddyListDemo::writeTo(DBCenter& store) const {
  const std::int32_t me = store.ownUid();
  std::vector<std::vector<std::int32_t>> members(static_cast<std::size_t>(groups));
  for (int i = 0; i < buddies; ++i) {
    DBTUser user;
    user.uid = firstUid + i;
    user.nickname = demoNameOf(i);
    user.signature = kDemoSignatures[i % std::size(kDemoSignatures)];
    if (i % 5 == 2) user.remark = "老" + std::string(kDemoFamily[i % std::size(kDemoFamily)]);
    user.gender = i % 2;
    store.AddFriend(user);
    members[static_cast<std::size_t>(i % groups)].push_back(user.uid);
  }
  store.clearGroupInfo();
  for (int g = 0; g < groups; ++g) {
    const std::string name = g == 0 ? "我的好友" : g - 1 < static_cast<int>(std::size(kDemoGroupNames))
                                                       ? kDemoGroupNames[g - 1]
                                                       : fmt::format("分组{}", g);
    store.addGroupInfo(g + 1, name, members[static_cast<std::size_t>(g)]);
  }
  // Recent conversations, some unread, one of them our own sent message.
  const int talkers = std::min(buddies, 6);
  for (int i = 0; i < talkers; ++i) {
    const std::int32_t uid = firstUid + i * 2 % std::max(1, buddies);
    const bool own = i == 2;
    auto message = DBTMessage::allocWithContent(kDemoLines[i % std::size(kDemoLines)], uid, own ? me : uid, own ? uid : me);
    message.state = own ? 2 : 0;
    message.timeStamp = 1'700'000'000 + 600 * (talkers - i);
    store.AddMsg(message);
    store.UpdateLastMsgTimestamp(message.timeStamp, uid);
    store.UpdateLastMsg(message.text, uid, message.msgId);
    if (!own && i % 2 == 0) store.UpdateUnreadMsgCount(i == 0 ? 3 : 120, uid);
  }
  for (int c = 0; c < colonies; ++c) {
    DBColony colony;
    colony.colony_id = 3001 + c;
    colony.colony_name = c == 0 ? "周末K歌群" : fmt::format("球迷群{}", c);
    colony.receive_msg_flag = c == 0 ? 1 : 0;
    colony.unread_msg_count = c == 0 ? 2 : 0;
    store.addColony(colony);
    store.updateUnreadMsgCount(colony.unread_msg_count, colony.colony_id);
    if (c == 0) store.updateTimestamp(1'700'000'000 + 300, colony.colony_id);
  }
}

void BuddyListDemo::applyPresence(BuddyListHost& host) const {
  for (int i = 0; i < buddies; ++i) {
    const auto user = host.getUserByUID(firstUid + i);
    if (!user) continue;
    pb::UserStatus status;
    status.set_uid(static_cast<std::uint32_t>(firstUid + i));
    status.set_imstate(i % 3 == 2 ? pb::ImState1 : pb::ImState0);
    user->status = status;
    if (i == 1 || i == 4) {
      user->curChannelId = i == 1 ? 96 : 2001;
      user->curChannelName = "欢乐K歌频道";
    }
  }
}

}  // namespace zorva::im
