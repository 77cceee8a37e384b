#pragma once

// The rich-text view: one chat-markup text (characters, smiley codes, pictures, a voice note, a
// call record, web addresses and social links) drawn as a row of labels and views in lines no
// wider than a maximum width. A feature mask chosen by the owner says which markup it understands;
// after setText the frame gives the size (owners size their bubbles and rows from it). It fetches
// missing pictures and voice files through the transfer manager, plays voice notes, and hands a
// tap to the first child view under it that is ZClickable. Main thread only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/View.h"
#include "widgets/richtext/PhizTable.h"
#include "widgets/richtext/RichTextModel.h"

namespace zorva::ui {

class ActivityIndicatorView;
class GestureRecognizer;
class Image;
class Label;
class RichTextMeasure;
class UIAudioPlayer;

// The stored voice-note message a view plays, as far as the played mark needs it.
struct VoiceNoteMessage {
  std::int32_t msgId = 0;
  std::string uuid;
  std::int32_t conversationId = 0;
  std::int32_t toUid = 0;
  std::int32_t state = 0;  // 2: shown but not yet played; 3: played
};

class ZRichEdit : public View {
  ZORVA_UI_CLASS(ZRichEdit, View)
 public:
  // Feature mask bits.
  static constexpr std::int32_t kSmileys = 0x01;
  static constexpr std::int32_t kVoiceNote = 0x02;
  static constexpr std::int32_t kPictures = 0x04;
  static constexpr std::int32_t kCallRecord = 0x08;
  static constexpr std::int32_t kWebLinks = 0x10;
  static constexpr std::int32_t kSocialLinks = 0x20;
  static constexpr std::int32_t kFetch = 0x40;
  static constexpr std::int32_t kShowLoading = 0x80;

  // A chat picture is at most this many points each way (halved until it fits).
  static constexpr std::int32_t kMaxPictureSide = 248;
  static constexpr double kSmileySide = 32;

  // With its long-press recognizer (the view must be owned by a shared_ptr to get one).
  static std::shared_ptr<ZRichEdit> initMinWidth(std::int32_t minWidth, std::int32_t maxWidth, std::int32_t feature);
  ZRichEdit(std::int32_t minWidth, std::int32_t maxWidth, std::int32_t feature);
  ~ZRichEdit() override;

  // Settings that take effect at the next text.
  void setFeature(std::int32_t feature) { mFeature = feature; }
  [[nodiscard]] std::int32_t feature() const { return mFeature; }
  void setIsColony(bool colony) { mIsColony = colony; }
  void setMIsOnLeftSide(bool left) { mIsOnLeftSide = left; }
  void setMFont(Font font) { mFont = font; }
  void setMTextColor(std::optional<Color> color) { mTextColor = color; }
  void setOrigin(std::int32_t x, std::int32_t y);
  // Set before the text: with kFetch, fetches start while the text is set.
  void setDownloadInfo(std::int32_t userId, std::int32_t taskId);
  void setVoiceMsgAttachedInfo(std::shared_ptr<VoiceNoteMessage> message, std::weak_ptr<View> tipView);
  void setAttachedCellId(std::int32_t cellId);
  // The measurement the layout uses (the platform's by default); it must outlive the view.
  void setMeasure(const RichTextMeasure& measure) { measure_ = &measure; }

  void setText(std::string_view text) { setText(text, nullptr, nullptr); }
  // The head view takes the place of the text's first character; the tail view follows the last.
  void setText(std::string_view text, std::shared_ptr<View> headView, std::shared_ptr<View> tailView);

  [[nodiscard]] bool isAction() const { return mIsAction; }
  [[nodiscard]] bool isAudio() const { return mAudioPlayer != nullptr; }
  [[nodiscard]] bool isImage() const { return mIsImage; }
  [[nodiscard]] bool isImageReady() const { return mIsImageReady; }
  [[nodiscard]] std::int32_t mTaskId() const { return mTaskId_; }
  [[nodiscard]] const std::string& text() const { return mText; }
  [[nodiscard]] std::int32_t width() const { return mWidth; }
  [[nodiscard]] std::int32_t height() const { return mHeight; }
  [[nodiscard]] const std::shared_ptr<UIAudioPlayer>& audioPlayer() const { return mAudioPlayer; }
  [[nodiscard]] const std::shared_ptr<UIAudioPlayer>& audioLoadingPlayer() const { return mAudioLoadingPlayerView; }
  [[nodiscard]] ActivityIndicatorView* mLoadingAnim() const { return mLoadingAnimView.get(); }
  [[nodiscard]] std::shared_ptr<const Image> getClickToLoadImage() const;
  [[nodiscard]] std::shared_ptr<const Image> getLoadingImage() const;

