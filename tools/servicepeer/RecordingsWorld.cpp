#include "tools/servicepeer/RecordingsWorld.h"

#include <algorithm>
#include <ctime>

#include "protocol/envelope/ZProto.pb.h"
#include "protocol/recordings/RecordingsSocial.pb.h"
#include "protocol/recordings/ZSocCodec.h"
#include "protocol/recordings/ZSocFields.h"
#include "tools/servicepeer/ChannelWorld.h"
#include "tools/servicepeer/WorldUsers.h"

namespace zorva::servicepeer {
namespace {

template <class Out>
void page(const std::vector<std::uint64_t>& ids, std::uint32_t offset, std::uint32_t count, Out* out) {
  for (std::size_t i = offset; i < ids.size() && i < std::size_t{offset} + count; ++i) out->Add(ids[i]);
}

}  // namespace

// Their durations are the lengths of the audio the world's download server makes for them.
const std::vector<RecordingsWorld::Recording>& RecordingsWorld::initialRecordings() {
  static const std::vector<Recording> recordings = [] {
    std::vector<Recording> all{{1001, 10001, "晚风", 1, 14, 1600000000},
                               {1002, 10002, "小城故事", 2, 17, 1600003600},
                               {1003, 10001, "月亮代表我的心", 1, 20, 1600007200},
                               {1004, 10003, "童年", 3, 9, 1600010800}};
    // Older ones, enough for lists that page: each an hour before the one above it.
    const char* titles[] = {"丢失的磁带", "海边", "山歌", "夜曲", "旧时光", "雨巷", "远方", "白桦林", "小河淌水", "茉莉花", "春天里"};
    for (std::uint32_t i = 0; i < kOlderRecordings; ++i) {
      const std::string round = i < 11 ? "" : " " + std::to_string(i / 11 + 1);
      all.push_back({1005 + i, 10001 + i % 4, titles[i % 11] + round, 1 + i % 3, 6 + (i * 7) % 15,
                     1600000000 - 3600 * (i + 1)});
    }
    // A buddy of the signed-in account publishes too: the oldest of the world, so the other lists
    // stand as they were.
    all.push_back({kBuddysRecordings[0], kRecordingBuddy, "草原之夜", 3, 11, 1600000000 - 3600 * (kOlderRecordings + 1)});
    all.push_back({kBuddysRecordings[1], kRecordingBuddy, "弯弯的月亮", 1, 8, 1600000000 - 3600 * (kOlderRecordings + 2)});
    return all;
  }();
  return recordings;
}

const std::vector<RecordingsWorld::Performer>& RecordingsWorld::performers() {
  static const std::vector<Performer> performers = [] {
    std::vector<Performer> all;
    for (const std::uint32_t uid : {10001u, 10002u, 10003u, 10004u}) all.push_back({uid, worldUser(uid).nickname});
    return all;
  }();
  return performers;
}

RecordingsWorld::RecordingsWorld(ServicePeer& peer, PhotoOf photoOf)
    : recordings_(initialRecordings()),
      photoOf_(std::move(photoOf)),
      comments_{{9001, 1001, 10002, "好听！", 1600000100, {}}, {9002, 1001, 10003, "再来一首", 1600000200, {}},
                {9003, 1003, 10002, "经典", 1600007300, {}}, {9004, 1004, 10002, "小时候的歌", 1600010900, {}}},
      follows_{{10002, {10001}}},
      handlers_(peer) {
  // The performers' names, for the lists' who-lines (other worlds answer for their own users).
  handlers_.on(pb::ZProto_TypeImUserInfoReq, [this](const pb::ZProto& request, SessionId from) {
    pb::ZProto reply;
    reply.set_uri(pb::ZProto_TypeImUserInfoAck);
    auto* ack = reply.mutable_imuserinfoack();
    ack->set_result(pb::ImUserInfoAck_Result_Result0);
    for (const auto uid : request.imuserinforeq().uidlist()) {
      for (const Performer& performer : performers()) {
        if (performer.uid != uid) continue;
        auto* info = ack->add_infolist();
        info->mutable_userinfo()->set_uid(performer.uid);
        info->mutable_userinfo()->set_nickname(performer.nickname);
      }
    }
    if (ack->infolist_size() > 0) handlers_.send(from, reply);
  });
  handlers_.on(pb::ZProto_TypeTransmitDataSend, [this](const pb::ZProto& envelope, SessionId from) {
    const auto& transmit = envelope.transmitdatasend();
    if (transmit.type() != pb::TransmitDataType1) return;
    auto request = ZSocCodec::parse(transmit.data());
    if (!request.ok()) return;
    auto reply = answer(request.value(), handlers_.peer().uidOf(from));
    if (!reply) return;
    pb::ZProto notify;
    notify.set_uri(pb::ZProto_TypeTransmitDataNotify);
    notify.mutable_transmitdatanotify()->set_type(pb::TransmitDataType1);
    notify.mutable_transmitdatanotify()->set_data(ZSocCodec::serialize(*reply));
    const std::int32_t kind = request.value().uri();
    if (heldKinds_.count(kind)) {
      handlers_.record("recordings answer " + std::to_string(kind) + " held for " +
                       std::to_string(handlers_.peer().uidOf(from)));
      heldAnswers_[kind].push_back({from, std::move(notify)});
      return;
    }
    handlers_.send(from, notify);
  });
}

void RecordingsWorld::holdAnswers(std::int32_t requestUri, bool held) {
  handlers_.perform([&] {
    if (held) {
      heldKinds_.insert(requestUri);
      return;
    }
    heldKinds_.erase(requestUri);
    auto waiting = std::move(heldAnswers_[requestUri]);
    heldAnswers_.erase(requestUri);
    for (const HeldAnswer& answer : waiting) handlers_.send(answer.to, answer.notify);
  });
}

const RecordingsWorld::Recording* RecordingsWorld::find(std::uint64_t id) const {
  for (const Recording& r : recordings_)
    if (r.id == id) return &r;
  return nullptr;
}

std::vector<const RecordingsWorld::Comment*> RecordingsWorld::commentsOf(std::uint64_t recording) const {
  std::vector<const Comment*> out;
  for (const Comment& c : comments_)
    if (c.recording == recording) out.push_back(&c);
  return out;
}

std::vector<std::uint64_t> RecordingsWorld::latestOrder() const {
  std::vector<const Recording*> sorted;
  for (const Recording& r : recordings_) sorted.push_back(&r);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Recording* a, const Recording* b) { return a->publishTime > b->publishTime; });
  std::vector<std::uint64_t> ids;
  for (const Recording* r : sorted) ids.push_back(r->id);
  return ids;
}

