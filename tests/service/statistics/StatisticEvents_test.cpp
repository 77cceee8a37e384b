#include <gtest/gtest.h>

#include <functional>

#include "service/statistics/HttpStatisticUtil.h"
#include "tests/service/statistics/StatisticsFixture.h"
#include "tests/service/support/BizTestSupport.h"

namespace zorva {
namespace {

enum class Road { Http, Message };

class StatisticEventsTest : public testing::StatisticsTest {
 protected:
  StatisticEventsTest() { make().installPorts(); }
  ~StatisticEventsTest() override {
    HttpStatisticPort::setShared(nullptr);
    TransferStatisticPort::setShared(nullptr);
  }

  // What left on the HTTP road, as a dictionary of texts without the common tail.
  Value lastHttpReport() const {
    Value report = Value::object();
    const auto params = statisticsHost.params();
    for (const auto& [key, value] : params.back())
      if (key != "sys" && key != "ver") report[key] = value;
    return report;
  }
};

TEST_F(StatisticEventsTest, EveryEventSendsItsActAndKeysOnItsRoad) {
  auto& stats = *util;
  struct Case {
    const char* name;
    std::function<void()> call;
    Road road;
    const char* sent;  // the whole report: a key not listed must be absent
  };
  const auto transfer = [] { return TransferStatisticPort::shared(); };
  HttpStatisticUtil::OneToOneCall call;
  call.uid = 500, call.pid = 600, call.ct = 2, call.cr = 1, call.ec = 0;
  call.p1 = 1, call.p2 = 2, call.p3 = 3, call.p4 = 4, call.p5 = 5, call.p6 = 6;
  call.net1 = 1, call.net2 = 7, call.size = 2048, call.rttc = 30, call.rtt = 40, call.lac = 2;
  call.ips = "10.1.1.1", call.to = 1;

  const Case cases[] = {
      // HTTP road
      {"device info", [&] { stats.uploadDeviceInfoWhenLogin(501); }, Road::Http,
       R"({"act":"sjzorvainfo","uid":"501","sjp":"Apple","from":"","sjm":"iPhone_4","ntm":"cmnet","net":"3","imei":"0a1b2c3d4e5f","tpp":"3"})"},
      {"install through the foundation's port", [] { HttpStatisticPort::shared()->install(); }, Road::Http,
       R"({"act":"install","sjp":"apple","from":"","sjm":"iPhone_4","imei":"0a1b2c3d4e5f"})"},
      {"update", [&] { stats.update(); }, Road::Http,
       R"({"act":"update","sjp":"apple","from":"","sjm":"iPhone_4","imei":"0a1b2c3d4e5f"})"},
      {"registered", [&] { stats.regSuccessWithRegCode(); }, Road::Http, R"({"act":"sjzorvareg","imei":"0a1b2c3d4e5f"})"},
      {"registration failed", [&] { stats.regFailedWithRegCode(-8); }, Road::Http,
       R"({"act":"sjzorvaRegFai","err":"4","imei":"0a1b2c3d4e5f","net":"3"})"},
      {"login", [&] { stats.loginInfo(10, 20, 30, 0, 2); }, Road::Http,
       R"({"act":"sjzorvalogin","pass":"alice","uid":"500","typ":"2","fip":"10.0.0.7","lft":"10","lt":"20","lit":"30","sjp":"0","imei":"0a1b2c3d4e5f","tpp":"3","net":"3"})"},
      {"start", [&] { stats.appStart(); }, Road::Http, R"({"act":"sjzorvasm","imei":"0a1b2c3d4e5f"})"},
      {"crash", [&] { stats.appCrash(); }, Road::Http, R"({"act":"sjzorvacr","imei":"0a1b2c3d4e5f"})"},
      // statistics messages
      {"registration sent", [&] { stats.regClickRegButton(); }, Road::Message,
       R"({"act":"sjzorvaTReg","imei":"0a1b2c3d4e5f"})"},
      {"login view", [&] { stats.regIntoLoginView("ff00ff00ff00"); }, Road::Message,
       R"({"act":"sjzorvaloi","imei":"ff00ff00ff00"})"},
      {"switch user", [&] { stats.regSwitchUser(42); }, Road::Message, R"({"act":"sjzorvachu","uid":42})"},
      {"exit", [&] { stats.exitZorva(); }, Road::Message, R"({"act":"sjzorvabex","uid":500})"},
      {"buddy added", [&] { stats.addFriend(500, 2); }, Road::Message,
       R"({"act":"sjzorvafriendadd","uid":500,"typ":2,"tpp":3})"},
      {"search", [&] { stats.searchFriend(); }, Road::Message, R"({"act":"sjzorvapmfind","uid":500,"tpp":3})"},
      {"buddy removed", [&] { stats.delFriend(); }, Road::Message, R"({"act":"sjzorvadfr","uid":500})"},
      {"call started: argument under loc, to is the text 2", [&] { stats.phoneStartCall(2); }, Road::Message,
       R"({"act":"sjzorvaCal","uid":500,"loc":2,"imei":"0a1b2c3d4e5f","to":"2","tpp":3,"net":"3"})"},
      {"call cancelled", [&] { stats.phoneEndUnConnectedCall(1); }, Road::Message,
       R"({"act":"sjzorvaCca","uid":500,"imei":"0a1b2c3d4e5f","to":1,"tpp":3,"net":"3"})"},
      {"call accepted", [&] { stats.phoneRecvCallSucc(2); }, Road::Message,
       R"({"act":"sjzorvaAca","uid":500,"imei":"0a1b2c3d4e5f","to":2,"tpp":3,"net":"3"})"},
      {"call missed", [&] { stats.phoneNotRecvCall(1); }, Road::Message,
       R"({"act":"sjzorvaUac","uid":500,"imei":"0a1b2c3d4e5f","to":1,"tpp":3,"net":"3"})"},
      {"dating call without identity", [&] { stats.phoneDatingCall(77, std::nullopt); }, Road::Message,
       R"({"act":"sjzorvaDam","uid":77})"},
      {"talk time", [&] { stats.phoneCallTTS(2, 65); }, Road::Message,
       R"({"act":"sjzorvaCpt","uid":500,"imei":"0a1b2c3d4e5f","to":2,"tts":65,"tpp":3,"net":"3"})"},
      {"voice closed", [&] { stats.phoneCallClose(1, 2, 3, 4, 5, "1.2.3.4", std::nullopt); }, Road::Message,
       R"({"act":"sjzorvaclosevoice","uid":1,"ruid":2,"tts":3,"rtt":4,"lac":5,"fip":"1.2.3.4"})"},
      {"channel joined", [&] { stats.joinChannel("10.9.8.7", 88, 1500, 4); }, Road::Message,
       R"({"act":"sjzorvachanin","uid":500,"sip":"10.9.8.7","sid":88,"sts":1500,"ctp":4,"fip":"10.0.0.7","tpp":3,"net":"3"})"},
      {"channel left: p1 and p2 not stored", [&] { stats.channelExit(88, 600, 4, 9, 9); }, Road::Message,
       R"({"act":"sjzorvaChanExit","uid":500,"tid":88,"tts":600,"ctp":4,"tpp":3,"net":"3"})"},
      {"idle on", [&] { stats.channelBeginGuaJi(88, -1, 4); }, Road::Message,
       R"({"act":"sjzorvaBeginGJ","uid":500,"tid":88,"tts":-1,"ctp":4,"tpp":3,"net":"3"})"},
      {"idle off", [&] { stats.channelExitGuaJi(88, 30); }, Road::Message,
       R"({"act":"sjzorvaGJExit","uid":500,"tid":88,"tts":30,"tpp":3,"net":"3"})"},
      {"public text", [&] { stats.channelInFreeChannel(88, 0); }, Road::Message,
       R"({"act":"sjzorvaInFreeChan","uid":500,"tid":88,"mod":0,"tpp":3,"net":"3"})"},
      {"join failed", [&] { stats.joinChannelError(88, 6); }, Road::Message,
       R"({"act":"sjzorvachanerror","uid":500,"sid":88,"sdt":6,"fip":"10.0.0.7","net":"3"})"},
      {"login error", [&] { stats.loginError(9, -3); }, Road::Message, R"({"act":"sjloginerror","uid":9,"sjp":"-3"})"},
      {"one-to-one call", [&] { stats.sjzorva1V1(call); }, Road::Message,
       R"({"act":"sjzorva1v1","uid":500,"pid":600,"ct":2,"cr":1,"ec":0,"p1":1,"p2":2,"p3":3,"p4":4,"p5":5,"p6":6,
           "net1":"3","net2":"5","size":2048,"rttc":30,"rtt":40,"lac":2,"to":1,"ips":"10.1.1.1"})"},
      // media transfers, through the foundation's port
      {"portrait uploaded", [&] { transfer()->uploadPhoto(1200, 1, 4096); }, Road::Message,
       R"({"act":"sjzorvauplogo","uid":500,"tts":1200,"size":4096,"rec":1,"fip":"10.0.0.7","net":"3"})"},
      {"portrait upload failed", [&] { transfer()->uploadPhotoFail(); }, Road::Message,
       R"({"act":"sjzorvauplogofalse","uid":500,"fip":"10.0.0.7","net":"3"})"},
      {"album picture downloaded: no fip", [&] { transfer()->downloadPhoto(800, 0, 2048); }, Road::Message,
       R"({"act":"sjzorvadlogo","uid":500,"rec":0,"tts":800,"size":2048,"net":"3"})"},
      {"album picture download failed", [&] { transfer()->downloadPhotoFail(); }, Road::Message,
       R"({"act":"sjzorvadlogofalse","uid":500,"fip":"10.0.0.7","net":"3"})"},
      {"chat picture uploaded", [&] { transfer()->uploadImage(2, 900, 5000); }, Road::Message,
       R"({"act":"sjzorvaupimg","uid":500,"rec":2,"tts":900,"size":5000,"fip":"10.0.0.7","net":"3"})"},
      {"chat picture upload failed", [&] { transfer()->uploadImageFail(); }, Road::Message,
       R"({"act":"sjzorvaupimgfalse","uid":500,"fip":"10.0.0.7","net":"3"})"},
      {"chat picture downloaded", [&] { transfer()->downloadImage(700, 1, 3000); }, Road::Message,
       R"({"act":"sjzorvadimg","uid":500,"rec":1,"tts":700,"size":3000,"fip":"10.0.0.7","net":"3"})"},
      {"chat picture download failed", [&] { transfer()->downloadImageFail(); }, Road::Message,
       R"({"act":"sjzorvadimgfalse","uid":500,"fip":"10.0.0.7","net":"3"})"},
      {"voice note uploaded", [&] { transfer()->uploadVoiceMsg(0, 12, 6000); }, Road::Message,
       R"({"act":"sjzorvaupmsg","uid":500,"rec":0,"tts":12,"size":6000,"fip":"10.0.0.7","net":"3"})"},
      {"voice note upload failed", [&] { transfer()->uploadVoiceMsgFailed(); }, Road::Message,
       R"({"act":"sjzorvaupmsgfalse","uid":500,"fip":"10.0.0.7","net":"3"})"},
      {"voice note downloaded", [&] { transfer()->downloadMsg(1, 650, 7000); }, Road::Message,
       R"({"act":"sjzorvadmsg","uid":500,"tts":650,"rec":1,"size":7000,"net":"3","fip":"10.0.0.7"})"},
      {"voice note download failed", [&] { transfer()->downloadMsgFail(); }, Road::Message,
       R"({"act":"sjzorvadmsgfalse","uid":500,"fip":"10.0.0.7","net":"3"})"},
  };
  for (const auto& c : cases) {
    const auto requests = statisticsHost.count();
    const auto messages = sources->sentMessages().size();
    c.call();
    settle();
    const bool http = c.road == Road::Http;
    ASSERT_EQ(statisticsHost.count(), requests + (http ? 1 : 0)) << c.name;
    ASSERT_EQ(sources->sentMessages().size(), messages + (http ? 0 : 1)) << c.name;
    const Value sent = http ? lastHttpReport() : sources->sentMessages().back();
    EXPECT_EQ(sent, Value::parse(c.sent)) << c.name;
  }
}

TEST_F(StatisticEventsTest, WithoutALinkTheProxyAddressIsLeftOut) {
  sources->fip.reset();
  util->uploadImageFail();
  util->joinChannelError(88, 6);
  const auto sent = sources->sentMessages();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], Value::parse(R"({"act":"sjzorvaupimgfalse","uid":500,"net":"3"})"));
  EXPECT_FALSE(sent[1].contains("fip"));
}

