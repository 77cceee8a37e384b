#include "recordings/SocRecords.h"

#include <limits>

namespace zorva {
namespace {

// The values of an archived record, read one after the other in archive order. A value of the
// wrong kind, or one past the end, fails the reader for good.
class ValueReader {
 public:
  ValueReader(const Value& archived, const char* className) {
    if (!archived.is_object()) return;
    auto name = archived.find("class");
    auto values = archived.find("values");
    if (name == archived.end() || values == archived.end() || !name->is_string() || *name != className ||
        !values->is_array())
      return;
    values_ = &*values;
  }

  bool ok() const { return values_ != nullptr; }
  bool atEnd() const { return ok() && next_ == values_->size(); }

  std::optional<std::int64_t> int64() {
    const Value* value = take();
    if (value == nullptr) return std::nullopt;
    if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<std::int64_t>();
    if (value->is_number_unsigned()) return static_cast<std::int64_t>(value->get<std::uint64_t>());
    return fail<std::int64_t>();
  }
  std::optional<std::int32_t> int32() {
    auto value = int64();
    if (!value) return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(*value));
  }
  std::optional<bool> flag() {
    const Value* value = take();
    if (value == nullptr) return std::nullopt;
    if (!value->is_boolean()) return fail<bool>();
    return value->get<bool>();
  }
  // Absent text reads as an engaged optional holding nullopt.
  std::optional<std::optional<std::string>> text() {
    const Value* value = take();
    if (value == nullptr) return std::nullopt;
    if (value->is_null()) return std::optional<std::string>();
    if (!value->is_string()) return fail<std::optional<std::string>>();
    return std::optional<std::string>(value->get<std::string>());
  }
  // A list or a dictionary (or none): the value itself, for the caller to read.
  const Value* object() { return take(); }

  template <class T>
  std::optional<T> fail() {
    values_ = nullptr;
    return std::nullopt;
  }

 private:
  const Value* take() {
    if (!ok() || next_ >= values_->size()) {
      values_ = nullptr;
      return nullptr;
    }
    return &(*values_)[next_++];
  }

  const Value* values_ = nullptr;
  std::size_t next_ = 0;
};

Value archived(const char* className, Value values) {
  return Value{{"class", className}, {"values", std::move(values)}};
}

Value textValue(const std::optional<std::string>& text) { return text ? Value(*text) : Value(nullptr); }

std::optional<std::vector<std::int32_t>> int32List(const Value& list) {
  if (!list.is_array()) return std::nullopt;
  std::vector<std::int32_t> out;
  for (const Value& element : list) {
    if (!element.is_number_integer()) return std::nullopt;
    out.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(element.get<std::int64_t>())));
  }
  return out;
}

// Reads the remaining values of a record through `read`; the record is valid only when every value
// was read and none is left over.
template <class Record, class Read>
std::optional<Record> readRecord(const Value& value, const char* className, Read read) {
  ValueReader reader(value, className);
  Record record;
  if (!reader.ok() || !read(reader, record) || !reader.atEnd()) return std::nullopt;
  return record;
}

}  // namespace

Value CommentInfoDictCoder::encode() const {
  Value dict = nullptr;
  if (commentInfoDict) {
    dict = Value::object();
    for (const auto& [key, comment] : *commentInfoDict) dict[key] = comment.encode();
  }
  return archived(kClassName, Value::array({dict}));
}

std::optional<CommentInfoDictCoder> CommentInfoDictCoder::decode(const Value& value) {
  return readRecord<CommentInfoDictCoder>(value, kClassName, [](ValueReader& r, CommentInfoDictCoder& c) {
    const Value* dict = r.object();
    if (dict == nullptr) return false;
    if (dict->is_null()) return true;
    if (!dict->is_object()) return false;
    c.commentInfoDict.emplace();
    for (const auto& [key, element] : dict->items()) {
      auto comment = CommentInfoCoder::decode(element);
      if (!comment) return false;
      c.commentInfoDict->emplace(key, std::move(*comment));
    }
    return true;
  });
}

Value CommentInfoCoder::encode() const {
  return archived(kClassName, Value::array({commentId, creater_uid, textValue(content), refer_count, create_time}));
}

