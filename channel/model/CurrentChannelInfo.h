#pragma once
// The one model of the voice channel the user is in. The messaging core writes its ids, time stamp
// and media servers from the join answers (on its queue worker: the ids are kept under the base's
// lock); the room, the media facade and the directory pages read it. Besides the ids it owns the
// text-sending rules of the sub-channel, the client's notice lines in the public text, the test
// whether the user may speak now and the report of the time spent in the channel.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "channel/model/ChannelModelPort.h"
#include "channel/model/InChannel.h"
#include "platform/Clock.h"
#include "service/incoming/LockedCurrentChannelInfo.h"
#include "widgets/ViewHelpers.h"

namespace zorva::channel {

using ui::SImInfo;

class CurrentChannelInfo : public LockedCurrentChannelInfo {
 public:
  // Results of the text rules.
  enum TextRule : int {
    kTextMayGo = 1,
    kTextTooLong = 3,       // a guest's text is longer than the sub-channel allows
    kTextTooFast = 4,       // the rate limit's interval has not passed
    kGuestMustWait = 5,     // a guest has not been in the sub-channel long enough
    kNoGuestText = 6,       // guests may not write here
    kNoText = 7,            // nobody may write here
  };

  explicit CurrentChannelInfo(std::shared_ptr<ChannelModelPort> port = ChannelModelPort::standard(),
                              std::shared_ptr<Clock> clock = Clock::system());

  // The process's model, made on first use; tests install their own.
  static std::shared_ptr<CurrentChannelInfo> sharePtr();
  static void setShared(std::shared_ptr<CurrentChannelInfo> model);

  // The top channel joined; a join the user cancelled while it was pending is undone now.
  void setTopSid(std::int32_t sid) override;
  // The sub-channel the user is in; the guest wait starts again.
  void setCurrentSid(std::int32_t sid) override;
  bool inChannel() const { return isInChannel(topSid()); }

  // A successful join: the time in the channel, the guest wait and the rate limit start afresh.
  void alreadJoinChannel();
  // After a sub-channel change: the rate limit starts afresh.
  void changesubChannel();
  // The idle view takes an idle span out of the time in the channel.
  void minusGuajiTimeLong(std::int64_t seconds);
  // The user left: ids, time stamp, media servers and the full-list flag are cleared.
  void Reset();

  // Text rules. now and the times are seconds since 1970; info gets the figures of the messages.
  int prepareSendText(int length, SImInfo& info);
  int prepareSendTextMember(std::int64_t now, int length, SImInfo& info);
  // Sends public text or writes why not into the public text; true when it went.
  bool sendTextOfUser(const std::string& text);
  // The message of a text rule's result (empty for 1).
  static std::string textRuleMessage(int code, const SImInfo& info);

  // Lines the client adds to the public text.
  void addTextToMessage(const std::string& text);
  void addWarningMessage(const std::string& text);
  void openAudio();
  void closeAudio();
  void openText();
  void closeText();

  // The one guest test of the channel feature: a guest login or a guest's uid (never the stored
  // password).
  bool isGuestUser();

  // May the user speak now. Without the own role record the record is asked for
  // (delayQueryChannelUserInfoOfMe, 0.01 s later) at the pace of AskPacer's rule: the screens ask
  // several times a second, the service sees one question, then one after each growing pause, and
  // after the last step one per longest pause until the record comes or the user joins again.
  bool checkRecorder();
  bool checkRecorderMember();
  void delayQueryChannelUserInfoOfMe();

  // Reports the time spent in the channel (3 s or more).
  void sendUsedTimeInChannel();

  std::int64_t firstJoinTime() const;
  void setFirstJoinTime(std::int64_t t);
  std::int64_t lastSentMsg() const;
  void setLastSentMsg(std::int64_t t);
  std::int64_t recordForSendLogFirstTime() const;
  void setRecordForSendLogFirstTime(std::int64_t t);

  ChannelModelPort& port() { return *port_; }

 private:
  std::int64_t now() const;
  // The role classes (ChannelRoleClass) of a copied record in the sub-channel the user is in.
  bool isManager(const std::optional<ChannelRole>& role);
  bool isGuest(const std::optional<ChannelRole>& role);
  TextInPubType ownLine(const std::string& text) const;

  std::shared_ptr<ChannelModelPort> port_;
  std::shared_ptr<Clock> clock_;
  mutable std::mutex timesLock_;
  std::int64_t firstJoinTime_ = 0;
  std::int64_t lastSentMsg_ = 0;
  std::int64_t recordForSendLogFirstTime_ = 0;
  // The questions for the own record since it was last there (or the join).
  int ownRecordAsks_ = 0;
  // Held while the model lives: a delayed ask of a model gone does nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  TimePoint nextOwnRecordAsk_{};
};

}  // namespace zorva::channel
