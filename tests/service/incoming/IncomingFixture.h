#pragma once

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "tests/protocol/support/ZProtoFields.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "service/incoming/LockedCurrentChannelInfo.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"
#include "tests/service/support/BizTestSupport.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/TempDir.h"

namespace zorva::testing {

class FakeApp : public ZorvaIPhoneAppDelegate {
 public:
  void refreshUnreadMsg() override { ++refreshes; }
  void openPush(bool on) override { pushOpened = on; }
  void stopBackgroundDaemon() override { ++daemonStops; }
  void showVersionTooOldAlert(const std::string& title, const std::string& message, const std::string&) override {
    alerts.push_back(title + "|" + message);
  }
  void setUserChannel(std::int32_t uid, std::int32_t sid, const std::string& name) override {
    channels.push_back({uid, sid, name});
  }
  void setLoginUserIcon(const std::string& path) override { icons.push_back(path); }
  std::string bundleVersion() const override { return version; }
  void uploadDeviceInfoWhenLogin(std::int32_t uid) override { deviceReports.push_back(uid); }
  void loginInfo(std::int64_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { ++loginReports; }
  void delFriend(std::int32_t uid) override { removedFriends.push_back(uid); }

  struct Channel {
    std::int32_t uid, sid;
    std::string name;
  };
  int refreshes = 0, daemonStops = 0, loginReports = 0;
  bool pushOpened = false;
  std::vector<std::string> alerts, icons;
  std::vector<Channel> channels;
  std::vector<std::int32_t> deviceReports, removedFriends;
  std::string version = "2.2.5";
};

class FakeAudio : public AudioMgr {
 public:
  void keepPlayerUsingHighQuality(bool on) override { highQuality.push_back(on); }
  std::int32_t switchPrerecordOn(bool on) override {
    prerecord.push_back(on);
    return 0;
  }
  std::vector<bool> highQuality, prerecord;
};

class FakeNav : public ChannelNavController {
 public:
  void setChannelOnlineCount(std::int32_t sid, std::int32_t count) override { counts.emplace_back(sid, count); }
  std::vector<std::pair<std::int32_t, std::int32_t>> counts;
};

class FakeTransfer : public IncomingTransferPort {
 public:
  struct Task {
    std::string url;
    Value values;
    std::string action;
  };
  bool addDownloadImageTask(const std::string& url, Value values, const std::string& action, bool) override {
    downloads.push_back({url, std::move(values), action});
    return true;
  }
  bool addDownloadAlbumTask(std::int32_t uid, std::int32_t picId, const std::string& type, Value values,
                            const std::string& action) override {
    albums.push_back({std::to_string(uid) + "/" + std::to_string(picId) + "/" + type, std::move(values), action});
    return true;
  }
  bool addUploadGalleryImageTask(const std::string& fullFilePath, const std::string& origFilePath,
                                 std::int32_t picId) override {
    uploads.push_back({fullFilePath + "|" + origFilePath + "|" + std::to_string(picId), Value(), ""});
    return true;
  }
  std::vector<Task> downloads, albums, uploads;
};

class FakeFileMsg : public FileMsgHandlerPort {
 public:
  DBTMessage startDownload(const DBTMessage& message, std::int32_t uri) override {
    started.push_back(message.msgId);
    uris.push_back(uri);
    return message;
  }
  void rowStored(const DBTMessage& message, bool stored) override { rows.emplace_back(message.msgId, stored); }
  std::vector<std::int32_t> started, uris;
  // What the downloader heard of each started message's row: (message id, stored).
  std::vector<std::pair<std::int32_t, bool>> rows;
};

template <class Message>
pb::ZProto envelopeWith(std::int32_t uri, const Message& message) {
  pb::ZProto envelope;
  envelope.set_uri(static_cast<pb::ZProto_Type>(uri));
  EXPECT_TRUE(ZProtoFields::setMessage(envelope, uri, message)) << "uri " << uri;
  return envelope;
}

template <class T>
const T& at(const BizDataArray& data, std::size_t index) {
  return std::any_cast<const T&>(data.at(index));
}

// A real account database and accounts record, the messaging core over a fake network centre, and
// the incoming handler with recording fakes around it. The test thread is the main thread.
class IncomingTest : public BizLoopTest {
 public:
  static constexpr std::int32_t kOwnUid = 1000;

 protected:
  IncomingTest() {
    storePort = std::make_shared<test::FakeStorePort>();
    store = std::make_shared<DBCenter>(dir.path() / "Documents", test::storeDataDir(), storePort);
    store->setOwnUid(kOwnUid);
    EXPECT_TRUE(store->InitAndCopyDBFile(DBCenter::kTemplateName, "alice"));
    DBCenter::setShared(store);
    myInfo = std::make_shared<DBMyInfo>(dir.path() / "Documents", test::storeDataDir(), storePort);
    EXPECT_TRUE(myInfo->InitAndCopy());
    myInfo->setUid(kOwnUid);
    DBMyInfo::setShared(myInfo);
    handler = std::make_shared<ImReceivedPakHandler>(*biz, servicesWith(model));
    biz->setIncomingHandler(handler);
  }
  ~IncomingTest() override {
    drain();
    biz->setIncomingHandler(nullptr);
    handler.reset();
    DBCenter::setShared(nullptr);
    DBMyInfo::setShared(nullptr);
  }

  std::int32_t dispatch(const pb::ZProto& envelope, BizDataArray& data) { return handler->toHandler(envelope, data); }
  template <class Message>
  std::int32_t dispatch(std::int32_t uri, const Message& message, BizDataArray& data) {
    return dispatch(envelopeWith(uri, message), data);
  }

  zorva::test::TempDir dir;
  std::shared_ptr<test::FakeStorePort> storePort;
  std::shared_ptr<DBCenter> store;
  std::shared_ptr<DBMyInfo> myInfo;
  // The handler's services, with the channel model given.
  IncomingServices servicesWith(std::shared_ptr<CurrentChannelInfo> channel) const {
    IncomingServices services;
    services.channel = std::move(channel);
    services.call = callModel;
    services.channelNav = nav;
    services.audio = audio;
    services.app = app;
    services.fileMsg = fileMsg;
    services.transfer = transfer;
    return services;
  }
  std::shared_ptr<LockedCurrentChannelInfo> model = std::make_shared<LockedCurrentChannelInfo>();
  std::shared_ptr<LockedCurrentChannelInfo> callModel = std::make_shared<LockedCurrentChannelInfo>();
  std::shared_ptr<FakeNav> nav = std::make_shared<FakeNav>();
  std::shared_ptr<FakeAudio> audio = std::make_shared<FakeAudio>();
  std::shared_ptr<FakeApp> app = std::make_shared<FakeApp>();
  std::shared_ptr<FakeFileMsg> fileMsg = std::make_shared<FakeFileMsg>();
  std::shared_ptr<FakeTransfer> transfer = std::make_shared<FakeTransfer>();
  std::shared_ptr<ImReceivedPakHandler> handler;
};

}  // namespace zorva::testing