std::optional<CommentInfoCoder> CommentInfoCoder::decode(const Value& value) {
  return readRecord<CommentInfoCoder>(value, kClassName, [](ValueReader& r, CommentInfoCoder& c) {
    auto id = r.int64();
    auto author = r.int32();
    auto content = r.text();
    auto refers = r.int32();
    auto time = r.int32();
    if (!time) return false;
    c.commentId = *id;
    c.creater_uid = *author;
    c.content = *content;
    c.refer_count = *refers;
    c.create_time = *time;
    return true;
  });
}

RecordingInfoCoder::RecordingInfoCoder(const pb::RecordingInfo& info)
    : recordingId(static_cast<std::int64_t>(info.recordingid())),
      publisherUid(static_cast<std::int32_t>(info.publisheruid())),
      title(info.title()),
      sid(static_cast<std::int32_t>(info.sid())),
      tagId(static_cast<std::int32_t>(info.tagid())),
      recordingUrl(info.recordingurl()),
      createTime(static_cast<std::int32_t>(info.publishtime())),
      performer_list(std::vector<std::int32_t>()),
      performerCardUrl(info.starcardurl()),
      duration(static_cast<std::int32_t>(info.duration())) {
  for (std::uint32_t star : info.starlist()) performer_list->push_back(static_cast<std::int32_t>(star));
}

pb::RecordingInfo RecordingInfoCoder::getInfo() const {
  pb::RecordingInfo info;
  info.set_sid(static_cast<std::uint32_t>(sid));
  info.set_tagid(static_cast<std::uint32_t>(tagId));
  info.set_publisheruid(static_cast<std::uint32_t>(publisherUid));
  info.set_publishtime(static_cast<std::uint32_t>(createTime));
  info.set_recordingid(static_cast<std::uint64_t>(recordingId));
  if (performerCardUrl) info.set_starcardurl(*performerCardUrl);
  if (title) info.set_title(*title);
  info.set_duration(static_cast<std::uint32_t>(duration));
  if (performer_list)
    for (std::int32_t uid : *performer_list) info.add_starlist(static_cast<std::uint32_t>(uid));
  if (recordingUrl) info.set_recordingurl(*recordingUrl);
  return info;
}

Value RecordingInfoCoder::encode() const {
  Value performers = nullptr;
  if (performer_list) performers = Value(*performer_list);
  return archived(kClassName,
                  Value::array({recordingId, publisherUid, textValue(title), sid, tagId, textValue(recordingUrl),
                                createTime, performers, textValue(performerCardUrl), duration,
                                static_cast<std::int32_t>(static_cast<std::uint32_t>(commentCount)), fileSize}));
}

std::optional<RecordingInfoCoder> RecordingInfoCoder::decode(const Value& value) {
  return readRecord<RecordingInfoCoder>(value, kClassName, [](ValueReader& r, RecordingInfoCoder& c) {
    auto id = r.int64();
    auto publisher = r.int32();
    auto title = r.text();
    auto sid = r.int32();
    auto tag = r.int32();
    auto url = r.text();
    auto created = r.int32();
    const Value* performers = r.object();
    auto card = r.text();
    auto duration = r.int32();
    auto comments = r.int32();
    auto size = r.int32();
    if (!size || performers == nullptr) return false;
    if (!performers->is_null()) {
      auto list = int32List(*performers);
      if (!list) return false;
      c.performer_list = std::move(*list);
    }
    c.recordingId = *id;
    c.publisherUid = *publisher;
    c.title = *title;
    c.sid = *sid;
    c.tagId = *tag;
    c.recordingUrl = *url;
    c.createTime = *created;
    c.performerCardUrl = *card;
    c.duration = *duration;
    c.commentCount = *comments;
    c.fileSize = *size;
    return true;
  });
}

Value SubscriberCreaterCoder::encode() const {
  return archived(kClassName, Value::array({creater_uid, subscriber_uid}));
}

std::optional<SubscriberCreaterCoder> SubscriberCreaterCoder::decode(const Value& value) {
  return readRecord<SubscriberCreaterCoder>(value, kClassName, [](ValueReader& r, SubscriberCreaterCoder& c) {
    auto creator = r.int32();
    auto subscriber = r.int32();
    if (!subscriber) return false;
    c.creater_uid = *creator;
    c.subscriber_uid = *subscriber;
    return true;
  });
}

Value SubscriberCreaterListCoder::encode() const {
  return archived(kClassName, Value::array({intArray ? Value(*intArray) : Value(nullptr)}));
}

