#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "protocol/envelope/ZProtoCodec.h"
#include "protocol/recordings/ZSocCodec.h"
#include "recordings/FileService.h"
#include "recordings/SocBiz.h"
#include "recordings/SocReceivedPakHandler.h"
#include "tests/support/TempDir.h"

namespace zorva::test {

// Receives one signal kind and keeps each delivery's values.
template <class Kind, class... Args>
struct Recorder : std::enable_shared_from_this<Recorder<Kind, Args...>> {
  static std::shared_ptr<Recorder> connect() {
    auto recorder = std::make_shared<Recorder>();
    Kind::defaultInstance().connect(recorder, &Recorder::on);
    return recorder;
  }
  ~Recorder() { Kind::defaultInstance().disconnectAll(this); }
  void on(const Args&... args) { got.emplace_back(args...); }
  std::vector<std::tuple<Args...>> got;
};

// The signed-in user 77; keeps the recordings envelopes sent.
class RecordingHost : public SocBizHost {
 public:
  bool loginedSuccess() const override { return loggedIn; }
  // The messaging core's answer; each question is kept (whether a toast was asked for).
  bool isOnline(bool showAlert) override {
    onlineAsked.push_back(showAlert);
    return loggedIn;
  }
  bool isGuest() const override { return false; }
  std::int32_t myUid() const override { return 77; }
  void sendDataWithEncrypt(std::string payload) override {
    auto envelope = ZProtoCodec::parse(payload);
    sent.push_back(ZSocCodec::parse(envelope.value().transmitdatasend().data()).value());
    senders.push_back(std::this_thread::get_id());
  }
  std::vector<std::int32_t> uris() const {
    std::vector<std::int32_t> out;
    for (const pb::ZSoc& soc : sent) out.push_back(soc.uri());
    return out;
  }
  void playVibrate() override { ++vibrations; }
  bool loggedIn = true;
  std::vector<bool> onlineAsked;
  std::vector<pb::ZSoc> sent;
  // The thread of each send, in the order of sent.
  std::vector<std::thread::id> senders;
  int vibrations = 0;
};

// A request service, its reply dispatch and a cache in a temporary folder, on a manual clock.
struct RecordingsWorld {
  explicit RecordingsWorld(SocReceivedPakHandler::ReportToast toast = {}) {
    loop.bindToCurrentThread();
    FileService::Environment env;
    env.documents = dir.path();
    env.myUid = [] { return 77; };
    env.myImid = [] { return 5077; };
    env.clock = clock;
    files = std::make_shared<FileService>(env);
    biz = SocBiz::create(host, loop, files);
    handler = std::make_shared<SocReceivedPakHandler>(biz, files, loop, std::move(toast));
    loop.runUntilIdle();
    host->sent.clear();
    host->senders.clear();
  }
  void receive(const pb::ZSoc& envelope) {
    handler->processPack(envelope);
    loop.runUntilIdle();
  }

  TempDir dir;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  RunLoop loop{clock};
  std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
  std::shared_ptr<FileService> files;
  std::shared_ptr<SocBiz> biz;
  std::shared_ptr<SocReceivedPakHandler> handler;
};

}  // namespace zorva::test
