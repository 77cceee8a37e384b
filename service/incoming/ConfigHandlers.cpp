// Configuration, applications, flowers, cards, account answers and system messages.
#include <string>
#include <vector>

#include "foundation/device/Version.h"
#include "foundation/logging/Log.h"
#include "protocol/envelope/requests/ImRequests.h"
#include "service/biz/ImBiz.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "service/incoming/IncomingResult.h"
#include "service/incoming/SystemMessageText.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"

namespace zorva {

using incoming::kDrop;
using incoming::resultOf;

std::int32_t ImReceivedPakHandler::ClientConfigAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.clientconfigack();
  auto info = DBMyInfo::ShareDBCenter();
  if (ack.recordingdownload_size() > 0) {
    // Fisher-Yates: every order equally likely, in one pass however long the list.
    std::vector<std::string> servers(ack.recordingdownload().begin(), ack.recordingdownload().end());
    for (std::size_t left = servers.size(); left > 1; --left)
      std::swap(servers[left - 1], servers[services_.random() % left]);
    info->setUrlList("recordDownloadUrlList", std::move(servers));
  }
  if (ack.recordingupload_size() > 0)
    info->setUrlList("recordUploadUrlList", {ack.recordingupload().begin(), ack.recordingupload().end()});
  data.emplace_back(ack);
  return 0;
}

std::int32_t ImReceivedPakHandler::AppAddedNotify(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& notice = envelope.appaddednotify();
  data.emplace_back(notice);
  if (notice.has_apptype() && (notice.apptype() == 1 || notice.apptype() == 2))
    biz_.subscribeAppType(static_cast<std::int32_t>(notice.apptype()));
  return 0;
}

std::int32_t ImReceivedPakHandler::SingerCardPush(const pb::ZProto& envelope, BizDataArray&) {
  const auto& push = envelope.singercardpush();
  auto info = DBMyInfo::ShareDBCenter();
  // The addresses are kept as the bytes that came: nothing here reads them as text.
  info->setChannelCard(push.singer(), {push.gallery().begin(), push.gallery().end()});
  return kDrop;
}

std::int32_t ImReceivedPakHandler::ImUserChannelChanged(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& notice = envelope.imuserchannelchanged();
  data.emplace_back(notice);
  onMain([this, uid = notice.uid(), sid = notice.sid(), name = notice.description()] {
    services_.app->setUserChannel(static_cast<std::int32_t>(uid), static_cast<std::int32_t>(sid), name);
  });
  return 0;
}

std::int32_t ImReceivedPakHandler::SystemMessageInfo2Notify(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& notice = envelope.systemmessageinfo2notify();
  // Every notice is answered and kept, also one that comes again. One without an id never gets here:
  // the link refuses it (RequiredFields).
  data.emplace_back(notice);
  const auto parts = SystemMessageText::parse(notice.message());
  // Through the messaging core, so that the acknowledgement leaves once the notice is stored.
  biz_.send(toProtobuf::toSystemMessageInfo2Ack(static_cast<std::int32_t>(notice.id())));
  std::string own;
  onMain([this, &own] { own = services_.app->bundleVersion(); });
  if (!parts.isForClient(own)) return 0;
  DBCommunityMessage message;
  message.title = parts.title.value_or("社区消息");
  message.content = *parts.shownText;
  message.time = nowUnix();
  if (parts.logo) message.reserve3 = *parts.logo;
  DBCenter::ShareDBCenter()->addCommunityMessage(message);
  onMain([this] { services_.app->refreshUnreadMsg(); });
  return 0;
}

// Notices and answers handed to the screens as they are.
#define ZORVA_NOTICE(Kind, getter)                                                           \
  std::int32_t ImReceivedPakHandler::Kind(const pb::ZProto& envelope, BizDataArray& data) { \
    data.emplace_back(envelope.getter());                                                    \
    return 0;                                                                                \
  }
#define ZORVA_ANSWER(Kind, getter)                                                           \
  std::int32_t ImReceivedPakHandler::Kind(const pb::ZProto& envelope, BizDataArray& data) { \
    data.emplace_back(envelope.getter());                                                    \
    return resultOf(envelope.getter());                                                      \
  }

ZORVA_NOTICE(AppRemovedNotify, appremovednotify)
ZORVA_NOTICE(FlowerConfigNotify, flowerconfignotify)
ZORVA_NOTICE(FlowerGiftNotify, flowergiftnotify)
ZORVA_NOTICE(FlowerSyncMyData, flowersyncmydata)
ZORVA_NOTICE(FlowerChannelConfigNotify, flowerchannelconfignotify)
ZORVA_NOTICE(CardMicqueueNotify, cardmicqueuenotify)
ZORVA_NOTICE(QueryUserPassAck, queryuserpassack)
ZORVA_ANSWER(GetBindMobileAck, getbindmobileack)
ZORVA_ANSWER(UpdateContactAck, updatecontactack)

#undef ZORVA_NOTICE
#undef ZORVA_ANSWER

}  // namespace zorva