std::vector<std::uint64_t> RecordingsWorld::hotOrder() const {
  std::vector<std::uint64_t> ids = latestOrder();
  std::stable_sort(ids.begin(), ids.end(),
                   [this](std::uint64_t a, std::uint64_t b) { return commentsOf(a).size() > commentsOf(b).size(); });
  return ids;
}

std::optional<pb::ZSoc> RecordingsWorld::answer(const pb::ZSoc& request, std::uint32_t uid) {
  const std::int32_t uri = request.uri();
  if (uri <= 0 || uri > 55 || uri % 2 == 0 || uri == 43) return std::nullopt;
  pb::ZSoc reply;
  reply.set_uri(static_cast<pb::SocUri>(uri + 1));
  if (request.has_context()) reply.set_context(request.context());
  // Every answer is present, also the ones this world has nothing to say in.
  ZSocFields::forUri(uri + 1)->mutableMessage(reply);
  auto fillInfo = [this](const Recording& r, pb::RecordingInfo* info) {
    if (const auto card = cards_.find(r.id); card != cards_.end()) info->set_starcardurl(card->second);
    info->set_recordingid(r.id);
    info->set_publisheruid(r.publisher);
    info->set_title(r.title);
    info->set_tagid(r.tag);
    info->set_recordingurl(audioPath(r.id));
    info->set_publishtime(r.publishTime);
    info->add_starlist(r.publisher);
    info->set_duration(r.duration);
  };
  auto fillComment = [](const Comment& c, pb::CommentDetail* detail) {
    detail->set_commentid(c.id);
    detail->set_authoruid(c.author);
    detail->set_content(c.text);
    detail->set_authortime(c.time);
    detail->set_refercount(static_cast<std::uint32_t>(c.referredBy.size()));
  };
  auto idsBy = [this](auto&& pick) {
    std::vector<std::uint64_t> ids;
    for (std::uint64_t id : latestOrder())
      if (pick(*find(id))) ids.push_back(id);
    return ids;
  };
  switch (uri) {
    case 1: {
      const auto& q = request.recordingrecentlistreq();
      reply.mutable_recordingrecentlistack()->set_offset(q.offset());
      page(latestOrder(), q.offset(), q.count(), reply.mutable_recordingrecentlistack()->mutable_recordinglist());
      break;
    }
    case 3: {
      const auto& q = request.recordinghotlistreq();
      reply.mutable_recordinghotlistack()->set_offset(q.offset());
      page(hotOrder(), q.offset(), q.count(), reply.mutable_recordinghotlistack()->mutable_recordinglist());
      break;
    }
    case 5: {
      const auto& q = request.recordingfollowlistreq();
      // What the people the asker follows published, and what they commented on.
      const auto& followed = follows_[uid];
      std::vector<std::uint64_t> ids;
      for (std::uint64_t id : latestOrder()) {
        const auto comments = commentsOf(id);
        if (followed.count(find(id)->publisher) ||
            std::any_of(comments.begin(), comments.end(), [&](const Comment* c) { return followed.count(c->author) > 0; }))
          ids.push_back(id);
      }
      auto* ack = reply.mutable_recordingfollowlistack();
      ack->set_offset(q.offset());
      for (std::size_t i = q.offset(); i < ids.size() && i < std::size_t{q.offset()} + q.count(); ++i)
        ack->add_recordinglist()->set_recordingid(ids[i]);
      break;
    }
    case 7: {
      const auto& q = request.recordingpublishreq();
      Recording r{nextRecordingId_++, uid, q.info().title(), q.info().tagid(), q.info().duration(),
                  q.info().publishtime()};
      recordings_.push_back(r);
      if (!q.info().starcardurl().empty()) cards_[r.id] = q.info().starcardurl();
      auto* ack = reply.mutable_recordingpublishack();
      ack->set_result(pb::SocResult0);
      ack->set_requestid(q.requestid());
      *ack->mutable_info() = q.info();
      ack->mutable_info()->set_recordingid(r.id);
      ack->mutable_info()->set_publisheruid(uid);
      // A recording filed under a tag reads "[tag] title", as the lists show it.
      const std::string tagged = r.tag >= 1 && r.tag <= std::size(kTagNames)
                                     ? "[" + std::string(kTagNames[r.tag - 1]) + "] " + r.title
                                     : r.title;
      handlers_.record("recording " + std::to_string(r.id) + " published by " + std::to_string(uid) + ": " + tagged +
                       " (" + std::to_string(q.info().duration()) + " s)");
      break;
    }
    case 9: {
      const auto& q = request.recordingquerybystarreq();
      const auto ids = idsBy([&q](const Recording& r) { return r.publisher == q.staruid(); });
      reply.mutable_recordingquerybystarack()->set_staruid(q.staruid());
      reply.mutable_recordingquerybystarack()->set_offset(q.offset());
      page(ids, q.offset(), q.count(), reply.mutable_recordingquerybystarack()->mutable_recordinglist());
      break;
    }
    case 11: {
      const auto& q = request.recordingquerybypublisherreq();
      const auto ids = idsBy([&q](const Recording& r) { return r.publisher == q.publisheruid(); });
      reply.mutable_recordingquerybypublisherack()->set_publisheruid(q.publisheruid());
      reply.mutable_recordingquerybypublisherack()->set_offset(q.offset());
      page(ids, q.offset(), q.count(), reply.mutable_recordingquerybypublisherack()->mutable_recordinglist());
      handlers_.record("recordings of publisher " + std::to_string(q.publisheruid()) + " asked");
      break;
    }
    case 13:
    case 15: {
      // Everyone here sings what they publish.
      const std::uint32_t who =
          uri == 13 ? request.recordingcountbystarreq().staruid() : request.recordingcountbypublisherreq().publisheruid();
      const auto count = static_cast<std::uint32_t>(idsBy([who](const Recording& r) { return r.publisher == who; }).size());
      if (uri == 13) {
        reply.mutable_recordingcountbystarack()->set_staruid(who);
        reply.mutable_recordingcountbystarack()->set_totalcount(count);
      } else {
        reply.mutable_recordingcountbypublisherack()->set_publisheruid(who);
        reply.mutable_recordingcountbypublisherack()->set_totalcount(count);
      }
      break;
    }
    case 17: {
      const auto& q = request.recordingdetailreq();
      for (std::uint64_t id : q.idlist()) {
        const Recording* r = find(id);
        if (!r) continue;
        auto* detail = reply.mutable_recordingdetailack()->add_recordinglist();
        fillInfo(*r, detail->mutable_info());
        const auto comments = commentsOf(id);
        detail->set_commentcount(static_cast<std::uint32_t>(comments.size()));
        for (std::size_t i = 0; i < comments.size() && i < q.hotcommentcount(); ++i)
          fillComment(*comments[i], detail->add_topcommentlist());
      }
      break;
    }
    case 19: {
      const auto& q = request.recordingtopcommentreq();
      for (std::uint64_t id : q.recordinglist()) {
        auto* entry = reply.mutable_recordingtopcommentack()->add_commentlist();
        entry->set_recordingid(id);
        const auto comments = commentsOf(id);
        entry->set_commentcount(static_cast<std::uint32_t>(comments.size()));
        for (std::size_t i = 0; i < comments.size() && i < q.hotcommentcount(); ++i)
          entry->add_topcommentlist(comments[i]->id);
      }
      break;
    }
    case 21: {
      const auto& q = request.commentlistwithdetailreq();
      auto* ack = reply.mutable_commentlistwithdetailack();
      ack->set_recordingid(q.recordingid());
      ack->set_offset(q.offset());
      const auto comments = commentsOf(q.recordingid());
      for (std::size_t i = q.offset(); i < comments.size() && i < std::size_t{q.offset()} + q.count(); ++i)
        fillComment(*comments[i], ack->add_commentlist());
      break;
    }
    case 23: {
      // The comments of the people asked about (without a list: of the people the asker follows).
      const auto& q = request.commentbyuidreq();
      std::set<std::uint32_t> who(q.uidlist().begin(), q.uidlist().end());
      if (q.uidlist_size() == 0) who = follows_[uid];
      auto* ack = reply.mutable_commentbyuidack();
      ack->set_recordingid(q.recordingid());
      for (const Comment* c : commentsOf(q.recordingid())) {
        if (!who.count(c->author)) continue;
        auto* item = ack->add_itemlist();
        item->set_uid(c->author);
        item->set_commentid(c->id);
        item->set_utc(c->time);
      }
      break;
    }
    case 25:
      for (std::uint64_t id : request.commentdetailbyidreq().commentidlist())
        for (const Comment& c : comments_)
          if (c.id == id) fillComment(c, reply.mutable_commentdetailbyidack()->add_commentlist());
      break;
    case 27: {
      const auto& q = request.commentcreatereq();
      auto* ack = reply.mutable_commentcreateack();
      ack->set_recordingid(q.recordingid());
      if (!find(q.recordingid())) {
        ack->set_result(pb::SocResult1);
        break;
      }
      const auto repeat = std::find_if(comments_.begin(), comments_.end(), [&](const Comment& c) {
        return c.recording == q.recordingid() && c.author == uid && c.text == q.comment();
      });
      if (repeat != comments_.end()) {
        ack->set_result(pb::SocResult3);
        ack->set_commentid(repeat->id);
        break;
      }
      // A comment written now is dated now (the seeded ones keep their dates).
      comments_.push_back({nextCommentId_++, q.recordingid(), uid, q.comment(), static_cast<std::uint32_t>(std::time(nullptr)), {}});
      ack->set_result(pb::SocResult0);
      ack->set_commentid(comments_.back().id);
      handlers_.record("comment on " + std::to_string(q.recordingid()) + " by " + std::to_string(uid) + ": " +
                       q.comment());
      break;
    }
    case 29: {
      const auto& q = request.commentrefercreatereq();
      auto* ack = reply.mutable_commentrefercreateack();
      ack->set_recordingid(q.recordingid());
      ack->set_commentid(q.commentid());
      auto found = std::find_if(comments_.begin(), comments_.end(), [&](const Comment& c) {
        return c.id == q.commentid() && c.recording == q.recordingid();
      });
      if (found == comments_.end()) {
        ack->set_result(pb::SocResult1);
      } else if (!found->referredBy.insert(uid).second) {
        ack->set_result(pb::SocResult3);
      } else {
        ack->set_result(pb::SocResult0);
        ack->set_refertime(static_cast<std::uint32_t>(std::time(nullptr)));
        handlers_.record("comment " + std::to_string(q.commentid()) + " seconded by " + std::to_string(uid));
      }
      break;
    }
    case 31: {
      for (std::uint32_t i = 0; i < std::size(kTagNames); ++i) {
        auto* tag = reply.mutable_taglistack()->add_taglist();
        tag->set_id(i + 1);
        tag->set_tag(kTagNames[i]);
      }
      break;
    }
    case 33: {
      const auto& q = request.followlistreq();
      reply.mutable_followlistack()->set_uid(q.uid());
      for (std::uint32_t peer : follows_[q.uid()]) reply.mutable_followlistack()->add_followlist(peer);
      break;
    }
    case 35:
      follows_[uid].insert(request.followaddreq().peer());
      reply.mutable_followaddack()->set_result(pb::SocResult0);
      reply.mutable_followaddack()->set_peer(request.followaddreq().peer());
      handlers_.record(std::to_string(uid) + " follows " + std::to_string(request.followaddreq().peer()));
      break;
    case 37:
      follows_[uid].erase(request.followremovereq().peer());
      reply.mutable_followremoveack()->set_result(pb::SocResult0);
      reply.mutable_followremoveack()->set_peer(request.followremovereq().peer());
      handlers_.record(std::to_string(uid) + " no longer follows " + std::to_string(request.followremovereq().peer()));
      break;
    case 39: {
      const std::uint32_t who = request.fanscountreq().has_uid() ? request.fanscountreq().uid() : uid;
      std::uint32_t fans = 0;
      for (const auto& [follower, performers] : follows_) fans += performers.count(who) ? 1 : 0;
      reply.mutable_fanscountack()->set_uid(who);
      reply.mutable_fanscountack()->set_fanscount(fans);
      break;
    }
    case 41: {
      // Where people are: 青禾 sings on the demonstration channel's microphone, 老周 listens there,
      // everybody else is in no channel.
      const auto& q = request.micqueuestatusreq();
      auto* ack = reply.mutable_micqueuestatusack();
      ack->set_result(pb::SocResult0);
      for (const std::uint32_t who : q.peerlist()) {
        auto* status = ack->add_statuslist();
        status->set_peer(who);
        if (who == kOnMicrophone || who == kInChannel) {
          status->set_sid(ChannelWorld::kDemoChannel.topSid);
          status->set_micqueue(who == kOnMicrophone ? 1 : 0);
        }
      }
      handlers_.record("places asked of " + std::to_string(q.peerlist_size()) + " people");
      break;
    }
    case 45: {
      const auto& q = request.reportrecordingreq();
      reply.mutable_reportrecordingack()->set_result(find(q.recordingid()) ? pb::SocResult0 : pb::SocResult1);
      handlers_.record("recording " + std::to_string(q.recordingid()) + " reported by " + std::to_string(uid) + ": " +
                       q.reason());
      break;
    }
    case 47:
      // Every performer asked about has a photo for a recording's card where the world serves them.
      for (const std::uint32_t who : request.singerphotoreq().uidlist()) {
        const std::string photo = photoOf_ ? photoOf_(who) : std::string();
        if (photo.empty()) continue;
        auto* singer = reply.mutable_singerphotoack()->add_singnerlist();
        singer->set_uid(who);
        singer->set_photourl(photo);
      }
      break;
    case 49: {
      const auto& q = request.fanslistreq();
      std::vector<std::uint64_t> fans;
      for (const auto& [follower, followed] : follows_)
        if (followed.count(q.uid())) fans.push_back(follower);
      auto* ack = reply.mutable_fanslistack();
      ack->set_uid(q.uid());
      ack->set_offset(q.offset());
      page(fans, q.offset(), q.count() == 0 ? 50 : q.count(), ack->mutable_fanslist());
      break;
    }
    case 51: {
      const auto& q = request.recordingquerybyownerreq();
      std::vector<std::uint64_t> ids;
      for (std::uint64_t id : latestOrder())
        if (find(id)->publisher == q.owneruid()) ids.push_back(id);
      reply.mutable_recordingquerybyownerack()->set_owneruid(q.owneruid());
      reply.mutable_recordingquerybyownerack()->set_offset(q.offset());
      page(ids, q.offset(), q.count(), reply.mutable_recordingquerybyownerack()->mutable_recordinglist());
      handlers_.record("recordings of owner " + std::to_string(q.owneruid()) + " asked from " +
                       std::to_string(q.offset()));
      break;
    }
    case 53: {
      const std::uint32_t owner = request.recordingcountbyownerreq().owneruid();
      reply.mutable_recordingcountbyownerack()->set_owneruid(owner);
      reply.mutable_recordingcountbyownerack()->set_totalcount(static_cast<std::uint32_t>(
          std::count_if(recordings_.begin(), recordings_.end(), [owner](const Recording& r) { return r.publisher == owner; })));
      break;
    }
    case 55: {
      const std::uint32_t who = request.followcountreq().uid();
      reply.mutable_followcountack()->set_uid(who);
      reply.mutable_followcountack()->set_followcount(static_cast<std::uint32_t>(follows_[who].size()));
      break;
    }
    default:
      break;
  }
  return reply;
}

}  // namespace zorva::servicepeer
