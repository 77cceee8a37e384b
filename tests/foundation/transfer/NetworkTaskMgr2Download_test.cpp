#include <gtest/gtest.h>

#include <thread>

#include "foundation/net/Reachability.h"
#include "tests/foundation/transfer/TransferFixture.h"

namespace zorva::test {
namespace {

using namespace std::chrono_literals;

class DownloadTest : public TransferFixture {
 protected:
  void SetUp() override {
    TransferFixture::SetUp();
    auto& s = server.server();
    s.Get(R"(/fail/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      record(req.path);
      res.status = 500;
      res.set_content("server error", "text/plain");
    });
    s.Get(R"(/ok/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      record(req.path);
      res.set_header("Last-Modified", "Tue, 01 Jan 2013 00:00:00 GMT");
      res.set_content("PICTURE", "image/jpeg");
    });
    s.Get(R"(/card/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      record(req.path + " " + req.get_header_value("Referer"));
      res.set_content("CARD", "image/jpeg");
    });
    s.Get("/missing", [this](const httplib::Request& req, httplib::Response& res) {
      record(req.path);
      res.status = 404;
      res.set_content("not here", "text/plain");
    });
    s.Get(R"(/gated/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      record(req.path);
      gate.wait();
      res.set_content("late", "text/plain");
    });
    s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(4096, 'b'), "application/octet-stream");
    });
    server.start();
  }
  void record(const std::string& path) {
    std::lock_guard lock(mutex);
    hits.push_back(path);
  }
  std::vector<std::string> hitsSoFar() {
    std::lock_guard lock(mutex);
    return hits;
  }

  std::mutex mutex;
  std::vector<std::string> hits;
  Gate gate;
};

TEST_F(DownloadTest, PictureFallsOverToTheSecondServerAndIsStoredOnTheMainThread) {
  info->imageDownload = {server.url("/fail/"), server.url("/ok/")};
  DeliveryRecorder results({"kDownloadImImageNotification"});
  ASSERT_TRUE(manager->addDownloadImageTask("a/pic.jpg", Value{{"key_user_id", 7}}, "kDownloadImImageNotification",
                                            false, nullptr));
  ASSERT_TRUE(waitForDeliveries(results, 1));

  EXPECT_EQ(hitsSoFar(), (std::vector<std::string>{"/fail/a/pic.jpg", "/ok/a/pic.jpg"}));
  const auto delivery = results.all().at(0);
  EXPECT_TRUE(delivery.onMainThread);
  EXPECT_EQ(delivery.values["key_result"], "result_ok");
  EXPECT_EQ(delivery.values["key_user_id"], 7);
  EXPECT_EQ(delivery.values["key_last_m"], "Tue, 01 Jan 2013 00:00:00 GMT");
  EXPECT_EQ(readWholeFile(dir / "image/pic.jpg"), "PICTURE");
  EXPECT_EQ(stats->snapshot(), (std::vector<std::string>{"downloadImageFail", "downloadImage failed=1 bytes=7"}));
  EXPECT_FALSE(manager->isTaskAlreadyExisted("a/pic.jpg"));
}

