// The local peers as the program runs them: a guest of the service core joins a channel at the
// service peer, and two media clients enter that channel at the media peer the answer names, log
// in, and hear and read each other.
#include "tools/localpeers/LocalPeers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "media/base/MediaClock.h"
#include "media/net/MediaClient.h"
#include "platform/HttpClient.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "tests/media/support/ChannelFixture.h"
#include "platform/HttpClient.h"
#include "tests/service/support/PeerBizFixture.h"
#include "tests/support/MultipartForm.h"
#include "tests/support/TempDir.h"
#include "tests/tools/servicepeer/PeerClient.h"
#include "tools/servicepeer/WorldUsers.h"

namespace zorva {
namespace {

using localpeers::LocalPeers;
using media::mc_handle;
using media::testing::Recorder;

// The media callbacks are plain functions: they find the member's recorder by handle.
std::mutex recordersLock;
std::map<mc_handle, Recorder*> recorders;

Recorder* recorderOf(mc_handle h) {
  std::lock_guard lock(recordersLock);
  const auto it = recorders.find(h);
  return it == recorders.end() ? nullptr : it->second;
}
int onEvent(mc_handle h, int code, const char* text, int) {
  auto* recorder = recorderOf(h);
  return recorder ? recorder->on_event(code, text) : 0;
}
void onData(mc_handle h, int kind, media::audio_buffer* data) {
  if (auto* recorder = recorderOf(h)) return recorder->on_data(kind, data);
  data->release(data);
}

// The service's proxy records as the media engine takes them (the glue's conversion).
struct MediaServers {
  explicit MediaServers(const std::vector<pb::ServerInfo>& servers) {
    for (const auto& server : servers) {
      auto& ports = ports_.emplace_back();
      ports.tcp.assign(server.tcpports().port().begin(), server.tcpports().port().end());
      ports.udp.assign(server.udpports().port().begin(), server.udpports().port().end());
      addresses_.push_back({server.ipv4(), static_cast<std::int32_t>(ports.udp.size()), ports.udp.data(),
                            static_cast<std::int32_t>(ports.tcp.size()), ports.tcp.data()});
    }
    for (const auto& address : addresses_) list.push_back(&address);
  }
  struct Ports {
    std::vector<std::uint16_t> tcp, udp;
  };
  std::vector<Ports> ports_;
  std::vector<media::mc_server_addr> addresses_;
  std::vector<const media::mc_server_addr*> list;
};

class LocalPeersTest : public ::testing::Test {
 protected:
  LocalPeersTest() {
    media::media_clock_use(clock);
    clock->advance(std::chrono::seconds(1000));
    loop.bindToCurrentThread();
    RunLoop::setMain(&loop);
    if (peers) bridge = testing::bridgeToPeer(*biz, peers->servicePort());
    IncomingServices services;
    services.channel = model;
    biz->setIncomingHandler(std::make_shared<ImReceivedPakHandler>(*biz, services));
  }
  ~LocalPeersTest() override {
    for (const mc_handle h : handles) media::mc_leave_chan(h);
    {
      std::lock_guard lock(recordersLock);
      recorders.clear();
    }
    media::mc_finalize();
    media::media_clock_use(nullptr);
    testing::logOutAndRelease(loop, biz, bridge);
  }

  // A member enters the channel with one UDP link and waits for its UDP login.
  mc_handle enter(const MediaServers& servers, Recorder& recorder, std::uint32_t uid, std::uint32_t sid,
                  std::uint32_t ssid, const std::string& cookie) {
    const mc_handle h = media::mc_enter_chan(onEvent, onData, servers.list.data(), static_cast<int>(servers.list.size()),
                                             uid, sid, ssid, cookie.data(), static_cast<int>(cookie.size()), 0);
    if (h == media::kNoChannel) return h;
    handles.push_back(h);
    {
      std::lock_guard lock(recordersLock);
      recorders[h] = &recorder;
    }
    media::mc_set_udplink_nr(h, 1);
    media::mc_audio_packts_format(h, 0, 4);
    if (media::mc_active_network(h, 0, nullptr, 0, 20000) != 0) return media::kNoChannel;
    return recorder.wait_count(media::MC_EVENT_UDP_LOGGED_IN, 1) ? h : media::kNoChannel;
  }

