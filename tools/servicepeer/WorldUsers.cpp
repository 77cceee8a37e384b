#include "tools/servicepeer/WorldUsers.h"

#include <algorithm>
#include <stdexcept>

namespace zorva::servicepeer {

const std::vector<WorldUser>& worldUsers() {
  static const std::vector<WorldUser> users{
      // The account of the run command, and the one the headless job may sign in with.
      {10001, "晓风", ""},
      {20001, "小鹿", "第一次来Zorva"},
      // Its buddies.
      {1001, "小明", "今晚八点频道见", "19980512", 1, 106},
      {1002, "小红", "唱歌的来"},
      {1003, "老王", ""},
      {1004, "张三", "努力工作中"},
      {1005, "李四", "K歌之王"},
      {1006, "王五", "周末有空"},
      {1007, "赵六", "在听体育直播"},
      {1008, "Lucy", "hello"},
      // The demonstration channel's members.
      {87101, "小雨", ""},
      {87102, "阿杰", ""},
      // Performers of the recordings.
      {10002, "青禾", ""},
      {10003, "老周", ""},
      {10004, "米粒", ""},
      // People to find and add (30005 asks to be a friend after each login).
      {30001, "阿杰", "每天都要唱歌"},
      {30002, "小雪", "加我请说明来意"},
      {30003, "老周", "不加好友"},
      {30004, "大鹏", "积分高的来"},
      {30005, "陈晓雨", "同事一枚"},
      {30006, "花花", "先答题"},
      {30007, "阿宝", "新手报到"},
  };
  return users;
}

const WorldUser* findWorldUser(std::uint32_t uid) {
  const auto& users = worldUsers();
  const auto found = std::find_if(users.begin(), users.end(), [uid](const WorldUser& u) { return u.uid == uid; });
  return found == users.end() ? nullptr : &*found;
}

const WorldUser& worldUser(std::uint32_t uid) {
  if (const auto* user = findWorldUser(uid)) return *user;
  throw std::out_of_range("no user " + std::to_string(uid) + " in the local world");
}

}  // namespace zorva::servicepeer
