#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Value.h"
#include "protocol/messages/profile/Profile.pb.h"
#include "service/biz/ImBizNotificationToUIDelegate.h"
#include "service/contacts/DBTUserUIRegistry.h"
#include "store/ColonyRecords.h"
#include "store/DBTUser.h"

namespace zorva {

class ImBiz;

// The one presence rule, for the buddy list, the chat header and the status events alike: a user
// is online when the status's imState is 0; a status without an imState reads as 0, so online.
inline bool isOnlineImState(std::optional<std::int32_t> imState) { return !imState || *imState == 0; }
inline bool isOnlineStatus(const pb::UserStatus& status) {
  return isOnlineImState(status.has_imstate() ? std::optional(static_cast<std::int32_t>(status.imstate())) : std::nullopt);
}

// Where a user is in a channel's microphone queue.
struct MicStatus {
  std::int32_t peer = 0;
  std::int32_t sid = 0;
  std::int32_t subSid = 0;
  std::int32_t micqueue = 0;
};

// One user as screens show it: the stored record, the portrait picture, the photo album and the
// microphone status, fetched on request and reported to every screen registered for the user id
// (DBTUserUIRegistry). Listens to the business interface for the answers. Main loop only.
class DBTUser_UI : public ImBizNotificationToUIDelegate, public std::enable_shared_from_this<DBTUser_UI> {
 public:
  static constexpr const char* kPortraitAction = "kDownloadUserPortraitNotification";

  static std::shared_ptr<DBTUser_UI> getDBTUser_UI(DBTUser user, std::optional<std::string> iconImage,
                                                   ImBiz& biz);
  DBTUser_UI(DBTUser user, std::optional<std::string> iconImage, ImBiz& biz);
  ~DBTUser_UI() override;
  DBTUser_UI(const DBTUser_UI&) = delete;
  DBTUser_UI& operator=(const DBTUser_UI&) = delete;

  void startFetchUserInfo(const std::shared_ptr<DBTUser_UI_Delegate>& delegate, bool info, bool detail,
                          bool portrait, bool refreshPortraitFile, bool photoAlbum, bool micStatus = false);
  // The record now names another portrait: the picture of the old one goes, and the next look at
  // the portrait reads (or fetches) the new one.
  void portraitAddressChanged();
  void readDBTUser_UIIcon(bool download);
  void BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) override;
  void downloadPortraitFinished(const Value& result);
  void callMicStatusFetchedDelegate(bool success, const std::vector<MicStatus>& list);
  // The recordings side's microphone-status answer, for every fetcher that asked.
  static void micStatusAck(bool success, const std::vector<MicStatus>& list);
  void checkIfAllDone();
  std::string getDispName() const;

  DBTUser userInfo;
  // The portrait file's bytes once they decode as a picture.
  std::optional<std::string> iconImage;
  bool alreadyStartDownloadPortrait = false;
  bool infoFetched = false, detailFetched = false, portraitFetched = false, photoAlbumFetched = false;
  bool infoFetching = false, detailFetching = false, portraitFetching = false;
  bool micStatusFetched = false, micStatusFetching = false;
  std::shared_ptr<std::vector<PhotoAlbumOnePicture>> photoAlbumArray;
  MicStatus micStatus;
  // Where the user lives now: declared for the record's shape, never read or written.
  std::int32_t my_now_province = 0, my_now_city = 0;
  std::atomic<std::int32_t> curChannelId{0};
  std::string curChannelName;
  // The buddy list's presence: the latest status record from the service (none before the first
  // status answer), when the buddy went offline (0 while online), and its sorting key, made from
  // the display name at the first sort that needs it.
  std::optional<pb::UserStatus> status;
  std::int32_t lastLoginTime = 0;
  std::optional<std::string> pinyin;
  // A status record says online (isOnlineStatus).
  bool isOnline() const { return status && isOnlineStatus(*status); }
  // Tell the screens registered for the user, on a later turn of the main loop, that a part arrived.
  void callInfoFetchedDelegate();
  void callDetailFetchedDelegate();
  void callPortraitFetchedDelegate();
  void callPhotoAlbumFetchedDelegate();

 private:
  enum class Part { Info, Detail, Portrait, PhotoAlbum };
  void callLater(Part part);
  void callDelegates(Part part);
  void listen(std::initializer_list<std::int32_t> uris);
  void stopListening(std::int32_t uri);
  void reloadUser();
  void onPhotoAlbum(std::int32_t result, const BizDataArray& data);
  // The debug line of an information or detail answer, with what it brought.
  void logReceived(std::string_view answer) const;
  bool loggedIn() const;
  std::int32_t uid() const { return userInfo.uid; }

  ImBiz& biz_;
  // Set when the core is owned by a shared pointer: a record destroyed while that core is being
  // destroyed (it may own the record's owner) must not call into it.
  std::weak_ptr<ImBiz> bizAlive_;
  bool bizShared_ = false;
  bool observingPortrait_ = false;
};

}  // namespace zorva
