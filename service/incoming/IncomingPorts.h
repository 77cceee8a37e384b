#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/ports/Port.h"
#include "platform/Value.h"
#include "protocol/envelope/ZProtoFwd.h"
#include "service/incoming/UploadRecordPorts.h"
#include "store/DBBaseMessage.h"

namespace zorva {

// What the incoming handlers and the facade ask of the channel side, the audio manager, the screens
// and the application shell. The channel and call subsystems, the audio manager and the shell
// implement these; a client run without one of them (the headless runs, the tools) takes the
// stand-in named beside each port.

// The channel the user is in. Written by the handlers on the queue worker and read by the screens on
// the main thread: implementations must be safe for both (LockedCurrentChannelInfo is).
class CurrentChannelInfo {
 public:
  virtual ~CurrentChannelInfo() = default;
  virtual std::int32_t topSid() const = 0;
  virtual void setTopSid(std::int32_t sid) = 0;
  virtual std::int32_t currentSid() const = 0;
  // Also stamps the first-join time.
  virtual void setCurrentSid(std::int32_t sid) = 0;
  // The short number the join answer gives the channel; the service names the top channel by it too.
  virtual std::int32_t asid() const = 0;
  virtual void setAsid(std::int32_t asid) = 0;
  virtual std::uint32_t timestamp() const = 0;
  virtual void setTimestamp(std::uint32_t stamp) = 0;
  virtual void setMediaServer(const std::vector<pb::ServerInfo>& servers) = 0;
  virtual void AddMediaServer(const std::vector<pb::ServerInfo>& servers) = 0;
  virtual void RemoveMediaServer(const std::vector<pb::ServerInfo>& servers) = 0;
  virtual void RenewMediaServer(const std::vector<pb::ServerInfo>& servers) = 0;
  virtual void addFlags(std::int32_t flags) = 0;
};

// The one-to-one call model: only its media servers and time stamp are written here.
class Current1On1ChannelInfo {
 public:
  virtual ~Current1On1ChannelInfo() = default;
  virtual void setTimestamp(std::uint32_t stamp) = 0;
  virtual void AddMediaServer(const std::vector<pb::ServerInfo>& servers) = 0;
  virtual void RemoveMediaServer(const std::vector<pb::ServerInfo>& servers) = 0;
  virtual void RenewMediaServer(const std::vector<pb::ServerInfo>& servers) = 0;
  // Clears nothing: each call's media-channel answer replaces every field of the record, so what a
  // call left behind is never read by the next one.
  virtual void ResetData() = 0;
};

// The channel directory screens' cached lists.
class ChannelNavController {
 public:
  virtual ~ChannelNavController() = default;
  virtual void setChannelOnlineCount(std::int32_t sid, std::int32_t count) = 0;
};

// A client without the channel directory keeps no online counts.
class NoDirectoryCounts final : public ChannelNavController {
 public:
  void setChannelOnlineCount(std::int32_t, std::int32_t) override {}
};

// The audio manager: the player's quality follows the channel's codec, the studio pre-records in a
// joined channel.
class AudioMgr {
 public:
  virtual ~AudioMgr() = default;
  // Any thread.
  virtual void keepPlayerUsingHighQuality(bool on) = 0;
  // What the studio answers (its own status code). Main thread.
  virtual std::int32_t switchPrerecordOn(bool on) = 0;
};

// A client without a sound device has no player to switch and no studio to pre-record.
class NoAudioMgr final : public AudioMgr {
 public:
  void keepPlayerUsingHighQuality(bool) override {}
  std::int32_t switchPrerecordOn(bool) override { return 0; }
};

// Short toasts of the screens.
class AlertWindow {
 public:
  virtual ~AlertWindow() = default;
  virtual void showWarning(const std::string& text) = 0;
};

// Without screens a warning goes to the log.
class LoggedWarnings final : public AlertWindow {
 public:
  void showWarning(const std::string& text) override;
};

// The application delegate and its statistics reports, as the handlers call them. Calls that touch
// screens are made on the main thread.
class ZorvaIPhoneAppDelegate {
 public:
  virtual ~ZorvaIPhoneAppDelegate() = default;
  virtual void refreshUnreadMsg() = 0;
  virtual void openPush(bool on) = 0;
  virtual void stopBackgroundDaemon() = 0;
  // The one-button alert that the client is too old; its button opens the store page and ends the app.
  virtual void showVersionTooOldAlert(const std::string& title, const std::string& message,
                                      const std::string& button) = 0;
  // The cached user of the screens (DBTUser_UI), when there is one, gets the channel the user is in.
  virtual void setUserChannel(std::int32_t uid, std::int32_t sid, const std::string& name) = 0;
  // The logged-in user's screen record gets its portrait picture.
  virtual void setLoginUserIcon(const std::string& path) = 0;
  // "CFBundleVersion" of the client.
  virtual std::string bundleVersion() const = 0;
  virtual void uploadDeviceInfoWhenLogin(std::int32_t uid) = 0;
  virtual void loginInfo(std::int64_t exchangeKeyTime, std::int32_t proxyLoginTime, std::int32_t imLoginTime,
                         std::int32_t sjp, std::int32_t loginType) = 0;
  virtual void delFriend(std::int32_t uid) = 0;
};

// A client run without the application delegate: no screens, badge, push, statistics or cached
// users to reach; the version is the one the resources' Info file names.
class DetachedAppDelegate : public ZorvaIPhoneAppDelegate {
 public:
  void refreshUnreadMsg() override {}
  void openPush(bool) override {}
  void stopBackgroundDaemon() override {}
  void showVersionTooOldAlert(const std::string&, const std::string&, const std::string&) override {}
  void setUserChannel(std::int32_t, std::int32_t, const std::string&) override {}
  void setLoginUserIcon(const std::string&) override {}
  std::string bundleVersion() const override;
  void uploadDeviceInfoWhenLogin(std::int32_t) override {}
  void loginInfo(std::int64_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
  void delFriend(std::int32_t) override {}
};

// The media downloader of incoming buddy messages: rewrites the text for the media it fetches and
// announces the message itself once its media is in.
class FileMsgHandlerPort {
 public:
  virtual ~FileMsgHandlerPort() = default;
  // Returns the message as it must be stored (text rewritten by the downloader).
  virtual DBTMessage startDownload(const DBTMessage& message, std::int32_t uri) = 0;
  // Whether the store took the row of a message whose downloads were started: a message not stored
  // is not acknowledged (the service sends it again), so it must not be announced.
  virtual void rowStored(const DBTMessage& message, bool stored) = 0;
};

// A client that fetches no chat media (the headless runs) stores the message as it came.
class NoMediaDownloads final : public FileMsgHandlerPort {
 public:
  DBTMessage startDownload(const DBTMessage& message, std::int32_t) override { return message; }
  void rowStored(const DBTMessage&, bool) override {}  // nothing waits for the row
};

// The transfer tasks the handlers and the facade start (NetworkTaskMgr2 by default).
class IncomingTransferPort {
 public:
  virtual ~IncomingTransferPort() = default;
  virtual bool addDownloadImageTask(const std::string& url, Value values, const std::string& action,
                                    bool directDown) = 0;
  virtual bool addDownloadAlbumTask(std::int32_t uid, std::int32_t picId, const std::string& type, Value values,
                                    const std::string& action) = 0;
  // Queues an own album picture's upload (the full-size path may be empty); its end is announced
  // as "kUploadGalleryNotification".
  virtual bool addUploadGalleryImageTask(const std::string& fullFilePath, const std::string& origFilePath,
                                         std::int32_t picId) = 0;
};

}  // namespace zorva