// An animated picture comes from its own address, never through the picture servers, whatever the
// case of its ".gif"; any other picture asks them first.
TEST_F(DownloadTest, AGifAddressInAnyCaseIsDownloadedDirectly) {
  info->imageDownload = {server.url("/fail/")};
  struct Case {
    const char* path;
    bool direct;
  };
  const Case cases[] = {{"/ok/a.gif", true}, {"/ok/b.GIF", true}, {"/ok/c.GiF", true}, {"/ok/d.gifs", false},
                        {"/ok/e_gif", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    {
      std::lock_guard lock(mutex);
      hits.clear();
    }
    DeliveryRecorder results({"kDownloadImImageNotification"});
    ASSERT_TRUE(manager->addDownloadImageTask(server.url(c.path), nullptr, "kDownloadImImageNotification", false, nullptr));
    ASSERT_TRUE(waitForDeliveries(results, 1));
    EXPECT_EQ(results.all().at(0).values["key_result"], "result_ok");
    if (c.direct) {
      EXPECT_EQ(hitsSoFar(), std::vector<std::string>{c.path});
    } else {
      // The picture server first, then the address itself.
      ASSERT_EQ(hitsSoFar().size(), 2u);
      EXPECT_TRUE(hitsSoFar()[0].starts_with("/fail/")) << hitsSoFar()[0];
      EXPECT_EQ(hitsSoFar()[1], c.path);
    }
  }
}

TEST_F(DownloadTest, EveryServerFailingReportsFailureWithTheLastBody) {
  info->imageDownload = {server.url("/fail/"), server.url("/fail/again/")};
  DeliveryRecorder results({"kDownloadUserPortraitNotification", "kDownloadVersionFileNotificaiton"});
  ASSERT_TRUE(manager->addDownloadImageTask(server.url("/fail/bare.jpg"), nullptr,
                                            "kDownloadUserPortraitNotification", false, nullptr));
  ASSERT_TRUE(manager->addCommonDownloadTask(server.url("/missing"), nullptr, "kDownloadVersionFileNotificaiton"));
  ASSERT_TRUE(waitForDeliveries(results, 2));
  for (const auto& delivery : results.all()) {
    EXPECT_EQ(delivery.values["key_result"], "result_failed") << delivery.name;
    EXPECT_FALSE(delivery.values.contains("key_last_m"));
    if (delivery.name == "kDownloadVersionFileNotificaiton") {
      EXPECT_EQ(delivery.values["key_data"], bytesValue("not here"));
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "image/bare.jpg"));
}

TEST_F(DownloadTest, ARefusedConnectionCountsAsAFailedAttempt) {
  info->voiceDownload = {"http://127.0.0.1:" + std::to_string(unusedLoopbackPort()) + "/", server.url("/ok/")};
  DeliveryRecorder results({"kDownloadImAudioNotification"});
  ASSERT_TRUE(manager->addDownloadImAudioTask("v/n.aud", nullptr, nullptr));
  ASSERT_TRUE(waitForDeliveries(results, 1));
  EXPECT_EQ(results.all()[0].values["key_result"], "result_ok");
  EXPECT_EQ(stats->snapshot(), (std::vector<std::string>{"downloadMsgFail", "downloadMsg failed=1 bytes=7"}));
}

TEST_F(DownloadTest, ARunningKeyIsRefusedUntilItsResultIsDelivered) {
  DeliveryRecorder results({"kDownloadVersionFileNotificaiton"});
  const auto url = server.url("/gated/doc");
  ASSERT_TRUE(manager->addCommonDownloadTask(url, nullptr, "kDownloadVersionFileNotificaiton"));
  EXPECT_TRUE(manager->isTaskAlreadyExisted(url));
  EXPECT_FALSE(manager->addCommonDownloadTask(url, nullptr, "kDownloadVersionFileNotificaiton"));
  EXPECT_FALSE(manager->addDownloadImageTask("a.gi", nullptr, "kDownloadImImageNotification", false, nullptr));
  gate.open();
  ASSERT_TRUE(waitForDeliveries(results, 1));
  EXPECT_EQ(results.all()[0].values["key_data"], bytesValue("late"));
  EXPECT_TRUE(manager->addCommonDownloadTask(url, nullptr, "kDownloadVersionFileNotificaiton"));
  ASSERT_TRUE(waitForDeliveries(results, 2));
}

TEST_F(DownloadTest, FiveRunAtOnceAndTheSixthWaits) {
  DeliveryRecorder results({"kDownloadVersionFileNotificaiton"});
  for (int i = 0; i < 6; ++i)
    ASSERT_TRUE(manager->addCommonDownloadTask(server.url("/gated/" + std::to_string(i)), nullptr,
                                               "kDownloadVersionFileNotificaiton"));
  ASSERT_TRUE(mainLoop.runUntil([&] { return gate.waiting() == 5; }, 10s));
  EXPECT_EQ(hitsSoFar().size(), 5u);
  EXPECT_EQ(manager->pendingTaskCount(), 6u) << "the sixth is queued, not dropped";
  gate.open();
  ASSERT_TRUE(waitForDeliveries(results, 6));
  // The gate counts the requests held at once: a sixth let through beside the five would have made
  // it six.
  EXPECT_EQ(gate.maxWaiting(), 5);
  EXPECT_EQ(hitsSoFar().size(), 6u);
}

// The program's end (no main loop any more): the transfers under way end, the queued one is never
// asked for, and nothing is left running.
TEST_F(DownloadTest, AtTheProgramsEndTheTransfersUnderWayEndAndQueuedOnesAreDropped) {
  auto shared = std::make_shared<NetworkTaskMgr2>();
  NetworkTaskMgr2::setShared(shared);
  struct Uninstall {
    ~Uninstall() { NetworkTaskMgr2::setShared(nullptr); }
  } uninstall;
  for (int i = 0; i < 6; ++i)
    ASSERT_TRUE(shared->addCommonDownloadTask(server.url("/gated/" + std::to_string(i)), nullptr, "kEnd"));
  ASSERT_TRUE(mainLoop.runUntil([&] { return gate.waiting() == 5; }, 10s));
  RunLoop::setMain(nullptr);
  std::thread end([] { NetworkTaskMgr2::finishSharedTransfers(); });
  // The thread ends whatever the test finds: the gate opens and the thread is joined first.
  // The queued sixth goes at once; the five under way are still waiting for their answers.
  const bool sixthDropped = mainLoop.runUntil([&] { return shared->pendingTaskCount() == 5; }, 10s);
  gate.open();
  end.join();
  ASSERT_TRUE(sixthDropped);
  EXPECT_EQ(shared->pendingTaskCount(), 0u);
  EXPECT_EQ(hitsSoFar().size(), 5u);
}

struct RecordingDelegate : NetworkTaskDelegate {
  void DownloadFinished(bool success, const Value& values) override {
    calls.push_back({success, values, RunLoop::isMainThread()});
  }
  struct Call {
    bool success;
    Value values;
    bool onMain;
  };
  std::vector<Call> calls;
};

TEST_F(DownloadTest, ADelegateGetsTheFlagAndTheCallersDictionaryWithoutAResultKey) {
  info->voiceDownload = {server.url("/ok/")};
  auto delegate = std::make_shared<RecordingDelegate>();
  ASSERT_TRUE(manager->addDownloadImAudioTask("n/voice.aud", Value{{"key_task_id", 3}}, delegate));
  ASSERT_TRUE(mainLoop.runUntil([&] { return delegate->calls.size() == 1; }, 10s));
  const auto& call = delegate->calls[0];
  EXPECT_TRUE(call.success);
  EXPECT_TRUE(call.onMain);
  EXPECT_FALSE(call.values.contains("key_result"));
  EXPECT_EQ(call.values["key_task_id"], 3);
  EXPECT_EQ(call.values["key_last_m"], "Tue, 01 Jan 2013 00:00:00 GMT");
  EXPECT_EQ(readWholeFile(dir / "voice/voice.aud"), "PICTURE");
  EXPECT_EQ(stats->snapshot(), (std::vector<std::string>{"downloadMsg failed=0 bytes=7"}));
}

TEST_F(DownloadTest, AnExistingFileSucceedsWithoutARequest) {
  writeWholeFile(dir / "image/have.jpg", "old");
  DeliveryRecorder results({"kDownloadImImageNotification"});
  ASSERT_TRUE(manager->addDownloadImageTask(server.url("/ok/have.jpg"), Value::object(),
                                            "kDownloadImImageNotification", false, nullptr));
  ASSERT_TRUE(waitForDeliveries(results, 1));
  EXPECT_EQ(results.all()[0].values, (Value{{"key_result", "result_ok"}}));
  EXPECT_TRUE(hitsSoFar().empty());
  EXPECT_TRUE(stats->snapshot().empty());
}

TEST_F(DownloadTest, AlbumPicturesAskEachPictureServerByOwnerAndPicture) {
  info->pictureDownload = {server.url("/fail/get_pic.php"), server.url("/ok/get_pic.php")};
  DeliveryRecorder results({"kDownloadUserPortraitNotification"});
  ASSERT_TRUE(manager->addDownloadAlbumTask(55, 9, "small", Value::object(), "kDownloadUserPortraitNotification",
                                            nullptr));
  EXPECT_FALSE(manager->addDownloadAlbumTask(55, 9, "small", nullptr, "kDownloadUserPortraitNotification", nullptr));
  ASSERT_TRUE(waitForDeliveries(results, 1));
  EXPECT_EQ(results.all()[0].values["key_result"], "result_ok");
  EXPECT_EQ(readWholeFile(dir / "image/55_9_small.jpg"), "PICTURE");
  EXPECT_EQ(stats->snapshot(), (std::vector<std::string>{"downloadPhotoFail", "downloadPhoto failed=1 bytes=7"}));
}

// A singer-card picture names the mobile web host as its "Referer"; an ordinary picture sends none.
TEST_F(DownloadTest, ASingerCardPictureNamesTheMobileWebHostAsReferer) {
  auto settings = *TransferSettings::shared();
  settings.mobileWebHost = "m.test.invalid";
  TransferSettings::setShared(std::make_shared<const TransferSettings>(settings));
  DeliveryRecorder results({"kDownloadUserPortraitNotification"});
  ASSERT_TRUE(manager->addDownloadSingerCardImageTask(server.url("/card/s.jpg"), Value{{"key_user_id", 9}},
                                                      "kDownloadUserPortraitNotification", true, nullptr));
  EXPECT_FALSE(manager->addDownloadSingerCardImageTask(server.url("/card/s.jpg"), nullptr,
                                                       "kDownloadUserPortraitNotification", true, nullptr))
      << "a running key is refused";
  ASSERT_TRUE(waitForDeliveries(results, 1));
  ASSERT_TRUE(manager->addDownloadImageTask(server.url("/card/plain.jpg"), nullptr,
                                            "kDownloadUserPortraitNotification", true, nullptr));
  ASSERT_TRUE(waitForDeliveries(results, 2));
  const auto all = results.all();
  EXPECT_EQ(all.at(0).values["key_result"], "result_ok");
  EXPECT_EQ(all.at(0).values["key_user_id"], 9);
  EXPECT_EQ(readWholeFile(dir / "image/s.jpg"), "CARD");
  EXPECT_EQ(hitsSoFar(), (std::vector<std::string>{"/card/s.jpg m.test.invalid", "/card/plain.jpg "}));
}

// A body that cannot be stored, or that is larger than allowed, is a failed download.
TEST_F(DownloadTest, UnwritableOrOversizedDownloadsFail) {
  writeWholeFile(dir / "image", "a file where the folder should be");
  auto settings = *TransferSettings::shared();
  settings.maxDownloadBytes = 1000;
  TransferSettings::setShared(std::make_shared<const TransferSettings>(settings));
  DeliveryRecorder results({"kDownloadImImageNotification", "kDownloadVersionFileNotificaiton"});
  ASSERT_TRUE(manager->addDownloadImageTask(server.url("/ok/x.jpg"), nullptr, "kDownloadImImageNotification", true,
                                            nullptr));
  ASSERT_TRUE(manager->addCommonDownloadTask(server.url("/big"), nullptr, "kDownloadVersionFileNotificaiton"));
  ASSERT_TRUE(waitForDeliveries(results, 2));
  for (const auto& delivery : results.all()) EXPECT_EQ(delivery.values["key_result"], "result_failed") << delivery.name;
}

struct FixedSource : ReachabilitySource {
  std::optional<std::uint32_t> readFlags() override { return 0u; }
  bool start(RunLoop&, ChangeHandler) override { return true; }
  void stop() override {}
};

TEST_F(DownloadTest, LosingTheNetworkForgetsRunningKeys) {
  DeliveryRecorder results({"kDownloadVersionFileNotificaiton"});
  const auto url = server.url("/gated/net");
  ASSERT_TRUE(manager->addCommonDownloadTask(url, nullptr, "kDownloadVersionFileNotificaiton"));
  Reachability unreachable(std::make_unique<FixedSource>());
  NotificationCenter::defaultCenter().post(kNetworkReachabilityChangedNotification, &unreachable);
  EXPECT_FALSE(manager->isTaskAlreadyExisted(url));
  EXPECT_TRUE(manager->addCommonDownloadTask(url, nullptr, "kDownloadVersionFileNotificaiton"));
  gate.open();
  ASSERT_TRUE(waitForDeliveries(results, 2));
}

}  // namespace
}  // namespace zorva::test
