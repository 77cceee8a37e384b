#pragma once

#include <cstdint>
#include <memory>

namespace zorva {

class DBTUser_UI;

// One row of a follow or fans list (never archived).
struct FollowInfo {
  // Where the row's follow or unfollow request stands.
  enum WaitFollowedBack : std::int32_t { kNoRequest = 0, kFollowSent = 1, kUnfollowSent = 2 };

  // The signed-in user follows this row's user.
  bool isFollowed = false;
  std::shared_ptr<DBTUser_UI> myUserInfo;
  std::int32_t waitFollowedBack = kNoRequest;

  // The request for this row went out: a followed row waits for its unfollow, another for its follow.
  void requestSent() { waitFollowedBack = isFollowed ? kUnfollowSent : kFollowSent; }
  // The answer came: a successful request turns the flag; either way nothing is awaited any more.
  void answered(bool ok) {
    if (ok && waitFollowedBack != kNoRequest) isFollowed = waitFollowedBack == kFollowSent;
    waitFollowedBack = kNoRequest;
  }
};

}  // namespace zorva
