#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Value.h"
#include "protocol/recordings/Recordings.pb.h"

namespace zorva {

// The records of the recordings cache. Each is archived under its class name with its values in a
// fixed order and without keys; these names and orders are the cache's file format. Reading a
// record whose values do not match gives nothing (the file then counts as missing).

// The text of one comment.
struct CommentInfoCoder {
  static constexpr const char* kClassName = "CommentInfoCoder";
  std::int64_t commentId = 0;
  std::int32_t creater_uid = 0;
  std::optional<std::string> content;
  std::int32_t refer_count = 0;
  // Seconds since 1970; known only from the answer to a single-comment query.
  std::int32_t create_time = 0;

  Value encode() const;
  static std::optional<CommentInfoCoder> decode(const Value& archived);
  bool operator==(const CommentInfoCoder&) const = default;
};

// The cached comment texts of one recording, keyed by the comment id as unsigned decimal text.
struct CommentInfoDictCoder {
  static constexpr const char* kClassName = "CommentInfoDictCoder";
  std::optional<std::map<std::string, CommentInfoCoder>> commentInfoDict;

  Value encode() const;
  static std::optional<CommentInfoDictCoder> decode(const Value& archived);
  bool operator==(const CommentInfoDictCoder&) const = default;
};

// One recording: a cached service record, or the meta record of a local recording.
struct RecordingInfoCoder {
  static constexpr const char* kClassName = "RecordingInfoCoder";
  std::int64_t recordingId = 0;
  std::int32_t publisherUid = 0;
  std::optional<std::string> title;
  std::int32_t sid = 0;
  std::int32_t tagId = 0;
  std::optional<std::string> recordingUrl;
  std::int32_t createTime = 0;
  std::optional<std::vector<std::int32_t>> performer_list;
  std::optional<std::string> performerCardUrl;
  std::int32_t duration = 0;
  // Archived as its low 32 bits, read back with their sign.
  std::int64_t commentCount = 0;
  std::int32_t fileSize = 0;

  RecordingInfoCoder() = default;
  explicit RecordingInfoCoder(const pb::RecordingInfo& info);  // initWithInfo
  pb::RecordingInfo getInfo() const;

  Value encode() const;
  static std::optional<RecordingInfoCoder> decode(const Value& archived);
  bool operator==(const RecordingInfoCoder&) const = default;
};

// A pair of uids; archived creator first.
struct SubscriberCreaterCoder {
  static constexpr const char* kClassName = "SubscriberCreaterCoder";
  std::int32_t subscriber_uid = 0;
  std::int32_t creater_uid = 0;

  Value encode() const;
  static std::optional<SubscriberCreaterCoder> decode(const Value& archived);
  bool operator==(const SubscriberCreaterCoder&) const = default;
};

struct SubscriberCreaterListCoder {
  static constexpr const char* kClassName = "SubscriberCreaterListCoder";
  std::optional<std::vector<std::int32_t>> intArray;

  Value encode() const;
  static std::optional<SubscriberCreaterListCoder> decode(const Value& archived);
  bool operator==(const SubscriberCreaterListCoder&) const = default;
};

struct RecordingTag {
  static constexpr const char* kClassName = "RecordingTag";
  std::int32_t tagId = 0;
  std::optional<std::string> tagValue;

  Value encode() const;
  static std::optional<RecordingTag> decode(const Value& archived);
  bool operator==(const RecordingTag&) const = default;
};

struct TagListCoder {
  static constexpr const char* kClassName = "TagListCoder";
  // Never archived and never set.
  std::int32_t count = 0;
  std::vector<RecordingTag> tagArray;

  Value encode() const;
  static std::optional<TagListCoder> decode(const Value& archived);
  bool operator==(const TagListCoder&) const = default;
};

// One user's recordings counters and the new-content flag of the subscribed list.
struct PersonProfile {
  static constexpr const char* kClassName = "PersonProfile";
  std::int32_t performCount = 0;
  std::int32_t publishCount = 0;
  std::int32_t fansCount = 0;
  bool hasNewMsg = false;
  std::int32_t myRecordsCount = 0;
  std::int32_t followCount = 0;

  Value encode() const;
  // An archive of an older profile holds only the first three values: the last three then read
  // false, 0 and 0.
  static std::optional<PersonProfile> decode(const Value& archived);
  bool operator==(const PersonProfile&) const = default;
};

// Which friend commented on a recording, and with which comment.
struct FriendCommentCoder {
  static constexpr const char* kClassName = "FriendCommentCoder";
  std::int32_t mUid = 0;
  std::int64_t mCommentId = 0;

  FriendCommentCoder() = default;
  FriendCommentCoder(std::int32_t uid, std::int64_t commentId) : mUid(uid), mCommentId(commentId) {}

  Value encode() const;
  static std::optional<FriendCommentCoder> decode(const Value& archived);
  bool operator==(const FriendCommentCoder&) const = default;
};

// The state of one recording upload, kept while the upload runs and across restarts.
struct UploadingInfoCoder {
  static constexpr const char* kClassName = "UploadingInfoCoder";
  static constexpr std::int32_t kChunkSize = 102400;
  // The upload address that accepted the last chunk; empty until one was accepted.
  std::optional<std::string> proxyUrl;
  // Seconds since 1970 when the upload started.
  std::int32_t lastUploadingTs = 0;
  std::int32_t chunkSize = kChunkSize;
  // The next chunk to send: the bytes from chunkIndex x chunkSize on.
  std::int32_t chunkIndex = 0;
  // The file's length when the upload started.
  std::int32_t fileSize = 0;
  // The file's name, the upload's key.
  std::optional<std::string> fileName;

  Value encode() const;
  static std::optional<UploadingInfoCoder> decode(const Value& archived);
  bool operator==(const UploadingInfoCoder&) const = default;
};

// Lists stored without a record class.
Value encodeIdList(const std::vector<std::uint64_t>& ids);
std::optional<std::vector<std::uint64_t>> decodeIdList(const Value& archived);
Value encodeUidList(const std::vector<std::int32_t>& uids);
std::optional<std::vector<std::int32_t>> decodeUidList(const Value& archived);

template <class Record>
Value encodeRecordList(const std::vector<Record>& records) {
  Value list = Value::array();
  for (const Record& record : records) list.push_back(record.encode());
  return list;
}
template <class Record>
std::optional<std::vector<Record>> decodeRecordList(const Value& archived) {
  if (!archived.is_array()) return std::nullopt;
  std::vector<Record> records;
  for (const Value& element : archived) {
    auto record = Record::decode(element);
    if (!record) return std::nullopt;
    records.push_back(std::move(*record));
  }
  return records;
}

}  // namespace zorva