// The statistics message as it leaves on the service link, decoded from the link's bytes.
class StatisticMessageWireTest : public testing::BizLoopTest {
 protected:
  StatisticMessageWireTest() {
    biz->state.netMediaType = 2;
    HttpStatisticUtil::Options options;
    options.sources = std::make_shared<ClientStatisticSources>(biz);
    options.documents = documents.path();
    options.transport = [](const std::string&) { return 0; };
    util = std::make_shared<HttpStatisticUtil>(loop, std::move(options));
  }

  pb::StatisticsPack lastPack() {
    const auto sent = net->sentOf(pb::ZProto_TypeUploadStatistics);
    if (sent.empty() || sent.back().uploadstatistics().infos_size() != 1) return {};
    return sent.back().uploadstatistics().infos(0);
  }

  testing::TestStore store;
  test::TempDir documents;
  std::shared_ptr<HttpStatisticUtil> util;
};

TEST_F(StatisticMessageWireTest, KnownKeysReachTheirFieldsAndTheOthersStayOff) {
  util->joinChannel("10.9.8.7", 88, 1500, 4);
  auto pack = lastPack();
  EXPECT_EQ(pack.act(), "sjzorvachanin");
  EXPECT_EQ(pack.fip(), "10.9.8.7") << "sip feeds fip; no link, so no fip of its own";
  EXPECT_EQ(pack.sid(), 88u);
  EXPECT_EQ(pack.tts(), 1500u);
  EXPECT_EQ(pack.ctp(), 4u);
  EXPECT_FALSE(pack.has_from());
  EXPECT_EQ(pack.unknown_fields().size(), 0u) << "uid, tpp and net have no field";

  HttpStatisticUtil::OneToOneCall call;
  call.uid = 500, call.pid = 600, call.ct = 2, call.cr = 1, call.ec = 9, call.p6 = 6;
  call.net1 = 1, call.net2 = 3, call.size = 2048, call.rttc = 30, call.rtt = 40, call.lac = 2;
  call.ips = "10.1.1.1", call.to = 1;
  util->sjzorva1V1(call);
  pack = lastPack();
  EXPECT_EQ(pack.act(), "sjzorva1v1");
  EXPECT_EQ(pack.tuid(), 600u);
  EXPECT_EQ(pack.typ(), 2u);
  EXPECT_EQ(pack.result(), 1u);
  EXPECT_EQ(pack.err(), 9u);
  EXPECT_EQ(pack.tnet(), 2u) << "peer network 3 converts to \"2\"";
  EXPECT_EQ(pack.p6(), 6u);
  EXPECT_EQ(pack.size(), 2048u);
  EXPECT_EQ(pack.rttc(), 30u);
  EXPECT_EQ(pack.lac(), 2u);
  EXPECT_EQ(pack.fip(), "10.1.1.1");
  EXPECT_EQ(pack.to(), 1u);

  util->exitZorva();
  pack = lastPack();
  EXPECT_EQ(pack.act(), "sjzorvabex");
  EXPECT_EQ(pack.ByteSizeLong(), pack.act().size() + 2) << "only the act";

  util->loginError(9, -3);
  EXPECT_EQ(lastPack().sjp(), "-3");
  EXPECT_EQ(net->sentOf(pb::ZProto_TypeUploadStatistics).size(), 4u);
}

}  // namespace
}  // namespace zorva