  // The voice file arrived: the loading button becomes the play button.
  void audioDownloadReady();
  void playAudio();
  void downloadAudioAndPlayAnim();
  // Queue a fetch of a picture / voice file; false when the transfer manager refused it.
  bool startDownloadImage(const std::string& address);
  bool startDownloadAudio(const std::string& address);
  // Opens a web address in the application's browser screen ("http://" put in front of an address
  // without a scheme; "https://" addresses open as they are).
  void openUrlViewIfNeeded(const std::string& address);
  // Clears the view for a new text.
  void reset();

  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void longPress(GestureRecognizer& recognizer);

  // The size a row's text takes when drawn with this mask: the layout of the drawing itself, with
  // fetches left out, so a row is measured with the mask it is drawn with (heights and drawing
  // cannot disagree). The font and colour are the defaults unless given.
  static Size rowSize(std::string_view text, std::int32_t feature, std::int32_t maxWidth, bool leftSide,
                      std::optional<Font> font = std::nullopt, const RichTextMeasure* measure = nullptr);

  // One step of the smiley scan (PhizTable::next): the smiley after the match, or a match that
  // found nothing. The smiley translation walks the text with it from PhizTable::Match{.rest = text}.
  static PhizTable::Match PickPhiz(const PhizTable::Match& match);

  // Loads a picture file scaled by halving to at most kMaxPictureSide each way; null when the
  // file does not decode.
  static std::shared_ptr<const Image> loadImageFromPath(const std::filesystem::path& path);

 private:
  // Markup translations (ZRichEditMarkup.cpp).
  bool translateActionMsg(Spannable& span);
  bool translateAudio(Spannable& span);
  void translateImage(Spannable& span);
  void translateSmiley(Spannable& span);
  // Layout (ZRichEditLayout.cpp).
  void layout(const Spannable& span);
  void processTextWithUrl(std::u16string_view run);
  void processSocialMsgTag(std::u16string_view tag);
  void processText(std::u16string_view run, const std::optional<std::string>& url);
  // A label of the text, as wide as given (its measured width) and one line high.
  std::shared_ptr<View> addTextView(std::u16string_view text, const std::optional<std::string>& url, double width);
  void processView(const std::shared_ptr<View>& view);
  void moveToNextLine();

  std::optional<std::string> voiceAddress() const;
  void voiceMsgReaded();
  std::shared_ptr<UIAudioPlayer> makeVoiceButton() const;

  std::int32_t mMinWidth = 0;
  std::int32_t mMaxWidth = 0;
  std::int32_t mWidth = 0;
  std::int32_t mHeight = 0;
  std::unique_ptr<LineInfo> mLineInfo;
  std::string mText;
  std::int32_t mFeature = 0;
  std::int32_t mTaskId_ = 0;
  std::int32_t mUserId = 0;
  std::int32_t mX = 0;
  std::int32_t mY = 0;
  std::int32_t mAttachedCellId = 0;
  std::shared_ptr<VoiceNoteMessage> mAttachedMsg;
  std::weak_ptr<View> mVoiceTipView;
  std::shared_ptr<UIAudioPlayer> mAudioPlayer;
  std::shared_ptr<UIAudioPlayer> mAudioLoadingPlayerView;
  std::shared_ptr<ActivityIndicatorView> mLoadingAnimView;
  std::shared_ptr<const Image> mPicture;
  bool mIsAction = false;
  bool mIsImage = false;
  bool mIsImageReady = false;
  bool mIsOnLeftSide = false;
  bool mIsColony = false;
  Font mFont = Font::system(16);
  std::optional<Color> mTextColor;
  const RichTextMeasure* measure_ = nullptr;
  // Labels of the previous layout, taken again by the next (a row's text is set many times).
  static constexpr std::size_t kSpareLabels = 16;
  std::vector<std::shared_ptr<Label>> mSpareLabels;
};

}  // namespace zorva::ui