  // Voice frames b's links took in, over as many statistics reads as the bound allows.
  static bool hearsVoice(mc_handle h) {
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < bound) {
      media::chan_stat st{};
      if (media::mc_stat(h, &st) != 0) return false;
      for (int i = 0; i < st.link_count; ++i) {
        if (st.links[i].frames_ok + st.links[i].frames_dup + st.links[i].frames_late > 0) return true;
      }
    }
    return false;
  }

  std::unique_ptr<LocalPeers> peers = LocalPeers::start();
  testing::TestStore store{"guest"};
  RunLoop loop;
  std::shared_ptr<ImBiz> biz = std::make_shared<ImBiz>(loop);
  std::shared_ptr<ImBizNetBridge> bridge;
  std::shared_ptr<LockedCurrentChannelInfo> model = std::make_shared<LockedCurrentChannelInfo>();
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  Recorder speaker, listener;  // outlive the channels
  std::vector<mc_handle> handles;
};

TEST_F(LocalPeersTest, AGuestJoinsAndTwoMembersHearAndReadEachOtherAtTheNamedMediaPeer) {
  ASSERT_TRUE(peers);
  // The service core: a guest logs in and joins the demonstration channel.
  biz->login("guest", std::nullopt);
  ASSERT_TRUE(loop.runUntil([&] { return biz->state.loginedSuccess; }, std::chrono::seconds(30)));
  const auto channel = servicepeer::ChannelWorld::kDemoChannel;
  biz->joinChannel(static_cast<std::int32_t>(channel.topSid));
  ASSERT_TRUE(loop.runUntil([&] { return !model->mediaServer().empty(); }, std::chrono::seconds(30)));
  const MediaServers servers(model->mediaServer());
  const auto uid = static_cast<std::uint32_t>(store.info->uid());
  EXPECT_EQ(uid, servicepeer::kGuestUid) << "the guest's number, which no account holds";
  const auto cookie = store.info->cookie();

  // Two members at the media peer: the guest and another member of the same channel.
  const auto sid = static_cast<std::uint32_t>(model->topSid());
  const auto ssid = static_cast<std::uint32_t>(model->currentSid());
  const mc_handle a = enter(servers, speaker, uid, sid, ssid, cookie);
  ASSERT_NE(a, media::kNoChannel);
  const mc_handle b = enter(servers, listener, uid + 1, sid, ssid, cookie);
  ASSERT_NE(b, media::kNoChannel);

  // a speaks one packet of four frames.
  ASSERT_EQ(media::mc_push_audio(a, 0, nullptr, 1, 0), 0);
  for (int i = 0; i < 4; ++i) {
    clock->advance(std::chrono::milliseconds(20));
    media::audio_buffer* frame = media::buf_alloc2(38);
    std::memset(frame->data, 'a' + i, 38);
    ASSERT_EQ(media::mc_push_audio(a, 0, frame, 0, 0), 0);
  }
  EXPECT_TRUE(hearsVoice(b));

  ASSERT_EQ(media::mc_push_text(a, "hello channel", 0, 0), 0);
  ASSERT_TRUE(listener.wait_last_data([](int kind, const std::string&) { return kind == 1; }));
  const auto [kind, text] = listener.data().back();
  std::uint32_t from = 0;
  ASSERT_GE(text.size(), 20u);
  std::memcpy(&from, text.data(), 4);
  EXPECT_EQ(from, uid);
  std::string utf16;  // the text travels as UTF-16LE after the record's head
  for (const char c : std::string("hello channel")) utf16 += {c, '\0'};
  EXPECT_EQ(text.substr(20), utf16);
}

TEST_F(LocalPeersTest, AGuestLearnsTheRecordingsDownloadServerThatServesTheWorldsRecordings) {
  ASSERT_TRUE(peers);
  biz->login("guest", std::nullopt);
  ASSERT_TRUE(loop.runUntil([&] { return !store.info->urlList("recordDownloadUrlList").empty(); }, std::chrono::seconds(30)));
  const std::string base = store.info->urlList("recordDownloadUrlList").front();
  EXPECT_EQ(base, peers->recordingFiles().address());
  // The same answer names the world's upload service, where the client's takes go.
  EXPECT_EQ(store.info->urlList("recordUploadUrlList"), std::vector<std::string>{peers->uploadUrl()});
  HttpRequest request;
  request.url = base + servicepeer::RecordingsWorld::audioPath(1004);
  const HttpResponse served = HttpClient::send(request);
  EXPECT_EQ(served.status, 200);
  EXPECT_GT(served.body.size(), 10000u);
  const auto bytes = peers->recordingFiles().fileBytes(servicepeer::RecordingsWorld::audioPath(1004));
  EXPECT_EQ(served.body, std::string(bytes.begin(), bytes.end()));
  request.url = base + "/rec/9999.m4a";
  EXPECT_EQ(HttpClient::send(request).status, 404);
}

TEST(LocalPeers, StartsOnFreshPortsEachTime) {
  auto first = LocalPeers::start();
  auto second = LocalPeers::start();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->servicePort(), second->servicePort());
  EXPECT_NE(first->media().tcp_port(), second->media().tcp_port());
  // The service names exactly the media peer's ports.
  const auto& proxy = first->mediaProxy();
  EXPECT_EQ(proxy.address, LocalPeers::kAddress);
  EXPECT_EQ(proxy.tcpPorts, std::vector<std::uint16_t>{first->media().tcp_port()});
  EXPECT_EQ(proxy.udpPorts, (std::vector<std::uint16_t>{first->media().udp_port(0), first->media().udp_port(1)}));
}