std::optional<SubscriberCreaterListCoder> SubscriberCreaterListCoder::decode(const Value& value) {
  return readRecord<SubscriberCreaterListCoder>(value, kClassName,
                                                [](ValueReader& r, SubscriberCreaterListCoder& c) {
                                                  const Value* list = r.object();
                                                  if (list == nullptr) return false;
                                                  if (list->is_null()) return true;
                                                  c.intArray = int32List(*list);
                                                  return c.intArray.has_value();
                                                });
}

Value RecordingTag::encode() const { return archived(kClassName, Value::array({tagId, textValue(tagValue)})); }

std::optional<RecordingTag> RecordingTag::decode(const Value& value) {
  return readRecord<RecordingTag>(value, kClassName, [](ValueReader& r, RecordingTag& c) {
    auto id = r.int32();
    auto text = r.text();
    if (!text) return false;
    c.tagId = *id;
    c.tagValue = *text;
    return true;
  });
}

Value TagListCoder::encode() const { return archived(kClassName, Value::array({encodeRecordList(tagArray)})); }

std::optional<TagListCoder> TagListCoder::decode(const Value& value) {
  return readRecord<TagListCoder>(value, kClassName, [](ValueReader& r, TagListCoder& c) {
    const Value* list = r.object();
    if (list == nullptr) return false;
    auto tags = decodeRecordList<RecordingTag>(*list);
    if (!tags) return false;
    c.tagArray = std::move(*tags);
    return true;
  });
}

Value PersonProfile::encode() const {
  return archived(kClassName,
                  Value::array({performCount, publishCount, fansCount, hasNewMsg, myRecordsCount, followCount}));
}

std::optional<PersonProfile> PersonProfile::decode(const Value& value) {
  ValueReader reader(value, kClassName);
  PersonProfile profile;
  auto performs = reader.int32();
  auto publishes = reader.int32();
  auto fans = reader.int32();
  if (!fans) return std::nullopt;
  profile.performCount = *performs;
  profile.publishCount = *publishes;
  profile.fansCount = *fans;
  if (reader.atEnd()) return profile;
  // The guarded step: values an older profile did not have.
  auto hasNew = reader.flag();
  auto records = reader.int32();
  auto follows = reader.int32();
  if (follows && reader.atEnd()) {
    profile.hasNewMsg = *hasNew;
    profile.myRecordsCount = *records;
    profile.followCount = *follows;
  }
  return profile;
}

Value FriendCommentCoder::encode() const { return archived(kClassName, Value::array({mUid, mCommentId})); }

std::optional<FriendCommentCoder> FriendCommentCoder::decode(const Value& value) {
  return readRecord<FriendCommentCoder>(value, kClassName, [](ValueReader& r, FriendCommentCoder& c) {
    auto uid = r.int32();
    auto comment = r.int64();
    if (!comment) return false;
    c.mUid = *uid;
    c.mCommentId = *comment;
    return true;
  });
}

Value UploadingInfoCoder::encode() const {
  return archived(kClassName, Value::array({textValue(proxyUrl), lastUploadingTs, chunkSize, chunkIndex, fileSize,
                                            textValue(fileName)}));
}

std::optional<UploadingInfoCoder> UploadingInfoCoder::decode(const Value& value) {
  return readRecord<UploadingInfoCoder>(value, kClassName, [](ValueReader& r, UploadingInfoCoder& c) {
    auto proxy = r.text();
    auto started = r.int32();
    auto size = r.int32();
    auto index = r.int32();
    auto length = r.int32();
    auto name = r.text();
    if (!name) return false;
    c.proxyUrl = *proxy;
    c.lastUploadingTs = *started;
    c.chunkSize = *size;
    c.chunkIndex = *index;
    c.fileSize = *length;
    c.fileName = *name;
    return true;
  });
}

Value encodeIdList(const std::vector<std::uint64_t>& ids) { return Value(ids); }

std::optional<std::vector<std::uint64_t>> decodeIdList(const Value& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<std::uint64_t> ids;
  ids.reserve(value.size());
  for (const Value& element : value) {
    if (element.is_number_unsigned())
      ids.push_back(element.get<std::uint64_t>());
    else if (element.is_number_integer())
      ids.push_back(static_cast<std::uint64_t>(element.get<std::int64_t>()));
    else
      return std::nullopt;
  }
  return ids;
}

Value encodeUidList(const std::vector<std::int32_t>& uids) { return Value(uids); }

std::optional<std::vector<std::int32_t>> decodeUidList(const Value& value) { return int32List(value); }

}  // namespace zorva
