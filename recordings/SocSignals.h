#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/signals/Signal.h"
#include "protocol/recordings/Recordings.pb.h"
#include "protocol/recordings/RecordingsSocial.pb.h"
#include "recordings/SocRecords.h"

namespace zorva {

// The result signals of the recordings service: one kind per reply or push, emitted on the main
// thread after the cache has been written, delivered to each listener on a later turn of the main
// run loop. Uids, counts, offsets and results are 32-bit, recording and comment ids 64-bit.
#define ZORVA_SOC_SIGNAL(Name, ...)                    \
  class Name : public SignalKind<Name, ##__VA_ARGS__> { \
   public:                                             \
    using SignalKind::SignalKind;                      \
  };

using SocIdList = std::vector<std::uint64_t>;

ZORVA_SOC_SIGNAL(SignalSocRecordingRecentListAck)
ZORVA_SOC_SIGNAL(SignalSocRecordingHotListAck)
ZORVA_SOC_SIGNAL(SignalSocRecordingFollowListAck)
ZORVA_SOC_SIGNAL(SignalSocRecordingQueryByOwnerAck)
// result, request id, the recording as published
ZORVA_SOC_SIGNAL(SignalSocRecordingPublishAck, std::int32_t, std::int32_t, pb::RecordingInfo)
ZORVA_SOC_SIGNAL(SignalSocRecordingQueryByStarAck)
ZORVA_SOC_SIGNAL(SignalSocRecordingQueryByPublisherAck)
// performer or publisher uid, total count
ZORVA_SOC_SIGNAL(SignalSocRecordingCountByStarAck, std::int32_t, std::int32_t)
ZORVA_SOC_SIGNAL(SignalSocRecordingCountByPublisherAck, std::int32_t, std::int32_t)
// the envelope's context: the request id as text
ZORVA_SOC_SIGNAL(SignalSocRecordingDetailAck, std::string)
// the envelope's context, the recording ids handled
ZORVA_SOC_SIGNAL(SignalSocRecordingTopCommentAck, std::string, SocIdList)
// recording id, the page's comment ids, the page's comments
ZORVA_SOC_SIGNAL(SignalSocCommentListWithDetailAck, std::uint64_t, SocIdList, CommentInfoDictCoder)
ZORVA_SOC_SIGNAL(SignalSocCommentByUidAck, std::uint64_t, std::vector<FriendCommentCoder>)
// recording id, its cached comments as updated
ZORVA_SOC_SIGNAL(SignalSocCommentDetailByIDAck, std::uint64_t, CommentInfoDictCoder)
// result, recording id
ZORVA_SOC_SIGNAL(SignalSocCommentCreateAck, std::int32_t, std::uint64_t)
ZORVA_SOC_SIGNAL(SignalSocCommentReferCreateAck, std::int32_t, std::uint64_t)
ZORVA_SOC_SIGNAL(SignalSocTagListAck)
ZORVA_SOC_SIGNAL(SignalSocFollowListAck)
// uid, offset, fan uids
ZORVA_SOC_SIGNAL(SignalSocFansListAck, std::int32_t, std::int32_t, SocIdList)
// ok, peer uid
ZORVA_SOC_SIGNAL(SignalSocFollowAddAck, bool, std::int32_t)
ZORVA_SOC_SIGNAL(SignalSocFollowRemoveAck, bool, std::int32_t)
// uid, count
ZORVA_SOC_SIGNAL(SignalSocFansCountAck, std::int32_t, std::int32_t)
ZORVA_SOC_SIGNAL(SignalSocMicqueueStatusAck, bool, std::vector<pb::MicqueueStatusAck_MicqueueStatus>)
// new recording id, recording count
ZORVA_SOC_SIGNAL(SignalSocMyCastChanged, std::uint64_t, std::int32_t)
// recording id, the new comment's author, comment count
ZORVA_SOC_SIGNAL(SignalSocMyPublishCommentChanged, std::uint64_t, std::int32_t, std::int32_t)
// the envelope's context (the file name), the answer
ZORVA_SOC_SIGNAL(SignalSocSingerPhotoAck, std::string, pb::SingerPhotoAck)
ZORVA_SOC_SIGNAL(SignalSocRecordingCountByUser, std::int32_t, std::int32_t)
ZORVA_SOC_SIGNAL(SignalSocFollowCountByUser, std::int32_t, std::int32_t)

// Page signals of the paged lists: page status, start position.
ZORVA_SOC_SIGNAL(SignalSocHotSegNotify, std::int32_t, std::int32_t)
ZORVA_SOC_SIGNAL(SignalSocLatestSegNotify, std::int32_t, std::int32_t)
ZORVA_SOC_SIGNAL(SignalSocSubscribeListPageNotify, std::int32_t, std::int32_t)
ZORVA_SOC_SIGNAL(SignalSocHisPageNotify, std::int32_t, std::int32_t)

#undef ZORVA_SOC_SIGNAL

}  // namespace zorva
