#include "app/screens/RoomScreens.h"

#include <chrono>
#include <map>

#include "channel/basketball/BasketballModel.h"
#include "channel/model/CurrentChannelInfo.h"
#include "channel/room/RoomScreen.h"
#include "channel/room/SingleChannelView.h"
#include "channel/room/SmallChannelViews.h"
#include "channel/room/SubChannelListView.h"
#include "channel/room/TextMessageView.h"
#include "platform/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"
#include "platform/ui/Window.h"
#include "protocol/envelope/ZProto.pb.h"
#include "widgets/AlertWindow.h"

namespace zorva::app {
namespace {

using namespace channel;

constexpr std::int32_t kPictureTop = 87001, kPictureSong = 87002, kPictureSecret = 87003, kPictureMe = 20001;
constexpr std::int32_t kPictureXiaoyu = 87101, kPictureAjie = 87102;

// The demonstration channel as the pictures show it: a queue sub-channel, two members taking
// turns, the user second in line.
struct RoomPictureWorld {
  std::map<std::int32_t, std::shared_ptr<ChannelMember>> members;
  std::map<std::int32_t, std::shared_ptr<ChannelRole>> roles;
  std::map<std::int32_t, std::shared_ptr<DBTSubchannel>> subs;
  std::vector<std::int32_t> heard;
  bool guest = false;  // the user tries the client without an account
  // The channel as the directory names it (the demonstration channel unless a picture says).
  std::optional<DBTChannel> top;
  void member(std::int32_t uid, const std::string& nick, std::int32_t role, std::int32_t gender = 0) {
    members[uid] = std::make_shared<ChannelMember>(ChannelMember{uid, nick, gender});
    auto r = std::make_shared<ChannelRole>();
    r->uid = uid;
    r->addRole(role, kPictureTop);
    roles[uid] = r;
  }
  void sub(std::int32_t sid, std::int32_t pid, const std::string& title, std::int32_t style, bool password = false) {
    auto s = std::make_shared<DBTSubchannel>();
    s->sid = sid;
    s->pid = pid;
    s->top_sid = kPictureTop;
    s->title = title;
    s->style = style;
    s->is_protect = password;
    subs[sid] = s;
  }
};

std::shared_ptr<RoomPictureWorld> makeWorld() {
  auto w = std::make_shared<RoomPictureWorld>();
  w->member(kPictureMe, "在线好友", 100);
  w->member(kPictureXiaoyu, "小雨", 100, 1);
  w->member(kPictureAjie, "阿杰", 100);
  w->member(87103, "频道管理员", 230);
  w->member(87104, "老王", 200);
  w->member(2140000123, "游客", 25);
  w->sub(kPictureTop, 0, "演示频道", 2);
  w->sub(kPictureSong, kPictureTop, "K歌房", 0);
  w->sub(kPictureSecret, kPictureTop, "密室", 0, true);
  w->sub(87004, kPictureTop, "聊天大厅", 1);
  w->sub(87005, 87004, "闲聊一区", 0);
  w->sub(87006, 87004, "闲聊二区", 0);
  return w;
}

class PictureRoomPort : public RoomPort {
 public:
  explicit PictureRoomPort(std::shared_ptr<RoomPictureWorld> world) : world_(std::move(world)) {}
  bool loginedSuccess() override { return true; }
  bool isGuestLogin() override { return world_->guest; }
  std::int32_t myUid() override { return kPictureMe; }
  void querySessionFace() override {}
  void changeSubChannel(std::int32_t, const std::optional<std::string>&) override {}
  void queryAllSubChannels() override {}
  void querySubChannelNames(const std::vector<std::int32_t>&) override {}
  void querySubChannelDetail(std::int32_t) override {}
  void querySubChannelUserList(std::int32_t) override {}
  void queryChannelUserInfo(const std::vector<std::int32_t>&) override {}
  void queryChannelOnlineCount(std::int32_t) override {}
  void sendUpdateSessionIgnorePushReq(bool) override {}
  void joinMicQueue(std::int32_t) override {}
  void leaveMicQueue(std::int32_t) override {}
  std::shared_ptr<ChannelMember> memberOf(std::int32_t uid) override {
    const auto f = world_->members.find(uid);
    return f == world_->members.end() ? nullptr : f->second;
  }
  std::shared_ptr<ChannelRole> roleOf(std::int32_t uid) override {
    const auto f = world_->roles.find(uid);
    return f == world_->roles.end() ? nullptr : f->second;
  }
  std::shared_ptr<DBTSubchannel> subchannel(std::int32_t sid) override {
    const auto f = world_->subs.find(sid);
    return f == world_->subs.end() ? nullptr : f->second;
  }
  std::optional<DBTChannel> getCurrentTopChannel() override { return std::nullopt; }
  std::int32_t effectiveRole(const ChannelRole* role, std::int32_t) override {
    return role && !role->roleAndSidDic.empty() ? role->roleAndSidDic.begin()->second : 25;
  }
  std::int32_t subChannelGetState() override { return 3; }
  std::optional<std::vector<std::shared_ptr<DBTSubchannel>>> subChannelArray(std::int32_t topSid) override {
    std::vector<std::shared_ptr<DBTSubchannel>> first;
    for (const auto& [sid, sub] : world_->subs) {
      if (sid != kPictureTop && sub->pid == topSid) first.push_back(sub);
    }
    return first;
  }
  std::vector<std::int32_t> subChannelsWithoutNames() override { return {}; }
  bool hasMemberList(std::int32_t) override { return true; }
  void removeMemberAndRoleBuffer() override {}
  void readBufferFromDisk() override {}
  void storeQueryChannelOnlineCount(std::int32_t) override {}
  int openChannelMedia() override { return 0; }
  void switchAudio(bool) override {}
  void switchText(bool) override {}
  void guaji() override {}
  void cancelGuaji() override {}
  void resetSubChannelToAudio(std::int32_t) override {}
  bool startSpeak() override { return speaking_ = true; }
  void stopSpeak() override { speaking_ = false; }
  bool speaking() override { return speaking_; }
  bool voiceDetected() override { return speaking_; }
  bool channelVoiceTurnedOff() override { return false; }
  std::string mediaFrontIp() override { return "127.0.0.1"; }
  bool isSocRecording() override { return false; }
  void switchPrerecordOn(bool) override {}
  void joinChannelStatistic(const std::string&, std::int32_t, std::int64_t, std::int32_t) override {}
  void joinChannelError(std::int32_t, std::int32_t) override {}
  void channelBeginGuaJi(std::int32_t, std::int32_t) override {}
  void channelExitGuaJi(std::int32_t, std::int64_t) override {}
  // The crowd the service counted for the channel; nothing else is kept.
  std::optional<std::int64_t> attr(const std::string& key) override {
    if (key.rfind("onLineCount_", 0) == 0) return 1281;
    return std::nullopt;
  }
  void setAttr(const std::string&, std::int64_t) override {}
  std::optional<std::string> textAttr(const std::string&) override { return std::nullopt; }
  void setTextAttr(const std::string&, const std::string&) override {}
  void removeAttr(const std::string&) override {}
  bool joinCancelled() override { return false; }
  void performAfter(const std::string&, double, std::function<void()>) override {}
  void cancelPerform(const std::string&) override {}
  int watchOutputVolume(std::function<void()>) override { return 0; }
  void stopWatchingOutputVolume() override {}
  std::int64_t nowSeconds() override { return 1'700'000'000; }
  std::int64_t uptimeMs() override {
    const auto now = ui::Application::shared().runLoop().clock()->now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  }
  void showWarning(const std::string& text) override { ui::AlertWindow::shareAlert()->showWarning(text); }

 private:
  std::shared_ptr<RoomPictureWorld> world_;
  bool speaking_ = false;
};

class PictureModelPort : public ChannelModelPort {
 public:
  explicit PictureModelPort(std::shared_ptr<RoomPictureWorld> world) : world_(std::move(world)) {}
  std::optional<DBTSubchannel> subchannel(std::int32_t sid) override {
    const auto f = world_->subs.find(sid);
    return f == world_->subs.end() ? std::nullopt : std::optional(*f->second);
  }
  std::optional<ChannelRole> roleOf(std::int32_t uid) override {
    const auto f = world_->roles.find(uid);
    return f == world_->roles.end() ? std::nullopt : std::optional(*f->second);
  }
  std::int32_t myUid() override { return kPictureMe; }
  std::string myNickname() override { return "在线好友"; }
  bool isGuestLogin() override { return world_->guest; }
  std::optional<RoomState> room() override { return RoomState{}; }
  std::string filteredOriginalString(const std::string& text) override { return text; }
  bool sendText(const std::string&) override { return true; }
  void addNewTextInPub(const TextInPubType& line) override {
    if (onLine) onLine(line);
  }
  double noticeTextHeight(const std::string&) override { return 34; }
  void queryChannelUserInfo(const std::vector<std::int32_t>&) override {}
  void channelExit(std::int32_t, std::int64_t, std::int32_t) override {}
  std::int32_t channelCategory() override { return 0; }
  bool takeCancelledJoin() override { return false; }
  void cancelJoinChannelDo() override {}
  void refreshWhenLeave() override {}
  void performAfterOnce(const std::string&, double, std::function<void()>) override {}
  std::string timeText() override { return "(20:15:08)"; }
  std::function<void(const TextInPubType&)> onLine;