// The demonstration channel has one name wherever the world shows it: the directory's lists, the
// room's title and a buddy's channel in the chat.
TEST(LocalPeers, TheDemoChannelHasOneNameInTheListsAndTheRoom) {
  const auto& demo = servicepeer::ChannelWorld::kDemoChannel;
  const auto& listed = directorypeer::DirectoryPeer::channels();
  const auto found = std::find_if(listed.begin(), listed.end(), [&](const auto& c) { return c.sid == demo.topSid; });
  ASSERT_NE(found, listed.end());
  EXPECT_EQ(found->asid, demo.asid);
  EXPECT_EQ(found->nick, servicepeer::ChannelWorld::kDemoChannelName);
}

// Sends the request and waits for one more answer of its kind; the answer, or none.
std::optional<pb::ZProto> askPeer(RunLoop& loop, servicepeer::PeerClient& client, const pb::ZProto& request,
                                  int answerUri) {
  const auto count = [&] {
    return std::count_if(client.received.begin(), client.received.end(),
                         [answerUri](const pb::ZProto& e) { return e.uri() == answerUri; });
  };
  const auto before = count();
  client.send(request);
  if (!loop.runUntil([&] { return count() > before; }, std::chrono::seconds(5))) return std::nullopt;
  return *client.last(answerUri);
}

