#pragma once
// A user's place among the recordings' performers, as the Me tab and a profile show it: how many
// people the user follows ("关注 N") and how many follow the user ("粉丝 N"), each opening its
// list. The numbers the recordings cache holds show at once, the service's when it answers
// (SignalSocFollowCountByUser, SignalSocFansCountAck). Main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/View.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::app {

// What the screens ask of the recordings' social side.
struct SocialPort {
  struct Counts {
    std::int32_t follows = 0;
    std::int32_t fans = 0;
  };
  // Asks the service how many the user follows and how many follow the user.
  std::function<void(std::int32_t uid)> askCounts;
  // The numbers the recordings cache holds from before, when it holds any.
  std::function<std::optional<Counts>(std::int32_t uid)> storedCounts;
  // Whether the signed-in account follows the user; none while its follow list is not known yet
  // (it is asked then, and SignalSocFollowListAck tells when it came).
  std::function<std::optional<bool>(std::int32_t uid)> followed;
  // Follows the user, or stops following; answered as SignalSocFollowAddAck / SignalSocFollowRemoveAck.
  std::function<void(std::int32_t uid, bool follow)> setFollowed;
};

class SocialCounts : public std::enable_shared_from_this<SocialCounts> {
 public:
  static constexpr const char* kFollows = "关注";
  static constexpr const char* kFans = "粉丝";

  SocialCounts(SocialPort port, std::function<SwitchViewPort*()> facade);
  ~SocialCounts();
  SocialCounts(const SocialCounts&) = delete;
  SocialCounts& operator=(const SocialCounts&) = delete;

  // Adds the two buttons to the view (hidden until a user is given).
  void addTo(ui::View& parent);
  // The user whose numbers show (0: nobody, the buttons hide): the cached numbers until the
  // service's answers. Asks nothing: the screen asks when it appears (askAgain).
  void show(std::int32_t uid);
  // Asks the service for the shown user's numbers (the screen appeared, a follow changed his fans).
  void askAgain();
  // Lays the buttons out on one line: from the left edge rightwards, or ending at the right edge
  // (then returns where the first one starts).
  void placeFrom(double left, double top, double height);
  double placeEndingAt(double right, double top, double height);

  ui::Button& followsButton() { return *follows_; }
  ui::Button& fansButton() { return *fans_; }

 private:
  void onFollowCount(const std::int32_t& uid, const std::int32_t& count);
  void onFansCount(const std::int32_t& uid, const std::int32_t& count);
  void showTitles();
  void open(bool fans);

  SocialPort port_;
  std::function<SwitchViewPort*()> facade_;
  std::shared_ptr<ui::Button> follows_, fans_;
  std::int32_t uid_ = 0;
  std::optional<std::int32_t> followCount_, fansCount_;
  bool connected_ = false;
  double top_ = 0, height_ = 0;
  std::optional<double> left_, right_;
};

}  // namespace zorva::app
