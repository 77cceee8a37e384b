// The channel tab's room as the program starts it (the client with its sound on the null device)
// against the program's embedded world with the demonstration channel's room: a channel recording made right
// after a sub-channel change starts from the new sub-channel, a listed word in the members' public
// text is dropped by the program's word list, and with the service link on the carrier's gateway
// the media link goes through the same gateway. Every wait is on the event itself, with a bound.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <any>
#include <cstring>
#include <mutex>
#include <thread>

#include "app/ClientStart.h"
#include "app/ProgramStart.h"
#include "app/ui/MainWindow.h"
#include "app/ui/TabViewController.h"
#include "channel/controller/RoomController.h"
#include "channel/directory/ChannelListPage.h"
#include "channel/directory/ChannelNavController.h"
#include "channel/media/AudioMiddleBiz.h"
#include "channel/model/CurrentChannelInfo.h"
#include "channel/room/RoomScreen.h"
#include "media/client/AudioMgr.h"
#include "media/studio/AudioStudio.h"
#include "platform/ui/Application.h"
#include "platform/ui/Toaster.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/MUser.h"
#include "service/statistics/HttpStatisticUtil.h"
#include "tests/app/DelegateTestSupport.h"
#include "tests/channel/model/RoomTextStorePort.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/localpeers/LocalPeers.h"

namespace zorva::app {
namespace {

using namespace std::chrono_literals;

// A carrier's gateway on loopback: it answers an HTTP CONNECT with 200 and then carries the bytes
// both ways between the client and the address asked for. It notes every address asked for.
class ConnectGateway {
 public:
  ConnectGateway() {
    if (::pipe(wake_) != 0) return;
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 16) != 0 ||
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &length) != 0)
      return;
    port_ = ntohs(a.sin_port);
    threads_.emplace_back([this] { acceptLoop(); });
  }
  ~ConnectGateway() {
    if (wake_[1] >= 0) (void)!::write(wake_[1], "x", 1);
    for (auto& t : threads_) t.join();
    for (int fd : {listen_, wake_[0], wake_[1]})
      if (fd >= 0) ::close(fd);
  }
  std::uint16_t port() const { return port_; }
  std::vector<std::string> targets() const {
    std::lock_guard lock(mutex_);
    return targets_;
  }

 private:
  // Waits until fd is readable; false when the gateway stops.
  bool readable(int fd) {
    pollfd p[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    return ::poll(p, 2, -1) > 0 && !(p[1].revents & POLLIN);
  }
  void acceptLoop() {
    while (readable(listen_)) {
      const int client = ::accept(listen_, nullptr, nullptr);
      if (client < 0) continue;
      std::lock_guard lock(mutex_);
      threads_.emplace_back([this, client] { tunnel(client); });
    }
  }
  static int connectTo(const std::string& target) {
    const auto colon = target.rfind(':');
    if (colon == std::string::npos) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(std::stoi(target.substr(colon + 1))));
    if (::inet_pton(AF_INET, target.substr(0, colon).c_str(), &a.sin_addr) != 1) return -1;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
  void tunnel(int client) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && readable(client)) {
      const auto n = ::read(client, buffer, sizeof buffer);
      if (n <= 0) break;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    int upstream = -1;
    if (request.starts_with("CONNECT ") && request.find("\r\n\r\n") != std::string::npos) {
      const std::string target = request.substr(8, request.find(' ', 8) - 8);
      upstream = connectTo(target);
      std::lock_guard lock(mutex_);
      targets_.push_back(target);
    }
    const std::string answer = upstream >= 0 ? "HTTP/1.1 200 Connection established\r\n\r\n" : "HTTP/1.1 502 Bad Gateway\r\n\r\n";
    if (::send(client, answer.data(), answer.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(answer.size()) && upstream >= 0) {
      pollfd p[3] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      while (::poll(p, 3, -1) > 0 && !(p[2].revents & POLLIN)) {
        const auto pump = [&](int from, int to) {
          const auto n = ::read(from, buffer, sizeof buffer);
          return n > 0 && ::send(to, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) == n;
        };
        if ((p[0].revents & (POLLIN | POLLHUP | POLLERR)) && !pump(client, upstream)) break;
        if ((p[1].revents & (POLLIN | POLLHUP | POLLERR)) && !pump(upstream, client)) break;
      }
    }
    if (upstream >= 0) ::close(upstream);
    ::close(client);
  }

  int listen_ = -1;
  int wake_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> targets_;
  std::vector<std::thread> threads_;
};

// A loopback port nobody listens on (a direct link there is refused).
std::uint16_t closedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
  ::close(fd);
  return ntohs(a.sin_port);
}

class ClientChannelMediaTest : public ::testing::Test {
 protected:
  static constexpr std::int32_t kTop = 87001;
  static constexpr std::int32_t kSongRoom = 87002;

