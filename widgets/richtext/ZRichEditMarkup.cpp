// The markup translations of the rich-text view: each finds its kind of markup in the text and
// puts a view in place of its characters. Peer text is never trusted to be well formed: markup
// that is not exactly as this client writes it stays characters.
#include <algorithm>
#include <limits>

#include "foundation/files/FileOps.h"
#include "foundation/files/MediaFiles.h"
#include "foundation/text/ChatMarkup.h"
#include "foundation/transfer/NetworkTaskMgr2.h"
#include "platform/Text.h"
#include "platform/ui/BitmapOps.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "widgets/AnimatedGif.h"
#include "widgets/ImageResize.h"
#include "widgets/richtext/LinkViews.h"
#include "widgets/richtext/PhizTable.h"
#include "widgets/richtext/VoiceNotePorts.h"
#include "widgets/richtext/VoiceNoteViews.h"
#include "widgets/richtext/ZRichEdit.h"

namespace zorva::ui {

namespace {

constexpr std::u16string_view kVoiceOpening = u"[dyimg][dysnd]";
constexpr std::u16string_view kVoiceClosing = u"[/dysnd][/dyimg]";
constexpr std::u16string_view kActionOpening = u"[dyset]";
constexpr std::int32_t kActionTagsLength = 15;  // "[dyset]" and "[/dyset]"
constexpr std::int32_t kImageOpeningLength = 7;  // "[dyimg]"
constexpr std::int32_t kImageClosingLast = 7;    // "[/dyimg]" ends 7 units after the address
constexpr const char* kCallIcons[] = {"icon_call_weijietong.png", "icon_call_weiyingda.png", "icon_call_daru.png",
                                      "icon_call_bochu.png"};

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// The integer value of a text as the platform reads one: blanks, a sign, then digits (capped).
std::int64_t integerValue(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
    value = std::min<std::int64_t>(value * 10 + (text[i] - u'0'), std::numeric_limits<std::int32_t>::max());
  return negative ? -value : value;
}

bool endsWithGif(std::string_view address) {
  return address.size() >= 4 && text::asciiLower(address.substr(address.size() - 4)) == ".gif";
}

}  // namespace

std::shared_ptr<const Image> ZRichEdit::loadImageFromPath(const std::filesystem::path& path) {
  const auto picture = Image::fromFile(path);
  if (!picture || picture->bitmap().empty()) return nullptr;
  std::int32_t w = truncatedPoints(picture->size().width);
  std::int32_t h = truncatedPoints(picture->size().height);
  bool halved = false;
  while ((w > kMaxPictureSide || h > kMaxPictureSide) && (w > 0 || h > 0)) {
    w /= 2;
    h /= 2;
    halved = true;
  }
  if (!halved) return picture;
  if (w <= 0 || h <= 0) return nullptr;
  return Image::fromBitmap(resizedImage(OrientedPicture{picture->bitmap(), ImageOrientation::Up}, Size{double(w), double(h)}));
}

bool ZRichEdit::translateActionMsg(Spannable& span) {
  const TextRange range = Utils::parseActionStr(mText);
  // Only a record that opens the text is one: the tag's bounds are taken from its start.
  if (range.length == 0 || range.location != kActionOpening.size()) return false;
  const std::u16string& text = span.text();
  const auto length = static_cast<std::int32_t>(range.length);
  const std::int64_t number = integerValue(std::u16string_view(text).substr(range.location, range.length));
  auto icon = std::make_shared<ImageView>();
  if (number >= 0 && number < static_cast<std::int64_t>(std::size(kCallIcons))) {
    icon->setImage(Image::named(kCallIcons[number]));
    if (icon->image()) icon->setFrame(Rect{{0, 0}, icon->image()->size()});
  }
  // The tag and the one character after it ("@" in the records the call screen writes).
  std::int32_t end = std::min<std::int32_t>(length + kActionTagsLength, static_cast<std::int32_t>(text.size()) - 1);
  if (end >= 0 && end + 1 < static_cast<std::int32_t>(text.size()) && isHighSurrogate(text[static_cast<std::size_t>(end)]))
    ++end;
  span.relplaceRangeWith(icon, 0, end, kSegmentView);
  mIsAction = true;
  return true;
}

bool ZRichEdit::translateAudio(Spannable& span) {
  const auto wellFormed = [](std::u16string_view text, TextRange range) {
    const std::size_t end = range.location + range.length;
    return range.length > 0 && range.location >= kVoiceOpening.size() &&
           text.substr(range.location - kVoiceOpening.size(), kVoiceOpening.size()) == kVoiceOpening &&
           text.substr(end, kVoiceClosing.size()) == kVoiceClosing;
  };
  TextRange range = Utils::parseAudioUrl(mText);
  if (!wellFormed(span.text(), range)) return false;
  if (mIsOnLeftSide) {
    const std::size_t t = range.location - kVoiceOpening.size();
    const std::u16string& text = span.text();
    std::u16string turned = text.substr(t) + text.substr(0, t);
    mText = text::toUtf8(turned);
    span.setText(std::move(turned));
    range = Utils::parseAudioUrl(mText);
    if (!wellFormed(span.text(), range)) return false;
  }
  const std::string address = Utils::substringForRange(mText, range);
  const auto path = Utils::getLocalAudioFilePath(address);
  const auto audio = VoiceNoteAudioPort::shared();
  std::shared_ptr<UIAudioPlayer> button;
  bool animate = false;
  if (path && Utils::isFileExisted(*path) && audio && audio->isValidAudioFile(*path)) {
    mAudioPlayer = makeVoiceButton();
    button = mAudioPlayer;
    if (audio->attachVoicePlayerUI(mAudioPlayer->progressReceiver(), *path)) mAudioPlayer->setMIsPlaying(true);
  } else {
    if (path && Utils::isFileExisted(*path)) {
      if (audio) Utils::removeFetchedMediaFile(*path);
    } else if (mFeature & kFetch) {
      if (path) startDownloadAudio(address);
      animate = path.has_value();
    } else {
      animate = NetworkTaskMgr2::shareNetworkTaskMgr().isTaskAlreadyExisted(address);
    }
    mAudioLoadingPlayerView = makeVoiceButton();
    button = mAudioLoadingPlayerView;
  }
  const auto start = static_cast<std::int32_t>(range.location - kVoiceOpening.size());
  const auto end = static_cast<std::int32_t>(range.location + range.length + kVoiceClosing.size() - 1);
  span.relplaceRangeWith(button, start, end, kSegmentVoice);
  if (animate) button->playLoadingAnim();
  return true;
}

void ZRichEdit::translateImage(Spannable& span) {
  const auto ranges = Utils::parseImageUrl(mText);
  if (!ranges || ranges->empty()) return;
  mPicture.reset();
  auto& transfers = NetworkTaskMgr2::shareNetworkTaskMgr();
  for (const TextRange& range : *ranges) {
    const std::string address = Utils::substringForRange(mText, range);
    const auto path = Utils::getLocalImageFilePath(address);
    std::shared_ptr<ImageView> animated;
    std::shared_ptr<const Image> picture;
    bool ready = false;
    bool loading = false;
    if (path && Utils::isFileExisted(*path)) {
      if (endsWithGif(address))
        animated = AnimatedGif::allocAnimationFromFile(*path);
      else
        picture = loadImageFromPath(*path);
      if (animated || picture) {
        ready = true;
        if (picture) mPicture = picture;
      } else {
        Utils::removeFetchedMediaFile(*path);
      }
    } else if (mFeature & kFetch) {
      if (path) startDownloadImage(address);
      loading = path.has_value() && (mFeature & kShowLoading);
    } else {
      loading = transfers.isTaskAlreadyExisted(address);
    }
    std::shared_ptr<View> view;
    if (animated) {
      // It plays where it shows and, like any picture, opens in the viewer when tapped.
      auto linked = std::make_shared<UIUrlImageView>(animated->image(), address);
      linked->setFrame(animated->frame());
      linked->setAnimationImages(animated->animationImages());
      linked->setAnimationDuration(animated->animationDuration());
      linked->setAnimationRepeatCount(animated->animationRepeatCount());
      linked->startAnimating();
      view = linked;
    } else {
      const auto shown = picture ? picture : (loading ? getLoadingImage() : getClickToLoadImage());
      auto linked = std::make_shared<UIUrlImageView>(shown, address);
      if (shown) linked->setFrame(Rect{{0, 0}, shown->size()});
      if (!ready && loading) {
        auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
        const double side = spinner->sizeThatFits(Size{}).width;
        const Size box = linked->frame().size;
        spinner->setFrame(Rect::make(truncatedPoints((box.width - side) / 2), truncatedPoints((box.height - side) / 2), side, side));
        spinner->startAnimating();
        linked->addSubview(spinner);
        mLoadingAnimView = spinner;
      }
      view = linked;
    }
    const auto start = static_cast<std::int32_t>(range.location) - kImageOpeningLength;
    const auto end = static_cast<std::int32_t>(range.location + range.length) + kImageClosingLast;
    span.relplaceRangeWith(view, start, end, kSegmentView);
    mIsImageReady = ready;
  }
  mIsImage = true;
}

PhizTable::Match ZRichEdit::PickPhiz(const PhizTable::Match& match) { return PhizTable::next(match); }

void ZRichEdit::translateSmiley(Spannable& span) {
  for (auto match = PickPhiz(PhizTable::Match{.rest = span.text()}); match.found(); match = PickPhiz(match)) {
    const auto image = Image::named(PhizTable::pictureName(match.index));
    if (!image) continue;
    auto view = std::make_shared<ImageView>(Rect::make(0, 0, kSmileySide, kSmileySide));
    view->setImage(image);
    span.relplaceRangeWith(view, match.start, match.end, kSegmentView);
  }
}

}  // namespace zorva::ui
