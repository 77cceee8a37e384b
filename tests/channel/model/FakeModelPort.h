#pragma once
// The channel model's outside world for tests: sub-channel and role records, the user, the room's
// state, and journals of what the model sends, shows, asks and reports.
#include <map>
#include <string>
#include <vector>

#include "channel/model/ChannelModelPort.h"

namespace zorva::channel::test {

class FakeModelPort : public ChannelModelPort {
 public:
  std::map<std::int32_t, DBTSubchannel> subs;
  std::map<std::int32_t, ChannelRole> roles;
  std::int32_t uid = 7;
  bool guestLogin = false;
  std::optional<RoomState> roomState;
  std::string filterOut;  // text the word filter removes
  bool cancelledJoin = false;

  std::vector<std::string> sent;
  std::vector<TextInPubType> lines;
  std::vector<std::vector<std::int32_t>> queries;
  std::vector<std::string> delayed;
  struct Exit {
    std::int32_t topSid;
    std::int64_t seconds;
    std::int32_t category;
    bool operator==(const Exit&) const = default;
  };
  std::vector<Exit> exits;
  int cancelledJoinsUndone = 0, leaveRefreshes = 0;

  std::optional<DBTSubchannel> subchannel(std::int32_t sid) override {
    const auto found = subs.find(sid);
    return found == subs.end() ? std::nullopt : std::optional(found->second);
  }
  std::optional<ChannelRole> roleOf(std::int32_t who) override {
    const auto found = roles.find(who);
    return found == roles.end() ? std::nullopt : std::optional(found->second);
  }
  std::int32_t myUid() override { return uid; }
  std::string myNickname() override { return "Me"; }
  bool isGuestLogin() override { return guestLogin; }
  std::optional<RoomState> room() override { return roomState; }
  std::string filteredOriginalString(const std::string& text) override {
    if (filterOut.empty()) return text;
    std::string out = text;
    for (auto at = out.find(filterOut); at != std::string::npos; at = out.find(filterOut)) out.erase(at, filterOut.size());
    return out;
  }
  bool sendText(const std::string& text) override {
    sent.push_back(text);
    return true;
  }
  void addNewTextInPub(const TextInPubType& line) override { lines.push_back(line); }
  double noticeTextHeight(const std::string&) override { return 20; }
  void queryChannelUserInfo(const std::vector<std::int32_t>& uids) override { queries.push_back(uids); }
  void channelExit(std::int32_t topSid, std::int64_t seconds, std::int32_t category) override {
    exits.push_back({topSid, seconds, category});
  }
  std::int32_t channelCategory() override { return 4; }
  bool takeCancelledJoin() override { return std::exchange(cancelledJoin, false); }
  void cancelJoinChannelDo() override { ++cancelledJoinsUndone; }
  void refreshWhenLeave() override { ++leaveRefreshes; }
  void performAfterOnce(const std::string& name, double, std::function<void()> work) override {
    delayed.push_back(name);
    work();
  }
  std::string timeText() override { return "(12:00:00)"; }
};

}  // namespace zorva::channel::test
