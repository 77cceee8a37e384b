#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/HttpClient.h"

namespace zorva {

class TaskInfo;
class UploadGalleryImageInfo;
class UploadChannelRecordInfo;

// The multipart POSTs of the uploads. A builder gives nothing when a file it must send cannot be
// read, so an unreadable file fails the task instead of going up empty.
class UploadRequestBuilder {
 public:
  static constexpr std::string_view kBoundary = "----------V1234567890abcD";

  // Method, the six fixed headers and the multipart content type.
  static void setPostHead(HttpRequest& request);
  static std::string createPostDataFor(std::string_view name, std::string_view value);
  static std::string createPostDataFor(std::string_view name, std::int32_t value);

  // A chat picture or voice note; uploadUrl goes into "dest".
  static std::optional<HttpRequest> getPostRequst(const TaskInfo& task, const std::string& uploadUrl,
                                                  const std::string& proxyUrl);
  static std::optional<HttpRequest> getPostRequstForGallery(const UploadGalleryImageInfo& task,
                                                            const std::string& proxyUrl);
  // Nothing also when the chunk would start beyond the end of the file.
  static std::optional<HttpRequest> getPostRequstForRecord(const UploadChannelRecordInfo& task,
                                                           const std::string& proxyUrl, std::int32_t chunkSize,
                                                           std::int32_t chunkIndex);

  // "m:ss" as seconds; 0 without a colon.
  static std::int32_t getIntTimeFromString(std::string_view text);
  // The chunk a recording proxy asks for next: its reply "block:<n>" (the word in any case), white
  // space skipped, digits up to the first non-digit; 0 when no number follows the word. Nothing
  // when the reply is not "block:" or names no chunk index (negative, beyond 32 bits).
  static std::optional<std::int32_t> nextChunkIndex(std::string_view reply);
};

}  // namespace zorva