// Every channel the directory lists is one the service serves: joined by the number people type, it
// answers with its face (its name and mode as the directory's entry has them), its sub-channel tree
// and that sub-channel's name and detail, as the demonstration channel does.
TEST(LocalPeers, EveryListedChannelAnswersWithItsNameModeAndSubChannel) {
  using namespace std::chrono_literals;
  auto peers = LocalPeers::start();
  ASSERT_TRUE(peers);
  RunLoop loop{std::make_shared<ManualClock>()};
  loop.bindToCurrentThread();
  servicepeer::PeerClient client{loop, peers->servicePort()};
  ASSERT_TRUE(client.logIn(loop));
  const auto ask = [&](const pb::ZProto& request, int answerUri) { return askPeer(loop, client, request, answerUri); };
  for (const auto& listed : directorypeer::DirectoryPeer::channels()) {
    if (listed.subSid == 0) continue;  // the demonstration channel, a world of its own
    SCOPED_TRACE(listed.nick);
    pb::ZProto join;
    join.set_uri(pb::ZProto_TypeJoinSessionReq);
    join.mutable_joinsessionreq()->set_topsid(listed.asid);
    const auto joined = ask(join, pb::ZProto_TypeJoinSessionAck);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->joinsessionack().result(), pb::JoinSessionAck_Result_ResultJoined);
    EXPECT_EQ(joined->joinsessionack().topsid(), listed.sid);

    pb::ZProto faceAsk;
    faceAsk.set_uri(pb::ZProto_TypeSessionFaceReq);
    faceAsk.mutable_sessionfacereq();
    const auto face = ask(faceAsk, pb::ZProto_TypeSessionFaceAck);
    ASSERT_TRUE(face) << "the channel's face is never answered";
    EXPECT_EQ(face->sessionfaceack().topsid(), listed.sid);
    EXPECT_EQ(face->sessionfaceack().topdetail().description(), listed.nick);
    EXPECT_EQ(face->sessionfaceack().topdetail().style(),
              listed.queue ? pb::SessionDetail_Style_StyleQueue : pb::SessionDetail_Style_StyleFree);
    EXPECT_EQ(face->sessionfaceack().url(), peers->directoryUrl() + directorypeer::DirectoryPeer::logoPath(listed.sid));

    pb::ZProto treeAsk;
    treeAsk.set_uri(pb::ZProto_TypeSubsessionListallReq);
    treeAsk.mutable_subsessionlistallreq();
    const auto tree = ask(treeAsk, pb::ZProto_TypeSubsessionListallAck);
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->subsessionlistallack().idlist_size(), 1);
    EXPECT_EQ(tree->subsessionlistallack().idlist(0).sid(), listed.subSid);
    EXPECT_EQ(tree->subsessionlistallack().idlist(0).pid(), listed.sid);

    pb::ZProto namesAsk;
    namesAsk.set_uri(pb::ZProto_TypeSubsessionNamesReq);
    namesAsk.mutable_subsessionnamesreq()->add_subsessionids(listed.subSid);
    const auto names = ask(namesAsk, pb::ZProto_TypeSubsessionNamesAck);
    ASSERT_TRUE(names);
    ASSERT_EQ(names->subsessionnamesack().sessionnames_size(), 1);
    EXPECT_EQ(names->subsessionnamesack().sessionnames(0).sessionname(), listed.subName);

    pb::ZProto detailAsk;
    detailAsk.set_uri(pb::ZProto_TypeSubsessionDetailReq);
    detailAsk.mutable_subsessiondetailreq()->set_sid(listed.subSid);
    const auto detail = ask(detailAsk, pb::ZProto_TypeSubsessionDetailAck);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->subsessiondetailack().result(), pb::SubSessionDetailAck_Result_ResultSuccess);
    EXPECT_EQ(detail->subsessiondetailack().sessiondetail().description(), listed.subName);
  }
}

