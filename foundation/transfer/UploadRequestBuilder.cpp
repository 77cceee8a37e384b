#include "foundation/transfer/UploadRequestBuilder.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>

#include <fmt/format.h>

#include "foundation/digest/Digest.h"
#include "foundation/logging/Log.h"
#include "foundation/ports/TransferPorts.h"
#include "foundation/transfer/TransferSettings.h"
#include "foundation/transfer/UploadTaskInfos.h"
#include "platform/Text.h"
#include "platform/Files.h"

namespace zorva {

namespace {

constexpr auto kUploadTimeout = std::chrono::seconds(30);

std::string boundaryLine() { return fmt::format("--{}\r\n", UploadRequestBuilder::kBoundary); }
std::string closingLine() { return fmt::format("--{}--\r\n", UploadRequestBuilder::kBoundary); }

// A file part without its leading boundary line.
std::string fileBody(std::string_view name, std::string_view fileName, std::string_view contentType,
                     std::string_view bytes) {
  return fmt::format("Content-Disposition: form-data; name=\"{}\"; filename=\"{}\"\r\nContent-Type: {}\r\n\r\n{}\r\n",
                     name, fileName, contentType, bytes);
}

// The leading integer of a text as the platform reads a text's integer value: white space, an optional
// sign, then digits up to the first non-digit (saturating); nothing when no digit follows.
std::optional<std::int64_t> leadingInteger(std::string_view text) {
  constexpr std::int64_t kSaturated = 100'000'000'000'000'000;  // far beyond any 32-bit value
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  std::optional<std::int64_t> value;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = std::min(value.value_or(0), kSaturated) * 10 + (c - '0');
  }
  if (value && negative) *value = -*value;
  return value;
}

struct Credentials {
  std::int32_t uid = 0;
  std::string name;
  std::string password;
  std::string cookie;
};

Credentials ownCredentials() {
  Credentials credentials;
  if (const auto info = MyInfoPort::shared()) {
    credentials.uid = info->uid();
    credentials.name = info->name();
    credentials.cookie = info->cookie();
    // The password part carries the digest the login sends, never the password itself (the forms
    // go over plain HTTP); no password, an empty part.
    if (TransferSettings::shared()->sendPasswordInUploadForms) {
      const std::string password = info->password();
      if (!password.empty()) credentials.password = Utils::getSHA1Hashed(password);
    }
  }
  return credentials;
}

HttpRequest postTo(const std::string& url, std::string body) {
  HttpRequest request;
  request.url = url;
  request.timeout = kUploadTimeout;
  request.maxResponseBytes = TransferSettings::shared()->maxDownloadBytes;
  UploadRequestBuilder::setPostHead(request);
  request.body = std::move(body);
  return request;
}

}  // namespace