  ClientChannelMediaTest() {
    loop.bindToCurrentThread();
    RunLoop::setMain(&loop);
    ui::Application::setShared(std::make_unique<ui::Application>(loop));
    // The program's own world; the launch signs the demo account in (a guest gets no IM login).
    embedded = localpeers::EmbeddedWorld::start({"alice", "demo-password", world.dir.path() / "caches"});
    world.saveAccount(10001, "10001", "zorva123");
    HttpStatisticUtil::Options reports;
    reports.documents = world.documents();
    reports.transport = [](const std::string&) { return 200; };
    options.statistics = std::make_shared<HttpStatisticUtil>(loop, std::move(reports));
    options.service = ServiceAddress{localpeers::EmbeddedWorld::address(), embedded ? embedded->servicePort() : std::uint16_t{0}};
    options.installPorts = false;
    // Without the program's ports the store hands public text to the room as the program's does.
    world.store->setPort(std::make_shared<channel::test::RoomTextStorePort<zorva::test::AttributeOnlyStorePort>>());
    options.voice = true;
    options.soundDevice = "null";
    // The channel tab's lists and the word list come from the world's web host, as the program's
    // own world run points them there: never from names the machine's resolver is asked for, whose
    // lookups (seconds each when the resolver is busy) the client's end waits out.
    if (embedded) useEmbeddedWorldHosts(embedded->peers().directoryUrl(), {});
  }
  ~ClientChannelMediaTest() override {
    useEmbeddedWorldHosts({}, {});
    ui::Toaster::setShared(nullptr);
    ui::Application::setShared(nullptr);
    RunLoop::setMain(nullptr);
  }

  bool wait(const std::function<bool()>& done, std::chrono::milliseconds bound = 30s) { return loop.runUntil(done, bound); }

  // The channel tab's navigation, as the program's screens table made it.
  static channel::ChannelNavController* channelTab(ClientStart& client) {
    return dynamic_cast<channel::ChannelNavController*>(
        client.window().tabController()->viewControllers()[TabViewController::kChannelTab].get());
  }
  // Joins the channel from the channel tab, as a directory row does; the room once joined.
  channel::RoomController* joinFromTheTab(ClientStart& client, std::int32_t sid) {
    auto* tab = channelTab(client);
    auto* list = tab ? dynamic_cast<channel::ChannelViewController*>(tab->viewControllers().front().get()) : nullptr;
    if (!list) return nullptr;
    list->joinChannel(sid);
    const auto model = channel::CurrentChannelInfo::sharePtr();
    if (!wait([&] { return tab->room() && model->topSid() == sid && model->currentSid() == sid; })) return nullptr;
    return tab->room();
  }
  // The sub-channel the room last took the service's change to.
  static std::int64_t roomSubChannel() {
    const auto value = MUser::sharedUser()->attr("NewJoinChannel_currentSid");
    return value && value->type() == typeid(std::int64_t) ? std::any_cast<std::int64_t>(*value) : 0;
  }
  ::testing::AssertionResult changeSubChannel(channel::RoomController& room, std::int32_t sid) {
    room.clickJoinSubChannel(sid);
    if (wait([&] { return roomSubChannel() == sid; })) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the room did not take the change to " << sid;
  }

  test::DelegateWorld world;
  RunLoop loop;
  std::unique_ptr<localpeers::EmbeddedWorld> embedded;
  ClientStart::Options options;
};

TEST_F(ClientChannelMediaTest, ARecordingRightAfterASubChannelChangeHoldsNoneOfTheOldSubChannel) {
  ASSERT_TRUE(embedded);
  ClientStart client(loop, options);
  ASSERT_TRUE(client.start());
  ASSERT_TRUE(client.waitForLogin(std::chrono::seconds(20)));
  auto* room = joinFromTheTab(client, kTop);
  ASSERT_NE(room, nullptr);
  auto* audio = channel::roomScreenAudio();
  ASSERT_NE(audio, nullptr) << "the program hands its audio manager to the rooms";

  // Into the song room and back: the members speaking in the top channel fill the pre-recording.
  ASSERT_TRUE(changeSubChannel(*room, kSongRoom));
  ASSERT_TRUE(changeSubChannel(*room, kTop));
  ASSERT_TRUE(wait([] { return media::CAudioStudio::Static().cached_packets() >= 25; }))
      << "two seconds of the members' speech held for a recording";

  // A recording started right after the change to the silent song room: the top channel's speech
  // that was held is gone (only what was under way to the speaker may reach it).
  ASSERT_TRUE(changeSubChannel(*room, kSongRoom));
  const auto path = world.dir.path() / "take.zrec";
  std::uint32_t prerecorded = 0;
  ASSERT_TRUE(audio->startSocRecord(path.string(), nullptr, &prerecorded));
  EXPECT_LT(prerecorded, 1000u);
  audio->stopSocRecord(nullptr);
  channelTab(client)->leaveChannel();
}

