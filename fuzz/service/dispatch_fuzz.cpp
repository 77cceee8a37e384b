// Feeds received envelopes through the incoming dispatch table and its handlers, over a real account
// database and accounts record in a temporary folder. The first two bytes pick the kind; the rest is
// read as that kind's message, the way the link reads a frame (required fields may be missing).
// Every handler must come back without throwing or crashing, whatever the service sent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "protocol/envelope/ZProtoCodec.h"
#include "tests/protocol/support/ZProtoFields.h"
#include "service/biz/ImBiz.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"

namespace {

using namespace zorva;

// Sends go nowhere: only the handlers are under test.
class SilentNetCenter : public BizNetCenter {
 public:
  void loginAs(const std::string&, const std::optional<std::string>&) override {}
  void sendDataWithEncrypt(std::string, bool) override {}
  void Logout() override {}
  void ResetImTcp() override {}
  void ResetLastLoginTime() override {}
  bool networkUnavailiable() const override { return false; }
  void setNetworkUnavailiable(bool) override {}
  void RestartNetWatcher() override {}
  std::optional<std::string> getFrontIp() const override { return std::nullopt; }
  void SendPhoneNumberFor(const std::string&, std::int32_t) override {}
  void ChangePassword(const std::string&, const std::string&, const std::string&) override {}
  void queryNewRegisteredUser(std::optional<std::int32_t>) override {}
  void setUsedSpNum(const std::string&) override {}
};

// No transfer starts: the handlers' downloads would reach out to the addresses in the input.
class NoTransfers : public IncomingTransferPort {
 public:
  bool addDownloadImageTask(const std::string&, Value, const std::string&, bool) override { return true; }
  bool addDownloadAlbumTask(std::int32_t, std::int32_t, const std::string&, Value, const std::string&) override {
    return true;
  }
  bool addUploadGalleryImageTask(const std::string&, const std::string&, std::int32_t) override { return true; }
};

// The temporary folder, removed at exit after the environment (and its databases) has gone.
char gFolder[] = "/tmp/zorva-dispatch-fuzz-XXXXXX";

struct Environment {
  Environment() : clock(std::make_shared<ManualClock>()), loop(clock) {
    if (::mkdtemp(gFolder) == nullptr) std::abort();
    std::atexit([] { std::filesystem::remove_all(gFolder); });
    folder = gFolder;
    loop.bindToCurrentThread();
    RunLoop::setMain(&loop);
    const std::filesystem::path resources = ZORVA_FUZZ_DATA_DIR;
    store = std::make_shared<DBCenter>(folder, resources, std::make_shared<DetachedStorePort>());
    store->setOwnUid(kOwnUid);
    if (!store->InitAndCopyDBFile(DBCenter::kTemplateName, "fuzz")) std::abort();
    DBCenter::setShared(store);
    info = std::make_shared<DBMyInfo>(folder, resources, std::make_shared<DetachedStorePort>());
    if (!info->InitAndCopy()) std::abort();
    info->setUid(kOwnUid);
    DBMyInfo::setShared(info);
    biz = std::make_shared<ImBiz>(loop, std::make_shared<SilentNetCenter>());
    IncomingServices services;
    services.transfer = std::make_shared<NoTransfers>();
    services.random = [] { return 7u; };
    handler = std::make_shared<ImReceivedPakHandler>(*biz, services);
    biz->setIncomingHandler(handler);
  }

  static Environment& shared() {
    static Environment environment;
    return environment;
  }

  static constexpr std::int32_t kOwnUid = 500;
  std::filesystem::path folder;
  std::shared_ptr<ManualClock> clock;
  RunLoop loop;
  std::shared_ptr<DBCenter> store;
  std::shared_ptr<DBMyInfo> info;
  std::shared_ptr<ImBiz> biz;
  std::shared_ptr<ImReceivedPakHandler> handler;
};

void dispatch(Environment& environment, const pb::ZProto& envelope) {
  BizDataArray data;
  environment.handler->toHandler(envelope, data);
  environment.loop.runUntilIdle();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  auto& environment = Environment::shared();
  const std::int32_t uri = (data[0] | data[1] << 8) % 300;
  const std::string_view body(reinterpret_cast<const char*>(data + 2), size - 2);

  // The kind's message from the bytes after the kind.
  if (const ZProtoField* field = ZProtoFields::forUri(uri)) {
    pb::ZProto envelope;
    envelope.set_uri(static_cast<pb::ZProto_Type>(uri));
    if (field->mutableMessage(envelope)->ParsePartialFromArray(body.data(), static_cast<int>(body.size())))
      dispatch(environment, envelope);
  }
  // The same bytes as a whole envelope, as a frame's payload.
  if (auto envelope = ZProtoCodec::parse(body); envelope.ok()) dispatch(environment, envelope.value());
  return 0;
}