void UploadRequestBuilder::setPostHead(HttpRequest& request) {
  request.method = "POST";
  request.headers = {
      {"User-Agent", TransferSettings::shared()->userAgent},
      {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;"},
      {"Accept-Charset", "GB2312,utf-8;q=0.7,*;q=0.7"},
      {"Cache-Control", "no-cache"},
      {"Keep-alive", "115"},
      {"Content-Type", fmt::format("multipart/form-data; boundary={}", kBoundary)},
  };
}

std::string UploadRequestBuilder::createPostDataFor(std::string_view name, std::string_view value) {
  return fmt::format("{}Content-Disposition: form-data; name=\"{}\"\r\n\r\n{}\r\n", boundaryLine(), name, value);
}

std::string UploadRequestBuilder::createPostDataFor(std::string_view name, std::int32_t value) {
  return createPostDataFor(name, std::string_view(std::to_string(value)));
}

std::optional<HttpRequest> UploadRequestBuilder::getPostRequst(const TaskInfo& task, const std::string& uploadUrl,
                                                               const std::string& proxyUrl) {
  const auto bytes = files::read(task.mUploadFilepath);
  if (!bytes) return std::nullopt;
  const auto own = ownCredentials();
  std::string body;
  body += createPostDataFor("uid", own.uid);
  body += createPostDataFor("bid", task.mPeerId);
  body += createPostDataFor("passport", own.name);
  body += createPostDataFor("password", own.password);
  body += createPostDataFor("cookie", own.cookie);
  body += createPostDataFor("dest", uploadUrl);
  body += boundaryLine() + fileBody("screenshot", task.getTargetFileName().value_or(""), "image/jpeg", *bytes);
  body += closingLine();
  return postTo(proxyUrl, std::move(body));
}

std::optional<HttpRequest> UploadRequestBuilder::getPostRequstForGallery(const UploadGalleryImageInfo& task,
                                                                         const std::string& proxyUrl) {
  std::optional<std::string> orig;
  std::optional<std::string> full;
  if (!task.mOrigFilePath.empty() && !(orig = files::read(task.mOrigFilePath))) return std::nullopt;
  if (!task.mFullFilePath.empty() && !(full = files::read(task.mFullFilePath))) return std::nullopt;
  const auto own = ownCredentials();
  std::string body;
  body += createPostDataFor("uid", own.uid);
  body += createPostDataFor("passport", own.name);
  body += createPostDataFor("password", own.password);
  body += createPostDataFor("cookie", own.cookie);
  body += createPostDataFor("x", 0);
  body += createPostDataFor("y", 0);
  for (const char* name : {"width", "height", "zoomWidth", "zoomHeight"}) body += createPostDataFor(name, 320);
  body += createPostDataFor("url", task.getUploadUrl());
  if (task.mPicId != 1) body += createPostDataFor("picid", task.mPicId);
  body += boundaryLine();
  if (orig) {
    const auto part = task.getPostTargetName();
    body += fileBody(part, part, "image/jpeg", *orig) + boundaryLine();
  }
  if (full) body += fileBody("full", "full", "image/jpeg", *full);
  body += closingLine();
  return postTo(proxyUrl, std::move(body));
}

std::optional<HttpRequest> UploadRequestBuilder::getPostRequstForRecord(const UploadChannelRecordInfo& task,
                                                                        const std::string& proxyUrl,
                                                                        std::int32_t chunkSize,
                                                                        std::int32_t chunkIndex) {
  if (chunkSize < 0 || chunkIndex < 0) return std::nullopt;
  std::ifstream in(task.mUploadFilepath, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const auto fileSize = static_cast<std::int64_t>(in.tellg());
  const auto start = static_cast<std::int64_t>(chunkSize) * chunkIndex;
  if (fileSize < 0 || start > fileSize) return std::nullopt;
  const auto length = std::min<std::int64_t>(chunkSize, fileSize - start);
  std::string slice(static_cast<std::size_t>(length), '\0');
  in.seekg(start);
  if (length > 0 && !in.read(slice.data(), length)) return std::nullopt;
  Utils::logf(LogModule::kNetwork, LogLevel::kInfo, "append data with range:{{location:{} length:{}}}", start, length);
  std::string body = createPostDataFor("block", task.chunkIndex);
  const auto fileName = std::filesystem::path(task.mUploadFilepath).filename().string();
  body += boundaryLine() + fileBody("file1", fileName, "application/octect-stream", slice);
  body += closingLine();
  return postTo(proxyUrl, std::move(body));
}

std::int32_t UploadRequestBuilder::getIntTimeFromString(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return 0;
  const auto part = [](std::string_view digits) {
    return std::clamp<std::int64_t>(leadingInteger(digits).value_or(0), INT32_MIN, INT32_MAX);
  };
  const auto seconds = part(text.substr(0, colon)) * 60 + part(text.substr(colon + 1));
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(seconds, INT32_MIN, INT32_MAX));
}

std::optional<std::int32_t> UploadRequestBuilder::nextChunkIndex(std::string_view reply) {
  constexpr std::string_view kPrefix = "block:";
  // Any other answer (an error page, another word) names no chunk, whatever follows its sixth byte.
  if (reply.size() < kPrefix.size() || !text::equalsIgnoringAsciiCase(reply.substr(0, kPrefix.size()), kPrefix)) {
    return std::nullopt;
  }
  // "block:" without a number asks for chunk 0: sending from the start again loses nothing.
  const auto index = leadingInteger(reply.substr(kPrefix.size())).value_or(0);
  if (index < 0 || index > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(index);
}

}  // namespace zorva