 private:
  std::shared_ptr<RoomPictureWorld> world_;
};

class PictureScreens : public RoomScreenPort {
 public:
  explicit PictureScreens(std::shared_ptr<RoomPictureWorld> world) : world_(std::move(world)) {}
  // The pictures report no statistics.
  void textSentStatistic(std::int32_t, std::int32_t) override {}
  std::vector<std::int32_t> currentMikeUids(std::int32_t) override { return world_->heard; }
  std::optional<std::vector<std::shared_ptr<ChannelMember>>> memberList(std::int32_t) override {
    std::vector<std::shared_ptr<ChannelMember>> list;
    for (const auto uid : {2140000123, kPictureAjie, 87103, kPictureMe, kPictureXiaoyu, 87104}) list.push_back(world_->members[uid]);
    return list;
  }
  std::optional<DBTChannel> topChannel() override {
    if (world_->top) return world_->top;
    DBTChannel top;
    top.sid = kPictureTop;
    top.asid = 87001;
    top.title = "演示频道";
    return top;
  }
  std::optional<std::vector<std::shared_ptr<DBTSubchannel>>> children(std::int32_t sid) override {
    std::vector<std::shared_ptr<DBTSubchannel>> kids;
    for (const auto& [id, sub] : world_->subs) {
      if (id != kPictureTop && sub->pid == sid) kids.push_back(sub);
    }
    return kids;
  }
  bool isParentSubChannel(std::int32_t sid) override {
    const auto kids = children(sid);
    return kids && !kids->empty();
  }
  std::int32_t subChannelOnlineCount(std::int32_t sid) override { return sid == kPictureTop ? 6 : 2; }
  void markSubChannelsNotFetched() override {}
  // The guide was seen: a picture shows it only when asked.
  std::optional<std::string> readParam(const std::string&) override { return "yes"; }
  void flowerGiftReq(std::int32_t, std::int32_t) override {}
  // A picture is a still of the room: it opens nothing, goes nowhere and runs no clock.
  void openProfile(std::int32_t) override {}
  void openLogin() override {}
  void openRegistration() override {}
  std::optional<std::filesystem::path> logoFile(const std::string&) override { return std::nullopt; }
  void fetchLogo(const std::string&, std::function<void(bool)>) override {}
  bool isWifi() override { return true; }
  void popRoom() override {}
  void startSelfSpeakTimer() override {}
  void stopSelfSpeakTimer() override {}
  void writeParam(const std::string&, const std::string&) override {}