// Each channel the directory lists tells one number wherever a person reads it: the service's
// count (what the directory's row and the sub-channel list show) is the people its member lists
// hold, before the user comes in and with him; a channel of the lists is no empty room with a count
// of people nobody can see.
TEST(LocalPeers, EveryListedChannelCountsThePeopleItsMemberListsHold) {
  using namespace std::chrono_literals;
  LocalPeers::Options options;
  options.room = true;  // the demonstration channel's room, as the program has it
  auto peers = LocalPeers::start(std::move(options));
  ASSERT_TRUE(peers);
  RunLoop loop{std::make_shared<ManualClock>()};
  loop.bindToCurrentThread();
  servicepeer::PeerClient client{loop, peers->servicePort()};
  ASSERT_TRUE(client.logIn(loop));
  const auto ask = [&](const pb::ZProto& request, int answerUri) { return askPeer(loop, client, request, answerUri); };
  const auto countOf = [&](std::uint32_t sid) -> std::optional<std::uint32_t> {
    pb::ZProto question;
    question.set_uri(pb::ZProto_TypeSessionOnlineCountReq);
    question.mutable_sessiononlinecountreq()->set_topsid(sid);
    const auto answer = ask(question, pb::ZProto_TypeSessionOnlineCountAck);
    if (!answer || answer->sessiononlinecountack().countlist_size() == 0) return std::nullopt;
    EXPECT_EQ(answer->sessiononlinecountack().countlist(0).sid(), sid);
    return answer->sessiononlinecountack().countlist(0).count();
  };
  for (const auto& listed : directorypeer::DirectoryPeer::channels()) {
    SCOPED_TRACE(listed.nick);
    const auto outside = countOf(listed.sid);
    ASSERT_TRUE(outside) << "nobody answers how many are in it";
    // The directory's list was drawn up a while ago: the service may know a few more since.
    EXPECT_GE(*outside, listed.users);
    EXPECT_LE(*outside, listed.users + LocalPeers::kCameSinceTheList);

    pb::ZProto join;
    join.set_uri(pb::ZProto_TypeJoinSessionReq);
    join.mutable_joinsessionreq()->set_topsid(listed.sid);
    ASSERT_TRUE(ask(join, pb::ZProto_TypeJoinSessionAck));
    pb::ZProto treeAsk;
    treeAsk.set_uri(pb::ZProto_TypeSubsessionListallReq);
    treeAsk.mutable_subsessionlistallreq();
    const auto tree = ask(treeAsk, pb::ZProto_TypeSubsessionListallAck);
    ASSERT_TRUE(tree);
    std::vector<std::uint32_t> sids{listed.sid};
    for (const auto& sub : tree->subsessionlistallack().idlist()) sids.push_back(sub.sid());
    // Everyone the member lists of the channel and its sub-channels hold, the user among them.
    std::set<std::uint32_t> people;
    for (const auto sid : sids) {
      pb::ZProto listAsk;
      listAsk.set_uri(pb::ZProto_TypeSubsessionUserListReq);
      listAsk.mutable_subsessionuserlistreq()->set_subsessionid(sid);
      const auto list = ask(listAsk, pb::ZProto_TypeSubsessionUserListAck);
      ASSERT_TRUE(list) << "no member list of " << sid;
      for (const auto& member : list->subsessionuserlistack().userinfolist()) {
        const auto& user = member.userinfo();
        EXPECT_TRUE(people.insert(user.uid()).second) << user.uid() << " listed twice";
        EXPECT_FALSE(user.nickname().empty()) << user.uid();
      }
    }
    EXPECT_TRUE(people.count(10001)) << "the user is in the channel he joined";
    EXPECT_EQ(people.size(), *outside + 1) << "the member lists hold the people counted, and the user";
    const auto inside = countOf(listed.sid);
    ASSERT_TRUE(inside);
    EXPECT_EQ(*inside, people.size()) << "the count with the user in is the people listed";
    pb::ZProto quit;
    quit.set_uri(pb::ZProto_TypeQuitSessionReq);
    quit.mutable_quitsessionreq()->set_topsid(listed.sid);
    ASSERT_TRUE(ask(quit, pb::ZProto_TypeQuitSessionAck));
  }
}

