#include "app/screens/ImViewScreens.h"

#include <cmath>
#include <memory>
#include <string>

#include "foundation/files/MediaFiles.h"
#include "foundation/text/ChatMarkup.h"
#include "platform/Files.h"
#include "platform/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "widgets/BroadcastImgShow.h"
#include "widgets/richtext/PhizView.h"
#include "widgets/richtext/VoiceNotePorts.h"
#include "widgets/richtext/VoiceNoteViews.h"
#include "widgets/richtext/ZRichEdit.h"

namespace zorva::app {
namespace {

using namespace ui;

constexpr Color kBackdrop = Color::rgb255(235, 235, 241);
constexpr Color kBubble = Color::white();
constexpr double kBubbleRadius = 8;
constexpr double kBubblePadding = 8;
constexpr double kRowGap = 10;
constexpr std::int32_t kMaxLineWidth = 220;
constexpr const char* kDemoPicture = "http://screens.local/demo-800x600.jpg";
constexpr const char* kMissingPicture = "http://screens.local/not-fetched.jpg";
constexpr const char* kDemoVoice = "http://screens.local/demo-note.aud";

std::shared_ptr<Window> keyWindow() {
  auto window = std::make_shared<Window>();
  window->setBackgroundColor(kBackdrop);
  window->makeKeyAndVisible();
  return window;
}

// A picture to show: sky over a hill, drawn here so that the page needs no file.
Bitmap demoPicture(int w, int h) {
  Bitmap picture(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double hill = h * 0.65 + std::sin(x * 0.012) * h * 0.08;
      const auto shade = static_cast<std::uint32_t>(120 + 100 * y / h);
      picture.setPixel(x, y, y > hill ? (0x3C8C3CFFu + ((shade / 4) << 16)) : ((shade / 2) << 24) | (shade << 16) | 0xF0FFu);
    }
  }
  return picture;
}

// Plays nothing; says the demo note is valid and playing, so its button shows progress.
class DemoVoiceAudio : public VoiceNoteAudioPort {
 public:
  void setRecordDelegate(std::weak_ptr<RecordProtocol>) override {}
  bool startPlayFile(const std::filesystem::path&, std::weak_ptr<AudioPlayProgressProtocol>) override { return true; }
  void stopPlayFile() override {}
  bool isValidAudioFile(const std::filesystem::path& path) const override { return files::exists(path); }
  bool attachVoicePlayerUI(std::weak_ptr<AudioPlayProgressProtocol> delegate, const std::filesystem::path&) override {
    if (auto receiver = delegate.lock()) receiver->progressInfo(40);
    return true;
  }
  void detachVoicePlayerUI() override {}
};

struct Row {
  std::string text;
  std::int32_t mask;
  bool left;
};

// Rows of bubbles, one rich-text view each, from the top; the left side's bubbles on the left.
void addRows(Window& window, const std::vector<Row>& rows) {
  double y = 30;
  for (const Row& row : rows) {
    auto text = ZRichEdit::initMinWidth(24, kMaxLineWidth, row.mask);
    text->setMIsOnLeftSide(row.left);
    text->setOrigin(static_cast<std::int32_t>(kBubblePadding), static_cast<std::int32_t>(kBubblePadding));
    text->setText(row.text);
    const Size size = text->frame().size;
    const double width = size.width + 2 * kBubblePadding;
    auto bubble = std::make_shared<View>(
        Rect::make(row.left ? 12 : ScreenWidth - 12 - width, y, width, size.height + 2 * kBubblePadding));
    bubble->setBackgroundColor(kBubble);
    bubble->layer().cornerRadius = kBubbleRadius;
    bubble->addSubview(text);
    window.addSubview(bubble);
    y += bubble->frame().size.height + kRowGap;
  }
}

void writeDemoMedia() {
  if (const auto picture = Utils::getLocalImageFilePath(kDemoPicture)) {
    files::createDirectories(picture->parent_path());
    if (!files::exists(*picture)) demoPicture(800, 600).savePng(*picture);
  }
  if (const auto voice = Utils::getLocalAudioFilePath(kDemoVoice)) {
    files::createDirectories(voice->parent_path());
    if (!files::exists(*voice)) files::writeAtomically(*voice, "demo voice note");
  }
}

std::shared_ptr<Window> richTextScreen() {
  writeDemoMedia();
  auto window = keyWindow();
  VoiceNoteAudioPort::setShared(std::make_shared<DemoVoiceAudio>());
  addRows(*window, {
                       {"晚上好/{wx 今天频道里好热闹/{dx/{zan", 31, true},
                       {"新闻在这里 www.zorva.com/news/today 看完告诉我/{88", 31, false},
                       {"[dyurl]进入频道 87001$zorva://87001[/dyurl] 一起来唱歌吧", 0x21, true},
                       {"  00:15  " + Utils::formatAudioTag(kDemoVoice), 31, true},
                       {"[dyset]2[/dyset]@ 已接听 通话时长 03:12", 13, false},
                       {"这是一段很长的消息，会在气泡里按字符折行：abcdefghijklmnopqrstuvwxyz0123456789/{xu", 31, false},
                   });
  VoiceNoteAudioPort::setShared(nullptr);
  Application::shared().runLoop().runUntilIdle();  // the button takes its progress on the main loop
  return window;
}

std::shared_ptr<Window> picturesScreen() {
  writeDemoMedia();
  auto window = keyWindow();
  addRows(*window, {
                       {Utils::formatImageTag(kDemoPicture), 31, true},
                       {"还没下载的图片：" + Utils::formatImageTag(kMissingPicture), 31, false},
                   });
  return window;
}

std::shared_ptr<Window> smileyGridScreen() {
  auto window = keyWindow();
  auto grid = PhizView::create(Rect::make(1, 120, 318, 190));
  window->addSubview(grid);
  return window;
}

std::shared_ptr<Window> voiceMeterScreen() {
  auto window = keyWindow();
  auto meter = UIRecordView::create(Rect::make(45, 100, 230, 260));
  meter->recordInfo(55, 15400);
  window->addSubview(meter);
  return window;
}

// Keeps the viewer alive as long as the window holds this view.
class ViewerKeeper : public View {
 public:
  explicit ViewerKeeper(std::shared_ptr<ViewController> controller) : controller_(std::move(controller)) { setHidden(true); }

 private:
  std::shared_ptr<ViewController> controller_;
};

std::shared_ptr<Window> pictureViewerScreen(int width, int height) {
  auto window = keyWindow();
  auto viewer = std::make_shared<BroadcastImgShow>();
  auto& root = viewer->view();
  root.setFrame(Rect::make(0, StatusBarHeight, ScreenWidth, ScreenHeight - StatusBarHeight));
  viewer->SetImg(std::any{}, std::any{Image::fromBitmap(demoPicture(width, height))}, std::any{});
  window->addSubview(root.sharedFromThis());
  window->addSubview(std::make_shared<ViewerKeeper>(viewer));
  return window;
}

}  // namespace

std::vector<NamedScreen> imViewScreens() {
  return {
      {"im-richtext", [] { return richTextScreen(); }},
      {"im-pictures", [] { return picturesScreen(); }},
      {"im-smiley-grid", [] { return smileyGridScreen(); }},
      {"im-voice-meter", [] { return voiceMeterScreen(); }},
      {"im-picture-viewer", [] { return pictureViewerScreen(800, 600); }},
      // A tall picture: its top must leave the viewer's buttons in sight.
      {"im-picture-viewer-tall", [] { return pictureViewerScreen(640, 960); }},
  };
}

}  // namespace zorva::app
