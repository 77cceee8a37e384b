#include "widgets/richtext/LinkViews.h"

#include <any>

#include "foundation/files/FileOps.h"
#include "foundation/files/MediaFiles.h"
#include "foundation/transfer/NetworkTaskMgr2.h"
#include "platform/Text.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"
#include "widgets/SwitchViewPort.h"
#include "widgets/richtext/RichTextPorts.h"
#include "widgets/richtext/ZRichEdit.h"

namespace zorva::ui {

namespace {

constexpr std::string_view kSocialMark = "$";
constexpr std::string_view kChannelScheme = "zorva://";
constexpr std::size_t kShortestLink = 4;

// The digits at the start of the text as a number (0 when none; a value beyond int32 is capped).
std::int32_t leadingNumber(std::string_view text) {
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = std::min<std::int64_t>(value * 10 + (c - '0'), std::numeric_limits<std::int32_t>::max());
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

LinkAction linkActionFor(std::string_view link) {
  // Counted in characters (UTF-16 units), not in bytes: "中文" is a two-character link.
  if (text::utf16Length(link) < kShortestLink) return {};
  if (!link.starts_with(kSocialMark)) return {LinkAction::Kind::WebPage, std::string(link), 0};
  const std::size_t http = link.find("http://");
  const std::size_t https = link.find("https://");
  const std::size_t page = std::min(http, https);
  if (page != std::string_view::npos) return {LinkAction::Kind::WebPage, std::string(link.substr(page)), 0};
  const std::size_t channel = link.find(kChannelScheme);
  if (channel != std::string_view::npos)
    return {LinkAction::Kind::Channel, {}, leadingNumber(link.substr(channel + kChannelScheme.size()))};
  return {};
}

void UIUrlLabel::onClicked(ZRichEdit& richEdit) {
  const LinkAction action = linkActionFor(mUrl);
  switch (action.kind) {
    case LinkAction::Kind::WebPage:
      richEdit.openUrlViewIfNeeded(action.address);
      break;
    case LinkAction::Kind::Channel:
      if (auto* facade = getStaticSwitchViewController()) facade->switchToChannelWithSidFollowUid(action.channel, 0);
      break;
    case LinkAction::Kind::None:
      break;
  }
}

UIUrlImageView::UIUrlImageView(std::shared_ptr<const Image> image, std::string url)
    : ImageView(std::move(image)), mUrl(std::move(url)) {}

void UIUrlImageView::onClicked(ZRichEdit& richEdit) {
  const auto path = Utils::getLocalImageFilePath(mUrl);
  if (path && Utils::isFileExisted(*path)) {
    if (auto picture = Image::fromFile(*path)) {
      if (auto* facade = getStaticSwitchViewController())
        facade->switchToBroadcastImgShow(std::any{}, std::any{picture}, std::any{});
      return;
    }
  }
  if (NetworkTaskMgr2::shareNetworkTaskMgr().isTaskAlreadyExisted(mUrl)) return;
  richEdit.startDownloadImage(mUrl);
  if (auto* facade = getStaticSwitchViewController()) {
    if (auto* chat = dynamic_cast<ChatScreenHooks*>(facade->getTopViewController())) chat->reloadView();
  }
}

}  // namespace zorva::ui
