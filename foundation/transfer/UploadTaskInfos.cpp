#include "foundation/transfer/UploadTaskInfos.h"

#include <fmt/format.h>

#include "foundation/digest/Digest.h"
#include "foundation/logging/Log.h"
#include "foundation/ports/TransferPorts.h"
#include "foundation/transfer/MediaServerAddress.h"
#include "foundation/transfer/TransferSettings.h"

namespace zorva {

namespace {

constexpr int kPortraitStorePort = 8080;

std::vector<std::string> proxiedThenDirect(const std::vector<std::string>& proxies, const std::string& url) {
  std::vector<std::string> urls;
  for (const auto& proxy : proxies) urls.push_back(proxy + "?" + url);
  urls.push_back(url);
  return urls;
}

std::int32_t ownUid() {
  const auto info = MyInfoPort::shared();
  return info ? info->uid() : 0;
}

void markBuddyMessageReady(std::int32_t msgId, std::int32_t peerId) {
  const auto messages = OutgoingMessagePort::shared();
  if (!messages) return;
  messages->UpdateOutgoingMsgState(msgId, kMessageStateWaitingToSend, ownUid(), peerId);
  messages->SendMsg(peerId);
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

std::optional<std::string> UploadImImageTaskInfo::getTargetFileName() const {
  return Utils::fileMd5(mUploadFilepath).value_or("") + ".jpg";
}

std::vector<std::string> UploadImImageTaskInfo::getServerUrls() const {
  const auto info = MyInfoPort::shared();
  return proxiedThenDirect(info ? info->imageUploadUrlList() : std::vector<std::string>{}, mUrl);
}

std::string UploadImImageTaskInfo::getUploadUrl() const { return mediaUploadUrl(mUploadFilepath, "/user_upl.php"); }

void UploadImImageTaskInfo::onTaskFinished(bool success) {
  if (!success) return;
  if (!mIsColonyImage) {
    markBuddyMessageReady(mMsgId, mPeerId);
    return;
  }
  if (const auto messages = OutgoingMessagePort::shared()) {
    messages->updateColonyMessge(mMsgId, ownUid(), kMessageStateWaitingToSend);
    messages->sendColonyMsg();
  }
}

std::optional<std::string> UploadImAudioTaskInfo::getTargetFileName() const {
  return Utils::fileMd5(mUploadFilepath).value_or("") + ".aud";
}

std::vector<std::string> UploadImAudioTaskInfo::getServerUrls() const {
  const auto info = MyInfoPort::shared();
  return proxiedThenDirect(info ? info->voiceUploadUrlList() : std::vector<std::string>{}, mUrl);
}

std::string UploadImAudioTaskInfo::getUploadUrl() const { return mediaUploadUrl(mUploadFilepath, "/user_snd.php"); }

void UploadImAudioTaskInfo::onTaskFinished(bool success) {
  if (success) {
    markBuddyMessageReady(mMsgId, mPeerId);
  } else {
    Utils::log(LogModule::kNetwork, LogLevel::kError, "upload audio failed");
  }
}

std::vector<std::string> UploadChannelRecordInfo::getServerUrls() const {
  if (!proxyUrl.empty()) return {proxyUrl};
  const auto info = MyInfoPort::shared();
  return info ? info->recordUploadUrlList() : std::vector<std::string>{};
}

void UploadChannelRecordInfo::onTaskFinished(bool success) {
  if (!success) return;
  if (!mDict.is_object()) mDict = Value::object();
  mDict["key_using_upload_proxy"] = proxyUrl;
  mDict["key_block_index"] = chunkIndex;
}

std::vector<std::string> UploadGalleryImageInfo::getServerUrls() const {
  const auto info = MyInfoPort::shared();
  return info ? info->pictureUploadUrlList() : std::vector<std::string>{};
}

void UploadGalleryImageInfo::onTaskFinished(bool success) {
  mDict = Value{{"picId", mPicId}, {"result", success}};
  if (success)
    mDict["url"] = fmt::format("{}?uid={}&picid={}&size=", replaceAll(mUsingUrl, "put_pic.php", "get_pic.php"),
                               ownUid(), mPicId);
}

std::vector<std::string> UploadPortraitInfo::getServerUrls() const {
  std::vector<std::string> urls;
  for (const auto& server : UploadGalleryImageInfo::getServerUrls()) urls.push_back(getUploadPortraitUrl(server));
  return urls;
}

std::string UploadPortraitInfo::getUploadUrl() const {
  const auto settings = TransferSettings::shared();
  if (settings->portraitHosts.size() < 6) return {};
  const auto store = ((ownUid() % 100) % 6 + 6) % 6;
  return fmt::format("http://{}:{}/album/upload", settings->portraitHosts[store], kPortraitStorePort);
}

void UploadPortraitInfo::onTaskFinished(bool success) {
  mDict = Value{{"picId", mPicId}, {"result", success}, {"url", success ? getUrlFromJasonFile(mUsingUrl) : ""}};
}

std::string UploadPortraitInfo::getUploadPortraitUrl(const std::string& address) {
  const auto scheme = address.find("//");
  const auto pathStart = scheme == std::string::npos ? std::string::npos : address.find('/', scheme + 2);
  const auto host = pathStart == std::string::npos ? address : address.substr(0, pathStart);
  return host + "/upload_portrait.php?url=";
}

std::string UploadPortraitInfo::getUrlFromJasonFile(const std::string& reply) {
  constexpr std::string_view kWord = "\"original\"";
  const auto word = reply.find(kWord);
  if (word == std::string::npos) return {};
  const auto open = reply.find('"', word + kWord.size() + 1);
  if (open == std::string::npos) return {};
  // The closing quote is looked for right after the opening one: looked for a character later, an
  // empty value ("original":"") would take the text up to the next quote further on as the address.
  const auto close = reply.find('"', open + 1);
  if (close == std::string::npos) return {};
  return reply.substr(open + 1, close - open - 1);
}

}  // namespace zorva