// The basketball game: listed on the directory host with the fans' club and its play-fill
// sub-channel, its channel and the club's answered with their app types, and its live pushes
// carrying text and, every second one, a new score.
TEST(LocalPeers, TheBasketballGameIsListedJoinedWithItsAppTypeAndPushesAMovingScore) {
  auto peers = LocalPeers::start();
  ASSERT_TRUE(peers);
  HttpRequest request;
  request.url = peers->directoryUrl() + "/basketball/gamelist";
  const auto page = HttpClient::send(request);
  ASSERT_EQ(page.status, 200);
  const auto list = Value::parse(page.body);
  ASSERT_EQ(list["games"].size(), 1u);
  EXPECT_EQ(list["games"][0]["sid"], servicepeer::BasketballWorld::kGameChannel.topSid);
  EXPECT_EQ(list["games"][0]["h_name"], servicepeer::BasketballWorld::kHomeTeam);
  EXPECT_EQ(list["club"]["sid"], servicepeer::BasketballWorld::kClubChannel.topSid);
  EXPECT_EQ(list["playfill"][0], servicepeer::BasketballWorld::kPlayFillSubChannel);

  for (const auto& [channel, appType] : {std::pair{servicepeer::BasketballWorld::kGameChannel, 1},
                                          std::pair{servicepeer::BasketballWorld::kClubChannel, 2},
                                          std::pair{servicepeer::ChannelWorld::kDemoChannel, 0}}) {
    pb::ZProto join;
    join.set_uri(pb::ZProto_TypeJoinSessionReq);
    join.mutable_joinsessionreq()->set_topsid(channel.topSid);
    const auto answers = peers->channels().answer(join);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].joinsessionack().result(), pb::JoinSessionAck_Result_ResultJoined);
    EXPECT_EQ(static_cast<int>(answers[0].joinsessionack().apptype()), appType) << channel.topSid;
  }

  std::vector<std::string> scores;
  for (int i = 0; i < 5; ++i) {
    const auto pushed = peers->basketball().nextUpdate();
    ASSERT_TRUE(pushed);
    const auto update = Value::parse(*pushed);
    EXPECT_TRUE(update["text"].is_string());
    if (update.contains("home_score"))
      scores.push_back(std::to_string(update["home_score"].get<int>()) + ":" + std::to_string(update["visiting_score"].get<int>()));
  }
  EXPECT_EQ(scores, (std::vector<std::string>{"2:0", "2:2", "5:2"}));
  // The list follows the game.
  const auto later = Value::parse(HttpClient::send(request).body);
  EXPECT_EQ(later["games"][0]["status"], 1);
  EXPECT_EQ(later["games"][0]["g_team_score"], 2);
}

// The game as a person reads it: every line that says a basket was made adds what it says (a three
// three, a free throw one, a field goal two) to that side, and no other line moves the score; the
// clock runs down within each quarter and the quarters go forward, so the game never starts over
// while its score keeps counting; at the final whistle the game is over, the pushes stop, and the
// list shows the final score.
TEST(LocalPeers, TheBasketballGamesScoreIsWhatItsLiveTextSays) {
  auto peers = LocalPeers::start();
  ASSERT_TRUE(peers);
  const auto contains = [](const std::string& text, const char* part) { return text.find(part) != std::string::npos; };
  // The points a line of live text says were made, read from its words alone.
  const auto pointsOf = [&](const std::string& text) {
    if (contains(text, "两罚全中")) return 2;
    if (contains(text, "两罚一中")) return 1;
    const bool made = contains(text, "命中") || contains(text, "进了") || contains(text, "得手") ||
                      contains(text, "得分") || contains(text, "扣篮");
    if (!made) return 0;
    return contains(text, "三分") ? 3 : 2;
  };
  const auto secondsOf = [](const std::string& clock) {
    const auto colon = clock.find(':');
    return std::stoi(clock.substr(0, colon)) * 60 + std::stoi(clock.substr(colon + 1));
  };
  const std::vector<std::string> quarters{"第一节", "第二节", "第三节", "第四节"};
  int home = 0, visiting = 0, starts = 0, status = 0;
  std::size_t quarter = 0;
  int clock = 10 * 60 + 1;
  std::size_t updates = 0;
  for (; updates <= servicepeer::BasketballWorld::script().size(); ++updates) {
    const auto pushed = peers->basketball().nextUpdate();
    if (!pushed) break;
    const auto update = Value::parse(*pushed);
    const auto text = update["text"].get<std::string>();
    SCOPED_TRACE(text);
    if (contains(text, "比赛开始")) ++starts;
    const int points = pointsOf(text);
    const bool forHome = text.rfind("猛龙", 0) == 0;
    if (points != 0) (forHome ? home : visiting) += points;
    if (points == 0) {
      EXPECT_FALSE(update.contains("home_score")) << "a line without a basket leaves the score";
    } else {
      ASSERT_TRUE(update.contains("home_score") && update.contains("visiting_score"));
      EXPECT_EQ(update["home_score"].get<int>(), home);
      EXPECT_EQ(update["visiting_score"].get<int>(), visiting);
    }
    // "第二节 9:20": the quarter stays or goes on to the next, and within one the clock only runs down.
    const auto time = update["time"].get<std::string>();
    const auto space = time.find(' ');
    ASSERT_NE(space, std::string::npos) << time;
    const auto at = std::find(quarters.begin(), quarters.end(), time.substr(0, space));
    ASSERT_NE(at, quarters.end()) << time;
    const auto index = static_cast<std::size_t>(at - quarters.begin());
    ASSERT_GE(index, quarter) << time;
    if (index > quarter) clock = 10 * 60 + 1;
    quarter = index;
    const int seconds = secondsOf(time.substr(space + 1));
    EXPECT_LT(seconds, clock) << time;
    clock = seconds;
    if (update.contains("status")) {
      EXPECT_GT(update["status"].get<int>(), status) << "the game never goes back to an earlier state";
      status = update["status"].get<int>();
    }
  }
  EXPECT_EQ(updates, servicepeer::BasketballWorld::script().size()) << "the game ends after its last line";
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(status, 2) << "over at the final whistle";
  EXPECT_EQ(quarter, quarters.size() - 1);
  EXPECT_EQ(clock, 0);
  EXPECT_GT(home + visiting, 0);
  EXPECT_FALSE(peers->basketball().nextUpdate()) << "nothing more once the game is over";
  HttpRequest request;
  request.url = peers->directoryUrl() + "/basketball/gamelist";
  const auto list = Value::parse(HttpClient::send(request).body);
  EXPECT_EQ(list["games"][0]["status"], 2);
  EXPECT_EQ(list["games"][0]["h_team_score"], home);
  EXPECT_EQ(list["games"][0]["g_team_score"], visiting);
}