 private:
  std::shared_ptr<RoomPictureWorld> world_;
};

// Keeps the picture's room alive with its window.
class RoomKeeper : public ui::View {
 public:
  explicit RoomKeeper(std::shared_ptr<void> keep) : keep_(std::move(keep)) { setHidden(true); }

 private:
  std::shared_ptr<void> keep_;
};

void queueNotice(RoomController& room, std::vector<std::uint32_t> uids, std::uint32_t total, std::uint32_t spent) {
  pb::SessionMicqueueListNotify n;
  n.set_channelid(kPictureTop);
  auto* q = n.mutable_micqueueinfo();
  q->set_ismute(false);
  q->set_isdisable(false);
  q->set_spendtime(spent);
  q->set_totaltime(total);
  for (const auto u : uids) q->add_uids(u);
  room.BizNotificationToUI(0, pb::ZProto_TypeSessionMicqueueNotify, {n});
}

void roomLine(RoomController& room, std::int32_t uid, const std::string& name, const std::string& text, const std::string& at) {
  room.pubTextFromServer(TextInPubType(static_cast<std::uint32_t>(uid), name, text, at, ui::Color::black(), kPictureTop));
}

std::shared_ptr<ui::Window> roomWindow(const std::function<void(SingleChannelController&, RoomPictureWorld&)>& steps) {
  auto world = makeWorld();
  auto modelPort = std::make_shared<PictureModelPort>(world);
  auto model = std::make_shared<channel::CurrentChannelInfo>(modelPort);
  model->setTopSid(kPictureTop);
  model->setCurrentSid(kPictureTop);
  model->setAsid(87001);
  auto screen = SingleChannelController::create(std::make_shared<PictureRoomPort>(world), model,
                                                std::make_shared<PictureScreens>(world), {}, false);
  std::weak_ptr<RoomController> room = screen->roomPtr();
  modelPort->onLine = [room](const TextInPubType& l) {
    if (auto r = room.lock()) r->pubTextFromServer(l);
  };
  auto window = std::make_shared<ui::Window>();
  window->makeKeyAndVisible();
  window->setRootViewController(screen);
  auto& r = screen->room();
  r.flowerModel().setFlowerEnable(ChannelFlowerModel::kFlowersOn);
  r.flowerModel().user_max_count = 5;
  r.flowerModel().setUser_current_count(3, false);
  world->heard = {kPictureXiaoyu};
  queueNotice(r, {static_cast<std::uint32_t>(kPictureXiaoyu), kPictureMe, static_cast<std::uint32_t>(kPictureAjie)}, 60, 12);
  r.flowerModel().micqueue_uid = kPictureXiaoyu;
  r.flowerModel().micqueue_flower_count = 8;
  screen->myContentView()->refreshSubViews();
  ui::Application::shared().runLoop().runUntilIdle();
  steps(*screen, *world);
  ui::Application::shared().runLoop().runUntilIdle();
  window->addSubview(std::make_shared<RoomKeeper>(std::make_shared<std::pair<decltype(screen), decltype(model)>>(screen, model)));
  return window;
}

void someLines(RoomController& room) {
  roomLine(room, kPictureXiaoyu, "小雨", "大家好，今晚一起唱歌吧/{wx", "(20:14:02)");
  roomLine(room, kPictureAjie, "阿杰", "我先来一首/{dx/{dx", "(20:14:30)");
}


// A game's channel joined, its game under way: a few pushed lines, the last with a score.
void basketballGame(SingleChannelController& s, RoomPictureWorld& world) {
  DBTChannel channel;
  channel.sid = kPictureTop;
  channel.asid = 8801;
  channel.title = "江城猛龙 vs 海港飞鹰";  // the channel is named after its game
  world.top = channel;
  channel::BasketballPlaybill bill;
  bill.sid = kPictureTop;
  bill.subsid = kPictureTop;
  bill.mid = 501;
  bill.start_time = "19:30";
  bill.h_tid = 11;
  bill.h_name = "江城猛龙";
  bill.g_tid = 12;
  bill.g_name = "海港飞鹰";
  auto& room = s.room();
  room.setMyBasketballModel(std::make_shared<channel::BasketballModel>(channel::BasketballModel::fromPlaybill(bill)));
  pb::JoinSessionAck ack;
  ack.set_result(pb::JoinSessionAck_Result_ResultJoined);
  ack.set_topsid(kPictureTop);
  ack.set_apptype(pb::JoinSessionAck_AppType_AppType1);
  room.BizNotificationToUI(0, pb::ZProto_TypeJoinSessionAck, {ack});
  for (const char* update : {R"({"text":"比赛开始，猛龙率先控球","time":"第一节 10:00","status":1})",
                             R"({"text":"猛龙中投命中！","time":"第一节 09:12","home_score":2,"visiting_score":0})",
                             R"({"text":"飞鹰快攻上篮得手","time":"第一节 08:40","home_score":2,"visiting_score":2})",
                             R"({"text":"猛龙三分出手——进了！","time":"第一节 08:05","home_score":5,"visiting_score":2})"}) {
    pb::ApplicationDownLink down;
    down.set_pkg(update);
    down.set_type(pb::ApplicationDownLinkType0);
    room.BizNotificationToUI(0, pb::ZProto_TypeApplicationDownLink, {down});
  }
  s.myContentView()->refreshSubViews();  // the id line: the game's crowd
}

// The fans' club joined (the service's club channel): its own name over the room, "球迷俱乐部" in
// the id line, and its sub-channel page.
void fansClub(SingleChannelController& s, RoomPictureWorld& world) {
  DBTChannel club;
  club.sid = kPictureTop;
  club.asid = 8802;
  club.title = "猛龙飞鹰球迷会";
  world.top = club;
  world.subs.clear();
  world.sub(kPictureTop, 0, "猛龙飞鹰球迷会", 0);
  world.sub(kPictureSong, kPictureTop, "球迷大厅", 0);
  world.sub(kPictureSecret, kPictureTop, "战术讨论", 0);
  auto& room = s.room();
  pb::JoinSessionAck ack;
  ack.set_result(pb::JoinSessionAck_Result_ResultJoined);
  ack.set_topsid(kPictureTop);
  ack.set_apptype(pb::JoinSessionAck_AppType_AppType2);
  room.BizNotificationToUI(0, pb::ZProto_TypeJoinSessionAck, {ack});
  roomLine(room, kPictureXiaoyu, "小雨", "今晚猛龙能赢吗？", "(19:20:41)");
  auto& v = *s.myContentView();
  v.refreshSubViews();
  v.clickCategoryButton(v.subChannelButton.get());
  v.refreshSubChannelView();
}

}  // namespace

std::vector<NamedScreen> roomScreens() {
  return {
      {"basketball-room", [] { return roomWindow(basketballGame); }},
      // The crowd's page of the game: the speaker row and the queue below the game's head.
      {"basketball-room-crowd",
       [] {
         return roomWindow([](SingleChannelController& s, RoomPictureWorld& world) {
           basketballGame(s, world);
           auto& v = *s.myContentView();
           v.clickCategoryButton(v.textMessageButton.get());
           v.setNewFrameOfAllView();
         });
       }},
      {"fans-club-room", [] { return roomWindow(fansClub); }},
      {"room-joined",
       [] {
         return roomWindow([](SingleChannelController& s, RoomPictureWorld&) { someLines(s.room()); });
       }},
      {"room-queue",
       [] {
         return roomWindow([](SingleChannelController& s, RoomPictureWorld&) {
           s.room().unfoldMaixu = true;
           s.myContentView()->refreshMikeCountAndTime(false);
           s.myContentView()->refreshMaixuTableView();
         });
       }},
      {"room-text",
       [] {
         return roomWindow([](SingleChannelController& s, RoomPictureWorld&) {
           someLines(s.room());
           s.room().channel().addTextToMessage("欢迎来到演示频道，请文明发言");
           roomLine(s.room(), 87104, "老王", "这首歌真好听/{wx/{dx", "(20:15:01)");
           auto& bar = *s.myContentView()->myTextMsgView->inputView;
           bar.myTextField->setText("[微笑]");
           bar.clickSend();
         });
       }},
      {"room-subchannels",
       [] {
         return roomWindow([](SingleChannelController& s, RoomPictureWorld&) {
           auto& v = *s.myContentView();
           v.clickCategoryButton(v.subChannelButton.get());
           v.mySubChannelView->unfoldChannelWithViewChange(87004);
           v.mySubChannelView->myTableView->setContentOffset(ui::Point{0, 0});
         });
       }},
      {"room-members",
       [] {
         return roomWindow([](SingleChannelController& s, RoomPictureWorld&) {
           auto& v = *s.myContentView();
           v.clickCategoryButton(v.majiaButton.get());
         });
       }},
      {"room-menu",
       [] {
         return roomWindow([](SingleChannelController& s, RoomPictureWorld&) {
           someLines(s.room());
           s.myContentView()->clickQuitBtn();
         });
       }},
      {"room-idle",
       [] {
         return roomWindow([](SingleChannelController& s, RoomPictureWorld&) {
           auto& room = s.room();
           room.enterGuaji();
           room.viewWillAppear();
           s.myContentView()->setGuajiText(RoomController::guajiText(754));
         });
       }},
      {"room-guide",
       [] {
         return roomWindow([](SingleChannelController& s, RoomPictureWorld&) {
           someLines(s.room());
           s.myContentView()->showGuildView();
         });
       }},
      // A guest touched the text bar: the login sheet over the room.
      {"guest-login-sheet",
       [] {
         return roomWindow([](SingleChannelController& s, RoomPictureWorld& world) {
           someLines(s.room());
           world.guest = true;
           auto& v = *s.myContentView();
           v.myTextMsgView->inputView->loginSuccessOrNot();
           v.myTextMsgView->inputView->refreshFlower();
           v.myTextMsgView->inputView->guestClickButton();
         });
       }},
      {"room-volume",
       [] {
         return roomWindow([](SingleChannelController& s, RoomPictureWorld&) {
           someLines(s.room());
           s.myContentView()->showVolumeOverlay(0.25);
         });
       }},
      {"subchannel-wrong-password",
       [] {
         return roomWindow([](SingleChannelController& s, RoomPictureWorld&) {
           auto& v = *s.myContentView();
           v.clickCategoryButton(v.subChannelButton.get());
           // 密室 asks for its password; a wrong one is typed and the service refuses it.
           s.room().clickJoinSubChannel(kPictureSecret);
           ui::Application::shared().runLoop().runUntilIdle();
           const auto alerts = ui::AlertView::visibleAlerts();
           if (alerts.empty()) return;
           if (auto* field = dynamic_cast<ui::TextField*>(alerts.back()->viewWithTag(2012))) field->setText("wrong");
           if (auto* enter = alerts.back()->buttonAtIndex(1)) enter->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
           s.room().BizNotificationToUI(pb::SubSessionChanged_Result_ResultNoPermission, pb::ZProto_TypeSubsessionChanged, {});
         });
       }},
      {"room-join-overlay",
       [] {
         auto window = std::make_shared<ui::Window>();
         window->makeKeyAndVisible();
         auto page = std::make_shared<ui::ViewController>();
         window->setRootViewController(page);
         auto& root = page->view();
         root.setBackgroundColor(ui::style::color::page);
         auto bar = std::make_shared<CustomSearchBarView>(ui::Rect::make(0, 0, 320, 42));
         bar->textField->setText("87001");
         bar->valueChanged();
         root.addSubview(bar);
         auto badge = std::make_shared<ChannelTipsIconView>(ui::Rect::make(290, 50, 20, 20));
         badge->setNewCount(5);
         root.addSubview(badge);
         auto overlay = std::make_shared<ShowAlertView>(root.bounds());
         root.addSubview(overlay);
         return window;
       }},
  };
}

}  // namespace zorva::app