TEST_F(ClientChannelMediaTest, AListedWordInTheMembersPublicTextIsDropped) {
  ASSERT_TRUE(embedded);
  // The program's word list comes from the world's web host (the fixture points the program there).
  // The members write nothing until the room's media link is up: the lines come over it, and one
  // written before it logged in would never reach the room.
  auto* members = embedded->peers().room();
  ASSERT_NE(members, nullptr);
  members->holdLines(true);
  ClientStart client(loop, options);
  ASSERT_TRUE(client.start());
  ASSERT_TRUE(client.waitForLogin(std::chrono::seconds(20)));
  // The login fetched the list (the channel tab asks for it after each login).
  ASSERT_TRUE(wait([] { return MUser::sharedUser()->filterLoaded(); }));
  auto* room = joinFromTheTab(client, kTop);
  ASSERT_NE(room, nullptr);
  const auto facade = channel::AudioMiddleBiz::shareObj();
  ASSERT_TRUE(facade);
  ASSERT_TRUE(wait([&] { return !facade->mediaFrontIp().empty(); })) << "the media link logged in";
  members->holdLines(false);
  // A line that reached the room: shown, or waiting for its writer's name.
  const auto shown = [&](const std::string& part) {
    const auto holds = [&](const std::deque<TextInPubType>* lines) {
      return lines && std::any_of(lines->begin(), lines->end(),
                                  [&](const auto& l) { return l.content.find(part) != std::string::npos; });
    };
    return holds(room->getTextAry()) || holds(room->getNotSentTextAry());
  };
  // The members write their lines in turn: the line after the one with the listed word shows, that
  // one never does.
  ASSERT_TRUE(wait([&] { return shown("下一首谁来唱"); }));
  EXPECT_FALSE(shown("赌博"));
  EXPECT_TRUE(shown("大家好，欢迎来到语音大厅"));
  channelTab(client)->leaveChannel();
}

TEST_F(ClientChannelMediaTest, WithTheServiceLinkOnTheGatewayTheMediaLinkGoesThroughItToo) {
  ASSERT_TRUE(embedded);
  ConnectGateway gateway;
  ASSERT_NE(gateway.port(), 0);
  // Only the gateway reaches the service: the direct port is closed.
  options.gateway = GatewayAddress{"127.0.0.1", gateway.port(), embedded->servicePort()};
  options.service.port = closedPort();
  ClientStart client(loop, options);
  ASSERT_TRUE(client.start());
  ASSERT_TRUE(client.waitForLogin(std::chrono::seconds(20)));
  EXPECT_TRUE(client.biz().state.isConnectedByCMWAP);
  ASSERT_NE(joinFromTheTab(client, kTop), nullptr);
  const auto facade = channel::AudioMiddleBiz::shareObj();
  ASSERT_TRUE(facade);
  ASSERT_TRUE(wait([&] { return !facade->mediaFrontIp().empty(); })) << "the media link logged in";
  const auto& proxy = embedded->peers().mediaProxy();
  ASSERT_FALSE(proxy.tcpPorts.empty());
  const auto asked = gateway.targets();
  const auto askedFor = [&](const std::string& target) { return std::find(asked.begin(), asked.end(), target) != asked.end(); };
  EXPECT_TRUE(askedFor("127.0.0.1:" + std::to_string(embedded->servicePort())));
  EXPECT_TRUE(std::any_of(proxy.tcpPorts.begin(), proxy.tcpPorts.end(),
                          [&](std::uint16_t port) { return askedFor(proxy.address + ":" + std::to_string(port)); }))
      << "the media link asked the gateway for the media proxy";
  channelTab(client)->leaveChannel();
}

// The periodic channel report of the program's start-up carries the room's media statistics: the
// sub-channel, the round trip, the frames lost and received since the last report.
TEST_F(ClientChannelMediaTest, TheChannelHeartbeatCarriesTheRoomsMediaStatistics) {
  ASSERT_TRUE(embedded);
  ClientStart client(loop, options);
  ASSERT_TRUE(client.start());
  ASSERT_TRUE(client.waitForLogin(std::chrono::seconds(20)));
  ASSERT_NE(joinFromTheTab(client, kTop), nullptr);
  const auto facade = channel::AudioMiddleBiz::shareObj();
  ASSERT_TRUE(facade);
  ASSERT_TRUE(wait([&] {
    const auto stat = facade->getStat();
    return stat && stat->frames_in > 0;
  })) << "the members' voice reached the room";
  options.statistics->doChannelHeartBeat();  // the reporter's periodic tick
  const std::string sent = "statistic sjzorvado from 10001 szl " + std::to_string(kTop) + ":";
  ASSERT_TRUE(wait([&] { return embedded->did(sent); })) << "the world received the channel report";
  channelTab(client)->leaveChannel();
}

}  // namespace
}  // namespace zorva::app
