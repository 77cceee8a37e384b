// The recordings cache's records as read back from disk: the bytes as an archive file (half of the
// inputs get a sound archive header around them, so that the payload is reached past the
// checksum) or as the archived value itself (JSON), given to every record decoder and the id
// lists. A decoded record encodes to a value that decodes to the same record.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/BoundedJson.h"
#include "platform/KeyedArchive.h"
#include "recordings/SocRecords.h"

namespace {

using zorva::Value;

void putU32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

template <class Record>
void roundTrip(const Value& value) {
  const auto record = Record::decode(value);
  if (!record) return;
  const auto again = Record::decode(record->encode());
  if (!again) std::abort();
  if constexpr (requires { *again == *record; }) {
    if (!(*again == *record)) std::abort();
  }
}

void decodeAll(const Value& value) {
  roundTrip<zorva::CommentInfoCoder>(value);
  roundTrip<zorva::CommentInfoDictCoder>(value);
  roundTrip<zorva::RecordingInfoCoder>(value);
  roundTrip<zorva::SubscriberCreaterCoder>(value);
  roundTrip<zorva::SubscriberCreaterListCoder>(value);
  roundTrip<zorva::RecordingTag>(value);
  roundTrip<zorva::TagListCoder>(value);
  roundTrip<zorva::PersonProfile>(value);
  roundTrip<zorva::FriendCommentCoder>(value);
  roundTrip<zorva::UploadingInfoCoder>(value);
  (void)zorva::decodeIdList(value);
  (void)zorva::decodeUidList(value);
  (void)zorva::decodeRecordList<zorva::RecordingInfoCoder>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0: {
      if (const auto value = zorva::KeyedArchive::decode(bytes)) decodeAll(*value);
      break;
    }
    case 1: {
      std::string archive = "ZKA1";
      putU32(archive, static_cast<std::uint32_t>(bytes.size()));
      putU32(archive, static_cast<std::uint32_t>(crc32(0L, data + 1, static_cast<uInt>(bytes.size()))));
      archive.append(bytes);
      if (const auto value = zorva::KeyedArchive::decode(archive)) decodeAll(*value);
      break;
    }
    default: {
      if (const auto value = zorva::parseBoundedJson(bytes)) decodeAll(*value);
      break;
    }
  }
  return 0;
}