// The world's upload service: chunks in, progress, save; what it received survives a restart of the
// world, which listens on its former port again, so an upload cut off with the program goes on.
TEST(LocalPeersUploads, ChunksProgressAndSaveSurviveARestart) {
  HttpClient::initialise();
  test::TempDir dir;
  LocalPeers::Options options;
  options.uploadFolder = dir.path() / "uploads";
  auto get = [](const std::string& url) {
    HttpRequest request;
    request.url = url;
    return HttpClient::send(request).body;
  };
  auto postChunk = [](const std::string& url, int block, const std::string& bytes) {
    test::MultipartForm form("b0undary");
    form.addField("block", std::to_string(block));
    form.addFile("file1", "7_1.rec", "application/octet-stream", bytes);
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = {{"Content-Type", form.contentType()}};
    request.body = form.body();
    return HttpClient::send(request).body;
  };
  std::string url;
  {
    auto peers = LocalPeers::start(options);
    ASSERT_TRUE(peers);
    url = peers->uploadUrl();
    EXPECT_EQ(postChunk(url, 0, "first "), "block:0");
    EXPECT_EQ(postChunk(url, 1, std::string("second\0", 7)), "block:1");
    EXPECT_EQ(postChunk(url, -1, "x"), "bad chunk");
  }
  auto peers = LocalPeers::start(options);
  ASSERT_TRUE(peers);
  EXPECT_EQ(peers->uploadUrl(), url);
  EXPECT_EQ(get(url + "?o=c&f=7_1.rec"), "progress:2");
  const std::string saved = get(url + "?o=s&f=7_1.rec");
  ASSERT_EQ(saved.rfind("recpath:/recordings/", 0), 0u) << saved;
  EXPECT_EQ(peers->uploads().savedRecording(saved.substr(8)), std::string("first second\0", 13));
  EXPECT_EQ(get(url + "?o=c&f=7_1.rec"), "progress:done");
}

}  // namespace
}  // namespace zorva
